// The site on import.
#include "elements/site/SiteImport.h"

#include "binding/IfcAttributeAccess.h"
#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/IfcGuidRegistry.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcBuilding.h"
#include "binding/generated/entities/IfcBuildingStorey.h"
#include "binding/generated/entities/IfcRelContainedInSpatialStructure.h"
#include "binding/generated/entities/IfcRelDecomposes.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcRepresentationContext.h"
#include "binding/generated/entities/IfcSite.h"
#include "elements/objects/ElementImportSteps.h"
#include "elements/objects/ImportedGlobalIds.h"
#include "elements/site/SiteConstants.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "foundation/IFCXString.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/RepresentationReuse.h"
#include "geometry/ifc/ShapeConversion.h"
#include "elements/site/HostMesh.h"
#include "geometry/ifc/SiteTerrain.h"
#include "import/CXIfcImporter.h"
#include "import/ImportDispatch.h"
#include "import/SpatialImport.h"
#include "psets/ElementProperties.h"
#include "psets/LibPartParameters.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/Progress.h"
#include "shell/RecordUtilities.h"
#include "tree/CXIfcTree.h"
#include "tree/TreeConstants.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace site {

namespace {

// This size includes the terminating zero, so a longer site name is cut to 63 bytes when it is
// formatted into the buffer.
constexpr int32_t kLocationNameSize = 64;
// The largest magnitudes of a geographic angle's members that the host's location can take: anything beyond
// is no angle (and would overflow the minutes the host keeps).
constexpr int32_t kMaxDegrees = 360;
constexpr int32_t kMaxMinutesOrSeconds = 60;

// Logged when the record table cannot be resized, either after the terrain was read or before the
// single object is built.
const char* const kAllocationError = "\nERROR! Element parameter allocation error!\n";

// Member i of a compound angle, 0 when the list is shorter.
int32_t AngleMember(const IfcCompoundPlaneAngleMeasure& angle, int32_t i) {
    // Callers ask for members 0 to 2 only. A list of two members, such as 47 and 29, therefore
    // reads as 47, 29, 0, and a fourth member is never looked at.
    return i < angle.List().GetMemberCount() ? angle.List()[i].GetInt() : 0;
}

// Magnitudes are compared because each member of a southern or western angle can carry the minus
// sign: -33, -51, -35 passes, while 12, 75, 0 fails on its minutes. The limits themselves are
// accepted.
bool AngleInRange(const int32_t values[3]) {
    return std::abs(values[0]) <= kMaxDegrees && std::abs(values[1]) <= kMaxMinutesOrSeconds &&
           std::abs(values[2]) <= kMaxMinutesOrSeconds;
}

// The text belonging to the error code serves as the format, and the step id is its argument.
void AppendErrorWithId(int32_t error, int32_t stepId) {
    IFCXString line;
    line.AppendError(error);
    gMessageLog.AppendFormatText(line, int(stepId));
}

void AppendWarningWithId(int32_t warning, int32_t stepId) {
    IFCXString line;
    line.AppendWarning(warning);
    gMessageLog.AppendFormatText(line, int(stepId));
}

// The first shape representation of the site whose context is the "Design" context.
bool FindDesignRepresentation(const geo::CXProduct& product, IfcRepresentation_Hnd* out) {
    // The name may come back null, so the comparison below checks it before strcmp.
    const char* design = exportctx::ContextTypeName(exportctx::kContextDesign);
    const int32_t count = product.CountShapeRepresentations();
    for (int32_t n = 0; n < count; ++n) {
        IfcRepresentation_Hnd representation;
        if (!product.GetShapeRepresentation(n, &representation) || !representation.IsValid())
            continue;
        IfcRepresentationContext_Hnd context = representation.GetContextOfItems();
        if (!context.IsValid())
            continue;
        IfcLabel type = context.GetContextType();
        // The match is exact, letter case included. A context with an unset type is passed over,
        // and the first match in the product's order ends the search.
        if (type.IsSet() == kIfcTrue && type.GetText() && design && std::strcmp(type.GetText(), design) == 0) {
            *out = representation;
            return true;
        }
    }
    // Without such a representation the site gets no body, but its parts and contained elements
    // are still imported.
    return false;
}

// Record 0 of the table as the site's object: its library part from the file's extended properties, from an
// equal representation converted before, or generated.
bool ImportSiteObject(ElemTable& table, const IfcSite_Hnd& site, const IfcRepresentation_Hnd& design,
                      const geo::CXProduct& product, CXIfcImporter& importer) {
    // The record has to be an object before any library part is put into it, so a failure here
    // ends the attempt.
    if (!elements::MakeImportedObject(table, kFirstRecord))
        return false;
    bool ready = false;
    // Extended properties take precedence over the shape: when they are found, the representation
    // is not converted at all. The field values are read between preparing the record and syncing
    // its parameters, and that order has to stay.
    if (pset::ImportExtendedProperties(site, table, kFirstRecord)) {
        table.PrepareObject(kFirstRecord);
        pset::ImportExtendedFieldValues(site, table, kFirstRecord);
        table.SyncObjectParams(kFirstRecord);
        ready = true;
    } else {
        geo::CXShapeRep shape(design);
        const geo::LocalTran identity;
        // The short circuit sets the preference: a new library part is generated only when no
        // earlier converted representation could be reused. Both calls get the identity
        // transformation, as the position is applied afterwards by PlaceInHost.
        ready = geo::ConvertToLibPart(shape, importer.mappableObjects, table, kFirstRecord, nullptr, identity) ||
                geo::ConvertToObject(shape, table, kFirstRecord, kSitePartType, kSitePartCode, identity, importer.mappableObjects,
                                     nullptr);
    }
    // Placement runs only on a record that has its library part. If it fails, the whole body
    // counts as failed and the caller creates no element.
    return ready && product.PlaceInHost(table, kFirstRecord, true);
}

// The body's records created as host elements, each with the site's GlobalId, logged and registered.
void CreateBodyElements(ElemTable& table, int32_t count, const IfcSite_Hnd& site, CXIfcImporter& importer) {
    // Read once and passed to every record, so all meshes of one terrain carry the same GlobalId
    // and step id.
    char globalId[kGlobalIdBuffer] = {};
    int32_t stepId = 0;
    GetGlobalIdText(site, &stepId, globalId, kGlobalIdBuffer);
    // The body's records belong to the site in the import's trace.
    importer.TraceVisited(site);
    // The count is the index of the last record, not the number of records: 0 means one record, 2
    // means records 0 to 2. The minimum keeps the loop inside the table.
    for (RecordIndex i : RecordRange(std::min(count + 1, table.Count()))) {
        // Zero means success. A record that fails is logged and left unregistered, and the loop
        // goes on with the next one.
        const int32_t result = table.CreateElem(i, globalId, stepId);
        importer.LogCreatedElement(result != 0, table, i);
        if (result == 0) {
            elements::RegisterImportedElement(table, i, site);
        } else {
            gMessageLog.Append("\nERROR CreateAPI_Element: ");
            gMessageLog.AppendLong(result);
            gMessageLog.Append("\n");
        }
    }
}

// Declared ahead because the two functions call each other: a site imports its parts, and a part
// that is a site is imported the same way.
void ImportSiteParts(CXIfcImporter& importer, const IfcSite_Hnd& site, std::vector<SdaiInstance>& path);

// One site: the steps of the site import on importer.site.
void ImportOneSite(CXIfcImporter& importer, std::vector<SdaiInstance>& path) {
    // A local handle is kept because importing nested sites changes importer.site while this call
    // is still running.
    const IfcSite_Hnd site = importer.site;
    if (!site.IsValid())
        return;
    char globalId[kGlobalIdBuffer] = {};
    int32_t stepId = 0;
    GetGlobalIdText(site, &stepId, globalId, kGlobalIdBuffer);
    // A site not chosen in the model tree is not imported, nor anything through it.
    if (importer.tree && !importer.tree->FindByName(globalId, tree::kNodeSite))
        return;
    // The path holds the instance ids from the outermost site down to the parent. If #10 contains
    // #20 and #20 lists #10 again, the path is #10, #20 and the second #10 is found and refused.
    // Nesting that reaches the depth limit is stopped with the same message.
    if (int32_t(path.size()) >= kMaxSiteNesting ||
        std::find(path.begin(), path.end(), site.GetInstanceId()) != path.end()) {
        gMessageLog.AppendFormat("Error: Cyclic decomposition: #%d is part of itself; not followed\n", int(stepId));
        return;
    }
    // The project keeps an outer site's GlobalId, so that its export names the site as the file did; the site of
    // a building imported below replaces it.
    if (path.empty()) {
        char projectGlobalId[kGlobalIdBuffer] = {};
        int32_t projectStepId = 0;
        GetGlobalIdText(importer.project, &projectStepId, projectGlobalId, kGlobalIdBuffer);
        CXIfcProjectStore::SetSpatialGlobalIds(projectGlobalId, globalId, nullptr);
    }
    // Pushed only after the last early return, so that it pairs with the pop at the end. A return
    // added in between would leave a stale id, and a later visit to this site would look cyclic.
    path.push_back(site.GetInstanceId());

    ClearStoryCache();
    // The result is not used: a location that is missing or refused does not stop the rest of the
    // site.
    ImportSiteLocation(importer, site);
    ImportSiteParts(importer, site, path);

    // Loaded after the parts, so that stories they created can be counted. The first one becomes
    // current before the body is made; with no stories the current one stays as it is.
    StoryInfo stories;
    if (stories.Load() > 0)
        SetCurrentStory(stories.GetIndex(0), true);

    // The body, unless the project holds it from an earlier import of the site.
    ElemTable found(1);
    // An element found in the project is registered for this site, and the body is neither
    // converted nor created a second time.
    if (found.Count() > 0 && elements::FindImportedElement(site, importer, found, kFirstRecord)) {
        elements::RegisterImportedElement(found, kFirstRecord, site);
    } else {
        ElemTable table(1);
        int32_t count = 0;
        if (table.Count() > 0 && ImportSiteBody(&count, &table, site, importer))
            CreateBodyElements(table, count, site, importer);
        // Released whether or not the body was created. After a failure the count is normally 0,
        // so record 0 is still released.
        for (RecordIndex i : RecordRange(std::min(count + 1, table.Count())))
            table.ReleaseRecord(i);
    }

    // The elements the site contains directly.
    IFCXString title;
    title.AppendText135(kLabelConversionTitle);
    CXProgress progress(title);
    IFCXString phase;
    phase.AppendText135(kLabelElements);
    IfcTypedAggregate<IfcRelContainedInSpatialStructure_Hnd> relations = site.GetContainsElements();
    for (int32_t r = 0; r < relations.GetMemberCount() && !importer.IsDone(); ++r) {
        IfcTypedAggregate<IfcProduct_Hnd> contained = relations[r].GetRelatedElements();
        progress.Start(phase, contained.GetMemberCount());
        for (int32_t p = 0; p < contained.GetMemberCount(); ++p) {
            progress.SetValue(p);
            if (importer.IsDone())
                break;
            IfcProduct_Hnd element = contained[p];
            if (!element.IsValid() || element.IsDeletedObject())
                continue;
            if (IsIfcBuilding(element)) {
                // A building can be listed both as a part of the site and as contained in it. The
                // parts were imported first, so one already reached there is skipped here.
                if (!importer.FirstReach(element, site))
                    continue;
                // ImportBuilding receives only the importer, so the building has to be set in it
                // before the call.
                importer.building = AsIfcBuilding(element);
                import::ImportBuilding(importer);
            } else {
                import::ImportVisit(element, importer, site);
            }
        }
    }
    path.pop_back();
}

// The site's decomposition: buildings, nested sites (the outer site is current again afterwards), storeys
// straight under the site, and other objects through their import visitor.
void ImportSiteParts(CXIfcImporter& importer, const IfcSite_Hnd& site, std::vector<SdaiInstance>& path) {
    IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = site.GetIsDecomposedBy();
    for (int32_t r = 0; r < relations.GetMemberCount(); ++r) {
        if (importer.IsDone())
            break;
        IfcTypedAggregate<IfcObject_Hnd> parts = relations[r].GetRelatedObjects();
        for (int32_t p = 0; p < parts.GetMemberCount(); ++p) {
            if (importer.IsDone())
                break;
            IfcObject_Hnd part = parts[p];
            if (!part.IsValid() || part.IsDeletedObject())
                continue;
            // A building, site or storey that an earlier relation listed is imported once.
            if ((IsIfcBuilding(part) || IsIfcSite(part) || IsIfcBuildingStorey(part)) && !importer.FirstReach(part, site))
                continue;
            if (IsIfcBuilding(part)) {
                importer.building = AsIfcBuilding(part);
                import::ImportBuilding(importer);
            } else if (IsIfcSite(part)) {
                // ImportOneSite takes its site from the importer, so the nested one is set first.
                // The outer one is put back before the next part, which would otherwise be
                // imported under the wrong site.
                importer.site = AsIfcSite(part);
                ImportOneSite(importer, path);
                importer.site = site;
            } else if (IsIfcBuildingStorey(part)) {
                // A storey straight under the site: a story with its content, no building.
                importer.building = IfcBuilding_Hnd();
                importer.storey = AsIfcBuildingStorey(part);
                import::ImportStorey(importer);
                import::ProcessStoreyContent(importer);
            } else {
                import::ImportVisit(part, importer, site);
            }
        }
    }
}

} // namespace

