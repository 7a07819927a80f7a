/*
 * Turns an IfcGrid into host elements and works out the positions of elements placed on grid
 * intersections. ImportGrid makes a grouping element first, because its guid ties the axes to the
 * grid, then hands the U, V and W lists to ImportGridAxes. An axis becomes one marker object when
 * a grid marker part is at hand, otherwise a group with a tag, lines and arcs. Placements take a
 * separate path: GridIntersectionPoint calls VirtualGridIntersectionPoint, which reads two axis
 * curves in file units, tries their segments pairwise, and applies the offsets before the grid's
 * transform. That path needs the running importer's grid list.
 */
#include "elements/grids/GridImport.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcGrid.h"
#include "binding/generated/entities/IfcGridAxis.h"
#include "binding/generated/entities/IfcGridPlacement.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcTrimmedCurve.h"
#include "binding/generated/entities/IfcVirtualGridIntersection.h"
#include "elements/grids/GridConstants.h"
#include "elements/grids/GridExport.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "foundation/IFCXString.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/CurveEvaluator.h"
#include "geometry/Intersections.h"
#include "geometry/ifc/CurveImport.h"
#include "geometry/ifc/PlacementIfc.h"
#include "import/CXIfcImporter.h"
#include "libparts/LibPartConstants.h"
#include "libparts/LibPartCreate.h"
#include "libparts/LibPartScript.h"
#include "libparts/LibraryIdentifiers.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace elements {

using hostkit::HostGuid;
using namespace grid;

namespace {

// A fresh record of the type on the grid's layer and story; false when the host gives no defaults for it.
bool PrepareRecord(ElemTable& table, int32_t type, bool withMemo, const GridAxesRequest& request) {
    if (table.Count() < 1)
        return false;
    // One record serves element after element, so what the last one left is released and cleared
    // before the type is set. Layer and story come after SetElemType so that they replace the
    // defaults it brings.
    table.ReleaseRecord(kFirstRecord);
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, type);
    if (!table.SetElemType(kFirstRecord, type, withMemo))
        return false;
    table.SetLayer(kFirstRecord, request.layer);
    table.GetHostElem(kFirstRecord)->header.story = request.story;
    return true;
}

// A grouping element; the GlobalId and STEP number, when given, are kept with it.
bool CreateGroupElement(ElemTable& table, const GridAxesRequest& request, const HostGuid& link, const char* globalId,
                        int32_t stepNumber) {
    if (!PrepareRecord(table, kTypeGroup, false, request))
        return false;
    table.GetHostElem(kFirstRecord)->group.link = link;
    // Both create calls answer 0 for success. The grid's own group goes through CreateElem with
    // its GlobalId, which is what FindImportedGrid later compares; the groups of structural axes
    // pass null and take the plain host call.
    return (globalId ? table.CreateElem(kFirstRecord, globalId, stepNumber) : table.CreateHostElem(kFirstRecord)) == 0;
}

// An object of the request's part at point, turned to direction, with the part's defaults (A and B 1).
bool PrepareObject(ElemTable& table, const GridAxesRequest& request, const HostGuid& tie, const Vec3& point,
                   const Vec3& direction) {
    if (!PrepareRecord(table, kTypeObject, true, request))
        return false;
    hostkit::HostObject& object = table.GetHostElem(kFirstRecord)->object;
    object.guidField = tie;
    table.SetLibIndex(kFirstRecord, request.libIndex);
    // The part's defaults are loaded before A and B are set, since in the other order they could
    // overwrite the two values. Position holds the plan coordinates, and level the height above
    // the request's story, because ImportGrid has already taken the story level off the grid's
    // origin.
    table.SetLibPartParams(kFirstRecord, request.libIndex);
    object.a = 1.0;
    object.b = 1.0;
    object.position[0] = point.x;
    object.position[1] = point.y;
    object.level = point.z;
    object.angle = math::SafeAtan2(direction.y, direction.x);
    return true;
}

// Both setters write into the record in hand, so they belong between PrepareObject, which loads
// the part's parameters, and the call that creates the element.
void SetText(ElemTable& table, const char* name, const char* text) { table.SetLibPartParam(kFirstRecord, name, 2, 0.0, text); }

void SetNumber(ElemTable& table, const char* name, double value) {
    table.SetLibPartParam(kFirstRecord, name, 1, value, nullptr);
}

