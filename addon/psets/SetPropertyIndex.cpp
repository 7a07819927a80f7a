/*
 * Finds a set's properties by name through a table filled at the first lookup: a folded key picks
 * the bucket, then IsEqual picks the first match in set order.
 */
#include "psets/SetPropertyIndex.h"

#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "psets/PsetConstants.h"

#include <cctype>

namespace psets {

CXProperty* SetPropertyIndex::Find(const CXString& name) {
    if (!built_)
        Build();
    const auto at = byKey_.find(Key(name));
    if (at != byKey_.end())
        for (CXProperty* property : at->second)
            if (property->GetName().IsEqual(name))
                return property;
    return nullptr;
}

void SetPropertyIndex::Added(CXProperty* property, bool insideComplex) {
    // Before the first Find nothing is filed here, since Build will walk the whole set anyway.
    if (insideComplex)
        built_ = false;
    else if (built_)
        FileIn(property);
}

std::string SetPropertyIndex::Key(const CXString& name) {
    std::string key(name.GetText() ? name.GetText() : "");
    for (char& c : key) {
        const unsigned char b = static_cast<unsigned char>(c);
        // "Ä" and "ä" in UTF-8 both become two 0x80 bytes; unrelated names may share a key too, so
        // Find compares again.
        c = b >= 0x80 ? char(0x80) : char(std::tolower(b));
    }
    return key;
}

void SetPropertyIndex::FileIn(CXProperty* property) {
    if (!property)
        return;
    // A complex property's own name is not filed; its members are, in its place.
    if (property->TypeCode() == kCodeComplex) {
        if (const auto* complex = dynamic_cast<const CXPropertyComplex*>(property))
            for (int32_t i = 0; i < complex->GetCount(); ++i)
                FileIn(complex->GetProperty(i));
        return;
    }
    byKey_[Key(property->GetName())].push_back(property);
}

void SetPropertyIndex::Build() {
    // Without this, a rebuild would file the earlier properties twice.
    byKey_.clear();
    for (int32_t i = 0; i < set_.GetCount(); ++i)
        FileIn(set_.GetProperty(i));
    built_ = true;
}

} // namespace psets
