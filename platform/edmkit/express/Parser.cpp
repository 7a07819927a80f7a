// The EXPRESS parser.
#include "express/Parser.h"

#include "express/Lexer.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace express {

// Copies a type with its whole nested element. The element is held by a unique pointer, so it is
// cloned through TypeRef's copy constructor, and an aggregate of aggregates is cloned level by
// level. The fields are listed by hand: one added to TypeRef must be added here too, or copies
// silently lose it. The parser relies on this when several attributes share one declared type.
TypeRef& TypeRef::operator=(const TypeRef& other) {
    if (this == &other)
        return *this;
    kind = other.kind;
    name = other.name;
    width = other.width;
    fixed = other.fixed;
    aggregate = other.aggregate;
    hasBounds = other.hasBounds;
    lower = other.lower;
    upper = other.upper;
    unique = other.unique;
    optionalMembers = other.optionalMembers;
    element = other.element ? std::make_unique<TypeRef>(*other.element) : nullptr;
    items = other.items;
    extensible = other.extensible;
    basedOn = other.basedOn;
    return *this;
}

namespace {

// Recursive descent over a one-token window. cur_ is the token under decision, Advance() consumes
// it, and Peek() looks one token further where cur_ alone cannot decide. Each Parse method starts
// with cur_ on the first token of its construct and leaves it on the token after. Kept text is cut
// from the source between the offset of a first token and lastEnd_, so it retains original spacing
// and remarks. Any error leaves through Fail as a SyntaxError; there is no recovery.
class Parser {
public:
    // The first token is read here, so construction itself can throw SyntaxError.
    explicit Parser(std::string_view text) : lexer_(text) { Advance(); }

    std::vector<Schema> ParseAll() {
        std::vector<Schema> schemas;
        while (cur_.kind != TokenKind::End) {
            if (!cur_.IsWord("SCHEMA"))
                Fail("expected SCHEMA");
            schemas.push_back(ParseSchema());
        }
        // Empty text, or text of white space and remarks only, ends the loop at once and is
        // refused here, so a successful parse has at least one schema.
        if (schemas.empty())
            Fail("no SCHEMA in the text");
        return schemas;
    }

private:
    // ---- tokens
    void Advance() {
        // Taken from the outgoing token before cur_ is replaced. Peeking does not touch it, so
        // lastEnd_ is the end of the last consumed token even when a further token has already
        // been lexed.
        lastEnd_ = cur_.offset + uint32_t(cur_.text.size());
        if (hasPeek_) {
            cur_ = peek_;
            hasPeek_ = false;
        } else {
            cur_ = lexer_.Next();
        }
    }
    // Lexes at most one token ahead; repeated calls without an Advance() give the same token. The
    // reference is to peek_, which a later Peek() overwrites after an Advance(), so copy the token
    // to keep it.
    const Token& Peek() {
        if (!hasPeek_) {
            peek_ = lexer_.Next();
            hasPeek_ = true;
        }
        return peek_;
    }
    [[noreturn]] void Fail(const std::string& message) const { Fail(message, cur_); }
    // Reports at a given token rather than the current one, for checks made after the cursor has
    // moved on. The quoted token is cut to 40 bytes so that a long string literal does not flood
    // the message.
    [[noreturn]] static void Fail(const std::string& message, const Token& at) {
        std::string found = at.kind == TokenKind::End ? std::string("end of text")
                                                      : "'" + std::string(at.text.substr(0, 40)) + "'";
        throw SyntaxError(message + ", found " + found, at.pos);
    }
    void ExpectSymbol(std::string_view s) {
        if (!cur_.Is(s))
            Fail("expected '" + std::string(s) + "'");
        Advance();
    }
    void ExpectWord(std::string_view w) {
        if (!cur_.IsWord(w))
            Fail("expected " + std::string(w));
        Advance();
    }
    // The Accept methods consume only on a match and otherwise leave cur_ alone, so alternatives
    // can be tried one after another. The Expect methods throw instead of answering false.
    bool AcceptSymbol(std::string_view s) {
        if (!cur_.Is(s))
            return false;
        Advance();
        return true;
    }
    bool AcceptWord(std::string_view w) {
        if (!cur_.IsWord(w))
            return false;
        Advance();
        return true;
    }
    // Keywords have the Identifier kind as well, so they pass here; callers that must refuse some
    // of them test first, as ParseAttributeName and ParseTypeRef do. The spelling is kept as
    // written, without folding case.
    std::string ExpectIdentifier(const char* what) {
        if (cur_.kind != TokenKind::Identifier)
            Fail(std::string("expected ") + what);
        std::string s(cur_.text);
        Advance();
        return s;
    }
    std::string Text(uint32_t from, uint32_t to) const {
        return std::string(lexer_.text().substr(from, to > from ? to - from : 0));
    }

