// The schema compiler: from the syntax tree of one EXPRESS schema to its dictionary.
#include "schema/SchemaCompiler.h"

#include "core/IdSpace.h"

#include <algorithm>
#include <climits>

namespace edmkit {
namespace {

// Builds the dictionary of one EXPRESS schema in passes that run from names to inheritance, types,
// attributes, redeclarations, inverses and selects. A static entry point creates an empty
// SchemaDef and hands it, with the syntax tree, to a short-lived build object that fills it in
// place. Later passes read what earlier ones stored, above all the list of entities sorted
// supertypes first, so their order is fixed. Entities and types keep the positions they have in
// the tree, which lets a pass go back from a definition to its source by index. An error in the
// schema is thrown as a Failure, which ends the build and becomes a message with a position.
struct Failure {
    std::string message;
    express::SourcePos pos;
};

} // namespace

// The working state of one compilation; a friend of SchemaDef through SchemaCompiler.
class SchemaBuild {
public:
    SchemaBuild(const express::Schema& ast, SchemaDef& schema) : ast_(ast), s_(schema) {}

    // The order matters. Names come first so that declarations may refer forward; types are
    // complete before attributes copy them; all attributes exist before a redeclaration or inverse
    // looks one up; and redeclarations are linked before the STEP lists decide which attributes
    // get a new slot. The loops over topo_ meet a supertype before its subtypes.
    void Run() {
        DeclareNames();
        ResolveSupertypes();
        ResolveTypes();
        for (EntityDef* e : topo_)
            BuildAttributes(*e);
        for (EntityDef* e : topo_)
            ResolveRedeclarations(*e);
        for (EntityDef* e : topo_)
            BuildInheritedLists(*e);
        ResolveInverses();
        FlattenSelects();
        // Algorithms are kept as source text, with no names in them resolved. A kind other than
        // function, procedure or rule is stored as a constant.
        for (auto& a : ast_.algorithms) {
            AlgorithmDef def;
            switch (a.kind) {
            case express::Algorithm::Kind::Function: def.kind = AlgorithmDef::Kind::Function; break;
            case express::Algorithm::Kind::Procedure: def.kind = AlgorithmDef::Kind::Procedure; break;
            case express::Algorithm::Kind::Rule: def.kind = AlgorithmDef::Kind::Rule; break;
            default: def.kind = AlgorithmDef::Kind::Constant; break;
            }
            def.name = a.name;
            def.text = a.text;
            s_.algorithms_.push_back(std::move(def));
        }
    }

    // Ids last, so a failed compilation leaves no trace in the id space.
    void AllocateIds() {
        // The id space is given the raw addresses of these objects. The entities, types and
        // attributes are held through unique_ptr, so growth of the vectors during the build has
        // not moved them.
        IdSpace& ids = IdSpace::Instance();
        s_.id = ids.Allocate(ObjectKind::Schema, &s_);
        for (auto& t : s_.types_)
            t->id = ids.Allocate(ObjectKind::DefinedType, t.get());
        for (auto& e : s_.entities_)
            e->id = ids.Allocate(ObjectKind::Entity, e.get());
        for (auto& a : s_.attributes_)
            a->id = ids.Allocate(ObjectKind::Attribute, a.get());
    }

private:
    // Unwinds the whole build up to Compile. Because it never returns, callers can use a looked-up
    // iterator or pointer right after the check, and the cases of a switch that end in it need no
    // break.
    [[noreturn]] static void Fail(std::string message, express::SourcePos pos) {
        throw Failure{std::move(message), pos};
    }

