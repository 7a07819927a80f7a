// What the entity binding is made of, worked out once from the schema and the lists: the bound entities with
// their classes and accessors, the dictionary rows with their cells, the creation functions with their
// arguments, the type tests and downcasts and the extent collectors. The writers only print this model.
#pragma once

#include "Generators.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace express_gen {

enum class AccessKind {
    Int,          // INTEGER and defined types over it
    Real,         // REAL and the measures
    Number,       // NUMBER
    Boolean,      // BOOLEAN (and the defined type IfcBoolean)
    Logical,      // LOGICAL
    String,       // STRING and defined types over it
    Enumeration,  // an enumeration type
    Entity,       // a reference to an instance
    Select,       // a select type
    Aggregate,    // SET or LIST of one of the above, read as a copy
    Pair,         // a defined type over a list of integers (IfcCompoundPlaneAngleMeasure)
    InverseSet,   // an inverse SET, read as a copy
    InverseFirst, // a single-valued inverse: the first member of what the toolkit stores
};

struct Accessor {
    std::string name;        // the attribute as the schema spells it
    AccessKind kind = AccessKind::Int;
    std::string valueClass;  // the getter's result and the setter's argument
    std::string elementClass; // aggregates: the element class T
    std::string refStem;     // Entity, InverseFirst: the class stem of the declared entity
    int typeCode = 0;        // the toolkit's type code (aggregates: the element code)
    bool setFlavour = false; // aggregates: SET (true) or LIST
    bool shared = false;     // a second getter over the instance's own aggregate
    bool optional = false;
    bool HasSetter() const { return kind != AccessKind::InverseSet && kind != AccessKind::InverseFirst; }
};

// One row of the dictionary: an entity and its own attributes with a cell each.
struct LookupRow {
    std::string name; // the schema's spelling, handed to the toolkit
    std::string stem; // the C++ stem of its names
    bool bound = false;
    std::vector<std::string> cells; // explicit, then derived, then inverse attributes
    int explicitCount = 0, derivedCount = 0, inverseCount = 0;
};

struct BoundEntity {
    std::string name;
    std::string stem;
    std::string superStem; // empty for a root
    std::string superName; // the supertype as the schema spells it
    bool abstract = false;
    std::vector<Accessor> accessors; // own attributes that have accessors, in schema order
    int shard = 0;
};

struct CreationArg {
    std::string name;
    std::string declaringStem;
    std::string valueClass;
};

struct Creation {
    std::string stem;
    std::vector<CreationArg> args;
    int shard = 0;
};

struct KindTest {
    std::string stem;
    bool handleTest = false; // Is<E>(const IfcAnyHandle&)
    bool implTest = false;   // Is<E>(const IfcAnyHandle_Imp&)
    bool cast = false;       // As<E> of both
};

struct Collector {
    std::string stem; // the root
    std::vector<std::string> members; // stems of the concrete entities, in collection order
};

struct BindingModel {
    // For every entity the binding names: a concrete entity of its subtree (itself when concrete), the first
    // met breadth first; the generated checks make instances of it.
    std::map<std::string, std::string> concreteOf; // lower-case name -> schema name
    std::vector<BoundEntity> entities; // supertypes before subtypes
    std::map<std::string, int> entityIndex; // schema name -> index
    std::vector<LookupRow> lookups;    // bound entities first, then the others
    std::vector<Creation> creations;
    std::vector<KindTest> kindTests;
    std::vector<Collector> collectors;
    int entityShards = 0;
    int creationShards = 0;

    const BoundEntity* Find(const std::string& name) const;
};

BindingModel BuildBindingModel(const GeneratorInput& in, int entityShards, int creationShards);

// The parameter list of a creation function after its factory: "const V& aName" per argument
// (FactoryWriters.cpp).
std::string CreationParameters(const Creation& c);

// Writers (EntityWriters.cpp, FactoryWriters.cpp).
void WriteEntityBinding(const GeneratorInput& in, const BindingModel& model, OutputSet& out);
void WriteFactoryBinding(const GeneratorInput& in, const BindingModel& model, OutputSet& out);
// Checks of the whole binding against the toolkit, compiled into the binding's tests only (CheckWriters.cpp).
// `shards` files hold the checks, IfcBindingChecks.cpp runs them.
void WriteBindingChecks(const GeneratorInput& in, const BindingModel& model, int shards, OutputSet& out);

} // namespace express_gen
