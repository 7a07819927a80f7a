// The tree container: ring links of children, moves, swaps, removal, deletion, the counter, the link check
// and its dump, and damaged trees.
#include "foundation/CXTree.h"

#include "foundation/CXMessageLog.h"
#include "foundation/CXStream.h"
#include "foundation/CXString.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kTypeA = CXFourCharCode('T', 'S', 'T', 'A');
constexpr int32_t kTypeB = CXFourCharCode('T', 'S', 'T', 'B');

// A node that counts its living instances, so that a test can tell whether the tree deleted as
// many nodes as it should, without looking inside the tree.
struct Node : CXTreeNode {
    static inline int live = 0;
    explicit Node(int32_t t = kTypeA) : type(t) { ++live; }
    ~Node() override { --live; }
    int32_t GetNodeType() const override { return type; }
    int32_t type;
};

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override { Node::live = 0; }
    // The tree owns its nodes, so emptying it must bring the count to 0. A node that a test
    // creates and the tree refuses has to be deleted by the test, or this check fails.
    void TearDown() override {
        tree_.RemoveAll();
        EXPECT_EQ(Node::live, 0);
    }

    // AddNode answers the node it was given, or null when it refuses it.
    Node* Add(CXTreeNode* parent, int32_t type = kTypeA) {
        return static_cast<Node*>(tree_.AddNode(parent, new Node(type)));
    }
    // Children of node in ring order, checked against every invariant of the ring on the way.
    std::vector<CXTreeNode*> Children(const CXTreeNode* node) {
        std::vector<CXTreeNode*> out;
        CXTreeNode* first = tree_.GetDown(node);
        for (CXTreeNode* c = first; c; c = tree_.GetNext(c)) {
            // Links are slot indexes, not pointers, so the parent is compared by its own index in
            // me.
            EXPECT_EQ(c->up, node->me);
            EXPECT_EQ(tree_.GetPrev(tree_.GetNext(c)), c);
            out.push_back(c);
            // The ring is closed when next leads back to the first child. The limit of 100 ends
            // the walk when a faulty ring never gets there.
            if (c->next == first->me || out.size() > 100)
                break;
        }
        return out;
    }
    std::vector<std::string> Report() {
        std::vector<std::string> lines;
        for (const auto& l : addOn_.Host().ReportLines())
            lines.push_back(l.text);
        return lines;
    }

    // Declared before the tree and so destroyed after it, which keeps the host alive for as long
    // as the tree exists.
    HostedAddOn addOn_;
    CXTree tree_;
};

using Nodes = std::vector<CXTreeNode*>;

TEST_F(TreeTest, ChildrenFormARingInInsertionOrder) {
    Node* root = Add(nullptr);
    // The first node takes slot 0. A root has no parent, shown by -1, and is a ring of one, so
    // next and prev both name itself.
    EXPECT_EQ(root->me, 0);
    EXPECT_EQ(root->next, 0);
    EXPECT_EQ(root->prev, 0);
    EXPECT_EQ(root->up, -1);
    Node* a = Add(root);
    Node* b = Add(root, kTypeB);
    Node* c = Add(root);
    EXPECT_EQ(root->down, a->me);
    EXPECT_EQ(Children(root), (Nodes{a, b, c}));
    // The last child leads on to the first, and the first leads back to the last; there is no end
    // marker in a ring.
    EXPECT_EQ(c->next, a->me);
    EXPECT_EQ(a->prev, c->me);
    EXPECT_TRUE(tree_.IsLeaf(a->me));
    EXPECT_FALSE(tree_.IsLeaf(root->me));
    // The root is counted too: root, a and c are of type A.
    EXPECT_EQ(tree_.GetCounter().Count(kTypeA), 3);
    EXPECT_EQ(tree_.GetCounter().Count(kTypeB), 1);
    EXPECT_TRUE(tree_.Validate());

    // A node already in the tree, or a parent that is not, is refused.
    EXPECT_EQ(tree_.AddNode(root, a), nullptr);
    // This node lives on the stack and must not become the tree's property. It is gone before
    // TearDown counts.
    Node stranger;
    Node* orphan = new Node;
    EXPECT_EQ(tree_.AddNode(&stranger, orphan), nullptr);
    // A refused node still belongs to the caller.
    delete orphan;
}

