// Works out the entity binding from the schema and the lists; every list entry that does not fit the schema,
// and every attribute whose value class no list provides, stops the run with the list's path and line.
#include "BindingModel.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace express_gen {

namespace {

// Yields "path:line: message", so an error points at the list entry that caused it. Checks that
// concern a whole list rather than one entry build their text from the path alone.
std::string Fail(const DataList& list, const ListEntry& entry, const std::string& message) {
    return list.path + ":" + std::to_string(entry.line) + ": " + message;
}

// A stable shard: adding an entity never moves the others to another file.
int ShardOf(const std::string& name, int shards) {
    // This is 32-bit FNV-1a: xor in a byte, then multiply, with the product wrapping as unsigned
    // arithmetic. The shard depends on the exact spelling, so callers pass the schema's name and
    // not the one typed in a list. For "a" the hash is 0xE40C292C, and with 8 shards the result is
    // 4.
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    // The shard count must be positive, since zero would divide by zero. A changed count can move
    // many entities to another file, unlike an added entity.
    return int(hash % uint32_t(shards));
}

// Both parts are lowered, so "IfcWall.Name" and "IFCWALL.NAME" give the same key "ifcwall.name".
// The rule sets and the code that queries them must both build their keys here, or lookups miss.
std::string Key(const std::string& entity, const std::string& attribute) { return Lower(entity) + "." + Lower(attribute); }

// The accessor rules after checking against the schema, sorted by rule word. Pairs are keyed by
// type, the other rules by Key().
struct Rules {
    std::set<std::string> shared;                   // entity.attribute
    std::map<std::string, std::string> pairs;       // defined type (lower) -> value class
    std::set<std::string> first;                    // entity.attribute
    std::set<std::string> derived;                  // redeclaring entity.attribute
    // Points into the caller's list, so the input must outlive the rules. Pair rules have no entry
    // here, and a key given twice keeps its last entry.
    std::map<std::string, const ListEntry*> entries; // for messages
};

// Turns the rule list into sets that can be queried by key, and throws on the first entry that
// does not match the schema. Each entry carries exactly one rule word, and that word decides which
// attribute list is searched.
Rules ReadRules(const GeneratorInput& in) {
    const SchemaIndex& s = *in.schema;
    Rules r;
    for (const ListEntry& e : in.accessorRules.entries) {
        if (e.flags.size() != 1)
            throw std::runtime_error(Fail(in.accessorRules, e, "expected one rule word"));
        const std::string& rule = e.flags[0];
        // A pair names a defined type, not an attribute, so it has to be handled before the name
        // is split at its dot.
        if (rule == "pair") {
            const express::TypeDecl* t = s.FindType(e.name);
            if (!t || t->underlying.kind != express::TypeKind::Aggregate)
                throw std::runtime_error(Fail(in.accessorRules, e, e.name + " is no defined type over a list"));
            auto cls = e.options.find("class");
            if (cls == e.options.end())
                throw std::runtime_error(Fail(in.accessorRules, e, "a pair needs class="));
            r.pairs[Lower(e.name)] = cls->second;
            continue;
        }
        // The name is split at the first dot: "IfcWall.Name" has it at index 7, giving "IfcWall"
        // and "Name".
        auto dot = e.name.find('.');
        if (dot == std::string::npos)
            throw std::runtime_error(Fail(in.accessorRules, e, "expected Entity.Attribute"));
        std::string entity = e.name.substr(0, dot), attr = e.name.substr(dot + 1);
        const express::Entity* owner = s.FindEntity(entity);
        if (!owner)
            throw std::runtime_error(Fail(in.accessorRules, e, "no entity " + entity));
        // Searches only the attributes the entity declares itself, so a rule must name the
        // declaring entity and not a subtype that inherits the attribute. With redeclared set, an
        // attribute counts only if it redeclares one of another entity. Both returns must have the
        // same pointer type for the lambda's return type to be deduced, hence the cast on the
        // null.
        auto has = [&](const std::vector<express::Attribute>& list, bool redeclared) {
            for (const express::Attribute& a : list)
                if (Lower(a.name) == Lower(attr) && (!redeclared || !a.redeclaredEntity.empty()))
                    return &a;
            return static_cast<const express::Attribute*>(nullptr);
        };
        std::string key = Key(entity, attr);
        if (rule == "shared") {
            const express::Attribute* a = has(owner->explicitAttributes, false);
            if (!a || a->type.kind != express::TypeKind::Aggregate)
                throw std::runtime_error(Fail(in.accessorRules, e, e.name + " is no explicit aggregate attribute"));
            r.shared.insert(key);
        } else if (rule == "first") {
            const express::Attribute* a = has(owner->inverseAttributes, false);
            if (!a || a->type.kind == express::TypeKind::Aggregate)
                throw std::runtime_error(Fail(in.accessorRules, e, e.name + " is no single-valued inverse attribute"));
            r.first.insert(key);
        } else if (rule == "derived") {
            // A derived attribute that is new in this entity does not qualify; the rule exists for
            // those that replace a supertype's explicit attribute and so remove a creation
            // argument.
            if (!has(owner->derivedAttributes, true))
                throw std::runtime_error(Fail(in.accessorRules, e, e.name + " is no redeclaration as derived"));
            r.derived.insert(key);
        } else {
            throw std::runtime_error(Fail(in.accessorRules, e, "unknown rule " + rule));
        }
        // Kept so that BuildCreations can still name the list line when a derived rule turns out
        // to be unused.
        r.entries[key] = &e;
    }
    return r;
}

// Fills the model in one pass of dependent steps. It holds references to the input, the schema and
// the model, so all three must outlive it.
class Builder {
public:
    // The rules are read during initialisation, so a bad rule throws before any part of the model
    // is built. The three name sets are lowered because ResolveValue asks with lowered type names.
    Builder(const GeneratorInput& in, BindingModel& m) : in_(in), s_(*in.schema), m_(m), rules_(ReadRules(in)) {
        for (const ListEntry& e : in.definedTypes.entries)
            definedTypes_.insert(Lower(e.name));
        for (const ListEntry& e : in.enumerations.entries)
            enumerations_.insert(Lower(e.name));
        for (const ListEntry& e : in.selects.entries)
            selects_.insert(Lower(e.name));
    }

