// Breps from the host's 3D model of an element: the bodies of an element read polygon by polygon into the
// loop list, the element's placement, and the switch of a library part's opening hiding while it is read.
#include "geometry/CXBrep.h"

#include "geometry/FaceEditing.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "hostlayer/HostLayerRecords.h"
#include "shell/Model3DIndex.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace geo {

namespace {

// Read by FillFromHost to pick between the model index and the host's bodies. It is one switch for
// all breps, so a change affects every later fill, not a single object.
bool g_useModelIndex = false;

// The component getters count these host warnings as success.
bool HostOk(hostkit::HostResult r) {
    return r == 0 || r == hostkit::HostResult(0x8106012F) || r == hostkit::HostResult(0x81060132);
}

const char* const kHideOpeningsParam = "ifc2x_hideop";

// The maps of ReadHostBodies, kept from call to call with their room (an export reads the bodies of every element
// and the boundary pass those of every element near a zone; a body's read calls only the host, never back here).
struct BodyReadScratch {
    // An edge of the body being read as the host answered it.
    struct Edge {
        // The zeros mean nothing until asked is true. After that, a polygon number of 0 or less
        // means the edge has no polygon on that side.
        int32_t vertex1 = 0, vertex2 = 0, polygon1 = 0, polygon2 = 0;
        bool asked = false;
    };
    // Indexed by the host's vertex number, giving the position in the caller's vertex list, or -1
    // while the vertex has not been used.
    std::vector<int32_t> vertexMap;
    std::vector<int32_t> queue;
    // Set when a polygon is queued, not when it is read, so a neighbour reached over several edges
    // is queued once.
    std::vector<bool> visited;
    std::vector<Edge> edges;
};

BodyReadScratch& ReadScratch() {
    // All callers share this one object, so two reads must not overlap, neither nested nor on
    // parallel threads.
    static BodyReadScratch scratch;
    return scratch;
}

} // namespace

void CXBrep::SetUseModelIndex(bool on) { g_useModelIndex = on; }

