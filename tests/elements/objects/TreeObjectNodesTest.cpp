// The model tree's nodes of host objects and lamps: each takes the node type of its library part's kind, under
// its element's storey, and a node of another type is replaced.
#include "elements/ConverterTable.h"
#include "host/ProjectFile.h"
#include "psets/config/PsetSideFile.h"
#include "services/Services.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "support/HostedAddOn.h"
#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeSync.h"
#include "tree/IFCTreeNode.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/TreeConstants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The fixture loads the example house into a hosted add-on, installs the services and then creates
// the tree, which TearDown takes down in the opposite order. The test lets treesync::RefreshTree
// fill the tree and works out each expected node type and storey again from the element table, so
// the tree is not compared with itself. It then puts a wall node in the lamp's place and refreshes
// a second time.
class TreeObjectNodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Project project;
        std::string error;
        ASSERT_TRUE(host::LoadProject(std::filesystem::path(HOST_EXAMPLES_DIR) / "house.json", project, error))
            << error;
        addOn_.Host().SetProject(std::move(project));
        addOn_.Host().SetProjectFile(std::filesystem::path(HOST_EXAMPLES_DIR) / "house.json");
        ASSERT_TRUE(addOn_.Host().LoadProjectLibraries(error)) << error;
        services::Install(&elements::TheElementCommands());
        tree_.reset(CreateBriselTree(nullptr));
        ASSERT_TRUE(tree_);
    }
    void TearDown() override {
        // Reset here because the member would otherwise live on until the fixture is destroyed,
        // after the services are uninstalled.
        tree_.reset();
        PsetXmlFileCommand(3, 0); // the side file the tree read goes with the add-on, as when it unloads
        services::UninstallAll();
    }
    // Table slots may hold no node, so each is tested before its type is read; a match adds 1.
    int32_t CountOfType(int32_t type) const {
        int32_t n = 0;
        for (int32_t i = 0; i < tree_->Table().GetSize(); ++i)
            n += tree_->NodeAt(i) && tree_->NodeAt(i)->GetNodeType() == type;
        return n;
    }
    IFCRealObjectNode* FirstOfType(int32_t type) const { return tree_->NodeAt(tree_->FindNodeByType(type, 0)); }
    IFCRealObjectNode* FirstStorey() const { return FirstOfType(tree::kNodeStorey); }

    HostedAddOn addOn_;
    std::unique_ptr<CXIfcBriselTree> tree_;
};

TEST_F(TreeObjectNodesTest, ObjectsAndLampsGetANodeOfTheirPartsKind) {
    treesync::RefreshTree(*tree_, true);
    int32_t objectNodes = 0, lampNodes = 0;
    for (int32_t i = 0; i < tree_->Table().GetSize(); ++i) {
        IFCRealObjectNode* node = tree_->NodeAt(i);
        // GetHostRef(0) below needs at least one reference, so empty slots and nodes without a
        // host element are passed over.
        if (!node || node->GetHostRefCount() == 0)
            continue;
        const HostElementRef reference = *node->GetHostRef(0);
        if (reference.elemType != 6 && reference.elemType != 7)
            continue;
        (reference.elemType == 6 ? objectNodes : lampNodes)++;
        // The node's type is the one of its part's kind, and it sits under its element's storey.
        ElemTable table(1);
        // Type and index tell FetchElem which element to load, so both are set before it.
        table.SetTypeId(kFirstRecord, reference.elemType);
        table.SetElemIndex(kFirstRecord, reference.elemIndex);
        ASSERT_TRUE(table.FetchElem(kFirstRecord));
        int32_t kind = 0, nodeType = 0;
        ASSERT_TRUE(services::Elements().ClassifyObject(table, kFirstRecord, &kind));
        ASSERT_TRUE(NodeTypeOfLibPartKind(kind, &nodeType));
        EXPECT_EQ(node->GetNodeType(), nodeType) << "object " << reference.elemIndex << " of kind " << kind;
        IFCRealObjectNode* parent = tree_->NodeAt(node->up);
        ASSERT_TRUE(parent && parent->GetNodeType() == tree::kNodeStorey);
        GUID storyGuid{};
        ASSERT_TRUE(GetStoryGuidByIndex(table.GetStoryIndex(kFirstRecord), &storyGuid));
        EXPECT_EQ(std::memcmp(&parent->GetHostRef(0)->guid, &storyGuid, sizeof(GUID)), 0);
    }
    // The checks in the loop pass trivially if it meets no such node; these counts show that it
    // did.
    EXPECT_GT(objectNodes, 5);
    EXPECT_EQ(lampNodes, 1);
    const int32_t terminals = CountOfType(132);   // the lamp's flow terminal and the toilet's

    // An object node of another type is replaced by one of its kind.
    IFCRealObjectNode* lamp = nullptr;
    for (int32_t i = 0; i < tree_->Table().GetSize() && !lamp; ++i)
        if (IFCRealObjectNode* node = tree_->NodeAt(i); node && node->GetHostRefCount() > 0 && node->GetHostRef(0)->elemType == 7)
            lamp = node;
    ASSERT_TRUE(lamp);
    EXPECT_EQ(lamp->GetNodeType(), 132);
    // Copied by value, since the node that holds it is removed on the next line and its guid, type
    // and index are still needed.
    const HostElementRef reference = *lamp->GetHostRef(0);
    tree_->RemoveNode(lamp, false, true);
    auto* wrong = dynamic_cast<IFCRealObjectNode*>(
        tree_->AddNode(tree::kNodeWall, FirstStorey()->me, false, nullptr, 0, "wrong"));
    ASSERT_TRUE(wrong);
    // With the lamp's own reference, the wall node stands for the lamp, so the refresh meets an
    // element whose node has the wrong type.
    wrong->AddHostElementRef(reference.guid, reference.elemType, reference.elemIndex);
    treesync::RefreshTree(*tree_, true);
    // Removing the lamp's node took one from the count, and the refresh must bring it back.
    EXPECT_EQ(CountOfType(132), terminals);
    // Left in place, the wrong node would count as one wall more.
    EXPECT_EQ(CountOfType(tree::kNodeWall), 13);
    // Looked up by guid, as the earlier node pointers are no longer valid after the removal and
    // refresh.
    IFCRealObjectNode* again = tree_->FindByGuid(reference.guid, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetNodeType(), 132);
}

} // namespace
