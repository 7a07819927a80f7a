// The tree viewers of the IFC tree browser: CXIfcTreeViewer binds one tree view of a dialog to the IFC model tree,
// with one viewer node per tree-view entry (IFCTreeViewerNode and its kinds), and CXIfcTreeViewer_Collected
// groups element nodes under the collector folders of "IFCTreeParams" (DATA 1003).
//
// Entries of the kit's tree view are numbered from 1 in the order they were added; removing an entry renumbers
// the later ones, so every viewer node's entry is re-read from the entries' values (viewer-node index + 1)
// after a removal. Each tree node remembers, per viewer, the viewer-node index under which the viewer shows it.
#pragma once

#include "foundation/CXString.h"
#include "tree/CXIfcTreeViewer.h"

#include <cstdint>
#include <memory>
#include <vector>

class CXIfcBriselTree;
class CXMLParser;
class CXPropertyComplex;
class IFCRealObjectNode;
class IFCTreeNode;

namespace ui {

class CXIfcTreeDialog;
class CXIfcTreeViewer;

// The kinds of viewer nodes, as InsertItem creates them.
enum ViewerNodeKind : int32_t {
    kViewerRealIFC = 1,       // a tree node
    kViewerAttribute = 2,     // an "Attributes" entry
    kViewerPropertyGroup = 3, // the "Property sets" entry of a node
    kViewerProperty = 4,      // a property
    kViewerAttribTag = 5,     // one attribute
    kViewerPropTag = 6,       // one property set (or "Properties" of a property-set node)
    kViewerDummy = 7,         // an empty placeholder
    kViewerReference = 8,     // a member of a zone or group
    kViewerPropComplx = 9,    // a complex property
    kViewerCollector = 10,    // a collector folder
};

// Tree-view styles and statuses the viewers set.
inline constexpr int32_t kStyleBold = 16;        // nodes
inline constexpr int32_t kStyleReference = 32;   // member references
inline constexpr int32_t kStatusReadOnly = 2;    // nodes outside the spatial structure: panels open read-only

// The behaviour of one tree-view entry. The base answers: icon 5, nothing selected, deletable without effect,
// nothing to create, every drop refused.
class IFCTreeViewerNode {
public:
    explicit IFCTreeViewerNode(CXIfcTreeViewer* viewer) : viewer_(viewer) {}
    virtual ~IFCTreeViewerNode() = default;
    IFCTreeViewerNode(const IFCTreeViewerNode&) = delete;
    IFCTreeViewerNode& operator=(const IFCTreeViewerNode&) = delete;

    virtual int32_t Kind() const = 0;
    virtual int16_t GetIconId() const { return 5; }
    virtual bool Select() { return false; }
    virtual bool Delete(bool notify) { return (void)notify, true; }
    virtual bool Create(int32_t popupItem) { return (void)popupItem, false; }
    virtual int16_t RefusesDrop(IFCTreeViewerNode* dragged) { return (void)dragged, 1; }
    virtual int16_t Drop(IFCTreeViewerNode* dragged, CXIfcBriselTree* tree, const std::vector<CXIfcTreeViewer*>& viewers,
                         bool last) {
        return (void)dragged, (void)tree, (void)viewers, (void)last, 0;
    }
    virtual bool CanDelete() { return false; }
    virtual bool CanShowOnPlan() { return false; }
    virtual bool CanCreate() { return false; }
    virtual bool FillCreateMenu(int32_t popupItem) { return (void)popupItem, true; }
    // The tree node index a RealIFC or Reference node shows; -1 for the others.
    virtual int32_t TreeIndex() const { return -1; }

    int32_t item = 0;    // the tree-view entry (1-based)
    int32_t style = 0;
    int32_t status = 0;  // kStatusReadOnly for nodes outside the spatial structure
    CXIfcTreeViewer* Viewer() const { return viewer_; }

protected:
    CXIfcTreeViewer* viewer_;
};

class CXIfcTreeViewer : public ::CXIfcTreeViewer {
public:
    CXIfcTreeViewer(int32_t dialog, int32_t treeView);
    ~CXIfcTreeViewer() override;

    // ---- what the model tree calls ----
    void NodeAdded(IFCTreeNode& node) override { OnNodeAdded(node); }
    void RenameNodeItem(int32_t index, const CXString& label) override;
    void RemoveNodeItems(int32_t index) override { RemoveNodeItemsAt(index); }
    void RebuildFrom(int32_t nodeIndex, int32_t parentIndex) override { RebuildFromNode(nodeIndex, parentIndex); }
    void Clear() override { ClearTree(); }
    ::CXIfcTree* GetTree() const override;

