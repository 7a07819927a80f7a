// CXSpaceRelGeom: the boundary representation of one exported zone or of one element that touches a zone, with
// the limits of its face comparisons, its element's host type and index, its planar faces with one boundary
// record each, and its plan outline. The records, containers and boxes that travel with it are declared here too.
//
// Faces are built lazily from the body and can be released, so that only the zones and the element being
// compared hold face lists; face addresses stay valid while faces are appended (paged storage never moves).
#pragma once

#include "foundation/CXPagedArray.h"
#include "geometry/CXBrep.h"
#include "geometry/CXFace.h"
#include "geometry/Transforms.h"
#include "math/Vec3.h"
#include "zones/space_boundaries/SpaceBoundaryConstants.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace spacebound {

// A geometry's list of faces: a face never moves, so that its address stays valid while faces are appended, and
// the list holds only the faces it has (a paged list would hold a page of faces, and its spare elements, for every
// zone and element of the table). The faces a list is built with are made together in one block (Reserve); a
// face appended beyond them takes a block of its own. Blocks come from and go back to geo::FaceBlockCache, so
// that while the boundary pass runs the blocks of one geometry's dropped faces serve the next geometry's.
class CXFaceList {
public:
    CXFaceList() = default;
    CXFaceList(const CXFaceList& other) { *this = other; }
    CXFaceList& operator=(const CXFaceList& other);
    ~CXFaceList() { Clear(); }

    int32_t GetCount() const { return static_cast<int32_t>(faces_.size()); }
    // Face i, 0 <= i < GetCount().
    geo::CXFace3D& At(int32_t i) { return *faces_[static_cast<size_t>(i)]; }
    const geo::CXFace3D& At(int32_t i) const { return *faces_[static_cast<size_t>(i)]; }
    // Appends an empty face, or a copy of face, and answers it.
    geo::CXFace3D& Append();
    geo::CXFace3D& Push(const geo::CXFace3D& face);
    // Makes the next n faces appended in one block (the room left by an earlier call is given up unused).
    void Reserve(int32_t n);
    void Clear();

private:
    // n faces made in one block; throws std::bad_alloc as new does when there is no block.
    struct Block {
        geo::CXFace3D* faces = nullptr;
        int32_t count = 0;
    };
    static Block MakeBlock(int32_t n);
    static void FreeBlock(const Block& block);
    // Keeps a new block: most lists have one, held here without a list of blocks.
    void KeepBlock(const Block& block);

    std::vector<geo::CXFace3D*> faces_;
    // The blocks the faces live in (the first, then the others), and the faces of the last Reserve not
    // appended yet.
    Block first_;
    std::vector<Block> blocks_;
    geo::CXFace3D* room_ = nullptr;
    int32_t roomLeft_ = 0;
};

// The pieces one face operation cuts a face into: one or a few, so a page holds few (every face of a page is made,
// with its lists, when the page is).
class CXPieceList : public CXPagedArray<geo::CXFace3D> {
public:
    CXPieceList()
        : CXPagedArray(kPiecePageSize, cxpaged::kLevel1FanOut, cxpaged::kLevel2FanOut, cxpaged::kLevel3FanOut) {}
};

// A host element named by type and index (index 0: no element).
struct CXElemRef {
    int32_t type = 0;
    int32_t index = 0;
};

// What bounds a zone at one face. The IFC product of the bounding element is looked up by its GUID when the
// boundary is written, so the record keeps only the host reference.
struct CXBoundaryRec {
    int32_t elemType = 0;       // 17 when the face was assigned to another zone
    int32_t elemIndex = 0;      // 0: the face is not assigned
    int32_t linkedSpace = -1;   // geometry-table index of the zone whose face lies opposite
    int32_t linkedFace = -1;    // that face's index in the other zone
    int32_t state = kStateUndecided;
    bool curved = false;        // assigned through a curved wall
    bool written = false;       // a virtual boundary has been written for this face
};

struct CXOutlinePoint {
    Vec3 point;
    double arcAngle = 0.0;      // signed central angle of the segment starting here; 0 straight
};

struct CXElemBox {
    int32_t type = 0;
    int32_t index = 0;
    Vec3 min;
    Vec3 max;
};

// A plan polygon as the host gives it: points 1-based (entry 0 unused), the closing point repeated at each
// contour end, contour end indices (ends[0] = 0), and the arcs by first point and central angle.
struct CXOutlinePolygon {
    std::vector<Vec3> points;
    std::vector<int32_t> ends;
    std::vector<int32_t> arcBegins;
    std::vector<double> arcAngles;
};

class CXSpaceRelGeom : public geo::CXBrep {
public:
    CXSpaceRelGeom();
    CXSpaceRelGeom(double angle, double distance1, double distance2);
    CXSpaceRelGeom(const CXSpaceRelGeom& other);
    CXSpaceRelGeom& operator=(const CXSpaceRelGeom& other);
    ~CXSpaceRelGeom() override;

    // An angle outside [-pi/2, pi/2] is clamped to it; a distance below 0.00001 becomes 0.00001.
    void SetLimits(double angle, double distance1, double distance2);