// The grid marker of an axis, from the axis's first segment.
void CreateMarker(ElemTable& table, const GridAxesRequest& request, const CXString& tag, const Vec3& p0,
                  const Vec3& p1, double arcAngle) {
    Vec3 centre;
    // With a zero angle, or when no centre can be computed, the axis is treated as the straight
    // line from p0 to p1.
    const bool arc = arcAngle != 0 && math::ArcCenter(p0, p1, arcAngle, centre);
    // A marker arc runs counter-clockwise from its position's direction: a clockwise axis starts at its end.
    const Vec3 from = arcAngle < 0 ? p1 : p0;
    // An arc marker stands at the centre and is turned to the point where its counter-clockwise
    // sweep begins. An axis running clockwise from (0,1) to (1,0) about (0,0) is therefore turned
    // to (1,0), and its angle is written without the sign further down.
    const Vec3 direction = arc ? geo::Normalized(from - centre) : geo::Normalized(p1 - p0);
    if (!PrepareObject(table, request, request.gridGuid, arc ? centre : p0, direction))
        return;
    table.SetVariationGrel(kFirstRecord);
    SetText(table, kParamTag, tag.GetText());
    if (arc) {
        SetText(table, kParamType, kTypeArcText);
        SetNumber(table, kParamRadius, (p0 - centre).Length());
        SetNumber(table, kParamAngle, std::fabs(arcAngle));
    } else {
        SetText(table, kParamType, kTypeLineText);
        SetNumber(table, kParamLength, (p1 - p0).Length());
    }
    // Parts without staggering keep what they have.
    SetNumber(table, kParamStaggering, 0.0);
    SetNumber(table, kParamStaggerDist, 0.0);
    table.CreateHostElem(kFirstRecord);
}

// The line lies in plan, so the z of both ends is dropped. The tie in guidField is what holds the
// separate lines, arcs and tag of one structural axis together.
void CreateLine(ElemTable& table, const GridAxesRequest& request, const HostGuid& tie, const Vec3& start,
                const Vec3& end) {
    if (!PrepareRecord(table, kTypeLine, false, request))
        return;
    hostkit::HostLine& line = table.GetHostElem(kFirstRecord)->line;
    line.begin[0] = start.x;
    line.begin[1] = start.y;
    line.end[0] = end.x;
    line.end[1] = end.y;
    line.pen = kGridPen;
    line.lineType = kGridLineType;
    line.guidField = tie;
    table.CreateHostElem(kFirstRecord);
}

// The host arc of the segment start -> end with that sweep about centre; a host arc runs counter-clockwise, so
// a clockwise segment is drawn from its end.
void CreateArc(ElemTable& table, const GridAxesRequest& request, const HostGuid& tie, const Vec3& start,
               const Vec3& end, double sweep, const Vec3& centre) {
    if (!PrepareRecord(table, kTypeArc, false, request))
        return;
    // Swapping the ends keeps the drawn part of the circle right. A clockwise quarter from (0,1)
    // to (1,0) about (0,0) gets begin angle 0 and an end angle of a quarter turn; unswapped, the
    // host would draw the other three quarters.
    const Vec3& from = sweep < 0 ? end : start;
    const Vec3& to = sweep < 0 ? start : end;
    hostkit::HostArc& arc = table.GetHostElem(kFirstRecord)->arc;
    arc.center[0] = centre.x;
    arc.center[1] = centre.y;
    arc.radius = (start - centre).Length();
    arc.beginAngle = math::SafeAtan2(from.y - centre.y, from.x - centre.x);
    arc.endAngle = math::SafeAtan2(to.y - centre.y, to.x - centre.x);
    arc.ratio = 1.0;
    arc.pen = kGridPen;
    arc.lineType = kGridLineType;
    arc.guidField = tie;
    table.CreateHostElem(kFirstRecord);
}

