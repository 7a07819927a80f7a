// The viewer nodes of the tree viewers: what selecting, deleting, creating under and dropping on each kind of
// tree-view entry does (a tree node, a member reference, a collector folder, the "Property sets" entry, ...).
#pragma once

#include "ui/TreeViewers.h"

#include <memory>
#include <string>

class CXPropertyComplex;

namespace ui {

// A new viewer node of a kind (ViewerNodeKind); RealIFC and Reference nodes show treeIndex. Null for another kind.
std::unique_ptr<IFCTreeViewerNode> MakeViewerNode(int32_t kind, CXIfcTreeViewer* viewer, int32_t treeIndex);

class IFCTreeViewerNode_Collector : public IFCTreeViewerNode {
public:
    using IFCTreeViewerNode::IFCTreeViewerNode;
    int32_t Kind() const override { return kViewerCollector; }
    int16_t GetIconId() const override { return 32527; }
    bool Create(int32_t popupItem) override;
    bool CanCreate() override;
    bool FillCreateMenu(int32_t popupItem) override;

    int32_t key = -1;     // the tag index of its CollectorNode
    std::string label;
};

class IFCTreeViewerNode_PropComplx : public IFCTreeViewerNode {
public:
    using IFCTreeViewerNode::IFCTreeViewerNode;
    int32_t Kind() const override { return kViewerPropComplx; }
    int16_t GetIconId() const override { return 32527; }
    bool Select() override;

    CXPropertyComplex* complex = nullptr;  // not owned
};

} // namespace ui
