// A stand-in owner of the project's model tree for runs driven in-process without the tree browser's
// controller: it answers its tree as the controller does, read from the project when it was not loaded.
#pragma once

#include "tree/CXIfcTree.h"
#include "tree/TreeServices.h"

#include <memory>

class ScopedProjectTreeOwner {
public:
    ScopedProjectTreeOwner() : tree_(CreateBriselTree(nullptr)) {
        Current() = tree_.get();
        SetProjectTreeSource(&Answer);
    }
    ~ScopedProjectTreeOwner() {
        SetProjectTreeSource(nullptr);
        Current() = nullptr;
    }
    ScopedProjectTreeOwner(const ScopedProjectTreeOwner&) = delete;
    ScopedProjectTreeOwner& operator=(const ScopedProjectTreeOwner&) = delete;

    CXIfcBriselTree& Tree() { return *tree_; }

private:
    static CXIfcBriselTree*& Current() {
        static CXIfcBriselTree* tree = nullptr;
        return tree;
    }
    static CXIfcBriselTree* Answer(ProjectTreeAccess) {
        CXIfcBriselTree* tree = Current();
        if (tree && !tree->IsLoaded())
            tree->LoadFromProject(nullptr);
        return tree;
    }

    std::unique_ptr<CXIfcBriselTree> tree_;
};
