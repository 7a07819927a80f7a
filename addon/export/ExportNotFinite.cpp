// Elements that hold a number no file can hold, left out before the write.
#include "export/ExportNotFinite.h"

#include "binding/IfcAnyHandle.h"
#include "binding/IfcGuidRegistry.h"
#include "edm/EdmLeaveOut.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXMessageLog.h"
#include "foundation/CXString.h"
#include "foundation/Guid.h"

#include <deque>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace exportrun {
namespace {

// Each round leaves out the elements that the values found name; an element's placement or shape that another
// element shares is found again, through that element, in the next round. A bound on the rounds keeps a model
// that does not get better from looping; what is left then fails the write.
constexpr int kMaxLeaveOutRounds = 16;

// The entities and attributes the walk up from a value asks about.
struct OwnerKinds {
    SdaiEntity product = EdmGetEntityDefinition("IfcProduct");
    SdaiEntity spatial = EdmGetEntityDefinition("IfcSpatialStructureElement");
    SdaiEntity relationship = EdmGetEntityDefinition("IfcRelationship");
    SdaiEntity relDefines = EdmGetEntityDefinition("IfcRelDefines");
    SdaiEntity relAssociates = EdmGetEntityDefinition("IfcRelAssociates");
    SdaiAttr definedObjects = EdmGetAttrDefinition(relDefines, "RelatedObjects");
    SdaiAttr associatedObjects = EdmGetAttrDefinition(relAssociates, "RelatedObjects");
    bool Complete() const {
        return product && spatial && relationship && relDefines && relAssociates && definedObjects &&
               associatedObjects;
    }
};

std::string EntityName(SdaiInstance instance) {
    CXString name;
    if (!IfcAnyHandle(instance).GetEntityName(name))
        return "instance";
    return name.GetText();
}

// The elements that use the instance: the first products reached walking up its referrers, and the objects
// that a property, quantity, type or material relation it belongs to relates. The project's spatial structure
// is no element to leave out: a walk that reaches it gives nothing there.
std::vector<SdaiInstance> ElementsUsing(SdaiInstance value, const OwnerKinds& kinds) {
    std::vector<SdaiInstance> elements;
    std::unordered_set<SdaiInstance> seen{value};
    std::deque<SdaiInstance> open{value};
    auto take = [&](SdaiInstance candidate) {
        if (EdmIsKindOf(candidate, kinds.product) && !EdmIsKindOf(candidate, kinds.spatial))
            elements.push_back(candidate);
    };
    while (!open.empty()) {
        const SdaiInstance at = open.front();
        open.pop_front();
        if (EdmIsKindOf(at, kinds.product)) {
            take(at);
            continue;
        }
        if (EdmIsKindOf(at, kinds.relDefines) || EdmIsKindOf(at, kinds.relAssociates)) {
            const SdaiAttr objects = EdmIsKindOf(at, kinds.relDefines) ? kinds.definedObjects : kinds.associatedObjects;
            for (SdaiInstance object : EdmAggregateMembers(at, objects))
                if (seen.insert(object).second && EdmIsKindOf(object, kinds.product))
                    take(object);
            continue;
        }
        if (EdmIsKindOf(at, kinds.relationship))
            continue; // other relations join elements; they own none of their values
        for (SdaiInstance user : EdmGetInstanceUsers(at))
            if (seen.insert(user).second)
                open.push_back(user);
    }
    return elements;
}

void ReportLeftOut(SdaiInstance element, SdaiInstance value) {
    char globalId[kGlobalIdBuffer] = {};
    int32_t step = 0;
    GetGlobalIdText(IfcAnyHandle(element), &step, globalId, kGlobalIdBuffer);
    const std::string holder = value == element ? std::string("own attributes") : EntityName(value);
    gMessageLog.AppendFormat("\nError:   %s '%s': a number of its %s is not finite; the element is left out.\n",
                             EntityName(element).c_str(), globalId, holder.c_str());
}

void ReportNoElement(SdaiInstance value) {
    gMessageLog.AppendFormat("\nError:   %s #%d: a number it holds is not finite and no element that could be left "
                             "out uses it; the file cannot hold it.\n",
                             EntityName(value).c_str(), int32_t(value));
}

} // namespace

bool LeaveOutElementsNotFinite(SdaiModel model) {
    std::vector<SdaiInstance> found = EdmGetNonFiniteInstances(model);
    if (found.empty())
        return true;
    const OwnerKinds kinds;
    if (!kinds.Complete())
        return false;
    for (int round = 0; round < kMaxLeaveOutRounds && !found.empty(); ++round) {
        std::vector<std::pair<SdaiInstance, SdaiInstance>> leaving; // element, the value that names it
        std::vector<SdaiInstance> unowned;
        std::unordered_set<SdaiInstance> named;
        for (SdaiInstance value : found) {
            const std::vector<SdaiInstance> elements = ElementsUsing(value, kinds);
            if (elements.empty())
                unowned.push_back(value);
            for (SdaiInstance element : elements)
                if (named.insert(element).second)
                    leaving.emplace_back(element, value);
        }
        if (!unowned.empty()) {
            // The file cannot be written whatever goes: nothing is left out for nothing.
            found = unowned;
            break;
        }
        for (const auto& [element, value] : leaving) {
            if (!EdmInstanceExists(element))
                continue; // gone with an element left out before it
            ReportLeftOut(element, value);
            EdmLeaveOutInstance(element);
        }
        found = EdmGetNonFiniteInstances(model);
    }
    for (SdaiInstance value : found)
        ReportNoElement(value);
    return found.empty();
}

} // namespace exportrun
