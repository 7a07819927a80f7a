// Writes the factory's part of the binding: the bodies of the creation functions (free functions on the
// factory, declared in the header of their entity, defined in shards) and of the extent collectors with their
// entity lists.
#include "BindingModel.h"

#include <set>

namespace express_gen {

namespace {

// Builds the factory's C++ source as text in the buffers of an OutputSet; files reach the disk
// when the set is written out. Creations are spread over IfcCreate_N.cpp files by the shard number
// the model gives them, each file including the entity headers its signatures need. The collectors
// and two summary tables then go into IfcCollect.cpp, and IfcFactoryTables.h declares those tables
// with their sizes.
const std::string kGen = "binding/generated/";

std::string Quote(const std::string& text) { return "\"" + text + "\""; }
std::string EntityHeader(const std::string& stem) { return kGen + "entities/" + stem + ".h"; }

// Strips a trailing _Hnd, or unwraps a template argument and tries again:
// IfcTypedAggregate<IfcWall_Hnd> becomes IfcWall_Hnd, then IfcWall. An empty result means the
// class needs no entity header.
std::string HandleStem(const std::string& cls) {
    if (cls.size() > 4 && cls.compare(cls.size() - 4, 4, "_Hnd") == 0)
        return cls.substr(0, cls.size() - 4);
    auto open = cls.find('<');
    // The length drops the opening bracket and the last character, so the closing bracket must end
    // the name.
    if (open != std::string::npos)
        return HandleStem(cls.substr(open + 1, cls.size() - open - 2));
    return {};
}

} // namespace

std::string CreationParameters(const Creation& c) {
    std::string s;
    // Each parameter brings its own leading comma because the text follows the factory parameter;
    // without arguments the signature stays valid.
    for (const CreationArg& a : c.args)
        s += ",\n        const " + a.valueClass + "& a" + a.name;
    return s;
}

void WriteFactoryBinding(const GeneratorInput& in, const BindingModel& m, OutputSet& out) {
    (void)in;
    for (int shard = 0; shard < m.creationShards; ++shard) {
        // The set drops duplicates and sorts the headers, so equal input gives equal text and
        // WriteAll can leave the file untouched.
        std::set<std::string> includes;
        for (const Creation& c : m.creations) {
            if (c.shard != shard)
                continue;
            includes.insert(EntityHeader(c.stem));
            for (const CreationArg& a : c.args)
                if (std::string stem = HandleStem(a.valueClass); !stem.empty())
                    includes.insert(EntityHeader(stem));
        }
        std::string& s = out.Open("IfcCreate_" + std::to_string(shard) + ".cpp",
                                  "Creation functions of the factory, shard " + std::to_string(shard) + ".");
        s += "#include \"binding/IfcFactorySession.h\"\n\n";
        for (const std::string& i : includes)
            s += "#include " + Quote(i) + "\n";
        s += "#include \"binding/IfcCompoundPlaneAngleMeasure.h\"\n#include \"binding/IfcTypedAggregate.h\"\n#include " +
             Quote(kGen + "IfcDefinedTypes.h") + "\n#include " + Quote(kGen + "IfcEnums.h") + "\n#include " +
             Quote(kGen + "IfcSelects.h") + "\n#include \"edm/EdmWrappers.h\"\n";
        for (const Creation& c : m.creations) {
            if (c.shard != shard)
                continue;
            const std::string H = c.stem + "_Hnd";
            s += "\n" + H + " Create" + c.stem + "(IfcFactory& factory" + CreationParameters(c) + ") {\n";
            // The generated guard comes before any toolkit call: a factory without an
            // implementation yields an empty handle and creates no instance.
            s += "    if (!factory.Imp()) {\n        " + H + " empty;\n        return " + H + "(empty);\n    }\n";
            s += "    SdaiEntity entity = Lookup" + c.stem + "Definitions();\n";
            s += "    SdaiInstance instance = EdmCreateInstance(entity); // a toolkit error passes to the caller\n";
            s += "    " + H + " result(static_cast<IfcAnyHandle_Imp*>(new " + c.stem + "_Hnd_Imp(entity, instance)));\n";
            // Naming the declaring class in the call reaches its setter even where a subtype's
            // member of the same name would hide it. The argument name must match the one
            // CreationParameters writes.
            for (const CreationArg& a : c.args)
                s += "    result." + a.declaringStem + "_Hnd::Set" + a.name + "(a" + a.name + ");\n";
            s += "    return result;\n}\n";
        }
    }

    std::string& g = out.Open("IfcCollect.cpp", "The extent collectors of the factory with their entity lists.");
    g += "#include \"binding/IfcFactorySession.h\"\n\n#include " + Quote(kGen + "IfcHandles.h") +
         "\n#include \"binding/IfcExtentCollector.h\"\n#include \"binding/IfcTypedAggregate.h\"\n";
    for (const Collector& c : m.collectors) {
        g += "\n// " + std::to_string(c.members.size()) + " entities.\nvoid GetAll" + c.stem +
             "(IfcFactory&, IfcTypedAggregate<" + c.stem + "_Hnd>& list) {\n    static SdaiEntity (*const kLookups[])() = {\n";
        for (const std::string& member : c.members)
            g += "        &Lookup" + member + "Definitions,\n";
        // The count passed here and the rows of kLookups both come from c.members, so they agree.
        g += "    };\n    IfcCollectExtents(list.Aggregate(), kLookups, " + std::to_string(c.members.size()) + ");\n}\n";
    }
    g += "\nconst IfcCollectorInfo gIfcCollectors[kIfcCollectorCount] = {\n";
    for (const Collector& c : m.collectors)
        g += "    {" + Quote(c.stem) + ", " + std::to_string(c.members.size()) + "},\n";
    g += "};\n\nconst IfcCreationInfo gIfcCreations[kIfcCreationCount] = {\n";
    for (const Creation& c : m.creations)
        g += "    {" + Quote(c.stem) + ", " + std::to_string(c.args.size()) + "},\n";
    g += "};\n";

    // The text behind g is extended again below, so opening another file must not invalidate
    // earlier references.
    std::string& t = out.Open("IfcFactoryTables.h", "Counts of the factory's generated members, for checks.");
    t += "#pragma once\n\n#include <cstdint>\n\nstruct IfcCollectorInfo {\n    const char* root;\n    int32_t entities;\n};\n"
         "struct IfcCreationInfo {\n    const char* entity;\n    int32_t arguments;\n};\n";
    t += "inline constexpr int32_t kIfcCollectorCount = " + std::to_string(m.collectors.size()) + ";\n";
    t += "inline constexpr int32_t kIfcCreationCount = " + std::to_string(m.creations.size()) + ";\n";
    t += "extern const IfcCollectorInfo gIfcCollectors[kIfcCollectorCount];\n";
    t += "extern const IfcCreationInfo gIfcCreations[kIfcCreationCount];\n";
    // Namespace-scope constants are internal by default; the header's extern declarations, seen
    // first, let other sources link to the tables. The searched text must match the include
    // written above exactly, otherwise find returns npos and insert throws.
    g.insert(g.find("#include \"binding/IfcExtentCollector.h\""), "#include " + Quote(kGen + "IfcFactoryTables.h") + "\n");
}

} // namespace express_gen
