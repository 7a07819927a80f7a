// Aggregates and iterators over toolkit aggregates shared through counted holders.
#include "binding/IfcAggregate.h"
#include "binding/IfcAnyHandle.h"
#include "binding/IfcAnySelect.h"
#include "binding/IfcSimpleValues.h"
#include "binding/EdmValueWrappers.h"
#include "edm/EdmWrappers.h"

#include <algorithm>

namespace {

// A new holder starts at 0 references and gets its first one here. The count is a plain integer
// without locking, so lists and iterators that share a holder must stay on one thread.
void AcquireHolder(IfcAggregateHolder* holder) {
    if (holder)
        ++holder->references;
}

// Drops one reference; the last one deletes the toolkit aggregate when the holder says so.
void ReleaseHolder(IfcAggregateHolder*& holder) {
    // The pointer is taken by reference and nulled at the end, so a second release through the
    // same variable does nothing.
    if (!holder)
        return;
    if (--holder->references <= 0) {
        // With two sharers the first release only takes the count from 2 to 1; the second reaches
        // 0 and gets here. The toolkit aggregate goes first, because its id is stored in the
        // holder.
        if (holder->deleteOnRelease && holder->aggregateId != 0)
            EdmDeleteAggr(holder->aggregateId);
        delete holder;
    }
    holder = nullptr;
}

} // namespace

// ---- IfcAggregate: creation and lifetime ----

IfcAggregate::IfcAggregate(int32_t elementCode, SdaiId elementTypeId, bool present)
    : elementCode_(elementCode), elementTypeId_(elementTypeId), present_(present), clearDeletes_(true),
      destroyDeletes_(true) {}

// The flag belongs to the shared holder, so each list writes its own wish there as it goes, and
// the last list to go decides. An iterator that outlives the lists then deletes the aggregate, or
// leaves it, by the flag they left.
IfcAggregate::~IfcAggregate() {
    if (holder_)
        holder_->deleteOnRelease = destroyDeletes_;
    ReleaseHolder(holder_);
}

// The sample supplies only its type id, or 0 without an implementation; its value is not used. No
// toolkit aggregate exists until a member is written.
IfcAggregate* IfcAggregate::NewIntList(const IfcInt& sample, bool present) {
    return new IfcAggregate(kIfcElementInteger, sample.Imp() ? sample.Imp()->GetTypeId() : 0, present);
}
IfcAggregate* IfcAggregate::NewRealList(const IfcReal& sample, bool present) {
    return new IfcAggregate(kIfcElementReal, sample.Imp() ? sample.Imp()->GetTypeId() : 0, present);
}
IfcAggregate* IfcAggregate::NewStringList(const IfcString& sample, bool present) {
    return new IfcAggregate(kIfcElementString, sample.Imp() ? sample.Imp()->GetTypeId() : 0, present);
}
IfcAggregate* IfcAggregate::NewHandleList(bool present) { return new IfcAggregate(kIfcElementInstance, 0, present); }
IfcAggregate* IfcAggregate::NewSelectList(const IfcAnySelect& sample, bool present) {
    return new IfcAggregate(kIfcElementSelect, sample.Imp() ? sample.Imp()->GetAggregateElementType() : 0, present);
}
// Differs from NewSelectList only in which of the sample's element types it asks for; both lists
// hold tagged records.
IfcAggregate* IfcAggregate::NewValueList(const IfcAnySelect& sample, bool present) {
    return new IfcAggregate(kIfcElementSelect, sample.Imp() ? sample.Imp()->GetValueListElementType() : 0, present);
}
IfcAggregate* IfcAggregate::CreateEmptyIntegers() { return NewIntList(IfcInt(), false); }

