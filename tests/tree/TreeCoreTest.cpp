// The model tree core: folders, adding and removing nodes, lookups by GUID, the spatial path and the viewers.
#include "TreeFixture.h"

#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeViewer.h"
#include "tree/IFCTreeNodes.h"
#include "tree/TreeConstants.h"

#include <memory>

namespace {

// Checks the model tree by driving a real CXIfcBriselTree through its public calls and comparing
// slots, parents and lookups. Each test starts with a fresh tree from SetUp, and several grow it
// with BuildSpatial. Nodes are addressed by slot index: `me` is a node's own slot and `up` its
// parent's, with -1 for none, so tests that remove nodes save an index first and look it up again
// afterwards. The recording viewer stands in for a user interface and keeps what the tree reports,
// so the order and content of notifications can be compared.
class RecordingViewer : public CXIfcTreeViewer {
public:
    // Keeps the slot index, not the node, so the record can still be compared once the node has
    // left the tree.
    void NodeAdded(IFCTreeNode& node) override { added.push_back(node.me); }
    void RenameNodeItem(int32_t item, const CXString& label) override {
        renamed.emplace_back(item, label.GetText());
    }
    void RemoveNodeItems(int32_t item) override { removed.push_back(item); }
    void RebuildFrom(int32_t parent, int32_t) override { rebuilt.push_back(parent); }
    void Clear() override { cleared = true; }
    CXIfcTree* GetTree() const override { return nullptr; }

    std::vector<int32_t> added, removed, rebuilt;
    std::vector<std::pair<int32_t, std::string>> renamed;
    bool cleared = false;
};

class TreeCoreTest : public TreeFixture {
protected:
    // The tree is made here, after the TreeFixture base has set up the simulated host. As a member
    // of the derived class it is also destroyed before that host.
    void SetUp() override {
        tree.reset(CreateBriselTree(nullptr));
        ASSERT_NE(tree, nullptr);
        containment = tree->FindNodeByType(tree::kNodeContainment, 0);
    }
    // Project, site, building and one storey under the containment folder.
    IFCTreeNode* BuildSpatial() {
        // Built from the top down, because each AddNode needs its parent's slot index. The first
        // three pass true and the storey false; SpatialRoots is expected to hold three entries
        // afterwards.
        IFCTreeNode* project = tree->AddNode(tree::kNodeProject, containment, true, nullptr, 0, nullptr);
        IFCTreeNode* site = tree->AddNode(tree::kNodeSite, project->me, true, nullptr, 0, nullptr);
        IFCTreeNode* building = tree->AddNode(tree::kNodeBuilding, site->me, true, nullptr, 0, nullptr);
        return tree->AddNode(tree::kNodeStorey, building->me, false, nullptr, 0, "Ground");
    }
    // Only data1 varies and the rest is zero, so two calls with the same number give equal GUIDs.
    GUID Guid(uint32_t n) {
        GUID guid{};
        guid.data1 = n;
        return guid;
    }