// Walks each host body from polygon to neighbouring polygon across shared edges, so each connected
// group of polygons becomes a body of its own in the loop list. The results are appended and the
// lists are not cleared here. After a false return they may hold part of an element.
bool CXBrep::ReadHostBodies(ElemTable& table, RecordIndex i, PointList& vertexList, IndexList& loopList,
                            IndexList& faceStartList, IndexList& bodyEndList, bool* closedOut) {
    bool isClosed = true;
    if (closedOut)
        *closedOut = true;
    if (!table.Contains(i) || !table.GetGuid(i))
        return false;
    int32_t firstBody = 0, lastBody = 0;
    if (!HostOk(hostrec::Get3DComponentIds(table.GetGuid(i), &firstBody, &lastBody)))
        return false;
    BodyReadScratch& scratch = ReadScratch();
    std::vector<int32_t>& vertexMap = scratch.vertexMap;
    std::vector<int32_t>& queue = scratch.queue;
    std::vector<bool>& visited = scratch.visited;
    std::vector<BodyReadScratch::Edge>& edges = scratch.edges;
    // Body numbers start at 1; the test b > 0 keeps a range of 0 to 0 from being read as a body.
    for (int32_t b = firstBody; b <= lastBody && b > 0; ++b) {
        int32_t vertexCount = 0, edgeCount = 0, polygonCount = 0, flags = 0;
        double matrix[12];
        // A body the host does not give is skipped, while a failure inside a body refuses the
        // whole element.
        if (!HostOk(hostrec::Get3DBody(b, &vertexCount, &edgeCount, &polygonCount, &flags, matrix)))
            continue;
        // The counts size the maps below, so they are bounded before anything is allocated from
        // them.
        if (vertexCount < 0 || polygonCount < 0 || polygonCount > kMaxHostPolygons || vertexCount > kMaxHostPolygons)
            return false;
        TranMat34 m;
        std::memcpy(m.m, matrix, sizeof m.m);
        Vec3 origin, zAxis, xAxis;
        TranMat34::GetOriginAndAxes(m, origin, zAxis, xAxis);
        LocalTran bodyTran = TranFromPlacement(origin, zAxis, xAxis);
        // One slot more than the count, because the host numbers from 1 and its numbers are used
        // as indices directly; slot 0 stays unused.
        vertexMap.assign(size_t(vertexCount) + 1, -1);
        visited.assign(size_t(polygonCount) + 1, false);
        // Every edge of a closed body bounds two polygons: it is asked of the host once, for the first.
        const bool keepEdges = edgeCount > 0 && edgeCount <= kMaxHostPolygons;
        // When the edges are not kept, the vector still holds those of an earlier body, so the
        // lookup below must test keepEdges before it uses them.
        if (keepEdges)
            edges.assign(size_t(edgeCount) + 1, BodyReadScratch::Edge{});
        int32_t taken = 0, lowest = 1;
        while (taken < polygonCount) {
            // Finds the start of the next connected group. With two separate cubes as polygons 1-6
            // and 7-12, the first pass takes 1-6, then lowest moves on to 7 and a second body
            // begins. It never moves back, so the search passes over each polygon once per body.
            while (lowest <= polygonCount && visited[size_t(lowest)])
                ++lowest;
            if (lowest > polygonCount)
                break;
            visited[size_t(lowest)] = true;
            queue.assign(1, lowest);
            // The queue grows inside this loop, so it is walked by index; push_back may move the
            // elements and would invalidate iterators.
            for (size_t q = 0; q < queue.size(); ++q) {
                ++taken;
                int32_t firstEdge = 0, lastEdge = 0, material = 0;
                if (!HostOk(hostrec::Get3DPolygon(queue[q], &firstEdge, &lastEdge, &material)))
                    return false;
                // Must come before the face's entries are pushed, since it records the position of
                // the first one.
                faceStartList.Push(loopList.GetCount());
                for (int32_t e = firstEdge; e <= lastEdge; ++e) {
                    int32_t signedEdge = 0;
                    if (!HostOk(hostrec::Get3DEdgeIndex(e, &signedEdge)))
                        return false;
                    // An edge number of 0 separates the contours of a polygon; the entries after
                    // it belong to a hole.
                    if (signedEdge == 0) {
                        loopList.Push(kLoopHole);
                        continue;
                    }
                    const int32_t edgeNumber = signedEdge > 0 ? signedEdge : -signedEdge;
                    BodyReadScratch::Edge read;
                    // An edge number beyond the announced count, or any edge when none are kept,
                    // goes to the local record and is asked of the host each time.
                    BodyReadScratch::Edge& edge =
                        keepEdges && edgeNumber <= edgeCount ? edges[size_t(edgeNumber)] : read;
                    if (!edge.asked) {
                        if (!HostOk(hostrec::Get3DEdge(edgeNumber, &edge.vertex1, &edge.vertex2, &edge.polygon1,
                                                       &edge.polygon2)))
                            return false;
                        edge.asked = true;
                    }
                    const int32_t v1 = edge.vertex1, v2 = edge.vertex2, p1 = edge.polygon1, p2 = edge.polygon2;
                    // The sign gives the direction of travel, and only the starting vertex is
                    // stored. For an edge from vertex 2 to vertex 7, +5 gives 2 and -5 gives 7;
                    // the end point comes as the start of the next edge.
                    int32_t vertex = signedEdge > 0 ? v1 : v2;
                    // The host's numbers index the maps: a number outside the body refuses the body.
                    if (vertex < 1 || vertex > vertexCount)
                        return false;
                    // A vertex is fetched and transformed at its first use only, so faces that
                    // meet there share one index and unused vertices stay out of the list.
                    if (vertexMap[size_t(vertex)] < 0) {
                        double x = 0, y = 0, z = 0;
                        if (!HostOk(hostrec::Get3DVertex(vertex, &x, &y, &z)))
                            return false;
                        vertexList.Push(bodyTran.TransformPoint(Vec3{x, y, z}));
                        vertexMap[size_t(vertex)] = vertexList.GetCount() - 1;
                    }
                    loopList.Push(vertexMap[size_t(vertex)]);
                    for (int32_t p : {p1, p2}) {
                        // An edge without a polygon on one side leaves the body open, and a single
                        // such edge marks the whole element as not closed.
                        if (p <= 0) {
                            isClosed = false;
                            continue;
                        }
                        if (p > polygonCount || visited[size_t(p)])
                            continue;
                        visited[size_t(p)] = true;
                        queue.push_back(p);
                    }
                }
                loopList.Push(kLoopFace);
            }
            // The end position lies behind the body mark. A lone triangle read into empty lists
            // gives 0, 1, 2, kLoopFace, kLoopBody, with face start 0 and body end 5.
            loopList.Push(kLoopBody);
            bodyEndList.Push(loopList.GetCount());
        }
    }
    if (closedOut)
        *closedOut = isClosed;
    // Counts the whole list, including vertices the caller already had in it, so the test speaks
    // for this element only if the list came in empty.
    return vertexList.GetCount() > 2;
}

