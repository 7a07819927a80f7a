// The shell's diagnostics: the folder where the add-on writes its diagnostic files (the import's trace, the
// reader's list of repairs), and the report of the selected elements' IFC identities.
#pragma once

#include "foundation/Guid.h"

#include <cstdint>
#include <filesystem>

namespace shell {

// The folder of the diagnostic files: the add-on data folder, the maker folder, "EDMDB"; empty when unknown.
std::filesystem::path TraceFolder();

} // namespace shell

// One selection line for an element: its host identity, IFC instance number and GlobalId; false for types that
// have no line or an element the host does not give.
bool ReportSelectedElement(int32_t elemType, const GUID& guid);
// The menu command: one line per selected element.
void ReportSelection();
