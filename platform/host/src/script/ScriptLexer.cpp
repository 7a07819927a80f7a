// Tokens of the script language.
#include "ScriptLexer.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace host::script {

// Reads the source once from left to right and turns it into a flat token list. Each turn of the
// loop picks a branch by the next character, and that branch moves i past the whole token, so no
// character is read into two tokens. push stamps the current line on every token, and the line
// break branch is where that count rises. A list that ends in End covers the whole source; one
// that ends in Bad stops at the first thing that could not be read.
std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    auto push = [&](Tok kind, std::string text, double number = 0) {
        out.push_back(Token{kind, line, number, std::move(text)});
    };
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n') {
            // Pushed before the count rises, so the token carries the number of the line it ends.
            push(Tok::EndOfLine, "");
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '!') {
            // Stops in front of the line break, so a commented line still gives its EndOfLine.
            while (i < s.size() && s[i] != '\n')
                ++i;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t start = i;
            while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'))
                ++i;
            if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
                size_t j = i + 1;
                if (j < s.size() && (s[j] == '+' || s[j] == '-'))
                    ++j;
                // The exponent is taken only when a digit follows: "2e+3" is 2000, while "2em"
                // gives the number 2 and then the name EM.
                if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
                    i = j;
                    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                        ++i;
                }
            }
            std::string text(s.substr(start, i - start));
            char* end = nullptr;
            double value = std::strtod(text.c_str(), &end);
            // The scan above takes any run of digits and dots; for "1.2.3" strtod stops at ".3",
            // which makes the token Bad.
            if (!end || *end != '\0') {
                push(Tok::Bad, text);
                return out;
            }
            push(Tok::Number, text, value);
        } else if (std::isalpha(c) || c == '_') {
            size_t start = i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
                ++i;
            std::string name(s.substr(start, i - start));
            for (char& ch : name)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
            push(Tok::Name, name);
        } else if (c == '"' || c == '\'') {
            size_t start = ++i;
            // There are no escapes: the other kind of quote may stand inside, and a text cannot
            // run past its line.
            while (i < s.size() && s[i] != char(c) && s[i] != '\n')
                ++i;
            if (i >= s.size() || s[i] != char(c)) {
                push(Tok::Bad, "unterminated text");
                return out;
            }
            push(Tok::Text, std::string(s.substr(start, i - start)));
            ++i;
        } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '(' || c == ')' || c == '=' || c == ',' ||
                   c == '[' || c == ']') {
            push(Tok::Op, std::string(1, char(c)));
            ++i;
        } else {
            push(Tok::Bad, std::string(1, char(c)));
            return out;
        }
    }
    push(Tok::End, "");
    return out;
}

} // namespace host::script