// Each call makes a holder of its own, so two lists bound to the same id do not share a count.
// With both flags off, neither Clear nor the destructor deletes the bound aggregate.
IfcAggregate* IfcAggregate::Bind(int32_t elementCode, SdaiAggr aggregate) {
    auto* result = new IfcAggregate(elementCode, 0, true);
    result->clearDeletes_ = false;
    result->destroyDeletes_ = false;
    result->EnsureHolder();
    result->holder_->aggregateId = aggregate;
    return result;
}

IfcAggregate* IfcAggregate::BindOptional(int32_t elementCode, SdaiAggr aggregate) {
    auto* result = new IfcAggregate(elementCode, 0, aggregate != 0);
    result->clearDeletes_ = false;
    // With id 0 the list starts absent, and a scratch aggregate made later in this holder is
    // deleted with the last sharer. With an id such as 57 the list is present, and releasing it
    // leaves aggregate 57 alone.
    result->destroyDeletes_ = aggregate == 0;
    result->EnsureHolder();
    result->holder_->aggregateId = aggregate;
    return result;
}

// The clone shares the aggregate, so a member added through one list shows in the other. That
// holds only if a holder exists by now: two lists without one each create their own at their first
// member.
IfcAggregate* IfcAggregate::Clone() const {
    auto* result = new IfcAggregate(elementCode_, elementTypeId_, present_);
    result->clearDeletes_ = clearDeletes_;
    result->destroyDeletes_ = destroyDeletes_;
    result->holder_ = holder_;
    AcquireHolder(holder_);
    return result;
}

void IfcAggregate::Assign(const IfcAggregate& other) {
    if (&other == this)
        return;
    // The old aggregate is let go as on destruction, not cleared: clearing would delete it under every list
    // that still shares it (a copy made earlier, the list the other was cloned from), while the last sharer
    // to go deletes it anyway when its lists own it.
    if (!holder_ || holder_ != other.holder_) {
        if (holder_)
            holder_->deleteOnRelease = destroyDeletes_;
        // Our reference can go before the other's is taken, because the holders differ here and
        // this release cannot free the other's. If both lists share one holder already, the count
        // stays as it is and only the codes and flags are copied.
        ReleaseHolder(holder_);
        holder_ = other.holder_;
        AcquireHolder(holder_);
    }
    elementCode_ = other.elementCode_;
    elementTypeId_ = other.elementTypeId_;
    present_ = other.present_;
    clearDeletes_ = other.clearDeletes_;
    destroyDeletes_ = other.destroyDeletes_;
}

void IfcAggregate::Release(IfcAggregate* aggregate) { delete aggregate; }

// Deletes the aggregate for every sharer: the holder survives with id 0, and the next member
// written through one of them creates a new aggregate for all. When clearDeletes_ is off, only
// present_ drops, and Exists() still answers true because the id remains.
void IfcAggregate::Clear() {
    if (holder_ && holder_->aggregateId != 0 && clearDeletes_) {
        EdmDeleteAggr(holder_->aggregateId);
        holder_->aggregateId = 0;
    }
    present_ = false;
}

// ---- Creation rules ----

void IfcAggregate::EnsureHolder() {
    if (!holder_) {
        holder_ = new IfcAggregateHolder();
        AcquireHolder(holder_);
    }
}

// Needs a holder, so the Ensure methods call EnsureHolder first. If the toolkit returns 0, the id
// and present_ keep their former values.
void IfcAggregate::CreateScratch(int32_t kind) {
    SdaiAggr id = EdmCreateScratchAggr(kind, 0, 0, elementCode_, elementTypeId_);
    if (id != 0) {
        holder_->aggregateId = id;
        present_ = true;
    }
}

// Goes by the id alone: an aggregate already held is used whatever its kind and whatever present_
// says.
void IfcAggregate::EnsureList() {
    EnsureHolder();
    if (holder_->aggregateId == 0)
        CreateScratch(sdaiLIST_KIND);
}

void IfcAggregate::EnsureSet() {
    EnsureHolder();
    // A held id is used only while the list counts as present.
    if (!present_ || holder_->aggregateId == 0)
        CreateScratch(sdaiSET_KIND);
}

