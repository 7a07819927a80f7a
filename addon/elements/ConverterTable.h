// The converter table: which exporter writes a host element of a type (or a library-part object of a kind),
// which importer makes host elements of an IFC object, and the project-wide converter calls (sites, grid
// placements, the covering association). Each element family fills its rows once at load, in its Register
// function; the element commands service answers the export and import runs from the table.
#pragma once

#include "services/Services.h"

#include <array>
#include <cstdint>

class CXIfcExporter;
class CXIfcImporter;
class CXProgressSpan;
class IfcAnyHandle;
class IfcGridPlacement_Hnd;
namespace geo {
class LocalTran;
}


namespace elements {

// 0 when the element was handled (written, reused or left as it was), kElementNotConverted when it is not
// the exporter's or has no usable geometry.
using ElementExporter = int32_t (*)(const services::ElementExportRequest& request);
// True when the object was taken (host elements made, or the object reported by the importer itself).
using ObjectImporter = bool (*)(const IfcAnyHandle& object, CXIfcImporter& importer);
// Makes the project's site and answers where the building goes.
using SiteExporter = services::SiteExportAnswer (*)(const services::SiteExportRequest& request);
// Imports the importer's current site; true when it was handled.
using SiteImporter = bool (*)(CXIfcImporter& importer);
using GridResolver = bool (*)(const IfcAnyHandle& gridPlacement, Vec3& location, Vec3& axis, Vec3& refDirection);
// The grids of a storey, written before its elements, and the end of its export.
using StoreyGridsExporter = void (*)(CXIfcExporter& context, const IfcAnyHandle& storey,
                                     IfcTypedAggregate<IfcProduct_Hnd>& elements, int32_t storyIndex);
using StoreyGridsEnd = void (*)();
// The grid placement of an element placed by the transform (host metres) when it stands within the tolerance of
// an intersection of the storey's grid axes; an empty handle otherwise.
using GridPlacementMaker = IfcGridPlacement_Hnd (*)(CXIfcExporter& context, const geo::LocalTran& placement,
                                                    double tolerance);
using MenuCommand = void (*)();
// The host's grouping elements as groups of the elements written before.
using HostGroupsExporter = void (*)(CXIfcExporter& context);
using CoveringRelationsExporter = void (*)(CXIfcExporter& context);
// Both tell `progress` (null for none) the relations gone through.
using CoveringRelationsImporter = void (*)(const IfcTypedAggregate<IfcRelCoversBldgElements_Hnd>& relations,
                                           CXProgressSpan* progress);
// Joins the imported walls that the connection relations name; true when the last pair needed nothing more.
using WallConnectionsImporter = bool (*)(const IfcTypedAggregate<IfcRelConnectsElements_Hnd>& relations,
                                         CXProgressSpan* progress);
// Makes the opening objects of an imported extrusion's cuts; true when the last cut handled made its object.
using OpeningClippingMaker = bool (*)(const geo::OpeningClippingRequest& request);

class ConverterTable {
public:
    static constexpr int32_t kHostTypeCount = 64;   // host element type ids 0..63
    static constexpr int32_t kObjectKindCount = 128; // object kinds 0..127 (0 not classified)

    void SetExporter(int32_t elemType, ElementExporter exporter);
    void SetKindExporter(int32_t objectKind, ElementExporter exporter);
    void SetImporter(services::ImporterKind kind, ObjectImporter importer);
    void SetSiteExporter(SiteExporter exporter) { siteExporter_ = exporter; }
    void SetSiteImporter(SiteImporter importer) { siteImporter_ = importer; }
    void SetGridResolver(GridResolver resolver) { grids_ = resolver; }
    void SetStoreyGrids(StoreyGridsExporter begin, StoreyGridsEnd end) {
        storeyGrids_ = begin;
        storeyGridsEnd_ = end;
    }
    void SetGridPlacement(GridPlacementMaker maker) { gridPlacement_ = maker; }
    void SetCoveringAssociation(MenuCommand command) { coverings_ = command; }
    void SetHostGroupsExporter(HostGroupsExporter exporter) { hostGroups_ = exporter; }
    void SetCoveringRelations(CoveringRelationsExporter exporter, CoveringRelationsImporter importer) {
        coveringExport_ = exporter;
        coveringImport_ = importer;
    }
    void SetWallConnectionsImporter(WallConnectionsImporter importer) { wallConnectionsImport_ = importer; }
    void SetOpeningClippingMaker(OpeningClippingMaker maker) { openingClippings_ = maker; }

    // Null when no family registered one.
    ElementExporter Exporter(int32_t elemType) const;
    ElementExporter KindExporter(int32_t objectKind) const;
    ObjectImporter Importer(services::ImporterKind kind) const;
    SiteExporter SiteExport() const { return siteExporter_; }
    SiteImporter SiteImport() const { return siteImporter_; }
    GridResolver Grids() const { return grids_; }
    StoreyGridsExporter StoreyGrids() const { return storeyGrids_; }
    StoreyGridsEnd StoreyGridsDone() const { return storeyGridsEnd_; }
    GridPlacementMaker GridPlacement() const { return gridPlacement_; }
    MenuCommand CoveringAssociation() const { return coverings_; }
    HostGroupsExporter HostGroupsExport() const { return hostGroups_; }
    CoveringRelationsExporter CoveringRelationsExport() const { return coveringExport_; }
    CoveringRelationsImporter CoveringRelationsImport() const { return coveringImport_; }
    WallConnectionsImporter WallConnectionsImport() const { return wallConnectionsImport_; }
    OpeningClippingMaker OpeningClippings() const { return openingClippings_; }

private:
    static constexpr int32_t kImporterKindCount = int32_t(services::ImporterKind::StructuralElement) + 1;
    std::array<ElementExporter, kHostTypeCount> exporters_{};
    std::array<ElementExporter, kObjectKindCount> kindExporters_{};
    std::array<ObjectImporter, kImporterKindCount> importers_{};
    SiteExporter siteExporter_ = nullptr;
    SiteImporter siteImporter_ = nullptr;
    GridResolver grids_ = nullptr;
    StoreyGridsExporter storeyGrids_ = nullptr;
    StoreyGridsEnd storeyGridsEnd_ = nullptr;
    GridPlacementMaker gridPlacement_ = nullptr;
    MenuCommand coverings_ = nullptr;
    HostGroupsExporter hostGroups_ = nullptr;
    CoveringRelationsExporter coveringExport_ = nullptr;
    CoveringRelationsImporter coveringImport_ = nullptr;
    WallConnectionsImporter wallConnectionsImport_ = nullptr;
    OpeningClippingMaker openingClippings_ = nullptr;
};

// The program's table, filled by every family on first use.
ConverterTable& Converters();

// The element commands service over the table (installed by the add-on at load).
services::ElementCommands& TheElementCommands();

// Each family's registration, in its own folder.
void RegisterWallConverters(ConverterTable& table);     // walls/
void RegisterObjectConverters(ConverterTable& table);   // objects/
void RegisterSlabConverters(ConverterTable& table);     // slabs/ (slabs and host meshes)
void RegisterRoofConverters(ConverterTable& table);     // roofs/ (roofs, stairs, ramps, railings, coverings, curtain walls)
void RegisterSpaceConverters(ConverterTable& table);    // spaces/
void RegisterSiteConverters(ConverterTable& table);     // site/
void RegisterGridConverters(ConverterTable& table);     // grids/

} // namespace elements
