// CXTree: adding, moving, swapping and removing nodes by index, the link check and the dump.
#include "foundation/CXTree.h"

#include "foundation/CXMessageLog.h"
#include "foundation/CXStream.h"
#include "foundation/CXString.h"

namespace {

// Bits that BadLinks combines into one mask, so a single node can report several faults at once: a
// bad up link with a bad me gives 1 + 16 = 17, which Dump takes apart again.
enum BadLink : int32_t {
    kBadUp = 1,
    kBadDown = 2,
    kBadNext = 4,
    kBadPrev = 8,
    kBadMe = 16,
};

} // namespace

// ---- CXStreamableTreeNode ----------------------------------------------------------------------------------

void CXStreamableTreeNode::ReadLinks(CXStream& stream) {
    // The order up, down, next, prev, me has to stay the same as in WriteLinks, or stored trees
    // come back with their links mixed up.
    int32_t links[5];
    for (int32_t& link : links)
        stream >> link;
    up = links[0];
    down = links[1];
    next = links[2];
    prev = links[3];
    me = links[4];
}

void CXStreamableTreeNode::WriteLinks(CXStream& stream) const {
    stream << up << down << next << prev << me;
}

// ---- CXTreeObjectCounter -----------------------------------------------------------------------------------

int32_t CXTreeObjectCounter::IndexOf(int32_t code) const {
    for (int32_t i = 0; i < entries_.GetCount(); ++i)
        if (entries_.At(i).code == code)
            return i;
    return -1;
}

int32_t CXTreeObjectCounter::Count(int32_t code) const {
    const int32_t i = IndexOf(code);
    return i < 0 ? 0 : entries_.At(i).count;
}

// Returns the count from before the call: the first object of a code gets 0, the second 1.
int32_t CXTreeObjectCounter::Increment(int32_t code) {
    const int32_t i = IndexOf(code);
    if (i < 0) {
        entries_.Push(Entry{code, 1});
        return 0;
    }
    return entries_.At(i).count++;
}

// Also returns the count from before the call, and 0 for an unknown code. The entry stays in the
// list when its count reaches 0.
int32_t CXTreeObjectCounter::Decrement(int32_t code) {
    const int32_t i = IndexOf(code);
    if (i < 0)
        return 0;
    return entries_.At(i).count--;
}

// ---- CXTree ------------------------------------------------------------------------------------------------

CXTree::CXTree() {
    // An access outside the table answers a null slot.
    nodes_.SetFill(nullptr);
}

// The tree owns its nodes: whatever still sits in the table is deleted here.
CXTree::~CXTree() { RemoveAll(); }

void CXTree::RemoveAll() { RemoveAll({}, 0); }

// Deletes slot by slot without unlinking, since no link outlives the call. The step runs between
// nodes and counts slots, free ones included: with 250 slots and nodesPerStep 100 it is called
// before slots 100 and 200. An empty function or a nodesPerStep of 0 turns it off.
void CXTree::RemoveAll(const std::function<void()>& step, int32_t nodesPerStep) {
    for (int32_t i = 0; i < nodes_.GetCount(); ++i) {
        if (step && nodesPerStep > 0 && i > 0 && i % nodesPerStep == 0)
            step();
        delete nodes_.At(i);
        nodes_.At(i) = nullptr;
    }
    nodes_.Clear();
    counter_.Clear();
    freeCount_ = 0;
}

// Finds the lowest free slot, so the index of a removed node is used again. freeCount_ must match
// the number of null slots: at 0 the scan is skipped and the caller grows the table instead.
int32_t CXTree::FindFreeSlot() const {
    if (freeCount_ == 0)
        return -1;
    for (int32_t i = 0; i < nodes_.GetCount(); ++i)
        if (!nodes_.At(i))
            return i;
    return -1;
}

