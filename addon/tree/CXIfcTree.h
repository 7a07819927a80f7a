// CXIfcTree, the IFC model tree of one IFC model as the add-on sees it, and CXIfcBriselTree, its one concrete
// class: the node table with its folders (file root; containment; grouping with zones and groups), the
// spatial root list, the lookups by type, GlobalId and host GUID, the GUID index, the viewers, and the
// tree's persistence as the project's module data 'TREE' and 'TRSP' (docs/model-tree-stream.md).
#pragma once

#include "foundation/CXString.h"
#include "foundation/CXTree.h"
#include "foundation/Guid.h"
#include "tree/CXAttributeHandler.h"
#include "edmkit/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CXAttributeSetFactory;
class CXIfcTreeViewer;
class CXProgress;
class CXProgressSpan;
class CXStream;
class IFCRealObjectNode;
class IFCTreeNode;
class ElemTable;
enum class RecordIndex : int32_t;
class IfcAnyHandle;
class IfcBuilding_Hnd;
class IfcFactory;
class IfcProject_Hnd;
class IfcSite_Hnd;

class CXIfcTree {
public:
    explicit CXIfcTree(CXAttributeSetFactory* factory);
    virtual ~CXIfcTree();
    CXIfcTree(const CXIfcTree&) = delete;
    CXIfcTree& operator=(const CXIfcTree&) = delete;

    virtual uint8_t GetMode() const = 0;
    virtual void SetMode(uint8_t mode) = 0;

    // ---- node access (indices are node-table slots; -1 means none) ----
    int32_t FindNodeByType(int32_t type, int32_t start) const;
    IFCRealObjectNode* NodeAt(int32_t i) const;
    IFCTreeNode* NodeRecordAt(int32_t i) const;
    // The first listed real-object node of the type in the spatial root list (index written when asked).
    bool NodeIndexOf(int32_t type, int32_t* index) const;
    // Lookup by host GUID: through the GUID index when it exists (not for storeys), else a scan. Where
    // several nodes share the GUID, the one of the type is answered (type 0: any).
    int32_t FindIndexByGuid(const GUID& guid, int32_t type) const;
    IFCRealObjectNode* FindByGuid(const GUID& guid, int32_t type) const;
    IFCRealObjectNode* FindByRefName(const char* text) const;
    IFCRealObjectNode* FindSpaceByName(const char* text) const;
    bool IsInSpatialStructure(const IFCTreeNode* node) const;
    bool CollectSpatialPath();

    // ---- changing the tree ----
    bool CreateFolderNodes();
    // A progress window, when given, moves through a phase of its own as the nodes are deleted.
    void RemoveAllNodes(CXProgress* progress = nullptr);
    void Reset();
    void RemoveNode(IFCTreeNode* node, bool notifyViewers, bool withChildren);
    // The GUID index holds the nodes with a host reference in the spatial structure (no storeys). With
    // followNewNodes, a node given its host reference by the tree's synchronisation (NoteHostReference) joins
    // it, as a tree built from nothing has only such nodes.
    void RebuildGuidIndex(bool followNewNodes = false);
    void NoteHostReference(const IFCRealObjectNode& node);
    void FreeGuidIndex();
    bool HasGuidIndex() const { return guidIndexBuilt_; }
    void ReleaseObjectHandles();

    // ---- viewers ----
    int32_t AttachViewer(CXIfcTreeViewer* viewer);
    void DetachViewer(CXIfcTreeViewer* viewer);
    int32_t FindViewerSlot(const CXIfcTreeViewer* viewer, int32_t* firstFree) const;
    void NotifyViewersNodeChanged(IFCTreeNode* node);
    void NotifyViewersAt(int32_t index, bool notifyViewers, bool withChildren);
    int32_t GetViewerSlotCount() const { return int32_t(viewers_.size()); }

