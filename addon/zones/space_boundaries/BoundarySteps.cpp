#include "zones/space_boundaries/BoundarySteps.h"

#include "geometry/CXFace3DOperations.h"
#include "math/VecMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <set>
#include <vector>

namespace spacebound {

using math::Cross;
using math::Dot;

namespace {

const Vec3 kUp(0, 0, 1);

void ReportTooComplex(CXBoundaryReport* report, int32_t type1, int32_t index1, int32_t type2, int32_t index2) {
    if (!report)
        return;
    report->lines.emplace_back(
        "Error:   The relation between the elements is too complex, can't fully evaluate the space relations!\r\n");
    char buffer[160];
    std::snprintf(buffer, sizeof buffer,
                  "Error:       (Element 1 details: TypeID=%d; Index=%d. Element 2 details: TypeID=%d; Index=%d)\r\n",
                  type1, index1, type2, index2);
    report->lines.emplace_back(buffer);
}

// A face operation that failed on its input: the pair is left as it was, and the user learns which zone and
// which element the boundary could not be computed for.
void ReportNotComputed(CXBoundaryReport* report, int32_t type1, int32_t index1, int32_t type2, int32_t index2) {
    if (!report)
        return;
    char buffer[200];
    std::snprintf(buffer, sizeof buffer,
                  "Error:   The space boundary could not be computed for a face (Zone: TypeID=%d; Index=%d. "
                  "Element: TypeID=%d; Index=%d)\r\n",
                  type1, index1, type2, index2);
    report->lines.emplace_back(buffer);
}

bool NamesElement(const CXSpaceRelGeom& g, int32_t i) {
    return i >= 0 && i < g.records.GetCount() && g.records.At(i).elemIndex != 0;
}

// NamesElement for the records of one geometry read in order, a page looked up once for all its records rather
// than for every record. A record's page never moves while records are added, and a record read here shows every
// write to it.
class RecordCursor {
public:
    explicit RecordCursor(const CXSpaceRelGeom& g)
        : records_(g.records), pageSize_(std::max(g.records.GetPageSize(), 1)), first_(-pageSize_) {}

    bool NamesElement(int32_t i) { return Load(i) && page_[i - first_].elemIndex != 0; }
    const CXBoundaryRec& At(int32_t i) { return Load(i) ? page_[i - first_] : records_.At(i); }

private:
    // Whether record i exists, its page then found.
    bool Load(int32_t i) {
        if (i < 0 || i >= records_.GetCount())
            return false;
        if (static_cast<uint32_t>(i - first_) >= static_cast<uint32_t>(pageSize_)) {
            first_ = i - i % pageSize_;
            page_ = &records_.At(first_);
        }
        return true;
    }

    const CXPagedArray<CXBoundaryRec>& records_;
    int32_t pageSize_;
    int32_t first_;
    const CXBoundaryRec* page_ = nullptr;
};

double TotalArea(const CXPagedArray<geo::CXFace3D>& faces) {
    double sum = 0.0;
    for (int32_t k = 0; k < faces.GetCount(); ++k)
        sum += faces.At(k).GetAreaCached();
    return sum;
}

bool IsHorizontal(const Vec3& n) { return Cross(n, kUp).Length() < kFlatTolerance; }

// std::cos of the angle, kept for the next call: the splits ask for the same few angles again and again.
double CosineOf(double angle) {
    static double lastAngle = 0.0;
    static double lastCosine = 1.0;
    if (angle != lastAngle) {
        lastAngle = angle;
        lastCosine = std::cos(angle);
    }
    return lastCosine;
}

// What a split asks first of each face of the other geometry, read once per split rather than once per pair:
// whether the split passes the face over (it names an element other than a zone), and its plane.
struct OtherFace {
    Vec3 normal;
    bool plane = false;
    bool passedOver = false;
};

} // namespace

struct CXFacePairScratchScope::Scratch {
    // Every step here uses a pair's pieces in common and asks for the difference only when there are some, and
    // asks nothing of a pair after its difference.
    Scratch() {
        ops.leaveTouching = true;
        ops.leaveTurned = true;
    }