    // Skips a balanced stretch of tokens up to (not including) one of the stop symbols at depth 0, and
    // answers its text. Brackets must balance; an empty stretch is an error.
    std::string SkipExpression(std::initializer_list<std::string_view> stops, const char* what) {
        // The stretch starts at the current token and ends at lastEnd_, so white space and remarks
        // before the stop symbol are left out while those between its tokens stay in.
        uint32_t from = cur_.offset;
        int depth = 0;
        bool any = false;
        for (;;) {
            if (cur_.kind == TokenKind::End)
                Fail(std::string("unterminated ") + what);
            // Stops are tested before brackets are counted, because a stop may itself be a closing
            // bracket. In "ONEOF (a, b))" with the stop ")", the first ")" is met at depth 1 and
            // only lowers it to 0; the second is met at depth 0 and ends the stretch, giving
            // "ONEOF (a, b)". The stop symbol is not consumed.
            if (depth == 0 && cur_.kind == TokenKind::Symbol) {
                for (auto s : stops)
                    if (cur_.text == s) {
                        if (!any)
                            Fail(std::string("expected ") + what);
                        return Text(from, lastEnd_);
                    }
            }
            if (cur_.kind == TokenKind::Symbol) {
                if (cur_.text == "(" || cur_.text == "[" || cur_.text == "{") {
                    // With kMaxNesting at 256, 256 open brackets pass and the 257th is refused.
                    if (++depth > kMaxNesting)
                        Fail("expression nested too deeply");
                } else if (cur_.text == ")" || cur_.text == "]" || cur_.text == "}") {
                    if (--depth < 0)
                        Fail(std::string("unbalanced '") + std::string(cur_.text) + "' in " + what);
                } else if (cur_.text == ";") {
                    // Reached only when ';' is not a stop or a bracket is still open, since a ';'
                    // stop at depth 0 has already returned. This confines a forgotten bracket to
                    // its own statement instead of letting it swallow the following ones.
                    Fail(std::string(depth ? "unclosed bracket before ';' in " : "unexpected ';' in ") + what);
                }
            } else if (cur_.kind == TokenKind::Identifier && depth == 0 && IsSectionWord(cur_)) {
                Fail(std::string("missing ';' after ") + what);
            }
            any = true;
            Advance();
        }
    }
    static bool IsSectionWord(const Token& t) {
        return t.IsWord("END_ENTITY") || t.IsWord("END_TYPE") || t.IsWord("END_SCHEMA") || t.IsWord("ENTITY") ||
               t.IsWord("DERIVE") || t.IsWord("INVERSE") || t.IsWord("UNIQUE") || t.IsWord("WHERE");
    }

    // ---- schema
    Schema ParseSchema() {
        Schema schema;
        schema.pos = cur_.pos;
        ExpectWord("SCHEMA");
        schema.name = ExpectIdentifier("schema name");
        if (cur_.kind == TokenKind::String) {
            // Drops only the opening and closing quotes, which the lexer leaves in the token;
            // nothing inside them is decoded.
            schema.version = std::string(cur_.text.substr(1, cur_.text.size() - 2));
            Advance();
        }
        ExpectSymbol(";");
        for (;;) {
            if (cur_.IsWord("END_SCHEMA")) {
                Advance();
                ExpectSymbol(";");
                return schema;
            }
            if (cur_.IsWord("TYPE"))
                schema.types.push_back(ParseType());
            else if (cur_.IsWord("ENTITY"))
                schema.entities.push_back(ParseEntity());
            else if (cur_.IsWord("FUNCTION"))
                schema.algorithms.push_back(KeepBlock(Algorithm::Kind::Function, "END_FUNCTION", true));
            else if (cur_.IsWord("PROCEDURE"))
                schema.algorithms.push_back(KeepBlock(Algorithm::Kind::Procedure, "END_PROCEDURE", true));
            else if (cur_.IsWord("RULE"))
                schema.algorithms.push_back(KeepBlock(Algorithm::Kind::Rule, "END_RULE", true));
            else if (cur_.IsWord("SUBTYPE_CONSTRAINT"))
                schema.algorithms.push_back(
                    KeepBlock(Algorithm::Kind::SubtypeConstraint, "END_SUBTYPE_CONSTRAINT", true));
            else if (cur_.IsWord("CONSTANT"))
                schema.algorithms.push_back(KeepBlock(Algorithm::Kind::Constant, "END_CONSTANT", false));
            else if (cur_.IsWord("USE") || cur_.IsWord("REFERENCE"))
                schema.algorithms.push_back(KeepInterface());
            else
                Fail("expected a declaration or END_SCHEMA");
        }
    }

