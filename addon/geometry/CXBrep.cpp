// CXBrep: construction, copying, transforms, face access and editing, and the quantities of a brep.
#include "geometry/CXBrep.h"

#include "geometry/CutParams.h"
#include "geometry/FaceEditing.h"

#include <cmath>
#include <vector>

namespace geo {

// Builds, copies, moves and measures a brep held as flat lists: vertices, loops of vertex indices
// with negative markers between loops, faces and bodies, and the positions where faces start and
// bodies end. Edits must keep these lists in step, since faceStarts and bodyEnds are positions in
// loops. The quantity methods walk the same list, need valid to be set, and multiply their sums by
// the class-wide unit factors on the way out. ClipByCuts unpacks the bodies into loops of points,
// cuts them and writes the lists anew.
CXBrep::CXBrep(const CXBrep& other) : CXAnyHandle(other) { *this = other; }

CXBrep::~CXBrep() { delete attached; }

// Copies member by member, so a new field has to be added here as well; the copy constructor
// relies on this too.
CXBrep& CXBrep::operator=(const CXBrep& other) {
    if (this == &other)
        return *this;
    vertices = other.vertices;
    loops = other.loops;
    faceStarts = other.faceStarts;
    bodyEnds = other.bodyEnds;
    valid = other.valid;
    closed = other.closed;
    placement = other.placement;
    boxMin = other.boxMin;
    boxMax = other.boxMax;
    skippedPosition = other.skippedPosition;
    // The attached object is deleted by the destructor, so each brep needs its own copy. It is
    // made before the old one goes, so a throwing allocation does not leave attached pointing at
    // freed memory.
    CXMappableObj* copy = other.attached ? new CXMappableObj(*other.attached) : nullptr;
    delete attached;
    attached = copy;
    return *this;
}

bool CXBrep::SetPlacement(const LocalTran& tran) {
    placement = tran;
    return true;
}

bool CXBrep::GetBoundingBox(Vec3& min, Vec3& max) const {
    if (vertices.GetCount() == 0)
        return false;
    min = max = vertices.At(0);
    for (int32_t i = 1; i < vertices.GetCount(); ++i)
        MinMax(vertices.At(i), min, max);
    return true;
}

// The result has two meanings. With a body out of range it is an index into vertices; with a valid
// body it is a position in loops, to be read through loops.At. In both cases -1 means no match.
int32_t CXBrep::FindVertex(const Vec3& p, int32_t body) const {
    if (body < 0 || body >= bodyEnds.GetCount()) {
        for (int32_t i = 0; i < vertices.GetCount(); ++i)
            if (Distance(vertices.At(i), p) < kGeomEps)
                return i;
        return -1;
    }
    int32_t from = body == 0 ? 0 : bodyEnds.At(body - 1), to = bodyEnds.At(body) - 2;
    for (int32_t k = from < 0 ? 0 : from; k <= to && k < loops.GetCount(); ++k) {
        int32_t v = loops.At(k);
        if (v >= 0 && v < vertices.GetCount() && Distance(vertices.At(v), p) < kGeomEps)
            return k;
    }
    return -1;
}

bool CXBrep::TransformVertices(const LocalTran& tran) {
    for (int32_t i = 0; i < vertices.GetCount(); ++i)
        vertices.At(i) = tran.TransformPoint(vertices.At(i));
    return true;
}

bool CXBrep::TransformBy(const LocalTran& tran) {
    if (vertices.GetCount() == 0)
        return false;
    return TransformVertices(tran);
}

bool CXBrep::TransformBack(const LocalTran& tran) {
    if (vertices.GetCount() == 0)
        return false;
    // A transform without inverse would map every vertex to the origin: the brep is left as it is.
    LocalTran inverse = tran;
    if (!inverse.valid || !inverse.ComputeInverse())
        return false;
    for (int32_t i = 0; i < vertices.GetCount(); ++i) {
        Vec3 v;
        inverse.InverseTransformPoint(vertices.At(i), &v);
        vertices.At(i) = v;
    }
    return true;
}

// Scales about the origin; factors within kGeomEps of one leave the coordinates exactly as they
// are. The loops are not turned: a mirroring goes through MirrorX or MirrorY, which reverse them.
bool CXBrep::ScaleVertices(const Vec3& s) {
    if (Distance(s, Vec3{1, 1, 1}) <= kGeomEps)
        return true;
    for (int32_t i = 0; i < vertices.GetCount(); ++i) {
        Vec3& v = vertices.At(i);
        v = Vec3{v.x * s.x, v.y * s.y, v.z * s.z};
    }
    return true;
}

// Scales about the mean of the vertices, which need not be the centre of the volume. d is a
// fraction, not a distance: with the mean at 0 and d = 0.1, a vertex at 10 moves to 11.
bool CXBrep::InflateAboutCentroid(double d) {
    int32_t n = vertices.GetCount();
    if (n == 0)
        return false;
    Vec3 c;
    for (int32_t i = 0; i < n; ++i)
        c += vertices.At(i);
    c = c * (1.0 / n);
    for (int32_t i = 0; i < n; ++i)
        vertices.At(i) = c + (vertices.At(i) - c) * (1 + d);
    return true;
}

namespace {
// Turns each loop in place and leaves the markers where they are, so faceStarts and bodyEnds stay
// right: 0 1 2 3 -1 4 5 6 -2 becomes 3 2 1 0 -1 6 5 4 -2.
void ReverseRuns(IndexList& loops) {
    int32_t n = loops.GetCount(), i = 0;
    while (i < n) {
        if (loops.At(i) < 0) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j < n && loops.At(j) >= 0)
            ++j;
        for (int32_t a = i, b = j - 1; a < b; ++a, --b) {
            int32_t t = loops.At(a);
            loops.At(a) = loops.At(b);
            loops.At(b) = t;
        }
        i = j;
    }
}
} // namespace