    // The order matters: concrete types and collectors walk the children map, lookups start from
    // the bound entities, creations need their accessors, and kind tests and collectors need the
    // lookup index.
    void Run() {
        BuildChildren();
        BuildConcrete();
        BuildEntities();
        BuildLookups();
        BuildCreations();
        BuildKindTests();
        BuildCollectors();
        // Gaps are gathered and reported together, so one run shows them all instead of one per
        // run. The set sorts them and drops duplicates. Entries that do not fit the schema throw
        // at once, before this point is reached.
        if (!missing_.empty()) {
            std::string text = "attributes whose value class none of " + in_.definedTypes.path + ", " +
                               in_.enumerations.path + ", " + in_.selects.path + " provides:";
            for (const std::string& m : missing_)
                text += "\n  " + m;
            throw std::runtime_error(text);
        }
    }

private:
    // Gives the class= name from the handle list if there is one, else the listed entity's schema
    // name; an unlisted entity gets what the schema index returns. Meaningful only once
    // BuildEntities has filled stems_.
    std::string StemFor(const std::string& name) const {
        auto it = stems_.find(Lower(name));
        return it != stems_.end() ? it->second : s_.EntityName(name);
    }
    // Reads the model's index, so the answer is final only after all entities have been entered,
    // not while they are being added.
    bool IsBound(const std::string& name) const { return m_.entityIndex.count(Lower(name)) != 0; }

