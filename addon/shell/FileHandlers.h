// The handlers through which the host hands files to the add-on: the save handler of "ifc" and "ifcxml"
// (export) and the add-on commands 'IFCI' and 'IFXI' (import, floor-plan export, module-data hand-over).
#pragma once

#include "hostkit/Environment.h"
#include "services/Services.h"
#include "shell/Handlers.h"

#include <cstdint>

class IfcFactory;

// Fills the target pair from the record's location and the second pair from its second file name (or a copy
// of the target); false when a name or path does not fit its pair, so that no run writes to a cut path.
bool FillFilePathPairs(const hostkit::HostFileLocation* location, const char* secondName, FilePathPair* target,
                       FilePathPair* second);

// The import of the file a command request names, as a new project or merged into the open one.
int32_t ImportWorker(hostkit::HostCommandRequest* request, services::FileFormat format, services::ImportMode mode);
// The import of a model that a data-manager command opened, with the same steps around the run as a file import
// (services::IfcRuns::ImportFromOpenModel inside); true when imported. The model stays the caller's.
bool ImportOpenModel(IfcFactory& model);
int32_t ExportFloorPlanCommand(hostkit::HostCommandRequest* request, bool silent);
int32_t ProvideModulData(hostkit::HostCommandRequest* request);
int32_t FetchSiblingModulData(int32_t siblingLocalId, int32_t questionIndex, int32_t warningIndex);
void ImportSiblingPropertiesAndHierarchy();
