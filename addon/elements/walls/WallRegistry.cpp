/*
 * Registers a record's exported IFC handle through the table's GUID adapter, then binds it into
 * the exporter's tree.
 */
#include "elements/walls/WallRegistry.h"

#include "geometry/ifc/CXIfcExporter.h"
#include "shell/ElemTable.h"
#include "tree/CXIfcTreeExport.h"

#include <cstring>

namespace walls {

void RegisterExported(CXIfcExporter& exporter, ElemTable& table, int32_t record, const IfcAnyHandle& handle,
                      int32_t nodeType) {
    TableGuidElements elements(table);
    RegisterElementHandle(elements, record, handle);
    // Without a tree, only the registration above takes place.
    if (CXIfcTree* tree = exporter.GetTree())
        BindExportedElement(*tree, nodeType, table, record, handle, exporter);
}

} // namespace walls
