// Updates from an IFC file: "Update with custom PSET..." (the property-set update over all roots of a chosen
// file) and the update of the model tree's property sets from the objects of a file matched to its nodes.
#pragma once

#include "foundation/CXString.h"
#include "foundation/Guid.h"

#include <cstdint>
#include <string>

class IfcAnyHandle;

namespace import {

// The file name the update offers first: the project file's path with its extension (of the file name only,
// never a "." of a folder) replaced by ".ifc", or "<folder>/undefined.ifc" without a project file.
std::string DefaultUpdateFileName(const std::string& projectPath, const std::string& fallbackFolder);

// The menu command; false when nothing was updated.
bool UpdatePropertySetsFromIfcFile();
bool UpdateFromIfcFile(const char* path);

// Opens a file (STEP by its ".ifc" ending, else ifcXML) and merges the property sets of its objects into the
// matching nodes of the project's tree; match kinds 1 GlobalId, 2 host GUID of the extended properties, 3
// spaces by name. With host elements selected, only the nodes of selected elements are updated. Answers the
// number of nodes updated (-1 when the file was not read, or the model read could not be stored in the local
// database: a report line says why).
int32_t OpenIfcFileForMerge(const char* path, int32_t matchKind);

// The host GUID in the object's extended properties; the null GUID when it has none.
GUID GetHostGuidFromExtendedProperties(const IfcAnyHandle& handle);

} // namespace import
