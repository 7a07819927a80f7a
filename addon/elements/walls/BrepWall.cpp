// The boundary-representation body of an imported IfcWall: an axis-aligned box with openings, or one body
// with a flat bottom, one (possibly slightly tilted) top and vertical sides, is described as a parametric
// wall; anything else stays a free-form body (kind 7) that the import turns into a library part.
#include "binding/generated/entities/IfcWall.h"
#include "elements/walls/CXWallItem.h"
#include "elements/walls/WallConstants.h"
#include "geometry/GeoConstants.h"
#include "geometry/GeoVec.h"
#include "geometry/ifc/BrepImport.h"

#include <cmath>
#include <vector>

namespace walls {

namespace {

constexpr double kTol = kGeomTolerance;
constexpr double kUpright = 0.99999;   // |n.z| from which a face counts as a top or bottom (slight tilt included)

struct BrepFaceLoop {
    std::vector<Vec3> points; // the outer loop
};

// The outer loops of the faces of body 0.., in list order; false on a malformed list.
bool OuterLoops(const geo::CXBrep& body, std::vector<BrepFaceLoop>& faces) {
    const int32_t n = body.loops.GetCount();
    const int32_t vertexCount = body.vertices.GetCount();
    bool inOuter = true;
    BrepFaceLoop current;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t v = body.loops.At(k);
        if (v >= 0) {
            if (v >= vertexCount) return false;
            if (inOuter) current.points.push_back(body.vertices.At(v));
            continue;
        }
        if (v == geo::kLoopHole) {
            inOuter = false;
        } else if (v == geo::kLoopFace) {
            if (current.points.size() >= 3) faces.push_back(current);
            current.points.clear();
            inOuter = true;
        }
    }
    return !faces.empty();
}

Vec3 AreaVector(const std::vector<Vec3>& loop) {
    Vec3 a(0, 0, 0);
    for (size_t k = 0; k < loop.size(); ++k) {
        const Vec3& p = loop[k];
        const Vec3& q = loop[(k + 1) % loop.size()];
        a.x += (p.y - q.y) * (p.z + q.z);
        a.y += (p.z - q.z) * (p.x + q.x);
        a.z += (p.x - q.x) * (p.y + q.y);
    }
    return a * 0.5;
}

} // namespace

bool CXWallItem::ReadBrepBody(const IfcRepresentation_Hnd& representation, const IfcWall_Hnd& wall,
                              bool hasAxis) {
    geo::CXBrep body;
    if (!geo::ReadIfc(body, representation)) return false;
    brep = body;
    if (!hasAxis) {
        params.kind = kWallObject;
        return true;
    }
    const bool hasOpenings = wall.IsValid() && wall.GetHasOpenings().GetMemberCount() > 0;
    double bottom = 0, height = 0, across = 0, offset = 0;
    CXPagedArray<Vec3> planes, holePoints;
    CXPagedArray<int32_t> holeEnds;
    if (body.IsAxisRectangle(&bottom, &height, &across, &offset) &&
        body.AnalyseOpeningBody(planes, holePoints, holeEnds)) {
        params.baseOffset = bottom;
        params.height = height;
        params.thickness = params.thickness2 = across;
        params.refOffset = offset;
        params.faceLow = -offset;
        params.flipped = offset <= kTol ? 1 : 0;
        if (CutsFromPlanePairs(planes) && OpeningsFromLoops(holePoints, holeEnds)) {
            params.kind = kWallStraight;
            read.hasHeight = read.hasThickness = read.hasOffset = true;
        } else {
            params.kind = kWallObject;
        }
        return true;
    }
    if (!AnalyseBrepWall(body, hasOpenings)) params.kind = kWallObject;
    return true;
}

bool CXWallItem::CutsFromPlanePairs(const CXPagedArray<Vec3>& list) {
    if (list.GetCount() % 2 != 0) return false;
    for (int32_t k = 0; k + 1 < list.GetCount(); k += 2) {
        geo::CutParams cut;
        cut.normal = list.At(k);
        // In the body's own system, as the cuts of the general analysis: the import carries them into the storey
        // and measures them from the wall's bottom itself, so taking the base off here would lower them by it.
        cut.distance = geo::Dot(cut.normal, list.At(k + 1));
        cuts.Add(cut);
    }
    return true;
}