namespace {

// Fills the brep's lists from the model index or the host's bodies; answers valid.
bool FillFromHost(CXBrep& brep, ElemTable& table, RecordIndex i) {
    // The host reader appends, so without clearing, a brep used again would keep the faces of its
    // previous element.
    brep.vertices.Clear();
    brep.loops.Clear();
    brep.faceStarts.Clear();
    brep.bodyEnds.Clear();
    bool ok;
    // Zones are read from the host's bodies even when the model index is switched on.
    if (g_useModelIndex && table.GetTypeId(i) != hostkit::kElemZone)
        ok = ReadModelBody(*table.GetGuid(i), brep.vertices, brep.loops, brep.faceStarts, brep.bodyEnds,
                           &brep.closed);
    else
        ok = CXBrep::ReadHostBodies(table, i, brep.vertices, brep.loops, brep.faceStarts, brep.bodyEnds,
                                    &brep.closed);
    brep.valid = ok && brep.loops.GetCount() > 0;
    return brep.valid;
}

// Rewrites the vertices as coordinates in the frame of tran; a frame that has no inverse leaves
// them as they are.
void ExpressRelativeTo(CXBrep& brep, const LocalTran& tran) {
    LocalTran t = tran;
    if (!t.ComputeInverse())
        return;
    for (int32_t k = 0; k < brep.vertices.GetCount(); ++k) {
        Vec3 v;
        t.InverseTransformPoint(brep.vertices.At(k), &v);
        brep.vertices.At(k) = v;
    }
}

} // namespace

// Without withStoryLevel the vertices stay as they were read, though the placement is still set.
bool CXBrep::FromElement(ElemTable& table, RecordIndex i, const TranMat34& elemTran, bool withStoryLevel) {
    if (!table.Contains(i) || !FillFromHost(*this, table, i))
        return false;
    Vec3 origin, zAxis, xAxis;
    TranMat34::GetOriginAndAxes(elemTran, origin, zAxis, xAxis);
    placement = TranFromPlacement(origin, zAxis, xAxis);
    if (withStoryLevel) {
        // Raised only after the placement was taken, so the placement stays relative to the story.
        // With an upright element at 0.2 on a story at 3.0, a vertex at height 3.2 becomes 0 and
        // the placement keeps 0.2.
        origin.z += GetStoryLevel(table.GetStoryIndex(i));
        ExpressRelativeTo(*this, TranFromPlacement(origin, zAxis, xAxis));
    }
    // Has to follow the change of frame, or the box would be in other coordinates than the
    // vertices.
    SetBoxFromUsedVertices();
    int32_t type = table.GetTypeId(i);
    if (type == hostkit::kElemWindow || type == hostkit::kElemDoor || type == hostkit::kElemObject ||
        type == hostkit::kElemLamp) {
        // If the allocation fails, the brep goes without the attached object and the call still
        // succeeds.
        if (!attached)
            attached = new (std::nothrow) CXMappableObj();
        if (attached)
            attached->FromElement(table, i);
    }
    return true;
}

// Unlike FromElement, it always expresses the vertices relative to the raised frame and attaches
// no mappable object. A null level means the level of the element's story.
bool CXBrep::FromElementWithTran(ElemTable& table, RecordIndex i, const LocalTran& tran, const double* level) {
    if (!table.Contains(i) || !FillFromHost(*this, table, i))
        return false;
    placement = tran;
    Vec3 location = tran.origin;
    Vec3 axis = tran.TransformVector(kZAxis), ref = tran.TransformVector(kXAxis);
    location.z += level ? *level : GetStoryLevel(table.GetStoryIndex(i));
    ExpressRelativeTo(*this, TranFromPlacement(location, axis, ref));
    SetBoxFromUsedVertices();
    return true;
}