// Select lists get no aggregate here, so the id may still be 0 afterwards; AddExtentMembers and
// ReserveExtentSet test it for that reason.
void IfcAggregate::EnsureExtent() {
    EnsureHolder();
    if (holder_->aggregateId == 0 && elementCode_ != kIfcElementSelect)
        CreateScratch(sdaiUNIQUE_SET_KIND);
}

// ---- Queries ----

int32_t IfcAggregate::Exists() const { return present_ || Id() != 0 ? kIfcTrue : kIfcFalse; }

int32_t IfcAggregate::GetMemberCount() const {
    SdaiAggr id = Id();
    return id ? EdmGetMemberCount(id) : 0;
}

SdaiAggr IfcAggregate::GetAggregateId() const { return Id(); }

// The list's element code is the type asked of the toolkit, so the list must have been made or
// bound for integers. The value changes only after a successful read.
bool IfcAggregate::GetIntAt(int32_t index, IfcInt& value) const {
    if (!holder_)
        return false;
    SdaiInteger word = 0;
    if (!EdmGetIntByIndex(Id(), index, elementCode_, &word))
        return false;
    value = word;
    return true;
}

bool IfcAggregate::GetRealAt(int32_t index, IfcReal& value) const {
    if (!holder_)
        return false;
    double real = 0;
    if (!EdmGetRealByIndex(Id(), index, elementCode_, &real))
        return false;
    value.SetDouble(real);
    return true;
}

bool IfcAggregate::GetStringAt(int32_t index, IfcString& value) const {
    if (!holder_)
        return false;
    return EdmGetStringByIndex(Id(), index, elementCode_, value);
}

bool IfcAggregate::GetHandleAt(int32_t index, IfcAnyHandle& handle) const {
    if (!holder_)
        return false;
    // A typed handle keeps its implementation (Adopt takes over the ids only); an untyped one without
    // implementation gets a plain one on the member.
    return EdmGetInstanceByIndex(Id(), index, handle);
}

// ---- Writing members ----

bool IfcAggregate::AppendInt(const IfcInt& value) {
    EnsureList();
    return EdmAppendInt(Id(), elementCode_, value.GetInt());
}

bool IfcAggregate::AppendReal(const IfcReal& value) {
    EnsureList();
    return EdmAppendReal(Id(), elementCode_, value.GetReal());
}

bool IfcAggregate::AppendString(const IfcString& value) {
    EnsureList();
    return EdmAppendText(Id(), elementCode_, value.GetText());
}

bool IfcAggregate::AddHandle(const IfcAnyHandle& handle) {
    SdaiInstance instance = handle.GetInstanceId();
    // Tested before EnsureList, so a handle without instance cannot turn an absent list into a
    // present, empty one.
    if (instance == 0)
        return false;
    EnsureList();
    return EdmAppendInstance(Id(), instance);
}

bool IfcAggregate::AppendSelect(const IfcAnySelect& value) {
    if (!value.Imp())
        return false;
    EnsureList();
    return EdmAppendSelectRecord(Id(), value.Imp()->ToolkitRecord());
}

bool IfcAggregate::PutAt(int32_t index, const IfcReal& value) {
    EnsureList();
    return EdmPutRealByIndex(Id(), index, elementCode_, value.GetReal());
}

// Differs from AddHandle in both steps: a missing aggregate is created as a set, and the member is
// added rather than appended.
bool IfcAggregate::AddHandleToSet(const IfcAnyHandle& handle) {
    SdaiInstance instance = handle.GetInstanceId();
    if (instance == 0)
        return false;
    EnsureSet();
    return EdmAddInstance(Id(), instance);
}

bool IfcAggregate::AddSelectToSet(const IfcAnySelect& value) {
    if (!value.Imp())
        return false;
    EnsureSet();
    return EdmAddSelectRecord(Id(), value.Imp()->ToolkitRecord());
}

