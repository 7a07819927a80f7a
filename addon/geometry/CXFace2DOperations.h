// CXFace2DOperations: the intersection A ∩ B and the difference A − B of two planar faces with holes given in
// the same plane coordinates.
//
// Notation: one directed edge graph holds the loops of both faces over a shared vertex table (points within
// 1e-4 are one vertex). Loop kinds: 1 outer loop of A, 2 outer loop of B, 3 hole of A, 4 hole of B; outer
// loops are turned counter-clockwise and holes clockwise, so that a face lies to the left of its edges. An
// edge runs from its start vertex to the start vertex of its next edge. The edges are split where they cross
// or touch, edges on both faces are matched (state 3 same way, 4 opposite way) and the others classified as
// inside (1) or outside (2) the other face; the result faces are walked along the edges that bound them, then
// the holes that lie inside them are added.
//
// Guarantees: faces in relation 1 to 4 (disjoint, nested, equal) are answered from copies without a graph.
// Failures (degenerate input, a vertex of more than 16 edges) are false answers with an empty result.
// Not guaranteed: faces that touch only within 1e-4, or whose boundaries run along each other without sharing
// vertices within that distance, may give results that differ from the exact ones by those slivers.
#pragma once

#include "geometry/CXFace.h"

#include <cstdint>
#include <vector>

namespace geo {

struct CXFaceVertexInfo {
    Vec3 position;
    int32_t edgeCount = 0;
    int32_t edges[kMaxVertexEdges] = {};
    bool visited = false;

    void Clear() { *this = CXFaceVertexInfo(); }
    // Registers an edge that starts here; false when the vertex already has kMaxVertexEdges.
    bool AddEdge(int32_t edge);
};

// Loop kinds and edge states of the graph.
inline constexpr int32_t kLoopOuterA = 1;
inline constexpr int32_t kLoopOuterB = 2;
inline constexpr int32_t kLoopHoleA = 3;
inline constexpr int32_t kLoopHoleB = 4;
inline constexpr int32_t kEdgeUnclassified = 0;
inline constexpr int32_t kEdgeInside = 1;
inline constexpr int32_t kEdgeOutside = 2;
inline constexpr int32_t kEdgeSharedSame = 3;
inline constexpr int32_t kEdgeSharedOpposite = 4;

struct CXFaceEdgeInfo {
    int32_t startVertex = 0;
    int32_t next = 0;
    int32_t loopKind = 0;
    int32_t state = kEdgeUnclassified;
    int32_t partner = -1;
    bool used = false;
};

class CXFace2DOperations {
public:
    CXFace2DOperations() {
        faceA.KeepBlocks();
        faceB.KeepBlocks();
        walked.KeepBlocks();
        scratchRebuilt.KeepBlocks();
    }
    CXFace2DOperations(const CXFace2DOperations&) = delete;
    CXFace2DOperations& operator=(const CXFace2DOperations&) = delete;
    virtual ~CXFace2DOperations() = default;

    // Forgets the faces and the graph of the last pair, keeping the graph's pages and the lists' room for the
    // next SetFaces: one operation serves pair after pair without asking for memory again.
    void Reset();
    bool SetFaces(const CXFace2D& a, const CXFace2D& b);
    bool Intersect(CXPagedArray<CXFace2D>& result);
    bool Subtract(CXPagedArray<CXFace2D>& result);

    int32_t GetRelation() const { return relation; }
    // True when building or preparing the graph failed (as opposed to an empty answer).
    bool HasFailed() const { return failed; }
    int32_t GetEdgeCount() const { return edges.GetCount(); }
    const CXFaceEdgeInfo& GetEdge(int32_t e) const { return edges.At(e); }
    const Vec3& EdgeStart(int32_t e) const { return vertices.At(edges.At(e).startVertex).position; }
    const Vec3& EdgeEnd(int32_t e) const { return vertices.At(edges.At(edges.At(e).next).startVertex).position; }

