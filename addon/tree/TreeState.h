// The process-wide state of tree streams: the version of the last 'TREE' read and the older-tree byte.
#pragma once

#include <cstdint>

class CXIfcTree;
class IFCTreeNode;

namespace tree {

// The stream version of the last 'TREE' read (0 before any).
int32_t LastTreeStreamVersion();
void SetLastTreeStreamVersion(int32_t version);
// Set while a tree from an older host or stream version was read; widens host element lookups to any type.
bool OlderTreeRead();
void SetOlderTreeRead(bool older);

} // namespace tree

// The parent of a node in the tree's table, as a tree node; null for a root or a parent of another kind.
IFCTreeNode* TreeParentOf(const CXIfcTree& tree, const IFCTreeNode& node);