    geo::CXFace3DOperations ops;
    CXPieceList covered;
    CXPieceList remainder;
    std::vector<OtherFace> otherFaces;
};

namespace {

CXFacePairScratchScope::Scratch*& OpenScratch() {
    static CXFacePairScratchScope::Scratch* open = nullptr;
    return open;
}

// The scratch of one step: the open scope's, or one of the step's own. Start makes the operation of a pair and
// empties the piece lists for it.
class PairScratch {
public:
    PairScratch() : scratch_(OpenScratch()) {}
    template <typename... Ids>
    geo::CXFace3DOperations& Start(const geo::CXFace3D& faceA, const geo::CXFace3D& faceB, Ids... ids) {
        Own();
        // Emptied as popping each piece does: the pages and their faces stay for the next pair, each face keeping
        // its lists' blocks for the piece made in its place (a piece is copied where it is kept).
        EmptyKeepingFaces(scratch_->covered);
        EmptyKeepingFaces(scratch_->remainder);
        scratch_->ops.Start(geo::CXFace3DOperations::PairChecked{}, faceA, faceB, ids...);
        return scratch_->ops;
    }
    // The list of the other geometry's faces of one split, kept from split to split.
    std::vector<OtherFace>& OtherFaces() {
        Own();
        return scratch_->otherFaces;
    }
    CXPieceList& Covered() { return scratch_->covered; }
    CXPieceList& Remainder() { return scratch_->remainder; }

private:
    void Own() {
        if (!scratch_) {
            own_ = std::make_unique<CXFacePairScratchScope::Scratch>();
            scratch_ = own_.get();
        }
    }
    static void EmptyKeepingFaces(CXPieceList& pieces) {
        for (int32_t k = 0; k < pieces.GetCount(); ++k)
            pieces.At(k).KeepBlocks();
        pieces.Truncate(0);
    }