TEST_F(TreeTest, RemovedSlotsAreReusedAndTheCounterFollows) {
    Node* root = Add(nullptr);
    Node* a = Add(root);
    Node* b = Add(root);
    Node* c = Add(root);
    // The index is saved first because removing the leaf deletes the node, after which a must not
    // be read.
    const int32_t slotA = a->me;
    // The root has children and so is no leaf; 99 is beyond the slots.
    EXPECT_FALSE(tree_.RemoveLeaf(root->me));
    EXPECT_FALSE(tree_.RemoveLeaf(99));
    ASSERT_TRUE(tree_.RemoveLeaf(slotA));
    // Removing the first child moves the parent's down link to the next one in the ring.
    EXPECT_EQ(root->down, b->me);
    EXPECT_EQ(Children(root), (Nodes{b, c}));
    EXPECT_TRUE(tree_.IsFree(slotA));
    EXPECT_EQ(tree_.GetFreeCount(), 1);
    EXPECT_EQ(tree_.FindFreeSlot(), slotA);
    EXPECT_EQ(tree_.GetCounter().Count(kTypeA), 3);

    Node* d = Add(b);
    // The freed slot is taken before the tree grows, so an index can come to name another node.
    EXPECT_EQ(d->me, slotA);
    EXPECT_EQ(tree_.GetFreeCount(), 0);
    ASSERT_TRUE(tree_.RemoveLeaf(d->me));
    EXPECT_EQ(b->down, -1);
    // The size counts slots, the free one included, not nodes: three nodes are left in 4 slots.
    EXPECT_EQ(tree_.GetSize(), 4);
    EXPECT_TRUE(tree_.Validate());

    CXTreeObjectCounter counter;
    // Both calls answer the count from before the change. Decrementing an unknown type stays at 0,
    // so the increments answer 0 and 1, the decrement answers 2, and 1 remains.
    EXPECT_EQ(counter.Decrement(kTypeB), 0);
    EXPECT_EQ(counter.Increment(kTypeB), 0);
    EXPECT_EQ(counter.Increment(kTypeB), 1);
    EXPECT_EQ(counter.Decrement(kTypeB), 2);
    EXPECT_EQ(counter.Count(kTypeB), 1);
    EXPECT_EQ(counter.IndexOf(kTypeA), -1);
}

TEST_F(TreeTest, MoveMakesTheNodeTheFirstChildAndTheFormerFirstTheLast) {
    Node* root = Add(nullptr);
    Node* p = Add(root);
    Node* f = Add(p);
    Node* g = Add(p);
    Node* h = Add(p);
    Node* x = Add(root);
    Node* xChild = Add(x);
    // The children of p were f, g, h. Now x stands where f stood and f goes to the end, while x
    // keeps its own child.
    ASSERT_TRUE(tree_.MoveNode(p, x));
    EXPECT_EQ(Children(p), (Nodes{x, g, h, f}));
    EXPECT_EQ(Children(root), (Nodes{p}));
    EXPECT_EQ(Children(x), (Nodes{xChild}));

    EXPECT_FALSE(tree_.MoveNode(p, x));       // already a child
    EXPECT_FALSE(tree_.MoveNode(x, x));       // under itself
    EXPECT_FALSE(tree_.MoveNode(xChild, p));  // under its own descendant
    EXPECT_FALSE(tree_.MoveNode(nullptr, x));
    // An only child leaves its parent without children; the index forms move the same way.
    ASSERT_TRUE(tree_.MoveNode(root->me, xChild->me));
    EXPECT_EQ(x->down, -1);
    EXPECT_EQ(Children(root), (Nodes{xChild, p}));
    // The cast picks the overload that takes a parent index and a node pointer. Since f was the
    // last child of p, the rest keep their order.
    ASSERT_TRUE(tree_.MoveNode(x->me, static_cast<CXTreeNode*>(f)));
    EXPECT_EQ(Children(x), (Nodes{f}));
    EXPECT_EQ(Children(p), (Nodes{x, g, h}));
    EXPECT_TRUE(tree_.Validate());
}

TEST_F(TreeTest, SwapSiblingsExchangesNeighbours) {
    Node* root = Add(nullptr);
    Node* a = Add(root);
    Node* b = Add(root);
    Node* c = Add(root);
    // The first argument ends up directly after the second: a after b turns a, b, c into b, a, c.
    ASSERT_TRUE(tree_.SwapSiblings(a, b, false));
    EXPECT_EQ(Children(root), (Nodes{b, a, c}));
    ASSERT_TRUE(tree_.SwapSiblings(a, c, false));
    EXPECT_EQ(Children(root), (Nodes{b, c, a}));
    // Placing c after a turns b, c, a into the ring b, a, c. The flag then makes the second
    // argument the first child, so the same ring is read as a, c, b.
    ASSERT_TRUE(tree_.SwapSiblings(c, a, true));
    EXPECT_EQ(Children(root), (Nodes{a, c, b}));
    // Already following: only the flag acts.
    ASSERT_TRUE(tree_.SwapSiblings(c, a, true));
    EXPECT_EQ(Children(root), (Nodes{a, c, b}));

    Node* other = Add(a);
    // The two nodes have different parents, so they share no ring.
    EXPECT_FALSE(tree_.SwapSiblings(other, b, false));
    Node* root2 = Add(nullptr);
    // Roots are not siblings even though both have -1 as parent, and the refusal leaves their
    // links as they were.
    EXPECT_FALSE(tree_.SwapSiblings(root, root2, false));
    EXPECT_EQ(root->next, root->me);
    EXPECT_TRUE(tree_.Validate());
}

