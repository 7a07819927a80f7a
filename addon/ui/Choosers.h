// The file and folder choosers: the system's open-file dialog for one file type, and its folder dialog.
#pragma once

#include "foundation/CXString.h"
#include "foundation/IFCXString.h"

#include <cstdint>

namespace ui {

// A file request: the path buffer (kChooserPathBuffer bytes) is both the start and the result.
struct FileRequest {
    char* path = nullptr;
    char* name = nullptr;   // the file-name buffer of ChooseFileForPath; not read by the chooser
};

// The filter extension is the text after the path's last "." ("ifc" without one); the dialog starts in the
// path's folder. On a choice the path buffer receives the file (cut to 300 bytes); false on cancel or for a
// null path.
bool ChooseFileDialog(FileRequest& request, const char* title, const char* typeDescription);
bool ChooseFileDialogForUpdate(FileRequest& request, const char* title, const char* typeDescription);
// ChooseFileDialog over the path held in `path`; true when a non-empty path was chosen and stored into it.
bool ChooseFileForPath(CXString& path, const IFCXString& title, const IFCXString& typeDescription);
// The file dialog of "Update with custom PSET..." for an IFC file, starting at `path`; on a choice the file
// replaces `path`. False on cancel or an empty choice.
bool ChooseIfcFileForUpdate(CXString& path);
// The folder dialog titled by entry `titleIndex` of list 133, starting at `path` when it is an existing,
// writable folder, else at the "IFC_LIB_OBJ" folder; on a choice the folder replaces `path`.
bool ChooseFolderDialog(CXString& path, int32_t titleIndex);

} // namespace ui