// The structural axis: its tag object, a leader when it begins with an arc, and a line or arc per segment.
void CreateStructuralAxis(ElemTable& table, const GridAxesRequest& request, const HostGuid& tie, const CXString& tag,
                          const geo::CurveEvaluator& curve) {
    // The curve must have at least two points, which ImportGridAxes checks before calling.
    const Vec3 p0 = curve.Points.At(0), p1 = curve.Points.At(1);
    // For a straight start the leader points away from the axis: p0 (0,0) and p1 (5,0) give
    // (-1,0), so the tag stands before the start, on the axis's own line.
    Vec3 head = p0, leader = geo::Normalized(p0 - p1);
    const geo::CurveArc* firstArc = curve.Arcs.GetCount() > 0 ? &curve.Arcs.At(0) : nullptr;
    Vec3 centre;
    // The leader is bent only if the first arc covers exactly the first segment and has a centre;
    // otherwise the straight values above stay in force.
    if (firstArc && firstArc->From == 0 && firstArc->To == 1 && math::ArcCenter(p0, p1, firstArc->Angle, centre)) {
        // The leader stands at right angles to the radius at p0. With centre (0,0) and p0 (1,0),
        // radial is (-1,0) and the leader (0,-1), which leads backwards from an arc running
        // counter-clockwise. The tag then moves to the far end of the extra line.
        const Vec3 radial = centre - p0;
        leader = geo::Normalized(Vec3(-radial.y, radial.x, 0));
        head = p0 + leader * kArcLeaderLength;
        CreateLine(table, request, tie, head, p0);
    }
    // The tag is turned to the X axis whatever the direction of the axis, so its text stays level.
    // If its record cannot be prepared, the segments below are still drawn.
    if (PrepareObject(table, request, tie, head + leader * kMarkOffset, geo::kXAxis)) {
        table.GetHostElem(kFirstRecord)->object.attr[0] = kGridPen;
        SetText(table, kParamMark, tag.GetText());
        SetNumber(table, kParamUnderline, 1.0);
        table.CreateHostElem(kFirstRecord);
    }
    // A cursor over the arcs, moved on only when an arc covers the current segment, so it relies
    // on arcs listed in segment order. With four points and one arc from 1 to 2, segment 0 is a
    // line, segment 1 the arc, and segment 2 a line again because the cursor has passed the last
    // arc.
    int32_t arcNumber = 0;
    for (int32_t k = 0; k + 1 < curve.Points.GetCount(); ++k) {
        const Vec3 start = curve.Points.At(k), end = curve.Points.At(k + 1);
        const geo::CurveArc* arc = arcNumber < curve.Arcs.GetCount() ? &curve.Arcs.At(arcNumber) : nullptr;
        const bool covers = arc && arc->From == k && arc->To == k + 1;
        if (covers)
            ++arcNumber;
        Vec3 arcCentre;
        // An arc whose centre cannot be computed is drawn as its chord, so the axis keeps no gap
        // there.
        if (covers && math::ArcCenter(start, end, arc->Angle, arcCentre))
            CreateArc(table, request, tie, start, end, arc->Angle, arcCentre);
        else
            CreateLine(table, request, tie, start, end);
    }
}

// The grid's grouping element that an earlier import of the same grid made, found by the GlobalId kept with it.
bool FindImportedGrid(const char* globalId) {
    const int32_t count = GetElemCountOfType(kTypeGroup);
    ElemTable table(1);
    // Without a GlobalId there is nothing to recognise the grid by, so it counts as not yet
    // imported.
    if (table.Count() < 1 || !globalId[0])
        return false;
    // Host element indexes run from 1 to count inclusive. The buffer is declared inside the loop
    // so that the id of one group cannot be compared again for the next.
    for (int32_t index = 1; index <= count; ++index) {
        table.ReleaseRecord(kFirstRecord);
        table.ClearRecord(kFirstRecord);
        table.SetTypeId(kFirstRecord, kTypeGroup);
        table.SetElemIndex(kFirstRecord, index);
        char stored[kGlobalIdBuffer] = {};
        if (table.FetchElem(kFirstRecord) && table.ReadUserDataHeader(kFirstRecord, stored, nullptr) && std::strcmp(stored, globalId) == 0)
            return true;
    }
    return false;
}