    // Works in three passes: collect the stems, create the entities, then resolve their
    // attributes. An attribute may refer to an entity that comes later in the list, so neither
    // stems nor index may be incomplete when the third pass starts.
    void BuildEntities() {
        std::set<std::string> listed;
        for (const ListEntry& e : in_.handles.entries) {
            const express::Entity* entity = s_.FindEntity(e.name);
            if (!entity)
                throw std::runtime_error(Fail(in_.handles, e, "no entity " + e.name + " in the schema"));
            // Duplicates are compared by lowered schema name, so two spellings of one entity are
            // caught as well.
            if (!listed.insert(Lower(entity->name)).second)
                throw std::runtime_error(Fail(in_.handles, e, entity->name + " is listed twice"));
            auto cls = e.options.find("class");
            stems_[Lower(entity->name)] = cls != e.options.end() ? cls->second : entity->name;
        }
        // The list must be closed: every supertype and every alternative a select tests is bound.
        for (const std::string& name : HandleEntities(in_))
            if (!listed.count(Lower(name)))
                throw std::runtime_error(in_.handles.path + ": " + name +
                                         " is needed (a supertype or a tested select alternative) but not listed");
        for (const std::string& name : HandleEntities(in_)) {
            const express::Entity* entity = s_.FindEntity(name);
            BoundEntity b;
            b.name = entity->name;
            b.stem = StemFor(entity->name);
            std::string super = s_.Supertype(*entity);
            b.superStem = super.empty() ? "" : StemFor(super);
            b.superName = super;
            b.abstract = entity->isAbstract;
            b.shard = ShardOf(b.name, m_.entityShards);
            // The index is taken before the push, so it equals the position the entity is about to
            // get: 0 for the first one.
            m_.entityIndex[Lower(b.name)] = int(m_.entities.size());
            m_.entities.push_back(std::move(b));
        }
        for (BoundEntity& b : m_.entities) {
            const express::Entity* entity = s_.FindEntity(b.name);
            for (const express::Attribute& a : entity->explicitAttributes) {
                if (!a.redeclaredEntity.empty())
                    continue; // a redeclaration keeps the supertype's accessor
                Accessor acc;
                acc.name = a.name;
                acc.optional = a.optional;
                // A false result drops the attribute. Either its target has no handle class, which
                // is accepted silently, or a gap was recorded in missing_ and Run will stop.
                if (Resolve(b, a, acc))
                    b.accessors.push_back(acc);
            }
            for (const express::Attribute& a : entity->inverseAttributes) {
                Accessor acc;
                acc.name = a.name;
                bool single = a.type.kind != express::TypeKind::Aggregate;
                // For an aggregate the referencing entity is the element type; for a single value
                // it is the type itself.
                const std::string& target = single ? a.type.name : a.type.element->name;
                if (!IsBound(target))
                    continue; // no handle class for the referencing entity
                std::string key = Key(b.name, a.name);
                // The list and the schema must agree: a single-valued inverse has to be listed as
                // first, and an aggregate must not be. An inverse whose target is unbound has been
                // skipped already and is not checked.
                if (single != (rules_.first.count(key) != 0))
                    throw std::runtime_error(in_.accessorRules.path + ": " + b.name + "." + a.name +
                                             (single ? " is single-valued and not listed as first"
                                                     : " is listed as first but is an aggregate"));
                acc.refStem = StemFor(target);
                acc.typeCode = sdaiINSTANCE;
                acc.setFlavour = true;
                if (single) {
                    acc.kind = AccessKind::InverseFirst;
                    // With the stem "IfcWall" a single inverse yields IfcWall_Hnd, and an
                    // aggregate one yields IfcTypedAggregate<IfcWall_Hnd>.
                    acc.valueClass = acc.refStem + "_Hnd";
                } else {
                    acc.kind = AccessKind::InverseSet;
                    acc.elementClass = acc.refStem + "_Hnd";
                    acc.valueClass = "IfcTypedAggregate<" + acc.elementClass + ">";
                }
                b.accessors.push_back(acc);
            }
        }
    }

    // Codes stored in an accessor's typeCode. A NUMBER shares the code of REAL, so only the
    // accessor's kind tells the two apart.
    static constexpr int sdaiINTEGER = 0, sdaiREAL = 1, sdaiBOOLEAN = 2, sdaiLOGICAL = 3, sdaiSTRING = 4,
                         sdaiENUMERATION = 6, sdaiINSTANCE = 8, sdaiSELECT = 10;

