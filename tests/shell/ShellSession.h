// Test fixture: the shell brought up in-process through its exported protocol functions on a simulated host,
// with observers in place of the subsystems above the shell.
#pragma once

#include "host/Host.h"
#include "hostkit/Environment.h"
#include "services/LeastServices.h"
#include "services/Services.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A model tree that records what the shell asks of it.
class FakeTree : public ShellModelTree {
public:
    bool synchronised = true;
    int refreshes = 0;
    int lastRefreshFlag = -1;
    int loads = 0;
    int saves = 0;
    int storeySyncs = 0;
    int spatialBuilds = 0;
    bool hasBuilding = true;
    std::vector<int32_t> conversions;        // directions
    std::vector<int32_t> notified;           // node indices
    std::vector<GUID> nodes;                 // node i holds the element of GUID nodes[i]
    std::vector<std::string> globalIds;      // per node

    bool IsSynchronised() const override { return synchronised; }
    void ClearSynchronised() override { synchronised = false; }
    void Refresh(TreeRefresh cause) override {
        ++refreshes;
        lastRefreshFlag = int(cause);
        synchronised = true;
    }
    void LoadFromProject() override { ++loads; }
    void SaveToProject(TreeForm) override { ++saves; }
    void SyncStoreyNodes() override { ++storeySyncs; }
    bool HasNodeOfType(hostkit::HostCode) const override { return hasBuilding; }
    void BuildSpatialNodesFromProject() override { ++spatialBuilds; }
    void ConvertHostReferences(int32_t, int32_t, TreeForm form) override { conversions.push_back(int32_t(form)); }
    int32_t FindIndexByGuid(const GUID& guid) const override;
    void NotifyViewersAt(int32_t node) override { notified.push_back(node); }
    bool FindGlobalIdByGuid(const GUID& guid, int32_t, CXString* globalId) const override;
};

class FakeHolder : public ShellTreeViewerHolder {
public:
    explicit FakeHolder(std::vector<std::string>& log) : log_(log) {}
    ~FakeHolder() override { log_.push_back("holder-deleted"); }
    std::unique_ptr<FakeTree> tree = std::make_unique<FakeTree>();
    bool open = false;
    ShellModelTree* GetTree() override { return tree.get(); }
    bool Close() override {
        bool was = open;
        open = false;
        log_.push_back("holder-close");
        return was;
    }
    void Open() override {
        open = true;
        log_.push_back("holder-open");
    }
    void CommitAndClearPanels() override { log_.push_back("holder-commit"); }
    void LoadTreeFromProject() override { log_.push_back("holder-load"); }
    void SaveTreeToProject(TreeForm) override { log_.push_back("holder-save"); }

private:
    std::vector<std::string>& log_;
};

struct ExportCall {
    FilePathPair target;
    FilePathPair second;
    bool from3D = false;
    bool ifcXml = false;
    bool silent = false;
    int32_t databaseDuringRun = 0;
};

class ShellSession;

// The upward services as observers: each records what the shell asked of it in the session's log.
class RecordingRuns : public services::LeastIfcRuns {
public:
    explicit RecordingRuns(ShellSession& session) : s_(session) {}
    hostkit::HostResult Export(const services::ExportRequest& request) override;
    bool Import(const services::ImportRequest& request) override;
    void CloseFileState() override;
    void UpdatePropertySetsFromFile() override;
    // Called with the name of each call before it is recorded ("export", "import", "close"); may throw.
    std::function<void(const std::string& call)> before;

private:
    ShellSession& s_;
};

class RecordingUi : public services::LeastUserInterface {
public:
    explicit RecordingUi(ShellSession& session) : s_(session) {}
    std::unique_ptr<ShellTreeViewerHolder> MakeTreeViewerHolder() override;
    std::unique_ptr<ShellSettingsPanel> MakeSettingsPanel(int32_t panelId) override {
        return makePanel ? makePanel(panelId) : nullptr;
    }
    void RunOptionsDialog() override;
    bool makeNoHolder = false;
    // The settings pages a test gives the shell; none without.
    std::function<std::unique_ptr<ShellSettingsPanel>(int32_t panelId)> makePanel;

private:
    ShellSession& s_;
};

class RecordingSideFile : public services::PropertySideFile {
public:
    explicit RecordingSideFile(ShellSession& session) : s_(session) {}
    bool Run(services::SideFileCommand command) override;
    bool throwOnDelete = false;

private:
    ShellSession& s_;
};

class RecordingElements : public services::LeastElementCommands {
public:
    explicit RecordingElements(ShellSession& session) : s_(session) {}
    void AssociateCoverings() override;

private:
    ShellSession& s_;
};

class ShellSession {
public:
    // A host of the application kind, version index and release; observers installed for the neighbours.
    explicit ShellSession(int32_t appKind = hostkit::kAppInteractive, int16_t versionIndex = 12,
                          int16_t release = 1);
    ~ShellSession();
    ShellSession(const ShellSession&) = delete;
    ShellSession& operator=(const ShellSession&) = delete;

    host::Host& Host() { return *host_; }
    host::AddOnRecord& Record() { return *host_->AddOn(token_); }
    hostkit::AddOnToken Token() const { return token_; }
    const std::filesystem::path& Root() const { return root_; }

    // The protocol up to Initialize; true when Initialize answered 0.
    bool Start();
    hostkit::HostResult FreeData();

    int32_t checkResult = -1;
    hostkit::HostResult registerResult = -1;
    hostkit::HostResult initializeResult = -1;
    hostkit::HostAddOnDescription description{};
    hostkit::ExportRecord exports{};

    // Firing what the add-on installed; kErrMissingService when it installed nothing for it.
    hostkit::HostResult Save(int32_t fileType, int16_t view, const std::string& path, const char* second = nullptr);
    hostkit::HostResult Command(hostkit::HostCode code, int32_t version, hostkit::HostCommandRequest* request,
                                hostkit::HostHandle params = nullptr, int32_t silent = 0);
    hostkit::HostResult Menu(int32_t item);
    hostkit::HostResult Notify(int32_t kind, int32_t elemType, hostkit::HostCode variation, const GUID& guid);
    hostkit::HostResult Event(int32_t code);

    // What the neighbours were asked, in order.
    std::vector<std::string> log;
    std::vector<ExportCall> exports_;
    bool readSucceeds = true;
    FakeHolder* Holder();
    FakeTree* Tree();
    bool Logged(const std::string& entry) const;
    int Count(const std::string& entry) const;
    // Alert texts the host showed.
    std::vector<std::string> Alerts() const;

    RecordingRuns runs{*this};
    RecordingUi ui{*this};
    RecordingSideFile sideFile{*this};
    RecordingElements elements{*this};

private:
    std::unique_ptr<host::Host> host_;
    hostkit::AddOnToken token_ = 0;
    bool initialised_ = false;
    std::filesystem::path root_;
};

// The element of a type added to the host's project; answers its GUID.
GUID AddElement(host::Host& host, int32_t type);
