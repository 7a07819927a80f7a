// Writes the entity binding: one header per bound entity (handle and implementation class), the umbrella
// header, the implementation shards (lookups with their cells, constructors and accessors), the type tests
// and downcasts, and the tables that tests check against the schema.
#include "BindingModel.h"

#include <set>
#include <stdexcept>

namespace express_gen {

namespace {

// Builds C++ source as text. WriteEntityBinding drives it: it walks the model and appends to the
// strings that OutputSet::Open returns, finishing one text before it opens the next. A header and
// its shard are written by separate functions, so the small naming helpers here are what keep a
// generated declaration, its definition and its uses in step. An accessor finds its attribute cell
// by its position in the entity's LookupRow, which also fixes the order of the generated cell and
// name arrays.
const std::string kGen = "binding/generated/";

// Nothing is escaped, so the text must hold no quote or backslash; the callers pass names and
// paths.
std::string Quote(const std::string& text) { return "\"" + text + "\""; }
std::string EntityHeader(const std::string& stem) { return kGen + "entities/" + stem + ".h"; }

// Kinds whose setter body goes through IfcWriteValue. AccessorDeclarations and WriteEntityBodies
// both ask this, which keeps the return type of a declared setter equal to that of its definition.
// Entity setters return bool as well but are tested separately.
bool IsValueKind(AccessKind k) {
    return k == AccessKind::Int || k == AccessKind::Real || k == AccessKind::Number || k == AccessKind::Boolean ||
           k == AccessKind::Logical || k == AccessKind::String || k == AccessKind::Enumeration ||
           k == AccessKind::Select;
}

// The index of an attribute's cell in its entity's row.
int CellIndex(const LookupRow& row, const std::string& attribute) {
    // The position in row.cells is the index in the generated array: with cells A, B, C the
    // attribute "C" gives 2.
    for (size_t i = 0; i < row.cells.size(); ++i)
        if (row.cells[i] == attribute)
            return int(i);
    // Stopping the generator here keeps an index that matches no cell out of the generated code.
    throw std::runtime_error("no cell for " + row.name + "." + attribute);
}

// For stem "X" this gives "gXCells". The array is defined in a shard for a bound entity and in
// IfcLookups.cpp for the others, and it exists only when the row has cells.
std::string CellsName(const std::string& stem) { return "g" + stem + "Cells"; }

// Declarations of the accessors of one entity, for the handle (imp = false) or the implementation.
std::string AccessorDeclarations(const BoundEntity& b, bool imp) {
    std::string s;
    for (const Accessor& a : b.accessors) {
        s += "    " + a.valueClass + " Get" + a.name + "() const;\n";
        if (a.shared)
            s += "    " + a.valueClass + " Get" + a.name + "Shared() const;\n";
        // Kinds without a setter end here with their getters; WriteEntityBodies makes the same
        // test, so no setter is declared without a body.
        if (!a.HasSetter())
            continue;
        // Implementation setters of value and entity attributes pass on the result of the write.
        // Handle setters are void throughout, because their bodies drop that result.
        bool returnsFlag = imp && IsValueKind(a.kind);
        s += std::string("    ") + (returnsFlag || (imp && a.kind == AccessKind::Entity) ? "bool" : "void") + " Set" +
             a.name + "(const " + a.valueClass + "& value);\n";
    }
    return s;
}

// The name stands for an inline function in the entity's header when the entity is bound, and for
// an ordinary function in IfcLookups.cpp when it is not. Callers write the same call for both.
std::string LookupName(const std::string& stem) { return "Lookup" + stem + "Definitions"; }
// The variable exists for bound entities only and stays 0 until OfRow finds the row complete.
std::string CompleteName(const std::string& stem) { return "g" + stem + "Definition"; }

// The type tests and downcasts of one entity: free functions on the two bases.
std::string KindTestDeclarations(const KindTest& k) {
    const std::string E = k.stem;
    std::string s;
    // The explanatory comment is written once above the tests, and not at all when the entity has
    // just a cast.
    if (k.handleTest || k.implTest)
        s += "// The instance is of " + E + " or a subtype; false without implementation or instance.\n";
    if (k.handleTest)
        s += "bool Is" + E + "(const IfcAnyHandle& handle);\n";
    if (k.implTest)
        s += "bool Is" + E + "(const IfcAnyHandle_Imp& imp);\n";
    // Both overloads return E_Hnd by value, so a cast can be asked for only where the entity has a
    // handle class.
    if (k.cast)
        s += "// A new " + E + " handle on the same instance when it is one, else an empty handle.\n" + E + "_Hnd As" + E +
             "(const IfcAnyHandle& handle);\n" + E + "_Hnd As" + E + "(const IfcAnyHandle_Imp& imp);\n";
    return s;
}

// The class names in a declared type ("IfcTypedAggregate<IfcLabel>" names IfcLabel and the template).
void NamesIn(const std::string& type, std::set<std::string>& classes, bool& aggregate) {
    // With "IfcTypedAggregate<IfcLabel>" the first piece ends at "<" and sets the flag, the second
    // ends at ">" and adds IfcLabel, and start is then 27, the length, which ends the loop. The
    // flag is set but not cleared, so a caller can gather several types into one result.
    size_t start = 0;
    while (start < type.size()) {
        size_t end = type.find_first_of("<>, ", start);
        if (end == std::string::npos)
            end = type.size();
        std::string name = type.substr(start, end - start);
        // The template stays out of the set because it needs a template declaration, not a plain
        // "class" line.
        if (name == "IfcTypedAggregate")
            aggregate = true;
        else if (!name.empty())
            classes.insert(name);
        // Steps over the delimiter. After the last piece start is one past the size, which also
        // ends the loop; two delimiters in a row give an empty name, skipped above.
        start = end + 1;
    }
}

// Forward declarations of what an entity header names apart from its own chain: value classes, other
// handles and the factory. The header includes no other entity's header and no table, so that a change to
// another entity leaves the files that include it alone.
std::string ForwardDeclarations(const BindingModel& m, const BoundEntity& b, const Creation* creation,
                                const Collector* collector) {
    // The set drops duplicates and sorts, so the output does not depend on the order of the
    // accessors.
    std::set<std::string> classes;
    // A collector's GetAll function takes an IfcTypedAggregate, so the template is needed even if
    // no accessor names it.
    bool aggregate = collector != nullptr;
    for (const Accessor& a : b.accessors)
        NamesIn(a.valueClass, classes, aggregate);
    if (creation) {
        classes.insert("IfcFactory");
        for (const CreationArg& a : creation->args)
            NamesIn(a.valueClass, classes, aggregate);
    }
    if (collector)
        classes.insert("IfcFactory");
    // Walks from the entity up to its root and takes out the classes of that chain: this header
    // defines the first pair and gets the others through its include of the supertype's header.
    // The walk also ends if Find returns null.
    for (const BoundEntity* e = &b; e; e = e->superStem.empty() ? nullptr : m.Find(e->superName)) {
        classes.erase(e->stem + "_Hnd");
        classes.erase(e->stem + "_Hnd_Imp");
    }
    std::string s = "struct IfcNullMarker;\n";
    if (aggregate)
        s += "template <class T>\nclass IfcTypedAggregate;\n";
    for (const std::string& c : classes)
        s += "class " + c + ";\n";
    return s + "\n";
}

// Looks up the optional creation function, collector and type tests by stem, then writes the
// header top down: supertype include, forward declarations, lookup, implementation class, handle
// class, free functions. The lookup has to come before the classes because their inline
// constructors call it. Where a stem occurs twice in a list, the last match is taken.
void WriteEntityHeader(const BindingModel& m, const BoundEntity& b, OutputSet& out) {
    const Creation* creation = nullptr;
    for (const Creation& c : m.creations)
        if (c.stem == b.stem)
            creation = &c;
    const Collector* collector = nullptr;
    for (const Collector& c : m.collectors)
        if (c.stem == b.stem)
            collector = &c;
    const KindTest* kindTest = nullptr;
    for (const KindTest& k : m.kindTests)
        if (k.stem == b.stem)
            kindTest = &k;

    // The name is given without the kGen prefix that EntityHeader puts into include paths.
    std::string& h = out.Open("entities/" + b.stem + ".h", "The handle and implementation classes of " + b.name + ".");
    // A root entity derives from the two general base classes, any other from its supertype's
    // pair. WriteEntityBodies derives the same names for its constructor initialisers and must
    // agree.
    std::string baseImp = b.superStem.empty() ? "IfcAnyHandle_Imp" : b.superStem + "_Hnd_Imp";
    std::string baseHnd = b.superStem.empty() ? "IfcAnyHandle" : b.superStem + "_Hnd";
    h += "#pragma once\n\n";
    // A base class has to be complete, so the supertype's header is included, and through it the
    // whole chain up to binding/IfcAnyHandle.h.
    h += "#include " + Quote(b.superStem.empty() ? "binding/IfcAnyHandle.h" : EntityHeader(b.superStem)) + "\n\n";
    h += ForwardDeclarations(m, b, creation, collector);
    h += "// " + b.name + (b.abstract ? " (abstract)" : "") + ": the definition of the entity, its own attribute "
         "cells filled on first use.\n";
    // Every construction at every level of a chain asks its lookup: once the row is complete the answer is
    // the stored definition, read inline.
    h += "extern SdaiEntity " + CompleteName(b.stem) + "; // the definition once the row is complete, else 0\n";
    h += "SdaiEntity " + LookupName(b.stem) + "OfRow();\n";
    // The inline function calls OfRow only while the stored definition is 0. OfRow is declared
    // just before it and defined in the entity's shard.
    h += "inline SdaiEntity " + LookupName(b.stem) + "() {\n    SdaiEntity entity = " + CompleteName(b.stem) +
         ";\n    return entity != 0 ? entity : " + LookupName(b.stem) + "OfRow();\n}\n\n";
    const std::string I = b.stem + "_Hnd_Imp", H = b.stem + "_Hnd";
    h += "class " + I + " : public " + baseImp + " {\npublic:\n";
    h += "    " + I + "() : " + baseImp + "() { entity_ = " + LookupName(b.stem) + "(); } // no instance, " + b.name +
         "'s own definition\n";
    // Its body in the shard delegates to the constructor below through a cast to IfcAnyHandle_Imp.
    // Without that cast, overload resolution would choose the copy constructor again and it would
    // delegate to itself.
    h += "    " + I + "(const " + I + "& other);\n";
    // The constructors that take ids are inline, so that a new implementation runs the lookups of its chain
    // (root first) without a call per level; so is the destructor.
    h += "    explicit " + I + "(const IfcAnyHandle_Imp& other) : " + baseImp + "(other) { " + LookupName(b.stem) +
         "(); } // the other's two ids\n";
    // The lookup's result is dropped here: the call is made to fill the attribute cells of this
    // level, while the object keeps the entity id it was given.
    h += "    " + I + "(SdaiEntity entity, SdaiInstance instance) : " + baseImp + "(entity, instance) { " +
         LookupName(b.stem) + "(); }\n";
    h += "    ~" + I + "() override = default;\n";
    h += "    SdaiEntity GetEntityDefinition() const override;\n";
    h += "    IfcAnyHandle_Imp* Clone() const override;\n";
    h += AccessorDeclarations(b, true);
    h += "};\n\n";
    h += "class " + H + " : public " + baseHnd + " {\npublic:\n";
    h += "    " + H + "(); // empty, on no instance\n";
    h += "    " + H + "(const IfcNullMarker&);\n";
    h += "    " + H + "(const " + H + "& other);\n";
    h += "    // Adopts the implementation; a null one is replaced by an empty " + I + ".\n";
    h += "    explicit " + H + "(IfcAnyHandle_Imp* imp) : " + baseHnd + "(imp ? imp : new " + I + "()) {}\n";
    h += "    // On an existing instance, with " + b.name + "'s definition.\n";
    h += "    explicit " + H + "(SdaiInstance instance);\n";
    h += "    ~" + H + "() override;\n";
    // Both assignments call the root class's operator directly, past the levels between. The
    // second is written out because an operator that takes the base type does not count as a copy
    // assignment in C++.
    h += "    " + H + "& operator=(const IfcAnyHandle& other) {\n        IfcAnyHandle::operator=(other);\n"
         "        return *this;\n    }\n";
    h += "    " + H + "& operator=(const " + H + "& other) {\n        IfcAnyHandle::operator=(other);\n"
         "        return *this;\n    }\n";
    h += AccessorDeclarations(b, false);
    h += "};\n";
    // These functions name the handle class in their signatures, and the casts return it by value,
    // so they follow the class.
    if (kindTest)
        h += "\n" + KindTestDeclarations(*kindTest);
    if (creation)
        h += "\n// A new " + b.name + " in the current model with the arguments set (unset ones left unset); an empty\n"
             "// handle from a factory without implementation.\n" + H + " Create" + b.stem + "(IfcFactory& factory" +
             CreationParameters(*creation) + ");\n";
    if (collector)
        h += "\n// Appends every " + b.name + " of the current model (its " + std::to_string(collector->members.size()) +
             " concrete entities, in a fixed order) to the list.\nvoid GetAll" + b.stem + "(IfcFactory& factory, IfcTypedAggregate<" + H +
             ">& list);\n";
}

// The headers an entity's bodies need besides its own: those of the entities its accessors hand out.
void CollectIncludes(const BoundEntity& b, std::set<std::string>& includes) {
    // The shard's bodies create objects of these classes, for which the forward declarations in
    // the entity headers are not enough.
    includes.insert(EntityHeader(b.stem));
    for (const Accessor& a : b.accessors) {
        if (!a.refStem.empty())
            includes.insert(EntityHeader(a.refStem));
        // For "Wall_Hnd", 8 characters, the last 4 match and the stem is "Wall". The size test
        // comes first because the subtraction would wrap around for a shorter name; it also rules
        // out an empty stem.
        if (a.elementClass.size() > 4 && a.elementClass.compare(a.elementClass.size() - 4, 4, "_Hnd") == 0)
            includes.insert(EntityHeader(a.elementClass.substr(0, a.elementClass.size() - 4)));
    }
}

// Returns only the statements between the braces. The cell argument is itself generated text, the
// IfcAttributeCell expression that WriteEntityBodies builds for the accessor.
std::string ImpGetterBody(const BoundEntity& b, const Accessor& a, const std::string& cell) {
    const std::string inst = "GetInstanceId()";
    switch (a.kind) {
    case AccessKind::Entity:
    // The new handle adopts a new implementation that carries the definition of the attribute's
    // declared entity, not one asked from the instance read. The two kinds differ only in the
    // function that reads the instance.
    case AccessKind::InverseFirst: {
        std::string read = a.kind == AccessKind::Entity ? "IfcReadInstance" : "IfcReadFirstMember";
        return "    return " + a.refStem + "_Hnd(new " + a.refStem + "_Hnd_Imp(" + LookupName(a.refStem) + "(), " +
               read + "(" + inst + ", " + cell + ")));\n";
    }
    // The type code and the set flag are written as literals; the aggregate setter writes the same
    // two, so reading and writing agree.
    case AccessKind::Aggregate:
    case AccessKind::InverseSet:
        return "    return GetAggregateAttribute<" + a.elementClass + ">(" + inst + ", " + cell + ", " +
               std::to_string(a.typeCode) + ", " + (a.setFlavour ? "true" : "false") + ");\n";
    // The pair is read as a list of integers with fixed arguments and then wrapped in its value
    // class, whose List() the setter unwraps again.
    case AccessKind::Pair:
        return "    return " + a.valueClass + "(GetAggregateAttribute<IfcInt>(" + inst + ", " + cell +
               ", 0, false));\n";
    default:
        return "    " + a.valueClass + " result;\n    IfcReadValue(" + inst + ", " + cell + ", result);\n" +
               "    return result;\n";
    }
    (void)b;
}

// Writes one entity's part of a shard in order of use: cells and names, lookup, implementation
// class, handle class. The row must be the entity's own, since the cell indexes are taken from it.
void WriteEntityBodies(const BindingModel& m, const BoundEntity& b, const LookupRow& row, std::string& c) {
    const std::string I = b.stem + "_Hnd_Imp", H = b.stem + "_Hnd";
    const std::string baseImp = b.superStem.empty() ? "IfcAnyHandle_Imp" : b.superStem + "_Hnd_Imp";
    const std::string baseHnd = b.superStem.empty() ? "IfcAnyHandle" : b.superStem + "_Hnd";
    c += "\n// ---- " + b.name + " ----\n\n";
    // Not static, because IfcLookups.cpp declares the variable extern and puts its address into
    // gIfcLookups.
    c += "SdaiEntity g" + b.stem + "Entity = 0;\n";
    // C++ has no arrays of length 0, so a row without cells gets neither array and the lookup
    // below passes nullptr, nullptr and 0.
    if (!row.cells.empty()) {
        c += "SdaiAttr " + CellsName(b.stem) + "[" + std::to_string(row.cells.size()) + "] = {};\n";
        // Static and thus private to the shard; IfcLookups.cpp writes its own copy of the names
        // for the table.
        c += "static const char* const k" + b.stem + "Attributes[] = {";
        for (const std::string& a : row.cells)
            c += Quote(a) + ", ";
        c += "};\n";
    }
    const std::string cellArgs = row.cells.empty() ? "nullptr" : CellsName(b.stem);
    const std::string count = std::to_string(row.cells.size());
    c += "SdaiEntity " + CompleteName(b.stem) + " = 0;\n";
    // The definition is stored only once the row is complete. Until then each call returns what
    // IfcLookupDefinitions gave and the next call comes here again, so cells still open get
    // another try.
    c += "SdaiEntity " + LookupName(b.stem) + "OfRow() {\n    SdaiEntity entity = IfcLookupDefinitions(" + Quote(b.name) +
         ", g" + b.stem + "Entity, " + cellArgs + ", " + (row.cells.empty() ? "nullptr" : "k" + b.stem + "Attributes") +
         ", " + count + ");\n    if (IfcRowIsComplete(entity, " + cellArgs + ", " + count + "))\n        " +
         CompleteName(b.stem) + " = entity;\n    return entity;\n}\n\n";
    // Constructors (the others are inline in the header): every level runs its own lookup; the default one
    // stores its entity last, so a finished object holds the most derived class's definition. Keeping the
    // root-most definition instead (store only while the id is 0) would make the empty handles of all classes
    // under one root equal, and the members a typed iterator or an extent collector hands out would carry
    // the root's entity rather than their list's.
    c += I + "::" + I + "(const " + I + "& other) : " + I + "(static_cast<const IfcAnyHandle_Imp&>(other)) {}\n";
    // Answers with the definition of the object's class, whatever entity id the object was
    // constructed with.
    c += "SdaiEntity " + I + "::GetEntityDefinition() const { return " + LookupName(b.stem) + "(); }\n";
    // Written at every level: a level without its own override would clone a derived object as its
    // base class. The caller receives a newly allocated object.
    c += "IfcAnyHandle_Imp* " + I + "::Clone() const { return new " + I + "(*this); }\n";
    for (const Accessor& a : b.accessors) {
        // For stem "X" and the third cell the text is "IfcAttributeCell(gXCells[2],
        // &LookupXDefinitions)". The getters and the setter of an attribute use the same text and
        // so the same cell. Every accessor, inverse ones included, needs a cell in the row, or
        // CellIndex throws.
        std::string cell = "IfcAttributeCell(" + CellsName(b.stem) + "[" + std::to_string(CellIndex(row, a.name)) +
                           "], &" + LookupName(b.stem) + ")";
        c += a.valueClass + " " + I + "::Get" + a.name + "() const {\n" + ImpGetterBody(b, a, cell) + "}\n";
        if (a.shared)
            c += a.valueClass + " " + I + "::Get" + a.name + "Shared() const {\n    return IfcGetSharedAggregate<" +
                 a.elementClass + ">(GetInstanceId(), " + cell + ", " + std::to_string(a.typeCode) + ");\n}\n";
        if (!a.HasSetter())
            continue;
        // The return types in these branches must match AccessorDeclarations: bool for entity and
        // value kinds, void for pairs and aggregates. A kind moved from one group to the other has
        // to change in both places.
        if (a.kind == AccessKind::Entity)
            c += "bool " + I + "::Set" + a.name + "(const " + a.valueClass + "& value) {\n    return IfcWriteValue(GetInstanceId(), " +
                 cell + ", value);\n}\n";
        else if (IsValueKind(a.kind))
            c += "bool " + I + "::Set" + a.name + "(const " + a.valueClass + "& value) {\n    return IfcWriteValue(GetInstanceId(), " +
                 cell + ", value);\n}\n";
        else if (a.kind == AccessKind::Pair)
            c += "void " + I + "::Set" + a.name + "(const " + a.valueClass + "& value) {\n    IfcWriteIntegers(GetInstanceId(), " +
                 cell + ", value.List().Aggregate());\n}\n";
        else
            c += "void " + I + "::Set" + a.name + "(const " + a.valueClass + "& value) {\n    IfcWriteAggregate(GetInstanceId(), " +
                 cell + ", " + std::to_string(a.typeCode) + ", " + (a.setFlavour ? "true" : "false") +
                 ", value.Aggregate());\n}\n";
    }
    // The most derived level allocates the implementation and hands it down. The handle
    // constructors below take a non-null pointer as it is, so one object is made for the whole
    // chain.
    c += "\n" + H + "::" + H + "() : " + baseHnd + "(static_cast<IfcAnyHandle_Imp*>(new " + I + "())) {}\n";
    c += H + "::" + H + "(const IfcNullMarker&) : " + H + "() {}\n";
    // The copy gets an implementation object of its own with the other's two ids. If the other has
    // none, the copy starts empty.
    c += H + "::" + H + "(const " + H + "& other)\n    : " + baseHnd +
         "(static_cast<IfcAnyHandle_Imp*>(other.imp_ ? new " + I + "(*other.imp_) : new " + I + "())) {}\n";
    // The entity id comes from this class's lookup; the instance is not asked for its type.
    c += H + "::" + H + "(SdaiInstance instance)\n    : " + baseHnd + "(static_cast<IfcAnyHandle_Imp*>(new " + I + "(" +
         LookupName(b.stem) + "(), instance))) {}\n";
    c += H + "::~" + H + "() = default;\n";
    for (const Accessor& a : b.accessors) {
        // The cast is unchecked: the accessors rely on imp_ pointing to this entity's
        // implementation class or one derived from it.
        std::string self = "static_cast<const " + I + "*>(imp_)";
        // A handle without implementation returns a default-constructed value instead of following
        // the null pointer.
        c += a.valueClass + " " + H + "::Get" + a.name + "() const {\n    if (imp_)\n        return " + self + "->Get" +
             a.name + "();\n    " + a.valueClass + " empty;\n    return " + a.valueClass + "(empty);\n}\n";
        if (a.shared)
            c += a.valueClass + " " + H + "::Get" + a.name + "Shared() const {\n    if (imp_)\n        return " + self +
                 "->Get" + a.name + "Shared();\n    " + a.valueClass + " empty;\n    return " + a.valueClass + "(empty);\n}\n";
        if (!a.HasSetter())
            continue;
        // An unset argument leaves the attribute as it was, so the handle setter cannot be used to
        // clear one. The bool from the implementation's setter is dropped here.
        c += "void " + H + "::Set" + a.name + "(const " + a.valueClass + "& value) {\n    if (imp_ && IfcArgumentIsSet(value))\n"
             "        static_cast<" + I + "*>(imp_)->Set" + a.name + "(value);\n}\n";
    }
    (void)m;
}

} // namespace

// The one function here that is visible outside. It expects a lookup row for each bound entity,
// and one for each type test too, since the tests call the lookup by stem.
void WriteEntityBinding(const GeneratorInput& in, const BindingModel& m, OutputSet& out) {
    for (const BoundEntity& b : m.entities)
        WriteEntityHeader(m, b, out);

    // The lookups and type tests of the entities without classes, for the files that use one of them without
    // all the entity headers.
    std::string& u = out.Open("IfcUnboundEntities.h", "Lookups and type tests of the entities without classes.");
    u += "#pragma once\n\n#include \"binding/IfcAnyHandle.h\"\n";
    u += "\n// Lookups of entities without classes: the extent collectors and the type tests use them.\n";
    // Bound entities are left out because their headers already define the same name as an inline
    // function.
    for (const LookupRow& r : m.lookups)
        if (!r.bound)
            u += "SdaiEntity " + LookupName(r.stem) + "();\n";
    u += "\n// Type tests of entities without classes.\n";
    // Stems are collected first so that no test is declared both here and in an entity's header.
    std::set<std::string> boundStems;
    for (const BoundEntity& b : m.entities)
        boundStems.insert(b.stem);
    for (const KindTest& k : m.kindTests)
        if (!boundStems.count(k.stem)) // a bound entity's tests are in its own header
            u += KindTestDeclarations(k);

    // The umbrella header.
    std::string& h = out.Open("IfcHandles.h", "All entity handles and implementations, and the dictionary lookups.");
    h += "#pragma once\n\n#include \"binding/IfcAnyHandle.h\"\n#include \"binding/IfcNullMarker.h\"\n\n";
    for (const BoundEntity& b : m.entities)
        h += "#include " + Quote(EntityHeader(b.stem)) + "\n";
    h += "#include " + Quote(kGen + "IfcUnboundEntities.h") + "\n";
    h += "\ninline constexpr int32_t kIfcHandleEntityCount = " + std::to_string(m.entities.size()) + ";\n";
    // The tables in IfcLookups.cpp fill these structs by position, so a field added or moved here
    // needs the same change in the rows written below.
    h += "\n// The binding as generated, for checks against the schema.\n"
         "struct IfcBoundEntityInfo {\n    const char* name;      // as the schema spells it\n"
         "    const char* className; // the handle class\n    const char* supertype; // null for a root\n"
         "    bool abstract;\n    int32_t singleAccessors; // own single-valued attributes with getter and setter\n"
         "    int32_t aggregateAccessors; // own explicit aggregates with getter and setter\n"
         "    int32_t inverseAccessors;   // own inverse attributes with a getter\n};\n"
         "struct IfcLookupInfo {\n    const char* name;\n    bool bound;\n    SdaiEntity (*lookup)();\n"
         "    const SdaiEntity* entityCell;\n    const SdaiAttr* cells;\n    const char* const* attributes;\n"
         "    int32_t explicitCount, derivedCount, inverseCount;\n};\n"
         "struct IfcKindTestInfo {\n    const char* className;\n    bool handleTest, implTest, cast;\n};\n";
    h += "inline constexpr int32_t kIfcLookupCount = " + std::to_string(m.lookups.size()) + ";\n";
    h += "inline constexpr int32_t kIfcKindTestCount = " + std::to_string(m.kindTests.size()) + ";\n";
    // The extern matters: a const object at namespace scope is otherwise local to its file.
    // IfcLookups.cpp includes this header, so its definitions are visible to the other files.
    h += "extern const IfcBoundEntityInfo gIfcBoundEntities[kIfcHandleEntityCount];\n";
    h += "extern const IfcLookupInfo gIfcLookups[kIfcLookupCount];\n";
    h += "extern const IfcKindTestInfo gIfcKindTests[kIfcKindTestCount];\n";

    // Points into m.lookups, which stays unchanged while the map is in use.
    std::map<std::string, const LookupRow*> rows;
    for (const LookupRow& r : m.lookups)
        rows[r.stem] = &r;

    // Shards of the bound entities.
    const std::string common = "#include \"binding/IfcAttributeAccess.h\"\n#include \"binding/IfcCompoundPlaneAngleMeasure.h\"\n"
                               "#include \"binding/IfcNullMarker.h\"\n#include \"binding/IfcTypedAggregate.h\"\n#include " +
                               Quote(kGen + "IfcDefinedTypes.h") + "\n#include " + Quote(kGen + "IfcEnums.h") +
                               "\n#include " + Quote(kGen + "IfcSelects.h") + "\n";
    // With 3 shards the numbers are 0, 1 and 2. An entity whose shard lies outside the range would
    // be declared in its header but defined nowhere.
    for (int shard = 0; shard < m.entityShards; ++shard) {
        // Gathered for the whole shard before anything is written, so a header that several
        // entities need is included once.
        std::set<std::string> includes;
        for (const BoundEntity& b : m.entities)
            if (b.shard == shard)
                CollectIncludes(b, includes);
        std::string& c = out.Open("IfcEntities_" + std::to_string(shard) + ".cpp",
                                  "Entity implementations, lookups and handle accessors, shard " + std::to_string(shard) + ".");
        for (const std::string& i : includes)
            c += "#include " + Quote(i) + "\n";
        c += "\n" + common;
        // Entities keep their model order within a shard. A bound entity without a row makes
        // rows.at throw std::out_of_range.
        for (const BoundEntity& b : m.entities)
            if (b.shard == shard)
                WriteEntityBodies(m, b, *rows.at(b.stem), c);
    }

    // Lookups of the other entities and the tables.
    std::string& l = out.Open("IfcLookups.cpp", "Lookups of entities without classes, and the tables of the binding.");
    l += "#include " + Quote(kGen + "IfcHandles.h") + "\n\n#include \"binding/IfcAttributeAccess.h\"\n";
    l += "\nnamespace {\n";
    // These names get their own suffix and sit in an unnamed namespace. Rows without cells are
    // skipped here and get nullptr in the table.
    for (const LookupRow& r : m.lookups) {
        if (r.cells.empty())
            continue;
        l += "const char* const k" + r.stem + "TableNames[] = {";
        for (const std::string& a : r.cells)
            l += Quote(a) + ", ";
        l += "};\n";
    }
    l += "} // namespace\n";
    for (const LookupRow& r : m.lookups) {
        // The shard defines the variables of a bound entity, so here they are only declared; a
        // second definition would fail to link. The array size comes from the same row in both
        // places.
        if (r.bound) {
            l += "extern SdaiEntity g" + r.stem + "Entity;\n";
            if (!r.cells.empty())
                l += "extern SdaiAttr " + CellsName(r.stem) + "[" + std::to_string(r.cells.size()) + "];\n";
            continue;
        }
        l += "\nSdaiEntity g" + r.stem + "Entity = 0;\n";
        if (!r.cells.empty())
            l += "SdaiAttr " + CellsName(r.stem) + "[" + std::to_string(r.cells.size()) + "] = {};\n";
        // Unlike the bound entities, these keep no stored definition: each call goes to
        // IfcLookupDefinitions.
        l += "SdaiEntity " + LookupName(r.stem) + "() {\n    return IfcLookupDefinitions(" + Quote(r.name) + ", g" +
             r.stem + "Entity, " +
             (r.cells.empty() ? "nullptr, nullptr, 0"
                              : CellsName(r.stem) + ", k" + r.stem + "TableNames, " + std::to_string(r.cells.size())) +
             ");\n}\n";
    }
    l += "\nconst IfcBoundEntityInfo gIfcBoundEntities[kIfcHandleEntityCount] = {\n";
    for (const BoundEntity& b : m.entities) {
        // Accessors are counted per entity without inherited ones. A pair counts as an aggregate,
        // an entity reference as a single value: one Int, one Entity, one Pair and one InverseSet
        // give 2, 1, 1.
        int single = 0, aggregate = 0, inverse = 0;
        for (const Accessor& a : b.accessors) {
            if (a.kind == AccessKind::InverseSet || a.kind == AccessKind::InverseFirst)
                ++inverse;
            else if (a.kind == AccessKind::Aggregate || a.kind == AccessKind::Pair)
                ++aggregate;
            else
                ++single;
        }
        l += "    {" + Quote(b.name) + ", " + Quote(b.stem + "_Hnd") + ", " +
             (b.superName.empty() ? "nullptr" : Quote(b.superName)) + ", " +
             (b.abstract ? "true" : "false") + ", " + std::to_string(single) + ", " + std::to_string(aggregate) + ", " +
             std::to_string(inverse) + "},\n";
    }
    l += "};\n\nconst IfcLookupInfo gIfcLookups[kIfcLookupCount] = {\n";
    // Stores addresses, not values, so a reader of the table sees the cells as the lookups fill
    // them. The row order is that of m.lookups.
    for (const LookupRow& r : m.lookups)
        l += "    {" + Quote(r.name) + ", " + (r.bound ? "true" : "false") + ", &" + LookupName(r.stem) + ", &g" + r.stem +
             "Entity, " + (r.cells.empty() ? "nullptr, nullptr" : CellsName(r.stem) + ", k" + r.stem + "TableNames") +
             ", " + std::to_string(r.explicitCount) + ", " + std::to_string(r.derivedCount) + ", " +
             std::to_string(r.inverseCount) + "},\n";
    l += "};\n\nconst IfcKindTestInfo gIfcKindTests[kIfcKindTestCount] = {\n";
    for (const KindTest& k : m.kindTests)
        l += "    {" + Quote(k.stem) + ", " + (k.handleTest ? "true" : "false") + ", " + (k.implTest ? "true" : "false") +
             ", " + (k.cast ? "true" : "false") + "},\n";
    l += "};\n";

    // Type tests and downcasts.
    std::string& t = out.Open("IfcKindTests.cpp", "Type tests and downcasts of handles and implementations.");
    t += "#include " + Quote(kGen + "IfcHandles.h") + "\n\n#include \"edm/EdmWrappers.h\"\n";
    for (const KindTest& k : m.kindTests) {
        const std::string E = k.stem;
        // The tests and casts share this static helper, which is written only if at least one of
        // them is wanted. An instance of 0 is answered with false before EdmIsKindOf is called.
        if (k.implTest || k.handleTest || k.cast)
            t += "\nstatic bool Is" + E + "Instance(SdaiInstance instance) {\n    return instance != 0 && EdmIsKindOf(instance, " +
                 LookupName(E) + "());\n}\n";
        if (k.implTest)
            t += "bool Is" + E + "(const IfcAnyHandle_Imp& imp) { return Is" + E + "Instance(imp.GetInstanceId()); }\n";
        if (k.handleTest)
            t += "bool Is" + E + "(const IfcAnyHandle& handle) {\n    return handle.Imp() && Is" + E +
                 "Instance(handle.Imp()->GetInstanceId());\n}\n";
        if (k.cast) {
            // The result starts as an empty handle, whose constructor has already made an
            // implementation, so Imp() can be used at once. Both ids are then copied from the
            // source: the handle's class is E's, but its entity id stays the source's. If the test
            // fails, the empty handle is returned.
            t += E + "_Hnd As" + E + "(const IfcAnyHandle_Imp& imp) {\n    " + E + "_Hnd result;\n    if (Is" + E +
                 "Instance(imp.GetInstanceId())) {\n        result.Imp()->SetEntityId(imp.GetEntityId());\n"
                 "        result.Imp()->SetInstanceId(imp.GetInstanceId());\n    }\n    return result;\n}\n";
            // Forwards to the overload above; a handle without implementation gives an empty
            // result.
            t += E + "_Hnd As" + E + "(const IfcAnyHandle& handle) {\n    if (handle.Imp())\n        return As" + E +
                 "(*handle.Imp());\n    " + E + "_Hnd empty;\n    return " + E + "_Hnd(empty);\n}\n";
        }
    }
}

} // namespace express_gen
