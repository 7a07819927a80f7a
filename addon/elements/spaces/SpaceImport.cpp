#include "elements/spaces/SpaceImport.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcClassificationReference.h"
#include "binding/generated/entities/IfcFaceBasedSurfaceModel.h"
#include "binding/generated/entities/IfcManifoldSolidBrep.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcRelAssociatesClassification.h"
#include "binding/generated/entities/IfcRelContainedInSpatialStructure.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcRepresentationItem.h"
#include "binding/generated/entities/IfcShellBasedSurfaceModel.h"
#include "binding/generated/entities/IfcSpace.h"
#include "elements/objects/ElementImportSteps.h"
#include "elements/objects/ImportedGlobalIds.h"
#include "elements/spaces/SpaceConstants.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "foundation/IFCXString.h"
#include "geometry/BrepPlanOutline.h"
#include "geometry/CXBrep.h"
#include "geometry/CXExtruded.h"
#include "geometry/VectorImage.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/ProductIfc.h"
#include "import/CXIfcImporter.h"
#include "import/ImportDispatch.h"
#include "psets/ElementProperties.h"
#include "psets/config/ParamConversion.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/Progress.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace elements {

using namespace spaces;

namespace {

// The spaces whose contents are being imported, innermost last (instance ids): a space that (through a
// hostile file) contains itself is not entered again.
std::vector<SdaiInstance>& SpacePath() {
    static std::vector<SdaiInstance> path;
    return path;
}

// The text of a value; empty when unset.
CXString TextOf(const IfcString& value) {
    return CXString(value.IsSet() == kIfcTrue && value.GetText() ? value.GetText() : "");
}

// A copy of the contour closed by its first point, as host polygons are.
geo::CurveEvaluator ClosedContour(const geo::CurveEvaluator& contour) {
    geo::CurveEvaluator closed = contour;
    const int32_t n = closed.Points.GetCount();
    if (n > 0 && geo::Distance(closed.Points.At(0), closed.Points.At(n - 1)) > kVerticalTolerance)
        closed.AddPoint(closed.Points.At(0));
    return closed;
}

// Twice the signed plan area of a contour's points.
double PlanArea2(const geo::CurveEvaluator& contour) {
    double sum = 0;
    const int32_t n = contour.Points.GetCount();
    for (int32_t k = 0; k < n; ++k) {
        const Vec3& a = contour.Points.At(k);
        const Vec3& b = contour.Points.At((k + 1) % n);
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

bool IsLevelAt(const geo::CurveEvaluator& contour, double z) {
    for (int32_t k = 0; k < contour.Points.GetCount(); ++k)
        if (std::fabs(contour.Points.At(k).z - z) > kVerticalTolerance)
            return false;
    return true;
}

void SetZoneTexts(ElemTable& table, RecordIndex i, const IfcSpace_Hnd& space) {
    const IfcLabel number = space.GetName();
    const IfcText description = space.GetDescription();
    const IfcLabel longName = space.GetLongName();
    if (number.IsSet() == kIfcTrue)
        table.SetZoneNumber(i, TextOf(number).GetText());
    if (description.IsSet() == kIfcTrue)
        table.SetZoneName(i, TextOf(description).GetText());
    if (longName.IsSet() == kIfcTrue)
        table.SetZoneName(i, TextOf(longName).GetText());
}

// The space's node in the import's model tree, named by the space's Name and LongName.
void AddSpaceNode(CXIfcImporter& importer, ElemTable& table, RecordIndex i, const IfcSpace_Hnd& space) {
    if (!importer.tree)
        return;
    char globalId[kGlobalIdBuffer] = {};
    int32_t stepNumber = 0;
    GetGlobalIdText(space, &stepNumber, globalId, kGlobalIdBuffer);
    IFCRealObjectNode* node =
        importer.tree->AddImportedElementNode(kElemZone, tree::kNodeSpace, table, i, space, globalId);
    if (!node)
        return;
    const IfcLabel name = space.GetName();
    const IfcLabel longName = space.GetLongName();
    if (name.IsSet() == kIfcTrue)
        node->SetNameC(TextOf(name).GetText(), true);
    if (longName.IsSet() == kIfcTrue)
        node->SetLongNameC(TextOf(longName).GetText());
}

double CurrentStoryLevel() {
    int32_t index = 0;
    double level = 0;
    return GetStoryCache(&index, &level) ? level : 0.0;
}

void SetImportedStamp(ElemTable& table, RecordIndex i) {
    ZoneDesc& d = table.GetRecord(i)->desc.zone;
    std::memset(d.stampName, 0, sizeof d.stampName);
    std::strncpy(d.stampName, kImportedZoneStamp, sizeof d.stampName - 1);
}

void ReportZoneGeometry(const IfcAnyHandle& space) {
    gMessageLog.AppendFormat("Error:   The body of the space #%d is no upright extrusion; no zone is made of it.",
                             int(space.GetStepId()));
    gMessageLog.EndLine();
}

// The entity names of the body's items, ", " between them; "no items" when it has none.
CXString ItemKinds(const IfcRepresentation_Hnd& body) {
    CXString kind;
    const IfcTypedAggregate<IfcRepresentationItem_Hnd> items = body.GetItems();
    for (int32_t k = 0; k < items.GetMemberCount(); ++k) {
        CXString entity;
        if (!items.GetAt(k).GetEntityName(entity) || entity.IsEmpty())
            continue;
        if (!kind.IsEmpty())
            kind.Append(", ");
        kind.Append(entity.GetText());
    }
    if (kind.IsEmpty())
        kind.Append("no items");
    return kind;
}

// Whether every item of the body is a faceted (or other manifold) brep or a surface model: a body of faces that
// the zone's outline can be taken from.
bool IsFaceBody(const IfcRepresentation_Hnd& body) {
    const IfcTypedAggregate<IfcRepresentationItem_Hnd> items = body.GetItems();
    if (items.GetMemberCount() == 0)
        return false;
    for (int32_t k = 0; k < items.GetMemberCount(); ++k) {
        const IfcRepresentationItem_Hnd item = geo::UnwrapStyledItem(items.GetAt(k));
        if (!IsIfcManifoldSolidBrep(item) && !IsIfcFaceBasedSurfaceModel(item) && !IsIfcShellBasedSurfaceModel(item))
            return false;
    }
    return true;
}

geo::CurveEvaluator ContourOf(const std::vector<Vec3>& loop) {
    geo::CurveEvaluator contour(geo::kCurveOpen, 1.0);
    for (const Vec3& p : loop)
        contour.AddPoint(p);
    return ClosedContour(contour);
}

// A zone stands upright over its outline: a body of another shape (a room under a gable, a sloped ceiling) comes
// back with the volume of its outline from its lowest to its highest level. A closed body whose volume differs
// by more than kZoneVolumeShare from that is named in the report.
void NoteZoneVolume(const IfcAnyHandle& space, const geo::CXBrep& brep, const geo::PlanOutline& outline) {
    double volume = 0;
    if (!brep.GetVolumeAllBodies(volume) || volume <= 0)
        return;
    double area = std::fabs(PlanArea2(ContourOf(outline.outer)));
    for (const std::vector<Vec3>& hole : outline.holes)
        area -= std::fabs(PlanArea2(ContourOf(hole)));
    const double zone = area / 2 * (outline.top - outline.bottom);
    if (std::fabs(zone - volume) <= kZoneVolumeShare * volume)
        return;
    char why[256];
    std::snprintf(why, sizeof why,
                  "its body is no upright prism; the zone stands over its plan outline from its lowest to its "
                  "highest level, %.3f m3 where the body holds %.3f m3",
                  zone, volume);
    NoteBodyApproximated(space, why);
}

// A zone stands upright over its outline to its full height: a body its half-spaces clip (an attic under its
// ceiling) keeps the clipping only in the solid operations of the hidden objects made of them, which the zone's
// own height and volume do not follow. The report names the space with that height.
void NoteClippedZone(const IfcAnyHandle& space, const geo::CXExtruded& extruded) {
    char why[256];
    std::snprintf(why, sizeof why,
                  "its body is clipped by half-spaces; the zone stands over its plan outline to the unclipped "
                  "height of %.3f m, the clipping kept only as solid operations of hidden objects",
                  extruded.GetVerticalHeight());
    NoteBodyApproximated(space, why);
}

// A body of faces becomes a zone of its plan outline, from its lowest level to its highest, placed where the
// space is. A body without an outline makes no zone; the line names the space and why.
bool ApplyFaceBodyToZone(const IfcAnyHandle& space, const IfcRepresentation_Hnd& body, const geo::LocalTran& tran,
                         ElemTable& table, RecordIndex i, CXIfcImporter& importer) {
    geo::CXBrep brep;
    geo::PlanOutline outline;
    if (!geo::ReadIfc(brep, body) || !brep.TransformBy(tran))
        outline.fault = geo::PlanOutlineFault::NoFaces;
    else
        geo::FindPlanOutline(brep, outline);
    if (outline.fault == geo::PlanOutlineFault::None && ApplyPlanOutlineToZone(outline, table, i, CurrentStoryLevel())) {
        NoteZoneVolume(space, brep, outline);
        if (outline.droppedParts > 0) {
            gMessageLog.AppendFormat("Warning: The body of the space #%d covers %d more separate part(s) in plan; "
                                     "the zone takes the largest.",
                                     int(space.GetStepId()), int(outline.droppedParts));
            gMessageLog.EndLine();
        }
        return true;
    }
    const char* why = outline.fault == geo::PlanOutlineFault::None ? "its outline makes no zone"
                                                                   : geo::PlanOutlineFaultText(outline.fault);
    const CXString kind = ItemKinds(body);
    gMessageLog.AppendFormat("Error:   The body of the space #%d is %s; no zone outline can be made of it: %s.",
                             int(space.GetStepId()), kind.GetText(), why);
    gMessageLog.EndLine();
    importer.NoteSkipped(space, true, std::string("no zone outline can be made of its body: ") + why);
    return false;
}

// A body the import could not read as an extrusion (a surface model, a brep, ...) makes no zone; the line names
// the space and what its body is, as a body that is an extrusion but no upright one is named above.
void ReportUnreadBody(const IfcAnyHandle& space, const IfcRepresentation_Hnd& body, CXIfcImporter& importer) {
    const CXString kind = ItemKinds(body);
    const CXString type = TextOf(body.GetRepresentationType());
    gMessageLog.AppendFormat("Error:   The body of the space #%d is %s (representation type %s), not an extrusion; "
                             "no zone is made of it.",
                             int(space.GetStepId()), kind.GetText(), type.IsEmpty() ? "not given" : type.GetText());
    gMessageLog.EndLine();
    importer.NoteSkipped(space, true, std::string("its body is no extrusion: ") + kind.GetText());
}

} // namespace

namespace {

// Zone record i from an outline at the level `bottom` (world) and a height: the outline (holes as further
// contours), the base level relative to the story, the height and the stamp at the outline's middle.
bool ApplyOutlineToZone(const geo::CurveEvaluator& outer, const std::vector<geo::CurveEvaluator>& holes,
                        double bottomLevel, double height, ElemTable& table, RecordIndex i, double storyLevel) {
    geo::CXAPICurve polygon;
    polygon.FromCurveEvaluator(outer);
    for (const geo::CurveEvaluator& hole : holes)
        polygon.FromCurveEvaluator(hole);
    if (!polygon.ToHostElement(table, i))
        return false;

    const double bottom = bottomLevel - storyLevel;
    Vec3 low, size;
    ElemRecord* record = table.GetRecord(i);
    ZoneDesc& d = record->desc.zone;
    d.bottom = bottom;
    d.height = height;
    if (outer.GetExtent(&low, &size)) {
        d.stampPosition[0] = low.x + size.x / 2;
        d.stampPosition[1] = low.y + size.y / 2;
    }
    d.room.flThick = record->elem.zone.floorThickness;
    table.ApplyZonePlacement(i);
    table.SetLibPartParamReal(i, kBaseLevelParam, bottom);
    table.SetLibPartParamReal(i, kHeightParam, height);
    return true;
}

} // namespace

namespace {

// An extrusion along a horizontal axis (a room's section swept along its length): a zone takes it as a body of
// faces.
bool IsSidewaysExtrusion(const geo::CXExtruded& extruded) {
    const Vec3 sweep = extruded.GetSolidTran().TransformVector(geo::Normalized(extruded.direction)) * extruded.depth;
    return std::fabs(sweep.z) <= kVerticalTolerance && std::hypot(sweep.x, sweep.y) >= kMinZoneHeight;
}

} // namespace

bool ApplyExtrusionToZone(const geo::CXExtruded& extruded, ElemTable& table, RecordIndex i, double storyLevel) {
    if (!table.GetZoneData(i) || extruded.components.GetCount() > 0)
        return false;
    const geo::CurveEvaluator outer = ClosedContour(extruded.outer);
    // Three corners and the closing point at least.
    if (outer.Points.GetCount() < 4 || std::fabs(PlanArea2(outer)) < 2 * kMinZoneArea)
        return false;
    const Vec3 sweep = extruded.GetSolidTran().TransformVector(geo::Normalized(extruded.direction)) * extruded.depth;
    if (std::fabs(sweep.x) > kVerticalTolerance || std::fabs(sweep.y) > kVerticalTolerance ||
        std::fabs(sweep.z) < kMinZoneHeight)
        return false;
    const double profileLevel = outer.Points.At(0).z;
    if (!IsLevelAt(outer, profileLevel))
        return false;
    std::vector<geo::CurveEvaluator> holes;
    for (int32_t k = 0; k < extruded.holes.GetCount(); ++k) {
        holes.push_back(ClosedContour(extruded.holes.GetContour(k)));
        if (holes.back().Points.GetCount() < 4 || !IsLevelAt(holes.back(), profileLevel))
            return false;
    }
    return ApplyOutlineToZone(outer, holes, std::min(profileLevel, profileLevel + sweep.z), std::fabs(sweep.z), table,
                              i, storyLevel);
}

bool ApplyPlanOutlineToZone(const geo::PlanOutline& outline, ElemTable& table, RecordIndex i, double storyLevel) {
    if (!table.GetZoneData(i) || outline.fault != geo::PlanOutlineFault::None || outline.outer.size() < 3)
        return false;
    const double height = outline.top - outline.bottom;
    const geo::CurveEvaluator outer = ContourOf(outline.outer);
    if (height < kMinZoneHeight || std::fabs(PlanArea2(outer)) < 2 * kMinZoneArea)
        return false;
    std::vector<geo::CurveEvaluator> holes;
    for (const std::vector<Vec3>& hole : outline.holes)
        if (hole.size() >= 3)
            holes.push_back(ContourOf(hole));
    return ApplyOutlineToZone(outer, holes, outline.bottom, height, table, i, storyLevel);
}

bool ImportSpaceCategory(const IfcAnyHandle& space, ElemTable& table, RecordIndex i) {
    const IfcObject_Hnd object = AsIfcObject(space);
    if (!object.IsValid())
        return false;
    const IfcTypedAggregate<IfcRelAssociates_Hnd> associations = object.GetHasAssociations();
    for (int32_t k = 0; k < associations.GetMemberCount(); ++k) {
        const IfcRelAssociatesClassification_Hnd relation = AsIfcRelAssociatesClassification(associations.GetAt(k));
        if (!relation.IsValid())
            continue;
        const IfcClassificationNotationSelect relating = relation.GetRelatingClassification();
        if (!relating.IsIfcClassificationReference())
            continue;
        const IfcClassificationReference_Hnd reference = relating.AsIfcClassificationReference();
        const CXString code = TextOf(reference.GetItemReference());
        CXString name = TextOf(reference.GetName());
        if (name.IsEmpty() && !code.IsEmpty())
            name = code;
        if (name.IsEmpty()) {
            IFCXString format(MessageKind::Error, kErrEmptyClassification);
            gMessageLog.AppendFormatText(format, int(reference.GetStepId()));
            continue;
        }
        if (table.SetZoneCategoryAndStamp(i, code.GetText(), name.GetText(), true, kImportedZoneStamp))
            return true;
    }
    return false;
}

void ImportSpaceContents(CXIfcImporter& importer, const IfcAnyHandle& space) {
    const IfcSpace_Hnd holder = AsIfcSpace(space);
    if (!holder.IsValid())
        return;
    IFCXString title;
    title.AssignLabel(kLabelConversionTitle);
    CXProgress progress(title);
    IFCXString phase;
    phase.AssignLabel(kLabelElements);
    const IfcTypedAggregate<IfcRelContainedInSpatialStructure_Hnd> containment = holder.GetContainsElements();
    for (int32_t r = 0; r < containment.GetMemberCount() && !importer.IsDone(); ++r) {
        const IfcRelContainedInSpatialStructure_Hnd relation = containment.GetAt(r);
        if (!relation.IsValid())
            continue;
        const IfcTypedAggregate<IfcProduct_Hnd> products = relation.GetRelatedElements();
        progress.Start(phase, products.GetMemberCount());
        for (int32_t p = 0; p < products.GetMemberCount() && !importer.IsDone(); ++p) {
            progress.SetValue(p);
            IfcProduct_Hnd product = products.GetAt(p);
            if (product.IsValid() && !product.IsDeletedObject())
                import::ImportVisit(product, importer);
        }
    }
}

int32_t ImportSpaceBody(ElemTable& table, const IfcAnyHandle& space, RecordIndex i, CXIfcImporter& importer,
                        geo::CXExtruded& extruded) {
    const IfcSpace_Hnd product = AsIfcSpace(space);
    table.SetTypeId(i, kElemZone);
    if (!product.IsValid() || !table.SetElemType(i, kElemZone, true))
        return -1;
    int32_t result = -1;
    geo::CXProduct wrapped(product);
    geo::LocalTran tran;
    IfcRepresentation_Hnd body;
    const bool found = wrapped.GetTransform(&tran) && wrapped.FindBodyRepresentation(&body);
    if (!found) {
        importer.NoteSkipped(space, false, "it has no body representation");
    } else if (geo::ReadIfc(extruded, body, tran, true)) {
        SetImportedStamp(table, i);
        // A body that cannot be a zone makes none: the space is reported and left out whole.
        if (ApplyExtrusionToZone(extruded, table, i, CurrentStoryLevel()))
            result = 0;
        else if (IsSidewaysExtrusion(extruded))
            result = ApplyFaceBodyToZone(space, body, tran, table, i, importer) ? 0 : -1;
        else
            ReportZoneGeometry(space);
    } else if (IsFaceBody(body)) {
        SetImportedStamp(table, i);
        if (ApplyFaceBodyToZone(space, body, tran, table, i, importer))
            result = 0;
    } else {
        ReportUnreadBody(space, body, importer);
    }
    ImportSpaceCategory(space, table, i);
    SetZoneTexts(table, i, product);
    pset::ImportDraughtingPset(table, i, space, importer.hostFile != 0);
    return result;
}

bool ImportSpace(const IfcAnyHandle& object, CXIfcImporter& importer) {
    const IfcSpace_Hnd space = AsIfcSpace(object);
    if (!space.IsValid())
        return true;
    std::vector<SdaiInstance>& path = SpacePath();
    if (std::find(path.begin(), path.end(), space.GetInstanceId()) != path.end()) {
        gMessageLog.AppendFormat("Error: The space #%d contains itself; its contents are not followed again.",
                                 int(space.GetStepId()));
        gMessageLog.EndLine();
        return true;
    }
    path.push_back(space.GetInstanceId());
    struct PathEntry {
        std::vector<SdaiInstance>& path;
        ~PathEntry() { path.pop_back(); }
    } entry{path};

    const bool contents = space.GetContainsElements().GetMemberCount() > 0;
    ImportSpaceContents(importer, space);
    // The contained elements wrote trace records of their own: the zone's result belongs to the space's.
    if (contents)
        importer.TraceVisited(space);

    ElemTable table(1);
    if (table.Count() < 1)
        return true;
    if (FindImportedElement(space, importer, table, kFirstRecord)) {
        // Imported before: the zone stays as it is and is only registered and given its node again.
        RegisterImportedElement(table, kFirstRecord, space);
        AddSpaceNode(importer, table, kFirstRecord, space);
        table.ReleaseRecord(kFirstRecord);
        return true;
    }
    geo::CXExtruded extruded;
    if (ImportSpaceBody(table, space, kFirstRecord, importer, extruded) == 0 && CreateImportedElement(table, kFirstRecord, space, importer)) {
        const hostkit::HostGuid guid = *table.GetGuid(kFirstRecord);
        ConvertParamsOnImport(kElemZone, guid, AsIfcObject(space), true);
        if (extruded.HasCutItems()) {
            extruded.AddOpeningClippings(kElemZone, guid, &importer, false);
            NoteClippedZone(space, extruded);
        }
        AddSpaceNode(importer, table, kFirstRecord, space);
        RegisterImportedElement(table, kFirstRecord, space);
        ImportCommonPsets(space, table, kFirstRecord);
    }
    table.ReleaseRecord(kFirstRecord);
    return true;
}

} // namespace elements
