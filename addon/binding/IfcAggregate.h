// Aggregates of the schema binding: IfcAggregate stands for one toolkit aggregate (shared through a counted
// holder, created lazily as a scratch aggregate when the first member arrives), IfcAggregateIterator walks
// one. The typed templates over them are in IfcTypedAggregate.h.
#pragma once

#include "binding/IfcBlockPool.h"
#include "edm/EdmWrappers.h"
#include "edmkit/Types.h"

#include <cstdint>

class IfcAnyHandle;
class IfcAnySelect;
class IfcInt;
class IfcReal;
class IfcString;

// Toolkit element codes of aggregate members.
inline constexpr int32_t kIfcElementInteger = sdaiINTEGER;
inline constexpr int32_t kIfcElementReal = sdaiREAL;
inline constexpr int32_t kIfcElementString = sdaiSTRING;
inline constexpr int32_t kIfcElementInstance = sdaiINSTANCE;
inline constexpr int32_t kIfcElementSelect = sdaiADB;

// One per toolkit aggregate, owned jointly by the aggregates and iterators that refer to it. The last
// reference to go deletes the toolkit aggregate when delete-on-release is set.
struct IfcAggregateHolder {
    IFC_POOLED_OBJECT

    SdaiAggr aggregateId = 0;
    bool deleteOnRelease = false;
    int32_t references = 0;
};

class IfcAggregate {
public:
    IFC_POOLED_OBJECT

    // Creation: a new list without holder; present is the caller's flag (non-null or non-zero: true).
    static IfcAggregate* NewIntList(const IfcInt& sample, bool present);
    static IfcAggregate* NewRealList(const IfcReal& sample, bool present);
    static IfcAggregate* NewStringList(const IfcString& sample, bool present);
    static IfcAggregate* NewHandleList(bool present);
    static IfcAggregate* NewSelectList(const IfcAnySelect& sample, bool present);
    static IfcAggregate* NewValueList(const IfcAnySelect& sample, bool present);
    static IfcAggregate* CreateEmptyIntegers(); // an absent list of plain integers

    // Binding to an existing toolkit aggregate; never deletes it (Bind) or deletes only a scratch aggregate
    // created for it because the id was 0 (BindOptional).
    static IfcAggregate* Bind(int32_t elementCode, SdaiAggr aggregate);
    static IfcAggregate* BindOptional(int32_t elementCode, SdaiAggr aggregate);

    IfcAggregate* Clone() const;
    // Shares the other's aggregate and copies its codes and flags; the old aggregate stays with the lists
    // that still share it and goes with the last of them.
    void Assign(const IfcAggregate& other);
    static void Release(IfcAggregate* aggregate);

    int32_t Exists() const; // IFC logical 2 or 0
    int32_t GetMemberCount() const;
    SdaiAggr GetAggregateId() const;

    bool GetIntAt(int32_t index, IfcInt& value) const;
    bool GetRealAt(int32_t index, IfcReal& value) const;
    bool GetStringAt(int32_t index, IfcString& value) const;
    bool GetHandleAt(int32_t index, IfcAnyHandle& handle) const;

    bool AppendInt(const IfcInt& value);
    bool AppendReal(const IfcReal& value);
    bool AppendString(const IfcString& value);
    bool AddHandle(const IfcAnyHandle& handle);
    bool AppendSelect(const IfcAnySelect& value);
    bool PutAt(int32_t index, const IfcReal& value);
    bool AddHandleToSet(const IfcAnyHandle& handle);
    bool AddSelectToSet(const IfcAnySelect& value);
    bool AddHandleToExtentSet(const IfcAnyHandle& handle);
    // Adds every member of the entity extent `extent` to the set, as AddHandleToExtentSet adds one, in one copy.
    void AddExtentMembers(SdaiAggr extent);
    // Room for `count` more members of AddHandleToExtentSet, taken before a long collection.
    void ReserveExtentSet(int64_t count);

    // Replace the members by copies of the source's: as a list, or as a set.
    void CopyFrom(const IfcAggregate& source);
    void ReplaceContents(const IfcAggregate& source);
    // The same from the aggregate an instance's attribute holds (`count` members), read by the toolkit where
    // the model keeps it: no id is handed out for it.
    void CopyFromAttribute(SdaiInstance instance, SdaiAttr attribute, int32_t count, bool setFlavour);
    // The same for a list that holds no aggregate yet, with no count asked first (the toolkit reads the attribute's
    // aggregate once): true when the members were copied, the list as it was when there are none; false, the list
    // as it was, when the toolkit refused the copy (an unset attribute among the reasons).
    bool TryCopyFromAttribute(SdaiInstance instance, SdaiAttr attribute, bool setFlavour);
    void Clear();

    int32_t GetElementCode() const { return elementCode_; }
    SdaiId GetElementTypeId() const { return elementTypeId_; }
    bool IsPresent() const { return present_; }
    IfcAggregateHolder* Holder() const { return holder_; }

private:
    friend class IfcAggregateIterator;
    IfcAggregate(int32_t elementCode, SdaiId elementTypeId, bool present);
    ~IfcAggregate();
    IfcAggregate(const IfcAggregate&) = delete;
    IfcAggregate& operator=(const IfcAggregate&) = delete;

    void EnsureHolder();
    void EnsureList();
    void EnsureSet();
    void EnsureExtent();
    void CreateScratch(int32_t kind);
    void RemoveAllMembers();
    SdaiAggr Id() const { return holder_ ? holder_->aggregateId : 0; }

    IfcAggregateHolder* holder_ = nullptr;
    int32_t elementCode_ = 0;
    SdaiId elementTypeId_ = 0;
    bool present_ = false;
    bool clearDeletes_ = false;
    bool destroyDeletes_ = false;
};

class IfcAggregateIterator {
public:
    IFC_POOLED_OBJECT

    static IfcAggregateIterator* New(const IfcAggregate& aggregate);
    static void Delete(IfcAggregateIterator* iterator);

    bool IsValid() const { return !atEnd_; }
    bool Next();
    bool Prev();
    bool MoveFirst();
    bool End();
    bool GetCurrentHandle(IfcAnyHandle& handle) const;
    bool GetCurrentString(IfcString& text) const;
    bool GetCurrentSelect(IfcAnySelect& value) const;

private:
    IfcAggregateIterator() = default;
    ~IfcAggregateIterator();
    IfcAggregateIterator(const IfcAggregateIterator&) = delete;
    IfcAggregateIterator& operator=(const IfcAggregateIterator&) = delete;
    SdaiAggr Id() const { return holder_ ? holder_->aggregateId : 0; }

    IfcAggregateHolder* holder_ = nullptr;
    EdmIterator iterator_;
    int32_t elementCode_ = 0;
    bool atEnd_ = true;
};
