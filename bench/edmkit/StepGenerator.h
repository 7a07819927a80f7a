// The generator of benchmark IFC 2x2 STEP files (see StepGeneratorLib.cpp).
#pragma once

#include <cstdint>

namespace edmkit::bench {

// Writes a valid IFC 2x2 file of at least targetBytes (a small target still gives one storey with every
// kind of element). Answers false when the file cannot be written; *written gets the file's size.
bool GenerateIfcFile(const char* path, uint64_t targetBytes, uint64_t* written);

// What a file holds beyond the default.
struct GeneratorOptions {
    // Products an import does not convert: every storey gets a virtual element among its contents, and the
    // file an annotation that no storey contains.
    bool unconvertedProducts = false;
    // The file names IFC2X2_FINAL but is written as modellers of a later IFC edition write it: trailing
    // attributes of that edition (PredefinedType of walls and columns, Formula of quantities, the name of a
    // colour, more attributes of a material), enumeration literals and measure types 2x2 does not have,
    // styles given without their assignment, surface styles with their first two attributes swapped, and
    // entities 2x2 does not have (tessellated bodies of every other proxy and their point lists, the
    // declaration of the project's contents), with references to them. A lenient read keeps the rest.
    bool laterSchema = false;
    // Relations an import goes through after the elements: every wall after the first of a storey is connected
    // to the one before (IfcRelConnectsPathElements), and every slab is covered by a covering of its own
    // (IfcCovering, contained in the storey, and IfcRelCoversBldgElements).
    bool relations = false;
};
bool GenerateIfcFile(const char* path, uint64_t targetBytes, const GeneratorOptions& options, uint64_t* written);

} // namespace edmkit::bench
