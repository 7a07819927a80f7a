// Property sets that several objects share: the content of a set as one comparable key, and the merge of a copy
// of a set into the set it copies, so that one IfcPropertySet with one relationship serves all the objects.
//
// The tree keeps a set that a file gave to several objects once per object, each copy with the file's GlobalId;
// the export writes each copy onto its object. Before the file is written, copies of one GlobalId whose content
// is the same become one set again; a copy whose content differs is a set of its own.
#pragma once

#include "binding/generated/entities/IfcPropertySet.h"

class IfcFactory;

#include <cstdint>
#include <string>
#include <vector>

namespace pset {

// The content of a set: its name, description and properties (names, descriptions, values, complex members in
// order). Two sets whose keys are equal say the same; properties of kinds the exchange does not read make the
// key of their set unique.
std::string PropertySetContentKey(const IfcPropertySet_Hnd& set);

// Whether copy can merge into kept: both valid, two instances, and copy held by no type object.
bool CanMergePropertySetCopy(const IfcPropertySet_Hnd& kept, const IfcPropertySet_Hnd& copy);

// Moves the objects of every relationship of the copies that can merge into kept to the relationship of kept
// (or, when kept has none, hands the first copy's relationship to kept), each object once and the object list
// written once, and deletes those copies with their members and their other relationships; the others are left
// as they are. Answers the number of copies merged.
int32_t MergePropertySetCopies(const IfcPropertySet_Hnd& kept, const std::vector<IfcPropertySet_Hnd>& copies);

// The members of the model's "PSet_Draughting" sets that say the same (a layer name, a colour with its channels)
// become one instance that each of those sets lists; the others are deleted. Each object keeps a set and a
// relationship of its own. Only for a model that no writer changes afterwards: the merge of a set's members
// deletes the members it replaces. Answers the number of members that became shared.
int32_t ShareDraughtingMembers(IfcFactory& factory);

// The members of property sets and element quantities that are plain values (single values, and areas, lengths
// and volumes) and say exactly the same (entity, name, description, value of the same type bit for bit, unit)
// become one instance that each of those sets lists; the others are deleted. Members of complex properties,
// values of other kinds and members a set would list twice stay as they are. Each set keeps its own instance,
// relationship and member order. Only for a model that no writer changes afterwards, as above. Answers the
// number of members deleted.
int32_t ShareEqualSetValues(IfcFactory& factory);

} // namespace pset