// Adds node as the last child of parent, or as a root alone in its ring when parent is null. When
// null is returned the node was neither linked nor deleted, so it still belongs to the caller.
CXTreeNode* CXTree::AddNode(CXTreeNode* parent, CXTreeNode* node) {
    if (!node || (parent && !IsInTree(parent)) || IsInTree(node))
        return nullptr;
    int32_t slot = FindFreeSlot();
    if (slot >= 0) {
        nodes_.At(slot) = node;
        --freeCount_;
    } else {
        slot = nodes_.GetCount();
        nodes_.Push(node);
        // The count shows whether Push really added a slot; the links are still untouched at this
        // point.
        if (nodes_.GetCount() != slot + 1)
            return nullptr;
    }
    node->me = slot;
    node->down = -1;
    if (parent) {
        // Siblings form a closed ring and parent->down names the first, so first->prev is the last
        // one. Linking between those two appends without walking the ring: children 4, 7 and a new
        // 9 give 4, 7, 9, with down still 4.
        CXTreeNode* first = GetNode(parent->down);
        CXTreeNode* last = first ? GetNode(first->prev) : nullptr;
        if (first && last) {
            node->next = first->me;
            node->prev = last->me;
            first->prev = slot;
            last->next = slot;
        } else {
            node->next = node->prev = slot;
            parent->down = slot;
        }
        node->up = parent->me;
    } else {
        node->up = -1;
        node->next = node->prev = slot;
    }
    counter_.Increment(node->GetNodeType());
    return node;
}

// Puts node into a given slot, deleting a different node already there; null just empties the
// slot. Only the table and the counts change: neither the links of node nor those of its
// neighbours are adjusted, so they have to fit already. A node of this tree is accepted only for
// its own slot.
bool CXTree::SetNode(int32_t index, CXTreeNode* node) {
    if (index < 0 || index >= nodes_.GetCapacityLimit() || (IsInTree(node) && node->me != index))
        return false;
    const int32_t size = nodes_.GetCount();
    if (index >= size) {
        // Reading past the end extends the table only while auto-grow is on, so it is switched on
        // for this one access and then put back as it was.
        const bool autoGrow = nodes_.IsAutoGrow();
        nodes_.SetAutoGrow(true);
        nodes_.Get(index);
        nodes_.SetAutoGrow(autoGrow);
        if (nodes_.GetCount() != index + 1)
            return false;
        // The new slots are null (the fill element) and free.
        freeCount_ += index + 1 - size;
    }
    CXTreeNode*& slot = nodes_.At(index);
    // This must come before the delete below, which would otherwise destroy the very node that is
    // to be stored.
    if (slot == node)
        return true;
    if (slot) {
        counter_.Decrement(slot->GetNodeType());
        delete slot;
        slot = nullptr;
        ++freeCount_;
    }
    if (node) {
        slot = node;
        --freeCount_;
        counter_.Increment(node->GetNodeType());
    }
    return true;
}

bool CXTree::IsLeaf(int32_t index) const {
    const CXTreeNode* node = GetNode(index);
    return node && node->down == -1;
}

// A node counts as its own ancestor here, which is why MoveNode and SwapNodes need no separate
// test for that case.
bool CXTree::IsAncestor(const CXTreeNode* ancestor, const CXTreeNode* node) const {
    // Bounded by the table size so that a cycle of up links in a damaged tree ends.
    int32_t steps = nodes_.GetCount();
    for (const CXTreeNode* x = node; x && steps-- >= 0; x = GetNode(x->up))
        if (x == ancestor)
            return true;
    return false;
}

// Appends the child indexes in ring order, starting at down: down 4 with the ring 4, 7, 5 gives 4,
// 7, 5. On failure the children found so far remain in the array. badIndex is written only for a
// link to an empty slot, not for a ring that fails to close, so callers preset it to -1 to tell
// the two apart.
bool CXTree::CollectChildren(const CXTreeNode* node, CXPagedArray<int32_t>& children, int32_t* badIndex) const {
    if (node->down == -1)
        return true;
    int32_t index = node->down;
    // A sound ring has no more members than the table has slots, so this bound ends the walk when
    // next links circle without coming back to the first child.
    for (int32_t steps = nodes_.GetCount(); steps > 0; --steps) {
        const CXTreeNode* child = GetNode(index);
        if (!child) {
            if (badIndex)
                *badIndex = index;
            return false;
        }
        children.Push(index);
        index = child->next;
        if (index == node->down)
            return true;
    }
    return false; // the ring does not close
}

