// The generators of the binding: each turns the schema and one data list into C++ files of the output folder.
// Every file opens with a banner naming its inputs. The entity binding extends this set with more lists.
#pragma once

#include "DataLists.h"
#include "SchemaIndex.h"

#include <map>
#include <string>
#include <vector>

namespace express_gen {

// The files of one run, written at the end only where their text changed (so unchanged outputs do not
// make the build compile again).
class OutputSet {
public:
    OutputSet(std::string folder, std::vector<std::string> inputs);
    // Starts a file with the banner; `what` says in one line what it holds.
    std::string& Open(const std::string& name, const std::string& what);
    void WriteAll() const;

private:
    std::string folder_;
    std::vector<std::string> inputs_;
    std::map<std::string, std::string> files_;
};

struct GeneratorInput {
    const SchemaIndex* schema = nullptr;
    DataList definedTypes;
    DataList enumerations;
    DataList selects;
    DataList handles;
    DataList typedLists;
    DataList lookups;
    DataList creations;
    DataList kindTests;
    DataList collectors;
    DataList accessorRules;
};

void GenerateDefinedTypes(const GeneratorInput& in, OutputSet& out);
void GenerateEnumerations(const GeneratorInput& in, OutputSet& out);
void GenerateSelects(const GeneratorInput& in, OutputSet& out);
void GenerateTypedLists(const GeneratorInput& in, OutputSet& out);

// The entities that get a handle: the handle list, the select alternatives that are tested, and all their
// supertypes, ordered so that every supertype comes before its subtypes.
std::vector<std::string> HandleEntities(const GeneratorInput& in);

} // namespace express_gen