    // A block kept as text up to its END word and ';'. FUNCTION, PROCEDURE and RULE blocks may nest
    // functions and procedures, so those words are counted.
    Algorithm KeepBlock(Algorithm::Kind kind, std::string_view endWord, bool named) {
        // The text starts at the opening keyword and runs through the ';' after the END word. The
        // opener is copied because cur_ moves on, and a missing END word is best reported with the
        // line where the block began.
        Algorithm a;
        a.kind = kind;
        a.pos = cur_.pos;
        uint32_t from = cur_.offset;
        Token opener = cur_;
        Advance();
        if (named)
            a.name = ExpectIdentifier("name");
        // The opener counts as level 1. For a FUNCTION holding one nested FUNCTION the count goes
        // 1, 2, then 1 at the inner END_FUNCTION and 0 at the outer one, which ends the block. An
        // inner END word of any of the three kinds closes a level; only the outermost is compared
        // with endWord.
        int depth = 1;
        for (;;) {
            if (cur_.kind == TokenKind::End)
                Fail(MissingEnd(endWord, opener));
            // CONSTANT and SUBTYPE_CONSTRAINT blocks are not counted: they end at the first
            // occurrence of their own END word.
            if (kind != Algorithm::Kind::Constant && kind != Algorithm::Kind::SubtypeConstraint) {
                if (cur_.IsWord("FUNCTION") || cur_.IsWord("PROCEDURE") || cur_.IsWord("RULE"))
                    ++depth;
                else if (cur_.IsWord("END_FUNCTION") || cur_.IsWord("END_PROCEDURE") || cur_.IsWord("END_RULE")) {
                    if (--depth == 0) {
                        if (!cur_.IsWord(endWord))
                            Fail("expected " + std::string(endWord));
                        break;
                    }
                }
            } else if (cur_.IsWord(endWord)) {
                break;
            }
            // These words cannot stand inside a kept block, so meeting one means its END word is
            // missing. Stopping here keeps the block from absorbing the declarations after it.
            if (cur_.IsWord("END_SCHEMA") || cur_.IsWord("ENTITY") || cur_.IsWord("SCHEMA"))
                Fail(MissingEnd(endWord, opener));
            Advance();
        }
        Advance();
        ExpectSymbol(";");
        // Must follow ExpectSymbol: consuming the ';' is what moves lastEnd_ past it and so
        // includes it in the text.
        a.text = Text(from, lastEnd_);
        return a;
    }

    static std::string MissingEnd(std::string_view endWord, const Token& opener) {
        return "missing " + std::string(endWord) + " of the " + std::string(opener.text) + " at line " +
               std::to_string(opener.pos.line);
    }

    // Keeps a USE or REFERENCE clause whole, from its keyword through the ';'. The keyword is
    // skipped before SkipExpression, so a bare "USE;" is refused as an empty clause.
    Algorithm KeepInterface() {
        Algorithm a;
        a.kind = Algorithm::Kind::Interface;
        a.pos = cur_.pos;
        uint32_t from = cur_.offset;
        Advance();
        SkipExpression({";"}, "USE or REFERENCE clause");
        ExpectSymbol(";");
        a.text = Text(from, lastEnd_);
        return a;
    }

    // ---- TYPE
    TypeDecl ParseType() {
        TypeDecl t;
        t.pos = cur_.pos;
        ExpectWord("TYPE");
        t.name = ExpectIdentifier("type name");
        ExpectSymbol("=");
        t.underlying = ParseUnderlyingType();
        ExpectSymbol(";");
        if (AcceptWord("WHERE"))
            t.whereRules = ParseRules("WHERE rule", [this] { return cur_.IsWord("END_TYPE"); });
        ExpectWord("END_TYPE");
        ExpectSymbol(";");
        return t;
    }

