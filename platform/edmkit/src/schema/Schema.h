// The compiled schema dictionary: entities, attributes, defined types, enumerations and selects of an EXPRESS
// schema, with the ids, STEP attribute order and kind-of tests that models and STEP files work from.
//
// Ownership: SchemaRegistry owns every SchemaDef for the life of the process, and a SchemaDef owns its
// entities, attributes and types; the pointers and ids handed out stay valid until the process ends, so the
// ids the binding caches survive database closes and re-opens.
#pragma once

#include "edmkit/Types.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace edmkit {

class SchemaDef;
struct EntityDef;
struct AttributeDef;
struct DefinedTypeDef;

// Case-insensitive hashing and comparison of EXPRESS names (ASCII), usable for heterogeneous lookup with
// string_view keys, so a lookup allocates nothing.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept;
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};
template <typename T>
using NameMap = std::unordered_map<std::string, T, NameHash, NameEqual>;

bool NamesEqual(std::string_view a, std::string_view b) noexcept;
std::string ToUpperName(std::string_view s);

enum class AttrKind : uint8_t { Explicit, Derived, Inverse };
enum class AggrKind : uint8_t { None, List, Set, Bag, Array };
enum class DefinedTypeKind : uint8_t { Simple, Enumeration, Select };

// An unbounded upper bound ("?").
constexpr int32_t kUnboundedBound = -1;

// A type as an attribute or an aggregate member holds it, resolved down to its primitive code.
// `definedType` names the TYPE the declaration used (IfcLabel, IfcValue, IfcWallTypeEnum, ...), or null
// when the declaration spelled a base type, an entity or an aggregate directly.
struct TypeDesc {
    SdaiPrimitiveType primitive = sdaiUNSET; // sdaiINTEGER .. sdaiADB (select)
    bool isNumber = false;                   // REAL-coded value declared as NUMBER
    const DefinedTypeDef* definedType = nullptr;
    const EntityDef* entity = nullptr;       // sdaiINSTANCE: the entity declared
    // STRING(n) / BINARY(n) width, -1 when none; fixed when declared FIXED.
    int32_t width = -1;
    bool fixedWidth = false;
    // sdaiAGGR only.
    AggrKind aggregate = AggrKind::None;
    int32_t lower = 0;
    int32_t upper = kUnboundedBound;
    bool uniqueMembers = false;
    bool optionalMembers = false;            // ARRAY OF OPTIONAL
    const TypeDesc* element = nullptr;       // member type; owned by the schema

    const DefinedTypeDef* Enumeration() const; // the enumeration type for sdaiENUMERATION, else null
    const DefinedTypeDef* Select() const;      // the select type for sdaiADB, else null
};

// The name a message gives a type: its defined type or entity, else its base type ("INTEGER", "REAL", ...).
// The STEP and ifcXML readers name expected types with it.
std::string TypeName(const TypeDesc& type);

struct AttributeDef {
    SdaiAttr id = 0;
    std::string name;       // as the schema spells it ("GlobalId")
    std::string upperName;  // "GLOBALID"
    const EntityDef* owner = nullptr; // the declaring entity
    AttrKind kind = AttrKind::Explicit;
    // Explicit attributes: the position in the STEP parameter list of the owner and of every subtype that
    // inherits it along single inheritance (0-based; see EntityDef::StepIndexOf); -1 for derived and inverse
    // attributes. An explicit redeclaration shares the slot of the attribute it redeclares.
    int32_t stepIndex = -1;
    bool optional = false;
    TypeDesc type;
    // A redeclaration (SELF\Entity.Attr) names the attribute it redeclares; for a derived redeclaration of an
    // explicit attribute the STEP files of the owner and its subtypes carry '*' in that slot.
    const AttributeDef* redeclares = nullptr;
    std::string expression; // derived: the expression text after ":=", kept, not evaluated
    // Inverse attributes: the entity whose attribute points back, and that attribute. `type` is then
    // an instance of `inverseEntity`, or a SET/BAG of it with bounds.
    const EntityDef* inverseEntity = nullptr;
    const AttributeDef* invertedAttr = nullptr;
};

