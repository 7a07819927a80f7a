// The converters of this family in the converter table: host walls and the objects that stand for walls, and
// the doors and windows that their walls write.
#include "elements/ConverterTable.h"

#include "binding/IfcGuidRegistry.h"
#include "elements/ObjectKind.h"
#include "elements/walls/CXOpening.h"
#include "elements/walls/DoorWindowExport.h"
#include "elements/walls/DoorWindowImport.h"
#include "elements/walls/WallConnections.h"
#include "elements/walls/WallConstants.h"
#include "elements/walls/WallExport.h"
#include "elements/walls/WallImport.h"
#include "foundation/CXMessageLog.h"
#include "geometry/ifc/OpeningClippings.h"
#include "shell/ElemTable.h"

namespace elements {

namespace {

// A wall (host wall or wall object) that ends the step without an IfcWall of its own was not converted: the run
// hears so, and the report names the element.
int32_t ExportWall(const services::ElementExportRequest& request) {
    if (!request.context || !request.table || request.openingPass)
        return services::kElementNotConverted;
    IfcAnyHandle storey = request.storey ? *request.storey : IfcAnyHandle();
    if (walls::ExportIfcWall(*request.context, *request.table, request.record, storey, request.elements) ==
        walls::kWallWritten)
        return 0;
    gMessageLog.AppendFormat("Error:   the wall %s could not be written.\n",
                             request.table->GuidText(request.record).GetText());
    return services::kElementNotConverted;
}

// A door or window is written with the wall it sits in: handled once its wall has written it.
int32_t ExportWallFilling(const services::ElementExportRequest& request) {
    if (!request.table)
        return services::kElementNotConverted;
    const hostkit::HostGuid* guid = request.table->GetGuid(request.record);
    return guid && TheGuidRegistry().FindObject(request.elemType, *guid).IsValid() ? 0
                                                                                   : services::kElementNotConverted;
}

// A door or window object (the object kinds of exported doors and windows) as an IfcDoor or IfcWindow.
template <ObjectKind Kind>
int32_t DoorWindowObject(const services::ElementExportRequest& request) {
    if (!request.context || !request.table || request.openingPass)
        return services::kElementNotConverted;
    const IfcAnyHandle storey = request.storey ? *request.storey : IfcAnyHandle();
    return walls::ExportDoorWindow(*request.context, *request.table, request.record, storey, request.elements, Kind);
}

} // namespace

void RegisterWallConverters(ConverterTable& table) {
    table.SetExporter(walls::kTypeWall, &ExportWall);
    // A library-part object that stands for a wall is written as one.
    table.SetKindExporter(kind::kWall, &ExportWall);
    table.SetExporter(walls::kTypeWindow, &ExportWallFilling);
    table.SetExporter(walls::kTypeDoor, &ExportWallFilling);
    table.SetKindExporter(kind::kDoorExported, &DoorWindowObject<kind::kDoorExported>);
    table.SetKindExporter(kind::kWindowExported, &DoorWindowObject<kind::kWindowExported>);
    table.SetKindExporter(kind::kWindowExported2, &DoorWindowObject<kind::kWindowExported2>);
    table.SetImporter(services::ImporterKind::Wall, &walls::ImportIfcWall);
    // Doors and windows that fill no wall opening come in on their own; the others come with their wall.
    table.SetImporter(services::ImporterKind::DoorWindow, &walls::ImportDoorWindow);
    // Once every wall exists, the path connections of the file join the walls that stop short of each other.
    table.SetWallConnectionsImporter(&walls::ImportWallConnections);
    // Imported extrusions with half-space clippings hand their cut regions to the opening objects made here.
    table.SetOpeningClippingMaker(&walls::CXOpening::AddClippings);
}

} // namespace elements
