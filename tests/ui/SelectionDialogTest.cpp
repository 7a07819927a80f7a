// The selection dialog of an import: silent for one building, the dialog otherwise; only a project, site or
// building can be chosen, and the choice replaces the selection list with the node and its ancestors.
#include "UiFixture.h"

#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"
#include "ui/SelectionDialog.h"
#include "ui/UiConstants.h"

#include <memory>
#include <stdexcept>

namespace {

class SelectionDialogTest : public UiTest {
protected:
    // Project > site > buildings > one storey each.
    void Build(int32_t buildings) {
        tree_.reset(CreateBriselTree(nullptr));
        ASSERT_NE(tree_, nullptr);
        const int32_t containment = tree_->FindNodeByType(tree::kNodeContainment, 0);
        project_ = tree_->AddNode(tree::kNodeProject, containment, true, nullptr, 0, "Project")->me;
        site_ = tree_->AddNode(tree::kNodeSite, project_, true, nullptr, 0, "Site")->me;
        for (int32_t b = 0; b < buildings; ++b) {
            int32_t building = tree_->AddNode(tree::kNodeBuilding, site_, true, nullptr, 0, "Building")->me;
            buildings_.push_back(building);
            storeys_.push_back(tree_->AddNode(tree::kNodeStorey, building, false, nullptr, 0, "Storey")->me);
        }
        // A stale entry that a choice must not keep.
        tree_->SpatialRoots() = {4711};
    }
    // The tree-view entry that shows a node.
    int32_t EntryOf(const ui::SelectionDialog& dialog, int32_t node) {
        const auto& nodes = dialog.EntryNodes();
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == node)
                return int32_t(i + 1);
        return 0;
    }
    std::unique_ptr<CXIfcBriselTree> tree_;
    int32_t project_ = -1, site_ = -1;
    std::vector<int32_t> buildings_, storeys_;
};

TEST_F(SelectionDialogTest, OneBuildingIsChosenSilentlyUpToTheContainmentFolder) {
    Build(1);
    EXPECT_TRUE(ui::RunSelectionDialog(*tree_));
    EXPECT_TRUE(kit().History().empty());
    EXPECT_EQ(tree_->SpatialRoots(), (std::vector<int32_t>{buildings_[0], site_, project_}));
}

TEST_F(SelectionDialogTest, WithTheOptionOnTheDialogShowsEvenForOneBuilding) {
    Build(1);
    CXIfcOptions::Get()->SetByte(38, 1);
    Script(ui::kSelectionDialog, {{host::DialogAction::Kind::Cancel, 0, {}, 0, 0}});
    EXPECT_FALSE(ui::RunSelectionDialog(*tree_));
    ASSERT_EQ(Runs(ui::kSelectionDialog).size(), 1u);
}

TEST_F(SelectionDialogTest, AStoreyIsRefusedAndASiteGivesItselfAndTheProject) {
    Build(2);
    ui::SelectionDialog handler(*tree_);
    // The entries are known once the dialog opened: run once to learn them.
    Script(ui::kSelectionDialog, {{host::DialogAction::Kind::Cancel, 0, {}, 0, 0}});
    ui::RunModalDialog(ui::kSelectionDialog, handler);
    int32_t storey = EntryOf(handler, storeys_[1]);
    int32_t site = EntryOf(handler, site_);
    ASSERT_GT(storey, 0);
    ASSERT_GT(site, 0);
    const host::Dialog& first = *kit().LastDialog();
    EXPECT_NE(first.Entry(4, 1).find("IfcProject"), std::string::npos);
    EXPECT_EQ(first.TreeParent(4, site), 1);

    Script(ui::kSelectionDialog, {Select(4, storey), Click(1), Select(4, site), Click(1)});
    EXPECT_EQ(ui::RunModalDialog(ui::kSelectionDialog, handler), ui::kOkItem);
    auto alerts = interaction().EventsOf("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("Please select a project, site or building type item from the tree!"),
              std::string::npos);
    EXPECT_EQ(tree_->SpatialRoots(), (std::vector<int32_t>{site_, project_}));
}

TEST_F(SelectionDialogTest, AnAttributesEntryIsNoChoice) {
    Build(2);
    ui::SelectionDialog handler(*tree_);
    Script(ui::kSelectionDialog, {Select(4, 2), Click(1), {host::DialogAction::Kind::Cancel, 0, {}, 0, 0}});
    EXPECT_EQ(ui::RunModalDialog(ui::kSelectionDialog, handler), ui::kCancelItem);
    EXPECT_EQ(kit().LastDialog()->Entry(4, 2), "Attributes");
    EXPECT_EQ(interaction().EventsOf("alert").size(), 1u);
    EXPECT_EQ(tree_->SpatialRoots(), (std::vector<int32_t>{4711}));
}

} // namespace

// Only OK and Cancel are the user's answers. A dialog the host could not run (its service failed) closes without
// either, and the import must end as failed: answering false would make the run report a user's Cancel.
TEST_F(SelectionDialogTest, ADialogTheHostCouldNotRunIsNoCancel) {
    Build(2);
    host().ThrowOnNextCall(hostkit::kSlotDialogRunModal);
    EXPECT_THROW(ui::RunSelectionDialog(*tree_), std::runtime_error);
    EXPECT_TRUE(kit().History().empty());
    EXPECT_EQ(tree_->SpatialRoots(), (std::vector<int32_t>{4711}));
    // The next run is the user's again: Cancel is false, OK on a building is true.
    Script(ui::kSelectionDialog, {{host::DialogAction::Kind::Cancel, 0, {}, 0, 0}});
    EXPECT_FALSE(ui::RunSelectionDialog(*tree_));
}
