// Name index and questions over the parsed schema.
#include "SchemaIndex.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace express_gen {

namespace {
// Deeper chains of defined types or nested selects mean a cycle in the schema.
constexpr int kMaxTypeDepth = 64;
} // namespace

// The result is the key form of both name maps, so every search key has to pass through here
// before it meets a stored key.
std::string Lower(std::string text) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char above 127 can have.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const char* BaseKindName(BaseKind kind) {
    switch (kind) {
    case BaseKind::Integer:
        return "INTEGER";
    case BaseKind::Real:
        return "REAL";
    case BaseKind::Number:
        return "NUMBER";
    case BaseKind::Boolean:
        return "BOOLEAN";
    case BaseKind::Logical:
        return "LOGICAL";
    case BaseKind::String:
        return "STRING";
    case BaseKind::Binary:
        return "BINARY";
    default:
        return "OTHER";
    }
}

// The maps hold pointers into the schema's own lists and schema_ is a reference, so the schema
// must outlive the index and its lists must not change meanwhile. Of two names that differ only in
// case, the later declaration replaces the earlier one.
SchemaIndex::SchemaIndex(const express::Schema& schema) : schema_(schema) {
    for (const auto& t : schema.types)
        types_[Lower(t.name)] = &t;
    for (const auto& e : schema.entities)
        entities_[Lower(e.name)] = &e;
}

// An unknown name gives null here and in FindEntity, which lets Unfold and BaseOf probe a name;
// TypeName and EntityName turn the same null into an exception.
const express::TypeDecl* SchemaIndex::FindType(const std::string& name) const {
    auto it = types_.find(Lower(name));
    return it == types_.end() ? nullptr : it->second;
}

const express::Entity* SchemaIndex::FindEntity(const std::string& name) const {
    auto it = entities_.find(Lower(name));
    return it == entities_.end() ? nullptr : it->second;
}

// The result is also empty when the type is declared over a name that is not in the type map, so
// empty alone does not prove a simple type.
std::string SchemaIndex::ParentType(const express::TypeDecl& type) const {
    if (type.underlying.kind != express::TypeKind::Named)
        return {};
    const express::TypeDecl* parent = FindType(type.underlying.name);
    return parent ? parent->name : std::string();
}

// Follows Named links until another kind turns up. With A declared over B and B over REAL, the
// first round moves to B and the second returns Real. An unknown name makes current null and ends
// in Other, as does a cycle once the depth limit is used up; nothing is thrown.
BaseKind SchemaIndex::BaseOf(const express::TypeDecl& type) const {
    const express::TypeDecl* current = &type;
    for (int depth = 0; depth < kMaxTypeDepth && current; ++depth) {
        switch (current->underlying.kind) {
        case express::TypeKind::Integer:
            return BaseKind::Integer;
        case express::TypeKind::Real:
            return BaseKind::Real;
        case express::TypeKind::Number:
            return BaseKind::Number;
        case express::TypeKind::Boolean:
            return BaseKind::Boolean;
        case express::TypeKind::Logical:
            return BaseKind::Logical;
        case express::TypeKind::String:
            return BaseKind::String;
        case express::TypeKind::Binary:
            return BaseKind::Binary;
        case express::TypeKind::Named:
            current = FindType(current->underlying.name);
            // Leaves the switch only; the for loop then looks at the type just found.
            break;
        default:
            return BaseKind::Other;
        }
    }
    return BaseKind::Other;
}

// Walks depth first and appends to the one list shared by all levels, so a nested select's
// alternatives land where that select stood. With S = (A, T, B) and T = (B, C), the result is A,
// B, C.
void SchemaIndex::Unfold(const express::TypeDecl& select, std::vector<std::string>& out, int depth) const {
    // A select that contains itself would recurse without end; the limit turns that into an error.
    if (depth > kMaxTypeDepth)
        throw std::runtime_error("select " + select.name + " nests too deeply");
    for (const std::string& item : select.underlying.items) {
        const express::TypeDecl* nested = FindType(item);
        if (nested && nested->underlying.kind == express::TypeKind::Select) {
            Unfold(*nested, out, depth + 1);
            continue;
        }
        // Types are looked up first, so an item counts as an entity only when no type has its
        // name. EntityName throws if it is neither.
        std::string name = nested ? nested->name : EntityName(item);
        // The check compares declared spellings, so items written in different case still count as
        // one, and the first occurrence keeps its place.
        if (std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    }
}

std::vector<std::string> SchemaIndex::FlatAlternatives(const express::TypeDecl& select) const {
    std::vector<std::string> out;
    Unfold(select, out, 0);
    return out;
}

std::string SchemaIndex::Supertype(const express::Entity& entity) const {
    if (entity.subtypeOf.empty())
        return {};
    return EntityName(entity.subtypeOf.front());
}

// Climbs the first-supertype chain, starting with the entity itself. The ancestor is only
// compared, not looked up, so an unknown name on either side gives false instead of an exception.
bool SchemaIndex::IsKindOf(const std::string& entity, const std::string& ancestor) const {
    const express::Entity* e = FindEntity(entity);
    for (int depth = 0; e && depth < kMaxTypeDepth; ++depth) {
        if (Lower(e->name) == Lower(ancestor))
            return true;
        e = e->subtypeOf.empty() ? nullptr : FindEntity(e->subtypeOf.front());
    }
    return false;
}

std::string SchemaIndex::TypeName(const std::string& name) const {
    const express::TypeDecl* t = FindType(name);
    if (!t)
        throw std::runtime_error("no type " + name + " in schema " + schema_.name);
    return t->name;
}

std::string SchemaIndex::EntityName(const std::string& name) const {
    const express::Entity* e = FindEntity(name);
    if (!e)
        throw std::runtime_error("no entity " + name + " in schema " + schema_.name);
    return e->name;
}

} // namespace express_gen
