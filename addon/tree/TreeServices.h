// The model tree's side of the service seam: the node operations that the shell's element IFC data store
// asks for (template nodes of element types, their stored records, and copying values into the tree's nodes).
#pragma once

#include "services/Services.h"

class CXIfcBriselTree;
class IFCRealObjectNode;

// How far the owner of the project's tree goes to answer it.
enum class ProjectTreeAccess {
    IfOwned,      // the tree when its owner exists (read from the project when it was not), else null
    Loaded,       // the owner made when missing, the tree read from the project when it was not
    Synchronised, // as Loaded, and refreshed from the host model when elements changed since the last refresh
};

// Where the node operations and the export runs find the project's tree: its owner, the shell's tree-viewer
// holder (the tree browser's controller, which the user interface service makes), answers it
// (ShellTreeViewerHolder::ProjectTree). The tree's loaded flag stays clear while the project holds no tree.
// Null without a holder or when the holder owns no tree.
CXIfcBriselTree* ProjectTreeOfOwner(ProjectTreeAccess access);

// The implementation installed at load. Nodes are IFCRealObjectNode objects behind the opaque ElemTreeNode.
services::ModelTree& TreeModelTreeService();

// The node behind an opaque node pointer, and back.
IFCRealObjectNode* ToTreeNode(services::ElemTreeNode* node);
services::ElemTreeNode* ToElemTreeNode(IFCRealObjectNode* node);