bool CXBrep::MirrorX() {
    for (int32_t i = 0; i < vertices.GetCount(); ++i)
        vertices.At(i).x = -vertices.At(i).x;
    // A reflection flips the sense in which loops run, so without this step outward normals would
    // point inwards.
    ReverseRuns(loops);
    return true;
}

bool CXBrep::MirrorY() {
    for (int32_t i = 0; i < vertices.GetCount(); ++i)
        vertices.At(i).y = -vertices.At(i).y;
    ReverseRuns(loops);
    return true;
}

// Gives the face its own numbering from 0, so outLoops indexes points and not the brep's vertices:
// 7 8 9 -2 returns three points and 0 1 2 -2. The body is the first whose end lies past the face's
// start, or -1.
bool CXBrep::GetFace(int32_t face, PointList& points, IndexList& outLoops, int32_t* body) const {
    if (face < 0 || face >= faceStarts.GetCount())
        return false;
    points.Clear();
    outLoops.Clear();
    int32_t start = faceStarts.At(face);
    for (int32_t k = start; k >= 0 && k < loops.GetCount(); ++k) {
        int32_t v = loops.At(k);
        if (v <= kLoopFace)
            break;
        if (v == kLoopHole) {
            outLoops.Push(kLoopHole);
            continue;
        }
        points.Push(vertices.At(v));
        outLoops.Push(points.GetCount() - 1);
    }
    outLoops.Push(kLoopFace);
    if (body) {
        *body = -1;
        for (int32_t b = 0; b < bodyEnds.GetCount(); ++b)
            if (bodyEnds.At(b) > start) {
                *body = b;
                break;
            }
    }
    return true;
}

// Closes the face and its body, and moves the last body's end to one past the kLoopBody marker. A
// new end is added only when there is none yet, so no second body is opened.
void CXBrep::AppendFaceEnd(int32_t start) {
    (void)start;
    loops.Push(kLoopFace);
    loops.Push(kLoopBody);
    if (bodyEnds.GetCount() == 0)
        bodyEnds.Push(loops.GetCount());
    else
        bodyEnds.At(bodyEnds.GetCount() - 1) = loops.GetCount();
}