    // Enumerations and selects are handled only here, so they can be the underlying type of a TYPE
    // but not written inline for an attribute or an aggregate element; ParseTypeRef refuses both
    // words. The item list may be left out only after EXTENSIBLE or with BASED_ON, in which case
    // items stays empty.
    TypeRef ParseUnderlyingType() {
        TypeRef r;
        bool extensible = AcceptWord("EXTENSIBLE");
        if (extensible)
            AcceptWord("GENERIC_ENTITY");
        if (AcceptWord("ENUMERATION")) {
            r.kind = TypeKind::Enumeration;
            r.extensible = extensible;
            if (AcceptWord("OF")) {
                r.items = ParseNameList("enumeration literal");
            } else if (AcceptWord("BASED_ON")) {
                r.basedOn = ExpectIdentifier("enumeration name");
                if (AcceptWord("WITH"))
                    r.items = ParseNameList("enumeration literal");
            } else if (!extensible) {
                Fail("expected OF after ENUMERATION");
            }
            return r;
        }
        if (AcceptWord("SELECT")) {
            r.kind = TypeKind::Select;
            r.extensible = extensible;
            if (cur_.Is("("))
                r.items = ParseNameList("select alternative");
            else if (AcceptWord("BASED_ON")) {
                r.basedOn = ExpectIdentifier("select name");
                if (AcceptWord("WITH"))
                    r.items = ParseNameList("select alternative");
            } else if (!extensible) {
                Fail("expected '(' after SELECT");
            }
            return r;
        }
        if (extensible)
            Fail("expected ENUMERATION or SELECT after EXTENSIBLE");
        return ParseTypeRef(0);
    }

    // Needs at least one name: "()" and a trailing comma both fail on the missing identifier.
    // Order is kept and duplicates are not looked for.
    std::vector<std::string> ParseNameList(const char* what) {
        std::vector<std::string> names;
        ExpectSymbol("(");
        for (;;) {
            names.push_back(ExpectIdentifier(what));
            if (AcceptSymbol(")"))
                return names;
            ExpectSymbol(",");
        }
    }

    // An attribute, member or underlying type: base types, named types and aggregates.
    TypeRef ParseTypeRef(int depth) {
        // The outermost type has depth 0 and each aggregate adds one, so 256 aggregates around a
        // base type pass and one more is refused. The limit bounds the recursion of this method on
        // hostile or broken text.
        if (depth > kMaxNesting)
            Fail("type nested too deeply");
        TypeRef r;
        if (cur_.kind != TokenKind::Identifier)
            Fail("expected a type");
        if (AcceptWord("INTEGER")) {
            r.kind = TypeKind::Integer;
        } else if (AcceptWord("REAL")) {
            r.kind = TypeKind::Real;
            if (cur_.Is("("))
                r.width = ParseWidth();
        } else if (AcceptWord("NUMBER")) {
            r.kind = TypeKind::Number;
        } else if (AcceptWord("BOOLEAN")) {
            r.kind = TypeKind::Boolean;
        } else if (AcceptWord("LOGICAL")) {
            r.kind = TypeKind::Logical;
        } else if (cur_.IsWord("STRING") || cur_.IsWord("BINARY")) {
            r.kind = cur_.IsWord("STRING") ? TypeKind::String : TypeKind::Binary;
            Advance();
            if (cur_.Is("(")) {
                r.width = ParseWidth();
                r.fixed = AcceptWord("FIXED");
            }
        } else if (cur_.IsWord("LIST") || cur_.IsWord("SET") || cur_.IsWord("BAG") || cur_.IsWord("ARRAY")) {
            r.kind = TypeKind::Aggregate;
            r.aggregate = cur_.IsWord("LIST")  ? AggregateKind::List
                          : cur_.IsWord("SET") ? AggregateKind::Set
                          : cur_.IsWord("BAG") ? AggregateKind::Bag
                                               : AggregateKind::Array;
            Advance();
            if (cur_.Is("[")) {
                ParseBounds(r);
            } else if (r.aggregate == AggregateKind::Array) {
                Fail("ARRAY needs bounds");
            }
            ExpectWord("OF");
            if (r.aggregate == AggregateKind::Array)
                r.optionalMembers = AcceptWord("OPTIONAL");
            r.unique = AcceptWord("UNIQUE");
            r.element = std::make_unique<TypeRef>(ParseTypeRef(depth + 1));
        } else if (AcceptWord("AGGREGATE")) {
            // AGGREGATE [: label] OF type, only in algorithm signatures
            r.kind = TypeKind::Aggregate;
            if (AcceptSymbol(":"))
                r.name = ExpectIdentifier("type label");
            ExpectWord("OF");
            r.element = std::make_unique<TypeRef>(ParseTypeRef(depth + 1));
        } else if (AcceptWord("GENERIC") || AcceptWord("GENERIC_ENTITY")) {
            r.kind = TypeKind::Generic;
            if (AcceptSymbol(":"))
                r.name = ExpectIdentifier("type label");
        } else if (IsReservedTypeWord(cur_)) {
            Fail("expected a type");
        } else {
            r.kind = TypeKind::Named;
            r.name = ExpectIdentifier("type name");
        }
        return r;
    }

