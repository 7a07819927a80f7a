// Typed lists and their iterators over IfcAggregate: what T is (entity handle, select, value list select,
// string, real or integer value) decides only which creation, index read and current-member read is used.
#pragma once

#include "binding/IfcAggregate.h"
#include "binding/IfcAnyHandle.h"
#include "binding/IfcAnySelect.h"
#include "binding/IfcNullMarker.h"
#include "binding/IfcSimpleValues.h"

#include <type_traits>

template <class T>
class IfcTypedAggregate {
public:
    IfcTypedAggregate() : aggregate_(Create(false)) {}
    explicit IfcTypedAggregate(bool present) : aggregate_(Create(present)) {}
    // The marker means nothing here: the list starts absent, as from the default constructor.
    IfcTypedAggregate(const IfcNullMarker&) : aggregate_(Create(false)) {}
    IfcTypedAggregate(const IfcTypedAggregate& other) : aggregate_(other.aggregate_ ? other.aggregate_->Clone() : nullptr) {}
    // Adopts an aggregate (the generated getters hand over their result this way).
    explicit IfcTypedAggregate(IfcAggregate* aggregate) : aggregate_(aggregate) {}
    // Shares the other's list; a list that was released takes a clone of the other's aggregate.
    IfcTypedAggregate& operator=(const IfcTypedAggregate& other) {
        if (!aggregate_ && other.aggregate_)
            aggregate_ = other.aggregate_->Clone();
        else
            ShareFrom(other);
        return *this;
    }
    ~IfcTypedAggregate() { Release(); }

    // Both refer to the same toolkit list afterwards; acts only when both hold an aggregate.
    void ShareFrom(const IfcTypedAggregate& other) {
        if (aggregate_ && other.aggregate_ && aggregate_ != other.aggregate_)
            aggregate_->Assign(*other.aggregate_);
    }
    void Release() {
        if (aggregate_) {
            IfcAggregate::Release(aggregate_);
            aggregate_ = nullptr;
        }
    }

    T GetAt(int32_t index) const {
        T value;
        if (aggregate_)
            ReadAt(index, value);
        return value;
    }
    T operator[](int32_t index) const { return GetAt(index); }

    bool AddHandle(const IfcAnyHandle& handle) { return aggregate_ && aggregate_->AddHandle(handle); }
    bool AddHandleToSet(const IfcAnyHandle& handle) { return aggregate_ && aggregate_->AddHandleToSet(handle); }
    int32_t IsNonEmpty() const { return aggregate_ && aggregate_->GetMemberCount() > 0 ? kIfcTrue : kIfcFalse; }
    int32_t GetMemberCount() const { return aggregate_ ? aggregate_->GetMemberCount() : 0; }

    IfcAggregate* Aggregate() const { return aggregate_; }

private:
    static IfcAggregate* Create(bool present) {
        if constexpr (std::is_base_of_v<IfcAnyHandle, T>) {
            return IfcAggregate::NewHandleList(present);
        } else {
            T sample;
            if constexpr (std::is_base_of_v<IfcAnySelect, T>) {
                if constexpr (T::kValueList)
                    return IfcAggregate::NewValueList(sample, present);
                else
                    return IfcAggregate::NewSelectList(sample, present);
            } else if constexpr (std::is_base_of_v<IfcString, T>) {
                return IfcAggregate::NewStringList(sample, present);
            } else if constexpr (std::is_base_of_v<IfcReal, T>) {
                return IfcAggregate::NewRealList(sample, present);
            } else {
                static_assert(std::is_base_of_v<IfcInt, T>, "no list of this element type");
                return IfcAggregate::NewIntList(sample, present);
            }
        }
    }
    void ReadAt(int32_t index, T& value) const {
        if constexpr (std::is_base_of_v<IfcAnyHandle, T>)
            aggregate_->GetHandleAt(index, value);
        else if constexpr (std::is_base_of_v<IfcString, T>)
            aggregate_->GetStringAt(index, value);
        else if constexpr (std::is_base_of_v<IfcReal, T>)
            aggregate_->GetRealAt(index, value);
        else if constexpr (std::is_base_of_v<IfcInt, T>)
            aggregate_->GetIntAt(index, value);
        // Select members are read through an iterator only.
    }

    IfcAggregate* aggregate_;
};

template <class T>
class IfcTypedIterator {
public:
    explicit IfcTypedIterator(const IfcTypedAggregate<T>& list)
        : iterator_(list.Aggregate() ? IfcAggregateIterator::New(*list.Aggregate()) : nullptr) {}
    IfcTypedIterator(const IfcTypedIterator&) = delete;
    IfcTypedIterator& operator=(const IfcTypedIterator&) = delete;
    ~IfcTypedIterator() { Release(); }

    void Release() {
        if (iterator_) {
            IfcAggregateIterator::Delete(iterator_);
            iterator_ = nullptr;
        }
    }

    bool IsValid() const { return iterator_ && iterator_->IsValid(); }
    bool Next() {
        if (!iterator_)
            return false;
        iterator_->Next();
        return iterator_->IsValid();
    }
    bool Restart() {
        if (!iterator_)
            return false;
        iterator_->MoveFirst();
        return iterator_->IsValid();
    }

    T Current() const {
        T value;
        if (iterator_) {
            if constexpr (std::is_base_of_v<IfcAnyHandle, T>)
                iterator_->GetCurrentHandle(value);
            else if constexpr (std::is_base_of_v<IfcAnySelect, T>)
                iterator_->GetCurrentSelect(value);
            else if constexpr (std::is_base_of_v<IfcString, T>)
                iterator_->GetCurrentString(value);
        }
        return value;
    }
    T operator*() const { return Current(); }

    // Walks from the first member until one names the handle's instance; the iterator stays on it.
    // Only the instance is compared: a member comes out with the entity of T's class, while the handle sought
    // carries whatever its maker stored (a created wall its own entity, an attribute's reference the declared
    // one), so comparing both ids would never find an instance made on another road.
    // A member template, so that explicit instances over selects and values leave it out.
    template <class H = T, std::enable_if_t<std::is_base_of_v<IfcAnyHandle, H>, int> = 0>
    bool Find(const IfcAnyHandle& handle) {
        if (!Restart())
            return false;
        do {
            if (Current().IsSameInstance(handle) == kIfcTrue)
                return true;
        } while (Next());
        return false;
    }

    IfcAggregateIterator* Iterator() const { return iterator_; }

private:
    IfcAggregateIterator* iterator_;
};

// Releases a record's two side-by-side lists (a site's latitude and longitude), the second first.
template <class A, class B>
void IfcReleaseListPair(IfcTypedAggregate<A>& first, IfcTypedAggregate<B>& second) {
    second.Release();
    first.Release();
}
