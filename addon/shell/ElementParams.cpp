// One host element's library-part parameters for the configured parameter conversion.
#include "shell/ElementParams.h"

#include "foundation/Guid.h"
#include "shell/ElemTable.h"

namespace {

constexpr int32_t kLibPartNameBuffer = 256;

} // namespace

bool ElementParams::LoadElement() {
    // The host is asked on every call, but the flag is ORed: once an element was found, a later
    // failed fetch does not take that back.
    loaded_ = list_.LoadElement() || loaded_;
    return loaded_;
}

bool ElementParams::LoadMemo() {
    // Parameters are requested only after LoadElement has succeeded; before that this stays false
    // without touching list_.
    memo_ = (loaded_ && list_.LoadMemo()) || memo_;
    return memo_;
}

bool ElementParams::GetLibPart(CXString& name, int32_t& index, CXString& ownUnId) {
    name.Clear();
    ownUnId.Clear();
    index = 0;
    ElemTable* table = list_.Table();
    if (!loaded_ || !table)
        return false;
    index = table->GetLibIndex(kFirstRecord);
    char buffer[kLibPartNameBuffer] = {};
    bool named = table->GetLibPartName(kFirstRecord, buffer, kLibPartNameBuffer);
    name.Assign(buffer);
    CXString parent;
    table->GetLibPartUnIDs(kFirstRecord, ownUnId, parent);
    // An index of 0 or less means no library part. The outputs keep what was read even when this
    // returns false.
    return named && index > 0;
}

int16_t ElementParams::GetParamTypeAndValue(int32_t index, const char* name, int32_t row, int32_t column,
                                            CXString& type, CXString& value) {
    const char16_t* wide = nullptr;
    value.Clear();
    int16_t result = list_.GetParamTypeAndValue(index, name, row, column, &type, &value, &wide);
    // A wide string, when the accessor hands one back, replaces the narrow text already in value.
    // It is cut only after conversion because the limit counts converted bytes.
    if (result == kParamDone && wide) {
        value.AssignWide(wide);
        if (value.GetLength() > kMaxTextBytes)
            value.Truncate(kMaxTextBytes);
    }
    return result;
}

bool ElementParams::ApplyParams() {
    ElemTable* table = list_.Table();
    return loaded_ && table && table->ApplyParamsToHost(kFirstRecord);
}

bool ElementParams::GetStoredGlobalId(CXString& globalId) {
    globalId.Clear();
    ElemTable* table = list_.Table();
    char buffer[kGlobalIdBuffer] = {};
    int32_t stepId = 0;
    if (!loaded_ || !table || !table->ReadUserDataHeader(kFirstRecord, buffer, &stepId))
        return false;
    // The header field may fill the whole buffer, so the last byte is forced to zero before Assign
    // looks for the end.
    buffer[kGlobalIdBuffer - 1] = 0;
    globalId.Assign(buffer);
    return !globalId.IsEmpty();
}
