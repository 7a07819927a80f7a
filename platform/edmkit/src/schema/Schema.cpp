// The schema dictionary's lookups and the process-wide schema registry.
#include "schema/Schema.h"

#include "core/IdSpace.h"
#include "express/Parser.h"
#include "schema/SchemaCompiler.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace edmkit {
namespace {

inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

} // namespace

namespace {

constexpr uint64_t kEachByte = 0x0101010101010101ull;

// The eight bytes with ASCII lower-case letters made upper-case, all at once: a byte below 0x80 is a letter
// when adding 0x80 - 'a' sets its top bit and adding 0x80 - 'z' - 1 does not.
inline uint64_t UpperWord(uint64_t w) {
    const uint64_t low7 = w & (kEachByte * 0x7F);
    const uint64_t atLeastA = low7 + kEachByte * (0x80 - 'a');
    const uint64_t aboveZ = low7 + kEachByte * (0x80 - 'z' - 1);
    const uint64_t lower = atLeastA & ~aboveZ & ~w & (kEachByte * 0x80);
    return w ^ (lower >> 2); // 0x80 >> 2 is the case bit
}

} // namespace

size_t NameHash::operator()(std::string_view s) const noexcept {
    // Over the upper-cased bytes, eight at a time (names are looked up by the ten thousand: entity names of
    // twenty and more letters).
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t h = s.size() * kMultiplier;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ UpperWord(w)) * kMultiplier;
        h ^= h >> 32;
    }
    if (i < s.size()) {
        uint64_t w = 0;
        std::memcpy(&w, s.data() + i, s.size() - i);
        h = (h ^ UpperWord(w)) * kMultiplier;
        h ^= h >> 32;
    }
    return size_t(h);
}