    static bool IsReservedTypeWord(const Token& t) {
        return t.IsWord("OPTIONAL") || t.IsWord("UNIQUE") || t.IsWord("OF") || t.IsWord("END_ENTITY") ||
               t.IsWord("END_TYPE") || t.IsWord("ENUMERATION") || t.IsWord("SELECT") || t.IsWord("FOR") ||
               t.IsWord("DERIVE") || t.IsWord("INVERSE") || t.IsWord("WHERE") || t.IsWord("SELF");
    }

    int32_t ParseWidth() {
        ExpectSymbol("(");
        if (cur_.kind != TokenKind::Integer)
            Fail("expected a width");
        int64_t v = ParseInteger(cur_);
        // Checked in 64 bits before narrowing: 2147483647 is accepted and 2147483648 refused. The
        // token is not yet consumed, so the error points at the number.
        if (v > INT32_MAX)
            Fail("width too large");
        Advance();
        ExpectSymbol(")");
        return int32_t(v);
    }

    // Needs the whole token to be digits that fit in 64 bits; a literal above 9223372036854775807
    // is an error rather than a wrapped value.
    int64_t ParseInteger(const Token& t) const {
        int64_t v = 0;
        auto res = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
        if (res.ec != std::errc() || res.ptr != t.text.data() + t.text.size())
            Fail("integer out of range", t);
        return v;
    }

    // Both bound tokens are copied first, because the checks run after "]" and should still point
    // at the offending bound. "[3:1]" is refused at the 1, while "[3:3]" and "[1:?]" pass. A bound
    // kept as an expression has no known value, so "[n:2]" is not compared.
    void ParseBounds(TypeRef& r) {
        ExpectSymbol("[");
        r.hasBounds = true;
        Token lowerAt = cur_;
        r.lower = ParseBound();
        ExpectSymbol(":");
        Token upperAt = cur_;
        r.upper = ParseBound();
        ExpectSymbol("]");
        if (r.lower.unbounded)
            Fail("the lower bound cannot be '?'", lowerAt);
        if (r.lower.isInteger && r.upper.isInteger && !r.upper.unbounded && r.upper.value < r.lower.value)
            Fail("upper bound below lower bound", upperAt);
    }

    Bound ParseBound() {
        Bound b;
        // The lookahead makes sure that the "?" or the number is the entire bound. In "3:" the
        // literal is taken directly, but in "3+n:" the next token is "+", so the bound goes to
        // SkipExpression and stays text.
        if (cur_.Is("?") && (Peek().Is("]") || Peek().Is(":"))) {
            Advance();
            b.unbounded = true;
            return b;
        }
        if (cur_.kind == TokenKind::Integer && (Peek().Is(":") || Peek().Is("]"))) {
            b.value = ParseInteger(cur_);
            b.text = std::string(cur_.text);
            Advance();
            return b;
        }
        b.isInteger = false;
        b.text = SkipExpression({":", "]"}, "bound");
        // A negated literal ("-1") is still a number.
        std::string digits;
        // Blanks are removed so that "- 1", two tokens with a gap, reads as -1. The number counts
        // only if it uses up all the characters: "2*n" stops after the 2 and therefore remains an
        // expression. b.text keeps the original spelling either way.
        for (char c : b.text)
            if (c != ' ' && c != '\t')
                digits += c;
        int64_t v = 0;
        auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (!digits.empty() && res.ec == std::errc() && res.ptr == digits.data() + digits.size()) {
            b.isInteger = true;
            b.value = v;
        }
        return b;
    }

