// Wall connections. Export: one IfcRelConnectsPathElements per join of an exported wall with a wall exported
// before it, with both walls' connection types and the connection curve in each wall's own system. Import: the
// end of a straight wall that stops short of its partner is moved onto the meeting point of the two reference
// lines.
#pragma once

#include "binding/generated/entities/IfcWall.h"
#include "foundation/CXPagedArray.h"
#include "hostkit/Elements.h"
#include "math/Vec3.h"

#include <cstdint>
#include <string>
#include <vector>

class CXIfcExporter;
class CXProgressSpan;
class ElemTable;
enum class RecordIndex : int32_t;

namespace walls {

// IfcConnectionTypeEnum codes.
inline constexpr int32_t kConnectAtPath = 0;
inline constexpr int32_t kConnectAtStart = 1;
inline constexpr int32_t kConnectAtEnd = 2;

// The project offset by which the export moves the site (none when it is within kGeomTolerance): what turns a
// point read from the written placements back into the host's plan.
void PlacedProjectOffset(double* x, double* y);

// One item of the host's four connection lists of a wall: the other wall and whether the join is at the end
// of the wall whose end it names.
struct WallConnectionItem {
    hostkit::HostGuid other{};
    uint8_t atEnd = 0;
};

// The relating (this wall's) and related (other wall's) connection types of an item of list 1 to 4.
void ConnectionTypes(int32_t list, bool atEnd, int32_t* relating, int32_t* related);

// The wall's plan points (the host's polygon of the wall, or its footprint from the record when the host keeps
// none) and its four connection lists; false when the wall cannot be read.
bool ReadWallPolygonAndConnections(const hostkit::HostGuid& wall, CXPagedArray<Vec3>* points,
                                   CXPagedArray<WallConnectionItem>* lists[4]);

// Writes the wall's connections with walls already exported; the answer tells whether the host's wall data
// could be read.
bool ExportWallConnections(CXIfcExporter& exporter, ElemTable& table, RecordIndex index, const IfcWall_Hnd& wall);

// The gap closing of two imported straight walls A (a1, a2) and B (b1, b2), in plan. On true, the new lines
// are in the outputs (unchanged when nothing needs to move) with each wall's shift for its doors and windows;
// false when the walls cannot be joined (parallel apart, or a gap above kMaxGapToClose).
struct WallLine {
    Vec3 begin;
    Vec3 end;
    double shift = 0;   // how far the begin moved back along the wall (doors and windows keep their place)
    bool moved = false;
    bool drawnFromSection = false;  // the host sweeps its section along the line (DrawnFromSection)
};
bool CloseWallGap(WallLine& a, WallLine& b);

// Moves the host walls of the two imported IfcWalls as CloseWallGap says; true when nothing was left to do.
bool ConnectImportedWalls(const IfcWall_Hnd& relating, const IfcWall_Hnd& related);

// The plan of an imported straight wall's body as the file draws it, kept until the walls' joins are known: the
// host joins walls that meet and trims or lengthens their ends, which the file's bodies may not follow (a butt
// joint at an L corner, an end reaching into the wall it stands on).
struct ImportedWallPlan {
    hostkit::HostGuid guid{};
    std::string label;            // the product as the import's report names it
    Vec3 begin, end;              // the reference line, in the host's plan
    std::vector<Vec3> footprint;  // the body's outline in the host's plan (straight sides)
};
// Kept for the check after the connections of the run (the list is the run's: a new run empties it).
void NoteImportedWallPlan(ImportedWallPlan plan);
// The walls whose bodies the host's joins give other ends or another plan than the file's, each named on a
// warning line with both; the list of noted walls is emptied. `progress` (may be null) follows the walls.
void ReportJoinedWallPlans(const CXProgressSpan* progress = nullptr);

// Joins the imported walls of every IfcRelConnectsPathElements of the list whose two elements are IfcWalls
// (ConnectImportedWalls; the relation's connection types are not looked at). Every pair is handled; the answer
// is false when any pair could not be joined, true when all were (or there was none). The walls whose bodies
// the host's joins then change are reported (ReportJoinedWallPlans). `progress` (may be null) moves through its
// first half by relation, its second by wall compared.
bool ImportWallConnections(const IfcTypedAggregate<IfcRelConnectsElements_Hnd>& relations,
                           CXProgressSpan* progress = nullptr);

} // namespace walls