// The grid-marker part of a project whose library holds neither of the host's grid parts (a file from elsewhere
// opened in a project without the sender's library): the add-on files a part of its own in its library folder,
// under the standard part's name and derived from the host's grid-marker type, with the marker parameters at the
// defaults of the host's part. The grid export then finds it by that name and reads its markers as the host's,
// and the next import reuses it. 0 when the part cannot be made.
int32_t CreateGridMarkerPart() {
    ElemTable table(1);
    if (table.Count() < 1)
        return 0;
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kTypeObject);
    if (!table.SetElemType(kFirstRecord, kTypeObject, true))
        return 0;
    libparts::LibPartDescriptor params;
    // These names must stay the ones CreateMarker writes, or its values find no parameter. The
    // leading :: reaches the global type codes, since the grid constants use some of the same
    // spellings, such as kParamLength, for parameter names. The extension is not written by
    // CreateMarker and keeps its 0.0.
    params.Add(libparts::CXParam(kParamTag, "Axis tag", "A", ::kParamText, false, false));
    params.Add(libparts::CXParam(kParamType, "Line or Arc", kTypeLineText, ::kParamText, false, false));
    params.Add(libparts::CXParam(kParamLength, "Length", "1.0", ::kParamLength, false, false));
    params.Add(libparts::CXParam(kParamRadius, "Radius", "0.0", ::kParamLength, false, false));
    params.Add(libparts::CXParam(kParamAngle, "Arc angle", "0.0", ::kParamAngle, false, false));
    params.Add(libparts::CXParam(kParamExtension, "Extension", "0.0", ::kParamLength, false, false));
    params.Add(libparts::CXParam(kParamStaggering, "Staggering", "0.0", ::kParamLength, false, false));
    params.Add(libparts::CXParam(kParamStaggerDist, "Stagger distance", "0.0", ::kParamLength, false, false));
    libparts::ScriptChunkList script2D, script3D;
    // The script spells out the parameter it prints, so renaming that parameter means changing
    // this text as well.
    script2D.Append("! The tag at the marker's head.\nHOTSPOT2 0, 0\nTEXT2 0, 0, QV_MarkerText_1\n");
    script3D.Append("! A grid axis has no body.\n");
    // A result other than 0 means that no part was made. The index is read back from the same
    // record afterwards, and ImportGrid takes 0 as a failure.
    if (libparts::Do_LibObjectFromCStr(table, kFirstRecord, libparts::kKindObject, libparts::kGridMarkerPartName, script2D,
                                       script3D, libparts::kGridMarkerTypeUnId, &params, nullptr, kGridPartIfcText,
                                       false) != 0)
        return 0;
    return table.GetLibIndex(kFirstRecord);
}

// An axis with no tag, or a tag without text, yields an empty string and is still imported.
CXString TagOf(const IfcGridAxis_Hnd& axis) {
    const IfcLabel tag = axis.GetAxisTag();
    return tag.IsSet() == kIfcTrue && tag.GetText() ? CXString(tag.GetText()) : CXString();
}

// The depth of grid placements being resolved: a grid placed by a grid placement is followed only so far.
int32_t gPlacementDepth = 0;

// Counts one level of nesting for as long as the object lives, so each early return of
// GridIntersectionPoint gives its level back. Copying is forbidden because a copy would count down
// without having counted up. The limit also ends a file's circular chain, where a grid is placed
// on an intersection of its own axes.
class PlacementDepth {
public:
    PlacementDepth() { ++gPlacementDepth; }
    ~PlacementDepth() { --gPlacementDepth; }
    PlacementDepth(const PlacementDepth&) = delete;
    PlacementDepth& operator=(const PlacementDepth&) = delete;
    bool TooDeep() const { return gPlacementDepth > kMaxGridPlacementDepth; }
};

// An axis curve read in its own sense in file units: polylines and trimmed curves only.
bool ReadAxisCurve(const IfcGridAxis_Hnd& axis, geo::CurveEvaluator& curve) {
    // A curve of another type is not read, leaves the evaluator without points and so fails the
    // count below.
    const IfcCurve_Hnd shape = axis.GetAxisCurve();
    if (IsIfcPolyline(shape) || IsIfcTrimmedCurve(shape))
        geo::ReadBoundedCurve(curve, shape, 0, true);
    return curve.Points.GetCount() >= 2;
}

// The sweep of segment i: that of the curve's first arc record when it covers exactly that segment.
double SegmentSweep(const geo::CurveEvaluator& curve, int32_t i) {
    // A result of 0 means straight. If the first arc runs from 0 to 1, segment 0 gets its angle
    // and segment 1 gets 0.
    if (curve.Arcs.GetCount() == 0)
        return 0.0;
    const geo::CurveArc& arc = curve.Arcs.At(0);
    return arc.From == i && arc.To == i + 1 ? arc.Angle : 0.0;
}

// PointOnArc expects a counter-clockwise arc, so a clockwise one is passed with its ends
// exchanged: from (0,1) to (1,0) is tested as from (1,0) to (0,1), which is the same set of
// points.
bool OnArcSegment(const Vec3& start, const Vec3& end, double sweep, const Vec3& centre, const Vec3& point) {
    return sweep > 0 ? PointOnArc(start, centre, end, point) : PointOnArc(end, centre, start, point);
}