    // ---- names
    void DeclareNames() {
        // Entities are declared before types, because the type loop below checks its names against
        // the finished entity map.
        s_.entities_.reserve(ast_.entities.size());
        for (size_t i = 0; i < ast_.entities.size(); ++i) {
            const express::Entity& src = ast_.entities[i];
            auto e = std::make_unique<EntityDef>();
            e->name = src.name;
            e->upperName = ToUpperName(src.name);
            e->schema = &s_;
            // The index is the position in both s_.entities_ and ast_.entities. Later passes use
            // it to get back to the source declaration, and it also selects the entity's bit in
            // the ancestor sets, so the two vectors must stay parallel.
            e->index = uint32_t(i);
            e->isAbstract = src.isAbstract;
            e->supertypeExpression = src.supertypeExpression;
            // The map takes the raw pointer before ownership moves into the vector; moving the
            // unique_ptr leaves the entity at the same address.
            if (!s_.entitiesByName_.emplace(e->upperName, e.get()).second)
                Fail("entity " + src.name + " declared twice", src.pos);
            s_.entities_.push_back(std::move(e));
        }
        s_.types_.reserve(ast_.types.size());
        for (const express::TypeDecl& src : ast_.types) {
            auto t = std::make_unique<DefinedTypeDef>();
            t->name = src.name;
            t->upperName = ToUpperName(src.name);
            t->schema = &s_;
            t->index = uint32_t(s_.types_.size());
            // A labelled rule is stored with its label in front: label WR1 and text "x > 0" give
            // "WR1 : x > 0". Without a label the text stands alone.
            for (auto& w : src.whereRules)
                t->whereRules.push_back(w.label.empty() ? w.text : w.label + " : " + w.text);
            // Entities and types share one set of names, so a lookup that tries entities first
            // cannot hide a type. The entity test comes first and stops the insertion when it
            // already fails.
            if (s_.entitiesByName_.count(t->upperName) || !s_.typesByName_.emplace(t->upperName, t.get()).second)
                Fail("type " + src.name + " declared twice", src.pos);
            s_.types_.push_back(std::move(t));
        }
    }

    EntityDef* Entity(size_t i) { return s_.entities_[i].get(); }

    // ---- inheritance
    void ResolveSupertypes() {
        // Links are made in both directions before any sorting, since a supertype may be declared
        // after its subtype. The supertypes vector keeps the SUBTYPE OF order, on which the STEP
        // attribute order depends.
        for (size_t i = 0; i < ast_.entities.size(); ++i) {
            const express::Entity& src = ast_.entities[i];
            EntityDef* e = Entity(i);
            for (const std::string& superName : src.subtypeOf) {
                auto it = s_.entitiesByName_.find(superName);
                if (it == s_.entitiesByName_.end())
                    Fail("unknown supertype " + superName + " of " + src.name, src.pos);
                // The name map holds const pointers, but the entities belong to the schema under
                // construction and are not const objects, so the cast may be used to add the
                // subtype link.
                EntityDef* super = const_cast<EntityDef*>(it->second);
                if (std::find(e->supertypes.begin(), e->supertypes.end(), super) != e->supertypes.end())
                    Fail("supertype " + superName + " named twice in " + src.name, src.pos);
                e->supertypes.push_back(super);
                super->subtypes.push_back(e);
            }
        }
        // Supertypes before subtypes; a cycle is an error. Iterative depth-first search, so a long chain
        // cannot exhaust the stack.
        const size_t n = s_.entities_.size();
        std::vector<uint8_t> state(n, 0); // 0 new, 1 on the path, 2 done
        topo_.reserve(n);
        std::vector<std::pair<EntityDef*, size_t>> stack;
        for (size_t root = 0; root < n; ++root) {
            if (state[root])
                continue;
            stack.push_back({Entity(root), 0});
            state[root] = 1;
            while (!stack.empty()) {
                // Each stack entry holds an entity and the position of the next supertype to
                // visit. Both names refer into the vector, so they must not be used after a
                // push_back, which may move the entries; next is advanced before that can happen.
                auto& [e, next] = stack.back();
                if (next < e->supertypes.size()) {
                    EntityDef* super = const_cast<EntityDef*>(e->supertypes[next++]);
                    // State 1 means that this supertype is still on the current path, so following
                    // it would close a loop. An entity that names itself is caught here too, as
                    // its own state is 1 while its supertypes are visited.
                    if (state[super->index] == 1)
                        Fail("entity " + super->name + " is its own supertype", ast_.entities[super->index].pos);
                    if (state[super->index] == 0) {
                        state[super->index] = 1;
                        stack.push_back({super, 0});
                    }
                } else {
                    // All supertypes are done at this point, so appending now puts the entity
                    // after them in topo_.
                    state[e->index] = 2;
                    topo_.push_back(e);
                    stack.pop_back();
                }
            }
        }
        // Rounds up to whole 64-bit words: 64 entities need one word, 65 need two.
        const size_t words = (n + 63) / 64;
        for (EntityDef* e : topo_) {
            e->ancestors.assign(words, 0);
            // An entity counts among its own ancestors. Index 70, for example, sets bit 6 of word
            // 1.
            e->ancestors[e->index >> 6] |= uint64_t(1) << (e->index & 63);
            // Direct supertypes are enough: topo_ order means that their sets already include all
            // of their own ancestors.
            for (const EntityDef* super : e->supertypes)
                for (size_t w = 0; w < words; ++w)
                    e->ancestors[w] |= super->ancestors[w];
        }
    }

