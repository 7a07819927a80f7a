// The save handler, the add-on commands 'IFCI' and 'IFXI', the import worker, the floor-plan export, the
// module-data hand-over and the import of a sibling add-on's module data.
#include "shell/FileHandlers.h"

#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "hostlayer/HostLayer.h"
#include "services/Services.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ElemTable.h"
#include "shell/FailedWrites.h"
#include "shell/ModulData.h"
#include "shell/ProjectLifecycle.h"
#include "shell/ShellConstants.h"
#include "shell/ShellState.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

using namespace hostkit;
using namespace shell;

namespace {

constexpr int32_t kQuestionImport2x3 = 182, kWarningImport2x3 = 186;
constexpr int32_t kQuestionImport2x = 180, kWarningImport2x = 184;
constexpr int32_t kModulDataInfoVersion = 1;

void ShowErrorMessage(int32_t number) {
    IFCXString text;
    text.AppendError(number);
    services::Ui().Alert(services::AlertKind::Error, text.GetText());
}

void LogRunException() { gMessageLog.Append("Error: Exception occured!\n"); }

// A run that ran out of memory ends there: one line says so (the file it was to write stays as it was, the
// project it imported into is what the run had made of it so far).
void LogOutOfMemory() {
    try {
        gMessageLog.Append("\nError: Out of memory: the run was stopped before its end.\n");
    } catch (...) {
    }
}

// A location that FillFilePathPairs refused: the run does not start, and the user is told why.
void ReportUnusableLocation(const HostFileLocation* location) {
    char path[1024] = {};
    std::string line;
    if (location && HostLocationPath(location, path, sizeof path))
        line = "Error: The file " + std::string(path) + " cannot be used: its name may have at most " +
               std::to_string(FilePathPair::kNameMax) + " characters and its path at most " +
               std::to_string(FilePathPair::kPathMax) + ".\n";
    else
        line = "Error: The host gave no usable file location.\n";
    gMessageLog.Append(line.c_str());
    services::Ui().Alert(services::AlertKind::Error, line.c_str());
}

// The project store written with the project and, when given, into the run's second file.
void SaveProjectStore(const FilePathPair* second) {
    if (!second) {
        CXIfcProjectStore::Save(nullptr);
        return;
    }
    CXFileRecord file;
    file.name = second->name;
    file.path = second->path;
    CXIfcProjectStore::Save(&file);
}

bool CopyFits(char* buffer, int32_t size, const char* text) {
    if (!text || std::strlen(text) >= size_t(size))
        return false;
    std::strcpy(buffer, text);
    return true;
}

// The export of the current model to the file of the record: the project store and the model tree are saved
// with the project afterwards. An exception inside the run is logged and makes the answer a failure.
int32_t RunExportSteps(const HostFileLocation* location, const char* secondName, services::FileFormat format,
                       services::ExportSource source, bool silent) {
    ElemRecordSpareScope spareRecords;
    services::ExportRequest request;
    if (!FillFilePathPairs(location, secondName, &request.target, &request.second)) {
        ReportUnusableLocation(location);
        return kErrBadParameter;
    }
    request.format = format;
    request.source = source;
    request.silent = silent;
    if (!HostReadProjectAddOnData(nullptr)) {
        CXIfcProjectStore::InitRecords(true);
        CXIfcProjectStore::InitRecords(false);
    }
    int32_t result = kOk;
    try {
        result = services::Runs().Export(request);
    } catch (const std::bad_alloc&) {
        LogOutOfMemory();
        result = kErrNoMemory;
    } catch (...) {
        LogRunException();
        result = kErrException;
    }
    SaveProjectStore(&request.second);
    if (ShellTreeViewerHolder* holder = EnsureTreeViewerHolder())
        holder->SaveTreeToProject(TreeForm::Current);
    services::Runs().CloseFileState();
    return result;
}

services::FileFormat FormatOfFileType(int32_t fileTypeIndex) {
    return fileTypeIndex == kFileTypeIfcXml ? services::FileFormat::IfcXml : services::FileFormat::Step;
}

int32_t RequestKind(const HostCommandRequest* request, HostHandle params) {
    if (params && *params && MemHandle::GetSize(params) >= int32_t(sizeof(int16_t))) {
        int16_t kind = 0;
        std::memcpy(&kind, *params, sizeof kind);
        return kind;
    }
    return request ? request->requestKind : kRequestImport;
}

// The add-on data folder with the maker folder appended; empty when the host has none.
std::filesystem::path AddOnDataFolder() {
    char buffer[1024];
    if (!HostGetSpecialLocationPath(kLocAddOnData, buffer, sizeof buffer))
        return {};
    return std::filesystem::path(buffer) / kMakerFolder;
}

} // namespace