// The offset intersection of a straight segment and an arc segment of the two curves; false when they do not
// meet. firstIsArc tells which of the two the first curve gave.
bool LineArcPoint(const Vec3& lineStart, const Vec3& lineEnd, const Vec3& arcStart, const Vec3& arcEnd, double sweep,
                  bool firstIsArc, const double offsets[3], Vec3& result, Vec3& firstDirection) {
    Vec3 centre;
    if (!math::ArcCenter(arcStart, arcEnd, sweep, centre))
        return false;
    Vec3 points[2];
    if (!geo::LineCircleIntersect(centre, lineStart, (arcStart - centre).Length(), lineEnd, &points[0], &points[1]))
        return false;
    // The circle can be crossed twice, so each candidate must lie on both the segment and the arc.
    // For the line (0,0) to (2,0) and a unit circle about (0,0) the candidates are (1,0) and
    // (-1,0), and the second is off the segment. The first candidate to pass decides the result,
    // even if its offsets then cannot be applied.
    for (const Vec3& g : points) {
        if (!PointOnSegment(lineEnd, lineStart, g) || !OnArcSegment(arcStart, arcEnd, sweep, centre, g))
            continue;
        // The arc is replaced by its tangent at the crossing, pointing counter-clockwise: centre
        // (0,0) and g (1,0) give (0,1). Offsets are thus measured from a straight line.
        const Vec3 tangent = geo::Normalized(Vec3((centre - g).y, -(centre - g).x, 0));
        const Vec3 along = geo::Normalized(lineEnd - lineStart);
        // offsets[0] belongs to the first axis and offsets[1] to the second, so the directions
        // must go back into axis order here, although the parameters come in line, arc order.
        firstDirection = firstIsArc ? tangent : along;
        return OffsetAxesIntersection(result, offsets, g, firstDirection, firstIsArc ? along : tangent);
    }
    return false;
}

// The offset intersection of two arc segments of the two curves: the first point where their circles cross that
// lies on both arcs; false when they do not meet (concentric arcs, as the rings of a radial grid, never do).
bool ArcArcPoint(const Vec3& firstStart, const Vec3& firstEnd, double firstSweep, const Vec3& secondStart,
                 const Vec3& secondEnd, double secondSweep, const double offsets[3], Vec3& result,
                 Vec3& firstDirection) {
    Vec3 firstCentre, secondCentre;
    if (!math::ArcCenter(firstStart, firstEnd, firstSweep, firstCentre) ||
        !math::ArcCenter(secondStart, secondEnd, secondSweep, secondCentre))
        return false;
    Vec3 points[2];
    if (!geo::CirclesIntersect(firstCentre, secondCentre, (firstStart - firstCentre).Length(),
                               (secondStart - secondCentre).Length(), &points[0], &points[1]))
        return false;
    // Each crossing of the full circles is tested against both sweeps, because the circles may
    // cross where one of the arcs does not reach.
    for (const Vec3& g : points) {
        if (!OnArcSegment(firstStart, firstEnd, firstSweep, firstCentre, g) ||
            !OnArcSegment(secondStart, secondEnd, secondSweep, secondCentre, g))
            continue;
        firstDirection = geo::Normalized(Vec3((firstCentre - g).y, -(firstCentre - g).x, 0));
        const Vec3 secondDirection = geo::Normalized(Vec3((secondCentre - g).y, -(secondCentre - g).x, 0));
        return OffsetAxesIntersection(result, offsets, g, firstDirection, secondDirection);
    }
    return false;
}

} // namespace

// Only logs the failure, with the STEP number of the grid; whether the import goes on is up to the
// caller.
void ReportGridCreationFailed(const IfcAnyHandle& grid) {
    IFCXString error;
    error.AppendError(kErrGridCreation);
    gMessageLog.AppendFormatText(error, int32_t(grid.GetStepId()));
}

