// IFC faces, shells, surface models and geometric sets into breps.
#include "geometry/ifc/BrepImport.h"

#include "binding/IfcAttributeAccess.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/IfcUnboundEntities.h"
#include "binding/generated/entities/IfcBoundingBox.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcFaceBasedSurfaceModel.h"
#include "binding/generated/entities/IfcFaceOuterBound.h"
#include "binding/generated/entities/IfcManifoldSolidBrep.h"
#include "binding/generated/entities/IfcPolyLoop.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "binding/generated/entities/IfcShellBasedSurfaceModel.h"
#include "binding/generated/entities/IfcStyledItem.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXEdge.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "geometry/FaceEditing.h"
#include "geometry/ProfileOutlines.h"
#include "geometry/ifc/GeoIfcConstants.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProfileImport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace geo {

namespace {

struct PointHash {
    size_t operator()(const Vec3& p) const { return Hash(p); }
};
struct PointEqual {
    bool operator()(const Vec3& a, const Vec3& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};
// A point to its first position in one face list's (or one geometric set's) vertex array.
using PointTable = std::unordered_map<Vec3, int32_t, PointHash, PointEqual>;

void AppendWarningInt(int32_t number, int32_t value) {
    IFCXString format;
    format.AppendWarning(number);
    gMessageLog.AppendFormatText(format, value);
}

template <class T>
std::vector<T> Members(const IfcTypedAggregate<T>& list) {
    std::vector<T> out;
    const int32_t n = list.GetMemberCount();
    out.reserve(n > 0 ? static_cast<size_t>(n) : 0);
    IfcTypedIterator<T> it(list);
    for (int32_t k = 0; k < n && it.IsValid(); ++k, it.Next())
        out.push_back(it.Current());
    return out;
}

Vec3 ReadPoint(const IfcCartesianPoint_Hnd& point, double lengthFactor) {
    Vec3 p;
    Vec3FromIfcCartesianPoint(p, point);
    return DivideBy(p, lengthFactor);
}

// One face list's bounds as the first pass read them, kept for the second pass so that it neither asks the
// faces for their bounds nor reads a loop's points again: the bounds of face f are bounds[faceStarts[f]] up to
// bounds[faceStarts[f + 1]]; a poly loop's points (every point as read, before any merging) are
// points[start] .. points[start + count - 1], start -1 for a bound that is not a poly loop. slots[k] is the
// position of points[k] in the face list's merged point array (0 for a point that equals no point, one with
// a coordinate that is not a number), so that no point is looked up in the table again.
struct FaceBoundsRead {
    struct Bound {
        IfcFaceBound_Hnd bound;
        int32_t start = -1;
        int32_t count = 0;
    };
    std::vector<Bound> bounds;
    std::vector<int32_t> faceStarts;
    std::vector<Vec3> points;
    std::vector<int32_t> slots;
};

bool IsNumber(const Vec3& p) { return p.x == p.x && p.y == p.y && p.z == p.z; }

// The instances of a poly loop's polygon, read in one call from the model's own list (no copy of the list, no
// handle per member, no aggregate id), else by index; false when a member cannot be read so (the caller then
// reads the list through the binding's copy).
bool PolygonInstances(const IfcLoop_Hnd& loop, std::vector<SdaiInstance>& out) {
    static SdaiEntity polyLoop = 0;
    static SdaiAttr polygon = 0;
    static const char* const kPolygon[] = {"Polygon"};
    out.clear();
    if (IfcLookupDefinitions("IfcPolyLoop", polyLoop, &polygon, kPolygon, 1) == 0 || polygon == 0)
        return false;
    if (IfcReadInstanceMembers(loop.GetInstanceId(), polygon, out))
        return true;
    const SdaiAggr list = IfcReadAggregateId(loop.GetInstanceId(), polygon);
    const int32_t n = EdmGetMemberCount(list);
    for (int32_t k = 0; k < n; ++k) {
        SdaiInteger word = 0;
        if (!EdmGetIntByIndex(list, k, sdaiINSTANCE, &word))
            return false;
        out.push_back(SdaiInstance(word));
    }
    return true;
}

// The bounds of a face, read in one call from the model's own list (no copy of the list, no iterator), else
// through the binding's copy.
void FaceBounds(const IfcFace_Hnd& face, std::vector<SdaiInstance>& instances, std::vector<IfcFaceBound_Hnd>& out) {
    static SdaiEntity faceEntity = 0;
    static SdaiAttr bounds = 0;
    static const char* const kBounds[] = {"Bounds"};
    out.clear();
    if (IfcLookupDefinitions("IfcFace", faceEntity, &bounds, kBounds, 1) != 0 && bounds != 0 &&
        IfcReadInstanceMembers(face.GetInstanceId(), bounds, instances)) {
        for (const SdaiInstance instance : instances)
            out.emplace_back(instance);
        return;
    }
    out = Members(face.GetBounds());
}

// The face list's points, merged: a point already in the table is skipped. A point instance that several
// loops share is read once.
int32_t CollectIfcFacePoints(const std::vector<IfcFace_Hnd>& faces, PointList& array, PointTable& table,
                             double lengthFactor, FaceBoundsRead& read) {
    int32_t added = 0;
    // A point instance to the position of its first reading in read.points.
    std::unordered_map<SdaiInstance, int32_t> readAt;
    std::vector<SdaiInstance> instances;
    std::vector<IfcFaceBound_Hnd> bounds;
    auto addPoint = [&](const Vec3& p) {
        read.points.push_back(p);
        const auto [entry, fresh] = table.try_emplace(p, array.GetCount());
        if (fresh) {
            array.Push(p);
            ++added;
        }
        // A point with a coordinate that is not a number equals no point, not even itself: no lookup finds it.
        read.slots.push_back(IsNumber(p) ? entry->second : 0);
    };
    // Room for a body of quadrilaterals, each bound read once: most face lists grow no further.
    read.faceStarts.reserve(faces.size() + 1);
    read.bounds.reserve(faces.size());
    read.points.reserve(4 * faces.size());
    read.slots.reserve(4 * faces.size());
    readAt.reserve(2 * faces.size());
    table.reserve(2 * faces.size());
    for (const IfcFace_Hnd& face : faces) {
        read.faceStarts.push_back(static_cast<int32_t>(read.bounds.size()));
        FaceBounds(face, instances, bounds);
        for (const IfcFaceBound_Hnd& bound : bounds) {
            FaceBoundsRead::Bound& entry = read.bounds.emplace_back();
            entry.bound = bound;
            const IfcLoop_Hnd loop = bound.GetBound();
            if (!IsIfcPolyLoop(loop))
                continue;
            entry.start = static_cast<int32_t>(read.points.size());
            if (PolygonInstances(loop, instances)) {
                for (const SdaiInstance instance : instances) {
                    const auto [known, first] = readAt.try_emplace(instance, int32_t(read.points.size()));
                    if (first) {
                        addPoint(ReadPoint(IfcCartesianPoint_Hnd(instance), lengthFactor));
                        continue;
                    }
                    const size_t at = size_t(known->second);
                    const Vec3 p = read.points[at];
                    if (IsNumber(p)) {
                        read.points.push_back(p);
                        read.slots.push_back(read.slots[at]);
                    } else {
                        addPoint(p); // merged with nothing, as at its first reading
                    }
                }
            } else {
                for (const IfcCartesianPoint_Hnd& handle : Members(AsIfcPolyLoop(loop).GetPolygon()))
                    addPoint(ReadPoint(handle, lengthFactor));
            }
            entry.count = static_cast<int32_t>(read.points.size()) - entry.start;
        }
    }
    read.faceStarts.push_back(static_cast<int32_t>(read.bounds.size()));
    return added;
}

// The bound's loop into the loop list through the slots of its points; its points without a point equal to
// the one before and without a closing repeat of the first point (points and slots are the caller's scratch
// lists).
bool AddIfcFaceBoundLoop(const FaceBoundsRead& read, const FaceBoundsRead::Bound& entry, bool outer,
                         IndexList& loopStarts, IndexList& loops, PointList& points, IndexList& slots) {
    if (entry.start < 0)
        return false;
    while (points.Pop(nullptr)) {
    }
    while (slots.Pop(nullptr)) {
    }
    for (int32_t k = 0; k < entry.count; ++k) {
        const size_t at = static_cast<size_t>(entry.start + k);
        const Vec3& p = read.points[at];
        if (points.GetCount() > 0 && IsEqual(points.At(points.GetCount() - 1), p))
            continue;
        points.Push(p);
        slots.Push(read.slots[at]);
    }
    if (points.GetCount() > 1 && IsEqual(points.At(points.GetCount() - 1), points.At(0))) {
        points.Pop(nullptr);
        slots.Pop(nullptr);
    }
    if (points.GetCount() < 3)
        return false;
    if (outer)
        loopStarts.Push(loops.GetCount());
    else
        loops.Push(kLoopHole);
    const bool sameOrder = entry.bound.GetOrientation().GetCode() == kIfcTrue;
    const int32_t n = points.GetCount();
    for (int32_t k = 0; k < n; ++k)
        loops.Push(slots.At(sameOrder ? k : n - 1 - k));
    return true;
}

Vec3 UnitAboveTolerance(const Vec3& v) { return v.Length() > kGeomEps ? Normalized(v) : v; }

// The inner loop that ends the list runs the way of the outer loop: reported and reversed in place.
void OrientLastInnerLoop(const PointList& points, IndexList& loops, int32_t outerStart, int32_t holeStart,
                         Vec3& outerNormal, bool& outerNormalKnown, int32_t boundStepId) {
    if (!outerNormalKnown) {
        Vec3 n;
        outerNormal = LoopAreaVector(points, loops, outerStart, n) ? UnitAboveTolerance(n) : Vec3{};
        outerNormalKnown = true;
    }
    Vec3 m;
    if (!LoopAreaVector(points, loops, holeStart, m))
        return;
    m = UnitAboveTolerance(m);
    if (Dot(outerNormal, m) <= kGeomEps)
        return;
    AppendWarningInt(kWarnInnerFaceDirection, boundStepId);
    for (int32_t a = holeStart, b = loops.GetCount() - 1; a < b; ++a, --b) {
        const int32_t t = loops.At(a);
        loops.At(a) = loops.At(b);
        loops.At(b) = t;
    }
}

int32_t BuildIfcFaceLoops(const FaceBoundsRead& read, IndexList& loopStarts, IndexList& loops,
                          const PointList& array) {
    PointList points; // one loop's points and their slots, reused from bound to bound
    IndexList slots;
    for (size_t f = 0; f + 1 < read.faceStarts.size(); ++f) {
        const FaceBoundsRead::Bound* const begin = read.bounds.data() + read.faceStarts[f];
        const FaceBoundsRead::Bound* const end = read.bounds.data() + read.faceStarts[f + 1];
        int32_t boundCount = 0, outerCount = 0;
        const FaceBoundsRead::Bound *outer = nullptr, *last = nullptr;
        for (const FaceBoundsRead::Bound* entry = begin; entry != end; ++entry) {
            if (!IsIfcFaceBound(entry->bound))
                continue;
            ++boundCount;
            last = entry;
            if (IsIfcFaceOuterBound(entry->bound)) {
                if (++outerCount == 2)
                    break;
                outer = entry;
            }
        }
        if (outerCount == 0 && boundCount == 1)
            outer = last;
        else if (outerCount != 1)
            continue;
        const int32_t faceStart = loops.GetCount();
        if (!AddIfcFaceBoundLoop(read, *outer, true, loopStarts, loops, points, slots))
            continue;
        Vec3 outerNormal;
        bool outerNormalKnown = false;
        const int32_t outerStepId = outer->bound.GetStepId();
        for (const FaceBoundsRead::Bound* entry = begin; entry != end; ++entry) {
            const IfcFaceBound_Hnd& bound = entry->bound;
            if (!IsIfcFaceBound(bound) || IsIfcFaceOuterBound(bound) || bound.GetStepId() == outerStepId)
                continue;
            const int32_t holeStart = loops.GetCount() + 1;
            if (AddIfcFaceBoundLoop(read, *entry, false, loopStarts, loops, points, slots))
                OrientLastInnerLoop(array, loops, faceStart, holeStart, outerNormal, outerNormalKnown,
                                    bound.GetStepId());
        }
        loops.Push(kLoopFace);
        if (boundCount == 1) {
            Vec3 area;
            if (!LoopIsPlanar(array, loops, faceStart, &area) && area.Length() >= kCoordEps) {
                const Vec3 normal = Normalized(area);
                if (LoopIsConvex(array, loops, faceStart, normal))
                    FanTriangulateFace(loops, faceStart);
                else
                    TriangulateFace(array, loops, faceStart, normal);
            }
            RemoveDegenerateLoops(array, loops, faceStart);
            RemoveLoopSpikes(array, loops, faceStart, &loopStarts);
        }
    }
    return loops.GetCount();
}

// Every face of the body appended from `loopsBefore` on becomes a body of its own.
void SplitIntoFaceBodies(IndexList& loops, IndexList& faceStarts, IndexList& bodyEnds, int32_t loopsBefore,
                         int32_t startsBefore, int32_t endsBefore) {
    std::vector<int32_t> entries;
    for (int32_t k = loopsBefore; k < loops.GetCount(); ++k)
        if (loops.At(k) != kLoopBody)
            entries.push_back(loops.At(k));
    while (loops.GetCount() > loopsBefore)
        loops.Pop(nullptr);
    while (faceStarts.GetCount() > startsBefore)
        faceStarts.Pop(nullptr);
    while (bodyEnds.GetCount() > endsBefore)
        bodyEnds.Pop(nullptr);
    bool atFaceStart = true;
    for (int32_t entry : entries) {
        if (atFaceStart)
            faceStarts.Push(loops.GetCount());
        loops.Push(entry);
        atFaceStart = entry == kLoopFace;
        if (entry == kLoopFace) {
            bodyEnds.Push(loops.GetCount());
            loops.Push(kLoopBody);
        }
    }
    faceStarts.Push(loops.GetCount());
}

// Turns the faces of a closed shell that a file wrote turned the wrong way, so that every edge is met once in
// each direction (faces that share an edge run it against each other), and each connected piece outward (a
// positive volume). True when the loops then pair every edge; otherwise (an edge of one face only, or of more than
// two, or faces that no turning makes agree) the loops are left as they were and the answer is false.
// Notation: loops is the face list's own loop list (-1 before a hole, -2 after a face), points its vertices.
// Calls visit(k, a, b) for each loop entry k in [begin, end) that holds a vertex a: b is the next vertex of its
// loop, the loop's first after its last (a negative entry ends a loop).
template <typename Visit>
void ForEachLoopEdge(const IndexList& loops, int32_t begin, int32_t end, Visit visit) {
    for (int32_t k = begin, first = -1; k < end; ++k) {
        const int32_t a = loops.At(k);
        if (a < 0) {
            first = -1;
            continue;
        }
        if (first < 0)
            first = a;
        const int32_t next = k + 1 < end ? loops.At(k + 1) : kLoopFace;
        visit(k, a, next < 0 ? first : next);
    }
}

bool OrientShellFaces(IndexList& loops, const PointList& points) {
    struct Face {
        int32_t begin, end; // the face's entries, its -2 excluded
    };
    std::vector<Face> faces;
    for (int32_t k = 0, begin = 0; k < loops.GetCount(); ++k)
        if (loops.At(k) == kLoopFace) {
            faces.push_back(Face{begin, k});
            begin = k + 1;
        }
    // Each directed edge with the faces that run it, in order of appearance; both directions of an edge meet
    // under the key of the smaller vertex first.
    struct Use {
        int32_t face;
        bool forward; // runs from the smaller vertex to the larger
    };
    std::unordered_map<CXEdge, std::vector<Use>, CXEdgeHasher> uses;
    for (int32_t f = 0; f < int32_t(faces.size()); ++f) {
        ForEachLoopEdge(loops, faces[size_t(f)].begin, faces[size_t(f)].end, [&](int32_t, int32_t a, int32_t b) {
            if (a != b)
                uses[CXEdge{std::min(a, b), std::max(a, b)}].push_back(Use{f, a < b});
        });
    }
    for (const auto& [edge, list] : uses)
        if (list.size() != 2)
            return false;
    // Faces that share an edge in the same direction take opposite turns, in opposite directions the same.
    std::vector<std::vector<std::pair<int32_t, bool>>> neighbours(faces.size());
    for (const auto& [edge, list] : uses) {
        const bool differ = list[0].forward == list[1].forward;
        neighbours[size_t(list[0].face)].emplace_back(list[1].face, differ);
        neighbours[size_t(list[1].face)].emplace_back(list[0].face, differ);
    }
    std::vector<int8_t> turned(faces.size(), -1);
    std::vector<int32_t> piece(faces.size(), -1);
    int32_t pieces = 0;
    for (size_t start = 0; start < faces.size(); ++start) {
        if (turned[start] >= 0)
            continue;
        turned[start] = 0;
        piece[start] = pieces;
        std::vector<size_t> queue{start};
        for (size_t q = 0; q < queue.size(); ++q) {
            const size_t f = queue[q];
            for (const auto& [g, differ] : neighbours[f]) {
                const int8_t want = int8_t(differ ? 1 - turned[f] : turned[f]);
                if (turned[size_t(g)] < 0) {
                    turned[size_t(g)] = want;
                    piece[size_t(g)] = pieces;
                    queue.push_back(size_t(g));
                } else if (turned[size_t(g)] != want) {
                    return false;
                }
            }
        }
        ++pieces;
    }
    // Each piece outward: the volume its loops enclose (the sum over fan triangles of the triple products with
    // the origin) is positive.
    std::vector<double> volume(size_t(pieces), 0.0);
    for (size_t f = 0; f < faces.size(); ++f) {
        const double sign = turned[f] ? -1.0 : 1.0;
        int32_t loopFirst = -1, previous = -1;
        for (int32_t k = faces[f].begin; k <= faces[f].end; ++k) {
            const int32_t a = k < faces[f].end ? loops.At(k) : kLoopFace;
            if (a < 0) {
                loopFirst = previous = -1;
                continue;
            }
            if (loopFirst < 0) {
                loopFirst = a;
            } else if (previous >= 0 && previous != loopFirst) {
                const Vec3& p = points.At(loopFirst);
                volume[size_t(piece[f])] += sign * Dot(p, Cross(points.At(previous), points.At(a)));
            }
            previous = a;
        }
    }
    for (size_t f = 0; f < faces.size(); ++f) {
        if (volume[size_t(piece[f])] < 0)
            turned[f] = int8_t(1 - turned[f]);
        if (!turned[f])
            continue;
        // Every loop of the face reversed in place: the outer one and its holes keep running against each other.
        for (int32_t k = faces[f].begin; k < faces[f].end;) {
            int32_t end = k;
            while (end < faces[f].end && loops.At(end) >= 0)
                ++end;
            for (int32_t i = k, j = end - 1; i < j; ++i, --j) {
                const int32_t swap = loops.At(i);
                loops.At(i) = loops.At(j);
                loops.At(j) = swap;
            }
            k = end + 1;
        }
    }
    return true;
}

// Puts into each edge of a closed shell that no other face runs back the shell's vertices lying inside it, in
// their order along the edge: a file may write a long edge where the faces across it meet at a corner in between
// (a top of two faces on a side of one), and only then does every edge pair up. Answers whether any vertex was
// put in; false also, with the loops unchanged, when the shell needs more than kMaxEdgeSplitTests tests. Notation
// as for OrientShellFaces; the vertices inside an edge are those within kGeomEps of it and more than kGeomEps from
// its ends.
bool SplitEdgesAtShellVertices(IndexList& loops, const PointList& points) {
    struct Edge {
        int32_t from, to;
    };
    std::vector<Edge> edges; // per loop entry: the edge from it to the next vertex of its loop
    std::unordered_map<CXEdge, int32_t, CXEdgeHasher> directed;
    std::vector<int32_t> used;
    edges.resize(size_t(loops.GetCount()), Edge{-1, -1});
    ForEachLoopEdge(loops, 0, loops.GetCount(), [&](int32_t k, int32_t a, int32_t b) {
        if (a == b || a >= points.GetCount() || b >= points.GetCount())
            return;
        edges[size_t(k)] = Edge{a, b};
        ++directed[CXEdge{a, b}];
        used.push_back(a);
    });
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    // Candidates are looked up by x, so that an edge tests only the vertices of its own x range.
    std::sort(used.begin(), used.end(), [&](int32_t p, int32_t q) { return points.At(p).x < points.At(q).x; });

    std::vector<int32_t> out;
    out.reserve(size_t(loops.GetCount()));
    bool split = false;
    int64_t tests = 0;
    for (int32_t k = 0; k < loops.GetCount(); ++k) {
        out.push_back(loops.At(k));
        const Edge e = edges[size_t(k)];
        if (e.from < 0 || directed.count(CXEdge{e.to, e.from}))
            continue;
        const Vec3& a = points.At(e.from);
        const Vec3 along = points.At(e.to) - a;
        const double length = along.Length();
        if (length <= 2 * kGeomEps)
            continue;
        const double low = std::min(a.x, points.At(e.to).x) - kGeomEps;
        const double high = std::max(a.x, points.At(e.to).x) + kGeomEps;
        auto c = std::lower_bound(used.begin(), used.end(), low,
                                  [&](int32_t p, double x) { return points.At(p).x < x; });
        std::vector<std::pair<double, int32_t>> inside;
        for (; c != used.end() && points.At(*c).x <= high; ++c) {
            if (++tests > kMaxEdgeSplitTests)
                return false;
            if (*c == e.from || *c == e.to)
                continue;
            const Vec3 offset = points.At(*c) - a;
            const double at = Dot(offset, along) / length;
            if (at <= kGeomEps || at >= length - kGeomEps)
                continue;
            if ((offset - along * (at / length)).Length() <= kGeomEps)
                inside.emplace_back(at, *c);
        }
        std::sort(inside.begin(), inside.end());
        for (const auto& [at, vertex] : inside)
            out.push_back(vertex);
        split = split || !inside.empty();
    }
    if (split) {
        loops.Clear();
        for (int32_t entry : out)
            loops.Push(entry);
    }
    return split;
}

// True when the loops of a closed shell pair every edge, after its faces turned the wrong way are turned right
// and its long edges are split at the corners of the faces across them; the loops are changed only then.
bool CloseShell(IndexList& loops, const PointList& points) {
    if (CountEdgeUses(loops) == 3 || OrientShellFaces(loops, points))
        return true;
    IndexList split = loops;
    if (!SplitEdgesAtShellVertices(split, points) || !(CountEdgeUses(split) == 3 || OrientShellFaces(split, points)))
        return false;
    loops = split;
    return true;
}

bool ReadFaceSet(const IfcConnectedFaceSet_Hnd& set, PointList& vertices, IndexList& loops, IndexList& faceStarts,
                 IndexList& bodyEnds, double lengthFactor, bool closed, int32_t* shellsNotClosed) {
    return ReadIfcFaceList(set.GetCfsFaces(), vertices, loops, faceStarts, bodyEnds, lengthFactor, closed,
                           shellsNotClosed);
}

// Warning 49 for the representation, once however many of its shells did not close (a mesh written as one
// closed shell a triangle would else say it once a triangle), with their number when more than one.
void ReportShellsNotClosed(int32_t representationStepId, int32_t count) {
    if (count <= 0)
        return;
    IFCXString format;
    format.AppendWarning(kWarnNotManifold);
    CXString line;
    line.FormatText(format, representationStepId);
    if (count > 1) {
        if (const char* end = std::strpbrk(line.GetText(), "\r\n"))
            line.Truncate(int32_t(end - line.GetText()));
        line.Append(" (").AppendInt(count).Append(" closed shells whose edges do not pair: their faces are read one "
                                                  "by one)\n");
    }
    gMessageLog.Append(line);
}

} // namespace

IfcRepresentationItem_Hnd UnwrapStyledItem(const IfcRepresentationItem_Hnd& item) {
    IfcRepresentationItem_Hnd current = item;
    for (int32_t k = 0; k < kMaxStyledItemDepth && IsIfcStyledItem(current); ++k)
        current = AsIfcStyledItem(current).GetItem();
    return current;
}

bool ReadIfcFaceList(const IfcTypedAggregate<IfcFace_Hnd>& faceList, PointList& vertices, IndexList& loops,
                     IndexList& faceStarts, IndexList& bodyEnds, double lengthFactor, bool closed,
                     int32_t* shellsNotClosed) {
    const int32_t loopsBefore = loops.GetCount();
    const int32_t startsBefore = faceStarts.GetCount();
    const int32_t endsBefore = bodyEnds.GetCount();
    const std::vector<IfcFace_Hnd> faces = Members(faceList);

    PointList array;
    PointTable table;
    FaceBoundsRead read;
    CollectIfcFacePoints(faces, array, table, lengthFactor, read);
    IndexList localLoops, loopStarts;
    BuildIfcFaceLoops(read, loopStarts, localLoops, array);
    // A closed shell some of whose faces the file turned the wrong way, or whose long edges run past the corners
    // of the faces across them, is a solid all the same: mended, it stays one closed body (apart, each face would
    // go out again as a shell of its own).
    const bool closes = !closed || CloseShell(localLoops, array);

    // The face list's points become brep vertices in their order: they are all different (merged above).
    const int32_t base = vertices.GetCount();
    for (int32_t k = 0; k < array.GetCount(); ++k)
        vertices.Push(array.At(k));

    bool atFaceStart = true;
    for (int32_t k = 0; k < localLoops.GetCount(); ++k) {
        const int32_t entry = localLoops.At(k);
        if (entry >= 0) {
            if (atFaceStart)
                faceStarts.Push(loops.GetCount());
            atFaceStart = false;
            loops.Push(entry < array.GetCount() ? base + entry : 0);
        } else {
            if (loops.GetCount() > 0 && loops.At(loops.GetCount() - 1) != entry)
                loops.Push(entry);
            atFaceStart = entry == kLoopFace;
        }
    }
    if (loops.GetCount() == 0 || loops.At(loops.GetCount() - 1) != kLoopBody) {
        loops.Push(kLoopBody);
        faceStarts.Push(loops.GetCount());
        bodyEnds.Push(loops.GetCount() - 1);
    }
    if (!closes) {
        if (shellsNotClosed)
            ++*shellsNotClosed;
        SplitIntoFaceBodies(loops, faceStarts, bodyEnds, loopsBefore, startsBefore, endsBefore);
    }
    return true;
}

bool ReadGeometricSetPoints(const IfcGeometricSet_Hnd& set, PointList& vertices, IndexList& runs,
                            IndexList& runStarts, double lengthFactor) {
    PointList array;
    PointTable table;
    IndexList setRuns;
    auto positionOf = [&](const Vec3& p) {
        auto found = table.find(p);
        if (found != table.end())
            return found->second;
        array.Push(p);
        table.emplace(p, array.GetCount() - 1);
        return array.GetCount() - 1;
    };
    // Points whose coordinates are not finite (NaN, infinite, or too large once scaled) are left out, and
    // named.
    std::vector<int32_t> notFinite;
    auto finite = [&notFinite](const IfcCartesianPoint_Hnd& point, const Vec3& p) {
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            return true;
        const int32_t id = point.GetStepId();
        if (std::find(notFinite.begin(), notFinite.end(), id) == notFinite.end())
            notFinite.push_back(id);
        return false;
    };
    for (const IfcGeometricSetSelect& member : Members(set.GetElements())) {
        if (member.IsIfcPoint()) {
            const IfcPoint_Hnd point = member.AsIfcPoint();
            if (!IsIfcCartesianPoint(point))
                continue;
            const Vec3 p = ReadPoint(AsIfcCartesianPoint(point), lengthFactor);
            if (finite(AsIfcCartesianPoint(point), p))
                positionOf(p);
        } else if (member.IsIfcCurve()) {
            const IfcCurve_Hnd curve = member.AsIfcCurve();
            if (!IsIfcPolyline(curve))
                continue;
            const std::vector<IfcCartesianPoint_Hnd> points = Members(AsIfcPolyline(curve).GetPoints());
            if (points.size() < 2) {
                AppendGeometryErrorInt(kErrShortPolyline, curve.GetStepId());
                continue;
            }
            for (const IfcCartesianPoint_Hnd& point : points) {
                const Vec3 p = ReadPoint(point, lengthFactor);
                if (finite(point, p))
                    setRuns.Push(positionOf(p));
            }
            setRuns.Push(kLoopFace);
        }
    }
    if (!notFinite.empty()) {
        CXString named;
        for (size_t k = 0; k < notFinite.size() && k < kMaxNotFinitePointsNamed; ++k)
            named.Append(k == 0 ? "#" : ", #").AppendInt(notFinite[k]);
        if (notFinite.size() > kMaxNotFinitePointsNamed)
            named.Append(", ...");
        gMessageLog.AppendFormat(
            "Error:   #%d (IfcGeometricSet): numbers of its points %s are not finite (NaN, "
            "infinite or too large to compose); those points are left out\n",
            int(set.GetStepId()), named.GetText());
    }
    const int32_t base = vertices.GetCount();
    for (int32_t k = 0; k < array.GetCount(); ++k)
        vertices.Push(array.At(k));
    bool atRunStart = true;
    for (int32_t k = 0; k < setRuns.GetCount(); ++k) {
        const int32_t entry = setRuns.At(k);
        if (atRunStart)
            runStarts.Push(runs.GetCount());
        runs.Push(entry >= 0 ? entry + base : entry);
        atRunStart = entry == kLoopFace;
    }
    return true;
}

namespace {

// The corners of a closed contour without the repeat of its first point, turned to run counter-clockwise
// (outward) or clockwise about the sweep; empty for fewer than three corners.
std::vector<Vec3> SweptRing(const CurveEvaluator& c, const Vec3& sweep, bool counterClockwise) {
    std::vector<Vec3> ring;
    for (int32_t k = 0; k < c.Points.GetCount(); ++k)
        ring.push_back(c.Points.At(k));
    if (ring.size() > 1 && IsEqual(ring.front(), ring.back()))
        ring.pop_back();
    if (ring.size() < 3)
        return {};
    PointList points;
    for (const Vec3& p : ring)
        points.Push(p);
    Vec3 normal;
    PolygonNormalAndArea(points, &normal, nullptr);
    const bool alongSweep = Dot(normal, sweep) > kGeomEps;
    if (alongSweep != counterClockwise)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

} // namespace

bool AddIfcExtrusionToBrep(const IfcAnyHandle& solid, PointList& vertices, IndexList& loops, IndexList& faceStarts,
                           IndexList& bodyEnds, double lengthFactor) {
    ExtrudedSolidReader extrusion(kCurvePolygon, lengthFactor);
    if (!extrusion.Read(solid))
        return false;
    CurveEvaluator& contour = extrusion.outline;
    const CXProfile& voids = extrusion.voids;
    const LocalTran& position = extrusion.position;
    const Vec3& direction = extrusion.direction;
    const double depth = extrusion.depth;
    // The depth is measured along the direction; its ratios need not make a unit vector.
    const Vec3 along = position.TransformVector(Normalized(direction));
    const Vec3 sweep = along * depth;
    // The prism's side faces are planar: a curved side becomes a run of narrow faces along its arcs. The
    // outline runs counter-clockwise about the sweep, every void clockwise, so that all faces look out.
    std::vector<std::vector<Vec3>> rings;
    ReplaceArcsByPoints(contour);
    contour.Transform(position);
    rings.push_back(SweptRing(contour, along, true));
    if (rings.front().empty())
        return true;
    for (int32_t k = 0; k < voids.GetCount(); ++k) {
        CurveEvaluator hole = voids.GetContour(k);
        ReplaceArcsByPoints(hole);
        hole.Transform(position);
        std::vector<Vec3> ring = SweptRing(hole, along, false);
        if (!ring.empty())
            rings.push_back(std::move(ring));
    }
    std::vector<int32_t> bottoms, tops;
    for (const std::vector<Vec3>& ring : rings) {
        bottoms.push_back(vertices.GetCount());
        for (const Vec3& p : ring)
            vertices.Push(p);
        tops.push_back(vertices.GetCount());
        for (const Vec3& p : ring)
            vertices.Push(p + sweep);
    }
    // Bottom (each ring backwards) and top (forwards), the voids as holes of both.
    for (bool top : {false, true}) {
        faceStarts.Push(loops.GetCount());
        for (size_t r = 0; r < rings.size(); ++r) {
            if (r > 0)
                loops.Push(kLoopHole);
            const int32_t m = int32_t(rings[r].size());
            for (int32_t k = 0; k < m; ++k)
                loops.Push(top ? tops[r] + k : bottoms[r] + m - 1 - k);
        }
        loops.Push(kLoopFace);
    }
    for (size_t r = 0; r < rings.size(); ++r) {
        const int32_t m = int32_t(rings[r].size());
        for (int32_t i = 0; i < m; ++i) {
            const int32_t next = (i + 1) % m;
            faceStarts.Push(loops.GetCount());
            for (int32_t corner : {bottoms[r] + i, bottoms[r] + next, tops[r] + next, tops[r] + i})
                loops.Push(corner);
            loops.Push(kLoopFace);
        }
    }
    bodyEnds.Push(loops.GetCount());
    loops.Push(kLoopBody);
    return true;
}

bool ReadIfcBoundingBox(CXBrep& brep, const IfcAnyHandle& representation) {
    brep = CXBrep();
    if (!IsIfcShapeRepresentation(representation) && !IsIfcStyledRepresentation(representation))
        return false;
    const IfcRepresentation_Hnd rep(representation.GetInstanceId());
    for (const IfcRepresentationItem_Hnd& member : Members(rep.GetItems())) {
        const IfcRepresentationItem_Hnd item = UnwrapStyledItem(member);
        if (!IsIfcBoundingBox(item))
            continue;
        const IfcBoundingBox_Hnd box(item.GetInstanceId());
        const IfcCartesianPoint_Hnd corner = box.GetCorner();
        if (!corner.IsValid())
            continue;
        const Vec3 size(box.GetXDim().GetReal(), box.GetYDim().GetReal(), box.GetZDim().GetReal());
        if (brep.AddBox(ReadPoint(corner, CXAnyHandle::lengthFactor), DivideBy(size, CXAnyHandle::lengthFactor)))
            break;
    }
    return brep.valid;
}

bool ReadIfcItems(const IfcAnyHandle& representation, PointList& vertices, IndexList& loops, IndexList& faceStarts,
                  IndexList& bodyEnds, double lengthFactor) {
    if (!IsIfcShapeRepresentation(representation) && !IsIfcStyledRepresentation(representation))
        return false;
    const IfcRepresentation_Hnd rep(representation.GetInstanceId());
    int32_t shellsNotClosed = 0;
    bool read = false;
    for (const IfcRepresentationItem_Hnd& member : Members(rep.GetItems())) {
        const IfcRepresentationItem_Hnd item = UnwrapStyledItem(member);
        if (IsIfcManifoldSolidBrep(item)) {
            if (IsIfcFacetedBrepWithVoids(item))
                gMessageLog.Append("Warning: The voids of a faceted brep are not read, InstNum:#")
                    .AppendInt(item.GetStepId())
                    .Append("\n");
            read |= ReadFaceSet(AsIfcManifoldSolidBrep(item).GetOuter(), vertices, loops, faceStarts, bodyEnds,
                                lengthFactor, true, &shellsNotClosed);
        } else if (IsIfcFaceBasedSurfaceModel(item)) {
            for (const IfcConnectedFaceSet_Hnd& set : Members(AsIfcFaceBasedSurfaceModel(item).GetFbsmFaces()))
                read |= ReadFaceSet(set, vertices, loops, faceStarts, bodyEnds, lengthFactor, false, &shellsNotClosed);
        } else if (IsIfcShellBasedSurfaceModel(item)) {
            for (const IfcShell& shell : Members(AsIfcShellBasedSurfaceModel(item).GetSbsmBoundary())) {
                if (shell.IsIfcClosedShell())
                    read |= ReadFaceSet(shell.AsIfcClosedShell(), vertices, loops, faceStarts, bodyEnds, lengthFactor,
                                        true, &shellsNotClosed);
                else if (shell.IsIfcOpenShell())
                    read |= ReadFaceSet(shell.AsIfcOpenShell(), vertices, loops, faceStarts, bodyEnds, lengthFactor,
                                        false, &shellsNotClosed);
            }
        } else if (IsIfcGeometricSet(item)) {
            read |= ReadGeometricSetPoints(AsIfcGeometricSet(item), vertices, loops, faceStarts,
                                           CXAnyHandle::lengthFactor);
        } else if (IsIfcExtrudedAreaSolid(item)) {
            read |= AddIfcExtrusionToBrep(item, vertices, loops, faceStarts, bodyEnds, lengthFactor);
        }
    }
    ReportShellsNotClosed(representation.GetStepId(), shellsNotClosed);
    return read;
}

bool ReadIfc(CXBrep& brep, const IfcAnyHandle& representation) {
    brep.vertices.Clear();
    brep.loops.Clear();
    brep.faceStarts.Clear();
    brep.bodyEnds.Clear();
    brep.valid = false;
    brep.valid = ReadIfcItems(representation, brep.vertices, brep.loops, brep.faceStarts, brep.bodyEnds,
                              CXAnyHandle::lengthFactor);
    return brep.valid;
}

} // namespace geo