bool FillFilePathPairs(const HostFileLocation* location, const char* secondName, FilePathPair* target,
                       FilePathPair* second) {
    if (!target || !second)
        return false;
    *target = FilePathPair{};
    *second = FilePathPair{};
    char path[1024];
    char name[1024];
    if (!HostLocationPath(location, path, sizeof path) || !HostLocationLastName(location, name, sizeof name))
        return false;
    if (!CopyFits(target->path, sizeof target->path, path) || !CopyFits(target->name, sizeof target->name, name))
        return false;
    if (!secondName || !*secondName) {
        *second = *target;
        return true;
    }
    std::filesystem::path secondPath = std::filesystem::path(path).parent_path() / secondName;
    return CopyFits(second->path, sizeof second->path, secondPath.string().c_str()) &&
           CopyFits(second->name, sizeof second->name, secondName);
}

extern "C" HostResult SaveHandler(const HostFileRecord* file) {
    PassApplicationModeToHost();
    gShellFlags.busy = true;
    gShellFlags.skipNextProjectEvent = true;
    gShellFlags.skipIsImportedOpen = false;
    SetNotifications(false);
    HostResult result = kOk;
    try {
        services::FileFormat format = FormatOfFileType(file ? file->fileTypeIndex : 0);
        int16_t view = file ? file->viewKind : 0;
        if (view == kViewFloorPlan) {
            HostDatabaseInfo database{};
            HostGetCurrentDatabase(&database);
            if (database.type != kDatabaseFloorPlan)
                ShowErrorMessage(kMsgFloorPlanOnly);
            else
                result = RunExportSteps(file->location, file->secondName, format, services::ExportSource::FloorPlan,
                                        false);
        } else if (view == kView3D) {
            HostDatabaseInfo kept{};
            HostGetCurrentDatabase(&kept);
            HostDatabaseInfo floorPlan{};
            floorPlan.type = kDatabaseFloorPlan;
            if (HostSetCurrentDatabase(&floorPlan) == kOk) {
                result = RunExportSteps(file->location, file->secondName, format, services::ExportSource::Window3D,
                                        false);
                HostSetCurrentDatabase(&kept);
            }
        }
    } catch (const std::bad_alloc&) {
        LogOutOfMemory();
        result = kErrNoMemory;
    } catch (...) {
        try {
            ShowErrorMessage(kMsgUnidentifiedFailure);
            ResetProjectState();
        } catch (...) {
        }
        result = kErrException;
    }
    gShellFlags.busy = false;
    SetNotifications(true);
    return result;
}

namespace {

HostResult DispatchCommand(HostCommandRequest* request, HostHandle params, int32_t silent, bool xml) {
    try {
        switch (RequestKind(request, params)) {
        case kRequestImport:
            return ImportWorker(request, xml ? services::FileFormat::IfcXml : services::FileFormat::Step,
                                services::ImportMode::NewProject);
        case kRequestMerge:
            return ImportWorker(request, xml ? services::FileFormat::IfcXml : services::FileFormat::Step,
                                services::ImportMode::Merge);
        case kRequestRefused:
            return kErrGeneral;
        case kRequestExportFloorPlan:
            return ExportFloorPlanCommand(request, silent != 0);
        case kRequestModulData:
            return xml ? kRequestFailed : ProvideModulData(request);
        default:
            return kRequestFailed;
        }
    } catch (const std::bad_alloc&) {
        LogOutOfMemory();
        return kErrNoMemory;
    } catch (...) {
        return kErrException;
    }
}

} // namespace

extern "C" HostResult IfcCommandHandler(HostCommandRequest* request, HostHandle params, int32_t silent) {
    return DispatchCommand(request, params, silent, false);
}

extern "C" HostResult IfcXmlCommandHandler(HostCommandRequest* request, HostHandle params, int32_t silent) {
    return DispatchCommand(request, params, silent, true);
}

