// The converters of this family in the converter table: the site step of the project export, the site import,
// and the host mesh builder of the terrain reader.
#include "elements/ConverterTable.h"

#include "elements/site/HostMesh.h"
#include "elements/site/SiteExport.h"
#include "elements/site/SiteImport.h"
#include "geometry/ifc/SiteTerrain.h"

namespace elements {

void RegisterSiteConverters(ConverterTable& table) {
    table.SetSiteExporter(site::ExportSite);
    table.SetSiteImporter(site::CreateSpatialElements);
    geo::SetHostMeshBuilder(site::BuildHostMesh);
}

} // namespace elements