// Adds the face to the last body with fresh vertices, not merged with equal ones. Given 0 1 2 -2
// and a body marker, a second triangle overwrites the marker and gives 0 1 2 -2 3 4 5 -2 and a new
// marker: the face starts at 4 and the body's end moves from 5 to 9.
bool CXBrep::AddFace(const PointList& points, int32_t& face) {
    int32_t n = points.GetCount();
    if (n < 3)
        return false;
    int32_t base = vertices.GetCount();
    int32_t start;
    if (loops.GetCount() > 0 && loops.At(loops.GetCount() - 1) == kLoopBody) {
        start = loops.GetCount() - 1;
        loops.At(start) = base;
    } else {
        start = loops.GetCount();
        loops.Push(base);
    }
    faceStarts.Push(start);
    for (int32_t k = 0; k < n; ++k) {
        vertices.Push(points.At(k));
        if (k > 0)
            loops.Push(base + k);
    }
    face = faceStarts.GetCount() - 1;
    AppendFaceEnd(start);
    return true;
}

bool CXBrep::AddBox(const Vec3& low, const Vec3& size) {
    if (!(size.x >= kGeomEps && size.y >= kGeomEps && size.z >= kGeomEps) || low.x != low.x || low.y != low.y ||
        low.z != low.z)
        return false;
    // Corner k lies at the far side of the box in x for bit 0 of k, in y for bit 1 and in z for bit 2.
    const int32_t base = vertices.GetCount();
    // Corner 5, binary 101, is far in x, near in y and far in z. The faces share these eight
    // vertices, so each edge of the box runs once in each direction, as a closed body needs.
    for (int32_t k = 0; k < 8; ++k)
        vertices.Push(Vec3(low.x + ((k & 1) ? size.x : 0), low.y + ((k & 2) ? size.y : 0),
                           low.z + ((k & 4) ? size.z : 0)));
    // Bottom, top, front (low y), back, left (low x), right: each counter-clockwise seen from outside.
    static const int32_t kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : kFaces) {
        // A body before this one has already given the position past its end as a face start.
        if (faceStarts.GetCount() == 0 || faceStarts.At(faceStarts.GetCount() - 1) != loops.GetCount())
            faceStarts.Push(loops.GetCount());
        for (int32_t corner : face)
            loops.Push(base + corner);
        loops.Push(kLoopFace);
    }
    bodyEnds.Push(loops.GetCount());
    loops.Push(kLoopBody);
    faceStarts.Push(loops.GetCount());
    valid = true;
    return true;
}

// The whole list is checked before the brep is touched, so a false return changes nothing. Reading
// stops at the first entry below kLoopHole, and a point named twice becomes two vertices.
bool CXBrep::AddFaceWithLoops(const PointList& points, const IndexList& faceLoops, int32_t& face) {
    // Every loop needs three indices, and every index must name one of the given points.
    int32_t run = 0, count = faceLoops.GetCount();
    for (int32_t k = 0; k < count; ++k) {
        int32_t v = faceLoops.At(k);
        if (v < kLoopHole)
            break;
        if (v == kLoopHole) {
            if (run < 3)
                return false;
            run = 0;
            continue;
        }
        if (v >= points.GetCount())
            return false;
        ++run;
    }
    if (run < 3)
        return false;
    int32_t start;
    bool first = true;
    bool endsWithBody = loops.GetCount() > 0 && loops.At(loops.GetCount() - 1) == kLoopBody;
    start = endsWithBody ? loops.GetCount() - 1 : loops.GetCount();
    for (int32_t k = 0; k < count; ++k) {
        int32_t v = faceLoops.At(k);
        if (v < kLoopHole)
            break;
        int32_t entry = kLoopHole;
        if (v >= 0) {
            vertices.Push(points.At(v));
            entry = vertices.GetCount() - 1;
        }
        if (first && endsWithBody)
            loops.At(start) = entry;
        else
            loops.Push(entry);
        first = false;
    }
    faceStarts.Push(start);
    face = faceStarts.GetCount() - 1;
    AppendFaceEnd(start);
    return true;
}

