// The service seam: what the shell and the layers below it ask of the subsystems above them.
//
// Each upward subsystem offers one small interface here. The registry holds one implementation of each;
// a subsystem installs its own at load time (InstallAddOnServices in AddOnServices.cpp), tests replace one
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

#include "foundation/CXPagedArray.h"
#include "foundation/CXStream.h"
#include "foundation/CXString.h"
#include "foundation/Guid.h"
#include "hostkit/HostApi.h"
#include "math/Vec3.h"
#include "services/FilePathPair.h"

#include <cstdint>
#include <memory>

class IfcAnyHandle;
class CXIfcImporter;
struct EdmParameters;
class IfcFactory;
class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;
class IfcProduct_Hnd;
class IfcSite_Hnd;
class IfcAxis2Placement3D_Hnd;
class IfcObject_Hnd;
class IfcRelCoversBldgElements_Hnd;
class IfcRelConnectsElements_Hnd;
template <class T>
class IfcTypedAggregate;
class CXIfcTree;
class CXIfcBriselTree;
class CXProgressSpan;
namespace geo {
class LibPartMakers;
struct OpeningClippingRequest;
} // namespace geo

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
    // The data-manager commands' import run. Imports the model that a data-manager command opened (and made
    // current) through `model` into the open project: its project, the selection dialog, the spatial structure
    // and products; true when imported (least: false, nothing changed). The model stays open and the caller's:
    // the command closes it.
    virtual bool ImportFromOpenModel(IfcFactory& model) { return (void)model, false; }
};

// ---- the IFC model tree -------------------------------------------------------------------------------------

// A node of the model tree, opaque below the tree.
class ElemTreeNode;

// Why the model tree is refreshed from the host model: on a command's request (the tree browser, a trace), or
// before the queued element events are applied to it.
enum class TreeRefresh : int32_t { OnRequest = 0, BeforeElementEvents = 1 };

// The form in which the tree keeps its element references and is stored with the project: the current one (element
// GUIDs), or the older one that a shared project's received changes come in (element indices, the older stream
// version).
enum class TreeForm : int32_t { Current = 0, OldIds = 1 };

// The IFC model tree of the current project, as the shell uses it. Owned by the tree-viewer holder.
class ShellModelTree {
public:
    virtual ~ShellModelTree() = default;
    // The synchronised mark: set by a refresh, cleared when elements changed.
    virtual bool IsSynchronised() const = 0;
    virtual void ClearSynchronised() = 0;
    virtual void Refresh(TreeRefresh cause) = 0;
    virtual void LoadFromProject() = 0;
    virtual void SaveToProject(TreeForm form) = 0;
    virtual void SyncStoreyNodes() = 0;
    virtual bool HasNodeOfType(hostkit::HostCode nodeType) const = 0;
    virtual void BuildSpatialNodesFromProject() = 0;
    // Converts the element references of all nodes into the form (GUIDs, or element indices of the database).
    virtual void ConvertHostReferences(int32_t databaseIndex, int32_t databaseId, TreeForm form) = 0;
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
    // The template node of an element's IFC type; for an object, objectKind is the kind of its library part
    // (ElementCommands::ClassifyObject), which chooses the type. Null for a type or kind without one.
    virtual ElemTreeNode* CreateNodeForElement(int32_t elemType, int32_t libIndex, int32_t objectKind) = 0;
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
    // The names of the zones of the tree that hold the element, in the tree's order; their number (least and
    // default: none).
    virtual int32_t ZoneNamesOfElement(const GUID& guid, CXPagedArray<CXString>& names) {
        (void)guid;
        (void)names;
        return 0;
    }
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
    // After an import, which has just stored its tree into the project: the holder lets go of the tree it held
    // and reads the project's on the tree's first use (a large model's tree takes seconds to read, and a command
    // that ends after the import never uses it). Called by the import's bracket (FileHandlers). Default: the
    // tree is read now (LoadTreeFromProject).
    virtual void LoadTreeFromProjectOnUse() { LoadTreeFromProject(); }
    virtual void SaveTreeToProject(TreeForm form) = 0;
    // The project's model tree that the holder owns, read from the project when it was not; with `synchronise`,
    // refreshed from the host model first when elements changed since the last refresh. Null when it owns none.
    // Called by the model tree's node operations and the runs (ProjectTreeOfOwner). Least and default: null.
    virtual CXIfcBriselTree* ProjectTree(bool synchronise) { return (void)synchronise, nullptr; }
};