// Takes node out of its sibling ring and leaves it alone in a ring of its own. Both neighbours
// must exist, which callers check first. node->up still names the old parent afterwards, so the
// caller has to set it or delete the node.
void CXTree::Unlink(CXTreeNode* node) {
    CXTreeNode* parent = GetNode(node->up);
    if (node->next != node->me) {
        GetNode(node->prev)->next = node->next;
        GetNode(node->next)->prev = node->prev;
        if (parent && parent->down == node->me)
            parent->down = node->next;
    } else if (parent) {
        parent->down = -1;
    }
    node->next = node->prev = node->me;
}

// Refuses a new parent inside the subtree of node, because that would cut the subtree off into a
// cycle of up links.
bool CXTree::MoveNode(CXTreeNode* newParent, CXTreeNode* node) {
    if (!IsInTree(newParent) || !IsInTree(node) || IsAncestor(node, newParent))
        return false;
    return MoveNodeOutsideItsSubtree(newParent, node);
}

// Does the move without the walk up the tree, so the caller must know that newParent does not lie
// below node. A node that is already a child of newParent is refused, and its position stays.
bool CXTree::MoveNodeOutsideItsSubtree(CXTreeNode* newParent, CXTreeNode* node) {
    if (!IsInTree(newParent) || !IsInTree(node) || node == newParent || node->up == newParent->me)
        return false;
    // Every link needed later is checked before Unlink, so a refused move leaves the tree
    // unchanged.
    if (node->next != node->me && (!GetNode(node->next) || !GetNode(node->prev)))
        return false;
    CXTreeNode* first = GetNode(newParent->down);
    if (newParent->down != -1 && (!first || !GetNode(first->next)))
        return false;
    Unlink(node);
    // The node goes between the first child and the second and then becomes the first itself,
    // which puts the former first child last: A, B, C and a moved N give N, B, C, A.
    if (first) {
        node->next = first->next;
        node->prev = first->me;
        GetNode(first->next)->prev = node->me;
        first->next = node->me;
    }
    newParent->down = node->me;
    node->up = newParent->me;
    return true;
}

bool CXTree::MoveNode(int32_t newParent, int32_t node) { return MoveNode(GetNode(newParent), GetNode(node)); }

bool CXTree::MoveNode(int32_t newParent, CXTreeNode* node) { return MoveNode(GetNode(newParent), node); }

// Takes a out of the ring and puts it back directly behind b: a, b, c becomes b, a, c. The parent
// then starts with b if a was first or makeFirst is set.
bool CXTree::SwapSiblings(CXTreeNode* a, CXTreeNode* b, bool makeFirst) {
    if (!IsInTree(a) || !IsInTree(b) || a->up != b->up)
        return false;
    CXTreeNode* parent = GetNode(a->up);
    // Roots are each alone in their ring; linking two would join them.
    if (!parent)
        return false;
    if (a == b)
        return true;
    CXTreeNode* aPrev = GetNode(a->prev);
    CXTreeNode* aNext = GetNode(a->next);
    CXTreeNode* bNext = GetNode(b->next);
    if (!aPrev || !aNext || !bNext)
        return false;
    const bool wasFirst = parent->down == a->me;
    // When a already follows b the ring stays as it is. In a ring of just two that is always so,
    // and only the parent's down decides which comes first.
    if (a->prev != b->me) {
        aPrev->next = a->next;
        aNext->prev = a->prev;
        bNext = GetNode(b->next); // a may have been b's next
        a->next = b->next;
        a->prev = b->me;
        bNext->prev = a->me;
        b->next = a->me;
    }
    if (wasFirst || makeFirst)
        parent->down = b->me;
    return true;
}

