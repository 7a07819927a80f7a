// CXFace3DOperations: the intersection and the difference of two planar faces that face each other in space.
// Face B is brought into face A's plane system, the planar operations do the work, and the results return as
// CXFace3D faces in A's plane system with A's body index. The parameters name the band within which B must lie
// in front of A: minCos bounds the cosine between the opposite normals, maxAbove and maxBelow the heights of
// B's corners along A's normal.
#pragma once

#include "geometry/CXFace2DOperations.h"
#include "geometry/GeoConstants.h"

#include <cstdint>

namespace geo {

class CXFace3DOperations : public CXFace2DOperations {
public:
    // The element and face details (type, index, face) serve only the report of a corrupt face; -1: none.
    CXFace3DOperations(const CXFace3D& faceA, const CXFace3D& faceB, double minCos, double maxAbove,
                       double maxBelow, int32_t typeIdA = -1, int32_t indexA = -1, int32_t faceIndexA = -1,
                       int32_t typeIdB = -1, int32_t indexB = -1, int32_t faceIndexB = -1);
    // The operation of a pair that FindsNothing, given the same faces and limits, answered false for: the band
    // and the faces' validity, which it tested, are not tested again.
    struct PairChecked {};
    CXFace3DOperations(PairChecked, const CXFace3D& faceA, const CXFace3D& faceB, int32_t typeIdA = -1,
                       int32_t indexA = -1, int32_t faceIndexA = -1, int32_t typeIdB = -1, int32_t indexB = -1,
                       int32_t faceIndexB = -1);
    // An operation made once and started for pair after pair (Start): the scratch of a pass that compares many
    // face pairs, whose graph pages, lists and face copies are kept from one pair to the next.
    CXFace3DOperations();
    // As the PairChecked constructor, on this operation: whatever the last pair left is forgotten first.
    void Start(PairChecked, const CXFace3D& faceA, const CXFace3D& faceB, int32_t typeIdA = -1, int32_t indexA = -1,
               int32_t faceIndexA = -1, int32_t typeIdB = -1, int32_t indexB = -1, int32_t faceIndexB = -1);
    ~CXFace3DOperations() override = default;

    // True when the operation of these faces and limits would intersect to nothing and succeed: B is not opposite
    // A within the band, a face is corrupt, or B's box moved into A's plane misses A's box (relation disjoint).
    // Told without copying either face, so that a caller passes such a pair over before making the operation;
    // the faces are checked as the constructor checks them, so a corrupt face is reported once either way.
    // False when the operation must be made to know.
    static bool FindsNothing(const CXFace3D& faceA, const CXFace3D& faceB, double minCos, double maxAbove,
                             double maxBelow, int32_t typeIdA = -1, int32_t indexA = -1, int32_t faceIndexA = -1,
                             int32_t typeIdB = -1, int32_t indexB = -1, int32_t faceIndexB = -1);

    // Append A ∩ B or A − B to out. True, appending nothing, when the faces are not ready (not opposite within
    // the band, or corrupt); false only when the planar graph failed (a vertex of too many edges).
    bool Intersect(CXPagedArray<CXFace3D>& out);
    bool Subtract(CXPagedArray<CXFace3D>& out);

    // When set, a started pair whose faces only touch is left not ready, without its planar graph: B's box moved
    // into A's plane meets A's box with no width in x or in y (along a line or at a point), so no part of either
    // face lies inside the other and their intersection is empty. For a caller that uses what the faces have in
    // common and asks for no difference when there is none (the difference of such a pair is A itself).
    bool leaveTouching = false;

    bool ready = false;
    LocalTran planeTran;
    int32_t bodyIndexA = -1;
    int32_t bodyIndexB = -1;
    int32_t typeIdA = -1, indexA = -1, faceIndexA = -1;
    int32_t typeIdB = -1, indexB = -1, faceIndexB = -1;

private:
    // Moves B into A's plane and hands both to the planar operations; ready when that succeeded.
    void Prepare(const CXFace3D& faceA, const CXFace3D& faceB);
    bool Finish(bool planarOk, const CXPagedArray<CXFace2D>& faces, CXPagedArray<CXFace3D>& out);

    // Empties the planar result for this operation's call, its faces and their lists' blocks kept.
    CXPagedArray<CXFace2D>& EmptyResults();

    // B moved into A's plane, kept with its lists' room for the next pair.
    CXFace3D movedB;
    // The planar result of the last call: a face or a few, so a page holds few. Its faces keep their lists'
    // blocks, so that an operation started for pair after pair does not make them again for every pair.
    CXPagedArray<CXFace2D> results_{kResultFacePageSize, cxpaged::kLevel1FanOut, cxpaged::kLevel2FanOut,
                                    cxpaged::kLevel3FanOut};
};

} // namespace geo