    // Fills the value class and kind of a single value; false when the type has no accessor by the rule.
    bool ResolveValue(const express::TypeRef& type, Accessor& acc, const std::string& where) {
        // Built-in types carry a fixed class and return at once. Only a named type goes on below,
        // and anything else, such as an aggregate nested in an aggregate, is recorded as
        // unsupported.
        switch (type.kind) {
        case express::TypeKind::Integer:
            acc.kind = AccessKind::Int, acc.valueClass = "IfcInt", acc.typeCode = sdaiINTEGER;
            return true;
        case express::TypeKind::Real:
            acc.kind = AccessKind::Real, acc.valueClass = "IfcReal", acc.typeCode = sdaiREAL;
            return true;
        case express::TypeKind::Number:
            acc.kind = AccessKind::Number, acc.valueClass = "IfcNumber", acc.typeCode = sdaiREAL;
            return true;
        case express::TypeKind::Boolean:
            acc.kind = AccessKind::Boolean, acc.valueClass = "IfcBoolean", acc.typeCode = sdaiBOOLEAN;
            return true;
        case express::TypeKind::Logical:
            acc.kind = AccessKind::Logical, acc.valueClass = "IfcLogical", acc.typeCode = sdaiLOGICAL;
            return true;
        case express::TypeKind::String:
            acc.kind = AccessKind::String, acc.valueClass = "IfcString", acc.typeCode = sdaiSTRING;
            return true;
        case express::TypeKind::Named:
            break;
        default:
            missing_.insert(where + " (unsupported type)");
            return false;
        }
        if (const express::Entity* target = s_.FindEntity(type.name)) {
            // Unlike the other failures this one leaves no trace in missing_: leaving an entity
            // out of the handle list is a valid choice, and attributes that refer to it just get
            // no accessor.
            if (!IsBound(target->name))
                return false; // an entity without handle class: no accessor
            acc.kind = AccessKind::Entity, acc.refStem = StemFor(target->name), acc.valueClass = acc.refStem + "_Hnd";
            acc.typeCode = sdaiINSTANCE;
            return true;
        }
        const express::TypeDecl* t = s_.FindType(type.name);
        if (!t) {
            missing_.insert(where + " (unknown type " + type.name + ")");
            return false;
        }
        const std::string lower = Lower(t->name);
        switch (t->underlying.kind) {
        case express::TypeKind::Enumeration:
            // An unlisted enumeration is recorded but still resolved, so the remaining steps can
            // go on and find more gaps. The accessor never leaves the run, because Run throws
            // while missing_ has entries. Selects are treated the same way.
            if (!enumerations_.count(lower))
                missing_.insert(where + ": enumeration " + t->name);
            acc.kind = AccessKind::Enumeration, acc.valueClass = t->name, acc.typeCode = sdaiENUMERATION;
            return true;
        case express::TypeKind::Select:
            if (!selects_.count(lower))
                missing_.insert(where + ": select " + t->name);
            acc.kind = AccessKind::Select, acc.valueClass = t->name, acc.typeCode = sdaiSELECT;
            return true;
        case express::TypeKind::Aggregate: {
            auto pair = rules_.pairs.find(lower);
            if (pair == rules_.pairs.end()) {
                missing_.insert(where + ": defined aggregate " + t->name + " (no pair rule)");
                return false;
            }
            // The element class and code are fixed to integers without reading the type's element,
            // so a pair rule suits only types over a list of integers.
            acc.kind = AccessKind::Pair, acc.valueClass = pair->second, acc.elementClass = "IfcInt";
            acc.typeCode = sdaiINTEGER;
            return true;
        }
        default:
            break;
        }
        // What remains is a defined type that rests on a simple type, directly or through others.
        // The base sets the kind and code, while the class comes from the list.
        BaseKind base = s_.BaseOf(*t);
        std::string cls;
        // A listed type has its own class. An unlisted one over BOOLEAN or LOGICAL falls back to
        // the general class, and any other is a gap whose class stays empty.
        if (definedTypes_.count(lower))
            cls = t->name;
        else if (base == BaseKind::Boolean)
            cls = "IfcBoolean";
        else if (base == BaseKind::Logical)
            cls = "IfcLogical";
        else
            missing_.insert(where + ": defined type " + t->name);
        acc.valueClass = cls;
        switch (base) {
        case BaseKind::Integer:
            acc.kind = AccessKind::Int, acc.typeCode = sdaiINTEGER;
            return true;
        case BaseKind::Real:
            acc.kind = AccessKind::Real, acc.typeCode = sdaiREAL;
            return true;
        case BaseKind::Number:
            acc.kind = AccessKind::Number, acc.typeCode = sdaiREAL;
            return true;
        case BaseKind::Boolean:
            acc.kind = AccessKind::Boolean, acc.typeCode = sdaiBOOLEAN;
            return true;
        case BaseKind::Logical:
            acc.kind = AccessKind::Logical, acc.typeCode = sdaiLOGICAL;
            return true;
        case BaseKind::String:
            acc.kind = AccessKind::String, acc.typeCode = sdaiSTRING;
            return true;
        default:
            missing_.insert(where + ": " + t->name + " rests on an unsupported type");
            return false;
        }
    }

