// The bases of entity handles and their implementations.
#include "binding/IfcAnyHandle.h"

#include "binding/IfcAnyValue_Imp.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcOwnerHistory.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXString.h"

namespace {
// The entity names of the dictionary are short; 254 characters and the terminator are read at most.
constexpr int32_t kEntityNameBuffer = 255;
} // namespace

// ---- IfcAnyHandle_Imp ----

IfcAnyHandle_Imp* IfcAnyHandle_Imp::FromInstance(SdaiInstance instance) {
    // The entity is asked of the toolkit for this very instance, so entity_ starts as the
    // instance's own entity. The caller owns the returned object.
    SdaiEntity entity = EdmGetInstanceType(instance);
    return entity == 0 ? nullptr : new IfcAnyHandle_Imp(entity, instance);
}

void IfcAnyHandle_Imp::DeleteInstance() {
    if (instance_ == 0)
        return;
    EdmDeleteInstance(instance_);
    // Clearing the id makes IsValid false and a second call a no-op. Only this object forgets the
    // instance: other implementations holding the same id keep it. entity_ stays.
    instance_ = 0;
}

void IfcAnyHandle_Imp::AssignFromValue(const IfcAnyValue_Imp& value) {
    if (value.GetCode() != sdaiINSTANCE || value.GetInstance() == 0)
        return;
    instance_ = value.GetInstance();
    // For an instance, GetTypeId asks the toolkit, so entity_ becomes the instance's actual
    // entity, not the id stored in the value.
    entity_ = value.GetTypeId();
}

bool IfcAnyHandle_Imp::operator==(const IfcAnyHandle_Imp& other) const {
    return &other == this || (entity_ == other.entity_ && instance_ == other.instance_);
}

int32_t IfcAnyHandle_Imp::GetStepId() const {
    if (instance_ == 0)
        return 0;
    int32_t id = EdmGetStepId(instance_);
    // Without a step id the instance id stands in: step id 0 and instance 1234 give 1234. A
    // nonzero result therefore does not prove that the instance has a number from a file.
    return id != 0 ? id : int32_t(instance_);
}

bool IfcAnyHandle_Imp::GetEntityName(CXString& name) const {
    name.Clear();
    char buffer[kEntityNameBuffer] = {};
    EdmGetEntityNameOfInstance(instance_, buffer, kEntityNameBuffer);
    // Index 254 is forced to the terminator, so a name that fills the whole buffer still ends
    // inside it.
    buffer[kEntityNameBuffer - 1] = '\0';
    name.Assign(buffer);
    return !name.IsEmpty();
}

// ---- IfcAnyHandle ----

IfcAnyHandle::IfcAnyHandle(const IfcAnyHandle& other) : imp_(other.imp_ ? other.imp_->Clone() : nullptr) {}

// Unlike the copy constructor, assignment never clones: a handle without implementation stays so.
// Adopt is the way to give it one.
IfcAnyHandle& IfcAnyHandle::operator=(const IfcAnyHandle& other) {
    if (&other != this && imp_ && other.imp_) {
        imp_->SetEntityId(other.imp_->GetEntityId());
        imp_->SetInstanceId(other.imp_->GetInstanceId());
    }
    return *this;
}

IfcAnyHandle::~IfcAnyHandle() {
    delete imp_;
    imp_ = nullptr;
}

SdaiInstance IfcAnyHandle::GetInstanceId() const { return imp_ ? imp_->GetInstanceId() : 0; }
bool IfcAnyHandle::ReservedQuery1() const { return imp_ && imp_->ReservedQuery1(); }
bool IfcAnyHandle::ReservedQuery2() const { return imp_ && imp_->ReservedQuery2(); }
bool IfcAnyHandle::IsValid() const { return imp_ && imp_->IsValid(); }
SdaiEntity IfcAnyHandle::GetEntityDefinition() const { return imp_ ? imp_->GetEntityDefinition() : 0; }
int32_t IfcAnyHandle::GetStepId() const { return imp_ ? imp_->GetStepId() : 0; }
bool IfcAnyHandle::GetEntityName(CXString& name) const { return imp_ && imp_->GetEntityName(name); }

void IfcAnyHandle::Detach() {
    if (imp_)
        imp_->Detach();
}

void IfcAnyHandle::DeleteInstance() {
    if (imp_)
        imp_->DeleteInstance();
}

void IfcAnyHandle::SetInstanceId(SdaiInstance instance) {
    if (imp_)
        imp_->SetInstanceId(instance);
}

void IfcAnyHandle::Adopt(IfcAnyHandle_Imp* imp) {
    // Adopting the object already held must stop here, or the delete below would leave imp_
    // dangling.
    if (imp == imp_)
        return;
    if (!imp_) {
        imp_ = imp;
        return;
    }
    // A null argument leaves an existing implementation and its ids as they were.
    if (imp) {
        imp_->SetEntityId(imp->GetEntityId());
        imp_->SetInstanceId(imp->GetInstanceId());
        delete imp;
    }
}

bool IfcAnyHandle::operator==(const IfcAnyHandle& other) const {
    if (&other == this)
        return true;
    // Two distinct handles without implementation are unequal, though each equals itself.
    return imp_ && other.imp_ && *imp_ == *other.imp_;
}

int32_t IfcAnyHandle::IsSameInstance(const IfcAnyHandle& other) const {
    if (!IsValid() || !other.IsValid())
        return kIfcUnknown;
    // Stored entity ids are ignored here: instance 7 held under entities 3 and 5 is the same
    // instance, while operator== says the handles differ.
    return GetInstanceId() == other.GetInstanceId() ? kIfcTrue : kIfcFalse;
}

bool IfcAnyHandle::IsKindOf(SdaiEntity entity) const {
    // IsValid also guarantees that imp_ is not null for the call below.
    if (!IsValid() || entity == 0)
        return false;
    return EdmIsKindOf(imp_->GetInstanceId(), entity);
}

// Follows OwnerHistory to its ChangeAction and compares the literal. A step that finds nothing
// ends in false, so an object without history counts as not deleted.
bool IfcAnyHandle::IsDeletedObject() const {
    if (!IsValid() || !IsIfcObject(*this))
        return false;
    SdaiInstance history = EdmGetAttrInstanceByName(imp_->GetInstanceId(), "OwnerHistory");
    if (history == 0)
        return false;
    SdaiAttr changeAction = EdmGetAttrDefinition(LookupIfcOwnerHistoryDefinitions(), "ChangeAction");
    if (changeAction == 0)
        return false;
    char* literal = EdmGetAttrText(history, changeAction, sdaiENUMERATION);
    if (!literal)
        return false;
    IfcChangeActionEnum action;
    action.SetFromText(literal);
    // The toolkit's text belongs to this method once it is not null, and is released before the
    // result is returned.
    EdmFree(literal);
    return action.IsSet() && action.GetValue() == IfcChangeActionEnum::DELETED;
}
