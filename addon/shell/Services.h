// The service seam: what the shell and the layers below it ask of the subsystems above them.
//
// Each upward subsystem offers one small interface here. The registry holds one implementation of each;
// a subsystem installs its own at load time (InstallAddOnServices in AddOnLibrary.cpp), tests replace one
// for a scope with ScopedService. Until an implementation is installed, a slot answers with its least body
// (Services.cpp), which does nothing that could harm a project, writes nothing and answers "nothing done".
//
// Common contract, unless an interface says otherwise:
// - callers are the shell's handlers (and the data access below the binding), on the host's user-interface
//   thread, inside a call that the host made into the add-on;
// - an implementation may throw: every caller runs inside a handler that catches and reports;
// - objects handed back in a std::unique_ptr belong to the caller; everything else stays the callee's.
//
// The shell's own services (options, project store, element IFC data store, library-part index, element
// records) are called directly, never through the registry.
#pragma once

#include "foundation/CXStream.h"
#include "foundation/CXString.h"
#include "foundation/Guid.h"
#include "hostkit/HostApi.h"
#include "shell/FilePathPair.h"

#include <cstdint>
#include <memory>

class IfcAnyHandle;
class CXIfcImporter;

namespace services {

// ---- export and import runs ---------------------------------------------------------------------------------

enum class FileFormat : int32_t { Step = 0, IfcXml = 1 };
// Which window an export saves from: the floor plan exports the whole model, the 3D window what it shows.
enum class ExportSource : int32_t { FloorPlan, Window3D };

struct ExportRequest {
    FilePathPair target;
    FilePathPair second;                    // the host's second file (a shared project's side file), or empty
    ExportSource source = ExportSource::FloorPlan;
    FileFormat format = FileFormat::Step;
    bool silent = false;                    // no options dialog
};

// How an import meets the open project: a new project, or merged into the one open.
enum class ImportMode : int32_t { NewProject = 0, Merge = 1 };

struct ImportRequest {
    FilePathPair file;
    ImportMode mode = ImportMode::NewProject;
    FileFormat format = FileFormat::Step;
};

// What an import trace needs to know of an IFC instance (the import framework answers it).
struct TraceInstanceInfo {
    bool valid = false;
    int32_t stepNumber = 0;
    CXString entityName;
    CXString globalId;             // empty unless the instance is a rooted entity
    bool openingDoorOrWindow = false;
};

// The export run (subsystem of the export framework) and the import run (model tree and import framework).
// Called by the save handler and the import command handlers; the least bodies write nothing.
class IfcRuns {
public:
    virtual ~IfcRuns() = default;
    // Writes the file; answers the host result of the save (least: kErrGeneral, nothing written).
    virtual hostkit::HostResult Export(const ExportRequest& request) = 0;
    // Reads the file into the open project; true when it was imported (least: false).
    virtual bool Import(const ImportRequest& request) = 0;
    // Closes what an import left open (the file's model, its context). Least: nothing.
    virtual void CloseFileState() = 0;
    // "Update with custom PSET...": updates the property sets of the project's elements from an IFC file.
    virtual void UpdatePropertySetsFromFile() = 0;
    // The IFC identity of an instance of the model being imported, for the import trace (least: invalid).
    virtual TraceInstanceInfo TraceInstance(int32_t instanceId) = 0;
    // Called by an entity handle that the import walk visits: hands it to its importer (least: nothing).
    virtual void VisitImported(const IfcAnyHandle& handle, CXIfcImporter& importer) = 0;
};

// ---- the IFC model tree -------------------------------------------------------------------------------------

// A node of the model tree, opaque below the tree.
class ElemTreeNode;

// The IFC model tree of the current project, as the shell uses it. Owned by the tree-viewer holder.
class ShellModelTree {
public:
    virtual ~ShellModelTree() = default;
    // The synchronised mark: set by a refresh, cleared when elements changed.
    virtual bool IsSynchronised() const = 0;
    virtual void ClearSynchronised() = 0;
    virtual void Refresh(int32_t flag) = 0;
    virtual void LoadFromProject(int32_t flag) = 0;
    virtual void SaveToProject(int32_t flag) = 0;
    virtual void SyncStoreyNodes() = 0;
    virtual bool HasNodeOfType(hostkit::HostCode nodeType) const = 0;
    virtual void BuildSpatialNodesFromProject() = 0;
    // Converts the element references of all nodes between GUIDs and element indices.
    virtual void ConvertHostReferences(int32_t databaseIndex, int32_t databaseId, int32_t direction) = 0;
    // The node index of an element GUID, negative when none.
    virtual int32_t FindIndexByGuid(const GUID& guid) const = 0;
    virtual void NotifyViewersAt(int32_t nodeIndex) = 0;
    // The GlobalId text of the node of an element GUID and node type; false when there is no such node.
    virtual bool FindGlobalIdByGuid(const GUID& guid, int32_t nodeType, CXString* globalId) const = 0;
};

// The model tree's nodes as the element IFC data store needs them (the settings pages' streams).
// Nodes made by CreateNodeForElement belong to the caller, who gives them back through DeleteNode.
class ModelTreeNodes {
public:
    virtual ~ModelTreeNodes() = default;
    virtual bool TreeExists() = 0;
    // Makes the tree available (creating the browser controller, refreshing an unbuilt tree); false without.
    virtual bool EnsureTree() = 0;
    virtual ElemTreeNode* FindNodeByGuid(const hostkit::HostGuid& guid) = 0;
    virtual void WriteNode(ElemTreeNode* node, CXStream& stream) = 0;
    virtual ElemTreeNode* CreateNodeForElement(int32_t elemType, int32_t libIndex) = 0;
    virtual void ReadNode(ElemTreeNode* node, CXStream& stream) = 0;
    // The fresh node takes the existing node's IFC GUID and Name attributes, when it has them.
    virtual void TakeIdentity(ElemTreeNode* fresh, ElemTreeNode* existing) = 0;
    virtual bool CopyFrom(ElemTreeNode* existing, ElemTreeNode* fresh) = 0;
    virtual void DeleteNode(ElemTreeNode* node) = 0;
};

// The model tree and import framework (subsystem of the IFC model tree).
class ModelTree {
public:
    virtual ~ModelTree() = default;
    // The nodes of the project's tree; least: a tree that does not exist (every node operation fails).
    virtual ModelTreeNodes& Nodes() = 0;
    // The level a story record is matched at, after the import's story-level register (least: unchanged).
    virtual double FilterStoryLevel(double level) = 0;
    // The merge cache of the older module-data records 'IFCR' (GUIDs of nodes) and 'IFCP' (property sets),
    // filled while they are read (least: nothing kept).
    virtual void AppendMergeEntry(const CXString& name, int32_t key, const GUID& guid, uint32_t low,
                                  uint32_t high) = 0;
    virtual void AppendMergePropertyEntry(const CXString& name, int32_t key) = 0;
};

// ---- the user interface ---------------------------------------------------------------------------------------

// The tree-viewer holder: the controller of the IFC tree browser, owner of the project's model tree.
class ShellTreeViewerHolder {
public:
    virtual ~ShellTreeViewerHolder() = default;
    virtual ShellModelTree* GetTree() = 0;        // null when it has none
    virtual bool Close() = 0;                     // closes the modeless dialog; true when it was open
    virtual void Open() = 0;                      // brings the dialog up, modeless
    virtual void CommitAndClearPanels() = 0;
    virtual void LoadTreeFromProject() = 0;
    virtual void SaveTreeToProject(int32_t flag) = 0;
};

// The IFC page of one element settings panel; the arguments are the host's panel records.
class ShellSettingsPanel {
public:
    virtual ~ShellSettingsPanel() = default;
    virtual bool CreatePage(intptr_t panelRecord, intptr_t tabControl, intptr_t itemHandle) = 0;
    virtual void DestroyPage() = 0;
};

enum class AlertKind : int32_t { Error, Warning };

// Alerts, questions, dialogs and settings pages (subsystem of the user interface). Least bodies: the host's
// own alerts and folder dialog, a holder without tree or dialog, no settings pages, dialogs that do nothing.
class UserInterface {
public:
    virtual ~UserInterface() = default;
    // The holder is the caller's (least: one that holds no tree and shows nothing).
    virtual std::unique_ptr<ShellTreeViewerHolder> MakeTreeViewerHolder() = 0;
    // The page object of a settings panel, the caller's; null when the panel has none (least: null).
    virtual std::unique_ptr<ShellSettingsPanel> MakeSettingsPanel(int32_t panelId) = 0;
    // An alert with the add-on's title and "Noticed" button.
    virtual void Alert(AlertKind kind, const char* text) = 0;
    // An alert with its own title and button (the data access's messages).
    virtual void AlertWithTitle(const char* title, const char* text, const char* button) = 0;
    // A yes/no question; true for yes (a host without alerts answers no: nothing is overwritten unasked).
    virtual bool AskYesNo(const char* question) = 0;
    // Lets the user choose a folder, starting at path; the chosen one replaces path. False when cancelled.
    virtual bool ChooseFolder(CXString& path, int32_t titleIndex) = 0;
    virtual void RunOptionsDialog() = 0;
    virtual void RunUpdatePropertiesDialog() = 0;
};

// ---- the property side file -------------------------------------------------------------------------------

// The side file of imported property sets and groups beside the project.
enum class SideFileCommand : int32_t {
    CreateNew = 0,   // starts an empty side file for a new project
    Open = 1,        // reads the open project's side file
    Save = 2,        // writes it beside the project
    Delete = 3,      // forgets it (the add-on is unloading)
};

class PropertySideFile {
public:
    virtual ~PropertySideFile() = default;
    // True when the command was carried out (least: true, nothing kept or written).
    virtual bool Run(SideFileCommand command) = 0;
};

// ---- the data manager's commands ----------------------------------------------------------------------------

// The menu's data-manager items (menu items 11 to 16).
enum class EdmCommand : int32_t {
    ImportFromServer = 11,
    ExportToServer = 12,
    ImportFromLocalDatabase = 13,
    ExportToLocalDatabase = 14,
    CopyLocalToServer = 15,
    CopyServerToLocal = 16,
};

class EdmCommands {
public:
    virtual ~EdmCommands() = default;
    virtual void Run(EdmCommand command) = 0;      // least: nothing
    // Creates or empties the connection-record file ("Restore Default" of the options); least: false.
    virtual bool ClearConnectionFile() = 0;
};

// ---- element converters and zone tools ----------------------------------------------------------------------

class ElementCommands {
public:
    virtual ~ElementCommands() = default;
    virtual void AssociateCoverings() = 0;          // "Associate covering"; least: nothing
};

class ZoneTools {
public:
    virtual ~ZoneTools() = default;
    virtual void RunUsableAreaCommand() = 0;        // least: nothing
};

// ---- the registry ---------------------------------------------------------------------------------------------

// The implementation in use (the installed one, else the least body). Never null.
IfcRuns& Runs();
ModelTree& Tree();
UserInterface& Ui();
PropertySideFile& SideFile();
EdmCommands& Edm();
ElementCommands& Elements();
ZoneTools& Zones();

// Installs an implementation (not owned; it must outlive its installation); null gives back the least body
// and leaves the slot counted as not installed. Answers the one installed before (null for none).
IfcRuns* Install(IfcRuns* service);
ModelTree* Install(ModelTree* service);
UserInterface* Install(UserInterface* service);
PropertySideFile* Install(PropertySideFile* service);
EdmCommands* Install(EdmCommands* service);
ElementCommands* Install(ElementCommands* service);
ZoneTools* Install(ZoneTools* service);

// One entry per slot: its interface name and whether anything (a subsystem's implementation, or a least body
// installed by name) was installed in it. For the add-on's start-up check and its tests.
struct SlotState {
    const char* name;
    bool installed;
};
inline constexpr int kSlotCount = 7;
void DescribeSlots(SlotState (&slots)[kSlotCount]);

// Puts the least body back into every slot; no slot counts as installed then.
void UninstallAll();

// The least bodies, for the slots whose subsystem is not built yet (installed by name at load time).
namespace least {
IfcRuns& Runs();
ModelTree& Tree();
UserInterface& Ui();
PropertySideFile& SideFile();
EdmCommands& Edm();
ElementCommands& Elements();
ZoneTools& Zones();
} // namespace least

// Installs an implementation for the life of the scope and restores the previous one after it.
template <typename Interface>
class ScopedService {
public:
    explicit ScopedService(Interface& replacement) : previous_(Install(&replacement)) {}
    ~ScopedService() { Install(previous_); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    Interface* previous_;
};

} // namespace services

// The shell's own code names the objects it keeps without the namespace.
using services::ShellModelTree;
using services::ShellSettingsPanel;
using services::ShellTreeViewerHolder;
using services::TraceInstanceInfo;
