// The site on export: at most one IfcSite per run (or the one the write model already holds under the model
// tree's site GlobalId), placed at the host's project offset, with its body from the site elements. The export
// run writes the building beneath it, the site node's attributes and property sets, its geographic reference
// and its relations.
#pragma once

#include "services/Services.h"

#include <cstdint>

class CXIfcExporter;

namespace site {

// The representation type code (9474, 9475 or 9478) of a site-representation option value.
int32_t SiteRepresentationCode(int32_t optionValue);

// The site step of the project export: the site and the placement the building goes under, or "no site" when
// the tree has no site node or the options leave the site out. Nothing is written without a model tree.
services::SiteExportAnswer ExportSite(const services::SiteExportRequest& request);

} // namespace site