bool CXWallItem::OpeningsFromLoops(const CXPagedArray<Vec3>& points, const CXPagedArray<int32_t>& loopEnds) {
    std::vector<Vec3> centres;
    int32_t begin = 0;
    for (int32_t l = 0; l < loopEnds.GetCount(); ++l) {
        const int32_t end = std::min(loopEnds.At(l), points.GetCount());
        CXPagedArray<Vec3> loop;
        Vec3 lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
        for (int32_t k = begin; k < end; ++k) {
            Vec3 p = points.At(k);
            p.z -= params.baseOffset;
            loop.Push(p);
            lo = Vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        begin = std::max(begin, end);
        if (loop.GetCount() < 3)
            continue;
        // The hole's two faces (one on each side of the wall) share the centre of their box without its y.
        const Vec3 centre((lo.x + hi.x) / 2, 0, (lo.z + hi.z) / 2);
        bool known = false;
        for (const Vec3& c : centres)
            known = known || (c - centre).Length() < kTol;
        if (known)
            continue;
        centres.push_back(centre);
        CXOpening opening;
        if (!opening.FromOutline(loop, *this) || opening.params.width <= kTol || opening.params.height <= kTol)
            continue;
        (opening.hostType == kTypeDoor ? doors : windows).Push(opening);
    }
    return true;
}

void CXWallItem::RightAngledTrapezoid(const std::vector<Vec3>& plan, double level) {
    // A four-corner plan whose axis lies on none of its sides (a wall drawn along its centre line, say) is
    // still a trapezoid wall when two consecutive corners are right angles: the side between them is the
    // axis, the two sides leaving it across are the thicknesses at its ends.
    auto corner = [&](int32_t k) { return plan[size_t((k + 4) % 4)]; };
    bool right[4];
    int32_t rightCount = 0;
    for (int32_t k = 0; k < 4; ++k) {
        const Vec3 in = corner(k) - corner(k - 1), out = corner(k + 1) - corner(k);
        right[k] = in.Length() > kTol && out.Length() > kTol &&
                   std::fabs(geo::Dot(geo::Normalized(in), geo::Normalized(out))) < kTol;
        rightCount += right[k] ? 1 : 0;
    }
    if (rightCount < 2) return;
    auto parallel = [&](int32_t a, int32_t b) {
        const Vec3 u = geo::Normalized(corner(a + 1) - corner(a)), v = geo::Normalized(corner(b + 1) - corner(b));
        return std::fabs(u.x * v.y - u.y * v.x) < kTol;
    };
    if (!parallel(0, 2) && !parallel(1, 3)) return;
    int32_t c = -1;
    for (int32_t k = 0; k < 4 && c < 0; ++k)
        if (right[k] && right[(k + 1) % 4]) c = k;
    if (c < 0) return;
    const Vec3 C = corner(c), P = corner(c - 1), N = corner(c + 1), after = corner(c + 2);
    const double across = (P - C).Length(), along = (N - C).Length();
    if (across > 1 && along < 0.5) return; // a short thick block is not drawn along that side
    params.start = Vec3(C.x, C.y, level);
    params.end = Vec3(N.x, N.y, level);
    params.thickness = across;
    params.thickness2 = (after - N).Length();
    const Vec3 a = P - C, b = N - C;
    params.flipped = a.x * b.y - a.y * b.x < 0 ? 1 : 0;
    params.faceLow = params.flipped ? 0.0 : -params.thickness;
    params.kind = kWallTrapezoid;
}

bool CXWallItem::AnalyseBrepWall(const geo::CXBrep& body, bool hasOpenings) {
    if (body.bodyEnds.GetCount() != 1) return false;
    std::vector<BrepFaceLoop> faces;
    if (!OuterLoops(body, faces)) return false;
    double zMin = 1e300, zMax = -1e300;
    int32_t up = 0, down = 0;
    const BrepFaceLoop* bottomFace = nullptr;
    bool hasCut = false;
    Vec3 cutNormal, cutPoint;
    for (const BrepFaceLoop& face : faces) {
        for (const Vec3& p : face.points) {
            zMin = std::min(zMin, p.z);
            zMax = std::max(zMax, p.z);
        }
        const Vec3 area = AreaVector(face.points);
        if (area.Length() < kTol * kTol) return false;
        const Vec3 n = geo::Normalized(area);
        if (std::fabs(n.z) < kTol) continue;
        if (n.z >= kUpright) {
            ++up;
            // The tilt shows in the horizontal part of the normal, as in the box analysis: n.z itself stays
            // within 1e-5 of 1 up to a slope of about 4.5 mm per metre, so it cannot tell an upward face from a
            // slanted one.
            if (std::fabs(n.x) > kTol || std::fabs(n.y) > kTol) {
                hasCut = true;
                cutNormal = n;
                cutPoint = face.points.front();
            }
        } else if (n.z <= -kUpright) {
            ++down;
            bottomFace = &face;
        } else {
            return false; // an inclined face
        }
    }
    if (up != 1 || down != 1 || !bottomFace) return false;
    params.baseOffset = zMin;
    params.height = zMax - zMin;
    params.refOffset = 0;
    // The plan polygon: the bottom face's outer loop in the storey, reversed (it runs clockwise seen from
    // above as a downward face).
    std::vector<Vec3> plan;
    for (auto it = bottomFace->points.rbegin(); it != bottomFace->points.rend(); ++it) {
        Vec3 p = placement.TransformPoint(*it);
        p.z = 0;
        plan.push_back(p);
    }
    footprint = geo::CurveEvaluator(geo::kCurvePolygon, 1.0);
    for (const Vec3& p : plan)
        footprint.AddPoint(p);
    params.kind = kWallPolygonal;
    const double level = placement.origin.z + params.baseOffset;
    if (plan.size() == 4) {
        Vec3 axis = params.end - params.start;
        axis.z = 0;
        auto localOf = [&](const Vec3& p, const Vec3& origin, const Vec3& x) {
            const Vec3 d = p - origin;
            const Vec3 y(-x.y, x.x, 0);
            return Vec3(geo::Dot(d, x), geo::Dot(d, y), 0);
        };
        int32_t startCorner = -1, endCorner = -1;
        Vec3 s(params.start.x, params.start.y, 0), e(params.end.x, params.end.y, 0);
        for (int32_t k = 0; k < 4; ++k) {
            if ((plan[size_t(k)] - s).Length() < kTol) startCorner = k;
            if ((plan[size_t(k)] - e).Length() < kTol) endCorner = k;
        }
        bool adjacent = startCorner >= 0 && endCorner >= 0 &&
                        ((startCorner + 1) % 4 == endCorner || (endCorner + 1) % 4 == startCorner);
        if (!adjacent && axis.Length() > kTol) {
            const Vec3 x = geo::Normalized(axis);
            for (int32_t k = 0; k < 4 && !adjacent; ++k) {
                const Vec3 a = localOf(plan[size_t(k)], s, x), b = localOf(plan[size_t((k + 1) % 4)], s, x);
                if (std::fabs(a.y) < kTol && std::fabs(b.y) < kTol && std::fabs(b.x - a.x) > kTol) {
                    startCorner = a.x < b.x ? k : (k + 1) % 4;
                    endCorner = a.x < b.x ? (k + 1) % 4 : k;
                    adjacent = true;
                }
            }
        }
        if (adjacent) {
            s = plan[size_t(startCorner)];
            e = plan[size_t(endCorner)];
            const Vec3 x = geo::Normalized(e - s);
            // The two other corners: the one next to the end and the one next to the start.
            const int32_t dirStep = (startCorner + 1) % 4 == endCorner ? 1 : 3;
            const Vec3 nearEnd = plan[size_t((endCorner + dirStep) % 4)];
            const Vec3 nearStart = plan[size_t((startCorner + 4 - dirStep) % 4)];
            const double w1 = localOf(nearStart, s, x).y, w2 = localOf(nearEnd, s, x).y;
            params.start = Vec3(s.x, s.y, level);
            params.end = Vec3(e.x, e.y, level);
            params.thickness = std::fabs(w1);
            params.thickness2 = std::fabs(w2);
            params.flipped = w1 > 0 ? 1 : 0;
            params.faceLow = std::min(0.0, w1);
            params.kind =
                std::fabs(params.thickness - params.thickness2) < kTol ? kWallStraight : kWallTrapezoid;
        } else {
            RightAngledTrapezoid(plan, level);
        }
    }
    if (params.kind == kWallPolygonal) {
        if (hasCut || plan.empty()) return false;
        params.start = Vec3(plan[0].x, plan[0].y, level);
        params.end = params.start + placement.TransformVector(Vec3(1, 0, 0));
        params.end.z = level;
        params.thickness = params.thickness2 = plan.size() > 1 ? (plan[1] - plan[0]).Length() : 0;
        if (hasOpenings) return false;
    }
    if (hasCut) {
        geo::CutParams cut;
        cut.normal = cutNormal;
        cut.distance = geo::Dot(cutNormal, cutPoint);
        cuts.Add(cut);
    }
    read.hasHeight = read.hasThickness = read.hasOffset = true;
    return true;
}

} // namespace walls
