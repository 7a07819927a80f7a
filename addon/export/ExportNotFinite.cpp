// Elements that hold a number no file can hold, left out before the write.
#include "export/ExportNotFinite.h"

#include "binding/IfcAnyHandle.h"
#include "binding/IfcGuidRegistry.h"
#include "edm/EdmWrappers.h"
#include "export/ExportConstants.h"
#include "foundation/CXMessageLog.h"
#include "foundation/CXString.h"
#include "foundation/Guid.h"

#include <deque>
#include <set>
#include <string>
#include <unordered_map>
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
    SdaiEntity setDefinition = EdmGetEntityDefinition("IfcPropertySetDefinition");
    SdaiEntity property = EdmGetEntityDefinition("IfcProperty");
    SdaiEntity quantity = EdmGetEntityDefinition("IfcPhysicalQuantity");
    SdaiEntity productShape = EdmGetEntityDefinition("IfcProductRepresentation");
    SdaiEntity representation = EdmGetEntityDefinition("IfcRepresentation");
    SdaiEntity placement = EdmGetEntityDefinition("IfcObjectPlacement");
    SdaiAttr definedObjects = EdmGetAttrDefinition(relDefines, "RelatedObjects");
    SdaiAttr associatedObjects = EdmGetAttrDefinition(relAssociates, "RelatedObjects");
    SdaiAttr rootName = EdmGetAttrDefinition(root, "Name");
    SdaiAttr propertyName = EdmGetAttrDefinition(property, "Name");
    SdaiAttr quantityName = EdmGetAttrDefinition(quantity, "Name");
    SdaiAttr representationName = EdmGetAttrDefinition(representation, "RepresentationIdentifier");
    bool Complete() const {
        return root && object && product && spatial && relationship && relDefines && relAssociates && setDefinition &&
               property && quantity && productShape && representation && placement && definedObjects &&
               associatedObjects && rootName && propertyName && quantityName && representationName;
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

// A text attribute in quotes, with a space before it; empty when unset.
std::string QuotedText(SdaiInstance instance, SdaiAttr attribute) {
    char* text = EdmGetAttrText(instance, attribute, sdaiSTRING);
    if (!text)
        return {};
    std::string quoted = std::string(" '") + text + "'";
    EdmFree(text);
    return quoted;
}

std::string GlobalIdOf(SdaiInstance instance) {
    char globalId[kGlobalIdBuffer] = {};
    int32_t step = 0;
    GetGlobalIdText(IfcAnyHandle(instance), &step, globalId, kGlobalIdBuffer);
    return globalId;
}

// A kept object (the project, a site, building, storey or space, another object that is no product) that a
// value reaches, and the part of it that holds the value: what may be left out (a property or quantity, a
// representation, a relation), or what it cannot go without (its placement, its own attributes).
struct KeptPart {
    SdaiInstance object = 0;
    SdaiInstance part = 0;
};

// What leaving out a value takes: the elements (and relations, and instances nothing uses) to leave out, the
// parts of kept objects that may go in their place, and the kept objects that cannot go without the value.
struct Owners {
    std::vector<SdaiInstance> list;
    std::vector<KeptPart> droppable;
    std::vector<KeptPart> needed;
};

// The walk's way back down: for each instance reached, the instance it was reached from (0 for the value).
using WayDown = std::unordered_map<SdaiInstance, SdaiInstance>;

// A kept object reached from `from` on the way up from the value: the part it can lose, if any. A property set
// gives its member on the way (a set keeps its other members), a type or an association the relation, a shape
// the representation on the way (a representation without one of its items would be another shape); the
// placement, the object's own attributes and anything else it refers to are what it stands on.
void MeetKeptObject(SdaiInstance object, SdaiInstance from, const WayDown& down, const OwnerKinds& kinds,
                    Owners& owners) {
    if (from == 0) {
        owners.needed.push_back({object, 0});
        return;
    }
    if (EdmIsKindOf(from, kinds.relDefines)) {
        const SdaiInstance definition = down.at(from);
        const SdaiInstance member = definition ? down.at(definition) : 0;
        if (definition && EdmIsKindOf(definition, kinds.setDefinition))
            owners.droppable.push_back({object, member ? member : definition});
        else
            owners.droppable.push_back({object, from});
        return;
    }
    if (EdmIsKindOf(from, kinds.relAssociates)) {
        owners.droppable.push_back({object, from});
        return;
    }
    if (EdmIsKindOf(from, kinds.productShape)) {
        const SdaiInstance representation = down.at(from);
        owners.droppable.push_back({object, representation ? representation : from});
        return;
    }
    owners.needed.push_back({object, from});
}

// Walks up the instances referring to the value. An element (a product that is no part of the spatial
// structure) owns what it uses; a property, quantity, type or material relation hands the value on to the
// objects it relates; another relation (a connection, a space boundary) owns its own geometry; an instance that
// nothing uses owns itself. The project, a site, building or storey, or another object that is no product, may
// not go: what it meets there is sorted by MeetKeptObject.
Owners OwnersOf(SdaiInstance value, const OwnerKinds& kinds) {
    Owners owners;
    WayDown down{{value, 0}};
    std::deque<SdaiInstance> open{value};
    auto take = [&](SdaiInstance candidate, SdaiInstance from) {
        if (kinds.IsElement(candidate))
            owners.list.push_back(candidate);
        else
            MeetKeptObject(candidate, from, down, kinds, owners);
    };
    while (!open.empty()) {
        const SdaiInstance at = open.front();
        open.pop_front();
        if (EdmIsKindOf(at, kinds.object)) {
            take(at, down.at(at));
            continue;
        }
        const bool defines = EdmIsKindOf(at, kinds.relDefines);
        if (defines || EdmIsKindOf(at, kinds.relAssociates)) {
            const SdaiAttr objects = defines ? kinds.definedObjects : kinds.associatedObjects;
            for (SdaiInstance related : EdmAggregateMembers(at, objects))
                if (down.emplace(related, at).second)
                    take(related, at);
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
            if (down.emplace(user, at).second)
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
    const std::string holder = value == owner ? std::string("own attributes") : EntityName(value);
    gMessageLog.AppendFormat("\nError:   %s '%s': a number of its %s is not finite; the %s is left out.\n",
                             entity.c_str(), GlobalIdOf(owner).c_str(), holder.c_str(),
                             EdmIsKindOf(owner, kinds.relationship) ? "relation" : "element");
}

// The kept object by its entity, GlobalId and name.
std::string KeptObjectText(SdaiInstance object, const OwnerKinds& kinds) {
    return EntityName(object) + " '" + GlobalIdOf(object) + "'" + QuotedText(object, kinds.rootName);
}

void ReportPartLeftOut(const KeptPart& kept, const OwnerKinds& kinds) {
    std::string kind = "relation";
    std::string name;
    if (EdmIsKindOf(kept.part, kinds.property)) {
        kind = "property";
        name = QuotedText(kept.part, kinds.propertyName);
    } else if (EdmIsKindOf(kept.part, kinds.quantity)) {
        kind = "quantity";
        name = QuotedText(kept.part, kinds.quantityName);
    } else if (EdmIsKindOf(kept.part, kinds.representation)) {
        kind = "representation";
        name = QuotedText(kept.part, kinds.representationName);
    } else if (EdmIsKindOf(kept.part, kinds.setDefinition)) {
        kind = "property set";
        name = " '" + GlobalIdOf(kept.part) + "'";
    } else if (EdmIsKindOf(kept.part, kinds.root)) {
        name = " '" + GlobalIdOf(kept.part) + "'";
    }
    gMessageLog.AppendFormat("\nWarning: %s: a number of its %s%s (%s) is not finite; the %s is left out, and the "
                             "rest is written.\n",
                             KeptObjectText(kept.object, kinds).c_str(), kind.c_str(), name.c_str(),
                             EntityName(kept.part).c_str(), kind.c_str());
}

void ReportNeeded(const KeptPart& kept, SdaiInstance value, const OwnerKinds& kinds) {
    std::string holder = "own attributes";
    if (kept.part != 0)
        holder = EdmIsKindOf(kept.part, kinds.placement) ? std::string("placement") : EntityName(kept.part);
    gMessageLog.AppendFormat("\nError:   %s: a number of its %s (%s #%d) is not finite, and it cannot be written "
                             "without it; the file is not written.\n",
                             KeptObjectText(kept.object, kinds).c_str(), holder.c_str(), EntityName(value).c_str(),
                             int32_t(value));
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
        std::vector<KeptPart> losing;                              // parts of kept objects to leave out
        std::vector<std::pair<SdaiInstance, std::vector<KeptPart>>> unowned; // a value, who cannot go without it
        std::unordered_set<SdaiInstance> named;
        for (SdaiInstance value : found) {
            Owners owners = OwnersOf(value, kinds);
            if (!owners.needed.empty() || (owners.list.empty() && owners.droppable.empty())) {
                unowned.emplace_back(value, std::move(owners.needed));
                continue;
            }
            // A part of a kept object takes the value with it; the elements that also use the value keep it
            // until the next round shows whether they still do.
            if (!owners.droppable.empty()) {
                losing.insert(losing.end(), owners.droppable.begin(), owners.droppable.end());
                continue;
            }
            for (SdaiInstance owner : owners.list)
                if (named.insert(owner).second)
                    leaving.emplace_back(owner, value);
        }
        if (!unowned.empty()) {
            // The file cannot be written whatever goes: nothing is left out for nothing.
            for (const auto& [value, needed] : unowned) {
                for (const KeptPart& kept : needed)
                    ReportNeeded(kept, value, kinds);
                if (needed.empty())
                    ReportNoElement(value);
            }
            return false;
        }
        // Named while all of them are there (a part may hold a value for several objects, or go with another).
        std::set<std::pair<SdaiInstance, SdaiInstance>> reported;
        for (const KeptPart& kept : losing)
            if (reported.emplace(kept.object, kept.part).second)
                ReportPartLeftOut(kept, kinds);
        for (const KeptPart& kept : losing)
            if (EdmInstanceExists(kept.part))
                EdmLeaveOutInstance(kept.part);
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
