// The parsed schema indexed by name (without regard to case, as EXPRESS names are), with the questions the
// generators ask of it: what a defined type rests on, which alternatives a select holds when nested selects
// are unfolded, which supertype an entity has.
#pragma once

#include "express/Ast.h"

#include <map>
#include <string>
#include <vector>

namespace express_gen {

// What a defined type finally rests on.
enum class BaseKind { Integer, Real, Number, Boolean, Logical, String, Binary, Other };

const char* BaseKindName(BaseKind kind);

class SchemaIndex {
public:
    explicit SchemaIndex(const express::Schema& schema);

    const express::Schema& Schema() const { return schema_; }
    const express::TypeDecl* FindType(const std::string& name) const;
    const express::Entity* FindEntity(const std::string& name) const;

    // The named type a defined type is declared over directly (empty when it rests on a simple type).
    std::string ParentType(const express::TypeDecl& type) const;
    // The simple type under a chain of defined types.
    BaseKind BaseOf(const express::TypeDecl& type) const;
    // The alternatives of a select, nested selects unfolded, in schema order, each once.
    std::vector<std::string> FlatAlternatives(const express::TypeDecl& select) const;
    // The first supertype (IFC 2x2 has single inheritance); empty for a root.
    std::string Supertype(const express::Entity& entity) const;
    // True when `entity` is `ancestor` or one of its subtypes.
    bool IsKindOf(const std::string& entity, const std::string& ancestor) const;

    // The spelling the schema uses for a name (throws when the name is unknown).
    std::string TypeName(const std::string& name) const;
    std::string EntityName(const std::string& name) const;

private:
    void Unfold(const express::TypeDecl& select, std::vector<std::string>& out, int depth) const;

    const express::Schema& schema_;
    std::map<std::string, const express::TypeDecl*> types_;
    std::map<std::string, const express::Entity*> entities_;
};

std::string Lower(std::string text);

} // namespace express_gen
