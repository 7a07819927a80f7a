// The library-part layer's part of the runs, offered upwards through the service registry: the root-conversion
// tables and the end of an import's generated library parts.
#include "libparts/ElementParamsService.h"

#include "libparts/CXLibNameCollection.h"

#include "geometry/ifc/CXIfcExporter.h"
#include "import/CXIfcImporter.h"
#include "libparts/CXRootConversion.h"

namespace libparts {
namespace {
void DeleteRootConversion(CXRootConversion* table) { delete table; }
} // namespace

void GiveRootConversion(CXIfcImporter& importer, CXRootConversion* table) {
    importer.rootConversion = CXIfcImporter::RootConversionPtr(table, &DeleteRootConversion);
}

LentRootConversion::LentRootConversion(CXIfcImporter& importer) : importer_(importer) {
    if (importer_.rootConversion)
        holder.Adopt(importer_.rootConversion.release());
}

LentRootConversion::~LentRootConversion() { GiveRootConversion(importer_, holder.Release()); }

bool ElementParamsService::PrepareImportRootConversion(CXIfcImporter& importer) {
    RootConversionHolder holder;
    bool complete = holder.PrepareAll();
    CXRootConversion* table = holder.Release();
    if (!table)
        return false;
    // A table left by an earlier step of this run is replaced by the checked one.
    GiveRootConversion(importer, table);
    return complete;
}

void ElementParamsService::EndImportLibraryParts() { CXLibNameCollection::Delete(); }

bool ElementParamsService::PrepareExportRootConversion(CXIfcExporter& context) {
    RootConversionHolder holder;
    if (!holder.Ensure())
        return false;
    context.AdoptRootConversion(holder.Release(), &DeleteRootConversion);
    return context.GetRootConversion() != nullptr;
}

ElementParamsService& TheElementParamsService() {
    static ElementParamsService service;
    return service;
}

} // namespace libparts