// Parts the last two faces off into a body of their own. Four triangles start at 0, 4, 8 and 12 in
// 17 entries; the marker goes in at 8, the last two starts become 9 and 13, and the body ends 8
// and 17. A single body of two faces or fewer stays as it is, with the result true.
bool CXBrep::SplitLastTwoFaces() {
    if (bodyEnds.GetCount() != 1)
        return false;
    int32_t faces = faceStarts.GetCount();
    if (faces <= 2)
        return true;
    int32_t at = faceStarts.At(faces - 2);
    std::vector<int32_t> v = ToVector(loops);
    if (at < 0 || at > int32_t(v.size()))
        return false;
    v.insert(v.begin() + at, kLoopBody);
    FromVector(loops, v);
    bodyEnds.At(0) = at;
    faceStarts.At(faces - 2) += 1;
    faceStarts.At(faces - 1) += 1;
    bodyEnds.Push(loops.GetCount() - 1);
    return true;
}

// Each loop is judged against its own normal, so the opposite run of a hole does not make it count
// as concave. After a loop without a usable normal, the face's remaining loops are stepped over
// untested.
bool CXBrep::HasConcaveLoop() const {
    int32_t n = loops.GetCount(), k = 0;
    while (k < n) {
        // One face: its loops up to the -2.
        bool stopFace = false;
        while (k < n && loops.At(k) > kLoopFace) {
            if (loops.At(k) < 0) {
                ++k;
                continue;
            }
            int32_t start = k;
            while (k < n && loops.At(k) >= 0)
                ++k;
            if (stopFace)
                continue;
            Vec3 normal;
            if (!LoopAreaVector(vertices, loops, start, normal)) {
                stopFace = true;
                continue;
            }
            if (!LoopIsConvex(vertices, loops, start, normal))
                return true;
        }
        ++k;
    }
    return false;
}

// Compares positions after both placements, so breps stored differently but placed alike agree.
// Returns 1 when the counts match and each vertex here has one of the other's within kGeomEps,
// else 3. Order and loops play no part.
int32_t CXBrep::CompareVertices(const CXBrep& other) const {
    int32_t n = vertices.GetCount();
    if (n != other.vertices.GetCount())
        return 3;
    std::vector<Vec3> theirs(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        theirs[size_t(i)] = other.placement.TransformPoint(other.vertices.At(i));
    for (int32_t i = 0; i < n; ++i) {
        Vec3 mine = placement.TransformPoint(vertices.At(i));
        bool found = false;
        for (const Vec3& t : theirs)
            if (Distance(mine, t) < kGeomEps) {
                found = true;
                break;
            }
        if (!found)
            return 3;
    }
    return 1;
}

// Unlike GetBoundingBox it skips vertices that no loop names. When none is used, the box keeps its
// former values.
void CXBrep::SetBoxFromUsedVertices() {
    bool first = true;
    for (int32_t k = 0; k < loops.GetCount(); ++k) {
        int32_t v = loops.At(k);
        if (v < 0 || v >= vertices.GetCount())
            continue;
        if (first) {
            boxMin = boxMax = vertices.At(v);
            first = false;
        } else {
            MinMax(vertices.At(v), boxMin, boxMax);
        }
    }
}

// ---- Quantities ----

namespace {
// With pairedOnly, a body whose edges do not all pair is passed over rather than failing the whole
// sum. A sum not above kGeomEps, NaN included, gives false and leaves out unchanged.
bool VolumeOfBodies(const CXBrep& brep, bool pairedOnly, double& out) {
    if (!brep.valid)
        return false;
    double sum = 0;
    int32_t position = 0;
    IndexList body;
    while (position < brep.loops.GetCount()) {
        int32_t before = position;
        if (!NextBody(brep.loops, body, position) || position <= before)
            break;
        if (pairedOnly && !AllEdgesPaired(body))
            continue;
        sum += BodyVolume(brep.vertices, body);
    }
    if (!(sum > kGeomEps))
        return false;
    out = sum * CXAnyHandle::volumeFactor;
    return true;
}
} // namespace

bool CXBrep::GetVolume(double& out) const { return VolumeOfBodies(*this, true, out); }

bool CXBrep::GetVolumeAllBodies(double& out) const { return VolumeOfBodies(*this, false, out); }

namespace {

// A face as the points of its loops, the outer one first.
using ClipFace = std::vector<std::vector<Vec3>>;

// The part of the loop on the inner side of the plane {p : normal . p = distance}; each edge the loop gains in
// the plane is appended, reversed, to cap: the edges of the face that closes what the plane takes off.
std::vector<Vec3> ClipLoop(const std::vector<Vec3>& loop, const Vec3& normal, double distance,
                           std::vector<std::pair<Vec3, Vec3>>* cap) {
    // With the square (0,0) (4,0) (4,4) (0,4) and the plane x = 3 this keeps (0,0) (3,0) (3,4)
    // (0,4), and cap receives the edge from (3,4) to (3,0). The closing face must run against its
    // neighbour along the shared edge, hence the reversal.
    std::vector<Vec3> kept;
    std::vector<bool> inPlane;
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec3& a = loop[i];
        const Vec3& b = loop[(i + 1) % n];
        const double da = Dot(normal, a) - distance, db = Dot(normal, b) - distance;
        if (da <= 0) {
            kept.push_back(a);
            inPlane.push_back(da == 0);
        }
        // Both signs are strict, so a corner exactly in the plane is not added twice, and da - db
        // cannot be zero. For da = -3 and db = 1 the factor is 0.75.
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            kept.push_back(a + (b - a) * (da / (da - db)));
            inPlane.push_back(true);
        }
    }
    if (kept.size() < 3)
        return {};
    for (size_t i = 0; i < kept.size(); ++i) {
        const size_t j = (i + 1) % kept.size();
        if (inPlane[i] && inPlane[j])
            cap->emplace_back(kept[j], kept[i]);
    }
    return kept;
}

} // namespace

