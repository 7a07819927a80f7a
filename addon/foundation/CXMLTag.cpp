// Attributes of an XML tag.
#include "foundation/CXMLTag.h"

// Attributes live in two parallel lists, where entry i of names belongs to entry i of values.
// Lookups scan names from the front and answer the value at the same index, so AddAttribute must
// keep both lists equally long.
bool CXMLTag::GetAttribute(const char* attributeName, CXString& value) const {
    return GetAttribute(CXString(attributeName), value);
}

bool CXMLTag::GetAttribute(const CXString& attributeName, CXString& value) const {
    value.Clear();
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        if (names.At(i).IsEqual(attributeName)) {
            value = values.At(i);
            return true;
        }
    }
    return false;
}

void CXMLTag::AddAttribute(const CXString& attributeName, const CXString& value) {
    if (!attributeName.HasBuffer() || !value.HasBuffer())
        return;
    int32_t count = names.GetCount();
    names.Push(attributeName);
    values.Push(value);
    // A failed allocation must not leave a name without its value.
    if (names.GetCount() != count + 1 || values.GetCount() != count + 1) {
        // With count 4, if names reached 5 and values stayed at 4, only names is popped, back to
        // 4.
        while (names.GetCount() > count)
            names.Pop();
        while (values.GetCount() > count)
            values.Pop();
    }
}

void CXMLTag::AppendDumpDetails(CXString& dump) const {
    dump.Append(" Name:").Append(name);
}