    // ---- persistence ----
    // Writes 'TRSP' (version 1), then 'TREE' (version 13 with oldForm, else 14); false when either failed.
    // A progress window, when given, moves through its current phase as the nodes are written.
    bool SaveToProject(bool oldForm, CXProgress* progress = nullptr);
    // Whether a load tells of a damaged record (its report lines and alert). Opening a project reads its tree and
    // tells; a later read of the same stored records only to look into them (the options dialog's) is silent.
    enum class DamageNotice { Tell, Silent };
    // Reads the tree back (see docs/model-tree-stream.md for what a damaged record does); missing, when given,
    // tells whether the project had no 'TREE'. A progress window, when given, moves through its current phase
    // as the nodes are read.
    bool LoadFromProject(bool* missing, CXProgress* progress = nullptr, DamageNotice notice = DamageNotice::Tell);
    void WriteTree(CXStream& stream, CXProgress* progress = nullptr) const;
    // WriteTree into a stream grown once beforehand to take the record and `room` bytes more: the record's bytes
    // are counted first by a write that keeps none, so that the record of a large tree is not grown (and copied)
    // a piece at a time while it is written, nor left with unused room. The progress moves through both walks.
    void WriteTreeSized(CXStream& stream, int32_t room, CXProgress* progress = nullptr) const;
    // Replaces the node table by the stream's; throws ExceptionCXStream (also for a slot code without class),
    // leaving the tree's nodes as they were. slotCount and slotsRead say how far it came.
    void ReadTree(CXStream& stream, int32_t& slotCount, int32_t& slotsRead, CXProgress* progress = nullptr);
    void WriteSpatialRootList(CXStream& stream) const;
    // Throws ExceptionCXStream on short data, leaving the list as it was.
    void ReadSpatialRootList(CXStream& stream);
    bool CheckGUIDs();
    bool ConvertHostReferences(int32_t databaseA, int32_t databaseB, bool toOld);

    // ---- state ----
    const CXTree& Table() const { return *table_; }
    CXTree& Table() { return *table_; }
    const std::vector<int32_t>& SpatialRoots() const { return spatialRoots_; }
    std::vector<int32_t>& SpatialRoots() { return spatialRoots_; }
    int32_t GetHostVersionKey() const { return hostVersionKey_; }
    void SetHostVersionKey(int32_t key) { hostVersionKey_ = key; }
    bool GetUpgradeFlag() const { return upgrade_ != 0; }
    void SetUpgradeFlag(bool upgrade) { upgrade_ = upgrade ? 1 : 0; }
    bool IsLoaded() const { return loaded_ != 0; }
    void SetLoaded(bool loaded) { loaded_ = loaded ? 1 : 0; }
    CXAttributeSetFactory* GetAttributeFactory() const { return factory_; }

protected:
    // Links node under parent (null: a root) in the first free slot; the node's index or -1.
    int32_t LinkNode(IFCTreeNode* node, IFCTreeNode* parent);
    // The record's header and nodes; a progress window, when given, steps once per block of nodes after the first.
    void WriteNodes(CXStream& stream, CXProgress* progress) const;

    std::vector<CXIfcTreeViewer*> viewers_;
    std::vector<int32_t> spatialRoots_;
    int32_t hostVersionKey_ = 0;
    uint8_t upgrade_ = 0;
    struct GuidHash {
        size_t operator()(const GUID& guid) const noexcept;
    };
    struct GuidEqual {
        bool operator()(const GUID& a, const GUID& b) const noexcept;
    };
    // The slots of the nodes that refer to one GUID, ascending (the first is the one a scan finds). Nearly every
    // GUID has one node: the first slot is held in place, the others (if any) in a list.
    class GuidNodeSlots {
    public:
        size_t Size() const { return first_ < 0 ? 0 : 1 + rest_.size(); }
        int32_t At(size_t k) const { return k == 0 ? first_ : rest_[k - 1]; }
        void Append(int32_t slot);        // after every slot held
        void InsertSorted(int32_t slot);  // in order; a slot held already is not held twice
    private:
        int32_t first_ = -1;
        std::vector<int32_t> rest_;
    };
    // Host GUID -> the nodes that refer to it.
    std::unordered_map<GUID, GuidNodeSlots, GuidHash, GuidEqual> guidIndex_;
    bool guidIndexBuilt_ = false;
    bool guidIndexFollows_ = false;
    uint8_t loaded_ = 0;
    std::unique_ptr<CXTree> table_;
    CXAttributeSetFactory* factory_;
};

class CXIfcBriselTree : public CXIfcTree {
public:
    CXIfcBriselTree(IfcProject_Hnd* project, CXAttributeSetFactory* factory);
    ~CXIfcBriselTree() override;

    uint8_t GetMode() const override { return handler_.keepGlobalIds; }
    void SetMode(uint8_t mode) override { handler_.keepGlobalIds = mode; }

    // Creates and links a node (algorithm of the model tree core); null for a bad parent index or when the
    // factory yields no node.
    IFCTreeNode* AddNode(int32_t type, int32_t parentIndex, bool asSpatialRoot, const char* globalIdText,
                         int32_t instanceId, const char* label);
    // The first real-object node of the type whose GlobalId equals text exactly.
    IFCRealObjectNode* FindByName(const char* text, int32_t type) const;

