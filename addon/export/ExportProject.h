// The frame of an exported model: the unit assignment written from the run's unit factors, and the project
// with its owner history, representation context and sites.
#pragma once

#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcUnitAssignment.h"
#include "geometry/ifc/SIPrefixes.h"

class CXIfcExporter;

namespace exportrun {

// The unit assignment from the process's unit factors (a factor without prefix falls back to the table's
// default unit, and the process factor with it).
IfcUnitAssignment_Hnd ExportUnitAssignment(CXIfcExporter& context);

// Sets the length, area, volume and plane-angle factors from the options, starting from the factors at load,
// so that what an import read does not reach the export.
void UpdateExportUnitFactors();

// Writes the owner history, the project with its units and context, and the sites with everything on them.
void ExportIfcProject(CXIfcExporter& context);

} // namespace exportrun