// What the host hands the page callback of a settings panel, as it hands it.
struct SettingsPageRequest {
    intptr_t dialog = 0;      // the page's dialog handle
    intptr_t toolType = 0;    // the tool's element type
    intptr_t pageRecord = 0;  // the host's page record (hostkit::HostPanelPage) to fill with the page's procedure
};

// The IFC page of one element settings panel.
class ShellSettingsPanel {
public:
    virtual ~ShellSettingsPanel() = default;
    virtual bool CreatePage(const SettingsPageRequest& request) = 0;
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
    // Before an export (the export run calls it unless the export is silent): shows the options dialog when the
    // options ask for it; true when the export may go on (least: true, no dialog).
    virtual bool RunOptionsBeforeExport() { return true; }
    // During an export of a project that holds no project data yet, when the option "Show tree view before Save
    // if no Project Data" is on (the export run calls it after the tree was refreshed): the tree browser, modal,
    // on the project's tree. False on Cancel (least: true, nothing shown).
    virtual bool RunTreeBrowserBeforeExport() { return true; }
    // During an import, before elements are made: which project, site or building of the imported tree to
    // import, into the tree's selection (spatial-root) list. False on Cancel (least: true, the list untouched).
    virtual bool RunSelectionDialog(CXIfcTree& tree) { return (void)tree, true; }
    // During an import that merges into the open project, before the selection: builds the context's merge
    // cache of the model and shows the merge dialog. False on Cancel or when no cache could be built (least:
    // true, nothing built).
    virtual bool RunMergeDialog(IfcFactory& model, CXIfcImporter& context) { return (void)model, (void)context, true; }
    // "Update with custom PSET...": the open-file dialog for the IFC file to update from, starting at path; the
    // chosen file replaces path. False when cancelled (least: false, nothing chosen).
    virtual bool ChooseIfcFileForUpdate(CXString& path) { return (void)path, false; }
    // Before a file run reads or writes its model, when the option "Show EDM database dialog before Save and
    // Load" is on: the local database dialog titled `title`, on `record` (with the box that keeps the instance
    // numbers when `keepNumbersBox`); OK stores the user's choice in the record and in "edmParam.dat". False on
    // Cancel (least: true, no dialog, the record untouched).
    virtual bool AskEdmDatabase(EdmParameters& record, const char* title, bool keepNumbersBox) {
        return (void)record, (void)title, (void)keepNumbersBox, true;
    }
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

// ---- library-part parameters of host elements -----------------------------------------------------------

// The library-part layer's part of the export and import runs, called by the runs on the host's thread. (An
// element's library-part parameters are read directly, through ElementParams of the element records.)
class ElementParameters {
public:
    virtual ~ElementParameters() = default;
    // The root-conversion table of a run (IFC root attributes to library-part parameters), made by the
    // library-part layer. Called by the import run before the spatial structure: the table is made, every root
    // type checked (one report line per type without attributes) and handed to the importer, which owns it.
    // False when the table could not be made or a type has no attributes (least: nothing, false).
    virtual bool PrepareImportRootConversion(CXIfcImporter& importer) { return (void)importer, false; }
    // Called by the export runs before the export proper: the table is made and indexed and the export context
    // owns it from then on; false when it could not be made (least: nothing, false).
    virtual bool PrepareExportRootConversion(CXIfcExporter& context) { return (void)context, false; }
    // Called by the import's file read as it ends, whether or not the file was read: the index of the library
    // parts the import generated is dropped, so that the next import indexes the library it finds then (the
    // project and its library may have changed in between). Does not throw (least: nothing).
    virtual void EndImportLibraryParts() {}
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

// How a data-manager command ended.
enum class EdmCommandResult : int32_t {
    Done,      // it did its work
    Cancelled, // the user cancelled its dialog: nothing was done
    Failed,    // the failure has been shown to the user
};

class EdmCommands {
public:
    virtual ~EdmCommands() = default;
    virtual EdmCommandResult Run(EdmCommand command) = 0; // least: Failed
};

// ---- element converters and zone tools ----------------------------------------------------------------------

// The importers of the import dispatch, one per kind of IFC object it sends on (in the dispatch's order).
enum class ImporterKind : int32_t {
    DistributionElement, Furniture, Railing, CurtainWall, Wall, StairFlight, Stair, Slab, RampFlight, Ramp, Roof,
    Space, Covering, Column, BuildingElementProxy, Beam, Proxy, DoorWindow, Grid, StructuralElement,
};

// One host element of a storey handed by the export run to its converter. Everything belongs to the run; the
// converter appends what it wrote to the storey's lists (products contained in the storey, objects aggregated
// by it: spaces, grids).
struct ElementExportRequest {
    CXIfcExporter* context = nullptr;
    ElemTable* table = nullptr;            // one record, fetched, its memo loaded when it has one
    RecordIndex record{};                  // the first record unless set
    int32_t elemType = 0;                  // host element type id
    const IfcAnyHandle* storey = nullptr;  // the IfcBuildingStorey
    IfcTypedAggregate<IfcProduct_Hnd>* elements = nullptr;
    IfcTypedAggregate<IfcObject_Hnd>* aggregated = nullptr;
    bool openingPass = false;              // the objects' second pass: only opening-kind objects convert
};

// What the export run answers when no converter took the element.
inline constexpr int32_t kElementNotConverted = -1;

// The export run's request for the project's site, made once after the project. Everything belongs to the run:
// the site family makes the site in the run's model and fills the run's handles as its answer says.
struct SiteExportRequest {
    CXIfcExporter* context = nullptr;
    IfcSite_Hnd* site = nullptr;                          // out: the site (NewSite, ModelSite)
    IfcAxis2Placement3D_Hnd* buildingPlacement = nullptr; // out: what the building's placement is relative to
                                                          // (NoSite, NewSite, ModelSite)
};

// Where the building goes. After the answer the run writes the building; under a site it then binds the site's
// tree node, writes the project's geographic location onto the site and aggregates the building by it.
enum class SiteExportAnswer : int32_t {
    NotWritten, // nothing written (no model tree; least): the run writes its own default site
    NoSite,     // "No site": the building is a part of the project itself
    NewSite,    // a site made by this export: a part of the project, the building beneath it
    ModelSite,  // the site the model held already under the tree's site GlobalId: the building beneath it
};

class ElementCommands {
public:
    virtual ~ElementCommands() = default;
    virtual void AssociateCoverings() = 0;          // "Associate covering"; least: nothing
    // Converts one element; 0 when it was written (least: kElementNotConverted, nothing written). Called by the
    // export run's storey loop; may throw (the run's guard reports it).
    virtual int32_t ExportElement(const ElementExportRequest& request) = 0;
    // Called by the export run once after the project: makes the project's site (at the project offset, with its
    // body and GlobalId) and answers where the building goes; the run writes the building and the relations
    // itself. May throw (the run's guard reports it). Least: NotWritten, nothing written.
    virtual SiteExportAnswer ExportSite(const SiteExportRequest& request) = 0;
    // Called by the export run once after all storeys: writes the covering relations of the coverings recorded
    // in the context. May throw (the run's guard reports it). Default and least: nothing.
    virtual void ExportCoveringRelations(CXIfcExporter& context) { (void)context; }
    // Called by the export run once after the model tree's zones and groups: writes the host's grouping elements
    // that group exported elements as IfcGroups assigning them. May throw (the run's guard reports it). Default
    // and least: nothing.
    virtual void ExportHostGroups(CXIfcExporter& context) { (void)context; }
    // Called by the import run once after all products with every IfcRelCoversBldgElements of the model: links
    // the host elements made of them, telling `progress` (the run's, over the relations' count; null for none)
    // the relations gone through. May throw; the import command's handler reports it. Default and least:
    // nothing.
    virtual void ImportCoveringRelations(const IfcTypedAggregate<IfcRelCoversBldgElements_Hnd>& relations,
                                         CXProgressSpan* progress) {
        (void)relations, (void)progress;
    }
    // Called by the import run once after all products with every IfcRelConnectsElements of the model (subtypes
    // included): joins the host walls made of the IfcWalls that the path connections name, telling `progress`
    // (the run's, over the relations' count; null for none) the relations gone through. May throw; the import
    // command's handler reports it. Default and least: nothing.
    virtual void ImportWallConnections(const IfcTypedAggregate<IfcRelConnectsElements_Hnd>& relations,
                                       CXProgressSpan* progress) {
        (void)relations, (void)progress;
    }
    // Called by the import dispatch for one IFC object of the kind: makes its host elements and logs them to the
    // import context. False when no importer of that kind is built (the default and least body): the dispatch
    // then reports the object as not handled. May throw; the import command's handler reports it.
    virtual bool ImportObject(ImporterKind /*kind*/, const IfcAnyHandle& /*object*/, CXIfcImporter& /*importer*/) {
        return false;
    }
    // Called by the export run's storey loop around the elements of one storey: BeginStoreyGrids writes the
    // storey's grids into elements (the products contained in the storey) and keeps the intersections of their
    // axes, so that the storey's columns can be placed on them; EndStoreyGrids forgets the intersections. May
    // throw (the run's guard reports it). Least: nothing written, nothing kept.
    virtual void BeginStoreyGrids(CXIfcExporter& context, const IfcAnyHandle& storey,
                                  IfcTypedAggregate<IfcProduct_Hnd>& elements, int32_t storyIndex) {
        (void)context, (void)storey, (void)elements, (void)storyIndex;
    }
    virtual void EndStoreyGrids() {}
    // Called by the import's spatial walk for each IfcSite (the importer's current site): imports the site
    // whole (its geographic location, its parts, its body and the elements it contains); afterwards the current
    // site is that site again. False when no site importer is built (the default and least body): the walk
    // then imports the site's parts itself. May throw; the import command's handler reports it.
    virtual bool ImportSite(CXIfcImporter& /*importer*/) { return false; }
    // The position that an IfcGridPlacement stands for, in file units: called by the placement readers of the
    // geometry during an import. Fills location, axis and reference direction and answers true when the
    // placement's location intersection was found; the outputs keep what the call left otherwise. Must not
    // throw. Least (also the default of implementations that do not resolve grids): false, outputs untouched.
    virtual bool GridIntersectionPoint(const IfcAnyHandle& gridPlacement, Vec3& location, Vec3& axis,
                                       Vec3& refDirection) {
        (void)gridPlacement, (void)location, (void)axis, (void)refDirection;
        return false;
    }
    // The object kind of the library part of an object or lamp record of table (0: it stands for no IFC
    // entity), for the model tree's nodes. Must not throw. Least (and default): false, kind untouched.
    virtual bool ClassifyObject(ElemTable& table, RecordIndex record, int32_t* objectKind) {
        (void)table, (void)record, (void)objectKind;
        return false;
    }
    // Whether the library part of an object or lamp record of table makes the element's entity on export from
    // its own parameters (its Name, Description, ObjectType, Tag and type), for the model tree's nodes, which
    // then leave those attributes to the part. Must not throw. Least (and default): false.
    virtual bool PartMakesEntity(ElemTable& table, RecordIndex record) { return (void)table, (void)record, false; }
    // The makers of generated library parts that the geometry's shape conversion hands imported bodies to (the
    // library-part makers of the objects' family). Must not throw. Least (and default): null, and the geometry
    // uses its recording set, which makes nothing.
    virtual geo::LibPartMakers* ImportLibPartMakers() { return nullptr; }
    // Called by an imported extrusion with half-space clippings: makes the host opening objects that take the
    // regions of its cuts away from the element. True when the last cut handled made its opening object. May
    // throw; the import command's handler reports it. Least (and default): false, nothing made.
    virtual bool AddOpeningClippings(const geo::OpeningClippingRequest& request) { return (void)request, false; }
};

class ZoneTools {
public:
    virtual ~ZoneTools() = default;
    virtual void RunUsableAreaCommand() = 0;        // least: nothing
    // Called by the export run once after all storeys when the option "Save Space boundaries" is on: writes the
    // second-level space boundaries of the spaces recorded in the context into its model. Reports go to the
    // report log; a cancel sets the context's cancel flag. Must not throw. Least: nothing.
    virtual void ExportSpaceBoundaries(CXIfcExporter& context) { (void)context; }
};

// ---- the registry ---------------------------------------------------------------------------------------------

// The implementation in use (the installed one, else the least body). Never null.
IfcRuns& Runs();
ModelTree& Tree();
UserInterface& Ui();
PropertySideFile& SideFile();
EdmCommands& Edm();
ElementParameters& ElemParams();
ElementCommands& Elements();
ZoneTools& Zones();

// Installs an implementation (not owned; it must outlive its installation); null gives back the least body
// and leaves the slot counted as not installed. Answers the one installed before (null for none).
IfcRuns* Install(IfcRuns* service);
ModelTree* Install(ModelTree* service);
UserInterface* Install(UserInterface* service);
PropertySideFile* Install(PropertySideFile* service);
EdmCommands* Install(EdmCommands* service);
ElementParameters* Install(ElementParameters* service);
ElementCommands* Install(ElementCommands* service);
ZoneTools* Install(ZoneTools* service);

// One entry per slot: its interface name and whether anything (a subsystem's implementation, or a least body
// installed by name) was installed in it. For the add-on's start-up check and its tests.
struct SlotState {
    const char* name;
    bool installed;
};
inline constexpr int kSlotCount = 8;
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
ElementParameters& ElemParams();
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
using services::TreeForm;
using services::TreeRefresh;
