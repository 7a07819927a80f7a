// Grid export: the grid markers of a story (or its structural-grid tags with their lines and arcs) become
// IfcGrid entities with their IfcGridAxis lists, contained in the story; the intersections of their axes are
// kept while the story is exported, so that a column standing on one gets an IfcGridPlacement.
//
// Notation: a record is one axis, a segment from start to end, or for kind 2 an arc that runs counter-clockwise
// from start to end about its centre (host metres, story coordinates). Records whose sources share a grouping
// key (the host's 'GMGR' answer for their GUID field) form one grid, in whatever order they come; within a grid
// the records of the first record's kind are its U axes, the others its V axes.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcCurve.h"
#include "binding/generated/entities/IfcGridAxis.h"
#include "binding/generated/entities/IfcGridPlacement.h"
#include "binding/generated/entities/IfcProduct.h"
#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "geometry/Transforms.h"
#include "hostkit/HostApi.h"
#include "math/Vec3.h"

#include <cstdint>
#include <vector>

class CXIfcExporter;

namespace elements {

struct GridExportRecord {
    CXString tag;
    int16_t kind = 0;                  // grid::kFamilyU, grid::kFamilyV or grid::kArcAxis
    hostkit::HostGuid guidField{};     // of the source element
    hostkit::HostGuid key{};           // the grouping key of guidField
    Vec3 start, end, centre;           // the centre for arcs only
    IfcGridAxis_Hnd axis;              // once written
    geo::LocalTran gridTran;           // under which the axis was written

    // The axis curve in the grid's system, in IFC length units: a polyline, or a trimmed circle for an arc.
    IfcCurve_Hnd MakeAxisCurve(CXIfcExporter& exporter, const geo::LocalTran& grid) const;
};

// One intersection of two axes of a grid.
struct GridAxisRecord {
    Vec3 point;
    Vec3 firstDirection, secondDirection;   // unit directions at the point (an arc's tangent)
    Vec3 centre;                            // of the arc, for a line-arc intersection
    IfcGridAxis_Hnd first, second;
    int32_t flag = 0;                       // 1 line-arc, 0 two straight axes
};

class GridIntersectionList {
public:
    void CollectIntersections(const std::vector<hostkit::HostGuid>& keys, const std::vector<GridExportRecord>& records);
    // The grid placement of an element placed by the transform, when an intersection lies within the
    // tolerance of its origin; an empty handle otherwise.
    IfcGridPlacement_Hnd FindGridPlacement(CXIfcExporter& exporter, const geo::LocalTran& placement,
                                           double tolerance) const;
    int32_t Count() const { return items_.GetCount(); }
    const GridAxisRecord& At(int32_t i) const { return items_.At(i); }

private:
    void AddStraight(const GridExportRecord& a, const GridExportRecord& b);
    void AddLineArc(const GridExportRecord& line, const GridExportRecord& arc);
    CXPagedArray<GridAxisRecord> items_;
};

// The list of the story being exported (null outside a story's export).
GridIntersectionList* CurrentGridIntersections();

// Keeps the GlobalId of what was written for a grouping element (its grid or its group) with the grouping element,
// so that the next export writes the same one.
void KeepGroupingGlobalId(const hostkit::HostGuid& key, const IfcAnyHandle& written);

// Writes the grids of one story from the markers (or structural-grid tags) that the export saves by the export
// filter of the options; contained receives them.
void ExportGrid(CXIfcExporter& exporter, const IfcAnyHandle& storey, IfcTypedAggregate<IfcProduct_Hnd>& contained,
                int32_t storyIndex);
// Starts a story's intersection list (deleting one left over) and ends it.
void CreateGridHelper();
void FreeGridHelper();
IfcGridPlacement_Hnd CreateGridPlacement(CXIfcExporter& exporter, const geo::LocalTran& placement, double tolerance);

// The IfcGrid of each grouping key whose records have two kinds at least; then the intersections.
void CreateIfcGrids(std::vector<GridExportRecord>& records, CXIfcExporter& exporter, const IfcAnyHandle& storey,
                    IfcTypedAggregate<IfcProduct_Hnd>& contained);

// The steps of ExportGrid after the records were read: families of straight axes by their direction (those
// parallel to the grid's first axis, and the others), long arcs split in two, straight axes of grids with arcs
// made radial.
void MarkAxisFamilies(std::vector<GridExportRecord>& records);
std::vector<GridExportRecord> SplitLongArcs(const std::vector<GridExportRecord>& records);
void MarkRadialAxes(std::vector<GridExportRecord>& records);

// The standard grid part by its library identifier, else by its name; 0 when the library has neither.
int32_t FindGridPart(const char* unId, const char* name);

// Whether the point lies on the segment (within 1e-5), and on the arc running counter-clockwise from start to
// end about centre.
bool PointOnSegment(const Vec3& end, const Vec3& start, const Vec3& point);
bool PointOnArc(const Vec3& start, const Vec3& centre, const Vec3& end, const Vec3& point);

} // namespace elements
