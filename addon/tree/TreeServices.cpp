// The model tree's implementation of the shell's ModelTree service.
#include "tree/TreeServices.h"

#include "foundation/CXStream.h"
#include "services/LeastServices.h"
#include "shell/ShellState.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/TreeConstants.h"

#include <vector>

namespace {

// The project's tree belongs to the tree browser's controller, the shell's tree-viewer holder; without one that
// owns a tree the element data store finds no tree and no node, and only the template nodes and their records
// work.
class TreeNodes : public services::LeastModelTreeNodes {
public:
    bool TreeExists() override { return ProjectTreeOfOwner(ProjectTreeAccess::IfOwned) != nullptr; }
    // Unlike TreeExists, this asks for the Synchronised access, so the call may create the holder
    // and refresh the tree; TreeExists leaves a missing holder missing.
    bool EnsureTree() override { return ProjectTreeOfOwner(ProjectTreeAccess::Synchronised) != nullptr; }
    services::ElemTreeNode* FindNodeByGuid(const hostkit::HostGuid& guid) override {
        CXIfcBriselTree* tree = ProjectTreeOfOwner(ProjectTreeAccess::IfOwned);
        return tree ? ToElemTreeNode(tree->FindByGuid(guid, 0)) : nullptr;
    }
    void WriteNode(services::ElemTreeNode* node, CXStream& stream) override {
        if (IFCRealObjectNode* real = ToTreeNode(node))
            real->WriteToStream(stream);
    }
    services::ElemTreeNode* CreateNodeForElement(int32_t elemType, int32_t libIndex, int32_t objectKind) override {
        // No pointer to the new node is kept here; DeleteNode is the call that destroys one.
        return ToElemTreeNode(CreateTreeNodeForIfcType(elemType, libIndex, nullptr, nullptr, objectKind));
    }
    void ReadNode(services::ElemTreeNode* node, CXStream& stream) override {
        if (IFCRealObjectNode* real = ToTreeNode(node))
            real->ReadFromStream(stream);
    }
    void TakeIdentity(services::ElemTreeNode* fresh, services::ElemTreeNode* existing) override {
        IFCRealObjectNode* to = ToTreeNode(fresh);
        IFCRealObjectNode* from = ToTreeNode(existing);
        if (!to || !from)
            return;
        // One string serves both keys. A key that the existing node does not answer is skipped, so
        // the fresh node keeps its own value for it.
        CXString text;
        for (int32_t key : {tree::kKeyGlobalId, tree::kKeyName})
            if (from->GetAttributeText(key, &text))
                to->SetAttributeText(key, text.GetText());
    }
    // The direction is the reverse of TakeIdentity: here the existing node is the target and the
    // fresh one the source. A null target answers false.
    bool CopyFrom(services::ElemTreeNode* existing, services::ElemTreeNode* fresh) override {
        IFCRealObjectNode* to = ToTreeNode(existing);
        return to && to->CopyFrom(ToTreeNode(fresh));
    }
    // The cast back must come before the delete, because the destructor cannot run through the
    // opaque type. Null does nothing.
    void DeleteNode(services::ElemTreeNode* node) override { delete ToTreeNode(node); }
};

class TreeService : public services::LeastModelTree {
public:
    services::ModelTreeNodes& Nodes() override { return nodes_; }
    // The zones of the project's tree, when the tree browser's controller holds one: none without it.
    int32_t ZoneNamesOfElement(const GUID& guid, CXPagedArray<CXString>& names) override {
        CXIfcBriselTree* tree = ProjectTreeOfOwner(ProjectTreeAccess::IfOwned);
        if (!tree)
            return 0;
        std::vector<CXString> found;
        const int32_t count = tree->CountZonesOfElement(guid, &found);
        // Names are appended to what the caller's array already holds, while the result is the
        // tree's own count.
        for (const CXString& name : found)
            names.Push(name);
        return count;
    }

private:
    TreeNodes nodes_;
};

} // namespace

CXIfcBriselTree* ProjectTreeOfOwner(ProjectTreeAccess access) {
    // IfOwned differs from Loaded only in not making a missing holder, and Loaded from
    // Synchronised only in the flag passed to ProjectTree.
    ShellTreeViewerHolder* holder =
        access == ProjectTreeAccess::IfOwned ? TreeViewerHolder() : EnsureTreeViewerHolder();
    return holder ? holder->ProjectTree(access == ProjectTreeAccess::Synchronised) : nullptr;
}

// The cast neither checks nor adjusts the pointer, so it holds only for pointers that
// ToElemTreeNode made from an IFCRealObjectNode. Null stays null.
IFCRealObjectNode* ToTreeNode(services::ElemTreeNode* node) { return reinterpret_cast<IFCRealObjectNode*>(node); }

services::ElemTreeNode* ToElemTreeNode(IFCRealObjectNode* node) {
    return reinterpret_cast<services::ElemTreeNode*>(node);
}

services::ModelTree& TreeModelTreeService() {
    // Built on the first call and kept until the process ends, so the references handed out here
    // and by Nodes() stay valid.
    static TreeService service;
    return service;
}
