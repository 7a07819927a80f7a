// The site (made by the site family, or the run's default site), the building and its storeys, each storey
// filled with the host elements that stand on it through the element converters, and the keeper that shows and
// unlocks the host layers while the elements are read.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcBuilding.h"
#include "binding/generated/entities/IfcBuildingStorey.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcSite.h"
#include "foundation/CXPagedArray.h"

#include <cstdint>
#include <map>
#include <vector>

class CXIfcExporter;

namespace exportrun {

// Creates the IfcBuilding relative to parent's placement (none: relative to nothing), exports its storeys and
// appends it to buildings.
IfcBuilding_Hnd ExportBuilding(CXIfcExporter& context, const IfcAnyHandle& parent, const IfcAxis2Placement& relative,
                               IfcTypedAggregate<IfcObject_Hnd>* buildings);
// Every host story as an IfcBuildingStorey with its elements, then the steps after the stories.
void ExportStoreys(CXIfcExporter& context, const IfcBuilding_Hnd& building,
                   IfcTypedAggregate<IfcObject_Hnd>& storeys);
// The story each element was found on by an earlier storey of one run: a later storey fetches only the elements
// not seen yet and those found on it (the export moves no element).
class ElementStories {
public:
    static constexpr int32_t kUnknown = -1 - 0x10000; // below every story index the host hands out
    int32_t Known(int32_t type, int32_t index) const;
    void Note(int32_t type, int32_t index, int32_t story);

private:
    std::map<int32_t, std::vector<int32_t>> byType_;
};

// The per-storey loop over the element types in their fixed order; true when every element converted. stories,
// when given, is kept from storey to storey of the run.
bool ExportStoreyElements(const IfcBuildingStorey_Hnd& storey, CXIfcExporter& context,
                          IfcTypedAggregate<IfcObject_Hnd>& aggregated, int32_t storyIndex,
                          IfcTypedAggregate<IfcProduct_Hnd>& elements, ElementStories* stories = nullptr);
// The spatial structure beneath the project: the site the site family makes (or, when it makes none, the run's
// own site at the world placement) with the building beneath it, the site node's attributes and property sets,
// the site's geographic location and the site's aggregation of the building; the site (or, without a site, the
// building) is appended to projectParts.
void ExportSiteAndBuilding(CXIfcExporter& context, IfcTypedAggregate<IfcObject_Hnd>& projectParts);
// RefLatitude and RefLongitude of the site from the host's project location (degrees, minutes, seconds); false
// for an invalid site and for a project without a location (silently: such a site has no geographic reference),
// and false with error 81 in the report when the host could not answer.
bool ExportSiteLocation(const IfcSite_Hnd& site);

// The element types of the storey loop, in their order.
inline constexpr int32_t kStoreyPassTypes[] = {1, 10, 6, 7, 2, 3, 8, 9, 17};

} // namespace exportrun