// The path starts empty, which marks this site as the outer one whose GlobalId the project takes.
// The result is true even when the site is invalid or was skipped.
bool CreateSpatialElements(CXIfcImporter& importer) {
    const IfcSite_Hnd site = importer.site;
    std::vector<SdaiInstance> path;
    ImportOneSite(importer, path);
    importer.site = site;
    return true;
}

// The project has one location, so the first site that sets it decides and later sites must agree.
// Having no coordinates at all counts as success; having only latitude or only longitude gives a
// warning and also counts as success.
bool ImportSiteLocation(CXIfcImporter& importer, const IfcSite_Hnd& site) {
    if (!site.IsValid())
        return false;
    const int32_t stepId = site.GetStepId();
    const IfcCompoundPlaneAngleMeasure latitude = site.GetRefLatitude();
    const IfcCompoundPlaneAngleMeasure longitude = site.GetRefLongitude();
    const bool hasLatitude = IfcArgumentIsSet(latitude), hasLongitude = IfcArgumentIsSet(longitude);
    if (!hasLatitude || !hasLongitude) {
        if (hasLatitude != hasLongitude)
            AppendWarningWithId(kWarnIncompleteLocation, stepId);
        return true;
    }
    // Degrees, minutes and seconds of the latitude go in 0 to 2, those of the longitude in 3 to 5.
    // siteRefAngles uses the same layout.
    int32_t values[6];
    for (int32_t i = 0; i < 3; ++i) {
        values[i] = AngleMember(latitude, i);
        values[3 + i] = AngleMember(longitude, i);
    }
    if (importer.siteLocationSet) {
        // After a first site at 47, 29, 0, another at 47, 30, 0 is refused and the first location
        // stays. Equal angles pass, and the location is applied again with this site's name.
        for (int32_t i = 0; i < 6; ++i)
            if (values[i] != importer.siteRefAngles[i]) {
                AppendErrorWithId(kErrOtherCoordinates, stepId);
                return false;
            }
    }
    bool result = true;
    IfcLabel label = site.GetName();
    char name[kLocationNameSize] = {};
    if (label.IsSet() == kIfcTrue && label.GetText())
        std::snprintf(name, sizeof name, "%s", label.GetText());
    else
        std::snprintf(name, sizeof name, "IfcSite(#%d)", int(stepId));
    // The ranges are tested first, so the host is not called with values outside them.
    if (AngleInRange(values) && AngleInRange(values + 3) &&
        ApplySiteLocation(values[0], values[1], values[2], values[3], values[4], values[5], name)) {
        // Remembered only after the host took the location, so a refused one does not bind the
        // sites that follow.
        std::copy_n(values, 6, importer.siteRefAngles);
        importer.siteLocationSet = 1;
    } else {
        AppendErrorWithId(kErrLoadCoordinates, stepId);
        result = false;
    }
    // Reached only when both angles are present and do not conflict with an earlier site. The
    // warning leaves the result unchanged.
    if (IfcArgumentIsSet(site.GetRefElevation()))
        AppendWarningWithId(kWarnElevationLost, stepId);
    return result;
}