    // ---- types
    void ResolveTypes() {
        typeState_.assign(s_.types_.size(), 0);
        for (size_t i = 0; i < s_.types_.size(); ++i)
            ResolveDefinedType(i);
    }

    // Resolves one type, and first the types it is built on, by recursion through ResolveTypeRef.
    // The states are 0 for new, 1 for in progress and 2 for done. Meeting state 1 again means a
    // loop: TYPE a = LIST OF a comes back here for a while it is still in progress and fails.
    void ResolveDefinedType(size_t i) {
        if (typeState_[i] == 2)
            return;
        const express::TypeDecl& src = ast_.types[i];
        if (typeState_[i] == 1)
            Fail("type " + src.name + " is defined through itself", src.pos);
        typeState_[i] = 1;
        DefinedTypeDef& t = *s_.types_[i];
        const express::TypeRef& u = src.underlying;
        if (u.kind == express::TypeKind::Enumeration) {
            t.kind = DefinedTypeKind::Enumeration;
            if (!u.basedOn.empty())
                Fail("extensible enumerations are not supported", src.pos);
            for (const std::string& lit : u.items) {
                std::string upper = ToUpperName(lit);
                // The literal's number is its zero-based position in the declaration. The
                // insertion copies the upper-case text, so the string can still be moved into the
                // literals vector afterwards; size() must be read before that push.
                if (!t.literalIndex.emplace(upper, int32_t(t.literals.size())).second)
                    Fail("literal " + lit + " appears twice in " + src.name, src.pos);
                t.literals.push_back(std::move(upper));
            }
            t.underlying.primitive = sdaiENUMERATION;
            t.underlying.definedType = &t;
        } else if (u.kind == express::TypeKind::Select) {
            t.kind = DefinedTypeKind::Select;
            if (!u.basedOn.empty())
                Fail("extensible selects are not supported", src.pos);
            // Alternatives are stored as pointers and not resolved here. Selects may therefore
            // name types that come later, or even each other, without being taken for a type
            // defined through itself. FlattenSelects deals with the nesting.
            for (const std::string& alt : u.items) {
                if (auto e = s_.entitiesByName_.find(alt); e != s_.entitiesByName_.end()) {
                    t.alternativeEntities.push_back(e->second);
                } else if (auto d = s_.typesByName_.find(alt); d != s_.typesByName_.end()) {
                    t.alternativeTypes.push_back(d->second);
                } else {
                    Fail("unknown select alternative " + alt + " in " + src.name, src.pos);
                }
            }
            t.underlying.primitive = sdaiADB;
            t.underlying.definedType = &t;
        } else {
            t.kind = DefinedTypeKind::Simple;
            // Passing true makes the named types below this one get resolved first, whatever their
            // order in the schema.
            t.underlying = ResolveTypeRef(u, src.pos, true);
        }
        typeState_[i] = 2;
    }

    size_t TypeIndex(const DefinedTypeDef* t) const { return t->index; }

    // Turns a bound into an int32_t. A computed bound gets the widest value on its side, 0 below
    // and unbounded above, so [n:5] gives 0 and 5 while [2:m] gives 2 and kUnboundedBound. A
    // literal that is negative or above INT32_MAX fails.
    static int32_t BoundValue(const express::Bound& b, bool upper, express::SourcePos pos) {
        if (b.unbounded)
            return kUnboundedBound;
        if (!b.isInteger)
            return upper ? kUnboundedBound : 0; // a computed bound is not checked
        if (b.value < 0 || b.value > INT32_MAX)
            Fail("aggregate bound out of range", pos);
        return int32_t(b.value);
    }

