/*
 * Dispatches element export and import through a table of function pointers. The setters and
 * getters check the index of the array rows, and Converters() builds the one shared table by
 * running every family's registration on first use. The service class at the end keeps no state:
 * each table-driven command fetches its pointer anew, calls it when set, and otherwise does
 * nothing or gives a "not handled" answer. A family can therefore be absent without its callers
 * having to check.
 */
#include "elements/ConverterTable.h"

#include "elements/objects/ObjectClassification.h"
#include "elements/objects/ObjectLibPartMakers.h"
#include "libparts/IfcRootTypeParams.h"
#include "shell/ElemTable.h"

namespace elements {

// An id outside the table is dropped silently: 63 is the last one stored, 64 is ignored. Setting a
// row again replaces the earlier exporter, and null empties it.
void ConverterTable::SetExporter(int32_t elemType, ElementExporter exporter) {
    if (elemType >= 0 && elemType < kHostTypeCount)
        exporters_[size_t(elemType)] = exporter;
}

void ConverterTable::SetKindExporter(int32_t objectKind, ElementExporter exporter) {
    if (objectKind >= 0 && objectKind < kObjectKindCount)
        kindExporters_[size_t(objectKind)] = exporter;
}

void ConverterTable::SetImporter(services::ImporterKind kind, ObjectImporter importer) {
    // An enum variable can hold a number outside its named values, so the index is checked like a
    // plain integer. The array ends at StructuralElement, which must stay the highest kind for new
    // kinds to fit.
    int32_t at = int32_t(kind);
    if (at >= 0 && at < kImporterKindCount)
        importers_[size_t(at)] = importer;
}

ElementExporter ConverterTable::Exporter(int32_t elemType) const {
    // An id out of range and a row nobody filled both give null, so callers need a single test.
    return elemType >= 0 && elemType < kHostTypeCount ? exporters_[size_t(elemType)] : nullptr;
}

ElementExporter ConverterTable::KindExporter(int32_t objectKind) const {
    return objectKind >= 0 && objectKind < kObjectKindCount ? kindExporters_[size_t(objectKind)] : nullptr;
}

ObjectImporter ConverterTable::Importer(services::ImporterKind kind) const {
    int32_t at = int32_t(kind);
    return at >= 0 && at < kImporterKindCount ? importers_[size_t(at)] : nullptr;
}

ConverterTable& Converters() {
    // The language runs this initializer once, even with several threads arriving together. The
    // Register functions must work on the table they are given: calling Converters() from inside
    // one would re-enter the unfinished initialization, which is undefined behaviour.
    static ConverterTable table = [] {
        ConverterTable filled;
        // The order counts only where two families set the same row; the later call wins.
        RegisterWallConverters(filled);
        RegisterObjectConverters(filled);
        RegisterSlabConverters(filled);
        RegisterRoofConverters(filled);
        RegisterSpaceConverters(filled);
        RegisterSiteConverters(filled);
        RegisterGridConverters(filled);
        return filled;
    }();
    return table;
}

namespace {

class TableElementCommands : public services::ElementCommands {
public:
    bool ClassifyObject(ElemTable& table, RecordIndex record, int32_t* objectKind) override {
        *objectKind = ClassifyLibraryObject(table, record);
        // The answer is true whatever the kind; an object that was not classified shows only in
        // the kind itself.
        return true;
    }
    bool PartMakesEntity(ElemTable& table, RecordIndex record) override {
        // The tree's records are fetched without their parameters.
        table.EnsureMemo(record);
        return libparts::PartWritesEntity(table, record);
    }
    void AssociateCoverings() override {
        if (MenuCommand command = Converters().CoveringAssociation())
            command();
    }
    int32_t ExportElement(const services::ElementExportRequest& request) override {
        // The lookup goes by host element type alone; the rows by object kind are not consulted
        // here. A type out of range and a type without an exporter both end as
        // kElementNotConverted.
        ElementExporter exporter = Converters().Exporter(request.elemType);
        return exporter ? exporter(request) : services::kElementNotConverted;
    }
    services::SiteExportAnswer ExportSite(const services::SiteExportRequest& request) override {
        SiteExporter exporter = Converters().SiteExport();
        return exporter ? exporter(request) : services::SiteExportAnswer::NotWritten;
    }
    bool ImportSite(CXIfcImporter& importer) override {
        SiteImporter import = Converters().SiteImport();
        // A missing importer gives the same false as one that did not handle the site.
        return import && import(importer);
    }
    void ExportCoveringRelations(CXIfcExporter& context) override {
        if (CoveringRelationsExporter write = Converters().CoveringRelationsExport())
            write(context);
    }
    void ExportHostGroups(CXIfcExporter& context) override {
        if (HostGroupsExporter write = Converters().HostGroupsExport())
            write(context);
    }
    void ImportCoveringRelations(const IfcTypedAggregate<IfcRelCoversBldgElements_Hnd>& relations,
                                 CXProgressSpan* progress) override {
        if (CoveringRelationsImporter read = Converters().CoveringRelationsImport())
            read(relations, progress);
    }
    void ImportWallConnections(const IfcTypedAggregate<IfcRelConnectsElements_Hnd>& relations,
                               CXProgressSpan* progress) override {
        // The joiner's bool is dropped, as this command has no result to pass it on.
        if (WallConnectionsImporter join = Converters().WallConnectionsImport())
            join(relations, progress);
    }
    bool ImportObject(services::ImporterKind kind, const IfcAnyHandle& object, CXIfcImporter& importer) override {
        ObjectImporter import = Converters().Importer(kind);
        return import && import(object, importer);
    }
    void BeginStoreyGrids(CXIfcExporter& context, const IfcAnyHandle& storey,
                          IfcTypedAggregate<IfcProduct_Hnd>& elements, int32_t storyIndex) override {
        // The start and end functions are registered as a pair but tested separately, so either
        // may be null without disabling the other.
        if (StoreyGridsExporter exporter = Converters().StoreyGrids())
            exporter(context, storey, elements, storyIndex);
    }
    void EndStoreyGrids() override {
        if (StoreyGridsEnd end = Converters().StoreyGridsDone())
            end();
    }
    bool GridIntersectionPoint(const IfcAnyHandle& gridPlacement, Vec3& location, Vec3& axis,
                               Vec3& refDirection) override {
        GridResolver resolve = Converters().Grids();
        // Without a resolver the three output vectors keep what the caller put in them, so they
        // count only after true.
        return resolve && resolve(gridPlacement, location, axis, refDirection);
    }
    // This one bypasses the table, so it does not depend on what the families registered.
    geo::LibPartMakers* ImportLibPartMakers() override { return &TheObjectLibPartMakers(); }
    bool AddOpeningClippings(const geo::OpeningClippingRequest& request) override {
        OpeningClippingMaker make = Converters().OpeningClippings();
        return make && make(request);
    }
};

} // namespace

// Fetching the service does not fill the converter table; that happens at the first command that
// calls Converters(). The object lives until the program ends, so callers may keep the reference
// but must not delete it.
services::ElementCommands& TheElementCommands() {
    static TableElementCommands commands;
    return commands;
}

} // namespace elements