TEST_F(TreeTest, SwapNodesExchangesPlacesWithTheirChildren) {
    Node* root = Add(nullptr);
    Node* p = Add(root);
    Node* q = Add(root);
    Node* a = Add(p);
    Node* a2 = Add(p);
    Node* b = Add(q);
    Node* bChild = Add(b);
    // Children stay with the place, not with the node: a moves to the place of b and receives
    // bChild, while b takes the place of a, which had no children.
    ASSERT_TRUE(tree_.SwapNodes(a, b));
    EXPECT_EQ(Children(p), (Nodes{b, a2}));
    EXPECT_EQ(Children(q), (Nodes{a}));
    EXPECT_EQ(Children(b), (Nodes{}));
    EXPECT_EQ(Children(a), (Nodes{bChild}));

    // Neighbours in one ring, in both directions.
    Node* c = Add(root);
    ASSERT_TRUE(tree_.SwapNodes(q, c));
    EXPECT_EQ(Children(root), (Nodes{p, c, q}));
    // In p, c, q the last and the first are neighbours too, because the ring closes between them.
    // The parent's down link must follow to q.
    ASSERT_TRUE(tree_.SwapNodes(q, p));
    EXPECT_EQ(Children(root), (Nodes{q, c, p}));
    ASSERT_TRUE(tree_.SwapNodes(q, c));
    EXPECT_EQ(Children(root), (Nodes{c, q, p}));

    EXPECT_TRUE(tree_.SwapNodes(a, a));
    EXPECT_FALSE(tree_.SwapNodes(root, a));  // an ancestor
    // At this point q holds a, and a holds bChild, so q is an ancestor here as well.
    EXPECT_FALSE(tree_.SwapNodes(bChild, q));
    EXPECT_TRUE(tree_.Validate());
}

TEST_F(TreeTest, DeleteNodeLiftsChildrenOrTakesTheSubtree) {
    Node* root = Add(nullptr);
    Node* n = Add(root);
    Node* sibling = Add(root);
    Node* c1 = Add(n);
    Node* c2 = Add(n);
    Add(c2);
    // Starting from n, sibling, lifting c1 gives c1, sibling, n; lifting c2 gives c2, sibling, n,
    // c1. Only then is n taken out.
    ASSERT_TRUE(tree_.DeleteNode(n->me, false));
    // Each child became the parent's first child at its turn, the former first going last.
    EXPECT_EQ(Children(root), (Nodes{c2, sibling, c1}));
    EXPECT_EQ(tree_.GetCounter().Count(kTypeA), 5);
    EXPECT_EQ(Node::live, 5);

    // With the flag set, c2 goes together with its child, leaving root, sibling and c1.
    ASSERT_TRUE(tree_.DeleteNode(c2->me, true));
    EXPECT_EQ(Node::live, 3);
    EXPECT_EQ(Children(root), (Nodes{sibling, c1}));
    // A root without subtree flag goes with its subtree.
    ASSERT_TRUE(tree_.DeleteNode(root->me, false));
    EXPECT_EQ(Node::live, 0);
    EXPECT_EQ(tree_.GetCounter().Count(kTypeA), 0);
    // Deleting every node frees the slots but does not shrink the tree.
    EXPECT_EQ(tree_.GetFreeCount(), tree_.GetSize());

    EXPECT_FALSE(tree_.DeleteNode(0, true)); // a free slot
    EXPECT_FALSE(tree_.DeleteNode(-4, true));
    // A refused deletion writes a dump of the tree to the report, which is why its closing line
    // comes last.
    const auto lines = Report();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Tree Dump end");
}

TEST_F(TreeTest, DeepSubtreesAreDeletedWithoutRecursion) {
    CXTreeNode* parent = Add(nullptr);
    // Each node is the only child of the one before, so the tree is 200001 levels deep. One stack
    // frame per level could exhaust the stack.
    for (int i = 0; i < 200000; ++i)
        parent = Add(parent);
    ASSERT_TRUE(tree_.DeleteNode(0, true));
    EXPECT_EQ(Node::live, 0);
}

