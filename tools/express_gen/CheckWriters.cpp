// Writes the binding's checks: every creation function called with unset arguments, every value accessor
// written and read back, every list setter and getter, every type test and downcast on an instance of its
// entity, and every collector counted against the toolkit's kind tests. The checks are spread over
// IfcBindingChecks_<k>.cpp (item i of each family in shard i mod n) so that they compile in parallel;
// IfcBindingChecks.cpp runs each family over all shards in order. The binding's tests compile them; the
// binding itself does not.
#include "BindingModel.h"

#include <functional>
#include <stdexcept>
#include <vector>

namespace express_gen {

namespace {

// Builds a C++ string literal for the generated source. Nothing is escaped, so the text must hold
// no quote, backslash or line break; the callers pass schema names and function names made from
// stems.
std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

// The size test comes first so that compare never starts before the string, and it is strict: a
// bare "_Hnd" does not count. A name that passes therefore still has a stem when the aggregate
// case cuts off its last four characters.
bool IsHandleClass(const std::string& cls) {
    return cls.size() > 4 && cls.compare(cls.size() - 4, 4, "_Hnd") == 0;
}

} // namespace

// Collects the text of all shards in memory, one family after another, and opens the output files
// only at the end. The model must be complete: a stem or entity that cannot be resolved throws and
// stops the generation.
void WriteBindingChecks(const GeneratorInput& in, const BindingModel& m, int shards, OutputSet& out) {
    // Turns a schema name into the name of an entity that can be instantiated, as an abstract one
    // cannot. The map is keyed in lower case, hence Lower; a missing entry throws instead of
    // putting an empty name into the checks.
    auto concrete = [&](const std::string& name) {
        auto it = m.concreteOf.find(Lower(name));
        if (it == m.concreteOf.end()) throw std::runtime_error("no concrete entity under " + name);
        return it->second;
    };
    // The schema name of a class stem.
    std::map<std::string, std::string> nameOfStem;
    // Covers unbound rows too, since an attribute may refer to an entity outside the bound ones.
    // The lookups below use at(), so a stem without a row throws.
    for (const LookupRow& r : m.lookups)
        nameOfStem[r.stem] = r.name;

    // One buffer per shard. Each family appends its function to the same buffers, so a shard file
    // ends up with four functions in the order of the family calls below.
    std::vector<std::string> parts(static_cast<size_t>(shards));
    std::string prelude = "#include \"binding/IfcBinding.h\"\n#include \"edm/EdmWrappers.h\"\n\n#include "
                          "<cstring>\n#include <set>\n"
                          "#include <string>\n#include <vector>\n\n";
    // The helpers sit in an unnamed namespace because each shard file defines them again and the
    // files are linked together. New records what it creates in `made`, which the collector checks
    // count later. SameText treats a null text as a mismatch, so a getter without a value is
    // reported as a failure.
    prelude += "namespace {\n"
               "SdaiInstance New(const char* entity, std::vector<SdaiInstance>& made) {\n"
               "    SdaiInstance instance = EdmCreateInstance(EdmGetEntityDefinition(entity));\n"
               "    made.push_back(instance);\n    return instance;\n}\n"
               "template <class E>\nE Literal(const char* text) {\n    E value;\n    "
               "value.SetFromText(text);\n    return value;\n}\n"
               "bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }\n"
               "} // namespace\n\n";
    // The function of one family in every shard, each fed by `body(shard, text)`.
    auto family = [&](const std::string& comment, const std::string& name, const std::string& parameters,
                      const std::function<void(int, std::string&)>& body) {
        // A shard gets its function even when no item falls to it, because the entry points call
        // the suffixes 0 to shards - 1 without looking at the contents.
        for (int k = 0; k < shards; ++k) {
            std::string& c = parts[size_t(k)];
            c += "// " + comment + "\nvoid " + name + "_" + std::to_string(k) + "(" + parameters + ") {\n";
            body(k, c);
            c += "}\n\n";
        }
    };
    // Round robin by position: with 3 shards, item 7 goes to shard 1, since 7 % 3 = 1. Each index
    // belongs to exactly one shard, so no check is lost or doubled.
    auto mine = [&](size_t index, int shard) { return int(index % size_t(shards)) == shard; };

    // Creations.
    const std::string creationParameters =
        "IfcFactory& factory, std::vector<SdaiInstance>& made, std::vector<std::string>& failures";
    family("Creates one instance of every created entity of the shard with all arguments unset.",
           "IfcCheckCreations", creationParameters, [&](int shard, std::string& c) {
               for (size_t index = 0; index < m.creations.size(); ++index) {
                   const Creation& cr = m.creations[index];
                   if (!mine(index, shard)) continue;
                   c += "    {\n        " + cr.stem + "_Hnd h = Create" + cr.stem + "(factory";
                   // One marker per argument keeps the call in step with the function's parameter
                   // list. Two arguments on a stem IfcWall give CreateIfcWall(factory,
                   // gIfcNullMarker, gIfcNullMarker).
                   for (size_t i = 0; i < cr.args.size(); ++i)
                       c += ", gIfcNullMarker";
                   // The factory creates this instance, not New, so it has to be recorded here;
                   // otherwise the collector checks would miss it in their expected count.
                   c += ");\n        made.push_back(h.GetInstanceId());\n";
                   // The type is compared twice, once as the toolkit reports it for the instance
                   // and once as the handle reports it. Validity is tested first, so the
                   // comparisons are skipped for an invalid handle.
                   c += "        if (!h.IsValid() || EdmGetInstanceType(h.GetInstanceId()) != Lookup" +
                        cr.stem + "Definitions() || h.GetEntityDefinition() != Lookup" + cr.stem +
                        "Definitions())\n";
                   c += "            failures.push_back(" + Quote("Create" + cr.stem) + ");\n    }\n";
               }
           });

    // Accessors, one block per entity on an instance of a concrete entity of its subtree.
    const std::string madeParameters = "std::vector<SdaiInstance>& made, std::vector<std::string>& failures";
    family(
        "Writes and reads back every value and list accessor on an instance of each bound entity of the "
        "shard.",
        "IfcCheckAccessors", madeParameters, [&](int shard, std::string& c) {
            for (size_t index = 0; index < m.entities.size(); ++index) {
                const BoundEntity& b = m.entities[index];
                // An entity without accessors gets no block and no instance, but it keeps its
                // index, so the distribution of the others over the shards does not shift.
                if (b.accessors.empty() || !mine(index, shard)) continue;
                // The handle has the class of the bound entity while the instance may be of a
                // subtype, so accessors of abstract entities are exercised as well. The braces let
                // each block reuse the name h.
                c += "    {\n        " + b.stem + "_Hnd h(New(" + Quote(concrete(b.name)) + ", made));\n";
                for (const Accessor& a : b.accessors) {
                    // The label reported on failure, already quoted for the generated code: entity
                    // and attribute joined by a dot.
                    const std::string what = Quote(b.name + "." + a.name);
                    const std::string V = a.valueClass;
                    switch (a.kind) {
                    case AccessKind::Int:
                        c += "        h.Set" + a.name + "(" + V + "(int32_t(7)));\n        if (h.Get" +
                             a.name + "().GetInt() != 7)\n            failures.push_back(" + what + ");\n";
                        break;
                    // 2.5 has an exact binary representation, so the value read back can be
                    // compared with != and needs no tolerance.
                    case AccessKind::Real:
                        c += "        h.Set" + a.name + "(" + V + "(2.5));\n        if (h.Get" + a.name +
                             "().GetReal() != 2.5)\n            failures.push_back(" + what + ");\n";
                        break;
                    // The value is filled through SetReal on a default-constructed object. The
                    // extra braces keep v local, as one entity may have several such attributes.
                    case AccessKind::Number:
                        c += "        {\n            " + V +
                             " v;\n            v.SetReal(2.5);\n            h.Set" + a.name +
                             "(v);\n            if (h.Get" + a.name +
                             "().GetReal() != 2.5)\n                failures.push_back(" + what +
                             ");\n        }\n";
                        break;
                    case AccessKind::Boolean:
                        c += "        h.Set" + a.name + "(IfcBoolean(true));\n        if (h.Get" + a.name +
                             "().GetCode() != kIfcTrue)\n            failures.push_back(" + what + ");\n";
                        break;
                    // Writes false rather than true and asks for IsSet as well, so that an unset
                    // value whose code happens to equal false does not pass.
                    case AccessKind::Logical:
                        c += "        h.Set" + a.name +
                             "(IfcLogical(int32_t(kIfcFalse)));\n        if (!h.Get" + a.name +
                             "().IsSet() || h.Get" + a.name +
                             "().GetCode() != kIfcFalse)\n            failures.push_back(" + what + ");\n";
                        break;
                    case AccessKind::String:
                        c += "        h.Set" + a.name + "(" + V + "(\"abc\"));\n        if (!SameText(h.Get" +
                             a.name + "().GetText(), \"abc\"))\n            failures.push_back(" + what +
                             ");\n";
                        break;
                    // Uses the first literal of the enumeration's own table, which must therefore
                    // not be empty. The text goes in through SetFromText and comes back through
                    // ToText, so both conversions are covered.
                    case AccessKind::Enumeration:
                        c += "        h.Set" + a.name + "(Literal<" + V + ">(" + V +
                             "_Imp::kLiterals[0]));\n        if (!SameText(h.Get" + a.name + "().ToText(), " +
                             V + "_Imp::kLiterals[0]))\n            failures.push_back(" + what + ");\n";
                        break;
                    // The target must be a real instance of the declared type, so the stem is
                    // resolved in two steps: stem to schema name, then to a concrete entity.
                    // Identity is compared by instance id.
                    case AccessKind::Entity:
                        c += "        {\n            SdaiInstance target = New(" +
                             Quote(concrete(nameOfStem.at(a.refStem))) + ", made);\n            h.Set" +
                             a.name + "(" + V + "(target));\n            if (h.Get" + a.name +
                             "().GetInstanceId() != target)\n                failures.push_back(" + what +
                             ");\n        }\n";
                        break;
                    case AccessKind::Aggregate: {
                        std::string fill;
                        // Handles are recognised by class name before the type code is looked at,
                        // so the codes below matter only for plain values. The stem is the class
                        // without its suffix: "IfcWall_Hnd" has 11 characters, and substr(0, 7)
                        // leaves "IfcWall".
                        if (IsHandleClass(a.elementClass)) {
                            std::string element = a.elementClass.substr(0, a.elementClass.size() - 4);
                            fill = "            list.AddHandle(" + a.elementClass + "(New(" +
                                   Quote(concrete(nameOfStem.at(element))) + ", made)));\n";
                        } else if (a.typeCode == 4) {
                            fill = "            list.Aggregate()->AppendString(" + a.elementClass +
                                   "(\"a\"));\n";
                        } else if (a.typeCode == 1) {
                            fill = "            list.Aggregate()->AppendReal(" + a.elementClass + "(1.5));\n";
                        } else if (a.typeCode == 0) {
                            fill = "            list.Aggregate()->AppendInt(" + a.elementClass +
                                   "(int32_t(3)));\n";
                        } else {
                            // This leaves the switch before anything has been appended to c, so
                            // the accessor adds no half-written block.
                            break; // select members: the tests of the selects cover them
                        }
                        // The list holds the single member added by `fill`, hence the expected
                        // count of 1. Only the count is compared, not the member's value.
                        c += "        {\n            " + V + " list;\n" + fill + "            h.Set" +
                             a.name + "(list);\n            if (h.Get" + a.name +
                             "().GetMemberCount() != 1)\n                failures.push_back(" + what + ");\n";
                        // The shared getter is called after the setter and on the same instance,
                        // so it has to see the one member just stored.
                        if (a.shared)
                            c += "            if (h.Get" + a.name +
                                 "Shared().GetMemberCount() != 1)\n                failures.push_back(" +
                                 what + ");\n";
                        c += "        }\n";
                        break;
                    }
                    // Inverse attributes have no setter, so there is nothing to write and compare;
                    // the getter is merely called and its result dropped.
                    case AccessKind::InverseSet:
                    case AccessKind::InverseFirst:
                        c += "        h.Get" + a.name + "();\n";
                        break;
                    // Select and Pair accessors end here and add no text. A kind added to
                    // AccessKind does the same until it gets a case of its own.
                    default:
                        break;
                    }
                }
                c += "    }\n";
            }
        });

    // Type tests and downcasts.
    family("Tests and downcasts on an instance of each tested entity of the shard.", "IfcCheckKindTests",
           madeParameters, [&](int shard, std::string& c) {
               for (size_t index = 0; index < m.kindTests.size(); ++index) {
                   const KindTest& k = m.kindTests[index];
                   if (!mine(index, shard)) continue;
                   // The handle is the general IfcAnyHandle, so the tests have to decide by the
                   // instance's type and not by a static class. When the tested entity is
                   // abstract, the instance is of a subtype and must still be accepted.
                   c += "    {\n        IfcAnyHandle h(New(" + Quote(concrete(nameOfStem.at(k.stem))) +
                        ", made));\n";
                   // The three flags are independent, and each check is written only when its flag
                   // says that the function exists; a call to one that was not generated would not
                   // compile.
                   if (k.handleTest)
                       c += "        if (!Is" + k.stem + "(h))\n            failures.push_back(" +
                            Quote("Is" + k.stem) + ");\n";
                   // The "Imp" prefix in the label tells this overload's failure from that of the
                   // handle test above.
                   if (k.implTest)
                       c += "        if (!Is" + k.stem + "(*h.Imp()))\n            failures.push_back(" +
                            Quote("Imp Is" + k.stem) + ");\n";
                   if (k.cast)
                       c += "        if (As" + k.stem +
                            "(h).GetInstanceId() != h.GetInstanceId())\n            failures.push_back(" +
                            Quote("As" + k.stem) + ");\n";
                   c += "    }\n";
               }
           });

    // Collectors.
    const std::string collectorParameters =
        "IfcFactory& factory, const std::vector<SdaiInstance>& made, std::vector<std::string>& failures";
    family("Every collector of the shard finds exactly the made instances of its root's kind.",
           "IfcCheckCollectors", collectorParameters, [&](int shard, std::string& c) {
               // The set drops repeated ids, so an instance recorded twice in `made` is still
               // expected once.
               c += "    std::set<SdaiInstance> instances(made.begin(), made.end());\n";
               for (size_t index = 0; index < m.collectors.size(); ++index) {
                   const Collector& col = m.collectors[index];
                   if (!mine(index, shard)) continue;
                   // The expected number is summed from the toolkit's kind test over the recorded
                   // instances, so subtypes count too. Instances created without being recorded
                   // would upset the comparison. A failure carries both numbers, found before
                   // expected, as in "GetAllIfcWall: 3 of 4".
                   c += "    {\n        IfcTypedAggregate<" + col.stem + "_Hnd> list;\n        GetAll" +
                        col.stem +
                        "(factory, list);\n        int32_t expected = 0;\n        for (SdaiInstance i : "
                        "instances)\n"
                        "            expected += EdmIsKindOf(i, Lookup" +
                        col.stem +
                        "Definitions());\n"
                        "        if (list.GetMemberCount() != expected)\n            failures.push_back(" +
                        Quote("GetAll" + col.stem) +
                        " + std::string(\": \") + std::to_string(list.GetMemberCount()) + \" of \" + "
                        "std::to_string(expected));\n    }\n";
               }
           });

    // The files are written only now because a shard's text is complete only after the last family
    // has appended to it.
    for (int k = 0; k < shards; ++k)
        out.Open("IfcBindingChecks_" + std::to_string(k) + ".cpp",
                 "Checks of the generated members against the toolkit, shard " + std::to_string(k) + ".") +=
            prelude + parts[size_t(k)];

    // The entry points run each family over the shards in order.
    std::string& c =
        out.Open("IfcBindingChecks.cpp", "Checks of every generated member against the toolkit.");
    c += "#include \"binding/IfcFactorySession.h\"\n\n#include <string>\n#include <vector>\n\n";
    // `parameters` refers to the strings declared above, which outlive the table. Definitions and
    // declarations thus share one text and cannot drift apart.
    struct Family {
        const char* name;
        const std::string& parameters;
        const char* arguments;
    };
    // The arguments must name the parameters of the same row in the same order, because the entry
    // points simply pass their own parameters on. The collectors compare against `made`, so their
    // entry point is meant to receive the vector that the other three have filled.
    const Family families[] = {{"IfcCheckCreations", creationParameters, "factory, made, failures"},
                               {"IfcCheckAccessors", madeParameters, "made, failures"},
                               {"IfcCheckKindTests", madeParameters, "made, failures"},
                               {"IfcCheckCollectors", collectorParameters, "factory, made, failures"}};
    // The shard functions are defined in other source files, so they are declared here before the
    // entry points call them.
    for (const Family& f : families)
        for (int k = 0; k < shards; ++k)
            c += "void " + std::string(f.name) + "_" + std::to_string(k) + "(" + f.parameters + ");\n";
    for (const Family& f : families) {
        c += "\nvoid " + std::string(f.name) + "(" + f.parameters + ") {\n";
        // Ascending shard order keeps the order of created instances and reported failures the
        // same from run to run.
        for (int k = 0; k < shards; ++k)
            c += "    " + std::string(f.name) + "_" + std::to_string(k) + "(" + f.arguments + ");\n";
        c += "}\n";
    }
    (void)in;
}

} // namespace express_gen