bool NamesEqual(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    if (a == b) // mostly spelt alike
        return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

bool NameEqual::operator()(std::string_view a, std::string_view b) const noexcept { return NamesEqual(a, b); }

std::string ToUpperName(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = Upper(c);
    return out;
}

namespace {

// Follows defined types over defined types down to the enumeration or select they stand for.
const DefinedTypeDef* Innermost(const DefinedTypeDef* t, DefinedTypeKind kind) {
    while (t && t->kind == DefinedTypeKind::Simple)
        t = t->underlying.definedType;
    return t && t->kind == kind ? t : nullptr;
}

} // namespace

std::string TypeName(const TypeDesc& t) {
    if (t.definedType) return t.definedType->name;
    if (t.entity) return t.entity->name;
    switch (t.primitive) {
    case sdaiINTEGER: return "INTEGER";
    case sdaiREAL: return t.isNumber ? "NUMBER" : "REAL";
    case sdaiBOOLEAN: return "BOOLEAN";
    case sdaiLOGICAL: return "LOGICAL";
    case sdaiSTRING: return "STRING";
    case sdaiBINARY: return "BINARY";
    case sdaiAGGR: return "an aggregate";
    default: return "a value";
    }
}

const DefinedTypeDef* TypeDesc::Enumeration() const {
    return primitive == sdaiENUMERATION ? Innermost(definedType, DefinedTypeKind::Enumeration) : nullptr;
}

const DefinedTypeDef* TypeDesc::Select() const {
    return primitive == sdaiADB ? Innermost(definedType, DefinedTypeKind::Select) : nullptr;
}

const AttributeDef* EntityDef::FindAttribute(std::string_view attrName) const {
    // Own attributes are few (a handful on average), so a scan beats a hash; the walk follows the
    // supertypes depth first in STEP order, so the nearest declaration wins.
    for (const AttributeDef* a : ownAttributes)
        if (NamesEqual(a->name, attrName))
            return a;
    for (const EntityDef* super : supertypes)
        if (const AttributeDef* a = super->FindAttribute(attrName))
            return a;
    return nullptr;
}

int32_t EntityDef::StepIndexOf(const AttributeDef& attr) const {
    const AttributeDef* a = &attr;
    while (a->redeclares)
        a = a->redeclares;
    if (a->stepIndex >= 0 && size_t(a->stepIndex) < stepAttributes.size() && stepAttributes[a->stepIndex] == a)
        return a->stepIndex;
    for (size_t i = 0; i < stepAttributes.size(); ++i)
        if (stepAttributes[i] == a)
            return int32_t(i);
    return -1;
}

int32_t DefinedTypeDef::LiteralIndex(std::string_view text) const {
    if (text.size() >= 2 && text.front() == '.' && text.back() == '.')
        text = text.substr(1, text.size() - 2);
    auto it = literalIndex.find(text);
    return it == literalIndex.end() ? -1 : it->second;
}

bool DefinedTypeDef::SelectAcceptsEntity(const EntityDef& entity) const {
    for (const EntityDef* e : selectEntities)
        if (entity.IsKindOf(*e))
            return true;
    return false;
}

bool DefinedTypeDef::SelectAcceptsType(const DefinedTypeDef& type) const {
    for (const DefinedTypeDef* t : selectTypes)
        if (t == &type)
            return true;
    return false;
}

const EntityDef* SchemaDef::FindEntity(std::string_view entityName) const {
    auto it = entitiesByName_.find(entityName);
    return it == entitiesByName_.end() ? nullptr : it->second;
}

const DefinedTypeDef* SchemaDef::FindType(std::string_view typeName) const {
    auto it = typesByName_.find(typeName);
    return it == typesByName_.end() ? nullptr : it->second;
}

const SchemaDef* SchemaById(SdaiSchema id) { return IdSpace::Instance().Find<SchemaDef>(id, ObjectKind::Schema); }
const EntityDef* EntityById(SdaiEntity id) { return IdSpace::Instance().Find<EntityDef>(id, ObjectKind::Entity); }
const AttributeDef* AttributeById(SdaiAttr id) {
    return IdSpace::Instance().Find<AttributeDef>(id, ObjectKind::Attribute);
}
const DefinedTypeDef* DefinedTypeById(SdaiDefinedType id) {
    return IdSpace::Instance().Find<DefinedTypeDef>(id, ObjectKind::DefinedType);
}

// ---- registry

SchemaRegistry& SchemaRegistry::Instance() {
    static SchemaRegistry* registry = new SchemaRegistry; // lives until exit: ids point into it
    return *registry;
}

CompileResult SchemaRegistry::CompileText(std::string_view text) {
    CompileResult result;
    if (auto known = byText_.find(text); known != byText_.end()) {
        for (const SchemaDef* s : known->second)
            byName_[s->upperName] = s;
        result.schemas = known->second;
        return result;
    }
    express::ParseResult parsed = express::Parse(text);
    if (!parsed.ok()) {
        result.error.message = parsed.error;
        result.error.line = parsed.errorPos.line;
        result.error.column = parsed.errorPos.column;
        return result;
    }
    // Compile every schema before registering any, so a text either joins whole or not at all.
    std::vector<std::unique_ptr<SchemaDef>> compiled;
    for (const express::Schema& ast : parsed.schemas) {
        std::unique_ptr<SchemaDef> def = SchemaCompiler::Compile(ast, std::string(text), result.error);
        if (!def) {
            result.schemas.clear();
            return result;
        }
        result.schemas.push_back(def.get());
        compiled.push_back(std::move(def));
    }
    for (auto& def : compiled) {
        byName_[def->upperName] = def.get();
        all_.push_back(std::move(def));
    }
    byText_.emplace(std::string_view(result.schemas.front()->source), result.schemas);
    return result;
}

CompileResult SchemaRegistry::CompileFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        CompileResult r;
        r.error.message = "cannot read " + path.string();
        return r;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return CompileText(buffer.str());
}

const SchemaDef* SchemaRegistry::Find(std::string_view schemaName) const {
    auto it = byName_.find(schemaName);
    return it == byName_.end() ? nullptr : it->second;
}

const SchemaDef& SchemaRegistry::HeaderSchema() {
    if (const SchemaDef* s = Find(kHeaderSchemaName))
        return *s;
    CompileResult r = CompileText(HeaderSectionSchemaText());
    return *r.schemas.at(0); // built-in text: a failure is a defect caught by the tests
}

const SchemaDef& SchemaRegistry::SystemSchema() {
    if (const SchemaDef* s = Find(kSystemSchemaName))
        return *s;
    CompileResult r = CompileText(SystemSchemaText());
    return *r.schemas.at(0);
}

std::vector<const SchemaDef*> SchemaRegistry::Schemas() const {
    std::vector<const SchemaDef*> out;
    for (auto& s : all_) {
        auto it = byName_.find(s->upperName);
        if (it != byName_.end() && it->second == s.get())
            out.push_back(s.get());
    }
    return out;
}

} // namespace edmkit