struct EntityDef {
    SdaiEntity id = 0;
    std::string name;      // as the schema spells it ("IfcWall")
    std::string upperName; // "IFCWALL", the name STEP files carry
    const SchemaDef* schema = nullptr;
    uint32_t index = 0;    // position in SchemaDef::Entities(), used by the kind-of bit set
    bool isAbstract = false;
    std::vector<const EntityDef*> supertypes; // direct, in SUBTYPE OF order
    std::vector<const EntityDef*> subtypes;   // direct, in schema order
    std::string supertypeExpression;          // the SUPERTYPE OF (...) text, kept

    // The attributes this entity declares, in declaration order: explicit, then derived, then inverse.
    std::vector<const AttributeDef*> ownAttributes;
    // All explicit attributes in STEP order: inherited ones first, from the root down, then the own ones.
    // An explicit attribute redeclared as derived (in this entity or a supertype) keeps its slot and has
    // stepDerived[i] set: the STEP writer emits '*' there and the reader expects it.
    std::vector<const AttributeDef*> stepAttributes;
    std::vector<bool> stepDerived;
    // All derived and inverse attributes, inherited ones first.
    std::vector<const AttributeDef*> derivedAttributes;
    std::vector<const AttributeDef*> inverseAttributes;

    // Kind-of set: bit i is set when entity i of the schema is this entity or one of its ancestors.
    std::vector<uint64_t> ancestors;

    // The entity itself or one of its subtypes: true when `other` is this entity or one of its ancestors.
    bool IsKindOf(const EntityDef& other) const {
        return other.schema == schema && (other.index >> 6) < ancestors.size() &&
               ((ancestors[other.index >> 6] >> (other.index & 63)) & 1u);
    }
    // An attribute by name (case-insensitive): own attributes first (so a redeclaration wins), then those of
    // the supertypes in STEP order. Null when none.
    const AttributeDef* FindAttribute(std::string_view name) const;
    size_t StepAttributeCount() const { return stepAttributes.size(); }
    // The STEP position of an explicit attribute of this entity or a supertype, -1 when it has none here.
    // Equals attr.stepIndex unless multiple inheritance moved the attribute.
    int32_t StepIndexOf(const AttributeDef& attr) const;
};

struct DefinedTypeDef {
    SdaiDefinedType id = 0;
    std::string name;
    std::string upperName;
    const SchemaDef* schema = nullptr;
    uint32_t index = 0; // position in SchemaDef::Types()
    DefinedTypeKind kind = DefinedTypeKind::Simple;
    // Simple: the underlying type, resolved (IfcPositiveLengthMeasure: sdaiREAL, definedType IfcLengthMeasure).
    TypeDesc underlying;
    // Enumeration: the literals as the schema spells them, upper-cased for STEP (".NOTDEFINED.").
    std::vector<std::string> literals;
    // Select: the direct alternatives in declaration order (entity or defined type), and the flattened
    // leaves: every entity and every non-select defined type reachable through nested selects, each once.
    std::vector<const EntityDef*> alternativeEntities;
    std::vector<const DefinedTypeDef*> alternativeTypes;
    std::vector<const EntityDef*> selectEntities;
    std::vector<const DefinedTypeDef*> selectTypes;
    std::vector<std::string> whereRules; // "label : expression" texts, kept

    // Enumeration: the 0-based index of a literal (case-insensitive, without dots), -1 when none.
    int32_t LiteralIndex(std::string_view text) const;
    // Select: whether an instance of `entity` may be a value of this select.
    bool SelectAcceptsEntity(const EntityDef& entity) const;
    // Select: whether a value of defined type `type` may be a value of this select.
    bool SelectAcceptsType(const DefinedTypeDef& type) const;

    NameMap<int32_t> literalIndex; // filled by the compiler; use LiteralIndex
};

// A FUNCTION, PROCEDURE, RULE or CONSTANT block, kept as its source text.
struct AlgorithmDef {
    enum class Kind : uint8_t { Function, Procedure, Rule, Constant } kind = Kind::Function;
    std::string name;
    std::string text;
};

class SchemaDef {
public:
    SdaiSchema id = 0;
    std::string name;      // as the schema spells it
    std::string upperName;
    std::string source;    // the EXPRESS text it was compiled from (persisted with a database)