    // Resolves an explicit attribute as a single value or as a typed list, with ResolveValue doing
    // the work for the value or the element. Returns false if the attribute gets no accessor.
    bool Resolve(const BoundEntity& b, const express::Attribute& a, Accessor& acc) {
        const std::string where = b.name + "." + a.name;
        if (a.type.kind != express::TypeKind::Aggregate) {
            // Sharing concerns aggregates only, so the rule on a single value is an error rather
            // than being ignored.
            if (rules_.shared.count(Key(b.name, a.name)))
                throw std::runtime_error(in_.accessorRules.path + ": " + where + " is no aggregate");
            return ResolveValue(a.type, acc, where);
        }
        if (a.type.aggregate != express::AggregateKind::List && a.type.aggregate != express::AggregateKind::Set) {
            missing_.insert(where + " (only LIST and SET are bound)");
            return false;
        }
        // The element is resolved into its own accessor, because its kind and reference stem must
        // not end up in the aggregate's. Only its class and type code are carried over.
        Accessor element;
        if (!ResolveValue(*a.type.element, element, where + " element"))
            return false; // elements of an entity without handle class: no accessor
        acc.kind = AccessKind::Aggregate;
        acc.setFlavour = a.type.aggregate == express::AggregateKind::Set;
        acc.shared = rules_.shared.count(Key(b.name, a.name)) != 0;
        acc.elementClass = element.valueClass;
        // Only these five element kinds have a typed list. NUMBER, BOOLEAN, LOGICAL, enumerations
        // and pairs resolve as single values but are recorded as gaps here. A LIST of a listed
        // string type IfcLabel becomes IfcTypedAggregate<IfcLabel> with the string code.
        switch (element.kind) {
        case AccessKind::Entity:
        case AccessKind::Select:
        case AccessKind::Int:
        case AccessKind::Real:
        case AccessKind::String:
            acc.typeCode = element.typeCode;
            break;
        default:
            missing_.insert(where + ": no typed list of " + element.valueClass);
            return false;
        }
        acc.valueClass = "IfcTypedAggregate<" + acc.elementClass + ">";
        return true;
    }

    // The name must exist in the schema, since the result of the search is used unchecked; both
    // callers ensure that.
    void AddLookupRow(const std::string& name, bool bound) {
        const express::Entity* e = s_.FindEntity(name);
        LookupRow row;
        row.name = e->name;
        row.stem = StemFor(e->name);
        row.bound = bound;
        // All names go into one flat row in the order explicit, derived, inverse, and the counts
        // mark the borders. With 3 explicit and 1 derived attribute, cells 0 to 2 are explicit, 3
        // is derived and the inverse ones start at 4. Only the entity's own attributes appear,
        // redeclarations included.
        for (const express::Attribute& a : e->explicitAttributes)
            row.cells.push_back(a.name), ++row.explicitCount;
        for (const express::Attribute& a : e->derivedAttributes)
            row.cells.push_back(a.name), ++row.derivedCount;
        for (const express::Attribute& a : e->inverseAttributes)
            row.cells.push_back(a.name), ++row.inverseCount;
        lookupIndex_[Lower(e->name)] = int(m_.lookups.size());
        m_.lookups.push_back(std::move(row));
    }

    // Every bound entity gets a row without being listed; the lookup list adds unbound ones after
    // them. An entry that is already bound is rejected, as is a repeated one.
    void BuildLookups() {
        for (const BoundEntity& b : m_.entities)
            AddLookupRow(b.name, true);
        for (const ListEntry& e : in_.lookups.entries) {
            const express::Entity* entity = s_.FindEntity(e.name);
            if (!entity)
                throw std::runtime_error(Fail(in_.lookups, e, "no entity " + e.name + " in the schema"));
            if (lookupIndex_.count(Lower(entity->name)))
                throw std::runtime_error(Fail(in_.lookups, e, entity->name + " is listed twice or bound"));
            AddLookupRow(entity->name, false);
        }
    }

    // Searches only what the entity itself declares, so inherited attributes must be asked for on
    // their declaring entity. Null means that the entity is unbound or the attribute has no
    // accessor. The pointer goes into the model and holds only while its entities stay unchanged.
    const Accessor* FindAccessor(const std::string& entity, const std::string& attribute) const {
        const BoundEntity* b = m_.Find(entity);
        if (!b)
            return nullptr;
        for (const Accessor& a : b->accessors)
            if (Lower(a.name) == Lower(attribute))
                return &a;
        return nullptr;
    }