// Exchanges the places of two nodes in the tree. Each takes over the parent, siblings and children
// of the other, while its own slot and index stay the same, so indexes held elsewhere still name
// the same node.
bool CXTree::SwapNodes(CXTreeNode* a, CXTreeNode* b) {
    if (!IsInTree(a) || !IsInTree(b))
        return false;
    if (a == b)
        return true;
    // If one were above the other, taking over its links would make a node its own parent or
    // child.
    if (IsAncestor(a, b) || IsAncestor(b, a))
        return false;
    for (const CXTreeNode* x : {a, b})
        if ((x->up != -1 && !GetNode(x->up)) || (x->down != -1 && !GetNode(x->down)) || !GetNode(x->next) ||
            !GetNode(x->prev))
            return false;
    // Both child lists are collected before any link changes, because afterwards the down links
    // already lead to the other's children.
    CXPagedArray<int32_t> aChildren, bChildren;
    if (!CollectChildren(a, aChildren) || !CollectChildren(b, bChildren))
        return false;

    struct Links {
        int32_t up, down, next, prev;
    };
    const Links oldA{a->up, a->down, a->next, a->prev};
    const Links oldB{b->up, b->down, b->next, b->prev};
    // A ring link that named one of the two names the other afterwards: neighbours stay neighbours and a
    // node alone in its ring stays alone.
    const int32_t meA = a->me, meB = b->me;
    // Example with the ring 1, 2, 3 and a = 1, b = 2: b had next 3 and prev 1, so a gets next 3
    // and prev 2; b gets next 1 and prev 3. The ring is then 2, 1, 3.
    auto swapped = [meA, meB](int32_t link) { return link == meA ? meB : link == meB ? meA : link; };
    a->up = oldB.up;
    a->down = oldB.down;
    a->next = swapped(oldB.next);
    a->prev = swapped(oldB.prev);
    b->up = oldA.up;
    b->down = oldA.down;
    b->next = swapped(oldA.next);
    b->prev = swapped(oldA.prev);

    CXTreeNode* parentA = GetNode(oldA.up);
    CXTreeNode* parentB = GetNode(oldB.up);
    // Under a shared parent only one of the two tests may act; run one after the other, the second
    // would undo the first.
    if (parentA == parentB) {
        if (parentA && parentA->down == a->me)
            parentA->down = b->me;
        else if (parentA && parentA->down == b->me)
            parentA->down = a->me;
    } else {
        if (parentA && parentA->down == a->me)
            parentA->down = b->me;
        if (parentB && parentB->down == b->me)
            parentB->down = a->me;
    }

    // a now holds b's former children and b a's.
    for (int32_t i = 0; i < bChildren.GetCount(); ++i)
        GetNode(bChildren.At(i))->up = a->me;
    for (int32_t i = 0; i < aChildren.GetCount(); ++i)
        GetNode(aChildren.At(i))->up = b->me;
    // The outer neighbours still point at the old occupant and are turned to the new one. Where
    // the neighbour is the other swapped node, its links are already right.
    for (CXTreeNode* x : {a, b}) {
        const CXTreeNode* them = x == a ? b : a;
        if (x->next != them->me)
            GetNode(x->next)->prev = x->me;
        if (x->prev != them->me)
            GetNode(x->prev)->next = x->me;
    }
    return true;
}

// Deletes a node without children and frees its slot. Nothing moves up to fill it, so the indexes
// of other nodes stay valid.
bool CXTree::RemoveLeaf(int32_t index) {
    CXTreeNode* node = GetNode(index);
    if (!node || node->down != -1)
        return false;
    if (node->next != node->me && (!GetNode(node->next) || !GetNode(node->prev)))
        return false;
    Unlink(node);
    // The type has to be asked for before the node is deleted.
    counter_.Decrement(node->GetNodeType());
    delete node;
    nodes_.At(index) = nullptr;
    ++freeCount_;
    return true;
}