// Cuts the bodies by the planes one after the other, each working on what the one before left.
// Without a usable plane the brep is unchanged and the result false. When everything is cut away
// the result is true, but valid turns false and the volume is 0.
bool CXBrep::ClipByCuts(const CXCutParams& cuts, double* volume) {
    if (volume)
        *volume = 0;
    if (!valid)
        return false;
    // The bodies as faces of loops of points, and whether each is closed.
    std::vector<std::vector<ClipFace>> bodies;
    std::vector<bool> closedBodies;
    int32_t position = 0;
    IndexList body;
    while (position < loops.GetCount()) {
        const int32_t before = position;
        if (!NextBody(loops, body, position) || position <= before)
            break;
        std::vector<ClipFace> faces(1);
        std::vector<Vec3> loop;
        for (int32_t k = 0; k < body.GetCount(); ++k) {
            const int32_t v = body.At(k);
            if (v >= 0) {
                if (v >= vertices.GetCount())
                    return false;
                loop.push_back(vertices.At(v));
                continue;
            }
            if (!loop.empty())
                faces.back().push_back(std::move(loop));
            loop.clear();
            if (v <= kLoopFace && !faces.back().empty())
                faces.emplace_back();
        }
        if (faces.back().empty())
            faces.pop_back();
        bodies.push_back(std::move(faces));
        // Asked now, while the loops still share vertex indices; the rebuild below gives each loop
        // point a vertex of its own.
        closedBodies.push_back(AllEdgesPaired(body));
    }
    bool clipped = false;
    for (int32_t c = 0; c < cuts.GetCapacity(); ++c) {
        const CutParams* cut = cuts.GetItem(c);
        const double length = cut ? cut->normal.Length() : 0;
        if (!cut || cut->boundary.Points.GetCount() > 0 || !(length > kGeomEps))
            continue;
        const Vec3 normal = cut->normal * (1 / length);
        // The distance shrinks with the normal so that the plane stays put: normal (0,0,2) with
        // distance 6 becomes (0,0,1) with distance 3.
        const double distance = cut->distance / length;
        clipped = true;
        for (std::vector<ClipFace>& faces : bodies) {
            std::vector<ClipFace> kept;
            std::vector<std::pair<Vec3, Vec3>> cap;
            for (const ClipFace& face : faces) {
                // The inner loops of a face whose outer loop is cut away went with it.
                ClipFace part;
                for (const std::vector<Vec3>& loop : face) {
                    std::vector<Vec3> rest = ClipLoop(loop, normal, distance, &cap);
                    if (part.empty() && rest.empty())
                        break;
                    if (!rest.empty())
                        part.push_back(std::move(rest));
                }
                if (!part.empty())
                    kept.push_back(std::move(part));
            }
            // The closing face is a fan of triangles from the first cap point, one per cap edge
            // that does not touch it. A square section has four edges, two of which touch that
            // point, so two triangles arise. The edges may come in any order, as the fan does not
            // chain them.
            for (const auto& edge : cap)
                if (Distance(edge.first, cap.front().first) > 0 && Distance(edge.second, cap.front().first) > 0)
                    kept.push_back(ClipFace{{cap.front().first, edge.first, edge.second}});
            faces = std::move(kept);
        }
    }
    if (!clipped)
        return false;
    vertices.Clear();
    loops.Clear();
    faceStarts.Clear();
    bodyEnds.Clear();
    double sum = 0;
    for (size_t b = 0; b < bodies.size(); ++b) {
        const int32_t first = loops.GetCount();
        for (const ClipFace& face : bodies[b]) {
            faceStarts.Push(loops.GetCount());
            for (size_t l = 0; l < face.size(); ++l) {
                if (l > 0)
                    loops.Push(kLoopHole);
                for (const Vec3& p : face[l]) {
                    loops.Push(vertices.GetCount());
                    vertices.Push(p);
                }
            }
            loops.Push(kLoopFace);
        }
        if (loops.GetCount() == first)
            continue;
        loops.Push(kLoopBody);
        bodyEnds.Push(loops.GetCount());
        // An open body encloses no volume and is kept out of the sum, though its faces stay.
        if (closedBodies[b]) {
            IndexList own;
            for (int32_t k = first; k < loops.GetCount(); ++k)
                own.Push(loops.At(k));
            sum += BodyVolume(vertices, own);
        }
    }
    valid = loops.GetCount() > 0;
    SetBoxFromUsedVertices();
    if (volume && sum > kGeomEps)
        *volume = sum * CXAnyHandle::volumeFactor;
    return true;
}

