// CXIfcTreeViewer: what the model tree asks of a view that shows it (the tree browser's views derive from it).
#pragma once

#include "foundation/CXString.h"

#include <cstdint>

class CXIfcTree;
class IFCTreeNode;

// A view of the model tree. The tree does not own its viewers; every call comes on the user-interface thread.
class CXIfcTreeViewer {
public:
    virtual ~CXIfcTreeViewer() = default;
    // Viewer operation 1: a node was added to the tree.
    virtual void NodeAdded(IFCTreeNode& node) = 0;
    // The node shown under item got a new label (item -1 when the viewer does not show it).
    virtual void RenameNodeItem(int32_t item, const CXString& label) = 0;
    // Removes the items of a removed node (item as recorded for this viewer, -1 for none).
    virtual void RemoveNodeItems(int32_t item) = 0;
    // Rebuilds the items below parentIndex (whose own parent is grandParentIndex) and redraws them.
    virtual void RebuildFrom(int32_t parentIndex, int32_t grandParentIndex) = 0;
    // The tree is going away: forget it.
    virtual void Clear() = 0;
    // The tree this viewer shows, or null.
    virtual CXIfcTree* GetTree() const = 0;
};
