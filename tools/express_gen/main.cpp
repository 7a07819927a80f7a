// express_gen: writes the schema binding's C++ from the EXPRESS schema and the data lists that choose what is
// generated.
//
//   express_gen --schema IFC2X2_FINAL.exp --data <folder of lists> --output <folder> [--schema-name NAME]
//               [--entity-shards N] [--creation-shards N] [--check-shards N]
//
// The output folder receives IfcDefinedTypes, IfcEnums, IfcSelects and IfcTypedLists (.h and .cpp) and the
// entity binding (README.md lists its files); files whose text did not change are left alone. Errors name the
// list and line, and end the run with status 1.
#include "BindingModel.h"
#include "DataLists.h"
#include "Generators.h"
#include "SchemaIndex.h"

#include "express/Parser.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

// Status 2 marks a wrong command line, apart from the 1 that failures during the run return.
int Usage() {
    std::fprintf(stderr, "usage: express_gen --schema FILE.exp --data FOLDER --output FOLDER [--schema-name NAME]\n");
    return 2;
}

} // namespace

// Reads the options, parses the schema, loads the lists, lets the generators fill one OutputSet
// and writes that last. The order matters: the index needs the chosen schema, the generators need
// the index and the lists, and the binding writers need the model.
int main(int argc, char** argv) {
    std::string schemaPath, dataFolder, outputFolder, schemaName = "IFC2X2_FINAL";
    int entityShards = 12, creationShards = 4, checkShards = 6;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Every option takes a value, so a last argument with nothing after it is refused before
        // its name is looked at. This also keeps each argv[++i] below within bounds.
        if (i + 1 >= argc)
            return Usage();
        if (arg == "--schema")
            schemaPath = argv[++i];
        else if (arg == "--data")
            dataFolder = argv[++i];
        else if (arg == "--output")
            outputFolder = argv[++i];
        else if (arg == "--schema-name")
            schemaName = argv[++i];
        else if (arg == "--entity-shards")
            entityShards = std::atoi(argv[++i]);
        else if (arg == "--creation-shards")
            creationShards = std::atoi(argv[++i]);
        else if (arg == "--check-shards")
            checkShards = std::atoi(argv[++i]);
        else
            return Usage();
    }
    // std::atoi gives 0 for text that does not start with a number, so "--entity-shards x" is
    // caught here by the same test as a count of 0 or less.
    if (schemaPath.empty() || dataFolder.empty() || outputFolder.empty() || entityShards < 1 || creationShards < 1 ||
        checkShards < 1)
        return Usage();

    try {
        // The parse result owns the schema that the index refers to, so it has to stay alive in
        // this block until the generators are done.
        express::ParseResult parsed = express::ParseFile(schemaPath);
        if (!parsed.ok())
            throw std::runtime_error(schemaPath + ":" + std::to_string(parsed.errorPos.line) + ":" +
                                     std::to_string(parsed.errorPos.column) + ": " + parsed.error);
        const express::Schema* schema = nullptr;
        // The names are compared without regard to case. The loop does not stop at a match, so if
        // several schemas fit, the last one is used.
        for (const express::Schema& s : parsed.schemas)
            if (express_gen::Lower(s.name) == express_gen::Lower(schemaName))
                schema = &s;
        if (!schema)
            throw std::runtime_error(schemaPath + ": no schema " + schemaName);
        express_gen::SchemaIndex index(*schema);

        namespace fs = std::filesystem;
        // Joins the data folder and a list name; the file names below are fixed, and only the
        // folder comes from the command line.
        auto list = [&](const char* name) { return (fs::path(dataFolder) / name).string(); };
        express_gen::GeneratorInput in;
        // GeneratorInput keeps just the address of the index, so index must live as long as in is
        // used.
        in.schema = &index;
        in.definedTypes = express_gen::ReadDataList(list("defined_types.txt"));
        in.enumerations = express_gen::ReadDataList(list("enumerations.txt"));
        in.selects = express_gen::ReadDataList(list("selects.txt"));
        in.handles = express_gen::ReadDataList(list("handles.txt"));
        in.typedLists = express_gen::ReadDataList(list("typed_lists.txt"));
        in.lookups = express_gen::ReadDataList(list("lookups.txt"));
        in.creations = express_gen::ReadDataList(list("creations.txt"));
        in.kindTests = express_gen::ReadDataList(list("kind_tests.txt"));
        in.collectors = express_gen::ReadDataList(list("collectors.txt"));
        in.accessorRules = express_gen::ReadDataList(list("accessor_rules.txt"));

        // These paths are the inputs named in the banners. The set is built after the lists are
        // read because it takes each path from its DataList.
        express_gen::OutputSet out(outputFolder,
                                   {schemaPath, in.definedTypes.path, in.enumerations.path, in.selects.path,
                                    in.handles.path, in.typedLists.path, in.lookups.path, in.creations.path,
                                    in.kindTests.path, in.collectors.path, in.accessorRules.path});
        // The generators add their text to out, and writing waits for WriteAll. An exception from
        // any of them skips that call, so a failed run does not write half of a new set over the
        // old files.
        express_gen::GenerateDefinedTypes(in, out);
        express_gen::GenerateEnumerations(in, out);
        express_gen::GenerateSelects(in, out);
        express_gen::GenerateTypedLists(in, out);
        // The model is built once and handed to all three writers, so they work from the same
        // entity and creation shards. The check shard count is not part of it and goes straight to
        // WriteBindingChecks.
        express_gen::BindingModel model = express_gen::BuildBindingModel(in, entityShards, creationShards);
        express_gen::WriteEntityBinding(in, model, out);
        express_gen::WriteFactoryBinding(in, model, out);
        express_gen::WriteBindingChecks(in, model, checkShards, out);
        out.WriteAll();
    } catch (const std::exception& e) {
        // Parse errors, a missing schema and the unknown names reported by SchemaIndex all arrive
        // here as exceptions.
        std::fprintf(stderr, "express_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
