// CXTree: a tree of node objects held in one table and linked by table index; its node classes and counter.
#pragma once

#include "foundation/CXPagedArray.h"

#include <cstdint>
#include <functional>

class CXString;
class CXStream;

// A node of a CXTree. The children of a node form a ring through next and prev; the parent's down names the
// first child and the first child's prev the last. A node without siblings (every root among them) has
// next = prev = me. Links are table indices, -1 for none, so a tree can be stored and read back link for link.
class CXTreeNode {
public:
    CXTreeNode() = default;
    virtual ~CXTreeNode() = default;
    // A four-character type code, first character in the high byte.
    virtual int32_t GetNodeType() const = 0;
    // Node classes with more to show in a tree dump append it here (" Name:" ...); the default adds nothing.
    virtual void AppendDumpDetails(CXString& /*text*/) const {}

    int32_t up = -1;   // the parent; -1 for a root
    int32_t down = -1; // the first child; -1 for a leaf
    int32_t next = -1; // the next sibling in the parent's ring
    int32_t prev = -1; // the previous sibling in that ring
    int32_t me = -1;   // the node's own index in the table
};

// Four-character code as a 32-bit value, first character in the high byte.
constexpr int32_t CXFourCharCode(char a, char b, char c, char d) {
    return int32_t((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
                   uint32_t(uint8_t(d)));
}

// A node that is stored with its tree: the five links as 32-bit values in the order up, down, next, prev,
// me. Derived classes read and write their own data after the links. Stream failures propagate as
// ExceptionCXStream; a failed read leaves the links as they were.
class CXStreamableTreeNode : public CXTreeNode {
public:
    static constexpr int32_t kNodeType = CXFourCharCode('C', 'X', 'S', 'N');

    int32_t GetNodeType() const override { return kNodeType; }
    virtual void ReadLinks(CXStream& stream);
    virtual void WriteLinks(CXStream& stream) const;
};

// The number of nodes of each type code in a tree.
class CXTreeObjectCounter {
public:
    struct Entry {
        int32_t code = 0;
        int32_t count = 0;
    };

    virtual ~CXTreeObjectCounter() = default;

    int32_t IndexOf(int32_t code) const;
    int32_t Count(int32_t code) const;
    // Both answer the count before the change. Decrement of an absent code answers 0 and changes nothing.
    int32_t Increment(int32_t code);
    int32_t Decrement(int32_t code);
    void Clear() { entries_.Clear(); }

private:
    CXPagedArray<Entry> entries_;
};

// The tree owns its nodes from AddNode or SetNode on and deletes them through their virtual destructor.
// Nodes never move in the table: an index stays valid for the life of its node, and a freed index is
// reused by the next added node. Structural operations answer false and change nothing when refused;
// they also refuse to follow links that name no node, so a damaged tree read back from storage is not
// made worse (Validate finds such links).
class CXTree {
public:
    CXTree();
    virtual ~CXTree();
    CXTree(const CXTree&) = delete;
    CXTree& operator=(const CXTree&) = delete;

    void RemoveAll();
    // The same, calling `step` after every `nodesPerStep` nodes deleted (a large tree takes seconds to let go).
    void RemoveAll(const std::function<void()>& step, int32_t nodesPerStep);
    // Adds node under parent (a root when parent is null) and answers it. Null, and the tree keeps nothing,
    // for a null node, a parent that is not in this tree, or a table that cannot grow.
    CXTreeNode* AddNode(CXTreeNode* parent, CXTreeNode* node);
    // Puts node (or nothing) into slot index, growing the table as needed; the links are the node's own
    // (a stored tree is read back this way). A node that held the slot is deleted.
    bool SetNode(int32_t index, CXTreeNode* node);
    int32_t FindFreeSlot() const;

    bool IsValidIndex(int32_t index) const { return index >= 0 && index < nodes_.GetCount(); }
    bool IsFree(int32_t index) const { return nodes_.At(index) == nullptr; }
    bool IsLeaf(int32_t index) const;
    // The node at index; null for a free slot or an index outside the table.
    CXTreeNode* GetNode(int32_t index) const { return nodes_.At(index); }
    CXTreeNode* GetUp(const CXTreeNode* node) const { return node ? GetNode(node->up) : nullptr; }
    CXTreeNode* GetDown(const CXTreeNode* node) const { return node ? GetNode(node->down) : nullptr; }
    CXTreeNode* GetNext(const CXTreeNode* node) const { return node ? GetNode(node->next) : nullptr; }
    CXTreeNode* GetPrev(const CXTreeNode* node) const { return node ? GetNode(node->prev) : nullptr; }

    // Moves node with its subtree under newParent, as its first child; the former first child becomes the
    // last. Refused when node is already a child of newParent, or newParent is node or lies below it.
    bool MoveNode(CXTreeNode* newParent, CXTreeNode* node);
    bool MoveNode(int32_t newParent, int32_t node);
    bool MoveNode(int32_t newParent, CXTreeNode* node);
    // MoveNode for a caller that knows newParent does not lie below node (or is node), which MoveNode finds
    // out by walking up from newParent: a caller moving many nodes of a deep tree keeps that knowledge
    // itself.
    bool MoveNodeOutsideItsSubtree(CXTreeNode* newParent, CXTreeNode* node);
    // Links a after b in their parent's ring (nothing when a already follows b); the parent's down becomes
    // b when a was the first child or makeFirst is set. Adjacent siblings are so exchanged. Refused for
    // nodes of different parents and for roots.
    bool SwapSiblings(CXTreeNode* a, CXTreeNode* b, bool makeFirst);
    // Exchanges the places of two nodes neither of which is an ancestor of the other.
    bool SwapNodes(CXTreeNode* a, CXTreeNode* b);
    bool RemoveLeaf(int32_t index);
    // Deletes the node at index. Without withSubtree its children move up to its parent (a root is
    // deleted with its subtree).
    bool DeleteNode(int32_t index, bool withSubtree);

    // Checks every link; on the first bad one dumps the tree to the report log and answers false.
    bool Validate() const;
    void Dump() const;

    int32_t GetSize() const { return nodes_.GetCount(); }
    int32_t GetFreeCount() const { return freeCount_; }
    const CXTreeObjectCounter& GetCounter() const { return counter_; }

private:
    // Bit flags of the links of slot index that fail the check.
    int32_t BadLinks(int32_t index) const;
    bool IsInTree(const CXTreeNode* node) const { return node && node->me >= 0 && GetNode(node->me) == node; }
    bool IsAncestor(const CXTreeNode* ancestor, const CXTreeNode* node) const;
    // Appends the children of node in ring order; false when the ring names an index that is not a node
    // (given in badIndex) or does not close.
    bool CollectChildren(const CXTreeNode* node, CXPagedArray<int32_t>& children, int32_t* badIndex = nullptr) const;
    // Takes node out of its parent's ring.
    void Unlink(CXTreeNode* node);
    void LogInvalidIndex(int32_t index) const;

    CXPagedArray<CXTreeNode*> nodes_;
    int32_t freeCount_ = 0;
    CXTreeObjectCounter counter_;
};
