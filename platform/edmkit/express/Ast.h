// The syntax tree of an EXPRESS (ISO 10303-11) text: schemas with their types, entities and the kept text of
// rules, functions, procedures and constants. Plain data, no dependency on the rest of the data manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace express {

// 1-based line and column of a construct in the EXPRESS text.
struct SourcePos {
    uint32_t line = 0;
    uint32_t column = 0;
};

enum class TypeKind : uint8_t {
    Integer,
    Real,
    Number,
    Boolean,
    Logical,
    String,
    Binary,
    Named,       // a defined type or an entity, by name
    Aggregate,   // LIST / SET / BAG / ARRAY
    Enumeration, // ENUMERATION OF (...)
    Select,      // SELECT (...)
    Generic,     // GENERIC, GENERIC_ENTITY and AGGREGATE, seen only in algorithm signatures
};

enum class AggregateKind : uint8_t { List, Set, Bag, Array };

// An aggregate bound: an integer, "?" (unbounded) or, rarely, an expression kept as text.
struct Bound {
    bool unbounded = false;
    bool isInteger = true;
    int64_t value = 0;
    std::string text; // the expression when it is not an integer literal
};

struct TypeRef {
    TypeKind kind = TypeKind::Named;
    std::string name;         // Named: the referenced name; Generic: the type label, if any
    int32_t width = -1;       // STRING(n), BINARY(n), REAL(precision); -1 when absent
    bool fixed = false;       // STRING(n) FIXED
    // Aggregate
    AggregateKind aggregate = AggregateKind::List;
    bool hasBounds = false;
    Bound lower;
    Bound upper;
    bool unique = false;
    bool optionalMembers = false; // ARRAY OF OPTIONAL
    std::unique_ptr<TypeRef> element;
    // Enumeration literals or select alternatives
    std::vector<std::string> items;
    bool extensible = false; // EXTENSIBLE enumeration or select
    std::string basedOn;     // BASED_ON of an extending enumeration or select

    TypeRef() = default;
    TypeRef(const TypeRef& other) { *this = other; }
    TypeRef& operator=(const TypeRef& other);
    TypeRef(TypeRef&&) noexcept = default;
    TypeRef& operator=(TypeRef&&) noexcept = default;
};

// A labelled WHERE or UNIQUE rule, kept as text.
struct Rule {
    std::string label;
    std::string text;
    SourcePos pos;
};

struct Attribute {
    std::string name;
    SourcePos pos;
    TypeRef type;
    bool optional = false;
    // SELF\Entity.Attr: the supertype whose attribute this one redeclares (empty when not a redeclaration).
    std::string redeclaredEntity;
    std::string renamedTo;     // RENAMED name of a redeclaration, if any
    std::string expression;    // DERIVE: the text after ":="
    // INVERSE: the attribute of `type`'s entity (the element entity for SET/BAG) that points back.
    std::string inverseEntity; // the entity named in the FOR clause when qualified, else empty
    std::string inverseAttribute;
};

struct Entity {
    std::string name;
    SourcePos pos;
    bool isAbstract = false;
    std::string supertypeExpression; // text inside SUPERTYPE OF (...), empty when absent
    std::vector<std::string> subtypeOf;
    std::vector<Attribute> explicitAttributes;
    std::vector<Attribute> derivedAttributes;
    std::vector<Attribute> inverseAttributes;
    std::vector<Rule> uniqueRules;
    std::vector<Rule> whereRules;
};

struct TypeDecl {
    std::string name;
    SourcePos pos;
    TypeRef underlying;
    std::vector<Rule> whereRules;
};

// FUNCTION, PROCEDURE, RULE, CONSTANT, SUBTYPE_CONSTRAINT and interface (USE/REFERENCE) blocks are not
// evaluated; their source text is kept whole.
struct Algorithm {
    enum class Kind : uint8_t { Function, Procedure, Rule, Constant, SubtypeConstraint, Interface };
    Kind kind = Kind::Function;
    std::string name; // empty for CONSTANT and interface blocks
    SourcePos pos;
    std::string text;
};

struct Schema {
    std::string name;
    std::string version; // the optional schema version string
    SourcePos pos;
    std::vector<TypeDecl> types;
    std::vector<Entity> entities;
    std::vector<Algorithm> algorithms;
};

} // namespace express