bool IfcAggregate::AddHandleToExtentSet(const IfcAnyHandle& handle) {
    SdaiInstance instance = handle.GetInstanceId();
    if (instance == 0)
        return false;
    EnsureExtent();
    return EdmAddInstance(Id(), instance);
}

void IfcAggregate::AddExtentMembers(SdaiAggr extent) {
    // An empty extent returns early, so it does not bring an aggregate into being.
    if (extent == 0 || EdmGetMemberCount(extent) <= 0)
        return;
    EnsureExtent();
    if (Id() != 0)
        EdmCopyAggr(extent, 0, Id(), 0, 0);
}

void IfcAggregate::ReserveExtentSet(int64_t count) {
    if (count <= 0)
        return;
    EnsureExtent();
    // Capped before the narrowing: 3,000,000,000 becomes 2,147,483,647, where a bare cast would
    // give a negative count.
    if (Id() != 0)
        EdmReserveAggr(Id(), int32_t(std::min<int64_t>(count, INT32_MAX)));
}

// ---- Whole-list operations ----

void IfcAggregate::RemoveAllMembers() {
    if (!holder_ || GetMemberCount() <= 0)
        return;
    EdmIterator iterator(Id());
    if (iterator.Id() == 0)
        return;
    // Starts behind the last member, so the first EdmMovePrev lands on it and the loop deletes
    // from back to front. The aggregate itself keeps its id, and lists that share it see it
    // emptied too.
    EdmEnd(iterator.Id());
    while (EdmMovePrev(iterator.Id()))
        EdmDeleteMember(iterator.Id());
}

void IfcAggregate::CopyFrom(const IfcAggregate& source) {
    if (&source == this)
        return;
    // The old members go before the source is counted, so the source must hold a different
    // aggregate: a clone of this list would be emptied along with it.
    RemoveAllMembers();
    int32_t count = source.GetMemberCount();
    if (count == 0)
        return;
    EnsureList();
    if (Id() != 0 && source.Id() != 0)
        EdmCopyAggr(source.Id(), 0, Id(), 0, count);
}

// Like CopyFrom, but a missing aggregate is created as a set. One that is already present keeps
// the kind it has.
void IfcAggregate::ReplaceContents(const IfcAggregate& source) {
    if (&source == this)
        return;
    RemoveAllMembers();
    int32_t count = source.GetMemberCount();
    if (count == 0)
        return;
    EnsureSet();
    if (Id() != 0 && source.Id() != 0)
        EdmCopyAggr(source.Id(), 0, Id(), 0, count);
}

// The count only tells empty from non-empty: 0 leaves the list emptied, and any other number
// copies the whole attribute aggregate.
void IfcAggregate::CopyFromAttribute(SdaiInstance instance, SdaiAttr attribute, int32_t count, bool setFlavour) {
    RemoveAllMembers();
    if (count == 0)
        return;
    if (setFlavour)
        EnsureSet();
    else
        EnsureList();
    if (Id() != 0)
        EdmCopyAttrAggr(instance, attribute, Id());
}

bool IfcAggregate::TryCopyFromAttribute(SdaiInstance instance, SdaiAttr attribute, bool setFlavour) {
    // The cleanup below deletes the aggregate and drops the holder, which is right only if both
    // were made in this call.
    if (holder_)
        return false;
    const bool wasPresent = present_;
    if (setFlavour)
        EnsureSet();
    else
        EnsureList();
    const SdaiAggr id = Id();
    // Three outcomes share one number: 3 copied members keep the scratch aggregate and answer
    // true, 0 removes it and still answers true, and -1, a refused copy or no aggregate, removes
    // it and answers false.
    const int32_t copied = id != 0 && EdmTryCopyAttrAggr(instance, attribute, id) ? EdmGetMemberCount(id) : -1;
    if (copied > 0)
        return true;
    if (id != 0)
        EdmDeleteAggr(id);
    // The aggregate is already deleted, so the holder must not carry its id into the release.
    holder_->aggregateId = 0;
    ReleaseHolder(holder_);
    // CreateScratch has set the flag, so the caller's value has to be put back.
    present_ = wasPresent;
    return copied == 0;
}