TEST_F(TreeTest, DumpShowsEveryLinkAndNamesBadOnes) {
    Node* root = Add(nullptr);
    Node* a = Add(root);
    Node* b = Add(root);
    ASSERT_TRUE(tree_.RemoveLeaf(b->me));
    a->next = 2; // the freed slot
    EXPECT_FALSE(tree_.Validate());
    // The error line follows the node whose link is bad, and a free slot is shown as NULL. The
    // prev link of a is right, since it was left as an only child.
    const std::vector<std::string> expected{
        "",
        "Tree Dump begin",
        "  0. up:-1 down:1 next:0 prev:0 me:0",
        "  1. up:0 down:-1 next:2 prev:1 me:1",
        "Error: Invalid NEXT index!",
        "  2. NULL",
        "Tree Dump end",
    };
    EXPECT_EQ(Report(), expected);
    // An only child has to name itself as next; with that restored the same tree passes again.
    a->next = 1;
    EXPECT_TRUE(tree_.Validate());
}

// A stored tree is read back slot by slot; links come from the data and may be wrong.
TEST_F(TreeTest, TreesReadBackSlotBySlot) {
    CXTree& t = tree_;
    // SetNode stores a node without linking it, so the test fills in every link itself, as reading
    // from data would.
    Node* n0 = new Node;
    n0->me = 0;
    n0->next = n0->prev = 0;
    n0->down = 2;
    Node* n2 = new Node(kTypeB);
    n2->me = 2;
    n2->up = 0;
    n2->next = n2->prev = 2;
    // Storing at 2 makes the tree three slots long, with 0 and 1 free; slots may be filled in any
    // order.
    ASSERT_TRUE(t.SetNode(2, n2));
    EXPECT_EQ(t.GetFreeCount(), 2);
    ASSERT_TRUE(t.SetNode(0, n0));
    // A null node leaves the slot free but counts as a successful read.
    ASSERT_TRUE(t.SetNode(1, nullptr));
    EXPECT_EQ(t.GetFreeCount(), 1);
    EXPECT_EQ(t.FindFreeSlot(), 1);
    EXPECT_EQ(t.GetCounter().Count(kTypeB), 1);
    EXPECT_TRUE(t.Validate());
    EXPECT_FALSE(t.SetNode(-1, nullptr));
    EXPECT_FALSE(t.SetNode(1, n2)); // already held at 2

    // Replacing a node deletes the one that held the slot.
    Node* other = new Node;
    other->me = 2;
    other->up = 0;
    other->next = other->prev = 2;
    // From here n2 has been deleted and must not be used; only n0 and other are alive, and type B
    // drops out of the counter.
    ASSERT_TRUE(t.SetNode(2, other));
    EXPECT_EQ(t.GetCounter().Count(kTypeB), 0);
    EXPECT_EQ(Node::live, 2);

    // A child ring that never closes, and one that leads back to the root: refused, no crash.
    other->next = 5;
    // Index 5 is beyond the three slots, and down leads from the child back up to the root.
    other->down = 0;
    EXPECT_FALSE(t.DeleteNode(0, true));
    EXPECT_FALSE(t.RemoveLeaf(2));
    // The ring is closed again, but the descent would still reach the root a second time. The tree
    // is refused before the first node is deleted, so both stay alive.
    other->next = 2;
    EXPECT_FALSE(t.DeleteNode(0, true));
    EXPECT_EQ(Node::live, 2);
    other->down = -1;
    EXPECT_TRUE(t.DeleteNode(0, true));
}

TEST_F(TreeTest, StreamableNodesStoreTheirFiveLinks) {
    CXStreamableTreeNode written;
    written.up = 1;
    written.down = -1;
    written.next = 3;
    written.prev = 4;
    written.me = 5;
    EXPECT_EQ(written.GetNodeType(), 0x4358534E); // 'CXSN'
    CXStream stream;
    written.WriteLinks(stream);
    // Five links of 4 bytes each.
    EXPECT_EQ(stream.GetDataLength(), 20);

    CXStreamableTreeNode read;
    read.ReadLinks(stream);
    EXPECT_EQ(read.up, 1);
    EXPECT_EQ(read.down, -1);
    EXPECT_EQ(read.next, 3);
    EXPECT_EQ(read.prev, 4);
    EXPECT_EQ(read.me, 5);

    // Data that ends inside the links leaves the node as it was.
    CXStream shortStream;
    // Only 8 of the 20 bytes are there. Two links could be read before the data ends, so none may
    // be stored until all five have arrived.
    shortStream << int32_t(7) << int32_t(7);
    CXStreamableTreeNode untouched;
    EXPECT_THROW(untouched.ReadLinks(shortStream), ExceptionCXStream);
    EXPECT_EQ(untouched.up, -1);
    EXPECT_EQ(untouched.me, -1);
}

} // namespace