    CXFacePairScratchScope::Scratch* scratch_;
    std::unique_ptr<CXFacePairScratchScope::Scratch> own_;
};

} // namespace

CXFacePairScratchScope::CXFacePairScratchScope()
    : scratch_(new Scratch), outer_(OpenScratch()) {
    OpenScratch() = scratch_;
}

CXFacePairScratchScope::~CXFacePairScratchScope() {
    OpenScratch() = outer_;
    delete scratch_;
}

void CXBeforeChange::Keep(const CXSpaceRelGeom& geometry) {
    if (taken)
        return;
    copy = geometry;
    taken = true;
}

bool SplitByGeometry(CXSpaceRelGeom& zone, CXSpaceRelGeom& other, const CXElemRef& element, double extraDistance1,
                     double extraDistance2, double extraAngle, CXBoundaryReport* report, CXBeforeChange* before) {
    const double d1 = std::fabs(zone.distance1 + extraDistance1);
    const double d2 = std::fabs(zone.distance2 + extraDistance2);
    const double cosLimit = CosineOf(std::max(zone.angle + extraAngle, 0.0));
    const int32_t startCount = zone.GetFaceCount();
    const int32_t m = other.GetFaceCount();
    bool result = m > 0;
    // The faces of other each face was already compared with (pieces inherit their parent's list). A face
    // without an entry has none: the lists are made only once a face is split, which most calls never do.
    std::vector<std::set<int32_t>> compared;
    int32_t counter = 0;
    const CXElemRef none{};
    PairScratch scratch;
    // Most pairs do not face each other: their normals are compared here, from what is read of the other
    // geometry's faces once for the split, before the pair is looked at any further. The faces that the split
    // passes over are known from the same list. (Not for a geometry split by itself, whose records the split
    // changes.)
    const bool summarised = &zone != &other;
    std::vector<OtherFace>& otherFaces = scratch.OtherFaces();
    otherFaces.clear();
    if (summarised) {
        otherFaces.resize(static_cast<size_t>(m));
        RecordCursor otherRecords(other);
        for (int32_t e = 0; e < m; ++e) {
            OtherFace& summary = otherFaces[static_cast<size_t>(e)];
            summary.passedOver = otherRecords.NamesElement(e) && otherRecords.At(e).elemType != kTypeZone;
            geo::CXFace3D* face = nullptr;
            if (other.GetFace(e, &face)) {
                summary.plane = face->hasPlane;
                summary.normal = face->normal;
            }
        }
    }
    const double facingLimit = -std::fabs(cosLimit);
    RecordCursor zoneRecords(zone);
    for (int32_t f = 0; result && f < zone.GetFaceCount() && counter <= kMaxSplitComparisons; ++f) {
        if (zoneRecords.NamesElement(f))
            continue;
        // Face f keeps its place while the split adds faces, and a split of f leaves it in its plane.
        geo::CXFace3D* currentF = nullptr;
        const bool fastReject = summarised && zone.GetFace(f, &currentF);
        for (int32_t e = 0; e < m && result; ++e) {
            if (++counter > kMaxSplitComparisons)
                break;
            if (fastReject) {
                // As FindsNothing answers for a pair whose faces are not opposite (or lack a plane).
                const OtherFace& summary = otherFaces[static_cast<size_t>(e)];
                if (summary.passedOver || !summary.plane || !currentF->hasPlane ||
                    Dot(currentF->normal, summary.normal) > facingLimit)
                    continue;
            } else if (NamesElement(other, e) && other.records.At(e).elemType != kTypeZone) {
                continue;
            }
            if (f >= startCount && static_cast<size_t>(f) < compared.size() &&
                compared[static_cast<size_t>(f)].count(e))
                continue;
            geo::CXFace3D* faceE = nullptr;
            geo::CXFace3D* faceF = nullptr;
            if (!other.GetFace(e, &faceE) || !zone.GetFace(f, &faceF))
                continue;
            // Most pairs do not face each other within the band, or do but lie apart: they are passed over before
            // the operation, with its face copies, is made (it would find nothing in common).
            if (geo::CXFace3DOperations::FindsNothing(*faceF, *faceE, cosLimit, d1, d2,
                                                      static_cast<int32_t>(zone.elemType),
                                                      static_cast<int32_t>(zone.elemIndex), f, element.type,
                                                      element.index, e))
                continue;
            geo::CXFace3DOperations& ops =
                scratch.Start(*faceF, *faceE, static_cast<int32_t>(zone.elemType),
                              static_cast<int32_t>(zone.elemIndex), f, element.type, element.index, e);
            if (!ops.ready)
                continue;
            CXPieceList& covered = scratch.Covered();
            CXPieceList& remainder = scratch.Remainder();
            // A failed face operation leaves this pair out rather than storing a partial split.
            const bool intersected = ops.Intersect(covered);
            if (intersected && covered.GetCount() == 0)
                continue;
            if (!intersected || !ops.Subtract(remainder)) {
                ReportNotComputed(report, static_cast<int32_t>(zone.elemType), static_cast<int32_t>(zone.elemIndex),
                                  element.type, element.index);
                continue;
            }
            if (before)
                before->Keep(zone);
            std::set<int32_t> inherited;
            if (static_cast<size_t>(f) < compared.size())
                inherited = compared[static_cast<size_t>(f)];
            inherited.insert(e);
            auto append = [&](const geo::CXFace3D& piece, const CXElemRef& ref) {
                int32_t index = -1;
                if (!zone.AddFace(piece, &index) || !zone.SetFaceElement(index, ref))
                    return false;
                if (static_cast<size_t>(index) >= compared.size())
                    compared.resize(static_cast<size_t>(index) + 1);
                compared[static_cast<size_t>(index)] = inherited;
                return true;
            };
            if (remainder.GetCount() > 0) {
                if (!zone.SetFace(f, covered.At(0)) || !zone.SetFaceElement(f, element))
                    result = false;
                for (int32_t c = 1; result && c < covered.GetCount(); ++c)
                    result = append(covered.At(c), element);
                for (int32_t r = 0; result && r < remainder.GetCount(); ++r)
                    result = append(remainder.At(r), none);
            } else if (!zone.SetFaceElement(f, element)) {
                result = false;
            }
            // Face f goes on being compared with the following faces in its current shape.
        }
    }
    if (counter > kMaxSplitComparisons)
        ReportTooComplex(report, static_cast<int32_t>(zone.elemType), static_cast<int32_t>(zone.elemIndex),
                         element.type, element.index);
    return result;
}

bool PairFace(CXSpaceRelGeom& a, int32_t i, int32_t aIndex, CXSpaceRelGeom& b, int32_t k, int32_t bIndex) {
    geo::CXFace3D* faceI = nullptr;
    geo::CXFace3D* faceK = nullptr;
    if (!a.GetFace(i, &faceI) || !b.GetFace(k, &faceK))
        return false;
    if (geo::CXFace3DOperations::FindsNothing(*faceI, *faceK, kPairCosine, kUnlimitedDistance, kUnlimitedDistance,
                                              static_cast<int32_t>(a.elemType), static_cast<int32_t>(a.elemIndex), i,
                                              static_cast<int32_t>(b.elemType), static_cast<int32_t>(b.elemIndex), k))
        return true;
    PairScratch scratch;
    geo::CXFace3DOperations& ops =
        scratch.Start(*faceI, *faceK, static_cast<int32_t>(a.elemType), static_cast<int32_t>(a.elemIndex), i,
                      static_cast<int32_t>(b.elemType), static_cast<int32_t>(b.elemIndex), k);
    if (!ops.ready)
        return true;
    CXPieceList& covered = scratch.Covered();
    CXPieceList& remainder = scratch.Remainder();
    if (!ops.Intersect(covered) || covered.GetCount() == 0 || TotalArea(covered) <= kPairMinArea)
        return true;
    if (!ops.Subtract(remainder))
        return true;
    const double remainderArea = TotalArea(remainder);
    const bool keepRemainder = remainderArea > kPairMinArea && remainder.GetCount() > 0;
    if (keepRemainder && !a.SetFace(i, covered.At(0)))
        return false;
    if (covered.GetCount() == 1 && (!a.LinkFace(i, bIndex, k) || !b.LinkFace(k, aIndex, i)))
        return false;
    for (int32_t c = 1; c < covered.GetCount(); ++c) {
        int32_t index = -1;
        if (!a.AddFace(covered.At(c), &index) || !a.CopyFaceElement(i, index))
            return false;
    }
    if (keepRemainder)
        for (int32_t r = 0; r < remainder.GetCount(); ++r) {
            int32_t index = -1;
            if (!a.AddFace(remainder.At(r), &index) || !a.CopyFaceElement(i, index))
                return false;
        }
    return true;
}

bool PairElementFaces(CXSpaceRelGeom& a, int32_t aIndex, CXSpaceRelGeom& b, int32_t bIndex,
                      CXBoundaryReport* report) {
    if (a.GetFaceCount() == 0)
        return true;
    int32_t counter = 0;
    for (int32_t i = 0; i < a.GetFaceCount() && counter < kMaxPairComparisons; ++i) {
        if (!NamesElement(a, i))
            continue;
        const CXBoundaryRec ri = a.records.At(i);
        if (ri.elemType == kTypeZone || ri.curved || ri.state == kStateInternal)
            continue;
        for (int32_t k = 0; k < b.GetFaceCount() && counter < kMaxPairComparisons; ++k) {
            ++counter;
            if (k >= b.records.GetCount())
                continue;
            const CXBoundaryRec& rk = b.records.At(k);
            if (rk.curved || rk.state == kStateInternal || rk.elemType != ri.elemType || rk.elemIndex != ri.elemIndex)
                continue;
            PairFace(a, i, aIndex, b, k, bIndex);
            PairFace(b, k, bIndex, a, i, aIndex);
        }
    }
    if (counter >= kMaxPairComparisons)
        ReportTooComplex(report, static_cast<int32_t>(a.elemType), static_cast<int32_t>(a.elemIndex),
                         static_cast<int32_t>(b.elemType), static_cast<int32_t>(b.elemIndex));
    return true;
}

namespace {

// The wall's outline as a face at height z whose normal opposes n; false without a usable outline.
bool FootprintFace(const CXSpaceRelGeom& wall, double z, const Vec3& n, geo::CXFace3D& out) {
    geo::PointList points;
    geo::IndexList list;
    int32_t count = wall.outline.GetCount();
    // The closing point repeats the first.
    if (count > 1 && (wall.outline.At(count - 1).point - wall.outline.At(0).point).Length() < kFlatTolerance)
        --count;
    if (count < 3)
        return false;
    for (int32_t k = 0; k < count; ++k) {
        const Vec3& p = wall.outline.At(k).point;
        points.Push(Vec3(p.x, p.y, z));
        list.Push(k);
    }
    list.Push(-2);
    out = geo::CXFace3D(points, list);
    Vec3 fn;
    if (!out.GetNormalIfPlanar(&fn))
        return false;
    if (Dot(fn, n) > 0) {   // turn the footprint to face the zone face
        geo::IndexList reversed;
        for (int32_t k = count - 1; k >= 0; --k)
            reversed.Push(k);
        reversed.Push(-2);
        out = geo::CXFace3D(points, reversed);
    }
    return out.GetNormalIfPlanar(&fn);
}

} // namespace

CXWallIndex::CXWallIndex(const CXElemBoxList& boxes, const CXSpaceRelGeomTable& table)
    : grid_([&] {
          std::vector<CXBoxGrid::Box> plan;
          const int32_t count = std::min(boxes.GetCount(), table.GetCount());
          for (int32_t w = 0; w < count; ++w) {
              const CXElemBox& box = boxes.At(w);
              if (box.type != kTypeWall)
                  continue;
              // The box holds the wall's body, which its faces come from; a wall without a body (an empty box)
              // has faces from its outline only and may be near anything.
              const bool empty = box.min.x == box.max.x && box.min.y == box.max.y && box.min.z == box.max.z;
              plan.push_back(CXBoxGrid::Box{box.min, box.max, !empty});
              walls_.push_back(w);
          }
          return plan;
      }()) {
    for (int32_t w = 0; w < boxes.GetCount(); ++w) {
        const CXElemBox& box = boxes.At(w);
        first_.emplace(uint64_t(uint32_t(box.type)) << 32 | uint32_t(box.index), w);
    }
}

std::vector<int32_t> CXWallIndex::Near(const Vec3& min, const Vec3& max, double slack) const {
    std::vector<int32_t> places = grid_.Near(min, max, slack);
    for (int32_t& place : places)
        place = walls_[static_cast<size_t>(place)];
    return places;
}

int32_t CXWallIndex::Find(int32_t type, int32_t index) const {
    const auto found = first_.find(uint64_t(uint32_t(type)) << 32 | uint32_t(index));
    return found == first_.end() ? -1 : found->second;
}

namespace {

// The places of the boxes to try for a face spanning [lo, hi]: the walls near it, or every box.
std::vector<int32_t> Candidates(const CXWallIndex* walls, const CXElemBoxList& boxes, const Vec3& lo, const Vec3& hi,
                                double slack) {
    if (walls)
        return walls->Near(lo, hi, slack);
    std::vector<int32_t> all(static_cast<size_t>(boxes.GetCount()));
    for (int32_t w = 0; w < boxes.GetCount(); ++w)
        all[static_cast<size_t>(w)] = w;
    return all;
}

} // namespace

void SplitByWallFootprints(CXSpaceRelGeom& zone, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table,
                           const CXWallIndex* walls) {
    PairScratch scratch;
    const int32_t limit = 2 * zone.GetFaceCount();
    for (int32_t i = 0; i <= limit && i < zone.GetFaceCount(); ++i) {
        if (!NamesElement(zone, i) || zone.records.At(i).state == kStateInternal ||
            zone.records.At(i).elemType != kTypeSlab)
            continue;
        geo::CXFace3D* face = nullptr;
        Vec3 n, p1, p2;
        if (!zone.GetFace(i, &face) || !face->GetNormalIfPlanar(&n) || !IsHorizontal(n) ||
            !face->GetBoxCorners(p1, p2, nullptr))
            continue;
        const Vec3 lo(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z));
        const Vec3 hi(std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z));
        for (const int32_t w : Candidates(walls, boxes, lo, hi, kFlatTolerance)) {
            if (w >= table.GetCount())
                break;
            const CXElemBox& box = boxes.At(w);
            if (box.type != kTypeWall || box.min.x > hi.x + kFlatTolerance || lo.x > box.max.x + kFlatTolerance ||
                box.min.y > hi.y + kFlatTolerance || lo.y > box.max.y + kFlatTolerance)
                continue;
            const bool above = n.z > 0 && hi.z < box.min.z && hi.z > box.min.z - kWallReach;
            const bool below = n.z < 0 && lo.z > box.max.z && lo.z < box.max.z + kWallReach;
            const CXSpaceRelGeom& wall = table.At(w);
            geo::CXFace3D footprint;
            if ((!above && !below) || wall.hasArcs || !FootprintFace(wall, lo.z, n, footprint))
                continue;
            // A pair FindsNothing answers for (not opposite within the band, a corrupt face, or apart in the
            // face's plane) is one whose operation is not ready or intersects to nothing: this step goes on to
            // the next wall for it either way, so it is passed over before the operation is made. A pair it
            // does not answer for gets the operation its checks made (PairChecked): the same operation.
            // The pair is named (the zone's face; the wall, its footprint standing as face 0) so that a corrupt
            // face is reported with its element.
            if (geo::CXFace3DOperations::FindsNothing(*face, footprint, kFlatTolerance, kFlatTolerance,
                                                      kFlatTolerance, static_cast<int32_t>(zone.elemType),
                                                      static_cast<int32_t>(zone.elemIndex), i, box.type, box.index,
                                                      0))
                continue;
            geo::CXFace3DOperations& ops = scratch.Start(*face, footprint);
            CXPieceList& covered = scratch.Covered();
            CXPieceList& remainder = scratch.Remainder();
            if (!ops.ready || !ops.Intersect(covered) || covered.GetCount() == 0 || !ops.Subtract(remainder))
                continue;
            if (covered.GetCount() == 1 && remainder.GetCount() == 0) {
                zone.records.At(i).state = kStateInternal;
                break;
            }
            // The face becomes the part under the wall; the other pieces follow it with its element.
            if (!zone.SetFace(i, covered.At(0)))
                break;
            zone.records.At(i).state = kStateInternal;
            auto append = [&](const geo::CXFace3D& piece, bool internal) {
                int32_t index = -1;
                if (piece.GetAreaCached() < kFlatTolerance || !zone.AddFace(piece, &index) ||
                    !zone.CopyFaceElement(i, index))
                    return;
                zone.records.At(index).state = internal ? kStateInternal : kStateUndecided;
            };
            for (int32_t c = 1; c < covered.GetCount(); ++c)
                append(covered.At(c), true);
            for (int32_t r = 0; r < remainder.GetCount(); ++r)
                append(remainder.At(r), false);
            break;
        }
    }
}

