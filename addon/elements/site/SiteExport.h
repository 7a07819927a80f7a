// The site on export: at most one IfcSite per run (or the one the write model already holds under the model
// tree's site GlobalId), placed at the host's project offset, with its body from the site elements, the site
// node's attributes and property sets, its geographic reference and the building beneath it.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcSite.h"

#include <cstdint>

class CXIfcExporter;

namespace site {

// The representation type code (9474, 9475 or 9478) of a site-representation option value.
int32_t SiteRepresentationCode(int32_t optionValue);

// The site step of the project export: appends the site (or, without a site node in the tree, the building)
// to projectParts. Nothing is written without a model tree; false then.
bool ExportSites(CXIfcExporter& context, IfcTypedAggregate<IfcObject_Hnd>& projectParts);

// RefLatitude and RefLongitude of the site from the host's project location (degrees, minutes, seconds); false
// for an invalid site and for a project without a location (silently: such a site has no geographic reference),
// and false with error 81 in the report when the host could not answer.
bool ExportSiteLocation(const IfcSite_Hnd& site);

} // namespace site
