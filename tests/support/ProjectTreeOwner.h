// A stand-in owner of the project's model tree for runs driven in-process without the tree browser's
// controller: for its scope the shell's tree-viewer holder is one that answers its tree as the controller does,
// read from the project when it was not loaded.
#pragma once

#include "services/LeastServices.h"
#include "shell/ShellState.h"
#include "tree/CXIfcTree.h"
#include "tree/TreeServices.h"

#include <memory>

class ScopedProjectTreeOwner {
public:
    ScopedProjectTreeOwner() : tree_(CreateBriselTree(nullptr)) {
        // The shell makes its holder through the user interface service: this one's, for the one call.
        DeleteTreeViewerHolder();
        HolderMaker maker(*tree_);
        services::ScopedService<services::UserInterface> ui(maker);
        EnsureTreeViewerHolder();
    }
    ~ScopedProjectTreeOwner() { DeleteTreeViewerHolder(); }
    ScopedProjectTreeOwner(const ScopedProjectTreeOwner&) = delete;
    ScopedProjectTreeOwner& operator=(const ScopedProjectTreeOwner&) = delete;

    CXIfcBriselTree& Tree() { return *tree_; }

private:
    class Holder : public services::LeastTreeViewerHolder {
    public:
        explicit Holder(CXIfcBriselTree& tree) : tree_(tree) {}
        CXIfcBriselTree* ProjectTree(bool) override {
            if (!tree_.IsLoaded())
                tree_.LoadFromProject(nullptr);
            return &tree_;
        }

    private:
        CXIfcBriselTree& tree_;
    };
    class HolderMaker : public services::LeastUserInterface {
    public:
        explicit HolderMaker(CXIfcBriselTree& tree) : tree_(tree) {}
        std::unique_ptr<services::ShellTreeViewerHolder> MakeTreeViewerHolder() override {
            return std::make_unique<Holder>(tree_);
        }

    private:
        CXIfcBriselTree& tree_;
    };

    std::unique_ptr<CXIfcBriselTree> tree_;
};