void MarkCoveredFaces(CXSpaceRelGeom& zone, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table,
                      const CXWallIndex* walls) {
    PairScratch scratch;
    geo::IndexList loopList;   // scratch of the wall faces made one at a time
    // The faces made so far of each wall whose faces are not built, in order.
    std::unordered_map<int32_t, std::vector<std::unique_ptr<geo::CXFace3D>>> made;
    for (int32_t r = 0; r < zone.GetFaceCount(); ++r) {
        if (!NamesElement(zone, r) || zone.records.At(r).state == kStateInternal)
            continue;
        geo::CXFace3D* face = nullptr;
        Vec3 n, p1, p2;
        if (!zone.GetFace(r, &face) || !face->GetNormalIfPlanar(&n) || !face->GetBoxCorners(p1, p2, nullptr))
            continue;
        CXBoundaryRec& rec = zone.records.At(r);
        if (rec.elemType == kTypeSlab && IsHorizontal(n)) {
            const double faceZ = p1.z;
            // A wall whose faces lie more than the reach away in plan covers no part of the face.
            const Vec3 lo(std::min(p1.x, p2.x), std::min(p1.y, p2.y), 0);
            const Vec3 hi(std::max(p1.x, p2.x), std::max(p1.y, p2.y), 0);
            for (const int32_t w : Candidates(walls, boxes, lo, hi, kWallReach)) {
                if (rec.state == kStateInternal)
                    break;
                const CXElemBox& box = boxes.At(w);
                if (box.type != kTypeWall)
                    continue;
                const double gap = n.z > 0 ? box.min.z - faceZ : faceZ - box.max.z;
                if (gap < 0 || gap >= kWallReach)
                    continue;
                CXSpaceRelGeom& wall = table.At(w);
                // Only the wall's first face opposite the slab face is tried: a wall whose faces are not built
                // has its faces made one at a time, as BuildFaces makes them, up to that one. They serve the
                // zone's other faces too (as built faces would) and go with the call.
                const bool facesBuilt = wall.facesBuilt;
                const int32_t faceCount = facesBuilt ? wall.GetFaceCount() : wall.GetBodyFaceCount();
                for (int32_t j = 0; j < faceCount; ++j) {
                    geo::CXFace3D* wallFace = nullptr;
                    if (facesBuilt) {
                        if (!wall.GetFace(j, &wallFace))
                            continue;
                    } else {
                        std::vector<std::unique_ptr<geo::CXFace3D>>& faces = made[w];
                        while (static_cast<int32_t>(faces.size()) <= j) {
                            faces.push_back(std::make_unique<geo::CXFace3D>());
                            wall.BuildFace(static_cast<int32_t>(faces.size()) - 1, *faces.back(), loopList);
                        }
                        wallFace = faces[static_cast<size_t>(j)].get();
                    }
                    Vec3 wn;
                    if (!wallFace->GetNormalIfPlanar(&wn))
                        continue;
                    if (Cross(n, wn).Length() >= kFlatTolerance || Dot(n, wn) >= 0)
                        continue;
                    // As in SplitByWallFootprints: a pair FindsNothing answers for has an operation that is not
                    // ready or intersects to nothing, which leaves the face's state as it is; the others get
                    // the operation its checks made.
                    if (!geo::CXFace3DOperations::FindsNothing(
                            *face, *wallFace, kFlatTolerance, gap + kFlatTolerance, gap - kFlatTolerance,
                            static_cast<int32_t>(zone.elemType), static_cast<int32_t>(zone.elemIndex), r, box.type,
                            box.index, j)) {
                        geo::CXFace3DOperations& ops = scratch.Start(*face, *wallFace);
                        CXPieceList& covered = scratch.Covered();
                        CXPieceList& remainder = scratch.Remainder();
                        if (ops.ready && ops.Intersect(covered) && covered.GetCount() > 0 &&
                            ops.Subtract(remainder) &&
                            (remainder.GetCount() == 0 || TotalArea(remainder) < kSlabUncoveredArea))
                            rec.state = kStateInternal;
                    }
                    break;   // only the first opposite face of a wall is tried
                }
            }
        } else if (rec.elemType == kTypeWall) {
            Vec3 q1(p1.x, p1.y, 0), q2(p2.x, p2.y, 0);
            if ((q2 - q1).Length() > kWallReach)
                continue;
            const int32_t first = walls ? walls->Find(rec.elemType, rec.elemIndex) : 0;
            for (int32_t w = std::max(first, 0); first >= 0 && w < boxes.GetCount(); ++w) {
                const CXElemBox& box = boxes.At(w);
                if (box.type != rec.elemType || box.index != rec.elemIndex)
                    continue;
                // An end face lies at an end of its wall: its corners near the matching corners of the wall's box.
                Vec3 lo(box.min.x, box.min.y, 0), hi(box.max.x, box.max.y, 0);
                if (((q1 - lo).Length() < kWallReach || (q2 - hi).Length() < kWallReach) && !rec.curved)
                    rec.state = kStateInternal;
                break;
            }
        }
    }
}

void ResolveNarrowFaces(CXSpaceRelGeom& zone) {
    const int32_t n = std::min(zone.GetFaceCount(), zone.records.GetCount());
    std::vector<int32_t> narrow;
    for (int32_t i = 0; i < n; ++i) {
        const CXBoundaryRec& ri = zone.records.At(i);
        if (ri.state != kStateUndecided)
            continue;
        bool sibling = false;
        for (int32_t j = 0; j < n && !sibling; ++j) {
            const CXBoundaryRec& rj = zone.records.At(j);
            sibling = j != i && rj.state == kStateInternal && rj.elemType == ri.elemType &&
                      rj.elemIndex == ri.elemIndex;
        }
        geo::CXFace3D* face = nullptr;
        if (!sibling || !zone.GetFace(i, &face))
            continue;
        const double perimeter = face->GetPerimeter();
        if (perimeter <= kFlatTolerance || face->GetAreaCached() / perimeter <= kNarrowRatio)
            narrow.push_back(i);
    }
    for (int32_t i : narrow)
        zone.records.At(i).state = kStateInternal;
}

} // namespace spacebound
