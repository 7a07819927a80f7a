/*
 * Turns the grid objects of one story into IfcGrid entities and remembers where their axes cross,
 * so that elements standing on a crossing can be placed by the grid. ExportGrid gathers one record
 * per marker, completes it from lines and arcs, sorts the records into axis families and passes
 * them to CreateIfcGrids, which groups them by key. The crossings go into the list behind
 * gIntersections: CreateGridHelper has to make it before ExportGrid runs, and CreateGridPlacement
 * reads it until FreeGridHelper drops it. Records hold host metres; CXAnyHandle::lengthFactor is
 * applied where entities are written.
 */
#include "elements/grids/GridExport.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcGrid.h"
#include "binding/generated/entities/IfcGridAxis.h"
#include "binding/generated/entities/IfcGridPlacement.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcTrimmedCurve.h"
#include "binding/generated/entities/IfcVirtualGridIntersection.h"
#include "elements/ElementGlobalId.h"
#include "elements/grids/GridConstants.h"
#include "export/ExportQuantities.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/CurveEvaluator.h"
#include "geometry/Intersections.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "hostlayer/HostLayer.h"
#include "libparts/LibraryIdentifiers.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemParamList.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

namespace elements {

using hostkit::HostGuid;
using namespace grid;

namespace {

// Owned here and null outside the span from CreateGridHelper to FreeGridHelper, so users test it
// first. Its items hold handles to the axes written for the current story.
std::unique_ptr<GridIntersectionList> gIntersections;

// Compares byte by byte, so two null GUIDs are equal. Records without a grouping element therefore
// fall together under one key.
bool Same(const HostGuid& a, const HostGuid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

Vec3 Unit(const Vec3& v) { return geo::Normalized(v); }

// The key that the markers of one grid share: the grouping element the host answers for the GUID field.
HostGuid GroupingKey(const HostGuid& guidField) {
    // The group starts zeroed: when the host writes no answer, the key stays a null GUID, which
    // KeepGroupingGlobalId passes over.
    HostGuid element = guidField, group{};
    HostLibraryTextsRequest(hostkit::MakeCode("GMGR"), &element, &group);
    return group;
}


// An object of the story that the export saves (the export filter of the options, as for every element), whose
// part is the type or a subtype of it, loaded with its memo; false otherwise.
bool LoadGridObject(ElemParamList& object, int32_t storyIndex, const CXElementsForSave& scope, const char* typeUnId) {
    // The order matters twice: the later calls need the loaded element, and the story and save
    // tests come before the memo and the library part are loaded for an object that would be
    // dropped anyway.
    if (!object.LoadElement() || object.GetStoryIndex() != storyIndex ||
        !scope.IsElementSaved(*object.Table(), kFirstRecord) || !object.LoadMemo() || !object.LoadLibPart())
        return false;
    CXString own, parent;
    if (!object.GetLibPartNames(object.GetLibPartIndex(), own, parent))
        return false;
    // Zero is the answer that means the part is the type or a subtype of it.
    return CheckLibPartSubtype(own.GetText(), typeUnId) == 0;
}

// An empty text counts as a failure, so a marker with an empty tag or type is left out of the
// grid.
bool ReadText(const ElemParamList& object, const char* name, CXString& text) {
    return object.GetParamString(name, -1, -1, &text) == kParamDone && !text.IsEmpty();
}

bool ReadReal(const ElemParamList& object, const char* name, double& value) {
    return object.GetParamReal(name, -1, -1, &value) == kParamDone;
}

// The texts of the marker type other than "Line" and "Arc": the first met stands for a line, every other for an
// arc, within one call.
class OtherTypeTexts {
public:
    bool IsLine(const CXString& text) {
        // The text is remembered from the first call on: "X", "Y", "X" give line, arc, line. The
        // comparison is exact, while the words "Line" and "Arc" are matched without regard to
        // case.
        if (first_.IsEmpty()) {
            first_ = text;
            return true;
        }
        return std::strcmp(first_.GetText(), text.GetText()) == 0;
    }

private:
    CXString first_;
};

// One grid marker as a record; false when a parameter cannot be read.
bool ReadMarker(const ElemParamList& object, OtherTypeTexts& others, GridExportRecord& record) {
    Vec3 position, direction;
    CXString type;
    if (!object.GetPosition(&position, &direction) || !ReadText(object, kParamTag, record.tag) ||
        !ReadText(object, kParamType, type))
        return false;
    bool line;
    if (strcasecmp(type.GetText(), kTypeLineText) == 0)
        line = true;
    else if (strcasecmp(type.GetText(), kTypeArcText) == 0)
        line = false;
    else
        line = others.IsLine(type);
    if (line) {
        double length = 0;
        if (!ReadReal(object, kParamLength, length))
            return false;
        // A provisional family; MarkAxisFamilies compares the directions within the grid once
        // every marker has been read.
        record.kind = kFamilyU;
        record.start = position;
        record.end = position + direction * length;
        return true;
    }
    double radius = 0, angle = 0, extension = 0;
    if (!ReadReal(object, kParamRadius, radius) || !ReadReal(object, kParamAngle, angle) ||
        !ReadReal(object, kParamExtension, extension))
        return false;
    // The marker's direction points from the centre to the arc's start, and the angle is added to
    // it counter-clockwise. With direction (1, 0), radius 5 and an angle of a quarter turn, the
    // arc runs from centre + (5, 0) to centre + (0, 5).
    const double alpha = math::SafeAtan2(direction.y, direction.x) + angle;
    record.kind = kArcAxis;
    record.centre = position;
    record.start = position + direction * radius;
    record.end = position + Vec3(std::cos(alpha), std::sin(alpha), 0) * radius;
    return true;
}

void ReadMarkers(int32_t objectCount, int32_t storyIndex, const CXElementsForSave& scope,
                 std::vector<GridExportRecord>& records) {
    // Lives for the whole loop, since the meaning of an unknown type text depends on the markers
    // read before it.
    OtherTypeTexts others;
    // Host element indices begin at 1, so the count itself is the last index.
    for (int32_t index = 1; index <= objectCount; ++index) {
        if (!ElementPassesFilter(kTypeObject, index, kGridObjectFilter))
            continue;
        ElemParamList object(kTypeObject, index);
        if (!LoadGridObject(object, storyIndex, scope, libparts::kGridMarkerTypeUnId))
            continue;
        GridExportRecord record;
        record.guidField = object.GetGuidField();
        // Without a GUID field a record could neither be assigned to a grouping element nor be
        // matched with a line or arc.
        if (IsNullGuid(record.guidField) || !ReadMarker(object, others, record))
            continue;
        records.push_back(record);
    }
}

// Gives records that have a tag and a GUID field but no geometry yet. ReadLinesAndArcs must follow
// to supply their points and their real kind.
void ReadStructuralTags(int32_t objectCount, int32_t storyIndex, const CXElementsForSave& scope,
                        std::vector<GridExportRecord>& records) {
    for (int32_t index = 1; index <= objectCount; ++index) {
        if (!ElementPassesFilter(kTypeObject, index, kGridObjectFilter))
            continue;
        ElemParamList object(kTypeObject, index);
        if (!LoadGridObject(object, storyIndex, scope, libparts::kStructuralGridTypeUnId))
            continue;
        GridExportRecord record;
        record.guidField = object.GetGuidField();
        if (IsNullGuid(record.guidField) || !ReadText(object, kParamMark, record.tag) ||
            record.tag.GetLength() > kMaxMarkChars)
            continue;
        record.kind = kFamilyU;
        records.push_back(record);
    }
}

// The pointer leads into the vector, so it must be used before records are added or removed. When
// several records share a GUID field, only the first is found and receives the geometry.
GridExportRecord* FirstWithGuidField(std::vector<GridExportRecord>& records, const HostGuid& guidField) {
    for (GridExportRecord& record : records)
        if (Same(record.guidField, guidField))
            return &record;
    return nullptr;
}

// The geometry of records from the story's lines and arcs with the same GUID field; false when the host cannot
// count them.
bool ReadLinesAndArcs(int32_t storyIndex, std::vector<GridExportRecord>& records) {
    const int32_t lines = GetElemCountOfType(kTypeLine);
    // A negative count is the host's failure and ends the grid export; a count of zero is normal
    // and just skips the loop.
    if (lines < 0)
        return false;
    for (int32_t index = 1; index <= lines; ++index) {
        ElemParamList line(kTypeLine, index);
        Vec3 start, end;
        if (!line.LoadElement() || line.GetStoryIndex() != storyIndex || IsNullGuid(line.GetGuidField()) ||
            !line.GetLineStart(&start) || !line.GetLineEnd(&end))
            continue;
        if (GridExportRecord* record = FirstWithGuidField(records, line.GetGuidField())) {
            record->start = start;
            record->end = end;
            // An axis steeper than 45 degrees is of the V family: from (0, 0) to (1, 5) the test
            // is 1 < 5, so V. At exactly 45 degrees it stays U. This replaces whatever kind the
            // record had.
            record->kind = std::fabs(end.x - start.x) < std::fabs(end.y - start.y) ? kFamilyV : kFamilyU;
        }
    }
    const int32_t arcs = GetElemCountOfType(kTypeArc);
    if (arcs < 0)
        return false;
    for (int32_t index = 1; index <= arcs; ++index) {
        ElemParamList arc(kTypeArc, index);
        Vec3 centre;
        double radius = 0, begin = 0, end = 0;
        if (!arc.LoadElement() || arc.GetStoryIndex() != storyIndex || IsNullGuid(arc.GetGuidField()) ||
            !arc.GetArcCenter(&centre) || !arc.GetArcRadius(&radius) || !arc.GetArcBeginAngle(&begin) ||
            !arc.GetArcEndAngle(&end))
            continue;
        if (GridExportRecord* record = FirstWithGuidField(records, arc.GetGuidField())) {
            record->centre = centre;
            // The host's angles are radians, counter-clockwise from the x axis: centre (2, 3),
            // radius 5 and begin angle 0 give the start (7, 3). Only x and y are set; z keeps the
            // record's value.
            record->start.x = centre.x + radius * std::cos(begin);
            record->start.y = centre.y + radius * std::sin(begin);
            record->end.x = centre.x + radius * std::cos(end);
            record->end.y = centre.y + radius * std::sin(end);
            record->kind = kArcAxis;
        }
    }
    return true;
}

// The records of each grid: the positions of the records with one key, in list order, the grids in the order
// their first records come. The markers of two grids may be drawn in any order among each other.
template <typename Visit>
void ForEachGrid(const std::vector<GridExportRecord>& records, Visit visit) {
    // Marks the records already given to a visit. Keys A, B, A lead to two visits, with the
    // positions {0, 2} and then {1}. A visit may change the kinds of records but must leave the
    // keys alone, because they are still compared between visits.
    std::vector<bool> taken(records.size(), false);
    for (size_t first = 0; first < records.size(); ++first) {
        if (taken[first])
            continue;
        std::vector<size_t> members;
        for (size_t k = first; k < records.size(); ++k)
            if (!taken[k] && Same(records[k].key, records[first].key)) {
                taken[k] = true;
                members.push_back(k);
            }
        visit(members);
    }
}

bool GridHasArc(const std::vector<GridExportRecord>& records, const std::vector<size_t>& members) {
    for (size_t k : members)
        if (records[k].kind == kArcAxis)
            return true;
    return false;
}

} // namespace

// Stores the GlobalId of the written grid in the user data header of its grouping element, where
// StoredOrNewGlobalId looks for it in a later export. A null key or a grouping element that cannot
// be fetched leaves nothing stored.
void KeepGroupingGlobalId(const HostGuid& key, const IfcAnyHandle& written) {
    if (IsNullGuid(key))
        return;
    ElemTable table(1);
    if (table.Count() < 1)
        return;
    table.SetTypeId(kFirstRecord, kTypeGroup);
    table.SetGuid(kFirstRecord, key);
    // The fetch goes by GUID, so the type is tested again afterwards: the header is written to a
    // group and to no other element.
    if (!table.FetchElem(kFirstRecord) || table.GetTypeId(kFirstRecord) != kTypeGroup)
        return;
    // Zeroed beforehand, so that if no text is delivered the header gets an empty one, which
    // StoredOrNewGlobalId treats as no id.
    char globalId[kGuidEntryTextSize] = {};
    int32_t stepNumber = 0;
    GetGlobalIdText(written, &stepNumber, globalId, sizeof globalId);
    table.UpdateUserDataHeader(kFirstRecord, globalId, stepNumber);
}

namespace {

// The coordinate system in which the axis curves are written: origin at the first axis's start, z
// upwards, x along that axis.
geo::LocalTran GridTransform(const GridExportRecord& first) {
    Vec3 reference = first.end - first.start;
    if (first.kind == kArcAxis) {
        const Vec3 radial = first.centre - first.start;
        // For an arc, x is the tangent at its start, made by turning the vector to the centre a
        // quarter clockwise. With centre (0, 0) and start (5, 0) the vector (-5, 0) becomes (0,
        // 5), the counter-clockwise direction of travel.
        reference = Vec3(radial.y, -radial.x, 0);
    }
    return geo::TranFromPlacement(first.start, geo::kZAxis, reference);
}

IfcTypedAggregate<IfcLengthMeasure> Lengths(const Vec3& v) {
    IfcTypedAggregate<IfcLengthMeasure> list(true);
    for (double d : {v.x, v.y, v.z})
        list.Aggregate()->AppendReal(IfcLengthMeasure(d));
    return list;
}

// Clears rounding noise, so that an element standing exactly on an axis gets a plain zero as its
// offset.
double ZeroBelowTolerance(double value) { return std::fabs(value) < kGridTolerance ? 0.0 : value; }

// The order of the axes carries meaning: the first offset belongs to the first axis and the second
// to the second. A caller that swaps the axes must compute the offsets anew.
IfcVirtualGridIntersection_Hnd VirtualIntersection(CXIfcExporter& exporter, const IfcGridAxis_Hnd& first,
                                                   const IfcGridAxis_Hnd& second, const Vec3& offsets) {
    IfcTypedAggregate<IfcGridAxis_Hnd> axes(true);
    axes.AddHandle(first);
    axes.AddHandle(second);
    // Zeroing comes before the scaling because the tolerance is in host metres. With a factor of
    // 1000, an offset of 0.000004 would otherwise become 0.004 and no longer fall below it.
    const Vec3 zeroed(ZeroBelowTolerance(offsets.x), ZeroBelowTolerance(offsets.y), ZeroBelowTolerance(offsets.z));
    return CreateIfcVirtualGridIntersection(exporter.Factory(), axes, Lengths(zeroed * CXAnyHandle::lengthFactor));
}

// The offsets of a point from an intersection, as distances from the two axes (each measured along the axis
// direction turned a quarter counter-clockwise) and the height: what a reader of the grid placement adds back.
Vec3 AxisOffsets(const Vec3& offset, const Vec3& first, const Vec3& second) {
    // For axes along (1, 0) and (0, 1), the offset (2, 3, 0) gives the normals (0, 1) and (-1, 0)
    // and so the result (3, -2, 0): 3 to the left of the first axis, 2 to the right of the second.
    const Vec3 n1(-first.y, first.x, 0), n2(-second.y, second.x, 0);
    return Vec3(math::Dot(offset, n1), math::Dot(offset, n2), offset.z);
}

} // namespace

// ---- records ------------------------------------------------------------------------------------------------

IfcCurve_Hnd GridExportRecord::MakeAxisCurve(CXIfcExporter& exporter, const geo::LocalTran& grid) const {
    geo::LocalTran inverse = grid;
    Vec3 a, b;
    // A grid transform that cannot be inverted gives an invalid curve handle, not an error.
    if (!inverse.InverseTransformPoint(start, &a) || !inverse.InverseTransformPoint(end, &b))
        return IfcCurve_Hnd();
    const double f = CXAnyHandle::lengthFactor;
    // Axis curves are plane curves in the grid's own system, so the height is dropped here; the
    // grid's placement carries it.
    a = Vec3(a.x * f, a.y * f, 0);
    b = Vec3(b.x * f, b.y * f, 0);
    IfcCartesianPoint_Hnd first = exporter.CreateCartesianPoint2D(a.x, a.y);
    IfcCartesianPoint_Hnd last = exporter.CreateCartesianPoint2D(b.x, b.y);
    if (kind == kArcAxis) {
        // The sweep comes from the two radii. On the way through ExportGrid, arcs longer than half
        // a turn have been cut by SplitLongArcs before they arrive here.
        const double angle = math::Angle(start - centre, end - centre);
        IfcTrimmedCurve_Hnd arc = geo::WriteIfcTrimmedCircle(exporter, a, b, angle, first, last);
        if (arc.IsValid())
            return IfcCurve_Hnd(arc);
        // An arc without sweep has no circle: its axis is the straight piece between its ends.
    }
    IfcTypedAggregate<IfcCartesianPoint_Hnd> points(true);
    points.AddHandle(first);
    points.AddHandle(last);
    return IfcCurve_Hnd(CreateIfcPolyline(exporter.Factory(), points));
}

void MarkAxisFamilies(std::vector<GridExportRecord>& records) {
    ForEachGrid(records, [&](const std::vector<size_t>& members) {
        // Grids with arcs are left to MarkRadialAxes, where the arcs themselves form the second
        // family.
        if (GridHasArc(records, members))
            return;
        // The family of a straight axis is its direction: that of the grid's first axis with a length, or
        // another one. Whichever marker was drawn first, parallel axes stay together.
        Vec3 reference;
        // Axes without length are passed over, as they have no direction to compare with. If no
        // axis has a length, the reference stays unused, since the test below then puts them all
        // into U.
        for (size_t k : members)
            if ((records[k].end - records[k].start).Length() >= kGridTolerance) {
                reference = Unit(records[k].end - records[k].start);
                break;
            }
        for (size_t k : members) {
            const Vec3 along = records[k].end - records[k].start;
            // The cross product of two unit vectors is the sine of their angle, so opposite
            // directions count as parallel. An axis at 30 degrees gives 0.5 and goes to V, as does
            // one at 70 degrees: V collects every direction that is not the reference's.
            const bool parallel = along.Length() < kGridTolerance ||
                                  math::Cross(Unit(along), reference).Length() < kParallelAxesSine;
            records[k].kind = parallel ? kFamilyU : kFamilyV;
        }
    });
}

std::vector<GridExportRecord> SplitLongArcs(const std::vector<GridExportRecord>& records) {
    std::vector<GridExportRecord> out;
    out.reserve(records.size());
    for (const GridExportRecord& record : records) {
        // A negative signed angle means that the counter-clockwise way from start to end is longer
        // than half a turn. Such an arc is cut at the point opposite its start: one from 0 to 270
        // degrees becomes 0 to 180 and 180 to 270.
        if (record.kind != kArcAxis ||
            geo::SignedAngleXY(record.start - record.centre, record.end - record.centre) >= 0) {
            out.push_back(record);
            continue;
        }
        const Vec3 opposite = record.centre * 2.0 - record.start;
        // Both halves are full copies, so they share tag and key; each later becomes an axis of
        // its own in the same grid.
        GridExportRecord first = record, second = record;
        first.end = opposite;
        second.start = opposite;
        out.push_back(first);
        out.push_back(second);
    }
    return out;
}

// Leaves a grid with arcs just two kinds, arcs and U. It must run after ReadLinesAndArcs, which
// may have set V on a steep straight axis.
void MarkRadialAxes(std::vector<GridExportRecord>& records) {
    ForEachGrid(records, [&](const std::vector<size_t>& members) {
        if (!GridHasArc(records, members))
            return;
        for (size_t k : members)
            if (records[k].kind != kArcAxis)
                records[k].kind = kFamilyU;
    });
}

// ---- the story's grids --------------------------------------------------------------------------------------

void ExportGrid(CXIfcExporter& exporter, const IfcAnyHandle& storey, IfcTypedAggregate<IfcProduct_Hnd>& contained,
                int32_t storyIndex) {
    const int32_t objects = GetElemCountOfType(kTypeObject);
    if (objects < 0)
        return;
    std::vector<GridExportRecord> records;
    const CXElementsForSave scope;
    // Markers are looked for only when their library part is available; a result above zero is the
    // found part's index.
    if (FindGridPart(libparts::kGridMarkerPartUnId, libparts::kGridMarkerPartName) > 0)
        ReadMarkers(objects, storyIndex, scope, records);
    for (GridExportRecord& record : records)
        record.key = GroupingKey(record.guidField);
    // Runs on the markers' own geometry. Structural records are read after this point and keep the
    // kinds that ReadLinesAndArcs assigns.
    MarkAxisFamilies(records);
    // The structural grid is a fallback: one usable marker on the story is enough for structural
    // tags not to be read.
    if (records.empty() && FindGridPart(libparts::kStructuralGridPartUnId, libparts::kStructuralGridPartName) > 0) {
        ReadStructuralTags(objects, storyIndex, scope, records);
        for (GridExportRecord& record : records)
            record.key = GroupingKey(record.guidField);
    }
    if (records.empty() || !ReadLinesAndArcs(storyIndex, records))
        return;
    // An axis beyond the numbers of the file's length unit is left out, named by its tag; the grid is written
    // with the others.
    std::erase_if(records, [](const GridExportRecord& record) {
        // All three points are tested for straight axes and arcs alike, so one unwritable
        // coordinate in any of them removes the record.
        for (const Vec3* point : {&record.start, &record.end, &record.centre})
            if (!exportrun::IsWritableLength(point->x) || !exportrun::IsWritableLength(point->y) ||
                !exportrun::IsWritableLength(point->z)) {
                gMessageLog.AppendFormat("\nError:   the grid axis '%s': its coordinates are not finite in the "
                                         "file's length unit; it is left out.\n",
                                         record.tag.GetText());
                return true;
            }
        return false;
    });
    if (records.empty())
        return;
    // Cut only after the points are final, since lines and arcs may have replaced those of the
    // markers.
    std::vector<GridExportRecord> output = SplitLongArcs(records);
    MarkRadialAxes(output);
    CreateIfcGrids(output, exporter, storey, contained);
}

void CreateIfcGrids(std::vector<GridExportRecord>& records, CXIfcExporter& exporter, const IfcAnyHandle& storey,
                    IfcTypedAggregate<IfcProduct_Hnd>& contained) {
    if (records.empty())
        return;
    // One transform serves all the story's grids, taken from the first record even when that
    // record's own grid is not written.
    const geo::LocalTran gridTran = GridTransform(records.front());
    const double f = CXAnyHandle::lengthFactor;
    std::vector<HostGuid> keys;
    ForEachGrid(records, [&](const std::vector<size_t>& members) {
        const HostGuid key = records[members.front()].key;
        // Noted before the test for two families. A grid that fails it is harmless in the list,
        // because CollectIntersections finds no second family and so forms no pairs.
        keys.push_back(key);
        // The U axes are the family of the grid's first axis, the V axes the other one, in any drawing order.
        const int16_t uKind = records[members.front()].kind;
        bool twoKinds = false;
        for (size_t k : members)
            twoKinds = twoKinds || records[k].kind != uKind;
        // IfcGrid requires both U and V axes, so a grid with a single family is not written.
        if (!twoKinds)
            return;
        IfcTypedAggregate<IfcGridAxis_Hnd> uAxes(true), vAxes(true);
        for (size_t k : members) {
            GridExportRecord& record = records[k];
            // The handle is kept in the record because CollectIntersections later passes it to the
            // crossings, and grid placements must refer to these very axes.
            record.axis = CreateIfcGridAxis(exporter.Factory(), IfcLabel(record.tag.GetText()),
                                            record.MakeAxisCurve(exporter, gridTran), IfcBoolean(true));
            record.gridTran = gridTran;
            (record.kind == uKind ? uAxes : vAxes).AddHandle(record.axis);
        }
        Vec3 origin, zAxis, xAxis;
        gridTran.GetOriginAndAxes(origin, zAxis, xAxis);
        // Only the origin is a length and takes the factor; the two axes are directions.
        IfcAxis2Placement3D_Hnd axes = exporter.CreateAxis2Placement3D(origin * f, zAxis, xAxis);
        IfcLocalPlacement_Hnd placement = exporter.CreateLocalPlacement(storey, IfcAxis2Placement(axes));
        IfcGrid_Hnd grid = CreateIfcGrid(exporter.Factory(), GlobalIdFromElementGuid(kTypeGroup, key),
                                         exporter.GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(), placement,
                                         IfcProductRepresentation_Hnd(), uAxes, vAxes,
                                         IfcTypedAggregate<IfcGridAxis_Hnd>(false));
        if (!grid.IsValid())
            return;
        // Has to follow the creation, as the GlobalId and step number are read back from the
        // written entity.
        KeepGroupingGlobalId(key, grid);
        contained.AddHandle(grid);
    });
    if (gIntersections)
        gIntersections->CollectIntersections(keys, records);
}

// ---- intersections ------------------------------------------------------------------------------------------

void GridIntersectionList::AddStraight(const GridExportRecord& a, const GridExportRecord& b) {
    const Vec3 da = a.end - a.start, db = b.end - b.start;
    Vec3 point;
    // Axes without an intersection add nothing. Unlike in AddLineArc, the point is not tested
    // against the ends of the two axes.
    if (!geo::LineLineIntersect(a.start, da, b.start, db, &point))
        return;
    GridAxisRecord item;
    item.point = point;
    item.firstDirection = Unit(da);
    item.secondDirection = Unit(db);
    item.first = a.axis;
    item.second = b.axis;
    item.flag = 0;
    items_.Push(item);
}

void GridIntersectionList::AddLineArc(const GridExportRecord& line, const GridExportRecord& arc) {
    const Vec3 centre = arc.centre;
    const double radius = (arc.start - centre).Length();
    Vec3 points[2];
    if (!geo::LineCircleIntersect(centre, line.start, radius, line.end, &points[0], &points[1]))
        return;
    int32_t added = 0;
    for (const Vec3& p : points) {
        // The circle is met in up to two points, and a point counts only if it lies both within
        // the straight axis and within the arc's sweep.
        if (!PointOnSegment(line.end, line.start, p) || !PointOnArc(arc.start, centre, arc.end, p))
            continue;
        GridAxisRecord item;
        item.point = p;
        item.firstDirection = Unit(line.end - line.start);
        // The tangent of the arc at the crossing, counter-clockwise as in GridTransform: centre
        // (0, 0) and crossing (5, 0) give (0, 1).
        item.secondDirection = Unit(Vec3((centre - p).y, -(centre - p).x, 0));
        item.centre = centre;
        item.first = line.axis;
        item.second = arc.axis;
        item.flag = 1;
        items_.Push(item);
        ++added;
    }
    // One crossing is the ordinary case. None or two are logged with the points involved; with
    // two, both stay in the list.
    if (added == 1)
        return;
    gMessageLog.Append(added == 2 ? "!2!Arc x Line (" : "!0!Arc x Line (")
        .AppendVec3(centre)
        .AppendVec3(arc.start)
        .AppendVec3(arc.end)
        .Append(") , (")
        .AppendVec3(line.start)
        .AppendVec3(line.end)
        .Append(") p1:")
        .AppendVec3(points[0])
        .Append(" p2:")
        .AppendVec3(points[1])
        .Append(" \n");
}

void GridIntersectionList::CollectIntersections(const std::vector<HostGuid>& keys,
                                                const std::vector<GridExportRecord>& records) {
    for (const HostGuid& key : keys) {
        // Family A is that of the grid's first axis, family B the first other one met; each axis of A meets each
        // axis of B, wherever their markers come in the list.
        std::vector<const GridExportRecord*> familyA, familyB;
        for (const GridExportRecord& record : records) {
            if (!Same(record.key, key))
                continue;
            // Families are told apart by kind. A record of a third kind would match neither list
            // and be passed over.
            if (familyA.empty() || record.kind == familyA.front()->kind)
                familyA.push_back(&record);
            else if (familyB.empty() || record.kind == familyB.front()->kind)
                familyB.push_back(&record);
        }
        for (const GridExportRecord* ri : familyA)
            for (const GridExportRecord* rj : familyB) {
                // The families differ in kind, so two arcs cannot meet here. AddLineArc expects
                // the straight axis first, whichever family it belongs to.
                const bool arcI = ri->kind == kArcAxis, arcJ = rj->kind == kArcAxis;
                if (!arcI && !arcJ)
                    AddStraight(*ri, *rj);
                else if (arcI != arcJ)
                    AddLineArc(arcI ? *rj : *ri, arcI ? *ri : *rj);
            }
    }
}

IfcGridPlacement_Hnd GridIntersectionList::FindGridPlacement(CXIfcExporter& exporter, const geo::LocalTran& placement,
                                                             double tolerance) const {
    const Vec3 origin = placement.origin;
    const Vec3 xAxis = placement.TransformVector(geo::kXAxis);
    int32_t nearest = -1;
    // The limit is strict, hence the small addition: an element at exactly the tolerance is still
    // accepted.
    double best = tolerance + kGridTolerance;
    // Measured in plan: an element stands on an intersection at any height, which the placement's third offset
    // gives back.
    for (int32_t k = 0; k < items_.GetCount(); ++k) {
        const Vec3& point = items_.At(k).point;
        const double distance = std::hypot(origin.x - point.x, origin.y - point.y);
        // With a strict comparison, the crossing collected first wins among equally near ones, for
        // example where a straight axis passes through the cut between two halves of an arc.
        if (distance < best) {
            best = distance;
            nearest = k;
        }
    }
    if (nearest < 0)
        return IfcGridPlacement_Hnd();
    const GridAxisRecord& at = items_.At(nearest);
    IfcGridAxis_Hnd first = at.first, second = at.second;
    Vec3 firstDirection = at.firstDirection, secondDirection = at.secondDirection;
    // The difference of the vectors also tells orientation: an x axis pointing against a grid axis
    // does not count as along it.
    const bool alongFirst = (xAxis - firstDirection).Length() < kGridTolerance;
    const bool alongSecond = (xAxis - secondDirection).Length() < kGridTolerance;
    // A grid placement without a reference takes its x direction from the first axis, so the axis
    // the element follows is moved to the front. Handles and directions are swapped together, as
    // the offsets depend on both.
    if (!alongFirst && alongSecond) {
        std::swap(first, second);
        std::swap(firstDirection, secondDirection);
    }
    // Offsets from the axes, so that a reader gets back the element's own point and direction.
    const Vec3 offset = origin - at.point;
    IfcVirtualGridIntersection_Hnd reference;
    // An element turned away from both axes needs a second point, one unit along its x axis. With
    // axes (1, 0) and (0, 1), offset (0.1, 0) and x axis (0.6, 0.8), the location offsets are (0,
    // -0.1) and the reference offsets (0.8, -0.7). Otherwise the reference stays an invalid
    // handle.
    if (!alongFirst && !alongSecond)
        reference = VirtualIntersection(exporter, first, second,
                                        AxisOffsets(offset + xAxis, firstDirection, secondDirection));
    IfcVirtualGridIntersection_Hnd location =
        VirtualIntersection(exporter, first, second, AxisOffsets(offset, firstDirection, secondDirection));
    return CreateIfcGridPlacement(exporter.Factory(), location, reference);
}

// ---- the story's helper -------------------------------------------------------------------------------------

GridIntersectionList* CurrentGridIntersections() { return gIntersections.get(); }

// Replaces any earlier list, so crossings of one story do not reach the next.
void CreateGridHelper() { gIntersections = std::make_unique<GridIntersectionList>(); }

void FreeGridHelper() { gIntersections.reset(); }

IfcGridPlacement_Hnd CreateGridPlacement(CXIfcExporter& exporter, const geo::LocalTran& placement, double tolerance) {
    // Without a helper the caller gets an invalid handle, the same answer as for an element near
    // no crossing.
    if (!gIntersections)
        return IfcGridPlacement_Hnd();
    return gIntersections->FindGridPlacement(exporter, placement, tolerance);
}

int32_t FindGridPart(const char* unId, const char* name) {
    int32_t kind = 0;
    LibPartKindOfElemType(kTypeObject, &kind);
    int32_t index = SearchLibPartByUnID(kind, unId);
    // The name is tried only when the identifier finds no part.
    return index > 0 ? index : FindLibPartForElemType(kTypeObject, name);
}

// ---- points on axes -----------------------------------------------------------------------------------------

bool PointOnSegment(const Vec3& end, const Vec3& start, const Vec3& point) {
    if ((point - start).Length() < kGridTolerance || (point - end).Length() < kGridTolerance)
        return true;
    if ((end - start).Length() < kGridTolerance)
        return false;
    // The length of this cross product is the point's distance from the line times the length of
    // the segment, so the permitted distance shrinks as the segment grows: on a 10 m axis it is
    // below 0.000001 m.
    if (math::Cross(end - start, point - start).Length() >= kGridTolerance)
        return false;
    // The point is on the endless line by now; the box around the two ends, widened by the
    // tolerance, rejects points beyond them.
    return std::min(start.x, end.x) - kGridTolerance < point.x && point.x < std::max(start.x, end.x) + kGridTolerance &&
           std::min(start.y, end.y) - kGridTolerance < point.y && point.y < std::max(start.y, end.y) + kGridTolerance;
}

// Tests the angle and not the distance from the centre, so the point must already lie on the
// circle, as those from AddLineArc do.
bool PointOnArc(const Vec3& start, const Vec3& centre, const Vec3& end, const Vec3& point) {
    if ((point - start).Length() < kGridTolerance || (point - end).Length() < kGridTolerance)
        return true;
    if ((end - start).Length() < kGridTolerance)
        return false;
    double span = geo::SignedAngleXY(start - centre, end - centre);
    double at = geo::SignedAngleXY(start - centre, point - centre);
    // Both angles are brought to a counter-clockwise measure from the start. For an arc from 0 to
    // 270 degrees the span of -90 becomes 270; a point at 180 is inside, while one at 300 comes as
    // -60, becomes 300 and is outside.
    if (span < 0)
        span += geo::kTwoPi;
    if (at < 0)
        at += geo::kTwoPi;
    return at <= span + kGridTolerance;
}

} // namespace elements
