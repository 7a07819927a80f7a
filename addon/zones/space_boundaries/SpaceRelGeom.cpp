/*
 * Turns the body of a zone or element into a list of planar faces, keeps one boundary record per
 * face index, and holds these geometries in a table that runs parallel to a box list. Faces are
 * made from the body on first demand and can be dropped and made again, while the records are
 * stored apart and outlive them. A face must be given an element before it can be linked to a face
 * of another zone. Face blocks are taken from and returned to a shared cache, and the table owns
 * each geometry through a pointer, so indices and addresses stay put as entries are added.
 */
#include "zones/space_boundaries/SpaceRelGeom.h"

#include "geometry/FaceBlockCache.h"
#include "geometry/GeoConstants.h"

#include <algorithm>
#include <new>

namespace spacebound {

CXFaceList& CXFaceList::operator=(const CXFaceList& other) {
    if (this == &other)
        return *this;
    // The old blocks go back first, so addresses of faces this list held before are no longer
    // valid after an assignment.
    Clear();
    Reserve(other.GetCount());
    for (const geo::CXFace3D* face : other.faces_)
        Append() = *face;
    return *this;
}

CXFaceList::Block CXFaceList::MakeBlock(int32_t n) {
    // The size asked for here must be the size FreeBlock gives back, which it works out again from
    // the block's count.
    void* storage = geo::TakeFaceBlock(sizeof(geo::CXFace3D) * static_cast<size_t>(n));
    if (!storage)
        throw std::bad_alloc();
    Block block{static_cast<geo::CXFace3D*>(storage), n};
    for (int32_t k = 0; k < n; ++k)
        new (block.faces + k) geo::CXFace3D();
    return block;
}

void CXFaceList::FreeBlock(const Block& block) {
    // Destroys every face of the block, including those reserved but never appended, since
    // MakeBlock constructed them all.
    for (int32_t k = 0; k < block.count; ++k)
        block.faces[k].~CXFace3D();
    geo::GiveFaceBlock(block.faces, sizeof(geo::CXFace3D) * static_cast<size_t>(block.count));
}

void CXFaceList::KeepBlock(const Block& block) {
    if (!first_.faces) {
        first_ = block;
        return;
    }
    // No list owns the block until push_back succeeds, so a failure has to free it here before the
    // exception goes on.
    try {
        blocks_.push_back(block);
    } catch (...) {
        FreeBlock(block);
        throw;
    }
}

void CXFaceList::Reserve(int32_t n) {
    // Faces left over from an earlier call are not lost: their block is still kept, and Clear
    // frees it whole.
    room_ = nullptr;
    roomLeft_ = 0;
    if (n <= 0)
        return;
    // Room for the pointers is made along with the faces, so the next n calls of Append neither
    // allocate nor fail.
    faces_.reserve(faces_.size() + static_cast<size_t>(n));
    const Block block = MakeBlock(n);
    KeepBlock(block);
    room_ = block.faces;
    roomLeft_ = n;
}

geo::CXFace3D& CXFaceList::Append() {
    geo::CXFace3D* face = nullptr;
    // After Reserve(6), six calls take faces already constructed in that block; a seventh makes a
    // block of one face, kept in blocks_.
    if (roomLeft_ > 0) {
        face = room_++;
        --roomLeft_;
    } else {
        const Block block = MakeBlock(1);
        KeepBlock(block);
        face = block.faces;
    }
    faces_.push_back(face);
    return *face;
}

// The source may be a face of this same list, because appending moves no face.
geo::CXFace3D& CXFaceList::Push(const geo::CXFace3D& face) {
    geo::CXFace3D& added = Append();
    added = face;
    return added;
}

void CXFaceList::Clear() {
    faces_.clear();
    faces_.shrink_to_fit();
    if (first_.faces)
        FreeBlock(first_);
    // Emptying the block and the room pointers makes a repeated Clear harmless, as when the
    // destructor follows an explicit call.
    first_ = Block{};
    for (const Block& block : blocks_)
        FreeBlock(block);
    blocks_.clear();
    blocks_.shrink_to_fit();
    room_ = nullptr;
    roomLeft_ = 0;
}

CXSpaceRelGeom::CXSpaceRelGeom() : CXSpaceRelGeom(kDefaultAngle, kDefaultDistance, kDefaultDistance) {}

CXSpaceRelGeom::CXSpaceRelGeom(double a, double d1, double d2) {
    records.SetFill(CXBoundaryRec{});
    records.SetDefault(CXBoundaryRec{});
    SetLimits(a, d1, d2);
}

CXSpaceRelGeom::CXSpaceRelGeom(const CXSpaceRelGeom& other) : CXSpaceRelGeom() { *this = other; }

CXSpaceRelGeom& CXSpaceRelGeom::operator=(const CXSpaceRelGeom& other) {
    if (this == &other)
        return *this;
    geo::CXBrep::operator=(other);
    angle = other.angle;
    distance1 = other.distance1;
    distance2 = other.distance2;
    elemType = other.elemType;
    elemIndex = other.elemIndex;
    records = other.records;
    // The flag and the list travel together: a copy of a built geometry has its own faces at new
    // addresses, and an unbuilt one builds them on demand.
    facesBuilt = other.facesBuilt;
    faces = other.faces;
    outline = other.outline;
    hasArcs = other.hasArcs;
    return *this;
}

CXSpaceRelGeom::~CXSpaceRelGeom() {
    outline.Clear();
    faces.Clear();
    records.Clear();
}

void CXSpaceRelGeom::SetLimits(double a, double d1, double d2) {
    angle = std::clamp(a, -kHalfPi, kHalfPi);
    distance1 = std::max(d1, kMinDistance);
    distance2 = std::max(d2, kMinDistance);
}

namespace {

// The loops of brep face f as CXBrep::GetFace lists them, but in the brep's own vertex numbers, so that the face
// is set from the brep's vertices without a copy of its points; the body as GetFace answers it. The list is
// emptied first and keeps its pages. False when an entry names no vertex (GetFace then stands in for it).
bool FaceLoopsByVertex(const geo::CXBrep& brep, int32_t f, geo::IndexList& list, int32_t* body) {
    while (list.Pop()) {
    }
    const int32_t start = brep.faceStarts.At(f);
    // Copies vertex numbers and hole markers up to the marker that ends the face, or to the end of
    // the loop list.
    for (int32_t k = start; k >= 0 && k < brep.loops.GetCount(); ++k) {
        const int32_t v = brep.loops.At(k);
        if (v <= geo::kLoopFace)
            break;
        if (v != geo::kLoopHole && v >= brep.vertices.GetCount())
            return false;
        list.Push(v);
    }
    // The end marker is added here in both cases, because the walk stops before copying it.
    list.Push(geo::kLoopFace);
    *body = -1;
    // Each body end is the loop position just past that body, so the first end beyond the face's
    // start names its body. With ends 40 and 90, a face starting at 40 belongs to body 1. The body
    // stays -1 when no end lies beyond the start.
    for (int32_t b = 0; b < brep.bodyEnds.GetCount(); ++b)
        if (brep.bodyEnds.At(b) > start) {
            *body = b;
            break;
        }
    return true;
}

} // namespace

void CXSpaceRelGeom::BuildFace(int32_t i, geo::CXFace3D& face, geo::IndexList& loopList) const {
    int32_t body = -1;
    if (FaceLoopsByVertex(*this, i, loopList, &body)) {
        face.SetFromPoints3D(vertices, loopList);
    } else {
        // Slower way for a face with an unusable vertex number: GetFace copies the points, and the
        // face is set from that copy.
        geo::PointList points;
        geo::IndexList pointLoops;
        CXBrep::GetFace(i, points, pointLoops, &body);
        face.SetFromPoints3D(points, pointLoops);
    }
    face.bodyIndex = body;
}

bool CXSpaceRelGeom::BuildFaces() {
    if (facesBuilt)
        return true;
    // If building throws halfway, facesBuilt is still false, and the next call clears the partial
    // list here and starts again.
    faces.Clear();
    const int32_t count = faceStarts.GetCount();
    geo::IndexList loopList;
    faces.Reserve(count);
    // Each made in its place in the list: a face is not built and then copied.
    for (int32_t i = 0; i < count; ++i)
        BuildFace(i, faces.Append(), loopList);
    facesBuilt = true;
    return true;
}

// Adds to the face list only, not to the body or the records; SetFaceElement makes the record for
// the new index.
bool CXSpaceRelGeom::AddFace(const geo::CXFace3D& face, int32_t* outIndex) {
    if (!facesBuilt)
        return false;
    const int32_t before = faces.GetCount();
    faces.Push(face);
    if (outIndex)
        *outIndex = before;
    return true;
}

bool CXSpaceRelGeom::SetFace(int32_t i, const geo::CXFace3D& face) {
    if (!facesBuilt || i < 0 || i >= faces.GetCount())
        return false;
    faces.At(i) = face;
    return true;
}

// Faces that AddFace or SetFace put in are gone after this, since a rebuild reads only the body.
// The records are kept.
bool CXSpaceRelGeom::ReleaseFaces() {
    if (facesBuilt) {
        faces.Clear();
        facesBuilt = false;
    }
    return true;
}

void CXSpaceRelGeom::ReleaseGeometry() {
    ReleaseFaces();
    records.Clear();
    outline.Clear();
    vertices.Clear();
    loops.Clear();
    faceStarts.Clear();
    bodyEnds.Clear();
}

bool CXSpaceRelGeom::InitRecords() {
    records.Clear();
    records.SetFill(CXBoundaryRec{});
    records.SetDefault(CXBoundaryRec{});
    // Builds the faces if needed, so that there is one empty record per face.
    const int32_t n = GetFaceCount();
    for (int32_t i = 0; i < n; ++i)
        records.Push(CXBoundaryRec{});
    return true;
}

// Grows the records (with empty records) so that index i exists.
static CXBoundaryRec& RecordAt(CXPagedArray<CXBoundaryRec>& records, int32_t i) {
    // Growing is switched on for this one access and then put back as it was.
    const bool grow = records.IsAutoGrow();
    records.SetAutoGrow(true);
    CXBoundaryRec& r = records.Get(i);
    records.SetAutoGrow(grow);
    return r;
}

bool CXSpaceRelGeom::SetFaceElement(int32_t i, const CXElemRef& element) {
    if (i < 0 || i >= GetFaceCount())
        return false;
    // Starts from an empty record, so assigning an element also wipes an earlier link, state and
    // flags. Index 0 leaves the face unassigned.
    CXBoundaryRec fresh;
    if (element.index != 0) {
        fresh.elemType = element.type;
        fresh.elemIndex = element.index;
    }
    RecordAt(records, i) = fresh;
    return true;
}

// Marks only this side; the opposite zone's record needs a call of its own. Fails for a face
// without an element, so SetFaceElement comes first.
bool CXSpaceRelGeom::LinkFace(int32_t i, int32_t space, int32_t face) {
    if (i < 0 || i >= GetFaceCount() || i >= records.GetCount())
        return false;
    CXBoundaryRec& r = records.At(i);
    if (r.elemIndex == 0)
        return false;
    r.linkedSpace = space;
    r.linkedFace = face;
    r.state = kStateInternal;
    return true;
}

bool CXSpaceRelGeom::CopyFaceElement(int32_t i, int32_t j) {
    const int32_t n = GetFaceCount();
    if (i < 0 || i >= n || i >= records.GetCount() || j < 0 || j >= n)
        return false;
    // Only type and index are carried over; the target keeps its own link, state and flags.
    const CXBoundaryRec source = records.At(i);
    CXBoundaryRec& target = RecordAt(records, j);
    target.elemType = source.elemType;
    target.elemIndex = source.elemIndex;
    return true;
}

void CXSpaceRelGeom::SetWritten(int32_t i, bool value) {
    if (i >= 0)
        RecordAt(records, i).written = value;
}

bool CXSpaceRelGeom::ReadOutline(int32_t type, const CXOutlinePolygon* polygon) {
    if (type != kTypeWall && type != kTypeZone)
        return false;
    if (!polygon || polygon->points.size() < 2)
        return false;
    // Entry 0 is unused, hence the minus one. A square with a square hole has 11 points and ends
    // 0, 5, 10: count is 10, firstEnd is 5, and points 1 to 5 are read, the repeated closing point
    // included. With a single contour, count itself is the end.
    const int32_t count = static_cast<int32_t>(polygon->points.size()) - 1;
    const int32_t firstEnd =
        polygon->ends.size() > 2 ? std::min(polygon->ends[1], count) : count;
    for (int32_t k = 1; k <= firstEnd; ++k) {
        CXOutlinePoint p;
        p.point = polygon->points[static_cast<size_t>(k)];
        for (size_t a = 0; a < polygon->arcBegins.size() && a < polygon->arcAngles.size(); ++a)
            if (polygon->arcBegins[a] == k) {
                p.arcAngle = polygon->arcAngles[a];
                hasArcs = true;
                break;
            }
        outline.Push(p);
    }
    return true;
}

CXSpaceRelGeomTable::~CXSpaceRelGeomTable() {
    for (int32_t i = 0; i < entries_.GetCount(); ++i)
        delete entries_.At(i);
}

CXSpaceRelGeom& CXSpaceRelGeomTable::Scratch() const {
    // All missing entries share this one object, so a reference to it is reset by the next such
    // access, and what was written there is lost.
    scratch_ = CXSpaceRelGeom();
    return scratch_;
}

CXSpaceRelGeom& CXSpaceRelGeomTable::Keep(std::unique_ptr<CXSpaceRelGeom> made) {
    const int32_t count = entries_.GetCount();
    entries_.Push(made.get());
    // An unchanged count means the table refused the entry; the geometry is then still owned by
    // made and freed on return. Ownership is released only once the table holds the pointer.
    if (entries_.GetCount() == count)
        return Scratch();
    return *made.release();
}

CXSpaceRelGeom& CXSpaceRelGeomTable::Push(const CXSpaceRelGeom& geometry) {
    return Keep(std::make_unique<CXSpaceRelGeom>(geometry));
}

CXSpaceRelGeom& CXSpaceRelGeomTable::Append(double angle, double distance1, double distance2) {
    return Keep(std::make_unique<CXSpaceRelGeom>(angle, distance1, distance2));
}

void CXSpaceRelGeomTable::DropLast() {
    if (GetCount() == 0)
        return;
    delete entries_.At(GetCount() - 1);
    entries_.Pop();
}

void CXSpaceRelGeomTable::Drop(int32_t i) {
    if (i < 0 || i >= GetCount())
        return;
    // A reference to the stored pointer, so that the entry itself becomes null. The entry stays in
    // place to keep later indices in step with the box list.
    CXSpaceRelGeom*& geometry = entries_.At(i);
    delete geometry;
    geometry = nullptr;
}

bool AddRelatedElement(const CXElemBox& box, const CXSpaceRelGeom& geometry, CXElemBoxList* boxes,
                       CXSpaceRelGeomTable* table, CXIndexList* zoneList) {
    if (!boxes || !table || !zoneList)
        return false;
    // When the element is already known, the geometry passed in is ignored. The zone's list is not
    // searched, so a second call for the same zone lists the index twice.
    for (int32_t i = 0; i < boxes->GetCount(); ++i) {
        const CXElemBox& b = boxes->At(i);
        if (b.type == box.type && b.index == box.index) {
            zoneList->Push(i);
            return true;
        }
    }
    // The count before the push is the index the new entry will get, for example 5 when five boxes
    // exist. Box and geometry must be pushed together to share it.
    zoneList->Push(boxes->GetCount());
    boxes->Push(box);
    table->Push(geometry);
    return true;
}

} // namespace spacebound
