// The base of entity handles.
#include "binding/IfcAnyHandle.h"

#include "binding/IfcAnyValue_Imp.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcHandles.h"
#include "edm/EdmWrappers.h"

namespace {
// Index of DELETED among the literals of IfcChangeActionEnum.
constexpr int32_t kIfcChangeActionDeleted = 3;
} // namespace

void IfcAnyHandle_Imp::AssignFromValue(const IfcAnyValue_Imp& value) {
    if (value.GetCode() != sdaiINSTANCE)
        return;
    instance_ = value.GetInstance();
    entity_ = value.GetTypeId();
}

IfcAnyHandle::IfcAnyHandle(const IfcAnyHandle& other)
    : imp_(other.imp_ ? other.imp_->Clone() : nullptr) {}

IfcAnyHandle& IfcAnyHandle::operator=(const IfcAnyHandle& other) {
    if (&other != this && imp_ && other.imp_) {
        imp_->SetEntityDefinition(other.imp_->GetEntityDefinition());
        imp_->SetInstanceId(other.imp_->GetInstanceId());
    }
    return *this;
}

IfcAnyHandle::~IfcAnyHandle() {
    delete imp_;
    imp_ = nullptr;
}

SdaiInstance IfcAnyHandle::GetInstanceId() const { return imp_ ? imp_->GetInstanceId() : 0; }
SdaiEntity IfcAnyHandle::GetEntityDefinition() const { return imp_ ? imp_->GetEntityDefinition() : 0; }
bool IfcAnyHandle::IsValid() const { return imp_ && imp_->GetInstanceId() != 0; }
SdaiInteger IfcAnyHandle::GetStepId() const { return IsValid() ? EdmGetStepId(imp_->GetInstanceId()) : 0; }

void IfcAnyHandle::SetInstanceId(SdaiInstance instance) {
    if (imp_)
        imp_->SetInstanceId(instance);
}

void IfcAnyHandle::Detach() {
    delete imp_;
    imp_ = nullptr;
}

void IfcAnyHandle::Adopt(IfcAnyHandle_Imp* imp) {
    if (imp == imp_)
        return;
    delete imp_;
    imp_ = imp;
}

bool IfcAnyHandle::operator==(const IfcAnyHandle& other) const {
    if (&other == this)
        return true;
    if (!imp_ || !other.imp_)
        return false;
    return imp_->GetEntityDefinition() == other.imp_->GetEntityDefinition() &&
           imp_->GetInstanceId() == other.imp_->GetInstanceId();
}

bool IfcAnyHandle::IsKindOf(SdaiEntity entity) const {
    if (!IsValid() || entity == 0)
        return false;
    return EdmIsKindOf(imp_->GetInstanceId(), entity);
}

bool IfcAnyHandle::IsIfcObject() const { return IsKindOf(LookupIfcObjectDefinitions()); }
bool IfcAnyHandle::IsIfcBuildingStorey() const { return IsKindOf(LookupIfcBuildingStoreyDefinitions()); }

bool IfcAnyHandle::IsDeletedObject() const {
    if (!IsValid() || !IsIfcObject())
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
    EdmFree(literal);
    return action.IsSet() && action.GetValue() == kIfcChangeActionDeleted;
}