// On success the count is the index of the last filled record, and the table holds one record more
// than that number. The caller creates and releases the records, also after a failure.
bool ImportSiteBody(int32_t* count, ElemTable* table, const IfcSite_Hnd& site, CXIfcImporter& importer) {
    if (!table || !count)
        return false;
    const geo::CXProduct product(site);
    IfcRepresentation_Hnd design;
    if (!FindDesignRepresentation(product, &design))
        return false;

    // The terrain: one mesh per geometric set.
    if (geo::ReadSiteTerrain(product, geo::CXShapeRep(design), &BuildHostMesh, table, count)) {
        // Turns the number of meshes into the last index: 3 meshes give 2, and the table is then
        // set to 3 records, 0 to 2.
        --*count;
        if (!table->SetCount(*count + 1)) {
            gMessageLog.Append(kAllocationError);
            *count = 0;
            return false;
        }
        return true;
    }

    // Else one object with the site's library part.
    for (RecordIndex i : RecordRange(std::min(*count + 1, table->Count())))
        table->ReleaseRecord(i);
    *count = 0;
    // The object path works on record 0 alone. Whatever the terrain attempt left in the records is
    // released before the table is reset to that single record.
    if (!table->Reset(1)) {
        gMessageLog.Append(kAllocationError);
        return false;
    }
    return ImportSiteObject(*table, site, design, product, importer);
}

} // namespace site