// Picks the story at or just below z. On false, story and level are left as the caller set them,
// so both need a value beforehand.
bool FindStoryForLevel(double z, int16_t& story, double& level) {
    bool found = false;
    GUID guid;
    // Going down from story 0, the first level not above z is the nearest one, so the search stops
    // there. A missing story ends the walk.
    for (int32_t index = 0; index >= kLowestStory; --index) {
        if (!GetStoryGuidByIndex(index, &guid) || IsNullGuid(guid))
            break;
        const double at = GetStoryLevel(int16_t(index));
        if (at < z + kGridTolerance) {
            story = int16_t(index);
            level = at;
            found = true;
            break;
        }
    }
    // Going up, each level not above z replaces the last, so the highest wins. With levels 0, 3
    // and 6 and z 3.2, the first loop finds story 0, this one moves to story 1 at level 3, and
    // story 2 is too high. The tolerance lets a grid lying a hair under its story still count as
    // on it.
    for (int32_t index = 1; index <= kHighestStory; ++index) {
        if (!GetStoryGuidByIndex(index, &guid) || IsNullGuid(guid))
            break;
        const double at = GetStoryLevel(int16_t(index));
        if (at < z + kGridTolerance) {
            story = int16_t(index);
            level = at;
            found = true;
        }
    }
    return found;
}

// False means only that the handle is no IfcGrid. A grid that was found already or could not be
// made still answers true, with failures reported to the log.
bool ImportGrid(const IfcAnyHandle& handle, CXIfcImporter& importer) {
    if (!IsIfcGrid(handle))
        return false;
    const IfcGrid_Hnd grid(handle.GetInstanceId());
    char globalId[kGlobalIdBuffer] = {};
    int32_t stepNumber = 0;
    GetGlobalIdText(grid, &stepNumber, globalId, kGlobalIdBuffer);
    // Importing a file again into the project it made leaves its grids as they are.
    if (FindImportedGrid(globalId))
        return true;

    geo::LocalTran gridTran;
    geo::GetProductLocalTran(gridTran, grid.GetObjectPlacement(), CXAnyHandle::lengthFactor);
    GridAxesRequest request;
    request.grid = grid;
    request.layer = kGridLayer;
    double level = 0;
    // Heights become relative to the story found: a grid at 3.2 on a story at 3.0 keeps 0.2.
    // Without a story the height stays as it was. Touch() follows because origin is written
    // directly, and must come before the transform is used.
    if (FindStoryForLevel(gridTran.origin.z, request.story, level)) {
        gridTran.origin.z -= level;
        gridTran.Touch();
    }
    // The parts are tried in order of preference: the grid marker, the structural grid part, then
    // a marker part made on the spot. The flag standard records which kind was found, and
    // ImportGridAxes chooses by it between one marker per axis and a group of drawn elements.
    request.libIndex = FindGridPart(libparts::kGridMarkerPartUnId, libparts::kGridMarkerPartName);
    request.standard = request.libIndex > 0;
    if (!request.standard)
        request.libIndex = FindGridPart(libparts::kStructuralGridPartUnId, libparts::kStructuralGridPartName);
    if (request.libIndex <= 0) {
        request.libIndex = CreateGridMarkerPart();
        request.standard = request.libIndex > 0;
    }
    if (request.libIndex <= 0) {
        ReportGridCreationFailed(grid);
        importer.NoteSkipped(grid, true, "the library holds neither the grid marker nor the structural grid part");
        return true;
    }
    ElemTable table(1);
    // The group must exist before any axis, since the markers and axis groups refer to its guid.
    // If it cannot be made, no axes are imported.
    const bool made = CreateGroupElement(table, request, HostGuid{}, globalId, stepNumber);
    importer.LogCreatedElement(!made, table, kFirstRecord);
    if (!made) {
        ReportGridCreationFailed(grid);
        return true;
    }
    request.gridGuid = *table.GetGuid(kFirstRecord);
    ImportGridAxes(grid.GetUAxes(), gridTran, request);
    ImportGridAxes(grid.GetVAxes(), gridTran, request);
    ImportGridAxes(grid.GetWAxes(), gridTran, request);
    return true;
}

