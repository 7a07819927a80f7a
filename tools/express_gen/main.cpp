// express_gen: writes the schema binding's C++ from the EXPRESS schema and the data lists that choose what is
// generated.
//
//   express_gen --schema IFC2X2_FINAL.exp --data <folder of lists> --output <folder> [--schema-name NAME]
//
// The output folder receives IfcDefinedTypes, IfcEnums, IfcHandles, IfcSelects and IfcTypedLists (.h and
// .cpp); files whose text did not change are left alone. Errors name the list and line, and end the run
// with status 1.
#include "DataLists.h"
#include "Generators.h"
#include "SchemaIndex.h"

#include "express/Parser.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: express_gen --schema FILE.exp --data FOLDER --output FOLDER [--schema-name NAME]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string schemaPath, dataFolder, outputFolder, schemaName = "IFC2X2_FINAL";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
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
        else
            return Usage();
    }
    if (schemaPath.empty() || dataFolder.empty() || outputFolder.empty())
        return Usage();

    try {
        express::ParseResult parsed = express::ParseFile(schemaPath);
        if (!parsed.ok())
            throw std::runtime_error(schemaPath + ":" + std::to_string(parsed.errorPos.line) + ":" +
                                     std::to_string(parsed.errorPos.column) + ": " + parsed.error);
        const express::Schema* schema = nullptr;
        for (const express::Schema& s : parsed.schemas)
            if (express_gen::Lower(s.name) == express_gen::Lower(schemaName))
                schema = &s;
        if (!schema)
            throw std::runtime_error(schemaPath + ": no schema " + schemaName);
        express_gen::SchemaIndex index(*schema);

        namespace fs = std::filesystem;
        auto list = [&](const char* name) { return (fs::path(dataFolder) / name).string(); };
        express_gen::GeneratorInput in;
        in.schema = &index;
        in.definedTypes = express_gen::ReadDataList(list("defined_types.txt"));
        in.enumerations = express_gen::ReadDataList(list("enumerations.txt"));
        in.selects = express_gen::ReadDataList(list("selects.txt"));
        in.handles = express_gen::ReadDataList(list("handles.txt"));
        in.typedLists = express_gen::ReadDataList(list("typed_lists.txt"));

        express_gen::OutputSet out(outputFolder, {schemaPath, in.definedTypes.path, in.enumerations.path,
                                                  in.selects.path, in.handles.path, in.typedLists.path});
        express_gen::GenerateDefinedTypes(in, out);
        express_gen::GenerateEnumerations(in, out);
        express_gen::GenerateHandles(in, out);
        express_gen::GenerateSelects(in, out);
        express_gen::GenerateTypedLists(in, out);
        out.WriteAll();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "express_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