    // Describes a type reference by its primitive plus the names and members behind it. inTypeDecl
    // is true while the defined types are still being resolved; attributes pass false, because
    // ResolveTypes has finished by then and the underlying descriptions can be copied as they are.
    TypeDesc ResolveTypeRef(const express::TypeRef& r, express::SourcePos pos, bool inTypeDecl) {
        TypeDesc d;
        switch (r.kind) {
        case express::TypeKind::Integer: d.primitive = sdaiINTEGER; break;
        case express::TypeKind::Real: d.primitive = sdaiREAL; break;
        case express::TypeKind::Number:
            // NUMBER shares the primitive of REAL, so isNumber is what tells the two apart.
            d.primitive = sdaiREAL;
            d.isNumber = true;
            break;
        case express::TypeKind::Boolean: d.primitive = sdaiBOOLEAN; break;
        case express::TypeKind::Logical: d.primitive = sdaiLOGICAL; break;
        case express::TypeKind::String:
        case express::TypeKind::Binary:
            d.primitive = r.kind == express::TypeKind::String ? sdaiSTRING : sdaiBINARY;
            d.width = r.width;
            d.fixedWidth = r.fixed;
            break;
        case express::TypeKind::Named: {
            if (auto e = s_.entitiesByName_.find(r.name); e != s_.entitiesByName_.end()) {
                d.primitive = sdaiINSTANCE;
                d.entity = e->second;
                break;
            }
            auto t = s_.typesByName_.find(r.name);
            if (t == s_.typesByName_.end())
                Fail("unknown type " + r.name, pos);
            const DefinedTypeDef* def = t->second;
            if (inTypeDecl)
                ResolveDefinedType(TypeIndex(def));
            // The underlying description is copied whole, then definedType is set to the name used
            // here; the other order would lose it. With b = INTEGER and a = b, a reference to a
            // gives sdaiINTEGER with definedType a, while b can be reached through a's own
            // underlying description.
            d = def->underlying;
            d.definedType = def;
            break;
        }
        case express::TypeKind::Aggregate: {
            if (!r.element)
                Fail("aggregate without member type", pos);
            d.primitive = sdaiAGGR;
            switch (r.aggregate) {
            case express::AggregateKind::List: d.aggregate = AggrKind::List; break;
            case express::AggregateKind::Set: d.aggregate = AggrKind::Set; break;
            case express::AggregateKind::Bag: d.aggregate = AggrKind::Bag; break;
            case express::AggregateKind::Array: d.aggregate = AggrKind::Array; break;
            }
            // Without bounds in the source, lower and upper keep the defaults of TypeDesc.
            if (r.hasBounds) {
                d.lower = BoundValue(r.lower, false, pos);
                d.upper = BoundValue(r.upper, true, pos);
            }
            d.uniqueMembers = r.unique;
            d.optionalMembers = r.optionalMembers;
            // The schema owns the member description in typeNodes_, and the aggregate only points
            // to it. Copies of the aggregate's TypeDesc, such as those made for a named type,
            // share this node. A nested aggregate adds one node per level, the innermost first.
            auto element = std::make_unique<TypeDesc>(ResolveTypeRef(*r.element, pos, inTypeDecl));
            d.element = element.get();
            s_.typeNodes_.push_back(std::move(element));
            break;
        }
        case express::TypeKind::Enumeration:
        case express::TypeKind::Select:
            Fail("ENUMERATION and SELECT belong in a TYPE declaration", pos);
        case express::TypeKind::Generic:
            Fail("GENERIC types belong in functions and procedures", pos);
        }
        return d;
    }

    // ---- attributes
    AttributeDef* NewAttribute(EntityDef& owner, const express::Attribute& src, AttrKind kind) {
        auto a = std::make_unique<AttributeDef>();
        a->name = src.renamedTo.empty() ? src.name : src.renamedTo;
        a->upperName = ToUpperName(a->name);
        a->owner = &owner;
        a->kind = kind;
        a->optional = src.optional;
        AttributeDef* raw = a.get();
        for (const AttributeDef* other : owner.ownAttributes)
            if (other->upperName == raw->upperName)
                Fail("attribute " + raw->name + " declared twice in " + owner.name, src.pos);
        owner.ownAttributes.push_back(raw);
        s_.attributes_.push_back(std::move(a));
        return raw;
    }

