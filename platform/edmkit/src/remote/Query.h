// Listing queries of the model server: `ATTRIBUTE = 'text'` terms joined by AND, compared without regard to
// case. A query is data: it is parsed by this small grammar and matched against names, never evaluated.
//
//   query := [ term { AND term } ]
//   term  := identifier '=' quoted
//   quoted := "'" { any character but "'", or "''" for one quote } "'"
//
// The empty query matches everything. Which attributes a query may name depends on what it selects: a
// repository query has NAME (the repository's name); a model query has NAME (the name of the model's
// schema: the listing selects models by what they hold) and MODEL (the model's own name).
#pragma once

#include "edmkit/Types.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace edmkit::remote {

class Query {
public:
    struct Term {
        std::string attribute; // upper case
        std::string value;
    };

    // Parses `text`; edmiE_BAD_PARAMETER with a message in `detail` for a malformed query or an attribute
    // outside `allowed` (upper-case names).
    static EdmiError Parse(std::string_view text, std::initializer_list<std::string_view> allowed, Query& out,
                           std::string& detail);

    // Whether every term holds; `valueOf` gives the value of an attribute by its upper-case name.
    template <typename ValueOf>
    bool Matches(ValueOf&& valueOf) const {
        for (const Term& t : terms_)
            if (!EqualNoCase(valueOf(std::string_view(t.attribute)), t.value))
                return false;
        return true;
    }

    const std::vector<Term>& Terms() const { return terms_; }

private:
    static bool EqualNoCase(std::string_view a, std::string_view b);
    std::vector<Term> terms_;
};

} // namespace edmkit::remote