    // Derives the argument list of each creation from the schema: the explicit attributes along
    // the supertype chain, less those that a subtype redeclares as derived.
    void BuildCreations() {
        std::set<std::string> usedDerived;
        for (const ListEntry& e : in_.creations.entries) {
            const express::Entity* entity = s_.FindEntity(e.name);
            if (!entity || !IsBound(entity->name))
                throw std::runtime_error(Fail(in_.creations, e, e.name + " is no bound entity"));
            if (entity->isAbstract)
                throw std::runtime_error(Fail(in_.creations, e, entity->name + " is abstract"));
            std::vector<const express::Entity*> chain;
            // Follows the first supertype only and inserts at the front, so the chain runs from
            // the root down to the entity and the root's attributes become the first arguments.
            for (const express::Entity* c = entity; c; c = c->subtypeOf.empty() ? nullptr : s_.FindEntity(c->subtypeOf.front()))
                chain.insert(chain.begin(), c);
            // Must be complete before any argument is added, because the redeclaration sits lower
            // in the chain than the attribute it removes. If B redeclares A.X as derived, the rule
            // is looked up as "b.x" but "a.x" is stored here, and that is the key met when A's
            // attributes are visited.
            std::set<std::string> redeclared;
            for (const express::Entity* c : chain)
                for (const express::Attribute& d : c->derivedAttributes)
                    if (!d.redeclaredEntity.empty()) {
                        std::string key = Key(c->name, d.name);
                        if (!rules_.derived.count(key))
                            throw std::runtime_error(in_.accessorRules.path + ": " + c->name + "." + d.name +
                                                     " is redeclared as derived but not listed");
                        usedDerived.insert(key);
                        redeclared.insert(Key(d.redeclaredEntity, d.name));
                    }
            Creation cr;
            cr.stem = StemFor(entity->name);
            cr.shard = ShardOf(entity->name, m_.creationShards);
            for (const express::Entity* c : chain)
                for (const express::Attribute& a : c->explicitAttributes) {
                    // An explicit redeclaration would pass the same attribute twice, since the
                    // supertype already supplies the argument.
                    if (!a.redeclaredEntity.empty() || redeclared.count(Key(c->name, a.name)))
                        continue;
                    const Accessor* acc = FindAccessor(c->name, a.name);
                    if (!acc || !acc->HasSetter())
                        throw std::runtime_error(Fail(in_.creations, e, c->name + "." + a.name + " has no setter"));
                    cr.args.push_back({a.name, StemFor(c->name), acc->valueClass});
                }
            // The optional args= is a cross-check on the derived count, compared as text: "8"
            // matches eight arguments, "08" does not.
            auto args = e.options.find("args");
            if (args != e.options.end() && std::to_string(cr.args.size()) != args->second)
                throw std::runtime_error(Fail(in_.creations, e, entity->name + " has " + std::to_string(cr.args.size()) +
                                                                  " arguments by the schema, not " + args->second));
            m_.creations.push_back(std::move(cr));
        }
        // Checked after all creations, since a rule may be used by any of them. The entry is sure
        // to exist, because ReadRules stores one for each derived key.
        for (const std::string& key : rules_.derived)
            if (!usedDerived.count(key))
                throw std::runtime_error(Fail(in_.accessorRules, *rules_.entries.at(key), "no created entity inherits it"));
    }

    // Any entity with a lookup row can be tested, bound or not; only a downcast needs a handle
    // class.
    void BuildKindTests() {
        for (const ListEntry& e : in_.kindTests.entries) {
            const express::Entity* entity = s_.FindEntity(e.name);
            if (!entity || !lookupIndex_.count(Lower(entity->name)))
                throw std::runtime_error(Fail(in_.kindTests, e, e.name + " has no dictionary lookup"));
            KindTest k;
            k.stem = StemFor(entity->name);
            for (const std::string& f : e.flags) {
                // "test" implies the implementation's test, so "test cast" and "imp-test cast"
                // both pass the checks below while "cast" alone fails. The checks wait until all
                // flags are read, so their order does not matter.
                if (f == "test")
                    k.handleTest = k.implTest = true;
                else if (f == "imp-test")
                    k.implTest = true;
                else if (f == "cast")
                    k.cast = true;
                else
                    throw std::runtime_error(Fail(in_.kindTests, e, "unknown flag " + f));
            }
            if (k.cast && !IsBound(entity->name))
                throw std::runtime_error(Fail(in_.kindTests, e, "a downcast needs a bound entity"));
            if (k.cast && !k.implTest)
                throw std::runtime_error(Fail(in_.kindTests, e, "a downcast needs the implementation's test"));
            m_.kindTests.push_back(k);
        }
    }