    void BuildAttributes(EntityDef& e) {
        const express::Entity& src = ast_.entities[e.index];
        for (const auto& x : src.explicitAttributes) {
            AttributeDef* a = NewAttribute(e, x, AttrKind::Explicit);
            a->type = ResolveTypeRef(x.type, x.pos, false);
        }
        for (const auto& x : src.derivedAttributes) {
            AttributeDef* a = NewAttribute(e, x, AttrKind::Derived);
            a->type = ResolveTypeRef(x.type, x.pos, false);
            a->expression = x.expression;
        }
        for (const auto& x : src.inverseAttributes) {
            AttributeDef* a = NewAttribute(e, x, AttrKind::Inverse);
            a->type = ResolveTypeRef(x.type, x.pos, false);
            // One aggregate level is removed, so both a single entity and a SET or BAG of it are
            // accepted. The element pointer is set whenever ResolveTypeRef answers an aggregate.
            const TypeDesc& target = a->type.primitive == sdaiAGGR ? *a->type.element : a->type;
            if (target.primitive != sdaiINSTANCE)
                Fail("inverse attribute " + x.name + " must refer to an entity", x.pos);
            a->inverseEntity = target.entity;
        }
    }

    // The attribute of ancestor `entityName` that SELF\entityName.attr names, for redeclarations.
    void ResolveRedeclarations(EntityDef& e) {
        const express::Entity& src = ast_.entities[e.index];
        auto visit = [&](const std::vector<express::Attribute>& list) {
            for (const auto& x : list) {
                if (x.redeclaredEntity.empty())
                    continue;
                auto it = s_.entitiesByName_.find(x.redeclaredEntity);
                // The entity itself is ruled out separately, because its ancestor set includes its
                // own bit and a redeclaration must name a real supertype.
                if (it == s_.entitiesByName_.end() || it->second == &e || !e.IsKindOf(*it->second))
                    Fail(x.redeclaredEntity + " is not a supertype of " + e.name, x.pos);
                const AttributeDef* original = it->second->FindAttribute(x.name);
                if (!original)
                    Fail(x.redeclaredEntity + " has no attribute " + x.name, x.pos);
                // The lookup uses the same name that NewAttribute stored for this declaration, so
                // it finds the attribute made by BuildAttributes.
                AttributeDef* self = FindOwn(e, x.renamedTo.empty() ? x.name : x.renamedTo);
                self->redeclares = original;
                // An explicit attribute needs a slot of its root to take over, which only explicit
                // attributes have. Derived and inverse redeclarations are not limited here.
                if (self->kind == AttrKind::Explicit && original->kind != AttrKind::Explicit)
                    Fail("an explicit attribute can redeclare only an explicit attribute", x.pos);
            }
        };
        visit(src.explicitAttributes);
        visit(src.derivedAttributes);
        visit(src.inverseAttributes);
    }

    static AttributeDef* FindOwn(EntityDef& e, std::string_view name) {
        for (const AttributeDef* a : e.ownAttributes)
            if (NamesEqual(a->name, name))
                return const_cast<AttributeDef*>(a);
        return nullptr;
    }

    // The explicit attribute at the root of a chain of redeclarations.
    static const AttributeDef* RootOf(const AttributeDef* a) {
        while (a->redeclares)
            a = a->redeclares;
        return a;
    }

    // Appends what is not there yet and keeps the order of first appearance. With pointers,
    // equality means the same attribute object, not the same name.
    template <typename T>
    static void AppendOnce(std::vector<T>& to, const std::vector<T>& from) {
        for (const T& x : from)
            if (std::find(to.begin(), to.end(), x) == to.end())
                to.push_back(x);
    }

