// Enumeration values: the shared parse, text and compare over a literal table.
#include "binding/IfcBaseTypeEnums.h"

#include "hostlayer/HostLayer.h"

// Maps literal text to an index and back by walking the null-terminated table a derived class
// passes in. The facade forwards to the implementation it owns; with a null pointer it reports
// unset and ignores changes.
void IfcBaseTypeEnums_Imp::Parse(const char*) {}

void IfcBaseTypeEnums_Imp::ParseIn(const char* const* literals, const char* text) {
    if (!text)
        return;
    for (int32_t i = 0; literals[i]; ++i) {
        if (HostCompareTexts(text, literals[i], true) == 0) {
            set_ = true;
            value_ = i;
        }
    }
}

const char* IfcBaseTypeEnums_Imp::TextIn(const char* const* literals) const {
    if (!set_ || value_ < 0)
        return nullptr;
    // Walk up to the index so that no table is read past its terminator.
    for (int32_t i = 0; literals[i]; ++i) {
        if (i == value_)
            return literals[i];
    }
    return nullptr;
}

// Unset clears only the flag, so value_ may hold an older index; with 5 literals an unset value
// gives 4.
int32_t IfcBaseTypeEnums_Imp::ValueIn(int32_t literalCount) const { return set_ ? value_ : literalCount - 1; }

int32_t IfcBaseTypeEnums_Imp::CompareWith(const IfcBaseTypeEnums_Imp& other) const {
    // Unset wins over equality: two unset values give 1, not 2.
    if (!set_ || !other.set_)
        return 1;
    return value_ == other.value_ ? 2 : 0;
}

IfcBaseTypeEnums::~IfcBaseTypeEnums() { delete imp_; }

bool IfcBaseTypeEnums::IsSet() const { return imp_ && imp_->IsSet(); }

void IfcBaseTypeEnums::Unset() {
    if (imp_)
        imp_->Unset();
}

void IfcBaseTypeEnums::SetValue(int32_t index) {
    if (imp_)
        imp_->SetValue(index);
}

void IfcBaseTypeEnums::SetFromText(const char* text) {
    if (imp_)
        imp_->Parse(text);
}

void IfcBaseTypeEnums::ReplaceImp(IfcBaseTypeEnums_Imp* imp) {
    // Without this test, passing the implementation already held would delete it and leave imp_
    // dangling.
    if (imp == imp_)
        return;
    delete imp_;
    imp_ = imp;
}