    CXAttributeHandler_Brisel& Handler() { return handler_; }
    IfcProject_Hnd* GetProject() const { return project_; }

    // ---- import operations (CXIfcTreeImport.cpp) ----
    // The spatial part of the tree from the project: project node, site and building nodes; false without a
    // project or when a site or building node could not be built.
    bool BuildFromProject();
    bool ImportSiteNode(const IfcSite_Hnd& site, int32_t parentIndex);
    bool ImportBuildingNode(const IfcBuilding_Hnd& building, int32_t parentIndex);
    // The node's property sets from the IFC property sets of the instance (IsDefinedBy); false for no node.
    bool ImportNodePropertySets(IFCRealObjectNode* node, const IfcAnyHandle& handle);
    bool MergeNodePropertySets(IFCRealObjectNode* source, IFCRealObjectNode* target);
    // The node's attribute set read from the instance; false for no node.
    bool ImportNodeAttributes(IFCRealObjectNode* node, const IfcAnyHandle& handle);
    // Containers, zones and groups rebuilt from the relations of the current model; false when anything threw.
    // `progress` (may be null) is moved through its values by the instances and nodes gone through.
    bool ImportRamps(IfcFactory& model, const CXProgressSpan* progress = nullptr);
    bool ImportRoofs(IfcFactory& model, const CXProgressSpan* progress = nullptr);
    bool ImportStairs(IfcFactory& model, const CXProgressSpan* progress = nullptr);
    // Curtain walls without a body of their own, which the import makes no host element for: their members
    // and panels gathered under a container node, so that the export aggregates them again.
    bool ImportCurtainWalls(IfcFactory& model, const CXProgressSpan* progress = nullptr);
    bool ImportZones(IfcFactory& model, const CXProgressSpan* progress = nullptr);
    bool ImportGroups(IfcFactory& model, const CXProgressSpan* progress = nullptr);
    // The zone nodes that hold the element's node as member (each name appended to names when given).
    int32_t CountZonesOfElement(const GUID& guid, std::vector<CXString>* names) const;
    // The node of an element an importer has just made, under the node of its host story; null when the handle
    // is not valid or no storey node is found.
    IFCRealObjectNode* AddImportedElementNode(int32_t hostType, int32_t nodeType, ElemTable& table, RecordIndex index,
                                              const IfcAnyHandle& handle, const char* globalIdText);

private:
    IFCRealObjectNode* NewSpatialNode(int32_t code, const IfcAnyHandle& object, const char* globalId,
                                      const char* name, int32_t nonameItem, int32_t parentIndex);
    // A part entity of a container and the node type its importer gives it.
    struct ContainerPart {
        const char* entity;
        int32_t nodeType;
    };
    // containerEntity: the lookup of the container's entity, one without subtypes (its own extent holds every
    // container). madeType: the node type of a container that the import made into a host element of its own
    // (such a container keeps that node, which takes its parts, and gets no second one); 0 when the import never
    // makes one.
    bool ImportContainers(IfcFactory& model, SdaiEntity (*containerEntity)(), int32_t containerCode,
                          const ContainerPart* parts, size_t partCount, int32_t madeType,
                          const CXProgressSpan* progress);
    bool ImportGroupings(IfcFactory& model, bool zones, const CXProgressSpan* progress);
    int32_t CountZonesUnder(int32_t start, int32_t elementNode, std::vector<CXString>* names, int32_t depth) const;
    // The objects of the spatial walk now being built (instance ids), so that a decomposition cycle ends.
    std::vector<int64_t> spatialPath_;
    // The sites and buildings that have their node from the spatial walk now being built: one listed by several
    // wholes gets one node, and sites aggregated as a lattice are walked once each, not once per path.
    std::unordered_set<int64_t> spatialBuilt_;

    CXAttributeHandler_Brisel handler_;
    IfcProject_Hnd* project_;
};

// The element-stamp part of the reference conversion: every stamp of the host elements of types 1 to 10 and
// 17 between its 52-byte GUID form and its 40-byte old-id form (toOld); other sizes stay. True.
bool ConvertElementUserData(bool toOld, int32_t databaseA, int32_t databaseB);

// A new tree of the current project (project null) or of an import; null when anything fails.
CXIfcBriselTree* CreateBriselTree(IfcProject_Hnd* project);
