// The import run: the file read into a fresh model (leniently, with the reader's report shown), the import
// context and its model tree, the project checked, the selection of what to import, the spatial structure and
// every product through the dispatch, the containers, zones and groups, the import report and the tree stored
// with the project. Nothing in the host project changes before the file is read, checked and the selection
// made: a failed read, a file without project and a cancelled selection leave the project as it was.
#pragma once

#include "services/Services.h"

#include <cstdint>
#include <memory>

class IfcFactory;
class IfcFile;

namespace import {

// Reads a STEP (or, with xml, ifcXML) file into a new current model; null when it could not be read, after
// one report line naming the file and why.
std::unique_ptr<IfcFile> OpenIfcModelFile(const char* path, bool xml);
// Reads the file and runs the import on it; false when it could not be read or the run did not reach its end.
// With merge, the file is merged into the open project: the merge dialog (services::UserInterface::RunMergeDialog)
// comes before the selection, and its Cancel ends the run with the project as it was.
bool ReadIfcFile(const char* path, bool xml, bool merge = false);
// Where the model of a run comes from: a file read for the run, or a model of a data-manager database.
enum class ModelSource : int32_t { File, Database };
// The run proper on the opened (current) model.
bool RunIfcImport(IfcFactory& model, bool merge = false, ModelSource source = ModelSource::File);
// The run on a model that was opened elsewhere (a data-manager command's): a new file state, the run, the
// libraries reloaded; the model stays open.
bool ImportOpenModel(IfcFactory& model);
// Clears the IFC GUID registry (a new file state).
void CloseIfcFileState();

// The import side of the runs service.
bool Import(const services::ImportRequest& request);

} // namespace import
