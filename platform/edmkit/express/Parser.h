// The EXPRESS parser: reads schemas into the syntax tree of Ast.h. Types, entities and their attributes are
// parsed in full; expressions (derivations, WHERE and UNIQUE rules, bounds that are not literals) and
// algorithms are checked for balance and kept as text.
#pragma once

#include "express/Ast.h"

#include <string>
#include <string_view>
#include <vector>

namespace express {

struct ParseResult {
    std::vector<Schema> schemas;
    std::string error; // empty on success
    SourcePos errorPos;
    bool ok() const { return error.empty(); }
};

// Parses every SCHEMA ... END_SCHEMA of the text. On the first error the result holds the message and its
// line and column; schemas parsed before it are dropped.
ParseResult Parse(std::string_view text);

// Reads a file whole and parses it; an unreadable file is an error at line 0.
ParseResult ParseFile(const std::string& path);

// Nesting limit of aggregate types and of brackets in kept expressions; deeper input is refused.
inline constexpr int kMaxNesting = 256;

} // namespace express