namespace {

// How an import meets the host around it.
struct ImportBracket {
    bool hostAnnouncesProject = false; // the host reports the imported project as opened (a file import)
    bool ownCommandStep = false;       // the import opens its own command step (none inside a menu command)
};

// A project without library (a new one: no library folder, no part) loads the folder of generated library parts
// as its library: the parts an earlier import generated there are then part of the host library that the run's
// index of generated parts is built from, and are reused instead of generated again. A project with a library
// keeps it as it is, so that no part it places changes its index.
void LoadLibraryFolderIntoEmptyLibrary(const CXString& folder) {
    std::error_code ec;
    if (folder.IsEmpty() || HostGetLibPartCount() > 0 || !std::filesystem::is_directory(folder.GetText(), ec))
        return;
    HostLibraryList folders{};
    if (EnvironmentRequest(kEnvNLIB, &folders, 0) != kOk || folders.count != 0)
        return;
    // An empty folder has nothing to be found again: the project is left without library, as before.
    if (std::filesystem::is_empty(folder.GetText(), ec) || ec)
        return;
    const size_t size = std::strlen(folder.GetText()) + 1; // the list's one path with its terminator
    HostHandle paths = MemHandle::Allocate(int32_t(size));
    if (!paths)
        return;
    std::memcpy(*paths, folder.GetText(), size);
    HostLibraryList list{};
    list.count = 1;
    list.paths = paths;
    EnvironmentRequest(kEnvALIB, &list, 0);
    MemHandle::Kill(&paths);
}

// What surrounds every import into the open project: the tree browser closed and the project store dropped
// while the run changes the project, no element notifications, the library folder chosen (when the options
// ask for it), and afterwards the store saved (into `second` too, when given), the browser's tree read back from
// the project (on its first use), the file state closed and the view zoomed. `importRun` answers whether the
// import was done.
template <class ImportRun>
int32_t ImportIntoProject(const ImportBracket& bracket, const FilePathPair* second, ImportRun&& importRun) {
    ShellTreeViewerHolder* holder = EnsureTreeViewerHolder();
    if (!holder)
        return kErrGeneral;
    gShellFlags.busy = true;
    if (bracket.hostAnnouncesProject) {
        gShellFlags.skipNextProjectEvent = true;
        gShellFlags.skipIsImportedOpen = true;
    }
    bool dialogWasOpen = holder->Close();
    CXIfcProjectStore::Free();
    SetNotifications(false);
    if (bracket.ownCommandStep) {
        IFCXString stepName(kImportStepName);
        HostOpenCommandStep(stepName.GetText());
    }
    int32_t result = kOk;
    try {
        std::filesystem::path library = AddOnDataFolder();
        if (!library.empty()) {
            library /= kLibraryFolder;
            std::error_code ec;
            if (!std::filesystem::is_directory(library, ec))
                std::filesystem::create_directories(library, ec);
        }
        CXIfcOptions* options = CXIfcOptions::Get();
        CXString libraryPath;
        if (options)
            options->GetLibraryPath(libraryPath);
        if (libraryPath.IsEmpty())
            libraryPath = library.string().c_str();
        bool cancelled = false;
        if (CXIfcOptions::GetFlag1992() && !services::Ui().ChooseFolder(libraryPath, kWordSelectLibraryPath)) {
            IFCXString warning;
            warning.AppendWarning(kWarnFileNotLoaded);
            services::Ui().Alert(services::AlertKind::Warning, warning.GetText());
            cancelled = true;
        }
        if (!cancelled) {
            if (options)
                options->SetLibraryPath(libraryPath);
            LoadLibraryFolderIntoEmptyLibrary(libraryPath);
            // A write the system refused (a full disk) fails the run as a file error, not as a file that could not
            // be read or converted: the run's report names the file and the reason.
            ForgetFailedWrites();
            if (importRun()) {
                SaveProjectStore(second);
                if (ShellTreeViewerHolder* h = TreeViewerHolder())
                    h->LoadTreeFromProjectOnUse();
                services::Runs().CloseFileState();
                EnvironmentRequest(kEnvZOOM, nullptr, 0);
            } else {
                result = FirstFailedWrite() ? kErrFileIO : kRequestFailed;
            }
        }
    } catch (const std::bad_alloc&) {
        LogOutOfMemory();
        result = kErrNoMemory;
    } catch (...) {
        LogRunException();
        result = kErrException;
    }
    if (bracket.ownCommandStep)
        HostCloseCommandStep();
    SetNotifications(true);
    CXIfcProjectStore::InitRecords(true);
    if (dialogWasOpen)
        if (ShellTreeViewerHolder* h = TreeViewerHolder())
            h->Open();
    gShellFlags.busy = false;
    return result;
}

} // namespace

