// Grid import: an IfcGrid becomes host grid objects (one grid marker per axis, or with the structural-grid part
// a tag object with host lines and arcs per axis), tied together by grouping elements (type 28) and GUID fields
// in the form the grid export reads back; and an IfcGridPlacement becomes the point and direction that its
// virtual grid intersections stand for.
//
// Notation: T is the grid's placement in host metres with its height taken relative to the grid's story; an
// axis curve is read in host metres and mapped through T. Offsets (d1, d2, d3) of a virtual intersection move
// the point d1 off the first axis and d2 off the second (each along its direction turned a quarter
// counter-clockwise), and d3 up.
#pragma once

#include "binding/IfcAnyHandle.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcGridAxis.h"
#include "binding/generated/entities/IfcVirtualGridIntersection.h"
#include "geometry/Transforms.h"
#include "hostkit/HostApi.h"
#include "math/Vec3.h"

#include <cstdint>

class CXIfcImporter;

namespace elements {

// What the axes of one grid are made with.
struct GridAxesRequest {
    hostkit::HostGuid gridGuid{};   // the grid's grouping element
    int16_t story = 0;
    int16_t layer = 1;
    int32_t libIndex = 0;           // the marker part, or the structural-grid part
    bool standard = true;           // grid markers; false: structural-grid tags with lines and arcs
    IfcAnyHandle grid;              // for messages
};

// The import of one IfcGrid; true when it was taken (made, or found from an earlier import of the same file).
bool ImportGrid(const IfcAnyHandle& grid, CXIfcImporter& importer);
// Makes the host elements of a list of axes; answers 0.
int32_t ImportGridAxes(const IfcTypedAggregate<IfcGridAxis_Hnd>& axes, const geo::LocalTran& gridTran,
                       const GridAxesRequest& request);

// The location and reference direction of an IfcGridPlacement, in file coordinates; axis becomes (0, 0, 1).
// True when the location intersection was found.
bool GridIntersectionPoint(const IfcAnyHandle& gridPlacement, Vec3& location, Vec3& axis, Vec3& refDirection);
bool VirtualGridIntersectionPoint(const IfcVirtualGridIntersection_Hnd& intersection, Vec3& point, Vec3* direction);
// The placement transform of the imported grid that holds the axis; false when none of the run does.
bool GetGridTransformOfAxis(const IfcGridAxis_Hnd& axis, geo::LocalTran& transform);
// The point moved off the two axes through it (directions first and second) by d1 and d2, and up by d3; false
// for parallel axes.
bool OffsetAxesIntersection(Vec3& out, const double offsets[3], const Vec3& point, const Vec3& first,
                            const Vec3& second);
// The highest story whose level lies below z (within 1e-5); false when there is none.
bool FindStoryForLevel(double z, int16_t& story, double& level);
void ReportGridCreationFailed(const IfcAnyHandle& grid);

} // namespace elements