    // ---- ENTITY
    Entity ParseEntity() {
        Entity e;
        e.pos = cur_.pos;
        ExpectWord("ENTITY");
        e.name = ExpectIdentifier("entity name");
        ParseSubSuper(e);
        ExpectSymbol(";");
        // The sections are accepted in one fixed order, each at most once; one out of order falls
        // through to the END_ENTITY check and is refused there. Explicit attributes may be absent,
        // but a section keyword needs at least one entry after it, hence the do-while loops.
        while (!IsEntitySection(cur_))
            ParseExplicitAttributes(e);
        if (AcceptWord("DERIVE")) {
            do
                e.derivedAttributes.push_back(ParseDerived());
            while (!IsEntitySection(cur_));
        }
        if (AcceptWord("INVERSE")) {
            do
                e.inverseAttributes.push_back(ParseInverse());
            while (!IsEntitySection(cur_));
        }
        if (AcceptWord("UNIQUE"))
            e.uniqueRules = ParseRules("UNIQUE rule", [this] { return IsEntitySection(cur_); });
        if (AcceptWord("WHERE"))
            e.whereRules = ParseRules("WHERE rule", [this] { return IsEntitySection(cur_); });
        if (!cur_.IsWord("END_ENTITY"))
            Fail("expected END_ENTITY");
        Advance();
        ExpectSymbol(";");
        return e;
    }

    // Besides the sections themselves this names the end of the text and words that open or close
    // other declarations. An entity without END_ENTITY thus leaves its loops at the next such word
    // and gets the "expected END_ENTITY" message instead of a complaint about an attribute name.
    static bool IsEntitySection(const Token& t) {
        return t.kind == TokenKind::End || t.IsWord("DERIVE") || t.IsWord("INVERSE") || t.IsWord("UNIQUE") ||
               t.IsWord("WHERE") || t.IsWord("END_ENTITY") || t.IsWord("ENTITY") || t.IsWord("END_SCHEMA") ||
               t.IsWord("TYPE") || t.IsWord("FUNCTION") || t.IsWord("RULE");
    }

    // ABSTRACT may stand alone, with SUPERTYPE, or with SUPERTYPE OF and an expression; SUPERTYPE
    // without ABSTRACT must have the OF part. A SUBTYPE clause is accepted only after these.
    void ParseSubSuper(Entity& e) {
        if (AcceptWord("ABSTRACT")) {
            e.isAbstract = true;
            if (AcceptWord("SUPERTYPE")) {
                if (cur_.IsWord("OF"))
                    e.supertypeExpression = ParseSupertypeOf();
            }
        } else if (AcceptWord("SUPERTYPE")) {
            if (!cur_.IsWord("OF"))
                Fail("expected OF after SUPERTYPE");
            e.supertypeExpression = ParseSupertypeOf();
        }
        if (AcceptWord("SUBTYPE")) {
            ExpectWord("OF");
            e.subtypeOf = ParseNameList("supertype name");
        }
    }

    std::string ParseSupertypeOf() {
        ExpectWord("OF");
        ExpectSymbol("(");
        std::string text = SkipExpression({")"}, "supertype expression");
        ExpectSymbol(")");
        return text;
    }

    // One explicit declaration: a, b, SELF\E.c : [OPTIONAL] type ;
    void ParseExplicitAttributes(Entity& e) {
        std::vector<Attribute> names;
        for (;;) {
            names.push_back(ParseAttributeName());
            if (AcceptSymbol(":"))
                break;
            ExpectSymbol(",");
        }
        bool optional = AcceptWord("OPTIONAL");
        TypeRef type = ParseTypeRef(0);
        ExpectSymbol(";");
        // One declaration gives one attribute per name, in source order. With "a, b, c : T", a and
        // b receive deep copies of the type and c takes the original by move, so the move must
        // stay on the last name.
        for (size_t i = 0; i < names.size(); ++i) {
            names[i].optional = optional;
            names[i].type = i + 1 < names.size() ? type : std::move(type);
            e.explicitAttributes.push_back(std::move(names[i]));
        }
    }

