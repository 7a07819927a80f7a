// The enumeration registry: one program-wide list of named item lists.
#include "psets/CXEnumRegistry.h"

namespace {
// One shared empty string, so that GetName and GetItem can return a reference even for an index
// out of range; a temporary would be gone on return.
const CXString& EmptyText() {
    static const CXString empty;
    return empty;
}
} // namespace

CXPagedArray<CXEnumeration>& CXEnumRegistry::Enumerations() {
    // Built on the first call, so the list is ready whichever caller comes first.
    static CXPagedArray<CXEnumeration> enumerations;
    return enumerations;
}

int32_t CXEnumRegistry::IndexOf(const char* name) {
    if (!name)
        return -1;
    const CXPagedArray<CXEnumeration>& all = Enumerations();
    for (int32_t i = 0; i < all.GetCount(); ++i) {
        if (all.At(i).name.IsEqualExact(name))
            return i;
    }
    return -1;
}

bool CXEnumRegistry::Register(const char* name, int32_t& index) {
    if (IndexOf(name) >= 0)
        return false;
    CXPagedArray<CXEnumeration>& all = Enumerations();
    const int32_t before = all.GetCount();
    CXEnumeration& added = all.Push(CXEnumeration());
    // An unchanged count is the sign that the list could not grow; the reference from Push is then
    // no stored entry and is not written to.
    if (all.GetCount() == before)
        return false;
    added.name.Assign(name);
    // The old count is the position of the new entry: with 3 enumerations known, the new one gets
    // index 3.
    index = before;
    return true;
}

void CXEnumRegistry::AddItem(int32_t index, const char* text) {
    CXPagedArray<CXEnumeration>& all = Enumerations();
    if (index < 0 || index >= all.GetCount())
        return;
    all.At(index).items.Push(CXString(text));
}

int32_t CXEnumRegistry::GetCount() { return Enumerations().GetCount(); }

int32_t CXEnumRegistry::GetItemCount(int32_t index) {
    const CXPagedArray<CXEnumeration>& all = Enumerations();
    return index >= 0 && index < all.GetCount() ? all.At(index).items.GetCount() : 0;
}

const CXString& CXEnumRegistry::GetName(int32_t index) {
    const CXPagedArray<CXEnumeration>& all = Enumerations();
    return index >= 0 && index < all.GetCount() ? all.At(index).name : EmptyText();
}

const CXString& CXEnumRegistry::GetItem(int32_t index, int32_t item) {
    // GetItemCount answers 0 for a bad index, so this one test covers both arguments.
    if (item < 0 || item >= GetItemCount(index))
        return EmptyText();
    return Enumerations().At(index).items.At(item);
}

// Indexes handed out by Register no longer stand for their enumerations afterwards.
void CXEnumRegistry::Clear() { Enumerations().Clear(); }
