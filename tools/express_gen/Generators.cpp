// The generators of defined types, enumerations, entity handles, selects and typed lists.
#include "Generators.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace express_gen {

namespace {

const char* kHeaderPath = "binding/generated/";

std::string Fail(const DataList& list, const ListEntry& entry, const std::string& message) {
    return list.path + ":" + std::to_string(entry.line) + ": " + message;
}

// The value class, implementation class and raw content type of a simple base.
struct BaseClass {
    const char* value;
    const char* imp;
    const char* raw;
};

BaseClass BaseClassOf(BaseKind kind) {
    switch (kind) {
    case BaseKind::Real:
        return {"IfcReal", "IfcReal_Imp", "double"};
    case BaseKind::Integer:
        return {"IfcInt", "IfcInt_Imp", "int32_t"};
    case BaseKind::Number:
        return {"IfcNumber", "IfcNumber_Imp", "double"};
    case BaseKind::String:
        return {"IfcString", "IfcString_Imp", "const char*"};
    default:
        return {nullptr, nullptr, nullptr};
    }
}

// Defined types in an order where every parent comes before the types over it.
struct DefinedType {
    std::string name;
    std::string parent; // listed parent type, or empty
    BaseKind base;
};

std::vector<DefinedType> OrderedDefinedTypes(const GeneratorInput& in) {
    const SchemaIndex& s = *in.schema;
    std::map<std::string, DefinedType> byName;
    for (const ListEntry& e : in.definedTypes.entries) {
        const express::TypeDecl* t = s.FindType(e.name);
        if (!t)
            throw std::runtime_error(Fail(in.definedTypes, e, "no type " + e.name + " in the schema"));
        BaseKind base = s.BaseOf(*t);
        if (!BaseClassOf(base).value)
            throw std::runtime_error(Fail(in.definedTypes, e, t->name + " rests on " + BaseKindName(base) +
                                                                  ", which has no value class"));
        if (!byName.emplace(Lower(t->name), DefinedType{t->name, s.ParentType(*t), base}).second)
            throw std::runtime_error(Fail(in.definedTypes, e, t->name + " is listed twice"));
    }
    std::vector<DefinedType> ordered;
    std::set<std::string> done;
    // Each pass places the types whose parent is placed; a pass that places nothing means a missing parent.
    while (ordered.size() < byName.size()) {
        size_t before = ordered.size();
        for (const ListEntry& e : in.definedTypes.entries) {
            const DefinedType& d = byName.at(Lower(s.TypeName(e.name)));
            if (done.count(d.name))
                continue;
            if (!d.parent.empty() && !done.count(d.parent)) {
                if (!byName.count(Lower(d.parent)))
                    throw std::runtime_error(
                        Fail(in.definedTypes, e, d.name + " is over " + d.parent + ", which is not listed"));
                continue;
            }
            ordered.push_back(d);
            done.insert(d.name);
        }
        if (ordered.size() == before)
            throw std::runtime_error(in.definedTypes.path + ": defined types form a cycle");
    }
    return ordered;
}

// The value class that serves a schema type in selects and lists: a listed defined type, or a plain class.
std::string ValueClassFor(const GeneratorInput& in, const std::string& type) {
    for (const ListEntry& e : in.definedTypes.entries)
        if (Lower(e.name) == Lower(type))
            return in.schema->TypeName(type);
    std::string lower = Lower(type);
    if (lower == "ifcreal")
        return "IfcReal";
    if (lower == "ifcboolean")
        return "IfcBoolean";
    if (lower == "ifclogical")
        return "IfcLogical";
    return {};
}

struct KindTest {
    BaseKind kind;
    const char* test;       // the select's kind test
    const char* valueClass; // the constructor's argument
    const char* typeIdCall; // the id the test compares with
};

const KindTest kKindTests[] = {
    {BaseKind::Real, "IsRealValue", "IfcReal", "LookupRealTypeId()"},
    {BaseKind::Number, "IsNumberValue", "IfcNumber", "LookupRealTypeId()"},
    {BaseKind::Integer, "IsIntegerValue", "IfcInt", "LookupIntegerTypeId()"},
    {BaseKind::Boolean, "IsBooleanValue", "IfcBoolean", "LookupBooleanTypeId()"},
    {BaseKind::Logical, "IsLogicalValue", "IfcLogical", "LookupLogicalTypeId()"},
    {BaseKind::String, "IsStringValue", "IfcString", "StringTypeId()"},
};

const KindTest* KindTestOf(BaseKind kind) {
    for (const KindTest& k : kKindTests)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

std::pair<std::string, std::string> SplitAttribute(const DataList& list, const ListEntry& e, const std::string& text) {
    auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
        throw std::runtime_error(Fail(list, e, "expected Entity.Attribute, got " + text));
    return {text.substr(0, dot), text.substr(dot + 1)};
}

std::string CxxString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

// ---- Output ----

OutputSet::OutputSet(std::string folder, std::vector<std::string> inputs)
    : folder_(std::move(folder)), inputs_(std::move(inputs)) {}

std::string& OutputSet::Open(const std::string& name, const std::string& what) {
    std::string& text = files_[name];
    text = "// " + what + "\n//\n// Generated by express_gen from:\n";
    for (const std::string& input : inputs_)
        text += "//   " + std::filesystem::path(input).filename().string() + "\n";
    text += "// generated, do not edit.\n";
    return text;
}

void OutputSet::WriteAll() const {
    std::filesystem::create_directories(folder_);
    // Sources of an earlier run that this run no longer writes go, so that nothing includes a stale file.
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
        std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc"))
            continue;
        std::string name = std::filesystem::relative(entry.path(), folder_).generic_string();
        if (!files_.count(name))
            stale.push_back(entry.path());
    }
    for (const std::filesystem::path& path : stale)
        std::filesystem::remove(path);
    for (const auto& [name, text] : files_) {
        std::filesystem::path path = std::filesystem::path(folder_) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ifstream old(path, std::ios::binary);
        if (old) {
            std::ostringstream current;
            current << old.rdbuf();
            if (current.str() == text)
                continue;
        }
        std::filesystem::path temp = path;
        temp += ".tmp";
        {
            std::ofstream file(temp, std::ios::binary | std::ios::trunc);
            file << text;
            if (!file)
                throw std::runtime_error("cannot write " + temp.string());
        }
        std::filesystem::rename(temp, path);
    }
}

// ---- Defined types ----

void GenerateDefinedTypes(const GeneratorInput& in, OutputSet& out) {
    std::vector<DefinedType> types = OrderedDefinedTypes(in);
    std::string& h = out.Open("IfcDefinedTypes.h", "Value classes of the schema's defined types over simple types.");
    h += "#pragma once\n\n#include \"binding/IfcSimpleValues.h\"\n\n#include <cstdint>\n\n";
    std::string& c = out.Open("IfcDefinedTypes.cpp", "Value classes of the schema's defined types.");
    c += "#include \"" + std::string(kHeaderPath) + "IfcDefinedTypes.h\"\n\n#include \"edm/EdmWrappers.h\"\n\n";
    c += "namespace {\n// A cell holding 0 counts as empty: a failed lookup is repeated at the next construction.\n"
         "SdaiId Lookup(SdaiId& cell, const char* name) {\n    if (cell == 0)\n        cell = EdmGetDefinedType(name);\n"
         "    return cell;\n}\n} // namespace\n";

    for (const DefinedType& d : types) {
        BaseClass b = BaseClassOf(d.base);
        const std::string& T = d.name;
        std::string parentValue = d.parent.empty() ? b.value : d.parent;
        std::string parentImp = d.parent.empty() ? b.imp : d.parent + "_Imp";
        h += "\n// " + T + " = " + (d.parent.empty() ? BaseKindName(d.base) : d.parent) + "\n";
        h += "SdaiId Lookup" + T + "TypeId();\n";
        h += "class " + T + "_Imp : public " + parentImp + " {\npublic:\n";
        h += "    " + T + "_Imp() { " + T + "_Imp::RefreshTypeId(); }\n";
        h += "    explicit " + T + "_Imp(" + b.raw + " value) : " + parentImp + "(value) { " + T +
             "_Imp::RefreshTypeId(); }\n";
        h += "    " + T + "_Imp(const " + T + "_Imp&) = default;\n";
        h += "    " + T + "_Imp& operator=(const " + T + "_Imp&) = default;\n";
        h += "    virtual void RefreshTypeId()" + std::string(d.parent.empty() ? "" : " override") + ";\n};\n";
        h += "class " + T + " : public " + parentValue + " {\npublic:\n";
        h += "    " + T + "();\n";
        h += "    " + T + "(const IfcNullMarker&);\n";
        h += "    " + T + "(const " + b.value + "& value);\n";
        h += "    " + T + "(const " + T + "& other);\n";
        h += "    " + T + "(" + b.raw + " value);\n";
        h += "    explicit " + T + "(" + T + "_Imp* imp);\n";
        h += "    " + T + "& operator=(const " + T + "& other);\n";
        h += "    " + T + "& operator=(" + b.raw + " value);\n";
        h += "    " + T + "& operator=(const " + b.value + "& value);\n};\n";

        c += "\n// ---- " + T + " ----\n";
        c += "static SdaiId g" + T + "TypeId = 0;\n";
        c += "SdaiId Lookup" + T + "TypeId() { return Lookup(g" + T + "TypeId, " + CxxString(T) + "); }\n";
        c += "void " + T + "_Imp::RefreshTypeId() { typeId_ = Lookup" + T + "TypeId(); }\n";
        c += T + "::" + T + "() : " + parentValue + "(new " + T + "_Imp()) {}\n";
        c += T + "::" + T + "(const IfcNullMarker&) : " + parentValue + "(new " + T + "_Imp()) {}\n";
        c += T + "::" + T + "(const " + b.value + "& value) : " + T + "() {\n    if (imp_) {\n        " +
             parentValue + " copy(value);\n        imp_->CopyValueOf(copy);\n    }\n}\n";
        c += T + "::" + T + "(const " + T + "& other) : " + T + "(static_cast<const " + b.value + "&>(other)) {}\n";
        c += T + "::" + T + "(" + b.raw + " value) : " + parentValue + "(new " + T + "_Imp(value)) {}\n";
        c += T + "::" + T + "(" + T + "_Imp* imp) : " + parentValue + "(imp) {}\n";
        c += T + "& " + T + "::operator=(const " + T + "& other) {\n    " + b.value +
             "::operator=(other);\n    return *this;\n}\n";
        c += T + "& " + T + "::operator=(" + b.raw + " value) {\n    if (imp_)\n        imp_->SetRaw(value);\n"
             "    return *this;\n}\n";
        c += T + "& " + T + "::operator=(const " + b.value + "& value) {\n    if (imp_ && &value != this) {\n        " +
             b.value + " copy(value);\n        imp_->CopyValueOf(copy);\n    }\n    return *this;\n}\n";
    }

    // The table of the generated types, for checks against the schema.
    h += "\nstruct IfcDefinedTypeInfo {\n    const char* name;\n    const char* parent; // null when over a simple type\n"
         "    const char* base;   // the simple type under the chain\n    SdaiId (*lookup)();\n};\n";
    h += "inline constexpr int32_t kIfcDefinedTypeCount = " + std::to_string(types.size()) + ";\n";
    h += "extern const IfcDefinedTypeInfo gIfcDefinedTypes[kIfcDefinedTypeCount];\n";
    c += "\nconst IfcDefinedTypeInfo gIfcDefinedTypes[kIfcDefinedTypeCount] = {\n";
    for (const DefinedType& d : types)
        c += "    {" + CxxString(d.name) + ", " + (d.parent.empty() ? "nullptr" : CxxString(d.parent)) + ", " +
             CxxString(BaseKindName(d.base)) + ", &Lookup" + d.name + "TypeId},\n";
    c += "};\n";
}

// ---- Enumerations ----

namespace {

// The constant of an enumeration literal: the literal itself, with an underscore appended where the name is
// taken by a macro of the C and POSIX headers.
std::string LiteralConstant(const std::string& literal) {
    static const std::set<std::string> kTaken = {"NULL", "EOF", "TRUE", "FALSE", "DOMAIN", "OVERFLOW", "UNDERFLOW",
                                                 "SING", "TLOSS", "PLOSS", "HUGE", "ERROR", "DELETE", "IN", "OUT",
                                                 "OPTIONAL", "BUFSIZ", "EDOM", "ERANGE", "EILSEQ"};
    return kTaken.count(literal) ? literal + "_" : literal;
}

} // namespace

void GenerateEnumerations(const GeneratorInput& in, OutputSet& out) {
    const SchemaIndex& s = *in.schema;
    std::string& h = out.Open("IfcEnums.h", "Enumeration types of the schema with their literal tables.");
    h += "#pragma once\n\n#include \"binding/IfcBaseTypeEnums.h\"\n\n#include <cstdint>\n";
    std::string& c = out.Open("IfcEnums.cpp", "Literal tables of the schema's enumeration types.");
    c += "#include \"" + std::string(kHeaderPath) + "IfcEnums.h\"\n";
    std::vector<std::string> names;
    for (const ListEntry& e : in.enumerations.entries) {
        const express::TypeDecl* t = s.FindType(e.name);
        if (!t || t->underlying.kind != express::TypeKind::Enumeration)
            throw std::runtime_error(Fail(in.enumerations, e, e.name + " is no enumeration of the schema"));
        if (std::find(names.begin(), names.end(), t->name) != names.end())
            throw std::runtime_error(Fail(in.enumerations, e, t->name + " is listed twice"));
        const std::string& E = t->name;
        names.push_back(E);
        const auto& literals = t->underlying.items;
        h += "\nclass " + E + "_Imp final : public IfcEnumerationImp<" + E + "_Imp> {\npublic:\n";
        h += "    static const char* const kLiterals[];\n";
        h += "    static constexpr int32_t kLiteralCount = " + std::to_string(literals.size()) + ";\n";
        h += "    using IfcEnumerationImp::IfcEnumerationImp;\n};\n";
        h += "class " + E + " final : public IfcEnumeration<" + E + ", " + E + "_Imp> {\npublic:\n";
        h += "    using IfcEnumeration::IfcEnumeration;\n    using IfcEnumeration::operator=;\n";
        h += "    // The literals' indices, the values GetValue answers and the index constructor takes.\n";
        for (size_t i = 0; i < literals.size(); ++i)
            h += "    static constexpr int32_t " + LiteralConstant(literals[i]) + " = " + std::to_string(i) + ";\n";
        h += "};\n";
        c += "\nconst char* const " + E + "_Imp::kLiterals[] = {";
        for (const std::string& l : literals)
            c += CxxString(l) + ", ";
        c += "nullptr};\n";
    }
    h += "\nstruct IfcEnumerationInfo {\n    const char* name;\n    const char* const* literals;\n    int32_t count;\n};\n";
    h += "inline constexpr int32_t kIfcEnumerationCount = " + std::to_string(names.size()) + ";\n";
    h += "extern const IfcEnumerationInfo gIfcEnumerations[kIfcEnumerationCount];\n";
    c += "\nconst IfcEnumerationInfo gIfcEnumerations[kIfcEnumerationCount] = {\n";
    for (const std::string& E : names)
        c += "    {" + CxxString(E) + ", " + E + "_Imp::kLiterals, " + E + "_Imp::kLiteralCount},\n";
    c += "};\n";
}

// ---- Entity handles ----

std::vector<std::string> HandleEntities(const GeneratorInput& in) {
    const SchemaIndex& s = *in.schema;
    std::vector<std::string> wanted;
    for (const ListEntry& e : in.handles.entries) {
        if (!s.FindEntity(e.name))
            throw std::runtime_error(Fail(in.handles, e, "no entity " + e.name + " in the schema"));
        wanted.push_back(s.EntityName(e.name));
    }
    for (const ListEntry& e : in.selects.entries) {
        const express::TypeDecl* t = s.FindType(e.name);
        if (!t)
            continue; // reported by the select generator
        if (t->underlying.kind != express::TypeKind::Select)
            continue;
        // Only the alternatives the select tests (all entity alternatives without tests=) need a class.
        auto tests = e.options.find("tests");
        std::vector<std::string> alternatives =
            tests != e.options.end() ? SplitCommas(tests->second) : s.FlatAlternatives(*t);
        for (const std::string& alt : alternatives)
            if (s.FindEntity(alt))
                wanted.push_back(s.EntityName(alt));
    }
    // Supertypes first: walk each chain from its root.
    std::vector<std::string> ordered;
    std::set<std::string> placed;
    for (const std::string& name : wanted) {
        std::vector<std::string> chain;
        for (const express::Entity* e = s.FindEntity(name); e; e = e->subtypeOf.empty() ? nullptr : s.FindEntity(e->subtypeOf.front()))
            chain.push_back(e->name);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            if (placed.insert(*it).second)
                ordered.push_back(*it);
    }
    return ordered;
}

// ---- Selects ----

void GenerateSelects(const GeneratorInput& in, OutputSet& out) {
    const SchemaIndex& s = *in.schema;
    std::string& h = out.Open("IfcSelects.h", "Select types of the schema: kind tests and getters per bound alternative.");
    h += "#pragma once\n\n#include \"binding/IfcAnySelect.h\"\n#include \"binding/IfcNullMarker.h\"\n#include \"" +
         std::string(kHeaderPath) + "IfcDefinedTypes.h\"\n";
    // Only the entity classes the selects hand out, so that a change to another entity leaves them alone.
    std::set<std::string> alternativeHeaders;
    std::string& c = out.Open("IfcSelects.cpp", "Select types of the schema.");
    c += "#include \"" + std::string(kHeaderPath) + "IfcSelects.h\"\n\n#include \"edm/EdmWrappers.h\"\n\n"
         "namespace {\nSdaiId LookupSelect(SdaiId& cell, const char* name) {\n    if (cell == 0)\n"
         "        cell = EdmGetDefinedType(name);\n    return cell;\n}\n} // namespace\n";
    struct Info {
        std::string name;
        size_t alternatives;
    };
    std::vector<Info> infos;
    for (const ListEntry& e : in.selects.entries) {
        const express::TypeDecl* t = s.FindType(e.name);
        if (!t || t->underlying.kind != express::TypeKind::Select)
            throw std::runtime_error(Fail(in.selects, e, e.name + " is no select of the schema"));
        const std::string& S = t->name;
        std::vector<std::string> alts = s.FlatAlternatives(*t);
        infos.push_back({S, alts.size()});

        std::vector<std::string> entityAlts, tested;
        std::vector<std::pair<std::string, BaseKind>> valueAlts; // value class, kind
        std::set<BaseKind> kinds;
        for (const std::string& a : alts) {
            if (s.FindEntity(a)) {
                entityAlts.push_back(a);
            } else if (std::string cls = ValueClassFor(in, a); !cls.empty()) {
                BaseKind k = s.BaseOf(*s.FindType(a));
                valueAlts.emplace_back(cls, k);
                kinds.insert(k);
            }
        }
        if (auto it = e.options.find("tests"); it != e.options.end()) {
            for (const std::string& name : SplitCommas(it->second)) {
                std::string n = s.EntityName(name);
                if (std::find(entityAlts.begin(), entityAlts.end(), n) == entityAlts.end())
                    throw std::runtime_error(Fail(in.selects, e, n + " is no alternative of " + S));
                tested.push_back(n);
            }
        } else {
            tested = entityAlts;
        }
        for (const std::string& a : tested)
            alternativeHeaders.insert(a);
        std::string setDomain, listDomain;
        for (const char* key : {"set", "list"}) {
            auto it = e.options.find(key);
            if (it == e.options.end())
                continue;
            auto [entity, attr] = SplitAttribute(in.selects, e, it->second);
            const express::Entity* owner = s.FindEntity(entity);
            if (!owner)
                throw std::runtime_error(Fail(in.selects, e, "no entity " + entity));
            (std::string(key) == "set" ? setDomain : listDomain) =
                "LookupAttributeDomain(" + CxxString(owner->name) + ", " + CxxString(attr) + ")";
        }

        // Implementation.
        h += "\n// " + S + ": " + std::to_string(alts.size()) + " alternatives.\n";
        h += "class " + S + "_Imp : public IfcAnySelect_Imp {\npublic:\n    using IfcAnySelect_Imp::IfcAnySelect_Imp;\n";
        h += "    " + S + "_Imp() = default;\n    " + S + "_Imp(const " + S + "_Imp&) = default;\n";
        h += "    " + S + "_Imp& operator=(const " + S + "_Imp&) = default;\n";
        if (!setDomain.empty())
            h += "    SdaiId GetAggregateElementType() const override;\n";
        if (!listDomain.empty())
            h += "    SdaiId GetValueListElementType() const override;\n";
        h += "    SdaiId SelectTypeId() const override;\n";
        for (const std::string& a : tested)
            h += "    bool Is" + a + "() const;\n    " + a + "_Hnd As" + a + "() const;\n";
        for (const KindTest& k : kKindTests)
            if (kinds.count(k.kind))
                h += "    bool " + std::string(k.test) + "() const;\n";
        for (const auto& [cls, kind] : valueAlts)
            h += "    " + cls + " As" + cls + "() const;\n";
        h += "};\n";

        // Facade.
        h += "class " + S + " : public IfcAnySelect {\npublic:\n";
        if (!listDomain.empty())
            h += "    static constexpr bool kValueList = true;\n";
        h += "    " + S + "() : IfcAnySelect(new " + S + "_Imp()) {}\n";
        h += "    " + S + "(const IfcNullMarker&) : IfcAnySelect(new " + S + "_Imp()) {}\n";
        h += "    " + S + "(const " + S + "& other)\n        : IfcAnySelect(other.imp_ ? new " + S + "_Imp(*other.imp_) : new " +
             S + "_Imp()) {}\n";
        h += "    explicit " + S + "(" + S + "_Imp* imp) : IfcAnySelect(imp) {}\n";
        if (!entityAlts.empty())
            h += "    " + S + "(const IfcAnyHandle& handle) : IfcAnySelect(new " + S + "_Imp(handle)) {}\n";
        for (const KindTest& k : kKindTests)
            if (kinds.count(k.kind))
                h += "    " + S + "(const " + k.valueClass + "& value) : IfcAnySelect(new " + S + "_Imp(value)) {}\n";
        h += "    " + S + "& operator=(const " + S + "& other) {\n        IfcAnySelect::operator=(other);\n"
             "        return *this;\n    }\n";
        for (const std::string& a : tested) {
            h += "    bool Is" + a + "() const { return imp_ && Self().Is" + a + "(); }\n";
            h += "    " + a + "_Hnd As" + a + "() const { return imp_ ? Self().As" + a + "() : " + a + "_Hnd(); }\n";
        }
        for (const KindTest& k : kKindTests)
            if (kinds.count(k.kind))
                h += "    bool " + std::string(k.test) + "() const { return imp_ && Self()." + k.test + "(); }\n";
        for (const auto& [cls, kind] : valueAlts)
            h += "    " + cls + " As" + cls + "() const { return imp_ ? Self().As" + cls + "() : " + cls + "(); }\n";
        h += "\nprivate:\n    const " + S + "_Imp& Self() const { return static_cast<const " + S + "_Imp&>(*imp_); }\n};\n";

        // Bodies.
        c += "\n// ---- " + S + " ----\n";
        c += "static SdaiId g" + S + "TypeId = 0;\n";
        c += "SdaiId " + S + "_Imp::SelectTypeId() const { return LookupSelect(g" + S + "TypeId, " + CxxString(S) + "); }\n";
        if (!setDomain.empty())
            c += "SdaiId " + S + "_Imp::GetAggregateElementType() const { return " + setDomain + "; }\n";
        if (!listDomain.empty())
            c += "SdaiId " + S + "_Imp::GetValueListElementType() const { return " + listDomain + "; }\n";
        for (const std::string& a : tested) {
            c += "bool " + S + "_Imp::Is" + a + "() const { return IsKindOf(Lookup" + a + "Definitions()) == kIfcTrue; }\n";
            c += a + "_Hnd " + S + "_Imp::As" + a + "() const {\n    if (!Is" + a + "())\n        return " + a +
                 "_Hnd();\n    auto* imp = new " + a + "_Hnd_Imp();\n    imp->AssignFromValue(*this);\n    return " + a +
                 "_Hnd(imp);\n}\n";
        }
        for (const KindTest& k : kKindTests)
            if (kinds.count(k.kind))
                c += "bool " + S + "_Imp::" + k.test + "() const { return IsKindOf(" + k.typeIdCall + ") == kIfcTrue; }\n";
        for (const auto& [cls, kind] : valueAlts) {
            const KindTest* k = KindTestOf(kind);
            c += cls + " " + S + "_Imp::As" + cls + "() const {\n    if (!" + k->test + "())\n        return " + cls +
                 "();\n    auto* imp = new " + cls + "_Imp();\n    imp->ReadFrom(*this);\n    return " + cls + "(imp);\n}\n";
        }
    }
    std::string includes;
    for (const std::string& a : alternativeHeaders)
        includes += "#include \"" + std::string(kHeaderPath) + "entities/" + a + ".h\"\n";
    h.insert(h.find("\n", h.find("IfcDefinedTypes.h")) + 1, includes + "\n#include <cstdint>\n");
    h += "\nstruct IfcSelectInfo {\n    const char* name;\n    int32_t alternatives; // nested selects unfolded\n};\n";
    h += "inline constexpr int32_t kIfcSelectCount = " + std::to_string(infos.size()) + ";\n";
    h += "extern const IfcSelectInfo gIfcSelects[kIfcSelectCount];\n";
    c += "\nconst IfcSelectInfo gIfcSelects[kIfcSelectCount] = {\n";
    for (const Info& i : infos)
        c += "    {" + CxxString(i.name) + ", " + std::to_string(i.alternatives) + "},\n";
    c += "};\n";
}

// ---- Typed lists ----

void GenerateTypedLists(const GeneratorInput& in, OutputSet& out) {
    static const std::set<std::string> kKinds = {"D", "P", "N", "A", "C"};
    std::string& h = out.Open("IfcTypedLists.h", "The typed lists and iterators the program uses, instantiated once.");
    h += "#pragma once\n\n#include \"binding/IfcTypedAggregate.h\"\n#include \"" + std::string(kHeaderPath) +
         "IfcDefinedTypes.h\"\n#include \"" + kHeaderPath + "IfcHandles.h\"\n#include \"" + kHeaderPath +
         "IfcSelects.h\"\n\n";
    std::string& c = out.Open("IfcTypedLists.cpp", "Instances of the typed lists and iterators.");
    c += "#include \"" + std::string(kHeaderPath) + "IfcTypedLists.h\"\n\n";
    for (const ListEntry& e : in.typedLists.entries) {
        for (const std::string& k : e.flags)
            if (!kKinds.count(k))
                throw std::runtime_error(Fail(in.typedLists, e, "unknown kind " + k));
        h += "extern template class IfcTypedAggregate<" + e.name + ">;\n";
        h += "extern template class IfcTypedIterator<" + e.name + ">;\n";
        c += "template class IfcTypedAggregate<" + e.name + ">;\n";
        c += "template class IfcTypedIterator<" + e.name + ">;\n";
    }
}

} // namespace express_gen
