// What the shell asks of the subsystems above it: the model tree and its viewer, the settings pages, the
// export and import runs, alerts and dialogs, the property-set side file, and the stores of options, project
// records and element IFC data.
//
// The shell sits below these subsystems, so it reaches them through this table rather than their headers:
// each subsystem fills its entries from its own start-up code, and tests put observers in. Until a subsystem
// is built its entries hold the least bodies of NeighbourServices.cpp, which do nothing harmful and answer
// "nothing done".
#pragma once

#include "foundation/CXString.h"
#include "foundation/Guid.h"
#include "shell/ShellConstants.h"

#include <cstdint>
#include <functional>
#include <memory>

// A file name of at most 100 characters and a full path of at most 300, made from a host file location.
struct FilePathPair {
    char name[shell::kFileNameMax + 1] = {};
    char path[shell::kFilePathMax + 1] = {};
};

// The IFC model tree of the current project, as far as the shell uses it.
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

// The IFC page of one element settings panel.
class ShellSettingsPanel {
public:
    virtual ~ShellSettingsPanel() = default;
    virtual bool CreatePage(intptr_t a, intptr_t b, intptr_t c) = 0;
    virtual void DestroyPage() = 0;
};

// What an import trace needs to know of an IFC instance (the import framework answers it).
struct TraceInstanceInfo {
    bool valid = false;
    int32_t stepNumber = 0;
    CXString entityName;
    CXString globalId;             // empty unless the instance is a rooted entity
    bool openingDoorOrWindow = false;
};

// The IFC identity that the element record table keeps in an element's add-on user-data header.
struct ElemIfcHeaderInfo {
    uint32_t instanceNumber = 0;
    CXString globalId;
};

struct ShellNeighbourServices {
    // Export and import runs, the file state of an import, property-set updates.
    std::function<int32_t(const FilePathPair& target, const FilePathPair& second, bool from3D, bool ifcXml,
                          bool silent)>
        exportIfcFile;
    std::function<bool(const FilePathPair& file, int32_t merge, int32_t format)> readIfcFile;
    std::function<void()> closeIfcFileState;
    std::function<void()> updatePropertySetsFromIfcFile;
    std::function<TraceInstanceInfo(int32_t instanceId)> traceInstanceInfo;

    // The user interface.
    std::function<std::unique_ptr<ShellTreeViewerHolder>()> makeTreeViewerHolder;
    std::function<std::unique_ptr<ShellSettingsPanel>(int32_t panelId)> makeSettingsPanel;
    std::function<void(const char* text)> alertError;
    std::function<void(const char* text)> alertWarning;
    std::function<bool(const char* question)> askYesNo;
    std::function<bool(CXString& path, int32_t titleIndex)> chooseFolderDialog;
    std::function<void()> runOptionsDialogFromMenu;
    std::function<void()> runUpdatePropertySetDialog;
    std::function<void(int32_t menuItem)> runEdmMenuCommand;   // items 11 to 16
    // The merge cache of the older module-data records 'IFCR' and 'IFCP'.
    std::function<void(const CXString& name, int32_t key, const GUID& guid, uint32_t low, uint32_t high)>
        appendMergeEntry;
    std::function<void(const CXString& name, int32_t key)> appendMergePropertyEntry;

    // Element commands of the building elements and zone tools.
    std::function<void()> associateCoverings;
    std::function<void()> runUsableAreaCommand;

    // The property-set side file: 0 create (with the flag), 1 open, 2 save, 3 delete.
    std::function<bool(int32_t command, bool flag)> psetXmlFileCommand;

    // The options.
    std::function<void()> deleteOptions;
    std::function<CXString()> optionsLibraryPath;
    std::function<void(const CXString& path)> setOptionsLibraryPath;
    std::function<bool()> optionsChooseLibraryFolder;

    // The project store: deleted, made with its default record, its record handle released, saved (with
    // the second file pair, or null for no target file), reloaded from the project.
    std::function<void()> deleteProjectStore;
    std::function<void()> ensureProjectStore;
    std::function<void()> releaseProjectStoreRecord;
    std::function<void(const FilePathPair* second)> saveProjectStore;
    std::function<void()> reloadProjectStore;

    // The element IFC data store, the library-part UnID index and the element record's IFC header.
    std::function<void()> replaceElemIfcDataStore;
    std::function<void()> deleteElemIfcDataStore;
    std::function<void(int32_t elemType, const GUID& guid)> elementCreated;
    std::function<void()> deleteLibPartUnIdIndex;
    std::function<bool(int32_t elemType, const GUID& guid, ElemIfcHeaderInfo* info)> readElemIfcHeader;
};

// The table in use; every entry is set (to the least bodies until a subsystem installs its own).
ShellNeighbourServices& Neighbours();
// Puts the least bodies back into every entry.
void ResetNeighbourServices();