int32_t ImportGridAxes(const IfcTypedAggregate<IfcGridAxis_Hnd>& axes, const geo::LocalTran& gridTran,
                       const GridAxesRequest& request) {
    ElemTable table(1);
    if (table.Count() < 1)
        return 0;
    const int32_t count = axes.GetMemberCount();
    for (int32_t k = 0; k < count; ++k) {
        const IfcGridAxis_Hnd axis = axes.GetAt(k);
        if (!axis.IsValid())
            continue;
        const CXString tag = TagOf(axis);
        // Only an explicit false reverses the curve; any other value, including one that is not
        // set, reads it as it stands.
        const bool sameSense = axis.GetSameSense().GetCode() != kIfcFalse;
        geo::CurveEvaluator curve(geo::kCurvePolygon, CXAnyHandle::lengthFactor);
        geo::ReadBoundedCurve(curve, axis.GetAxisCurve(), 0, sameSense);
        // The curve is checked before anything is made, so that an axis without one leaves nothing behind.
        if (curve.Points.GetCount() < 2)
            continue;
        // The points are already in host metres, like gridTran, so they can be moved straight into
        // story coordinates.
        curve.Transform(gridTran);
        if (request.standard) {
            CreateMarker(table, request, tag, curve.Points.At(0), curve.Points.At(1), SegmentSweep(curve, 0));
            continue;
        }
        // Without its group the axis would have nothing to tie its lines and arcs to, so the rest
        // of this list is given up.
        if (!CreateGroupElement(table, request, request.gridGuid, nullptr, 0)) {
            ReportGridCreationFailed(request.grid);
            return 0;
        }
        // The guid is copied out at once because CreateStructuralAxis reuses this same record and
        // clears it for its first element.
        const HostGuid axisGuid = *table.GetGuid(kFirstRecord);
        CreateStructuralAxis(table, request, axisGuid, tag, curve);
    }
    return 0;
}

// ---- grid placements ----------------------------------------------------------------------------------------

bool OffsetAxesIntersection(Vec3& out, const double offsets[3], const Vec3& point, const Vec3& first,
                            const Vec3& second) {
    const Vec3 lift(0, 0, offsets[2]);
    // Without a sideways offset the point is only lifted by the third one. The directions are not
    // looked at, so even parallel ones succeed here.
    if (std::hypot(offsets[0], offsets[1]) < kGridTolerance) {
        out = point + lift;
        return true;
    }
    const Vec3 t = geo::Normalized(first), o = geo::Normalized(second);
    if (math::Cross(t, o).Length() < kGridTolerance)
        return false;
    // The normals point to the left of each direction, so a positive offset moves an axis to its
    // left. With directions (1,0) and (0,1) crossing at (0,0) and offsets 0.5 and 0.25, the lines
    // move to y = 0.5 and x = -0.25 and meet at (-0.25, 0.5).
    const Vec3 nt(-t.y, t.x, 0), no(-o.y, o.x, 0);
    Vec3 crossing;
    if (!geo::LineLineIntersect(point + nt * offsets[0], t, point + no * offsets[1], o, &crossing))
        return false;
    out = crossing + lift;
    return true;
}

bool GetGridTransformOfAxis(const IfcGridAxis_Hnd& axis, geo::LocalTran& transform) {
    CXIfcImporter* importer = CXIfcImporter::Get();
    if (!importer || !axis.IsValid())
        return false;
    // The axis holds no transform itself, so its grid is searched for by STEP number through the
    // lists of each grid. On false, transform is unchanged.
    const int64_t stepId = axis.GetStepId();
    for (IfcTypedIterator<IfcGrid_Hnd> it(importer->grids); it.IsValid(); it.Next()) {
        const IfcGrid_Hnd grid = it.Current();
        for (const IfcTypedAggregate<IfcGridAxis_Hnd>& list : {grid.GetUAxes(), grid.GetVAxes(), grid.GetWAxes()}) {
            const int32_t n = list.GetMemberCount();
            for (int32_t k = 0; k < n; ++k)
                if (list.GetAt(k).GetStepId() == stepId) {
                    // No length factor is passed here, which matches the factor 1.0 with which
                    // VirtualGridIntersectionPoint reads its curves. Changing one of them alone
                    // would mix units.
                    geo::LocalTranFromObjectPlacement(transform, grid.GetObjectPlacement());
                    return true;
                }
        }
    }
    return false;
}

