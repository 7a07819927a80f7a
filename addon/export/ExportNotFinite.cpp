// Elements that hold a number no file can hold, left out before the write.
#include "export/ExportNotFinite.h"

#include "binding/IfcAnyHandle.h"
#include "binding/IfcGuidRegistry.h"
#include "edm/EdmLeaveOut.h"
#include "edm/EdmWrappers.h"
#include "export/ExportConstants.h"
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

// The entities and attributes the walk up from a value asks about.
struct OwnerKinds {
    SdaiEntity root = EdmGetEntityDefinition("IfcRoot");
    SdaiEntity object = EdmGetEntityDefinition("IfcObject");
    SdaiEntity product = EdmGetEntityDefinition("IfcProduct");
    SdaiEntity spatial = EdmGetEntityDefinition("IfcSpatialStructureElement");
    SdaiEntity relationship = EdmGetEntityDefinition("IfcRelationship");
    SdaiEntity relDefines = EdmGetEntityDefinition("IfcRelDefines");
    SdaiEntity relAssociates = EdmGetEntityDefinition("IfcRelAssociates");
    SdaiAttr definedObjects = EdmGetAttrDefinition(relDefines, "RelatedObjects");
    SdaiAttr associatedObjects = EdmGetAttrDefinition(relAssociates, "RelatedObjects");
    bool Complete() const {
        return root && object && product && spatial && relationship && relDefines && relAssociates &&
               definedObjects && associatedObjects;
    }
    // An element that can go without taking the building with it.
    bool IsElement(SdaiInstance instance) const {
        return EdmIsKindOf(instance, product) && !EdmIsKindOf(instance, spatial);
    }
};

std::string EntityName(SdaiInstance instance) {
    CXString name;
    if (!IfcAnyHandle(instance).GetEntityName(name))
        return "instance";
    return name.GetText();
}

// What leaving out a value takes: the owners to leave out, or `blocked` when some way up from it ends where
// nothing may go.
struct Owners {
    std::vector<SdaiInstance> list;
    bool blocked = false;
};

// Walks up the instances referring to the value. An element (a product that is no part of the spatial
// structure) owns what it uses; a property, quantity, type or material relation hands the value on to the
// objects it relates; another relation (a connection, a space boundary) owns its own geometry; an instance that
// nothing uses owns itself. The project, a site, building or storey, or another object that is no product, may
// not go: a way up that reaches one blocks.
Owners OwnersOf(SdaiInstance value, const OwnerKinds& kinds) {
    Owners owners;
    std::unordered_set<SdaiInstance> seen{value};
    std::deque<SdaiInstance> open{value};
    auto take = [&](SdaiInstance candidate) {
        if (kinds.IsElement(candidate))
            owners.list.push_back(candidate);
        else
            owners.blocked = true;
    };
    while (!open.empty() && !owners.blocked) {
        const SdaiInstance at = open.front();
        open.pop_front();
        if (EdmIsKindOf(at, kinds.object)) {
            take(at);
            continue;
        }
        if (EdmIsKindOf(at, kinds.relDefines) || EdmIsKindOf(at, kinds.relAssociates)) {
            const SdaiAttr objects = EdmIsKindOf(at, kinds.relDefines) ? kinds.definedObjects : kinds.associatedObjects;
            for (SdaiInstance related : EdmAggregateMembers(at, objects))
                if (seen.insert(related).second)
                    take(related);
            continue;
        }
        if (EdmIsKindOf(at, kinds.relationship)) {
            owners.list.push_back(at);
            continue;
        }
        const std::vector<SdaiInstance> users = EdmGetInstanceUsers(at);
        if (users.empty())
            owners.list.push_back(at);
        for (SdaiInstance user : users)
            if (seen.insert(user).second)
                open.push_back(user);
    }
    return owners;
}

void ReportLeftOut(SdaiInstance owner, SdaiInstance value, const OwnerKinds& kinds) {
    const std::string entity = EntityName(owner);
    if (!EdmIsKindOf(owner, kinds.root)) {
        gMessageLog.AppendFormat("\nError:   %s #%d: a number it holds is not finite; nothing uses it, and it is "
                                 "left out.\n",
                                 entity.c_str(), int32_t(owner));
        return;
    }
    char globalId[kGlobalIdBuffer] = {};
    int32_t step = 0;
    GetGlobalIdText(IfcAnyHandle(owner), &step, globalId, kGlobalIdBuffer);
    const std::string holder = value == owner ? std::string("own attributes") : EntityName(value);
    gMessageLog.AppendFormat("\nError:   %s '%s': a number of its %s is not finite; the %s is left out.\n",
                             entity.c_str(), globalId, holder.c_str(),
                             EdmIsKindOf(owner, kinds.relationship) ? "relation" : "element");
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
            const Owners owners = OwnersOf(value, kinds);
            if (owners.blocked || owners.list.empty())
                unowned.push_back(value);
            for (SdaiInstance owner : owners.list)
                if (named.insert(owner).second)
                    leaving.emplace_back(owner, value);
        }
        if (!unowned.empty()) {
            // The file cannot be written whatever goes: nothing is left out for nothing.
            found = unowned;
            break;
        }
        for (const auto& [element, value] : leaving) {
            if (!EdmInstanceExists(element))
                continue; // gone with an element left out before it
            ReportLeftOut(element, value, kinds);
            EdmLeaveOutInstance(element);
        }
        found = EdmGetNonFiniteInstances(model);
    }
    for (SdaiInstance value : found)
        ReportNoElement(value);
    return found.empty();
}

} // namespace exportrun
