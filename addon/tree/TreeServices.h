// The model tree's side of the service seam: the node operations that the shell's element IFC data store
// asks for (template nodes of element types, their stored records, and copying values into the tree's nodes).
#pragma once

#include "shell/Services.h"

class IFCRealObjectNode;

// The implementation installed at load. Nodes are IFCRealObjectNode objects behind the opaque ElemTreeNode.
services::ModelTree& TreeModelTreeService();

// The node behind an opaque node pointer, and back.
IFCRealObjectNode* ToTreeNode(services::ElemTreeNode* node);
services::ElemTreeNode* ToElemTreeNode(IFCRealObjectNode* node);
