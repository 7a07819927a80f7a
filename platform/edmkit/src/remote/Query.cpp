// The listing query grammar and its matching.
#include "remote/Query.h"

#include "remote/Protocol.h"

#include <cctype>

namespace edmkit::remote {

namespace {

// Reads tokens from left to right for Query::Parse. Each token method skips leading white space
// itself and moves p_ past what it accepts. The text is only viewed, so it must outlive the
// scanner.
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}
    void SkipSpace() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n'))
            ++p_;
    }
    bool AtEnd() {
        SkipSpace();
        return p_ == s_.size();
    }
    bool Identifier(std::string& out) {
        SkipSpace();
        size_t b = p_;
        while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_'))
            ++p_;
        // The empty case is tested first, which keeps s_[b] from being read past the end of the
        // text.
        if (p_ == b || std::isdigit(static_cast<unsigned char>(s_[b])))
            return false;
        out.clear();
        // Upper-casing makes attribute names and the word AND independent of case for the exact
        // comparisons in Parse.
        for (size_t i = b; i < p_; ++i)
            out.push_back(char(std::toupper(static_cast<unsigned char>(s_[i]))));
        return true;
    }
    bool Char(char c) {
        SkipSpace();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool Quoted(std::string& out) {
        SkipSpace();
        if (p_ >= s_.size() || s_[p_] != '\'')
            return false;
        ++p_;
        out.clear();
        while (p_ < s_.size()) {
            char c = s_[p_++];
            if (c != '\'') {
                out.push_back(c);
                continue;
            }
            // Two quotes in a row stand for one quote inside the text, so 'O''Brien' yields
            // O'Brien; a single quote ends it.
            if (p_ < s_.size() && s_[p_] == '\'') {
                out.push_back('\'');
                ++p_;
                continue;
            }
            return true;
        }
        return false; // no closing quote
    }
    size_t Position() const { return p_; }

private:
    std::string_view s_;
    size_t p_ = 0;
};

} // namespace

bool Query::EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Accepts terms of the form attribute = 'value' joined by AND, and a blank query gives no terms.
// For name = 'a' and version='2' it stores NAME with a and VERSION with 2; values keep their case.
EdmiError Query::Parse(std::string_view text, std::initializer_list<std::string_view> allowed, Query& out,
                       std::string& detail) {
    out.terms_.clear();
    if (text.size() > kMaxQuery) {
        detail = "the query is longer than " + std::to_string(kMaxQuery) + " characters";
        return edmiE_BAD_PARAMETER;
    }
    Scanner s(text);
    if (s.AtEnd())
        return edmiOK;
    for (;;) {
        Term t;
        if (!s.Identifier(t.attribute)) {
            detail = "query: an attribute name expected at position " + std::to_string(s.Position());
            return edmiE_BAD_PARAMETER;
        }
        bool known = false;
        // Attributes arrive here in upper case and are compared exactly, so the entries of
        // `allowed` must be upper case as well.
        for (std::string_view a : allowed)
            known = known || a == t.attribute;
        if (!known) {
            detail = "query: the attribute " + t.attribute + " cannot be asked here";
            return edmiE_BAD_PARAMETER;
        }
        if (!s.Char('=')) {
            detail = "query: '=' expected at position " + std::to_string(s.Position());
            return edmiE_BAD_PARAMETER;
        }
        if (!s.Quoted(t.value)) {
            detail = "query: a quoted text expected at position " + std::to_string(s.Position());
            return edmiE_BAD_PARAMETER;
        }
        out.terms_.push_back(std::move(t));
        if (s.AtEnd())
            return edmiOK;
        std::string word;
        // Reached only when text remains after a term. The loop then demands another term, so a
        // trailing AND is an error.
        if (!s.Identifier(word) || word != "AND") {
            detail = "query: AND or the end expected at position " + std::to_string(s.Position());
            out.terms_.clear();
            return edmiE_BAD_PARAMETER;
        }
    }
}

// Plain ranges are used rather than isalnum, so the locale cannot widen the set, and bytes of
// non-ASCII characters are refused.
bool IsValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxName)
        return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace edmkit::remote