int32_t ImportWorker(HostCommandRequest* request, services::FileFormat format, services::ImportMode mode) {
    ElemRecordSpareScope spareRecords;
    services::ImportRequest import;
    import.format = format;
    import.mode = mode;
    FilePathPair second;
    bool pathsFit = request && FillFilePathPairs(request->location, request->secondName, &import.file, &second);
    if (request && !pathsFit)
        ReportUnusableLocation(request->location);
    ImportBracket bracket;
    bracket.hostAnnouncesProject = true;
    bracket.ownCommandStep = true;
    return ImportIntoProject(bracket, &second, [&] { return pathsFit && services::Runs().Import(import); });
}

bool ImportOpenModel(IfcFactory& model) {
    // A menu command: the menu handler brackets it with its own command step, and no project event follows.
    ElemRecordSpareScope spareRecords;
    ImportBracket bracket;
    return ImportIntoProject(bracket, nullptr, [&] { return services::Runs().ImportFromOpenModel(model); }) == kOk;
}

int32_t ExportFloorPlanCommand(HostCommandRequest* request, bool silent) {
    HostDatabaseInfo database{};
    HostGetCurrentDatabase(&database);
    if (database.type != kDatabaseFloorPlan) {
        ShowErrorMessage(kMsgFloorPlanOnly);
        return kRequestFailed;
    }
    if (!request)
        return kRequestFailed;
    return RunExportSteps(request->location, request->secondName, FormatOfFileType(request->fileTypeIndex),
                          services::ExportSource::FloorPlan, silent);
}

int32_t ProvideModulData(HostCommandRequest* request) {
    if (!request)
        return kRequestFailed;
    request->data = nullptr;
    request->dataSize = 0;
    int32_t size = 0;
    if (GetWholeModulDataSize(&size) != kOk || size <= 0)
        return kRequestFailed;
    // The caller owns the block and frees it with free().
    void* block = std::malloc(size_t(size));
    if (!block)
        return kRequestFailed;
    if (!GetWholeModulData(block, size)) {
        std::free(block);
        return kRequestFailed;
    }
    request->data = block;
    request->dataSize = size;
    return kOk;
}

int32_t FetchSiblingModulData(int32_t siblingLocalId, int32_t questionIndex, int32_t warningIndex) {
    HostCommandRequest request{};
    request.requestKind = kRequestModulData;
    int32_t result = HostCallAddOnCommand(kMakerDeveloperId, siblingLocalId, kCommandIfc, kCommandIfcVersion,
                                          &request, nullptr);
    if (result == kOk && request.data) {
        IFCXString question(MessageKind::Label, questionIndex);
        if (!IsValidModulDataBlock(request.data, request.dataSize)) {
            // Another add-on's bytes replace ours only when every record in them is whole.
            gMessageLog.Append("Error: Bad Module Data\n");
            result = kRequestFailed;
        } else if (services::Ui().AskYesNo(question.GetText())) {
            result = StoreWholeModulData(request.data, request.dataSize, kModulDataInfoVersion);
        }
        std::free(request.data);
        return result;
    }
    IFCXString warning(MessageKind::Label, warningIndex);
    services::Ui().Alert(services::AlertKind::Warning, warning.GetText());
    return result == kOk ? kRequestFailed : result;
}

void ImportSiblingPropertiesAndHierarchy() {
    DropTreeViewerHolder();
    if (FetchSiblingModulData(kLocalIdIfc2x3, kQuestionImport2x3, kWarningImport2x3) != kOk)
        FetchSiblingModulData(kLocalIdIfc2x, kQuestionImport2x, kWarningImport2x);
    services::SideFile().Run(services::SideFileCommand::Open);
    if (ShellTreeViewerHolder* holder = EnsureTreeViewerHolder())
        holder->LoadTreeFromProject();
}
