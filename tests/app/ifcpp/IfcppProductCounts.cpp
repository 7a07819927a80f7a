// Reads STEP files with an independent IFC reader and prints how many products of each type it found.
//
//   ifcpp_product_counts FILE.ifc
// prints "IfcType count" lines, one per product type, sorted by type; the reader's warnings and errors go to
// standard error. Exit 0: read; 1: the reader found no instance at all; 2: the file could not be opened or the
// reader gave up with an exception.
#include "IfcppRead.h"

#include <IfcProduct.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ifcpp_product_counts FILE.ifc\n");
        return 2;
    }
    auto model = std::make_shared<BuildingModel>();
    auto reader = std::make_shared<ReaderSTEP>();
    if (int code = ifcpp_read::ReadFile(argv[1], model, reader, false))
        return code;
    const auto& entities = model->getMapIfcEntities();
    std::map<std::string, int> counts;
    for (const auto& [id, entity] : entities)
        if (std::dynamic_pointer_cast<IfcProduct>(entity))
            ++counts[entity->className()];
    for (const auto& [type, count] : counts)
        std::printf("%s %d\n", type.c_str(), count);
    return 0;
}
