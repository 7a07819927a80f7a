// The site on import: its geographic coordinates into the host's project location, its buildings, nested sites
// and other parts, its body as host meshes (a terrain) or one host object with a generated site part, and the
// elements it contains directly.
#pragma once

#include "binding/generated/entities/IfcSite.h"

#include <cstdint>

class CXIfcImporter;
class ElemTable;

namespace site {

// Imports the importer's current site (nothing when the run's model tree does not hold it); afterwards the
// current site is that site again. True: the site was handled here.
bool CreateSpatialElements(CXIfcImporter& importer);

// The site's RefLatitude and RefLongitude as the host's project location; false when they were refused (another
// site set other ones before, or they are out of range) or the host did not take them.
bool ImportSiteLocation(CXIfcImporter& importer, const IfcSite_Hnd& site);

// The site's "Design" representation as host element records: meshes from its terrain (records 0 to *count),
// or one object record with the site's library part. True when the records are ready to be created; *count is
// the index of the last record.
bool ImportSiteBody(int32_t* count, ElemTable* table, const IfcSite_Hnd& site, CXIfcImporter& importer);

} // namespace site
