// The properties of a set being filled, by name, found as CXPropertySet::FindProperty finds them.
#pragma once

#include "foundation/CXString.h"

#include <string>
#include <unordered_map>
#include <vector>

class CXProperty;
class CXPropertySet;

namespace psets {

// Answers what CXPropertySet::FindProperty answers (the first property of the name in the set's order, members of
// complex properties among them, letter case ignored) without walking the whole set for every name, which made a
// set of n properties cost n*n to read. Names are filed by a key that every two texts equal but for letter case
// share (ASCII letters folded, other bytes alike), and the host's comparison decides within it. The set is filed
// when first asked; what is appended to it afterwards is told through Added.
class SetPropertyIndex {
public:
    explicit SetPropertyIndex(const CXPropertySet& set) : set_(set) {}

    CXProperty* Find(const CXString& name);
    // A property just appended to the set, or to one of its complex properties: one at the set's end is the last
    // in its order; one inside a complex may come before others, so the set is filed again when next asked.
    void Added(CXProperty* property, bool insideComplex);

private:
    static std::string Key(const CXString& name);
    void FileIn(CXProperty* property);
    void Build();

    const CXPropertySet& set_;
    std::unordered_map<std::string, std::vector<CXProperty*>> byKey_;
    bool built_ = false;
};

} // namespace psets