bool VirtualGridIntersectionPoint(const IfcVirtualGridIntersection_Hnd& intersection, Vec3& point, Vec3* direction) {
    if (!intersection.IsValid())
        return false;
    const IfcTypedAggregate<IfcGridAxis_Hnd> axes = intersection.GetIntersectingAxes();
    const IfcTypedAggregate<IfcLengthMeasure> distances = intersection.GetOffsetDistances();
    const int32_t offsetCount = distances.GetMemberCount();
    if (axes.GetMemberCount() < 2 || offsetCount < 2)
        return false;
    double offsets[3] = {};
    // Two offsets are required and the third, the height, may be missing. Offsets without a value
    // count as 0.
    for (int32_t k = 0; k < 3 && k < offsetCount; ++k) {
        const IfcLengthMeasure value = distances[k];
        offsets[k] = value.IsSet() == kIfcTrue ? value.GetReal() : 0.0;
    }
    const IfcGridAxis_Hnd firstAxis = axes.GetAt(0), secondAxis = axes.GetAt(1);
    geo::LocalTran gridTran;
    // An axis that belongs to no listed grid is taken as lying in its own coordinates.
    if (!GetGridTransformOfAxis(firstAxis, gridTran))
        gridTran = geo::LocalTran();
    geo::CurveEvaluator first(geo::kCurvePolygon, 1.0), second(geo::kCurvePolygon, 1.0);
    if (!ReadAxisCurve(firstAxis, first) || !ReadAxisCurve(secondAxis, second))
        return false;
    // A curve of n points has n - 1 segments. The cap bounds the pairwise search below, and
    // segments beyond it are not tried.
    const int32_t firstSegments = std::min(first.Points.GetCount() - 1, kMaxAxisSegments);
    const int32_t secondSegments = std::min(second.Points.GetCount() - 1, kMaxAxisSegments);
    for (int32_t i = 0; i < firstSegments; ++i) {
        const Vec3 a0 = first.Points.At(i), a1 = first.Points.At(i + 1);
        const double sweepA = SegmentSweep(first, i);
        for (int32_t j = 0; j < secondSegments; ++j) {
            const Vec3 b0 = second.Points.At(j), b1 = second.Points.At(j + 1);
            const double sweepB = SegmentSweep(second, j);
            const bool arcA = std::fabs(sweepA) >= kGridTolerance, arcB = std::fabs(sweepB) >= kGridTolerance;
            Vec3 result, firstDirection;
            bool found = false;
            if (!arcA && !arcB) {
                Vec3 crossing;
                firstDirection = geo::Normalized(a1 - a0);
                // Two straight segments are intersected by point and direction. Unlike in the arc
                // cases, no PointOnSegment test follows.
                found = geo::LineLineIntersect(a0, a1 - a0, b0, b1 - b0, &crossing) &&
                        OffsetAxesIntersection(result, offsets, crossing, a1 - a0, b1 - b0);
            } else if (arcA != arcB) {
                found = arcA ? LineArcPoint(b0, b1, a0, a1, sweepA, true, offsets, result, firstDirection)
                             : LineArcPoint(a0, a1, b0, b1, sweepB, false, offsets, result, firstDirection);
            } else {
                // Two crossing arcs: an element placed where they cross keeps its place.
                found = ArcArcPoint(a0, a1, sweepA, b0, b1, sweepB, offsets, result, firstDirection);
            }
            if (!found)
                continue;
            // Everything up to here is in the grid's own system, so the offsets follow the grid
            // when it is turned. The first pair of segments that meets ends the search.
            point = gridTran.TransformPoint(result);
            if (direction)
                *direction = geo::Normalized(gridTran.TransformVector(firstDirection));
            return true;
        }
    }
    return false;
}

bool GridIntersectionPoint(const IfcAnyHandle& handle, Vec3& location, Vec3& axis, Vec3& refDirection) {
    PlacementDepth depth;
    if (depth.TooDeep() || !IsIfcGridPlacement(handle))
        return false;
    const IfcGridPlacement_Hnd placement = AsIfcGridPlacement(handle);
    const IfcVirtualGridIntersection_Hnd at = placement.GetPlacementLocation();
    if (!at.IsValid())
        return false;
    // The outputs are filled before the intersection is worked out, so a failure after this point
    // leaves them at the origin with the Z and X axes, while the returns above do not touch them.
    location = Vec3(0, 0, 0);
    axis = geo::kZAxis;
    refDirection = geo::kXAxis;
    Vec3 point, firstDirection = geo::kXAxis;
    if (!VirtualGridIntersectionPoint(at, point, &firstDirection))
        return false;
    location = point;
    // By default the element is turned along the first axis at the intersection.
    refDirection = firstDirection;
    const IfcVirtualGridIntersection_Hnd towards = placement.GetPlacementRefDirection();
    Vec3 target;
    // A second intersection, if it can be worked out, gives the direction instead: from (0,0)
    // towards (3,4) is (0.6, 0.8). Should both points coincide there is no direction to normalise,
    // and the X axis is used.
    if (towards.IsValid() && VirtualGridIntersectionPoint(towards, target, nullptr)) {
        const Vec3 along = target - location;
        refDirection = along.Length() < kGridTolerance ? geo::kXAxis : geo::Normalized(along);
    }
    return true;
}

} // namespace elements