    virtual int32_t OnNodeAdded(IFCTreeNode& node);
    virtual int32_t AddPropertySetItem(int32_t parentIndex, const char* name);
    virtual int32_t InsertItem(int32_t kind, int32_t parentIndex, const char* label, int32_t style, int32_t status,
                               int32_t treeNodeIndex);
    virtual bool AcceptsNode(IFCTreeNode& node, int32_t parentIndex);
    virtual bool AddNodeDetails(IFCTreeNode& node, int32_t index);

    bool ClearTree();
    bool RemoveNodeItemsAt(int32_t index);
    bool RebuildFromNode(int32_t nodeIndex, int32_t parentIndex);
    bool AttachTree(CXIfcBriselTree* tree);
    bool Rebuild(int32_t treeNodeIndex);
    void SetBrowser(CXIfcTreeDialog* browser) { browser_ = browser; }
    CXIfcTreeDialog* Browser() const { return browser_; }
    CXIfcBriselTree* Tree() const { return tree_; }
    int32_t GetDialogId() const;
    int32_t TreeViewItem() const { return treeView_; }

    IFCTreeViewerNode* GetViewerNode(int32_t item) const;
    IFCTreeViewerNode* NodeAt(int32_t index) const;
    int32_t GetItemIndex(int32_t item) const;
    int32_t GetItemOf(int32_t index) const;
    int32_t GetTreeNodeIndex(int32_t index) const;
    IFCTreeNode* GetTreeNode(int32_t treeNodeIndex) const;
    IFCTreeNode* GetTreeNodeOfItem(int32_t item) const;
    int32_t FindRealAncestor(int32_t index) const;
    int32_t AddReferenceItem(int32_t targetIndex, int32_t memberIndex, bool check);
    // The parent entry's viewer-node index of an entry, -1 at the top.
    int32_t ParentIndexOf(int32_t index) const;
    // Selects the entry of a viewer node (none for -1).
    void SelectIndex(int32_t index) const;
    int32_t NodeCount() const { return int32_t(nodes_.size()); }

protected:
    bool RevealNode(int32_t a, int32_t b);
    // After a removal: every viewer node's entry again from the entries' values.
    void ResyncItems();
    void DeleteAllNodes();
    // The entry's children, in order.
    std::vector<int32_t> ChildItems(int32_t item) const;
    int32_t ViewerIndexOf(const IFCTreeNode& node) const;

    int32_t dialog_;
    int32_t treeView_;
    CXIfcBriselTree* tree_ = nullptr;
    CXIfcTreeDialog* browser_ = nullptr;
    std::vector<std::unique_ptr<IFCTreeViewerNode>> nodes_;
};

// Shows every node with its "Attributes" and "Property sets" entries, its property sets and member references.
class CXIfcTreeViewer_All : public CXIfcTreeViewer {
public:
    using CXIfcTreeViewer::CXIfcTreeViewer;
    int32_t OnNodeAdded(IFCTreeNode& node) override;
    int32_t AddPropertySetItem(int32_t parentIndex, const char* name) override;
    bool AddNodeDetails(IFCTreeNode& node, int32_t index) override;

protected:
    void AddComplexItems(int32_t parentIndex, const CXPropertyComplex& complex, int32_t depth);
};

// The browser's main tree: real-object nodes go under the collector folders of their IFC entity.
class CXIfcTreeViewer_Collected : public CXIfcTreeViewer_All {
public:
    CXIfcTreeViewer_Collected(int32_t dialog, int32_t treeView, const CXMLParser* treeParams);
    int32_t InsertItem(int32_t kind, int32_t parentIndex, const char* label, int32_t style, int32_t status,
                       int32_t treeNodeIndex) override;
    int32_t FindOrCreateCollectors(IFCRealObjectNode& node, int32_t parentIndex);

private:
    static constexpr int32_t kPathLength = 32;
    struct CachedPath {
        int32_t nodeType = 0;
        int32_t path[kPathLength];
    };
    const CachedPath* FindCachedPath(int32_t nodeType) const;
    int32_t FindCollectorChild(int32_t parentIndex, int32_t key) const;
    int32_t AddCollectorItem(int32_t tag, int32_t parentIndex, int32_t key);

    const CXMLParser* treeParams_;
    std::vector<CachedPath> paths_;
};

// The parsed "IFCTreeParams" resource (DATA 1003), read once; null when it cannot be read.
const CXMLParser* TreeParams();

} // namespace ui
