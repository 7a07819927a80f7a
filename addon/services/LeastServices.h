// The least bodies of the upward services: what answers until a subsystem installs its own. Public so that a
// subsystem built in steps, and a test, can derive from one and override only what it has.
#pragma once

#include "services/Services.h"

namespace services {

class LeastIfcRuns : public IfcRuns {
public:
    hostkit::HostResult Export(const ExportRequest&) override { return hostkit::kErrGeneral; }
    bool Import(const ImportRequest&) override { return false; }
    void CloseFileState() override {}
    void UpdatePropertySetsFromFile() override {}
};

// No tree: every node operation fails and nothing is made.
class LeastModelTreeNodes : public ModelTreeNodes {
public:
    bool TreeExists() override { return false; }
    bool EnsureTree() override { return false; }
    ElemTreeNode* FindNodeByGuid(const hostkit::HostGuid&) override { return nullptr; }
    void WriteNode(ElemTreeNode*, CXStream&) override {}
    ElemTreeNode* CreateNodeForElement(int32_t, int32_t, int32_t) override { return nullptr; }
    void ReadNode(ElemTreeNode*, CXStream&) override {}
    void TakeIdentity(ElemTreeNode*, ElemTreeNode*) override {}
    bool CopyFrom(ElemTreeNode*, ElemTreeNode*) override { return false; }
    void DeleteNode(ElemTreeNode*) override {}
};

class LeastModelTree : public ModelTree {
public:
    ModelTreeNodes& Nodes() override { return nodes_; }
    double FilterStoryLevel(double level) override { return level; }
    void AppendMergeEntry(const CXString&, int32_t, const GUID&, uint32_t, uint32_t) override {}
    void AppendMergePropertyEntry(const CXString&, int32_t) override {}

private:
    LeastModelTreeNodes nodes_;
};

// The tree browser's controller without the browser: it holds no tree and shows no dialog, so that the
// handlers that need a holder run through.
class LeastTreeViewerHolder : public ShellTreeViewerHolder {
public:
    ShellModelTree* GetTree() override { return nullptr; }
    bool Close() override { return false; }
    void Open() override {}
    void CommitAndClearPanels() override {}
    void LoadTreeFromProject() override {}
    void SaveTreeToProject(TreeForm) override {}
};

// The host's own alerts and folder dialog.
class LeastUserInterface : public UserInterface {
public:
    std::unique_ptr<ShellTreeViewerHolder> MakeTreeViewerHolder() override {
        return std::make_unique<LeastTreeViewerHolder>();
    }
    std::unique_ptr<ShellSettingsPanel> MakeSettingsPanel(int32_t) override { return nullptr; }
    void Alert(AlertKind kind, const char* text) override;
    void AlertWithTitle(const char* title, const char* text, const char* button) override;
    bool AskYesNo(const char* question) override;
    bool ChooseFolder(CXString& path, int32_t titleIndex) override;
    void RunOptionsDialog() override {}
    void RunUpdatePropertiesDialog() override {}
};

class LeastPropertySideFile : public PropertySideFile {
public:
    bool Run(SideFileCommand) override { return true; }
};

class LeastEdmCommands : public EdmCommands {
public:
    EdmCommandResult Run(EdmCommand) override { return EdmCommandResult::Failed; }
};

// No root-conversion tables: the runs convert no root attributes to parameters.
class LeastElementParameters : public ElementParameters {};

class LeastElementCommands : public ElementCommands {
public:
    void AssociateCoverings() override {}
    int32_t ExportElement(const ElementExportRequest&) override { return kElementNotConverted; }
    SiteExportAnswer ExportSite(const SiteExportRequest&) override { return SiteExportAnswer::NotWritten; }
};

class LeastZoneTools : public ZoneTools {
public:
    void RunUsableAreaCommand() override {}
};

} // namespace services
