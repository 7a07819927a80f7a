// The converters of this family in the converter table: the grids of each exported storey with the grid
// placements of its columns, the import of IfcGrid, and the positions of imported grid placements.
#include "elements/ConverterTable.h"
#include "elements/grids/GridExport.h"
#include "elements/grids/GridImport.h"
#include "elements/grids/GroupExport.h"

namespace elements {

namespace {

void BeginStoreyGrids(CXIfcExporter& context, const IfcAnyHandle& storey, IfcTypedAggregate<IfcProduct_Hnd>& elements,
                      int32_t storyIndex) {
    CreateGridHelper();
    ExportGrid(context, storey, elements, storyIndex);
}

} // namespace

void RegisterGridConverters(ConverterTable& table) {
    table.SetStoreyGrids(&BeginStoreyGrids, &FreeGridHelper);
    table.SetGridPlacement(&CreateGridPlacement);
    table.SetImporter(services::ImporterKind::Grid, &ImportGrid);
    table.SetGridResolver(&GridIntersectionPoint);
    table.SetHostGroupsExporter(&ExportHostGroups);
}

} // namespace elements