    std::unique_ptr<CXIfcBriselTree> tree;
    int32_t containment = -1;
};

TEST_F(TreeCoreTest, FreshTreeHoldsTheFiveFolders) {
    // Listed in slot order, so the position in this array is also the expected slot index.
    const int32_t expected[] = {tree::kNodeFile, tree::kNodeContainment, tree::kNodeGrouping, tree::kNodeZones,
                                tree::kNodeGroups};
    ASSERT_EQ(tree->Table().GetSize(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(tree->NodeRecordAt(i)->GetNodeType(), expected[i]);
    // Containment in slot 1 hangs under the file folder in slot 0, and zones in slot 3 under
    // grouping in slot 2.
    EXPECT_EQ(tree->NodeRecordAt(1)->up, 0);
    EXPECT_EQ(tree->NodeRecordAt(3)->up, 2);
    EXPECT_EQ(tree->GetMode(), 1);
}

TEST_F(TreeCoreTest, NodeLookupsCastAsTheNodesOwnClassesDo) {
    // Folders, spatial nodes and elements, each asked for more than once: a node is answered as what its own
    // class makes it, whatever class was asked about before.
    IFCTreeNode* storey = BuildSpatial();
    ASSERT_NE(storey, nullptr);
    ASSERT_NE(tree->AddNode(tree::kNodeWall, storey->me, false, nullptr, 0, "Wall"), nullptr);
    ASSERT_NE(tree->AddNode(tree::kNodeGroup, tree->FindNodeByType(tree::kNodeGroups, 0), false, nullptr, 0, "G"),
              nullptr);
    int32_t realNodes = 0, folders = 0;
    for (int round = 0; round < 2; ++round)
        for (int32_t i = tree->Table().GetSize() - 1; i >= 0; --i) {
            // The plain dynamic_cast on the table's node is the reference that both lookups must
            // agree with.
            CXTreeNode* node = tree->Table().GetNode(i);
            EXPECT_EQ(tree->NodeAt(i), dynamic_cast<IFCRealObjectNode*>(node)) << i;
            EXPECT_EQ(tree->NodeRecordAt(i), dynamic_cast<IFCTreeNode*>(node)) << i;
            // Counted in the first round only; the second repeats the lookups after every class
            // has been asked about once.
            if (round == 0) {
                realNodes += tree->NodeAt(i) ? 1 : 0;
                folders += tree->NodeAt(i) ? 0 : 1;
            }
        }
    // An empty slot would be counted here as well, so exactly five also shows that the table has
    // no gaps.
    EXPECT_EQ(folders, 5);
    EXPECT_EQ(realNodes, tree->Table().GetSize() - 5);
}

TEST_F(TreeCoreTest, AddNodeGivesGlobalIdsAndRefusesBadParents) {
    IFCTreeNode* wall = tree->AddNode(tree::kNodeWall, containment, false, "2O2Fr$t4X7Zf8NOew3FLOH", 12, "W");
    ASSERT_NE(wall, nullptr);
    auto* real = static_cast<IFCRealObjectNode*>(wall);
    CXString id;
    real->GetAttributeText(tree::kKeyGlobalId, &id);
    EXPECT_STREQ(id.GetText(), "2O2Fr$t4X7Zf8NOew3FLOH");
    EXPECT_EQ(real->GetIfcReference().instanceId, 12);
    // A parent of -1 is accepted and gives a node without a parent. The empty GlobalId is replaced
    // by a generated one of 22 characters.
    IFCTreeNode* fresh = tree->AddNode(tree::kNodeWall, -1, false, "", 0, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->up, -1);
    EXPECT_EQ(static_cast<IFCRealObjectNode*>(fresh)->GetIfcReference().globalId.GetLength(), 22);
    // -2 lies just below the accepted -1, and GetSize() is one past the last slot, so these are
    // the nearest bad parents on either side.
    EXPECT_EQ(tree->AddNode(tree::kNodeWall, -2, false, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(tree->AddNode(tree::kNodeWall, tree->Table().GetSize(), false, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(tree->AddNode(tree::kNodeNoClass, containment, false, nullptr, 0, nullptr), nullptr);
    // FindByName matches the GlobalId here, not the name "W". The next lookup differs only in the
    // case of its second letter and must fail.
    EXPECT_EQ(tree->FindByName("2O2Fr$t4X7Zf8NOew3FLOH", tree::kNodeWall), real);
    EXPECT_EQ(tree->FindByName("2o2Fr$t4X7Zf8NOew3FLOH", tree::kNodeWall), nullptr);
}

TEST_F(TreeCoreTest, SpatialPathAndMembership) {
    IFCTreeNode* storey = BuildSpatial();
    ASSERT_NE(storey, nullptr);
    EXPECT_EQ(tree->SpatialRoots().size(), 3u);
    IFCTreeNode* wall = tree->AddNode(tree::kNodeWall, storey->me, false, nullptr, 0, nullptr);
    EXPECT_TRUE(tree->IsInSpatialStructure(wall));
    // Being under the containment folder is not enough: this wall has no spatial node above it.
    IFCTreeNode* loose = tree->AddNode(tree::kNodeWall, containment, false, nullptr, 0, nullptr);
    EXPECT_FALSE(tree->IsInSpatialStructure(loose));
    ASSERT_TRUE(tree->CollectSpatialPath());
    ASSERT_EQ(tree->SpatialRoots().size(), 3u);
    // The path runs from the inside out, with the building first and the project last.
    EXPECT_EQ(tree->NodeRecordAt(tree->SpatialRoots()[0])->GetNodeType(), tree::kNodeBuilding);
    EXPECT_EQ(tree->NodeRecordAt(tree->SpatialRoots()[2])->GetNodeType(), tree::kNodeProject);
}

TEST_F(TreeCoreTest, GuidIndexTellsNodesOfOneGuidApartByType) {
    IFCTreeNode* storey = BuildSpatial();
    auto* wall = static_cast<IFCRealObjectNode*>(tree->AddNode(tree::kNodeWall, storey->me, false, nullptr, 0, nullptr));
    auto* space = static_cast<IFCRealObjectNode*>(tree->AddNode(tree::kNodeSpace, storey->me, false, nullptr, 0, nullptr));
    auto* later = static_cast<IFCRealObjectNode*>(tree->AddNode(tree::kNodeColumn, storey->me, false, nullptr, 0, nullptr));
    static_cast<IFCRealObjectNode*>(storey)->AddHostElementRef(Guid(1), 0, 0);
    wall->AddHostElementRef(Guid(5), 1, 1);
    space->AddHostElementRef(Guid(5), 17, 1);
    tree->RebuildGuidIndex();
    // The reference is added after the rebuild and not noted, so the index does not know it until
    // FreeGuidIndex makes lookups scan.
    later->AddHostElementRef(Guid(9), 2, 1);
    // Both types share the GUID: each lookup finds its own node, whichever order the index holds them in.
    EXPECT_EQ(tree->FindIndexByGuid(Guid(5), tree::kNodeWall), wall->me);
    EXPECT_EQ(tree->FindIndexByGuid(Guid(5), tree::kNodeSpace), space->me);
    EXPECT_EQ(tree->FindIndexByGuid(Guid(5), tree::kNodeColumn), -1);
    EXPECT_EQ(tree->FindIndexByGuid(Guid(9), tree::kNodeColumn), -1); // added after the index was built
    EXPECT_EQ(tree->FindIndexByGuid(Guid(1), tree::kNodeStorey), storey->me); // storeys always scan
    tree->FreeGuidIndex();
    EXPECT_EQ(tree->FindIndexByGuid(Guid(9), tree::kNodeColumn), later->me);
    // Type 0 accepts a node of any type; the wall, added before the space, is the first match.
    EXPECT_EQ(tree->FindIndexByGuid(Guid(5), 0), wall->me);
}

// The index of a tree built from nothing takes the nodes noted after it was built, and it answers as a scan
// would also after a node left or its slot was taken by another.
TEST_F(TreeCoreTest, AFollowingGuidIndexAnswersAsAScan) {
    IFCTreeNode* storey = BuildSpatial();
    // Passing true makes the index follow later additions, provided each node is reported through
    // NoteHostReference.
    tree->RebuildGuidIndex(true);
    auto addNoted = [&](int32_t type, int32_t guid, int32_t hostType) {
        auto* node = static_cast<IFCRealObjectNode*>(tree->AddNode(type, storey->me, false, nullptr, 0, nullptr));
        node->AddHostElementRef(Guid(guid), hostType, 1);
        // Noted only after the reference is added, since the call is given nothing but the node.
        tree->NoteHostReference(*node);
        return node;
    };
    IFCRealObjectNode* wall = addNoted(tree::kNodeWall, 5, 1);
    IFCRealObjectNode* column = addNoted(tree::kNodeColumn, 6, 2);
    EXPECT_EQ(tree->FindIndexByGuid(Guid(5), 0), wall->me);
    EXPECT_EQ(tree->FindIndexByGuid(Guid(6), tree::kNodeColumn), column->me);
    EXPECT_EQ(tree->FindIndexByGuid(Guid(6), tree::kNodeWall), -1);

    // The wall leaves; a node of another GUID may take its slot.
    tree->RemoveNode(wall, false, true);
    EXPECT_EQ(tree->FindIndexByGuid(Guid(5), 0), -1);
    IFCRealObjectNode* beam = addNoted(tree::kNodeBeam, 7, 3);
    // If the beam took the wall's slot, an old entry for GUID 5 would now lead to a node of GUID 7
    // and must not count as a match.
    EXPECT_EQ(tree->FindIndexByGuid(Guid(5), 0), -1);
    EXPECT_EQ(tree->FindIndexByGuid(Guid(7), 0), beam->me);
    // A second node of a GUID in a lower slot than the first is the one found, as a scan finds it.
    tree->RemoveNode(beam, false, true);
    IFCRealObjectNode* again = addNoted(tree::kNodeSpace, 6, 17);
    // Which slot the space gets depends on slot reuse, so the expected answer is worked out from
    // the actual indices.
    const int32_t scanned = again->me < column->me ? again->me : column->me;
    EXPECT_EQ(tree->FindIndexByGuid(Guid(6), 0), scanned);
    EXPECT_EQ(tree->FindIndexByGuid(Guid(6), tree::kNodeSpace), again->me);
    // Without the index the same two questions are answered by scanning, and the answers must not
    // change.
    tree->FreeGuidIndex();
    EXPECT_EQ(tree->FindIndexByGuid(Guid(6), 0), scanned);
    EXPECT_EQ(tree->FindIndexByGuid(Guid(6), tree::kNodeSpace), again->me);
}

TEST_F(TreeCoreTest, ViewersTakeFreeSlotsAndFollowChanges) {
    RecordingViewer first, second, third;
    EXPECT_EQ(tree->AttachViewer(&first), 0);
    // Attaching a viewer again returns the slot it already has, and the single entry in `added`
    // below shows it is told only once.
    EXPECT_EQ(tree->AttachViewer(&first), 0);
    EXPECT_EQ(tree->AttachViewer(&second), 1);
    IFCTreeNode* wall = tree->AddNode(tree::kNodeWall, containment, false, nullptr, 0, "W");
    EXPECT_EQ(first.added, std::vector<int32_t>{wall->me});
    wall->SetViewerItem(&first, 42);
    tree->NotifyViewersNodeChanged(wall);
    ASSERT_EQ(first.renamed.size(), 1u);
    EXPECT_EQ(first.renamed[0].first, 42);
    // The second viewer never set an item for this wall, so it is called with -1.
    EXPECT_EQ(second.renamed[0].first, -1);
    tree->DetachViewer(&first);
    EXPECT_EQ(wall->GetViewerItem(&first), -1);
    // The third viewer takes the freed slot 0 but must not inherit item 42, hence the -1 in its
    // `removed` list.
    EXPECT_EQ(tree->AttachViewer(&third), 0);
    // Saved first, because the next call takes the wall out of the tree.
    const int32_t wallIndex = wall->me;
    tree->NotifyViewersAt(wallIndex, true, false);
    EXPECT_EQ(tree->NodeRecordAt(wallIndex), nullptr);
    EXPECT_EQ(third.removed, std::vector<int32_t>{-1});
    EXPECT_EQ(third.rebuilt, std::vector<int32_t>{containment});
    // Destroyed while the viewers are still in scope, because the tree calls Clear on those still
    // attached. The detached first viewer hears nothing.
    tree.reset();
    EXPECT_TRUE(second.cleared);
    EXPECT_TRUE(third.cleared);
    EXPECT_FALSE(first.cleared);
}

TEST_F(TreeCoreTest, RemoveNodeKeepsOrDropsChildren) {
    IFCTreeNode* storey = BuildSpatial();
    IFCTreeNode* stair = tree->AddNode(tree::kNodeStair, storey->me, false, nullptr, 0, nullptr);
    IFCTreeNode* slab = tree->AddNode(tree::kNodeSlab, stair->me, false, nullptr, 0, nullptr);
    const int32_t slabIndex = slab->me;
    // Preparing the stair's children is what gives the slab the type "1" read below.
    static_cast<IFCRealObjectNode*>(stair)->PrepareChildren(tree->Table(), true);
    CXString type;
    static_cast<IFCRealObjectNode*>(slab)->GetAttributeText(tree::kKeySlabType, &type);
    EXPECT_STREQ(type.GetText(), "1");
    // With false as the last argument the children move up to the removed node's parent, here from
    // stair to storey. With true, as for the storey below, the whole subtree goes.
    tree->RemoveNode(stair, false, false);
    ASSERT_NE(tree->NodeRecordAt(slabIndex), nullptr);
    EXPECT_EQ(tree->NodeRecordAt(slabIndex)->up, storey->me);
    tree->RemoveNode(storey, false, true);
    EXPECT_EQ(tree->NodeRecordAt(slabIndex), nullptr);
    tree->Reset();
    // Size minus free slots is the number of occupied ones, so the check holds whether or not
    // Reset shrinks the table.
    EXPECT_EQ(tree->Table().GetSize() - tree->Table().GetFreeCount(), 5);
    EXPECT_TRUE(tree->SpatialRoots().empty());
}

} // namespace