namespace {

// The number of the boolean parameter of record i, when it exists.
bool FindBoolParam(ElemTable& table, RecordIndex i, const char* name, double& value) {
    int32_t count = table.GetLibPartParamCount(i);
    for (int32_t k = 0; k < count; ++k) {
        char paramName[64] = {};
        int32_t kind = 0;
        double number = 0;
        if (!table.GetLibPartParam(i, k, paramName, &kind, &number, nullptr, nullptr))
            continue;
        // The name is compared without regard to case, and a parameter of another kind with the
        // same name is passed over. When none fits, value keeps what the caller put in.
        if (kind == 1 && strcasecmp(paramName, name) == 0) {
            value = number;
            return true;
        }
    }
    return false;
}

// Keeps the opening-hiding parameter switched on for its lifetime and puts it back when it ends, also when
// an exception passes.
class HideOpeningsScope {
public:
    HideOpeningsScope(ElemTable& table, RecordIndex i) : table_(table), i_(i) {
        double value = 1.0;
        // Acts only on a parameter that exists and is 0. If it is missing or already on, changed_
        // stays false and the destructor has nothing to put back.
        if (!FindBoolParam(table_, i_, kHideOpeningsParam, value) || value != 0.0)
            return;
        table_.SetLibPartParam(i_, kHideOpeningsParam, 1, 1.0, nullptr);
        // Set before the host is asked, so the table's value is put back even if the host refuses
        // the change.
        changed_ = true;
        applied_ = table_.ApplyParamsToHost(i_);
        if (!applied_)
            AppendGeometryErrorInt(76, table_.GetElemIndex(i_));
    }
    ~HideOpeningsScope() {
        if (!changed_)
            return;
        table_.SetLibPartParam(i_, kHideOpeningsParam, 1, 0.0, nullptr);
        // The host is asked again even if the first change failed, but a failure here is reported
        // only if that one succeeded; otherwise error 76 has already been given.
        if (!table_.ApplyParamsToHost(i_) && applied_)
            AppendGeometryErrorInt(77, table_.GetElemIndex(i_));
    }
    // A copy would put the parameter back a second time, perhaps while the other scope still needs
    // it on.
    HideOpeningsScope(const HideOpeningsScope&) = delete;
    HideOpeningsScope& operator=(const HideOpeningsScope&) = delete;

private:
    // Held by reference and used in the destructor, so the table must outlive the scope.
    ElemTable& table_;
    RecordIndex i_;
    bool changed_ = false;
    bool applied_ = false;
};

} // namespace

bool CXBrep::FromElementNoOpenings(ElemTable& table, RecordIndex i, const TranMat34& elemTran, bool withStoryLevel) {
    if (!table.Contains(i) || !table.LoadMemo(i))
        return false;
    HideOpeningsScope hide(table, i);
    // The geometry is read before hide is destroyed, so the parameter is still on during the read.
    // A failed switch is reported but does not stop it.
    return FromElement(table, i, elemTran, withStoryLevel);
}

bool CXBrep::GetElementModelBox(ElemTable& table, RecordIndex i, Vec3& min, Vec3& max) {
    if (!table.Contains(i) || !table.GetGuid(i))
        return false;
    int32_t firstBody = 0, lastBody = 0;
    if (!HostOk(hostrec::Get3DComponentIds(table.GetGuid(i), &firstBody, &lastBody)))
        return false;
    for (int32_t b = firstBody; b <= lastBody && b > 0; ++b) {
        double reals[6];
        if (!HostOk(hostrec::Get3DBodyReals(b, reals)))
            return false;
        Vec3 lo{reals[0], reals[1], reals[2]}, hi{reals[3], reals[4], reals[5]};
        // The first body sets the box, so what the caller had in min and max does not count; later
        // bodies widen it. Bodies spanning 0 to 2 and 1 to 5 in x give 0 to 5.
        if (b == firstBody) {
            min = lo;
            max = hi;
        } else {
            MinMax(lo, min, max);
            MinMax(hi, min, max);
        }
    }
    return true;
}

} // namespace geo
