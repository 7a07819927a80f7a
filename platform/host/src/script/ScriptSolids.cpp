// Solids of the script interpreter: extrusion, plane and tube cuts, measures and host bodies.
#include "ScriptSolids.h"

#include "ScriptLimits.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace host::script {

namespace {

using Key = std::tuple<double, double, double>;
// Points are compared exactly, without a tolerance. This works because points that must coincide
// are copies or come from the same calculation, as Crossing sees to.
Key KeyOf(P3 p) { return {p.x, p.y, p.z}; }

double Length(P3 v) { return std::sqrt(Dot(v, v)); }

// The side the normal points away from is kept, and so is the plane itself: with normal (0, 0, 1)
// and offset 2, points at z = 1 and z = 2 stay and one at z = 3 goes.
bool Kept(const Plane& plane, P3 p) { return Dot(plane.normal, p) - plane.offset <= kOnPlane; }

// The crossing of the plane with the edge a-b, computed from the edge's lexicographically first end so that
// both faces of an edge get the very same point.
P3 Crossing(const Plane& plane, P3 a, P3 b) {
    // Two neighbouring faces walk their shared edge in opposite directions. Without this swap
    // rounding could give them slightly different points, and ChainSegments would find no match
    // between their segments.
    if (KeyOf(b) < KeyOf(a))
        std::swap(a, b);
    double da = Dot(plane.normal, a) - plane.offset, db = Dot(plane.normal, b) - plane.offset;
    // The ends must differ in Kept, which rules out da equal to db and so a division by zero. With
    // da = -1 and db = 3, t is 0.25.
    double t = da / (da - db);
    return a + (b - a) * t;
}

// Walks the ring, keeps the corners on the kept side and adds a point wherever an edge changes
// sides. The square (0,0), (2,0), (2,2), (0,2) cut at x = 1 becomes (0,0), (1,0), (1,2), (0,2). An
// empty result means that no outline is left.
Loop ClipLoop(const Loop& loop, const Plane& plane) {
    Loop out;
    for (size_t k = 0; k < loop.size(); ++k) {
        P3 cur = loop[k], next = loop[(k + 1) % loop.size()];
        bool keepCur = Kept(plane, cur), keepNext = Kept(plane, next);
        if (keepCur)
            out.push_back(cur);
        if (keepCur != keepNext)
            out.push_back(Crossing(plane, cur, next));
    }
    // A corner lying on the plane counts as kept, and the crossing beside it can be the very same
    // point; such repeats go, also across the ring's end.
    Loop cleaned;
    for (const P3& p : out)
        if (cleaned.empty() || KeyOf(cleaned.back()) != KeyOf(p))
            cleaned.push_back(p);
    while (cleaned.size() > 1 && KeyOf(cleaned.front()) == KeyOf(cleaned.back()))
        cleaned.pop_back();
    if (cleaned.size() < 3)
        cleaned.clear();
    return cleaned;
}

// The segments of the cut face that this face contributes: where the plane meets the face, running so that
// the cut face's outline turns counter-clockwise seen along the plane normal.
void CutSegments(const Face& face, const Plane& plane, std::vector<std::pair<P3, P3>>& segments) {
    if (face.empty())
        return;
    P3 f = LoopAreaVector(face[0]);
    // This vector runs along the line where the plane meets the face, and its sign gives the
    // segments their direction. It vanishes when the face is parallel to the plane, which then
    // adds no segment.
    P3 along = Cross(plane.normal, f);
    if (Length(along) <= kDegenerate)
        return;
    // Crossings of the outer loop and of the holes go into one list, so that the pairing below
    // leaves the holes out.
    std::vector<std::pair<double, P3>> crossings;
    for (const Loop& loop : face)
        for (size_t k = 0; k < loop.size(); ++k) {
            P3 a = loop[k], b = loop[(k + 1) % loop.size()];
            if (Kept(plane, a) != Kept(plane, b)) {
                P3 x = Crossing(plane, a, b);
                crossings.push_back({Dot(x, along), x});
            }
        }
    std::sort(crossings.begin(), crossings.end(),
              [](const auto& l, const auto& r) { return l.first < r.first; });
    // Along the line, the stretches between crossings lie in turn inside and outside the face.
    // Crossings at 0, 1, 2 and 3, with a hole from 1 to 2, give the segments 0-1 and 2-3.
    for (size_t k = 0; k + 1 < crossings.size(); k += 2)
        if (KeyOf(crossings[k].second) != KeyOf(crossings[k + 1].second))
            segments.push_back({crossings[k].second, crossings[k + 1].second});
}

// Chains segments into closed loops by their end points; chains that do not close are dropped.
std::vector<Loop> ChainSegments(const std::vector<std::pair<P3, P3>>& segments) {
    // Segments not chained yet, by their start; a chained one leaves the index, so that many segments starting
    // at one point are passed over once, not at every step.
    std::multimap<Key, size_t> byStart;
    // Each segment's own index entry is kept so that exactly that one can be erased; erasing from
    // a multimap leaves its other iterators valid.
    std::vector<std::multimap<Key, size_t>::iterator> entry(segments.size());
    for (size_t k = 0; k < segments.size(); ++k)
        entry[k] = byStart.insert({KeyOf(segments[k].first), k});
    std::vector<bool> used(segments.size(), false);
    std::vector<Loop> loops;
    for (size_t s = 0; s < segments.size(); ++s) {
        if (used[s])
            continue;
        Loop loop;
        size_t cur = s;
        bool closed = false;
        for (size_t guard = 0; guard <= segments.size(); ++guard) {
            used[cur] = true;
            byStart.erase(entry[cur]);
            loop.push_back(segments[cur].first);
            Key end = KeyOf(segments[cur].second);
            // The first segment has already left the index, so a return to the start must be
            // noticed here, before the search for a next segment.
            if (end == KeyOf(loop.front())) {
                closed = true;
                break;
            }
            auto found = byStart.find(end);
            if (found == byStart.end())
                break;
            cur = found->second;
        }
        // Two segments running there and back close a chain as well, but enclose no area.
        if (closed && loop.size() >= 3)
            loops.push_back(std::move(loop));
    }
    return loops;
}

// The area seen in the xy plane, with z ignored: positive when the corners run counter-clockwise,
// negative when clockwise.
double SignedArea2D(const std::vector<P3>& polygon) {
    double area = 0;
    for (size_t k = 0; k < polygon.size(); ++k) {
        const P3& a = polygon[k];
        const P3& b = polygon[(k + 1) % polygon.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

// A corner counts once for every loop it stands in, so a cube has 24. SubtractTube uses this as
// its measure of clipping work.
size_t Corners(const Solid& solid) {
    size_t n = 0;
    for (const Face& face : solid)
        for (const Loop& loop : face)
            n += loop.size();
    return n;
}

// Slivers that clipping leaves behind have faces but next to no volume, and count as empty too.
bool Empty(const Solid& solid) { return solid.empty() || std::fabs(SolidVolume(solid)) <= kDegenerate; }

} // namespace

// The matrix is three rows of four, row by row; m[3], m[7] and m[11] are the shift.
P3 Affine::Apply(P3 p) const {
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

// Directions turn and scale but do not shift, so the fourth column is left out.
P3 Affine::ApplyVector(P3 v) const {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

// The result applies `local` first and this transformation after it. If this one shifts x by 10
// and `local` doubles, x = 1 goes to 12, not 22.
Affine Affine::Then(const Affine& local) const {
    Affine r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += m[size_t(row * 4 + k)] * local.m[size_t(k * 4 + col)];
            if (col == 3)
                sum += m[size_t(row * 4 + 3)];
            r.m[size_t(row * 4 + col)] = sum;
        }
    }
    return r;
}

// The shift plays no part. A negative value means that the transformation mirrors, which turns the
// loops of a solid the other way round; doubling all axes gives 8.
double Affine::Determinant() const {
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
           m[2] * (m[4] * m[9] - m[5] * m[8]);
}

// The vector stands square to the loop, and its length is the loop's area. It points to the side
// from which the loop runs counter-clockwise, and loops that are not convex work as well.
P3 LoopAreaVector(const Loop& loop) {
    P3 n;
    for (size_t k = 0; k < loop.size(); ++k) {
        const P3& a = loop[k];
        const P3& b = loop[(k + 1) % loop.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n * 0.5;
}

// The first contour with an area is the outline and the later ones are its holes. Areas are
// measured in xy, so the contours are expected to lie flat there.
Solid ExtrudeContours(const std::vector<std::vector<P3>>& contours, P3 direction) {
    std::vector<std::vector<P3>> oriented;
    for (size_t c = 0; c < contours.size(); ++c) {
        std::vector<P3> loop = contours[c];
        double area = SignedArea2D(loop);
        if (std::fabs(area) <= kDegenerate || loop.size() < 3)
            continue;
        // Outline and holes must turn opposite ways: the side faces below are built by one rule
        // for both, and this makes each of them look away from the material.
        bool wantCounterClockwise = oriented.empty();
        if ((area > 0) != wantCounterClockwise)
            std::reverse(loop.begin(), loop.end());
        oriented.push_back(std::move(loop));
    }
    Solid solid;
    if (oriented.empty() || std::fabs(direction.z) <= kDegenerate)
        return solid;
    Face bottom, top;
    for (const std::vector<P3>& loop : oriented) {
        // The bottom runs backwards so that it faces down while the top faces up.
        Loop down(loop.rbegin(), loop.rend()), up;
        for (const P3& p : loop)
            up.push_back(p + direction);
        bottom.push_back(std::move(down));
        top.push_back(std::move(up));
        for (size_t k = 0; k < loop.size(); ++k) {
            P3 a = loop[k], b = loop[(k + 1) % loop.size()];
            solid.push_back(Face{Loop{a, b, b + direction, a + direction}});
        }
    }
    solid.push_back(std::move(bottom));
    solid.push_back(std::move(top));
    // Extruding downwards swaps bottom and top, which leaves every face looking inwards; reversing
    // all the loops turns them out again.
    if (direction.z < 0)
        for (Face& face : solid)
            for (Loop& loop : face)
                std::reverse(loop.begin(), loop.end());
    return solid;
}

// Keeps the part of the solid on the plane's kept side: each face is clipped by itself, and the
// hole this opens is closed by faces chained from the cut segments.
Solid ClipSolid(const Solid& solid, const Plane& plane) {
    Solid out;
    std::vector<std::pair<P3, P3>> segments;
    for (const Face& face : solid) {
        // Taken from the whole face, since a crossing is recognised by having a corner on either
        // side of the plane.
        CutSegments(face, plane, segments);
        Face clipped;
        for (size_t l = 0; l < face.size(); ++l) {
            Loop loop = ClipLoop(face[l], plane);
            // A hole that is cut away is simply left out, but without the outer loop, which comes
            // first, the face is gone and its holes are not looked at.
            if (!loop.empty())
                clipped.push_back(std::move(loop));
            else if (l == 0)
                break;
        }
        if (!clipped.empty() && !face.empty() && !ClipLoop(face[0], plane).empty())
            out.push_back(std::move(clipped));
    }
    for (Loop& loop : ChainSegments(segments))
        out.push_back(Face{std::move(loop)});
    return out;
}

// Cuts away what lies in an endless tube with the given convex cross-section. The sides are taken
// one by one: what lies beyond a side is split off as a piece, and the rest goes on to the next
// side. What remains after the last side lies in the tube and is dropped. A square tube thus
// leaves at most four pieces. False means that the budget ran out, with `out` perhaps partly
// filled.
bool SubtractTube(const Solid& solid, const std::vector<P3>& polygon, P3 direction, std::vector<Solid>& out,
                  size_t& work, size_t budget) {
    // The tube's sides, each keeping the tube's side: the polygon is convex, so its centre lies inside all of them.
    P3 centre;
    for (const P3& p : polygon)
        centre = centre + p;
    centre = centre * (1.0 / double(polygon.size()));
    std::vector<Plane> inside;
    for (size_t k = 0; k < polygon.size(); ++k) {
        P3 a = polygon[k], b = polygon[(k + 1) % polygon.size()];
        P3 n = Cross(b - a, direction);
        double length = Length(n);
        // A side of no length, or one parallel to the direction, spans no plane; the solid is then
        // passed on uncut.
        if (length <= kDegenerate) {
            out.push_back(solid);
            return true;
        }
        n = n * (1 / length);
        // Turning each normal away from the centre makes the result independent of which way round
        // the polygon runs.
        if (Dot(n, centre - a) > 0)
            n = n * -1;
        inside.push_back(Plane{n, Dot(n, a)});
    }
    // A solid wholly beyond one side does not meet the tube: it stays as it is, without being clipped and copied.
    // Pieces of a cut by many triangles mostly lie beside each triangle, so this keeps them cheap.
    for (const Plane& side : inside) {
        bool beyond = true;
        for (const Face& face : solid) {
            for (const Loop& loop : face) {
                for (const P3& p : loop)
                    if (Kept(side, p)) {
                        beyond = false;
                        break;
                    }
                if (!beyond)
                    break;
            }
            if (!beyond)
                break;
        }
        if (beyond) {
            if (!Empty(solid))
                out.push_back(solid);
            return true;
        }
    }
    Solid rest = solid;
    for (const Plane& side : inside) {
        // Charged before the work is done, for the two clips of this turn: a cube adds 48. `work`
        // is the caller's running total, so one budget can span many calls.
        work += 2 * Corners(rest);
        if (work > budget)
            return false;
        Plane outside{side.normal * -1, -side.offset};
        // The piece has to be taken before `rest` is narrowed to the tube's side below.
        Solid piece = ClipSolid(rest, outside);
        if (!Empty(piece))
            out.push_back(std::move(piece));
        rest = ClipSolid(rest, side);
        if (Empty(rest))
            return true;
    }
    return true;
}

// Cuts ears off the polygon until three corners remain. The tests look at x and y only, and z is
// carried along. When the result is not Done, triangles already cut may stand in the list.
TriangulateResult Triangulate(const std::vector<P3>& polygon, std::vector<std::array<P3, 3>>& triangles,
                              size_t budget) {
    std::vector<P3> points;
    for (const P3& p : polygon)
        if (points.empty() || Length(p - points.back()) > kClosePoint)
            points.push_back(p);
    while (points.size() > 1 && Length(points.front() - points.back()) <= kClosePoint)
        points.pop_back();
    if (points.size() < 3)
        return TriangulateResult::NotSimple;
    // From here on a positive turn means a convex corner.
    if (SignedArea2D(points) < 0)
        std::reverse(points.begin(), points.end());
    auto cross2 = [](P3 o, P3 a, P3 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    // The corners left, as a ring; `head` is the first of them in the polygon's order, where each search for an
    // ear starts, so that the ears are cut in the order of the corners.
    const size_t n = points.size();
    std::vector<size_t> prev(n), next(n);
    std::vector<char> removed(n, 0);
    for (size_t k = 0; k < n; ++k) {
        prev[k] = (k + n - 1) % n;
        next[k] = (k + 1) % n;
    }
    size_t head = 0, left = n;
    // Measured against the neighbours left in the ring, so the turn of a corner changes as ears
    // beside it are cut.
    auto turnAt = [&](size_t v) { return cross2(points[prev[v]], points[v], points[next[v]]); };
    auto remove = [&](size_t v) {
        next[prev[v]] = next[v];
        prev[next[v]] = prev[v];
        removed[v] = 1;
        if (v == head)
            head = next[v];
        --left;
    };
    // Only a corner that is not convex can lie in an ear of a simple polygon, and a convex corner stays convex
    // as ears are cut: the corners that may block an ear are these, dropped from the list as they turn convex.
    std::vector<size_t> blocking;
    for (size_t k = 0; k < n; ++k)
        if (turnAt(k) <= kDegenerate)
            blocking.push_back(k);
    size_t work = 0;
    while (left > 3) {
        bool cut = false;
        size_t v = head;
        // One full round without a cut ends the search: a simple polygon has an ear, so the
        // polygon is then reported as not simple.
        for (size_t step = 0; step < left && !cut; ++step, v = next[v]) {
            if (++work > budget)
                return TriangulateResult::TooComplex;
            const size_t before = prev[v], after = next[v];
            P3 a = points[before], b = points[v], c = points[after];
            double turn = cross2(a, b, c);
            if (turn <= kDegenerate) {
                if (std::fabs(turn) <= kDegenerate) { // a straight corner: drop it
                    // Dropping such a corner gives no triangle, as it encloses no area: (1,0)
                    // between (0,0) and (2,0), for example.
                    remove(v);
                    cut = true;
                }
                continue;
            }
            work += blocking.size();
            if (work > budget)
                return TriangulateResult::TooComplex;
            bool inside = false;
            size_t kept = 0;
            for (size_t j : blocking) {
                if (removed[j] || (j != v && j != before && j != after && turnAt(j) > kDegenerate))
                    continue;
                blocking[kept++] = j;
                // The loop runs on after a blocker is found, because the same pass closes up the
                // list; stopping early would make the resize below lose corners not yet reached.
                if (inside || j == v || j == before || j == after)
                    continue;
                P3 p = points[j];
                // Touching the border counts as inside. In the L of (0,0), (2,0), (2,1), (1,1),
                // (1,2), (0,2), the corner (1,1) lies on the line from (2,0) to (0,2), so (0,0) is
                // no ear and (2,0) is cut first.
                if (cross2(a, b, p) >= 0 && cross2(b, c, p) >= 0 && cross2(c, a, p) >= 0)
                    inside = true;
            }
            blocking.resize(kept);
            if (inside)
                continue;
            triangles.push_back({a, b, c});
            remove(v);
            cut = true;
        }
        if (!cut)
            return TriangulateResult::NotSimple;
    }
    const size_t first = head, second = next[head], third = next[second];
    if (std::fabs(cross2(points[first], points[second], points[third])) > kDegenerate)
        triangles.push_back({points[first], points[second], points[third]});
    return triangles.empty() ? TriangulateResult::NotSimple : TriangulateResult::Done;
}

// Joins each triangle to the latest part when the outcome stays convex, and otherwise starts a new
// part. Triangles must run counter-clockwise, and neighbours should follow each other, as earlier
// parts are not tried again. The two triangles of a square become one part of four corners.
std::vector<std::vector<P3>> ConvexParts(const std::vector<std::array<P3, 3>>& triangles) {
    auto same = [](P3 a, P3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    auto turn = [](P3 o, P3 a, P3 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<std::vector<P3>> parts;
    for (const auto& t : triangles) {
        bool joined = false;
        if (!parts.empty()) {
            std::vector<P3>& part = parts.back();
            size_t n = part.size();
            // The triangle's side i -> j runs the other way along the part's side j -> i; its third corner k goes
            // between them when the corners at j and i stay convex.
            for (size_t s = 0; s < 3 && !joined; ++s) {
                P3 ti = t[s], tj = t[(s + 1) % 3], tk = t[(s + 2) % 3];
                for (size_t at = 0; at < n; ++at) {
                    if (!same(part[at], tj) || !same(part[(at + 1) % n], ti))
                        continue;
                    P3 beforeJ = part[(at + n - 1) % n], afterI = part[(at + 2) % n];
                    // Joining changes the angles at the two ends of the shared side alone, so
                    // testing these two is enough to keep the part convex.
                    if (turn(beforeJ, tj, tk) > kDegenerate && turn(tk, ti, afterI) > kDegenerate) {
                        part.insert(part.begin() + std::ptrdiff_t(at + 1), tk);
                        joined = true;
                    }
                    break;
                }
            }
        }
        if (!joined)
            parts.push_back({t[0], t[1], t[2]});
    }
    return parts;
}

// Adds up signed tetrahedra between the origin and a fan over each loop. In a closed solid the
// shares outside it cancel, wherever the origin lies, and holes subtract because they turn the
// other way. The sum is positive when the faces look outwards.
double SolidVolume(const Solid& solid) {
    double volume = 0;
    for (const Face& face : solid)
        for (const Loop& loop : face)
            for (size_t k = 1; k + 1 < loop.size(); ++k)
                volume += Dot(loop[0], Cross(loop[k], loop[k + 1]));
    return volume / 6;
}

Body3D ToBody(const Solid& solid) {
    std::vector<Vertex3D> vertices;
    std::map<Key, int32_t> index;
    std::vector<Face3D> faces;
    for (const Face& face : solid) {
        Face3D out;
        for (const Loop& loop : face) {
            std::vector<int32_t> ids;
            for (const P3& p : loop) {
                // insert leaves an existing entry alone, so equal points share one vertex and a
                // new number is used up only for a fresh one.
                auto [it, fresh] = index.insert({KeyOf(p), int32_t(vertices.size())});
                if (fresh)
                    vertices.push_back(Vertex3D{p.x, p.y, p.z});
                if (ids.empty() || ids.back() != it->second)
                    ids.push_back(it->second);
            }
            while (ids.size() > 1 && ids.front() == ids.back())
                ids.pop_back();
            // A face whose outer loop collapses is dropped with its holes, while a collapsed hole
            // is merely skipped.
            if (ids.size() >= 3)
                out.push_back(std::move(ids));
            else if (out.empty())
                break;
        }
        if (!out.empty())
            faces.push_back(std::move(out));
    }
    return BodyFromFaces(vertices, faces);
}

} // namespace host::script
