// Property sets that several objects share: the content of a set as one comparable key, and the merge of a copy
// of a set into the set it copies, so that one IfcPropertySet with one relationship serves all the objects.
//
// The tree keeps a set that a file gave to several objects once per object, each copy with the file's GlobalId;
// the export writes each copy onto its object. Before the file is written, copies of one GlobalId whose content
// is the same become one set again; a copy whose content differs is a set of its own.
#pragma once

#include "binding/generated/entities/IfcPropertySet.h"

#include <string>

namespace pset {

// The content of a set: its name, description and properties (names, descriptions, values, complex members in
// order). Two sets whose keys are equal say the same; properties of kinds the exchange does not read make the
// key of their set unique.
std::string PropertySetContentKey(const IfcPropertySet_Hnd& set);

// Moves the objects of every relationship of copy to the relationship of kept (or, when kept has none, hands
// copy's relationship to kept) and deletes copy with its members and its other relationships. Nothing is done
// (false) when either handle is invalid, they are one instance, or copy is also held by a type object.
bool MergePropertySetCopy(const IfcPropertySet_Hnd& kept, const IfcPropertySet_Hnd& copy);

} // namespace pset
