// The model tree's side of the service seam: the node operations that the shell's element IFC data store
// asks for (template nodes of element types, their stored records, and copying values into the tree's nodes).
#pragma once

#include "shell/Services.h"

class CXIfcBriselTree;
class IFCRealObjectNode;

// Where the node operations find the project's tree: its owner (the tree browser's controller, above this layer)
// answers it; with `ensure`, making the owner and loading the tree when needed, else null when there is none yet.
using ProjectTreeSource = CXIfcBriselTree* (*)(bool ensure);
// Installed once at load (null: no tree, every node operation on the project's tree fails).
void SetProjectTreeSource(ProjectTreeSource source);

// The implementation installed at load. Nodes are IFCRealObjectNode objects behind the opaque ElemTreeNode.
services::ModelTree& TreeModelTreeService();

// The node behind an opaque node pointer, and back.
IFCRealObjectNode* ToTreeNode(services::ElemTreeNode* node);
services::ElemTreeNode* ToElemTreeNode(IFCRealObjectNode* node);
