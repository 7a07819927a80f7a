// The property handler's two directions: the property sets of a model-tree node written onto an exported IFC
// object, and the property sets of an imported IFC object (and of its type object) read back into a node.
//
// Export writes one IfcPropertySet per set that has a value (under the set's own GlobalId), related to the
// object by an IfcRelDefinesByProperties, with single values and complex properties; a set of that name already
// on the object takes the properties instead, and a single value already in it is not written again. Import
// leaves out the sets that the add-on writes for itself (listing data, draughting) and any set whose name holds
// the maker's name.
#pragma once

#include "psets/PsetIfc.h"

#include <functional>
#include <vector>

class CXProperty;
class CXPropertyComplex;
class CXPropertySet;

namespace pset {

inline constexpr const char* kMakerName = "Halvorsten";

// Writes the sets onto object; nothing when the target or the object is not valid.
void ExportPropertySets(const ExportTarget& target, const IfcAnyHandle& object,
                        const std::vector<const CXPropertySet*>& sets);

// Appends a new set of a name to the node and answers it (the tree's AddPropertySetNode); null refuses.
using AddPropertySetFn = std::function<CXPropertySet*(const CXString& name)>;

// Reads the object's sets and those of its type object, in list order, each through addSet.
void ImportPropertySets(const IfcAnyHandle& object, const AddPropertySetFn& addSet);
// Reads one IFC property into the set, or into the complex property when one is given; complex properties
// nested deeper than kMaxPropertyDepth (only a circle in the file makes them) are not followed.
void ImportProperty(const IfcProperty_Hnd& property, CXPropertySet& set, CXPropertyComplex* complex);
void ImportPropertyAt(const IfcProperty_Hnd& property, CXPropertySet& set, CXPropertyComplex* complex,
                      int32_t depth);
// True for a set name that the import leaves out on the object itself (type objects: maker's name only).
bool IsHostInternalSetName(const char* name, bool ofTypeObject);

} // namespace pset
