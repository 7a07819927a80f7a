// The converters of this family in the converter table: the site step of the project export, the site import,
// (the terrain reader builds its meshes with this family's host mesh builder, handed to it by the site import).
#include "elements/ConverterTable.h"

#include "elements/site/HostMesh.h"
#include "elements/site/SiteExport.h"
#include "elements/site/SiteImport.h"

namespace elements {

void RegisterSiteConverters(ConverterTable& table) {
    table.SetSiteExporter(site::ExportSite);
    table.SetSiteImporter(site::CreateSpatialElements);
}

} // namespace elements