// Takes the largest single outer loop flattened to z = 0, not the sum of the faces. Holes are not
// subtracted, and upright faces come out with no area.
bool CXBrep::GetFootprintArea(double& out) const {
    if (!valid)
        return false;
    PointList flat;
    for (int32_t i = 0; i < vertices.GetCount(); ++i) {
        Vec3 v = vertices.At(i);
        v.z = 0;
        flat.Push(v);
    }
    double best = 0;
    int32_t position = 0;
    IndexList outer;
    while (position < loops.GetCount()) {
        int32_t before = position;
        if (!NextOuterLoop(loops, position, outer) || position <= before)
            break;
        double a = LoopArea(flat, outer);
        if (a > best)
            best = a;
    }
    if (!(best > kGeomEps))
        return false;
    out = best * CXAnyHandle::areaFactor;
    return true;
}

// Visits the loops that stand upright, whose area vector has almost no z. That vector is twice as
// long as the loop's area, hence the half. The marker before a loop decides inner: kLoopHole sets
// it, another marker clears it.
bool CXBrep::SideLoops(void (*visit)(void*, const Vec3& n, double area, bool inner), void* context) const {
    int32_t n = loops.GetCount(), k = 0;
    bool inner = false;
    while (k < n) {
        int32_t v = loops.At(k);
        if (v < 0) {
            inner = v == kLoopHole;
            ++k;
            continue;
        }
        int32_t start = k;
        while (k < n && loops.At(k) >= 0)
            ++k;
        Vec3 a;
        if (!LoopAreaVector(vertices, loops, start, a) || std::fabs(a.z) >= kGeomEps)
            continue;
        visit(context, Normalized(a), a.Length() / 2, inner);
    }
    return true;
}

namespace {
struct SideSums {
    Vec3 d1, d2;
    double first = 0, second = 0;
    int variant = 0;
    Vec3 point;
};
} // namespace

