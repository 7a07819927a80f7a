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
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace exportrun {

namespace {

// A GlobalId of the usual 22 characters, kept without a string of its own on the heap; any other length goes
// by its string.
struct ShortGlobalId {
    static constexpr size_t kLength = 22;
    char text[kLength];
    bool operator==(const ShortGlobalId& other) const { return std::memcmp(text, other.text, kLength) == 0; }
};
struct ShortGlobalIdHash {
    size_t operator()(const ShortGlobalId& id) const {
        return std::hash<std::string_view>()(std::string_view(id.text, ShortGlobalId::kLength));
    }
};

// The first root of each 22-character GlobalId, in one block of slots (open addressing, linear probing): tens of
// thousands of ids without a heap node each. The table is sized for every root at once and never fills.
class FirstShortIds {
public:
    explicit FirstShortIds(size_t expected) {
        size_t size = 16;
        while (size < expected + expected / 2 + 1)
            size <<= 1;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
    }
    // True when id is new (index kept for it); otherwise false with the root number kept first in `earlier`.
    bool Emplace(const ShortGlobalId& id, int32_t index, int32_t& earlier) {
        size_t at = ShortGlobalIdHash()(id) & mask_;
        while (slots_[at].index >= 0) {
            if (slots_[at].id == id) {
                earlier = slots_[at].index;
                return false;
            }
            at = (at + 1) & mask_;
        }
        slots_[at].id = id;
        slots_[at].index = index;
        return true;
    }

private:
    struct Slot {
        ShortGlobalId id{};
        int32_t index = -1;
    };
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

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
    const int32_t count = roots.GetMemberCount();
    FirstShortIds firstShort(size_t(count > 0 ? count : 0));
    std::unordered_map<std::string, int32_t> firstOther;
    std::unordered_map<std::string, std::vector<IfcRoot_Hnd>> repeated;
    for (int32_t i = 0; i < count; ++i) {
        const IfcRoot_Hnd root = roots.GetAt(i);
        if (!root.IsValid())
            continue;
        const IfcGloballyUniqueId id = root.GetGlobalId();
        const char* text = id.IsSet() == kIfcTrue ? id.GetText() : nullptr;
        const size_t length = text ? std::strlen(text) : 0;
        if (length == 0)
            continue;
        int32_t earlier = 0;
        if (length == ShortGlobalId::kLength) {
            ShortGlobalId key;
            std::memcpy(key.text, text, ShortGlobalId::kLength);
            if (firstShort.Emplace(key, i, earlier))
                continue;
        } else {
            const auto [at, added] = firstOther.emplace(std::string(text, length), i);
            if (added)
                continue;
            earlier = at->second;
        }
        std::vector<IfcRoot_Hnd>& group = repeated[std::string(text, length)];
        if (group.empty())
            group.push_back(roots.GetAt(earlier));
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
