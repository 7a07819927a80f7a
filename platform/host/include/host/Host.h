// The simulated CAD host: its function table, the add-ons it serves, its report window and its test controls.
#pragma once

#include "host/FileSystem.h"
#include "host/Dialogs.h"
#include "host/Interaction.h"
#include "host/Library.h"
#include "host/Preferences.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "host/Registry.h"
#include "host/TextEscape.h"
#include "hostkit/HostApi.h"
#include "win/Resources.h"

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

struct ComponentBody3D; // Model3D.h
struct Model3DCache;    // Model3DServices.cpp
struct WallJoinIndex;   // WallJoins.h

// What the host throws from a service when a test arms a failure; the add-on's guarded layer swallows it.
struct HostException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One line of the report window.
struct ReportLine {
    std::string text;
    int32_t style = 0;
    int32_t flag = 0;
};

// The report flag that ends the window's line after the text (else the next text continues the line).
inline constexpr int32_t kReportFlagLineEnd = 1;


class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The host the services of the function table act on: the most recently constructed live one. Asked by every
    // service call, so answered inline.
    static Host& Current() {
        if (!current_)
            NoCurrentHost();
        return *current_;
    }
    static bool HasCurrent() { return current_ != nullptr; }

    // The table handed to SetImportedFuncAddrs. Tests may empty slots of it before handing it over.
    const hostkit::HostFunctionTable& FunctionTable() const { return table_; }
    hostkit::HostFunctionTable& MutableFunctionTable() { return table_; }

    // Makes a token for an add-on whose resources are registered as the given module.
    hostkit::AddOnToken AttachAddOn(win::ModuleHandle resourceModule);
    win::ModuleHandle ResourceModuleOf(hostkit::AddOnToken token) const;
    // What an add-on registered and installed; null for an unknown token. Token 0 names the add-on whose
    // entry point or handler the host is calling: before Initialize an add-on has no token yet.
    AddOnRecord* AddOn(hostkit::AddOnToken token);
    // The add-on the host is calling into (0 when none); set by the protocol around every call.
    hostkit::AddOnToken ActiveAddOn() const { return activeToken_; }
    hostkit::AddOnToken SetActiveAddOn(hostkit::AddOnToken token) {
        hostkit::AddOnToken previous = activeToken_;
        activeToken_ = token;
        return previous;
    }
    // The add-on with a module identity, or null.
    AddOnRecord* AddOnById(int32_t developerId, int32_t localId);
    void DetachAddOn(hostkit::AddOnToken token);

    // The open project. Replacing it drops the selection of nothing else: add-ons keep their registrations.
    Project& CurrentProject() { return *project_; }
    void SetProject(Project project);
    // Hands the open project over and leaves an empty one in its place (its 3D caches dropped as by SetProject).
    // A program about to end uses it to keep a large project out of its teardown.
    std::unique_ptr<Project> TakeProject();
    // The project's file (empty while untitled); relative library folders are read from beside it.
    const std::filesystem::path& ProjectFile() const { return projectFile_; }
    void SetProjectFile(const std::filesystem::path& file) { projectFile_ = file; }
    // Reads the library folders the project names; false with a reason for a malformed part file.
    bool LoadProjectLibraries(std::string& error);
    // The current default of an element tool. A window, door, object or lamp tool always has a library part:
    // a default that names none takes the library's first part of the tool's kind (kept from then on).
    ElemDefault& ToolDefault(int32_t type);
    // The open project as it is to be saved, so that opening the saved file finds the same library parts: the
    // folders of parts the run saved outside the project's folders are added to its libraries (absolute), and
    // each library index of its elements and defaults becomes the one that loading those folders gives (parts
    // the saved folders do not hold get index 0). False with a reason when a folder cannot be read.
    bool ProjectForSaving(Project& saved, std::string& error) const;
    // The same as changes that a save applies as it writes the current project (SaveProject), without a copy of
    // the project: the libraries the file names and the new library index of each part.
    bool SavingChanges(SaveChanges& changes, std::string& error) const;

    Interaction& UserInteraction() { return interaction_; }
    DialogKit& Dialogs() { return dialogs_; }
    FileSystem& Files() { return files_; }
    Preferences& Prefs() { return preferences_; }
    LibraryStore& Library() { return library_; }

    // Environment request codes the host was asked for and does not serve (tests and diagnostics).
    const std::vector<hostkit::HostCode>& UnsupportedRequests() const { return unsupported_; }
    void NoteUnsupportedRequest(hostkit::HostCode code) { unsupported_.push_back(code); }
    // Every environment request in order: its code and the slot it came through.
    struct Request {
        hostkit::HostCode code;
        hostkit::HostSlot slot;
    };
    std::vector<Request> requestLog;
    // Test control: the host refuses to change the current database ('CDAT').
    bool refuseDatabaseChange = false;
    // Test control: the 3D component request fills its record as usual and then answers this code in place
    // of kOk (its own errors still come through).
    hostkit::HostResult component3DAnswer = hostkit::kOk;
    // The body that the last 3D component body request read: polygons, edge indices, edges and vertices of
    // the component request are numbered within it.
    std::shared_ptr<const ComponentBody3D> current3DBody;
    // The 3D model the body, count and identifier requests last built, with what it was built from; rebuilt when
    // the project, its library or the 3D window's settings changed since.
    std::shared_ptr<const Model3DCache> model3DCache;
    // The walls the joins of a wall's memo are looked up in (WallJoins.h); built again when the project changed.
    std::shared_ptr<WallJoinIndex> wallJoinIndex;
    // The element-change flag of 'SECF' and the library reloads of 'RLPC'.
    uint8_t elementChangeFlag = 0;
    int32_t libraryReloads = 0;
    int32_t zoomRequests = 0;
    // Set while a tool's settings dialog is open: told of every change of an element default (its type and the
    // change mask, hostkit::kToolData...), as the dialog's page must hear of them.
    std::function<void(int32_t type, int32_t mask)> elemDefaultChanged;
    int32_t redrawRequests = 0;

    // Report window.
    void AppendReport(const char* text, int32_t style, int32_t flag);
    const std::vector<ReportLine>& ReportLines() const { return report_; }
    // The report as the window shows it: the texts joined, the pieces of one line not separated.
    std::string ReportText() const;
    // The report lines from `first` on as the window shows them: a line with kReportFlagLineEnd ends with a
    // line break, control characters are escaped (EscapeControls).
    std::string ReportDisplay(size_t first) const;
    void ClearReport() { report_.clear(); }

    // Test controls: the next call of a slot throws a HostException; allocations fail after n more succeed.
    void ThrowOnNextCall(hostkit::HostSlot slot) { throwOnce_[slot] = true; }
    void FailAllocationsAfter(int successes) { allocationBudget_ = successes; }
    void StopFailingAllocations() { allocationBudget_ = -1; }

    // Called by every service on entry: throws when a test armed that slot.
    void Enter(hostkit::HostSlot slot) {
        if (!throwOnce_.empty())
            EnterArmed(slot);
    }
    // Called by the allocating services: false when a test made allocations fail.
    bool AllowAllocation();

    // Number of live memory handles (leak checks in tests).
    int LiveHandleCount() const { return liveHandles_; }
    void NoteHandleAllocated() { ++liveHandles_; }
    void NoteHandleReleased() { --liveHandles_; }