// direction must be a horizontal unit vector, since the cross product has to reach 1 for a face
// parallel to it. With direction (1,0,0) a normal (0,1,0) gives +1 and counts as left, (0,-1,0)
// gives -1 and counts as right.
bool CXBrep::GetSideAreas(double& left, double& right, const Vec3& direction) const {
    if (!valid)
        return false;
    SideSums s;
    s.d1 = direction;
    SideLoops(
        [](void* c, const Vec3& n, double area, bool inner) {
            auto* s = static_cast<SideSums*>(c);
            double side = Cross(s->d1, n).z;
            if (std::fabs(1 - std::fabs(side)) >= kGeomEps)
                return;
            // A hole runs against its face, so its normal falls on the other side and its area is
            // taken from the opposite sum: a face of 12 with a hole of 2 leaves 10 on the face's
            // side.
            if (!inner)
                (side >= 0 ? s->first : s->second) += area;
            else
                (side >= 0 ? s->second : s->first) -= area;
        },
        &s);
    if (!(s.first > kGeomEps) && !(s.second > kGeomEps))
        return false;
    left = s.first * CXAnyHandle::areaFactor;
    right = s.second * CXAnyHandle::areaFactor;
    return true;
}

// Uses one direction per sum: first takes faces on the left of direction1, second those on the
// right of direction2. A face on the right of direction1 therefore counts only if direction2 also
// has it on its right.
bool CXBrep::GetSideAreas2(double& first, double& second, const Vec3& direction1, const Vec3& direction2) const {
    if (!valid)
        return false;
    SideSums s;
    s.d1 = direction1;
    s.d2 = direction2;
    SideLoops(
        [](void* c, const Vec3& n, double area, bool inner) {
            auto* s = static_cast<SideSums*>(c);
            double s1 = Cross(s->d1, n).z, s2 = Cross(s->d2, n).z;
            if (std::fabs(1 - std::fabs(s1)) < kGeomEps) {
                if (!inner && s1 >= 0)
                    s->first += area;
                else if (inner && s1 < 0)
                    s->first -= area;
            }
            if (std::fabs(1 - std::fabs(s2)) < kGeomEps) {
                if (!inner && s2 <= 0)
                    s->second += area;
                else if (inner && s2 > 0)
                    s->second -= area;
            }
        },
        &s);
    if (!(s.first > kGeomEps) && !(s.second > kGeomEps))
        return false;
    first = s.first * CXAnyHandle::areaFactor;
    second = s.second * CXAnyHandle::areaFactor;
    return true;
}

bool CXBrep::GetSideAreas3(double& towards, double& away, const Vec3& point) const {
    if (!valid)
        return false;
    double first = 0, second = 0;
    int32_t n = loops.GetCount(), k = 0;
    bool inner = false;
    while (k < n) {
        int32_t v = loops.At(k);
        if (v < 0) {
            inner = v == kLoopHole;
            ++k;
            continue;
        }
        int32_t start = k;
        while (k < n && loops.At(k) >= 0)
            ++k;
        Vec3 a;
        if (!LoopAreaVector(vertices, loops, start, a) || std::fabs(a.z) >= kGeomEps)
            continue;
        Vec3 normal = Normalized(a);
        double area = a.Length() / 2;
        Vec3 d = point - vertices.At(loops.At(start));
        // Turning d by a quarter in plan makes the cross product below the cosine between the
        // normal and the direction to the point. For d = (0,5,0) and normal (0,1,0), q is (5,0,0)
        // and g is 1: the face looks towards the point.
        Vec3 q{d.y, -d.x, 0};
        double g = q.Length() > kSideAreaPointEps ? Cross(Normalized(q), normal).z : 0.0;
        // Only loops whose first vertex has the point straight ahead or straight behind count. A
        // point over that vertex in plan gives g = 0 and the loop is skipped.
        if (std::fabs(1 - std::fabs(g)) >= kSideAreaPointEps || std::fabs(g) <= kSideAreaPointEps)
            continue;
        if (!inner)
            (g > 0 ? first : second) += area;
        else
            (g < 0 ? first : second) -= area;
    }
    if (!(first > kGeomEps) && !(second > kGeomEps))
        return false;
    towards = first * CXAnyHandle::areaFactor;
    away = second * CXAnyHandle::areaFactor;
    return true;
}

} // namespace geo
