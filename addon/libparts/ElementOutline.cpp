// The footprint of the element held by a parameter list, from its record.
#include "libparts/ElementOutline.h"

#include "geometry/Intersections.h"
#include "hostlayer/HostLayer.h"
#include "libparts/LibPartConstants.h"
#include "shell/ElemParamList.h"
#include "shell/ElemTable.h"
#include "shell/ElementFootprint.h"

#include <cmath>

namespace libparts {

using hostkit::HostElemRecord;

namespace {

// Turns the first record of a parameter list into a flat footprint: points, contour ends, and arcs
// held as three parallel lists. Control takes one of three branches. A column is built from its
// section, a wall of a form other than 2 from its axis line and face offsets, while form 2 walls,
// slabs, roofs, meshes and zones are copied from the polygon blocks in the memo. The built
// branches fill slot 0 of points and ends themselves, so their corners are numbered from 1.
constexpr double kHalfPi = 1.5707963267948966;

void ClearLists(CXPagedArray<Vec3>& points, CXPagedArray<int32_t>& ends, CXPagedArray<double>& arcAngles,
           CXPagedArray<int32_t>& arcFirst, CXPagedArray<int32_t>& arcLast) {
    points.Clear();
    ends.Clear();
    arcAngles.Clear();
    arcFirst.Clear();
    arcLast.Clear();
}

// Entry k of the three lists describes one arc, so they have to grow together; pushing to one of
// them elsewhere would shift the angles against their end points.
void AddArc(CXPagedArray<double>& angles, CXPagedArray<int32_t>& first, CXPagedArray<int32_t>& last, double angle,
            int32_t from, int32_t to) {
    angles.Push(angle);
    first.Push(from);
    last.Push(to);
}

// A vector no longer than kDegenerateLength comes back as zero instead of being divided by almost
// nothing.
Vec3 Unit(const Vec3& v) {
    double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > kDegenerateLength ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 0};
}

} // namespace

