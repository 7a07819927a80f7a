// Tokens of the script language: numbers, names, texts, operators and line ends, each with its line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::script {

enum class Tok { Number, Name, Text, Op, EndOfLine, End, Bad };

struct Token {
    Tok kind = Tok::End;
    int line = 0;
    double number = 0;
    std::string text; // the name upper-cased, the text's content, the operator, or the bad character
};

// Splits a section into tokens; "!" starts a comment up to the line end. A character outside the language
// gives one Bad token and ends the list.
std::vector<Token> Tokenize(std::string_view source);

} // namespace host::script