// ---- IfcAggregateIterator ----

IfcAggregateIterator* IfcAggregateIterator::New(const IfcAggregate& aggregate) {
    // The iterator takes its own reference, so the aggregate outlives the list if need be. It
    // starts on the first member; atEnd_ keeps its initial true when there is no aggregate to
    // walk.
    auto* result = new IfcAggregateIterator();
    result->holder_ = aggregate.holder_;
    AcquireHolder(result->holder_);
    result->elementCode_ = aggregate.elementCode_;
    if (SdaiAggr id = result->Id()) {
        result->iterator_.Reset(id);
        if (result->iterator_.Id() != 0) {
            EdmBeginning(result->iterator_.Id());
            result->atEnd_ = !EdmMoveNext(result->iterator_.Id());
        }
    }
    return result;
}

void IfcAggregateIterator::Delete(IfcAggregateIterator* iterator) { delete iterator; }

IfcAggregateIterator::~IfcAggregateIterator() {
    iterator_.Reset(); // before the aggregate it walks may go with the holder
    ReleaseHolder(holder_);
}

bool IfcAggregateIterator::Next() {
    if (Id() == 0 || iterator_.Id() == 0)
        return false;
    bool moved = EdmMoveNext(iterator_.Id());
    atEnd_ = !moved;
    return moved;
}

// Stepping back past the first member also sets atEnd_, so IsValid() turns false at either end.
bool IfcAggregateIterator::Prev() {
    if (Id() == 0 || iterator_.Id() == 0)
        return false;
    bool moved = EdmMovePrev(iterator_.Id());
    atEnd_ = !moved;
    return moved;
}

bool IfcAggregateIterator::MoveFirst() {
    if (Id() == 0)
        return false;
    // The aggregate may have been created after this iterator.
    if (iterator_.Id() == 0)
        iterator_.Reset(Id());
    if (iterator_.Id() == 0)
        return false;
    // The beginning lies before the first member; Next() steps onto it and answers false for an
    // empty aggregate.
    EdmBeginning(iterator_.Id());
    return Next();
}

// Leaves the iterator on the last member, not behind it, so the current value can be read at once
// and Prev() walks on from there.
bool IfcAggregateIterator::End() {
    if (Id() == 0)
        return false;
    if (iterator_.Id() == 0)
        iterator_.Reset(Id());
    if (iterator_.Id() == 0)
        return false;
    EdmEnd(iterator_.Id());
    return Prev();
}

bool IfcAggregateIterator::GetCurrentHandle(IfcAnyHandle& handle) const {
    if (atEnd_ || iterator_.Id() == 0)
        return false;
    SdaiInstance instance = 0;
    if (!EdmGetIteratorInstance(iterator_.Id(), &instance))
        return false;
    // A handle with an implementation keeps it and only changes its instance; an empty one gets a
    // new implementation with the member's own type.
    if (handle.Imp())
        handle.SetInstanceId(instance);
    else
        handle.Adopt(new IfcAnyHandle_Imp(EdmGetInstanceType(instance), instance));
    return true;
}

bool IfcAggregateIterator::GetCurrentString(IfcString& text) const {
    if (atEnd_ || iterator_.Id() == 0)
        return false;
    return EdmGetIteratorString(iterator_.Id(), text);
}

// A select without implementation is turned away here, because the value read would have nowhere
// to go.
bool IfcAggregateIterator::GetCurrentSelect(IfcAnySelect& value) const {
    if (atEnd_ || iterator_.Id() == 0 || !value.Imp())
        return false;
    return EdmGetIteratorSelect(iterator_.Id(), value);
}