private:
    [[noreturn]] static void NoCurrentHost();
    void EnterArmed(hostkit::HostSlot slot);
    static Host* current_;

    hostkit::HostFunctionTable table_{};
    std::map<hostkit::AddOnToken, AddOnRecord> addOns_;
    hostkit::AddOnToken activeToken_ = 0;
    std::unique_ptr<Project> project_;
    std::filesystem::path projectFile_;
    Interaction interaction_;
    DialogKit dialogs_;
    FileSystem files_;
    Preferences preferences_;
    LibraryStore library_;
    std::vector<hostkit::HostCode> unsupported_;
    hostkit::AddOnToken nextToken_ = 0x4000;
    std::vector<ReportLine> report_;
    std::map<int32_t, bool> throwOnce_;
    int allocationBudget_ = -1;
    int liveHandles_ = 0;
    Host* previous_ = nullptr;
};

// Fills the foundation slots of a function table (text, byte order, GUIDs, memory, resources, report).
void InstallFoundationServices(hostkit::HostFunctionTable& table);
// The other areas' slots, each filled by its own source file.
void InstallProtocolServices(hostkit::HostFunctionTable& table);
void InstallEnvironmentServices(hostkit::HostFunctionTable& table);
void InstallElementServices(hostkit::HostFunctionTable& table);
void InstallSolidLinkServices(hostkit::HostFunctionTable& table);
void InstallAttributeServices(hostkit::HostFunctionTable& table);
void InstallLibraryServices(hostkit::HostFunctionTable& table);
void InstallDataServices(hostkit::HostFunctionTable& table);
void InstallFileServices(hostkit::HostFunctionTable& table);
void InstallInteractionServices(hostkit::HostFunctionTable& table);
void InstallModel3DServices(hostkit::HostFunctionTable& table);
void InstallListingServices(hostkit::HostFunctionTable& table);
void InstallDialogServices(hostkit::HostFunctionTable& table);
// Runs a panel page (a dialog resource of the active resource module) as a tool's settings dialog: as it opens,
// create gets the page's dialog handle and fills the page's procedure (false: no page, the dialog is answered
// with 0); every event goes to the procedure; items 1 and 2 close it. Answers the closing item, 0 without page.
// While it is open, a change of the current element default of `toolType` (a library part picked in the dialog,
// add-on data written) reaches the page as kDialogEventToolDataChanged with the change mask.
int32_t RunPanelPage(Host& host, int32_t resourceId, int32_t toolType,
                     const std::function<bool(int32_t handle, hostkit::HostPanelPage& page)>& create);
void InstallDescribedDialogServices(hostkit::HostFunctionTable& table);
void InstallZoneRelationServices(hostkit::HostFunctionTable& table);

// Memory blocks that the host hands to an add-on: the same relocatable handles as AllocateHandle (the add-on
// releases them with KillHandle). Null when allocation fails (also when a test made allocations fail).
hostkit::HostHandle NewBlock(size_t size);
// A block whose `size` bytes the caller writes in full at once: they are not cleared first (the terminating
// byte behind them is).
hostkit::HostHandle NewBlockToFill(size_t size);
hostkit::HostHandle NewBlockFrom(const void* data, size_t size);
inline hostkit::HostHandle NewBlockFrom(const std::string& bytes) { return NewBlockFrom(bytes.data(), bytes.size()); }
int32_t BlockSize(hostkit::HostHandle handle);
std::string BlockBytes(hostkit::HostHandle handle);
void FreeBlock(hostkit::HostHandle handle);
// Moves a block's bytes into `into` without copying them and leaves the block empty (size 0, still a block to
// free). False, with the block as it was and `into` untouched, when the empty block cannot be made.
bool TakeBlockBytes(hostkit::HostHandle handle, HeldBytes& into);

// Puts a service into a slot of a table.
template <typename Fn>
void PutService(hostkit::HostFunctionTable& table, hostkit::HostSlot slot, Fn fn) {
    table.slot[slot] = reinterpret_cast<hostkit::HostFunction>(fn);
}

} // namespace host