    bool graphBuilt = false;
    bool graphPrepared = false;
    // When set, a difference leaves B's loops turned as it needed them rather than turning them back at once:
    // the next Intersect or Subtract of the same pair turns them back first, so both answer as before; only the
    // graph read through GetEdge between the two shows them turned. For a caller that starts the next pair after
    // the difference, which is then spared the second turn and classification.
    bool leaveTurned = false;
    int32_t relation = 0;
    // A graph has tens of vertices, each of about a hundred bytes that a new page clears: pages of 16.
    CXPagedArray<CXFaceVertexInfo> vertices{16, 16, 256, 2048};
    CXPagedArray<CXFaceEdgeInfo> edges;
    CXFace2D faceA;
    CXFace2D faceB;

private:
    int32_t FindOrAddVertex(const Vec3& p);
    int32_t EndVertex(int32_t e) const { return edges.At(edges.At(e).next).startVertex; }
    bool IsAEdge(int32_t e) const;
    bool EnterLoops(const CXFace2D& face, int32_t outerKind, int32_t holeKind);
    bool InsertEdgeAfter(int32_t edge, int32_t vertex);
    bool IsLoopCounterClockwise(int32_t e, bool mark);
    void ReverseLoop(int32_t e, std::vector<bool>* bits);
    void MarkSharedEdges();
    void ClassifyEdges();
    bool SplitEdges();
    bool SplitEdgeAt(int32_t edge, int32_t vertex, const Vec3& s, const Vec3& e, bool& split);
    bool Prepare();
    void PrepareDifference();
    // Turns B's loops back when a difference left them turned (leaveTurned).
    void TurnBack();
    bool IsPointInsideFace(int32_t kind, const Vec3& p) const;
    template <typename Accept>
    int32_t LeftmostEdge(int32_t key, Accept accept) const;
    int32_t NextEdgeIntersection(int32_t key) const;
    int32_t NextEdgeDifference(int32_t key) const;
    void MarkEdgeUsed(int32_t e);
    void ClearEdgeFlags();
    void ClearVertexFlags();
    bool CollectIntersectionFaces(CXPagedArray<CXFace2D>& result);
    bool AddIntersectionHoles(CXPagedArray<CXFace2D>& result, int32_t first);
    bool CollectDifferenceFaces(CXPagedArray<CXFace2D>& result);
    bool AddDifferenceHoles(CXPagedArray<CXFace2D>& result, int32_t first);
    // Walks from start along the edges that the chooser picks until the walk returns to the start vertex;
    // appends the points to face (the start point first). False when the walk does not close.
    template <typename Next>
    bool WalkLoop(int32_t start, CXFace2D& face, Next next);
    // Drops the last hole of face again (fewer than three points).
    static void TakeBackHole(CXFace2D& face);
    // A walked loop that runs clockwise bounds a hole, not a face: it waits in pendingHoles until the face
    // around it is known.
    void KeepWalkedLoop(const CXFace2D& loop, CXPagedArray<CXFace2D>& result);
    void AttachPendingHoles(CXFace2D& face);
    // Drops holes that lie inside another hole of the same face.
    void DropNestedHoles(CXFace2D& face);

    std::vector<int32_t> loopFirstEdges;
    std::vector<CXFace2D> pendingHoles;
    // The loop being walked (CollectIntersectionFaces, CollectDifferenceFaces), kept with its lists' room: a loop
    // is walked into it and copied where it is kept.
    CXFace2D walked;
    // Scratch of IsPointInsideFace (and of DropNestedHoles' point tests), reused from call to call.
    mutable std::vector<bool> scratchSeen;
    mutable std::vector<Vec3> scratchLoop;
    // Scratch of DropNestedHoles and of a difference whose B lies inside A: a face's loops as point-index lists
    // (only the first as many as the face has are its own), the holes dropped, the face rebuilt.
    std::vector<std::vector<int32_t>> scratchLoops;
    std::vector<bool> scratchDropped;
    CXFace2D scratchRebuilt;
    // Scratch of PrepareDifference: the edges whose loop it turned.
    std::vector<bool> scratchReversed;
    // Scratch of ReverseLoop: the edges of the loop it turns.
    std::vector<int32_t> scratchLoopEdges;
    // Scratch of ClassifyEdges: the unit plan direction of every edge.
    std::vector<Vec3> scratchDirections;
    bool failed = false;
    bool graphTurned = false;   // a difference left B's loops turned (leaveTurned)
};

} // namespace geo