    // Needs the finished lists of the supertypes, hence the topo_ order. Say A has x, B adds y and
    // C adds z as subtypes of A, and D is a subtype of B and C with its own w. B holds [x, y] and
    // C holds [x, z], so D gets [x, y, z, w]. stepAttributes and stepDerived run in parallel and
    // must grow together.
    void BuildInheritedLists(EntityDef& e) {
        // STEP order: the supertypes' lists in SUBTYPE OF order (an attribute met twice through a diamond
        // keeps its first slot), then the own explicit attributes that are not redeclarations.
        if (e.supertypes.size() == 1) {
            e.stepAttributes = e.supertypes[0]->stepAttributes;
            e.stepDerived = e.supertypes[0]->stepDerived;
        } else {
            for (const EntityDef* super : e.supertypes) {
                for (size_t i = 0; i < super->stepAttributes.size(); ++i) {
                    const AttributeDef* a = super->stepAttributes[i];
                    auto at = std::find(e.stepAttributes.begin(), e.stepAttributes.end(), a);
                    if (at == e.stepAttributes.end()) {
                        e.stepAttributes.push_back(a);
                        e.stepDerived.push_back(super->stepDerived[i]);
                    } else if (super->stepDerived[i]) {
                        // Derived on one path is derived for good: if C derives x and B does not,
                        // the shared slot in D is marked although x came in first through B.
                        e.stepDerived[size_t(at - e.stepAttributes.begin())] = true;
                    }
                }
            }
        }
        for (const AttributeDef* own : e.ownAttributes) {
            AttributeDef* a = const_cast<AttributeDef*>(own);
            if (a->kind == AttrKind::Explicit) {
                if (a->redeclares) {
                    // A redeclaration takes no new slot. It shares the slot of the attribute at
                    // the root of its chain, so the list keeps its length and still holds the root
                    // attribute there.
                    a->stepIndex = e.StepIndexOf(*RootOf(a));
                } else {
                    // This is the slot within the declaring entity. A subtype with several
                    // supertypes may hold the attribute elsewhere: in the example above z is slot
                    // 1 in C but slot 2 in D, so the slot in another entity has to be asked for
                    // with StepIndexOf.
                    a->stepIndex = int32_t(e.stepAttributes.size());
                    e.stepAttributes.push_back(a);
                    e.stepDerived.push_back(false);
                }
            } else if (a->kind == AttrKind::Derived && a->redeclares) {
                const AttributeDef* root = RootOf(a);
                // The root of a chain can itself be a derived or inverse attribute, which has no
                // STEP slot to mark.
                if (root->kind == AttrKind::Explicit) {
                    int32_t slot = e.StepIndexOf(*root);
                    if (slot >= 0)
                        e.stepDerived[size_t(slot)] = true;
                }
            }
        }
        for (const EntityDef* super : e.supertypes) {
            AppendOnce(e.derivedAttributes, super->derivedAttributes);
            AppendOnce(e.inverseAttributes, super->inverseAttributes);
        }
        // Own attributes follow the inherited ones. They are new objects that no supertype can
        // list, so no search for duplicates is needed.
        for (const AttributeDef* a : e.ownAttributes) {
            if (a->kind == AttrKind::Derived)
                e.derivedAttributes.push_back(a);
            else if (a->kind == AttrKind::Inverse)
                e.inverseAttributes.push_back(a);
        }
    }

    // Links each inverse attribute to the explicit attribute it inverts. It runs after the
    // attributes of all entities are built, because the inverted one may belong to an entity
    // anywhere in the schema.
    void ResolveInverses() {
        for (EntityDef* e : topo_) {
            const express::Entity& src = ast_.entities[e->index];
            for (const auto& x : src.inverseAttributes) {
                AttributeDef* a = FindOwn(*e, x.renamedTo.empty() ? x.name : x.renamedTo);
                const EntityDef* target = a->inverseEntity;
                if (!x.inverseEntity.empty()) {
                    auto it = s_.entitiesByName_.find(x.inverseEntity);
                    if (it == s_.entitiesByName_.end())
                        Fail("unknown entity " + x.inverseEntity + " in FOR clause", x.pos);
                    // The FOR clause may name the entity that declares the attribute, which must
                    // be the referenced entity or one of its supertypes. The lookup then starts
                    // from that entity, which settles which attribute is meant when several
                    // supertypes use the same name.
                    if (!target->IsKindOf(*it->second))
                        Fail(x.inverseEntity + " is not " + target->name + " or one of its supertypes", x.pos);
                    target = it->second;
                }
                const AttributeDef* inverted = target->FindAttribute(x.inverseAttribute);
                if (!inverted || inverted->kind != AttrKind::Explicit)
                    Fail(target->name + " has no explicit attribute " + x.inverseAttribute, x.pos);
                // The inverted attribute must be able to hold this entity.
                const TypeDesc* t = &inverted->type;
                // Strips all aggregate levels: for LIST OF SET OF e, the test below is made on e.
                while (t->primitive == sdaiAGGR && t->element)
                    t = t->element;
                if (!TypeCanHold(*t, *e))
                    Fail(target->name + "." + inverted->name + " cannot refer to " + e->name, x.pos);
                a->invertedAttr = inverted;
            }
        }
    }