bool ElementOutlinePolygon(const ElemParamList& list, CXPagedArray<Vec3>* points, CXPagedArray<int32_t>* ends,
                           CXPagedArray<double>* arcAngles, CXPagedArray<int32_t>* arcFirst,
                           CXPagedArray<int32_t>* arcLast) {
    if (!points || !ends || !arcAngles || !arcFirst || !arcLast)
        return false;
    ClearLists(*points, *ends, *arcAngles, *arcFirst, *arcLast);
    const ElemTable* table = list.Table();
    if (!table)
        return false;
    const HostElemRecord& e = *table->GetHostElem(kFirstRecord);
    const hostkit::HostElemMemo& memo = table->GetRecord(kFirstRecord)->memo;
    int32_t type = e.header.typeId;
    if (type == hostkit::kElemColumn) {
        // The section where the host builds the column's body.
        const ColumnSection c = ColumnSectionOf(e.column);
        const Vec3 u = c.along, v = c.across;
        const double hw = c.width / 2, hd = c.depth / 2;
        ends->Push(0);
        points->Push(Vec3{0, 0, 0});
        if (e.column.value[0] == 1) { // circular: four quarter arcs
            // The start point is pushed again as point 5, so the fourth quarter arc can run from 4
            // to 5 and ends becomes {0, 5}. The radius is half the width; the depth plays no part.
            for (const Vec3& d : {u, v, u * -1.0, v * -1.0, u})
                points->Push(c.centre + d * hw);
            for (int32_t k = 1; k <= 4; ++k)
                AddArc(*arcAngles, *arcFirst, *arcLast, kHalfPi, k, k + 1);
        } else {
            // Corner 1 is repeated as point 5 to close the contour, which makes the end pushed
            // below 6 - 1 = 5.
            points->Push(c.centre + u * hw + v * hd);
            points->Push(c.centre - u * hw + v * hd);
            points->Push(c.centre - u * hw - v * hd);
            points->Push(c.centre + u * hw - v * hd);
            points->Push(c.centre + u * hw + v * hd);
        }
        ends->Push(points->GetCount() - 1);
        return true;
    }
    if (type == hostkit::kElemWall && e.wall.form != 2) {
        const hostkit::HostWall& w = e.wall;
        Vec3 begin{w.begin[0], w.begin[1], 0}, end{w.end[0], w.end[1], 0};
        Vec3 d = Unit(end - begin);
        // The right-hand normal of the wall's line at each end: across a curved wall, the radial direction
        // away from the centre of a left turn, towards the centre of a right one.
        Vec3 nBegin{d.y, -d.x, 0}, nEnd = nBegin;
        Vec3 centre;
        // The host builds a trapezoidal wall straight, whatever its arc angle says.
        bool curved = w.form != 1 && std::fabs(w.arcAngle) > kGeoTolerance &&
                      geo::ArcCenter(begin, end, w.arcAngle, &centre);
        if (curved) {
            const double right = w.arcAngle > 0 ? 1.0 : -1.0;
            nBegin = Unit(begin - centre) * right;
            nEnd = Unit(end - centre) * right;
        }
        // The faces where the host builds the body: a side offset lies to the left, against the normal.
        const WallFaceOffsets atBegin = WallFacesAtBegin(w, w.thickness), atEnd = WallFacesAtEnd(w);
        // For a wall along +x the normal is (0, -1): a left offset of 0.2 puts g at y = 0.2, and a
        // right offset of -0.1 puts dPoint at y = -0.1.
        const Vec3 g = begin - nBegin * atBegin.left, dPoint = begin - nBegin * atBegin.right;
        const Vec3 f = end - nEnd * atEnd.left, ePoint = end - nEnd * atEnd.right;
        ends->Push(0);
        points->Push(Vec3{0, 0, 0});
        for (const Vec3& p : {g, f, ePoint, dPoint})
            points->Push(p);
        ends->Push(points->GetCount() - 1);
        if (curved) {
            // The points run g, f, ePoint, dPoint as 1 to 4. The second face is walked back from
            // end to begin, so its arc has the opposite sign.
            AddArc(*arcAngles, *arcFirst, *arcLast, w.arcAngle, 1, 2);
            AddArc(*arcAngles, *arcFirst, *arcLast, -w.arcAngle, 3, 4);
        }
        return true;
    }
    if (type != hostkit::kElemWall && type != hostkit::kElemSlab && type != hostkit::kElemRoof &&
        type != hostkit::kElemMesh && type != hostkit::kElemZone)
        return false;
    int32_t nPoints = 0, nContours = 0, nArcs = 0;
    switch (type) {
    case hostkit::kElemWall: nPoints = e.wall.poly.points, nContours = e.wall.poly.contours, nArcs = e.wall.poly.arcs; break;
    case hostkit::kElemSlab: nPoints = e.slab.poly.points, nContours = e.slab.poly.contours, nArcs = e.slab.poly.arcs; break;
    case hostkit::kElemRoof: nPoints = e.roof.poly.points, nContours = e.roof.poly.contours, nArcs = e.roof.poly.arcs; break;
    case hostkit::kElemMesh: nPoints = e.mesh.poly.points, nContours = e.mesh.poly.contours, nArcs = e.mesh.poly.arcs; break;
    default: nPoints = e.zone.poly.points, nContours = e.zone.poly.contours, nArcs = e.zone.poly.arcs; break;
    }
    hostkit::HostHandle coords = memo[hostkit::kMemoCoords], contourEnds = memo[hostkit::kMemoEnds];
    if (!coords || !*coords || !contourEnds || !*contourEnds || nPoints <= 0 || nContours <= 0)
        return false;
    // The stored counts are checked against the blocks they describe.
    int32_t havePoints = MemHandle::GetSize(coords) / int32_t(sizeof(hostkit::HostCoord));
    int32_t haveEnds = MemHandle::GetSize(contourEnds) / int32_t(sizeof(int32_t));
    hostkit::HostHandle arcs = memo[hostkit::kMemoArcs];
    // The arc block is optional: without it the polygon is taken as straight-edged, whereas absent
    // points or ends fail above.
    int32_t haveArcs = arcs && *arcs ? MemHandle::GetSize(arcs) / int32_t(sizeof(hostkit::HostPolyArc)) : 0;
    const auto* c = reinterpret_cast<const hostkit::HostCoord*>(*coords);
    // The bound is inclusive because slot 0 comes along: five points mean indices 0 to 5. The
    // contour ends below are copied the same way, but arcs have no such slot and stop before
    // nArcs.
    for (int32_t k = 0; k <= nPoints && k < havePoints; ++k)
        points->Push(Vec3{c[k].x, c[k].y, 0});
    const auto* en = reinterpret_cast<const int32_t*>(*contourEnds);
    for (int32_t k = 0; k <= nContours && k < haveEnds; ++k)
        ends->Push(en[k]);
    for (int32_t k = 0; k < nArcs && k < haveArcs; ++k) {
        const hostkit::HostPolyArc& a = reinterpret_cast<const hostkit::HostPolyArc*>(*arcs)[k];
        AddArc(*arcAngles, *arcFirst, *arcLast, a.angle, a.begin, a.end);
    }
    return points->GetCount() > 0;
}

} // namespace libparts