    // Maps each supertype to its direct subtypes, counting only the first supertype of an entity.
    // Sorting by name makes the later walks independent of the order of declarations in the
    // schema.
    void BuildChildren() {
        for (const express::Entity& e : s_.Schema().entities)
            if (!e.subtypeOf.empty())
                children_[Lower(e.subtypeOf.front())].push_back(&e);
        for (auto& [key, list] : children_)
            std::sort(list.begin(), list.end(),
                      [](const express::Entity* a, const express::Entity* b) { return a->name < b->name; });
    }

    // Finds for each schema entity the nearest one that can be instantiated, by a breadth-first
    // walk. A concrete entity maps to itself. If abstract A has the children B (abstract, with
    // concrete child D) and C (concrete), C is met before D and wins. An abstract entity with no
    // concrete subtype gets no entry.
    void BuildConcrete() {
        for (const express::Entity& root : s_.Schema().entities) {
            std::deque<const express::Entity*> queue{&root};
            while (!queue.empty()) {
                const express::Entity* current = queue.front();
                queue.pop_front();
                if (!current->isAbstract) {
                    m_.concreteOf[Lower(root.name)] = current->name;
                    break;
                }
                for (const express::Entity* child : children_[Lower(current->name)])
                    queue.push_back(child);
            }
        }
    }

    // Lists the concrete entities at or below a root, breadth first. The walk does not stop at a
    // concrete entity, because its subtypes belong to the collection too.
    void BuildCollectors() {
        auto& children = children_;
        for (const ListEntry& e : in_.collectors.entries) {
            const express::Entity* root = s_.FindEntity(e.name);
            if (!root || !IsBound(root->name))
                throw std::runtime_error(Fail(in_.collectors, e, e.name + " is no bound entity"));
            Collector c;
            c.stem = StemFor(root->name);
            std::deque<const express::Entity*> queue{root};
            while (!queue.empty()) {
                const express::Entity* current = queue.front();
                queue.pop_front();
                if (!current->isAbstract) {
                    // Members need a lookup row but no handle class, so an unbound subtype has to
                    // be in the lookup list. A new concrete subtype in the schema therefore stops
                    // the run until it is listed.
                    if (!lookupIndex_.count(Lower(current->name)))
                        throw std::runtime_error(Fail(in_.collectors, e, current->name + " has no dictionary lookup"));
                    c.members.push_back(StemFor(current->name));
                }
                for (const express::Entity* child : children[Lower(current->name)])
                    queue.push_back(child);
            }
            // The optional count= guards against silent changes of the schema and, like args=, is
            // compared as text.
            auto count = e.options.find("count");
            if (count != e.options.end() && std::to_string(c.members.size()) != count->second)
                throw std::runtime_error(Fail(in_.collectors, e, root->name + " collects " +
                                                                   std::to_string(c.members.size()) + " entities, not " +
                                                                   count->second));
            m_.collectors.push_back(std::move(c));
        }
    }

    const GeneratorInput& in_;
    const SchemaIndex& s_;
    BindingModel& m_;
    Rules rules_;
    std::set<std::string> definedTypes_, enumerations_, selects_;
    // Keyed by lowered entity name, as are lookupIndex_, whose values are positions in the model's
    // lookups, and children_, whose pointers go into the schema.
    std::map<std::string, std::string> stems_;
    std::map<std::string, int> lookupIndex_;
    std::set<std::string> missing_;
    std::map<std::string, std::vector<const express::Entity*>> children_;
};

} // namespace

// Ignores case and returns null for an entity that is not bound. The pointer goes into the
// entities vector, so adding entities can invalidate it.
const BoundEntity* BindingModel::Find(const std::string& name) const {
    auto it = entityIndex.find(Lower(name));
    return it == entityIndex.end() ? nullptr : &entities[it->second];
}

// The shard counts must be set before the builder runs, as it reads them while placing entities
// and creations, and both must be positive. The schema pointer in the input must be set. Any
// mismatch leaves as std::runtime_error, so a caller never gets a half-filled model.
BindingModel BuildBindingModel(const GeneratorInput& in, int entityShards, int creationShards) {
    BindingModel model;
    model.entityShards = entityShards;
    model.creationShards = creationShards;
    Builder(in, model).Run();
    return model;
}

} // namespace express_gen