    // ---- Faces ----
    bool BuildFaces();
    // The number of faces BuildFaces makes, and face i as it makes it, into a new face (loopList is scratch):
    // for a step that looks at a few faces of a geometry whose faces are not built.
    int32_t GetBodyFaceCount() const { return faceStarts.GetCount(); }
    void BuildFace(int32_t i, geo::CXFace3D& face, geo::IndexList& loopList) const;
    // Asked for every face pair the passes compare: the built case answers here, without a call.
    int32_t GetFaceCount() {
        if (!facesBuilt)
            BuildFaces();
        return faces.GetCount();
    }
    bool GetFaceAt(int32_t i, geo::CXFace3D** out) {
        if (i < 0 || i >= GetFaceCount())
            return false;
        *out = &faces.At(i);
        return true;
    }
    bool GetFace(int32_t i, geo::CXFace3D** out) { return out != nullptr && GetFaceAt(i, out); }
    // Only while the faces are built.
    bool AddFace(const geo::CXFace3D& face, int32_t* outIndex);
    bool SetFace(int32_t i, const geo::CXFace3D& face);
    bool ReleaseFaces();
    // Frees the body, the faces, the boundary records and the outline; the element type and index stay.
    void ReleaseGeometry();

    // ---- Records ----
    bool InitRecords();
    bool SetFaceElement(int32_t i, const CXElemRef& element);
    bool LinkFace(int32_t i, int32_t space, int32_t face);
    bool CopyFaceElement(int32_t i, int32_t j);
    void SetWritten(int32_t i, bool value);

    // ---- Outline ----
    // Walls and zones only: the first contour of the polygon as outline points, arcs marked.
    bool ReadOutline(int32_t type, const CXOutlinePolygon* polygon);

    double angle = kUnsetAngle;
    double distance1 = kMinDistance;
    double distance2 = kMinDistance;
    uint32_t elemType = 0;
    uint32_t elemIndex = 0;
    // Every zone of the table keeps its records through the pass: pages of a zone's faces rather than of 32.
    CXPagedArray<CXBoundaryRec> records{kRecordPageSize, 16, 256, 2048};
    bool facesBuilt = false;
    CXFaceList faces;
    // A plan outline has a few points (a wall's or a zone's contour), and every wall and zone of the table
    // keeps one through the pass: small pages and index tables.
    CXPagedArray<CXOutlinePoint> outline{kOutlinePageSize, 16, 256, 2048};
    bool hasArcs = false;
};

using CXElemBoxList = CXPagedArray<CXElemBox>;

// One geometry per box-list entry, same index. Each geometry is a block of its own, so that one the pass is done
// with can be given back whole (Drop) while the others stay where they are. An index without a geometry (past the
// end, or dropped) answers a scratch geometry, reset to the default limits first.
class CXSpaceRelGeomTable {
public:
    CXSpaceRelGeomTable() = default;
    CXSpaceRelGeomTable(const CXSpaceRelGeomTable&) = delete;
    CXSpaceRelGeomTable& operator=(const CXSpaceRelGeomTable&) = delete;
    ~CXSpaceRelGeomTable();

    int32_t GetCount() const { return entries_.GetCount(); }
    CXSpaceRelGeom& At(int32_t i) {
        CXSpaceRelGeom* geometry = Entry(i);
        return geometry ? *geometry : Scratch();
    }
    const CXSpaceRelGeom& At(int32_t i) const {
        const CXSpaceRelGeom* geometry = Entry(i);
        return geometry ? *geometry : Scratch();
    }
    // True while entry i holds its geometry.
    bool Holds(int32_t i) const { return Entry(i) != nullptr; }

    // Appends a copy of geometry and answers it.
    CXSpaceRelGeom& Push(const CXSpaceRelGeom& geometry);
    // Appends an empty geometry of the given limits and answers it, to be filled in its place (a geometry filled
    // elsewhere and pushed would be copied whole). DropLast takes back the last entry, freeing its geometry.
    CXSpaceRelGeom& Append(double angle, double distance1, double distance2);
    void DropLast();
    // Frees geometry i whole; the entry stays, without a geometry.
    void Drop(int32_t i);

private:
    CXSpaceRelGeom* Entry(int32_t i) const {
        return static_cast<uint32_t>(i) < static_cast<uint32_t>(entries_.GetCount()) ? entries_.At(i) : nullptr;
    }
    CXSpaceRelGeom& Scratch() const;
    // Takes the new entry into the table; the scratch entry when the table cannot grow.
    CXSpaceRelGeom& Keep(std::unique_ptr<CXSpaceRelGeom> made);

    CXPagedArray<CXSpaceRelGeom*> entries_;
    mutable CXSpaceRelGeom scratch_;
};

// One list per collected zone: the zone's own index first, then the indices of the elements touching it.
using CXIndexList = CXPagedArray<int32_t>;
using CXIndexListTable = CXPagedArray<CXIndexList>;

// Registers an element for a zone: an entry of the same type and index is reused, otherwise box and geometry
// are appended; the entry's index goes into the zone's list. False when a container is missing.
bool AddRelatedElement(const CXElemBox& box, const CXSpaceRelGeom& geometry, CXElemBoxList* boxes,
                       CXSpaceRelGeomTable* table, CXIndexList* zoneList);

} // namespace spacebound