    // Tells whether a reference of type t could point to an instance of e. Kinship counts both
    // ways: an attribute that refers to employee can serve an inverse declared in its supertype
    // person, since some persons are employees.
    static bool TypeCanHold(const TypeDesc& t, const EntityDef& e) {
        if (t.primitive == sdaiINSTANCE)
            return t.entity && (e.IsKindOf(*t.entity) || t.entity->IsKindOf(e));
        if (t.primitive == sdaiADB)
            return true; // checked after selects are flattened would need a second pass; selects are lenient
        return false;
    }

    // ---- selects
    void FlattenSelects() {
        // Depth first in declaration order, each nested select once; an explicit stack keeps long chains
        // of selects off the call stack.
        for (auto& t : s_.types_) {
            if (t->kind != DefinedTypeKind::Select)
                continue;
            // The select starts out as seen, so selects that contain each other end the walk
            // instead of looping.
            std::vector<const DefinedTypeDef*> seen{t.get()};
            std::vector<std::pair<const DefinedTypeDef*, size_t>> stack{{t.get(), 0}};
            for (const EntityDef* e : t->alternativeEntities)
                AddOnce(t->selectEntities, e);
            while (!stack.empty()) {
                auto& [cur, next] = stack.back();
                if (next >= cur->alternativeTypes.size()) {
                    stack.pop_back();
                    continue;
                }
                // The position is advanced before the push_back below, which may move the stack's
                // entries and leave cur and next dangling.
                const DefinedTypeDef* alt = cur->alternativeTypes[next++];
                if (alt->kind != DefinedTypeKind::Select) {
                    AddOnce(t->selectTypes, alt);
                } else if (std::find(seen.begin(), seen.end(), alt) == seen.end()) {
                    seen.push_back(alt);
                    for (const EntityDef* e : alt->alternativeEntities)
                        AddOnce(t->selectEntities, e);
                    stack.push_back({alt, 0});
                }
            }
        }
    }

    // The single-value form of AppendOnce; the first appearance fixes the position.
    template <typename T>
    static void AddOnce(std::vector<T>& to, T x) {
        if (std::find(to.begin(), to.end(), x) == to.end())
            to.push_back(x);
    }

    const express::Schema& ast_;
    SchemaDef& s_;
    // All entities, supertypes before subtypes; filled by ResolveSupertypes and empty until then.
    std::vector<EntityDef*> topo_;
    // Progress of ResolveDefinedType, indexed like s_.types_.
    std::vector<uint8_t> typeState_;
};

std::unique_ptr<SchemaDef> SchemaCompiler::Compile(const express::Schema& ast, std::string source,
                                                   CompileError& error) {
    // The schema lives on the heap from the start, because its entities, types and the id space
    // keep its address. Returning the unique_ptr does not change that address.
    auto schema = std::make_unique<SchemaDef>();
    schema->name = ast.name;
    schema->upperName = ToUpperName(ast.name);
    schema->source = std::move(source);
    try {
        SchemaBuild build(ast, *schema);
        build.Run();
        build.AllocateIds();
    } catch (const Failure& f) {
        error.message = f.message;
        error.line = f.pos.line;
        error.column = f.pos.column;
        return nullptr;
    }
    return schema;
}

} // namespace edmkit
