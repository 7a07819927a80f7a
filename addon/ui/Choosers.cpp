// The file and folder choosers.
#include "ui/Choosers.h"

#include "hostlayer/HostDialogs.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"
#include "shell/RecordUtilities.h"
#include "ui/UiConstants.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace ui {

namespace {

// Copies what fits and terminates the buffer whatever the length: with size 4, "abcdef" becomes
// "abc". A null buffer or a size of zero or less is left alone.
void CopyCut(char* buffer, int32_t size, const std::string& text) {
    if (!buffer || size <= 0)
        return;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

// The hostdlg call takes the start folder in a string and returns the chosen file in that same
// string, so request.path is written on a choice alone and a cancel leaves it as it was.
bool ChooseFileDialog(FileRequest& request, const char* title, const char* typeDescription) {
    if (!request.path)
        return false;
    std::string path(request.path);
    // "C:/work/model.ifczip" filters on "ifczip"; "C:/work/model" has no dot and filters on "ifc".
    size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string("ifc") : path.substr(dot + 1);
    // The dialog starts in the path's folder; a path without one starts where the system likes.
    std::string start = std::filesystem::path(path).parent_path().string();
    if (!hostdlg::ChooseFile(title, typeDescription, extension.c_str(), start))
        return false;
    CopyCut(request.path, kChooserPathBuffer, start);
    return true;
}

bool ChooseFileDialogForUpdate(FileRequest& request, const char* title, const char* typeDescription) {
    return ChooseFileDialog(request, title, typeDescription);
}

bool ChooseFileForPath(CXString& path, const IFCXString& title, const IFCXString& typeDescription) {
    std::string whole(path.GetText() ? path.GetText() : "");
    size_t slash = whole.find_last_of("\\/");
    std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    char nameBuffer[kChooserNameBuffer];
    char pathBuffer[kChooserFullPathBuffer];
    CopyCut(nameBuffer, sizeof nameBuffer, name);
    // ChooseFileDialog writes its result back with the limit kChooserPathBuffer, so pathBuffer
    // must never be made smaller than that.
    CopyCut(pathBuffer, sizeof pathBuffer, whole);
    FileRequest request{pathBuffer, nameBuffer};
    if (!ChooseFileDialog(request, title.GetText(), typeDescription.GetText()) || pathBuffer[0] == '\0')
        return false;
    path = pathBuffer;
    return true;
}

bool ChooseIfcFileForUpdate(CXString& path) {
    // The dialog's own texts, as the command has always shown them.
    constexpr const char* kTitle = "Selet IFC File";
    constexpr const char* kPrompt = "Selet IFC File to update property set";
    std::string start = std::filesystem::path(path.GetText() ? path.GetText() : "").parent_path().string();
    // The chosen path is taken whole: a path cut to a buffer would name another file.
    if (!hostdlg::ChooseFile(kTitle, kPrompt, "ifc", start) || start.empty())
        return false;
    path = start.c_str();
    return true;
}

// The search for a start folder works on a copy, so a cancel or a failing host call leaves the
// caller's path untouched.
bool ChooseFolderDialog(CXString& path, int32_t titleIndex) {
    CXString start(path);
    // An answer of 0 means the folder is accepted; with another answer the start is emptied and
    // GetIfcLibObjFolder fills it.
    if (ValidateFolderPath(std::filesystem::path(path.GetText() ? path.GetText() : ""), true) != 0) {
        start = "";
        GetIfcLibObjFolder(start);
    }
    IFCXString title(MessageKind::Word, titleIndex);
    // The location belongs to this function from here on. A new early return before
    // HostDisposeLocation would leak it.
    hostkit::HostFileLocation* location = HostNewLocation(start.GetText() ? start.GetText() : "");
    if (!location)
        return false;
    bool chosen = false;
    char buffer[1024];
    // The choice counts once its path can also be read back; if that fails the result is false, as
    // on a cancel.
    if (HostChooseFolder(title.GetText(), location) == hostkit::kOk && HostLocationPath(location, buffer, sizeof buffer)) {
        path = buffer;
        chosen = true;
    }
    HostDisposeLocation(location);
    return chosen;
}

} // namespace ui