    const EntityDef* FindEntity(std::string_view entityName) const;
    const DefinedTypeDef* FindType(std::string_view typeName) const;

    const std::vector<std::unique_ptr<EntityDef>>& Entities() const { return entities_; }
    const std::vector<std::unique_ptr<DefinedTypeDef>>& Types() const { return types_; }
    const std::vector<AlgorithmDef>& Algorithms() const { return algorithms_; }
    size_t AttributeCount() const { return attributes_.size(); }

private:
    friend class SchemaBuild;
    std::vector<std::unique_ptr<EntityDef>> entities_;
    std::vector<std::unique_ptr<DefinedTypeDef>> types_;
    std::vector<std::unique_ptr<AttributeDef>> attributes_;
    std::vector<std::unique_ptr<TypeDesc>> typeNodes_; // aggregate member types
    std::vector<AlgorithmDef> algorithms_;
    NameMap<const EntityDef*> entitiesByName_;
    NameMap<const DefinedTypeDef*> typesByName_;
};

// Dictionary objects by id (constant time through the id space); null when the id is of another kind.
const SchemaDef* SchemaById(SdaiSchema id);
const EntityDef* EntityById(SdaiEntity id);
const AttributeDef* AttributeById(SdaiAttr id);
const DefinedTypeDef* DefinedTypeById(SdaiDefinedType id);

// A failed compilation: the first error with its place in the EXPRESS text (1-based line and column).
struct CompileError {
    std::string message;
    uint32_t line = 0;
    uint32_t column = 0;
};

// The result of compiling one EXPRESS text: the schemas it declares, or the error.
struct CompileResult {
    std::vector<const SchemaDef*> schemas;
    CompileError error;
    bool ok() const { return error.message.empty(); }
};

// Names of the toolkit's own repositories and models that expose the dictionary and the system.
inline constexpr const char* kDictionaryRepositoryName = "DictionaryRepository";
inline constexpr const char* kDictionaryModelSuffix = "_DICTIONARY_DATA"; // schema name + suffix
inline constexpr const char* kDictionaryNameAttribute = "Name";           // entity name by entity id
inline constexpr const char* kDictionaryDomainAttribute = "domain";       // declared type by attribute id
inline constexpr const char* kSystemRepositoryName = "SystemRepository";
inline constexpr const char* kSystemModelName = "ExpressDataManager";
inline constexpr const char* kSystemSchemaName = "EXPRESS_DATA_MANAGER";
inline constexpr const char* kHeaderSchemaName = "header_section_schema";

// The schemas of the process. Compiling a text that was compiled before answers the schemas it gave then
// (same ids, without parsing again), so a database opened again finds its dictionary unchanged; a schema of
// a known name with another text replaces it for lookups by name, while the earlier one stays alive for the
// ids already handed out.
class SchemaRegistry {
public:
    static SchemaRegistry& Instance();

    CompileResult CompileText(std::string_view text);
    // Reads and compiles a file; a file that cannot be read is an error with line 0.
    CompileResult CompileFile(const std::filesystem::path& path);

    const SchemaDef* Find(std::string_view schemaName) const;
    // The STEP header schema (file_description, file_name, file_schema), compiled on first use.
    const SchemaDef& HeaderSchema();
    // The schema of the system model ("EXPRESS_DATA_MANAGER"): EXPRESS_DATA_MANAGER, EDM_REPOSITORY,
    // EDM_MODEL, EDM_SCHEMA with their NAME, REPOSITORIES, MODELS and SCHEMA attributes; compiled on first use.
    const SchemaDef& SystemSchema();

    std::vector<const SchemaDef*> Schemas() const; // current schemas by name, in compilation order

private:
    SchemaRegistry() = default;
    std::vector<std::unique_ptr<SchemaDef>> all_; // every schema ever compiled
    NameMap<const SchemaDef*> byName_;
    // Texts compiled before (views into SchemaDef::source, which never changes) and their schemas.
    std::unordered_map<std::string_view, std::vector<const SchemaDef*>> byText_;
};

// The EXPRESS texts built into the toolkit.
std::string_view HeaderSectionSchemaText();
std::string_view SystemSchemaText();

} // namespace edmkit
