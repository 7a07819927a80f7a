// ChainList<T>: the list under the profile and cut-vector lists of an extrusion. The first element lives in the
// list head, the others in a chain of heap nodes of the same type; a cursor remembers the last element visited
// so that walks forward or backward cost one step per element. An index out of range answers a spare element
// (a default T), never an error; an append whose allocation fails answers false and leaves the list unchanged.
#pragma once

#include <cstdint>
#include <new>

namespace geo {

template <class T>
class ChainList {
public:
    ChainList() = default;
    // A node holding one element.
    explicit ChainList(const T& element) : first_(element), count_(1), cursorIndex_(0), cursor_(this) {}
    ChainList(const ChainList& other) { Assign(other); }
    ChainList& operator=(const ChainList& other) {
        Assign(other);
        return *this;
    }
    virtual ~ChainList() { DeleteChain(); }

    // Forgets the chain without freeing it: only for a fresh list or after the chain was deleted.
    void Reset() {
        cursorIndex_ = -1;
        next_ = nullptr;
        previous_ = nullptr;
        last_ = nullptr;
        count_ = 0;
        cursor_ = nullptr;
    }

    T& Get(int32_t i) { return const_cast<T&>(static_cast<const ChainList&>(*this).Get(i)); }
    const T& Get(int32_t i) const {
        if (i < 0 || i >= count_)
            return spare_;
        if (i == 0)
            return first_;
        if (cursor_ && i == cursorIndex_ - 1 && cursor_->previous_)
            cursor_ = cursor_->previous_;
        else if (cursor_ && i == cursorIndex_ + 1 && cursor_->next_)
            cursor_ = cursor_->next_;
        else if (!cursor_ || i != cursorIndex_) {
            ChainList* node = next_;
            for (int32_t k = 1; k < i && node; ++k)
                node = node->next_;
            if (!node)
                return spare_;
            cursor_ = node;
        }
        cursorIndex_ = i;
        return cursor_->first_;
    }

    bool Add(const T& element) {
        if (count_ == 0) {
            first_ = element;
            cursor_ = this;
        } else if (!next_) {
            ChainList* node = new (std::nothrow) ChainList(element);
            if (!node)
                return false;
            node->previous_ = this;
            next_ = node;
            last_ = node;
            cursor_ = node;
        } else {
            if (!last_)
                return false;
            ChainList* node = new (std::nothrow) ChainList(element);
            if (!node)
                return false;
            node->previous_ = last_;
            last_->next_ = node;
            last_ = node;
            cursor_ = node;
        }
        cursorIndex_ = count_;
        ++count_;
        return true;
    }

    void Assign(const ChainList& other) {
        if (this == &other)
            return;
        DeleteChain();
        Reset();
        for (int32_t i = 0; i < other.count_; ++i)
            Add(other.Get(i));
    }

    int32_t GetCount() const { return count_; }

private:
    // Frees the nodes one after the other (not recursively, so long chains cannot exhaust the stack).
    void DeleteChain() {
        ChainList* node = next_;
        while (node) {
            ChainList* following = node->next_;
            node->next_ = nullptr;
            delete node;
            node = following;
        }
        next_ = nullptr;
        last_ = nullptr;
    }

    T first_{};
    T spare_{};
    ChainList* next_ = nullptr;
    ChainList* previous_ = nullptr;
    ChainList* last_ = nullptr;
    int32_t count_ = 0;
    mutable int32_t cursorIndex_ = -1;
    mutable ChainList* cursor_ = nullptr;
};

} // namespace geo