    Attribute ParseAttributeName() {
        Attribute a;
        a.pos = cur_.pos;
        // SELF is tested first because the reserved word check further down would refuse it. For
        // "SELF\shape.size RENAMED extent", redeclaredEntity is "shape", name is "size" and
        // renamedTo is "extent".
        if (AcceptWord("SELF")) {
            ExpectSymbol("\\");
            a.redeclaredEntity = ExpectIdentifier("supertype name");
            ExpectSymbol(".");
            a.name = ExpectIdentifier("attribute name");
            if (AcceptWord("RENAMED"))
                a.renamedTo = ExpectIdentifier("new attribute name");
            return a;
        }
        if (cur_.kind != TokenKind::Identifier || IsEntitySection(cur_) || IsReservedTypeWord(cur_))
            Fail("expected an attribute name");
        a.name = std::string(cur_.text);
        Advance();
        return a;
    }

    Attribute ParseDerived() {
        Attribute a = ParseAttributeName();
        ExpectSymbol(":");
        a.type = ParseTypeRef(0);
        ExpectSymbol(":=");
        a.expression = SkipExpression({";"}, "derivation");
        ExpectSymbol(";");
        return a;
    }

    Attribute ParseInverse() {
        Attribute a = ParseAttributeName();
        ExpectSymbol(":");
        if (cur_.IsWord("SET") || cur_.IsWord("BAG")) {
            a.type.kind = TypeKind::Aggregate;
            a.type.aggregate = cur_.IsWord("SET") ? AggregateKind::Set : AggregateKind::Bag;
            Advance();
            if (cur_.Is("["))
                ParseBounds(a.type);
            ExpectWord("OF");
            // An inverse refers to entities by name only, so the element is built directly instead
            // of through ParseTypeRef, which would also admit base types and nested aggregates.
            auto element = std::make_unique<TypeRef>();
            element->kind = TypeKind::Named;
            element->name = ExpectIdentifier("entity name");
            a.type.element = std::move(element);
        } else {
            a.type.kind = TypeKind::Named;
            a.type.name = ExpectIdentifier("entity name");
        }
        ExpectWord("FOR");
        // The first name's meaning depends on what follows: "FOR owner" gives the attribute, while
        // "FOR item.owner" gives the entity "item" and its attribute "owner".
        std::string first = ExpectIdentifier("attribute name");
        if (AcceptSymbol(".")) {
            a.inverseEntity = std::move(first);
            a.inverseAttribute = ExpectIdentifier("attribute name");
        } else {
            a.inverseAttribute = std::move(first);
        }
        ExpectSymbol(";");
        return a;
    }

    // Serves UNIQUE and WHERE alike; atEnd tells it where the section stops and is asked only
    // after a rule, so at least one is required. In "wr1 : x > 0;" the peeked ":" makes "wr1" the
    // label and the text "x > 0"; without a label the rule begins at once and label stays empty.
    // The rule's position is that of its label if it has one.
    template <typename AtEnd>
    std::vector<Rule> ParseRules(const char* what, AtEnd atEnd) {
        std::vector<Rule> rules;
        do {
            Rule r;
            r.pos = cur_.pos;
            if (cur_.kind == TokenKind::Identifier && Peek().Is(":")) {
                r.label = std::string(cur_.text);
                Advance();
                Advance();
            }
            r.text = SkipExpression({";"}, what);
            ExpectSymbol(";");
            rules.push_back(std::move(r));
        } while (!atEnd());
        return rules;
    }

    Lexer lexer_;
    Token cur_;
    Token peek_;
    bool hasPeek_ = false;
    // End offset, exclusive, of the last consumed token; Advance() maintains it and the kept texts
    // end at it.
    uint32_t lastEnd_ = 0;
};

} // namespace

// The parser is built inside the try block because its constructor already lexes a token. Only
// SyntaxError becomes a result; other exceptions, such as a failed allocation, pass to the caller.
// The text need only live until this returns, as tokens view it during the parse.
ParseResult Parse(std::string_view text) {
    ParseResult result;
    try {
        Parser parser(text);
        result.schemas = parser.ParseAll();
    } catch (const SyntaxError& e) {
        result.schemas.clear();
        result.error = e.what();
        result.errorPos = e.pos();
    }
    return result;
}

ParseResult ParseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ParseResult r;
        r.error = "cannot read " + path;
        return r;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // The temporary string lives until Parse returns, which covers the tokens' views into it. An
    // empty file reaches Parse as empty text and is reported as having no SCHEMA.
    return Parse(buffer.str());
}

} // namespace express
