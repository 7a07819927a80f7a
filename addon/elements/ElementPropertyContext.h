// What the property-set steps write with, taken from the export run's context: the element exporters hand these
// to pset::ExportElementProperties (extended properties, parameter conversion, listing data) and to the sets
// they merge beside it (pset::ExportElementLayerAndColor, pset::ExportBooleanProperty).
#pragma once

#include "geometry/ifc/CXIfcExporter.h"
#include "psets/PsetIfc.h"
#include "psets/config/ConfiguredValues.h"

namespace elements {

// The run's factory, owner history, project and the units its configured quantities created; no groups.
inline ConfExportContext PropertyContextOf(const CXIfcExporter& exporter) {
    ConfExportContext context;
    context.factory = exporter.GetFactory();
    context.ownerHistory = exporter.GetOwnerHistory();
    context.project = exporter.GetProject();
    context.createdUnits = &exporter.ConfiguredUnits();
    return context;
}

// The run's factory and owner history.
inline pset::ExportTarget PropertyTargetOf(const CXIfcExporter& exporter) {
    return pset::ExportTarget{exporter.GetFactory(), exporter.GetOwnerHistory()};
}

} // namespace elements
