// One GlobalId per object in a written file.
#include "export/ExportGlobalIds.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcPropertySet.h"
#include "binding/generated/entities/IfcRoot.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "psets/PsetIfc.h"
#include "psets/SharedPropertySets.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace exportrun {

namespace {

std::string GlobalIdOf(const IfcRoot_Hnd& root) {
    const IfcGloballyUniqueId id = root.GetGlobalId();
    return id.IsSet() == kIfcTrue && id.GetText() ? std::string(id.GetText()) : std::string();
}

// The later instances of one GlobalId against the first: equal copies of a property set merge into it (all in
// one step, so that the kept set's object list is written once), every other one is given a new GlobalId.
void ResolveGroup(std::vector<IfcRoot_Hnd>& group, GlobalIdRepairs& repairs) {
    std::sort(group.begin(), group.end(),
              [](const IfcRoot_Hnd& a, const IfcRoot_Hnd& b) { return a.GetStepId() < b.GetStepId(); });
    const IfcPropertySet_Hnd keptSet = AsIfcPropertySet(group.front());
    std::string keptKey;
    if (keptSet.IsValid())
        keptKey = pset::PropertySetContentKey(keptSet);
    std::vector<IfcPropertySet_Hnd> copies;
    for (size_t k = 1; k < group.size(); ++k) {
        const IfcPropertySet_Hnd copy = AsIfcPropertySet(group[k]);
        if (pset::CanMergePropertySetCopy(keptSet, copy) && pset::PropertySetContentKey(copy) == keptKey) {
            copies.push_back(copy);
            continue;
        }
        IfcRoot_Hnd renewed = group[k];
        renewed.SetGlobalId(NewIfcGlobalId());
        ++repairs.renewed;
    }
    repairs.mergedSets += pset::MergePropertySetCopies(keptSet, copies);
}

} // namespace

GlobalIdRepairs MakeGlobalIdsUnique(IfcFactory& factory) {
    GlobalIdRepairs repairs;
    IfcTypedAggregate<IfcRoot_Hnd> roots;
    GetAllIfcRoot(factory, roots);
    // The first instance of each GlobalId; the groups of those met again.
    std::unordered_map<std::string, int32_t> first;
    std::unordered_map<std::string, std::vector<IfcRoot_Hnd>> repeated;
    const int32_t count = roots.GetMemberCount();
    first.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const IfcRoot_Hnd root = roots.GetAt(i);
        if (!root.IsValid())
            continue;
        std::string id = GlobalIdOf(root);
        if (id.empty())
            continue;
        const auto [at, added] = first.emplace(id, i);
        if (added)
            continue;
        std::vector<IfcRoot_Hnd>& group = repeated[id];
        if (group.empty())
            group.push_back(roots.GetAt(at->second));
        group.push_back(root);
    }
    for (auto& [id, group] : repeated)
        ResolveGroup(group, repairs);
    if (repairs.renewed > 0)
        gMessageLog.AppendFormat("Warning: %d objects carried the GlobalId of another object of the file and were "
                                 "written with new GlobalIds.\n",
                                 int(repairs.renewed));
    return repairs;
}

} // namespace exportrun