// Removes a node. Without withSubtree its children go to its parent; a root has no parent to take
// them, so its subtree is deleted with it in either case.
bool CXTree::DeleteNode(int32_t index, bool withSubtree) {
    CXTreeNode* node = GetNode(index);
    if (!node) {
        LogInvalidIndex(index);
        Dump();
        return false;
    }
    if (node->down != -1) {
        CXTreeNode* parent = GetNode(node->up);
        if (!withSubtree && node->up != -1 && !parent) {
            LogInvalidIndex(node->up);
            Dump();
            return false;
        }
        if (!withSubtree && parent) {
            // The list is taken first because each move changes the ring being read. Every moved
            // child becomes the parent's first: P with N, X, where N has 1 and 2, ends as 2, X, 1
            // once N is gone.
            CXPagedArray<int32_t> children;
            int32_t badIndex = -1;
            if (!CollectChildren(node, children, &badIndex)) {
                if (badIndex != -1)
                    LogInvalidIndex(badIndex);
                Dump();
                return false;
            }
            for (int32_t i = 0; i < children.GetCount(); ++i)
                MoveNode(parent, GetNode(children.At(i)));
        } else {
            // The subtree in pre-order, removed from the end so that every node is a leaf at its turn; no
            // recursion, so a deep tree read from a file cannot exhaust the stack.
            CXPagedArray<int32_t> order;
            order.Push(index);
            // The list grows while it is walked, level by level: 5 with children 6 and 7, and 8
            // below 6, gives 5, 6, 7, 8. Parents stand before their children, so removal runs 8,
            // 7, 6 and leaves 5 to the last line.
            for (int32_t k = 0; k < order.GetCount() && order.GetCount() <= nodes_.GetCount(); ++k) {
                int32_t badIndex = -1;
                if (!CollectChildren(GetNode(order.At(k)), order, &badIndex)) {
                    if (badIndex != -1)
                        LogInvalidIndex(badIndex);
                    Dump();
                    return false;
                }
            }
            if (order.GetCount() > nodes_.GetCount()) {
                Dump(); // a child ring leads back up: not a tree
                return false;
            }
            for (int32_t k = order.GetCount() - 1; k > 0; --k)
                RemoveLeaf(order.At(k));
        }
    }
    // The leaf test fails if some child could not be moved or removed, and the node is then kept.
    return IsLeaf(index) && RemoveLeaf(index);
}

// Tests only that each link is -1 or names an occupied slot, and that me equals the slot's index.
// Whether neighbours point back at each other is not tested. An empty slot gives 0.
int32_t CXTree::BadLinks(int32_t index) const {
    const CXTreeNode* node = GetNode(index);
    if (!node)
        return 0;
    auto bad = [this](int32_t link) { return link != -1 && !GetNode(link); };
    int32_t flags = 0;
    if (bad(node->up))
        flags |= kBadUp;
    if (bad(node->down))
        flags |= kBadDown;
    if (bad(node->next))
        flags |= kBadNext;
    if (bad(node->prev))
        flags |= kBadPrev;
    if (node->me != index)
        flags |= kBadMe;
    return flags;
}

// Stops at the first slot with a bad link, after dumping the whole tree to the log.
bool CXTree::Validate() const {
    for (int32_t i = 0; i < nodes_.GetCount(); ++i) {
        if (BadLinks(i) != 0) {
            Dump();
            return false;
        }
    }
    return true;
}

void CXTree::LogInvalidIndex(int32_t index) const {
    gMessageLog.Append("Error - Invalid node index:").AppendInt(index).Append("\n");
}

void CXTree::Dump() const {
    gMessageLog.Append("\nTree Dump begin\n");
    CXString details;
    for (int32_t i = 0; i < nodes_.GetCount(); ++i) {
        const CXTreeNode* node = GetNode(i);
        if (!node) {
            gMessageLog.Append("  ").AppendInt(i).Append(". NULL\n");
            continue;
        }
        gMessageLog.Append("  ").AppendInt(i).Append(".");
        gMessageLog.Append(" up:").AppendInt(node->up).Append(" down:").AppendInt(node->down);
        gMessageLog.Append(" next:").AppendInt(node->next).Append(" prev:").AppendInt(node->prev);
        gMessageLog.Append(" me:").AppendInt(node->me).Append("\n");
        const int32_t bad = BadLinks(i);
        if (bad & kBadUp)
            gMessageLog.Append("Error: Invalid UP index!\n");
        if (bad & kBadDown)
            gMessageLog.Append("Error: Invalid DOWN index!\n");
        if (bad & kBadNext)
            gMessageLog.Append("Error: Invalid NEXT index!\n");
        if (bad & kBadPrev)
            gMessageLog.Append("Error: Invalid PREV index!\n");
        if (bad & kBadMe)
            gMessageLog.Append("Error: Invalid ME index!\n");
        // The same string serves all nodes, so it is emptied before each one adds its own details.
        details.Clear();
        node->AppendDumpDetails(details);
        if (!details.IsEmpty())
            gMessageLog.Append(details).Append("\n");
    }
    gMessageLog.Append("Tree Dump end\n");
}
