// The host's wall joins: which walls of a story meet, and the outline of a wall trimmed at its joined ends.
#include "host/WallJoins.h"

#include "host/Host.h"
#include "host/Project.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <map>
#include <tuple>

namespace host {

using namespace hostkit;

namespace {

constexpr double kStraightSweep = 1e-12;   // radians: a smaller arc angle is a straight wall
constexpr double kMinLength = 1e-6;        // metres: a shorter wall is joined to nothing
constexpr double kFullTurn = 2 * M_PI - 1e-9;
constexpr double kParallelJoin = 1e-3;     // sine of the angle below which two walls at a join run on together
constexpr double kMitreReach = 5.0;        // a mitre point further from the join than this many thicknesses is refused
constexpr double kIntersectEpsilon = 1e-12;
constexpr double kCellSize = 4.0;          // metres: the grid the reference lines are filed in
constexpr int64_t kMaxCellsPerWall = 4096; // a wall covering more cells is looked at by every query
constexpr double kFarCoordinate = 1e7;     // metres: a wall further out is looked at by every query

struct P {
    double x = 0, y = 0;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(P a, double f) { return {a.x * f, a.y * f}; }
double Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
double Cross(P a, P b) { return a.x * b.y - a.y * b.x; }
double Length(P a) { return std::hypot(a.x, a.y); }
P Left(P a) { return {-a.y, a.x}; }

// A wall the host joins: its reference line, side offsets and, when curved, its circle.
struct Shape {
    HostGuid guid{};
    int16_t story = 0;
    P a, b;               // begin, end
    double sweep = 0;     // 0 for a straight wall
    double low = 0, high = 0;
    double length = 0;    // of the chord
    P centre;
    double radius = 0;
    bool Curved() const { return sweep != 0; }
    const P& End(bool atEnd) const { return atEnd ? b : a; }
};

// The direction of travel along the reference line at one of its ends.
P Travel(const Shape& s, bool atEnd) {
    if (!s.Curved())
        return (s.b - s.a) * (1.0 / s.length);
    const P radial = (s.End(atEnd) - s.centre) * (1.0 / s.radius);
    return Left(radial) * (s.sweep > 0 ? 1.0 : -1.0);
}

// The direction from an end into the wall.
P Inward(const Shape& s, bool atEnd) { return Travel(s, atEnd) * (atEnd ? -1.0 : 1.0); }

// A face of a wall: the line or circle at a side offset of the reference line.
struct Face {
    bool circle = false;
    P point, direction;   // a line: a point and its unit direction
    P centre;
    double radius = 0;    // a circle
};

bool FaceOf(const Shape& s, double offset, Face& face) {
    if (!s.Curved()) {
        face.direction = (s.b - s.a) * (1.0 / s.length);
        face.point = s.a + Left(face.direction) * offset;
        return true;
    }
    face.circle = true;
    face.centre = s.centre;
    face.radius = s.radius - (s.sweep > 0 ? offset : -offset);
    return face.radius > kMinLength;
}

// The point of the face at an end of the wall (the end left square).
P CapPoint(const Shape& s, bool atEnd, double offset) { return s.End(atEnd) + Left(Travel(s, atEnd)) * offset; }

void Consider(P candidate, P near, bool* found, P* best) {
    if (!*found || Length(candidate - near) < Length(*best - near)) {
        *best = candidate;
        *found = true;
    }
}

void LineCircle(const Face& line, const Face& circle, P near, bool* found, P* best) {
    const double along = Dot(circle.centre - line.point, line.direction);
    const P foot = line.point + line.direction * along;
    const double h2 = circle.radius * circle.radius - Dot(foot - circle.centre, foot - circle.centre);
    if (h2 < 0)
        return;
    const double h = std::sqrt(h2);
    Consider(foot + line.direction * h, near, found, best);
    Consider(foot - line.direction * h, near, found, best);
}

// The meeting point of two faces nearest to a point; false when they do not meet.
bool Meet(const Face& f, const Face& g, P near, P* out) {
    bool found = false;
    if (!f.circle && !g.circle) {
        const double d = Cross(f.direction, g.direction);
        if (std::fabs(d) < kIntersectEpsilon)
            return false;
        const double t = Cross(g.point - f.point, g.direction) / d;
        Consider(f.point + f.direction * t, near, &found, out);
    } else if (f.circle != g.circle) {
        LineCircle(f.circle ? g : f, f.circle ? f : g, near, &found, out);
    } else {
        const P between = g.centre - f.centre;
        const double d = Length(between);
        if (d < kIntersectEpsilon || d > f.radius + g.radius || d < std::fabs(f.radius - g.radius))
            return false;
        const double along = (f.radius * f.radius - g.radius * g.radius + d * d) / (2 * d);
        const double h = std::sqrt(std::max(0.0, f.radius * f.radius - along * along));
        const P unit = between * (1.0 / d), foot = f.centre + unit * along;
        Consider(foot + Left(unit) * h, near, &found, out);
        Consider(foot - Left(unit) * h, near, &found, out);
    }
    return found;
}

bool Finite(double v) { return std::isfinite(v); }

bool ShapeOf(const HostElemHeader& header, const WallPlanPart& w, Shape& s) {
    if (header.typeId != kElemWall || w.form != 0)
        return false;
    for (double v : {w.begin[0], w.begin[1], w.end[0], w.end[1], w.thickness, w.refOffset, w.arcAngle})
        if (!Finite(v))
            return false;
    s.guid = header.guid;
    s.story = header.story;
    s.a = {w.begin[0], w.begin[1]};
    s.b = {w.end[0], w.end[1]};
    s.length = Length(s.b - s.a);
    s.sweep = std::fabs(w.arcAngle) < kStraightSweep ? 0.0 : w.arcAngle;
    if (s.length < kMinLength || !(w.thickness > 0) || std::fabs(s.sweep) >= kFullTurn)
        return false;
    // The side range as the host builds the wall's body.
    s.low = -w.thickness / 2;
    s.high = w.thickness / 2;
    if (w.refLine == 0) {
        s.low = w.refOffset - w.thickness;
        s.high = w.refOffset;
    } else if (w.refLine == 2) {
        s.low = -w.refOffset;
        s.high = w.thickness - w.refOffset;
    }
    if (s.Curved()) {
        // The centre lies left of the chord for a left turn: at half the chord's length over tan(sweep / 2).
        const P mid = (s.a + s.b) * 0.5, chord = (s.b - s.a) * (1.0 / s.length);
        s.centre = mid + Left(chord) * (s.length / 2 / std::tan(s.sweep / 2));
        s.radius = Length(s.a - s.centre);
        Face face;
        if (!(s.radius > kMinLength) || !FaceOf(s, s.low, face) || !FaceOf(s, s.high, face))
            return false;
    }
    return true;
}

bool ShapeOf(const Element& e, Shape& s) { return ShapeOf(e.Header(), e.BodyPart<WallPlanPart>(), s); }

// The bounds of the wall's footprint (a curved one's whole circle), with the tolerance of a join: another wall's
// end that stands on it lies within them.
void Bounds(const Shape& s, double* x0, double* y0, double* x1, double* y1) {
    const double band = std::max(std::fabs(s.low), std::fabs(s.high)) + kWallJoinTolerance;
    if (s.Curved()) {
        const double reach = s.radius + band;
        *x0 = s.centre.x - reach;
        *y0 = s.centre.y - reach;
        *x1 = s.centre.x + reach;
        *y1 = s.centre.y + reach;
        return;
    }
    *x0 = std::min(s.a.x, s.b.x) - band;
    *y0 = std::min(s.a.y, s.b.y) - band;
    *x1 = std::max(s.a.x, s.b.x) + band;
    *y1 = std::max(s.a.y, s.b.y) + band;
}

// Where a point lies on a straight wall's reference line: its distance along the line from the begin and across it.
void AlongAcross(const Shape& s, P p, double* along, double* across) {
    const P u = (s.b - s.a) * (1.0 / s.length);
    *along = Dot(p - s.a, u);
    *across = Cross(u, p - s.a);
}

// The turn about a curved wall's centre from its begin to a point, the way the wall turns: in [0, 2 pi) for a left
// turn, in (-2 pi, 0] for a right one.
double TurnFromBegin(const Shape& s, P p) {
    double turn = std::atan2(p.y - s.centre.y, p.x - s.centre.x) - std::atan2(s.a.y - s.centre.y, s.a.x - s.centre.x);
    if (s.sweep > 0) {
        while (turn < 0)
            turn += 2 * M_PI;
        while (turn >= 2 * M_PI)
            turn -= 2 * M_PI;
    } else {
        while (turn > 0)
            turn -= 2 * M_PI;
        while (turn <= -2 * M_PI)
            turn += 2 * M_PI;
    }
    return turn;
}

// An end of a wall stands on another wall (a T join): it lies on the other's reference line strictly between its
// ends, or elsewhere on its footprint between its faces with the wall leaving from there away from the other's
// line (an end drawn to stop at the other's face, as where it meets two walls that run on along one line, or at a
// curved wall's face). The ends of the other wall, where the two would meet end to end, are not on it, and the two
// walls cross there.
bool EndOnWall(const Shape& other, const Shape& wall, bool atEnd) {
    const P end = wall.End(atEnd);
    if (Length(end - other.a) <= kWallJoinTolerance || Length(end - other.b) <= kWallJoinTolerance)
        return false;
    double across = 0;  // left of the other's reference line, positive
    P along;            // the other wall's direction where the end stands
    if (!other.Curved()) {
        double at = 0;
        AlongAcross(other, end, &at, &across);
        const bool onLine = std::fabs(across) <= kWallJoinTolerance;
        if (onLine ? (at <= kWallJoinTolerance || at >= other.length - kWallJoinTolerance)
                   : (at < -kWallJoinTolerance || at > other.length + kWallJoinTolerance))
            return false;
        along = (other.b - other.a) * (1.0 / other.length);
    } else {
        const double fromCentre = Length(end - other.centre);
        if (fromCentre < kMinLength)
            return false;
        // Left of a left turn is towards the centre.
        across = (other.radius - fromCentre) * (other.sweep > 0 ? 1.0 : -1.0);
        // Strictly between the ends, measured along the reference line.
        const double turn = std::fabs(TurnFromBegin(other, end)) * other.radius;
        if (turn <= kWallJoinTolerance || turn >= std::fabs(other.sweep) * other.radius - kWallJoinTolerance)
            return false;
        along = Left((end - other.centre) * (1.0 / fromCentre)) * (other.sweep > 0 ? 1.0 : -1.0);
    }
    const P inward = Inward(wall, atEnd);
    if (std::fabs(Cross(inward, along)) <= kParallelJoin)
        return false;
    if (std::fabs(across) <= kWallJoinTolerance)
        return true;
    // Off the line the end lies between the faces, and the wall leaves the other's body on the end's side rather
    // than run through its line.
    return across >= other.low - kWallJoinTolerance && across <= other.high + kWallJoinTolerance &&
           Dot(inward, Left(along)) * across > 0;
}

HostWallJoin Join(const HostGuid& other, bool atBegin) {
    HostWallJoin join{};
    join.other = other;
    join.atBegin = atBegin ? 1 : 0;
    return join;
}

using CellKey = std::tuple<int16_t, int64_t, int64_t>;

} // namespace

struct WallJoinIndex {
    // What the index was filed from: the project, its count of wall edits and how many of its wall slots it
    // filed. Walls added later are filed at the next use; a change of a wall already filed (its plan, its story,
    // the wall gone) builds it again; other changes of the project leave it.
    const Project* project = nullptr;
    uint64_t wallEdits = 0;
    size_t filed = 0;

    std::vector<Shape> shapes;
    // Per cell, the walls filed in it in project order (so each list stays sorted as walls are added).
    std::map<CellKey, std::vector<uint32_t>> cells;
    std::vector<uint32_t> wide;   // walls every query looks at
    // The packed memo blocks of the joins of each wall asked for so far, by its index - 1, with the count of wall
    // slots filed when they were found (SIZE_MAX: not yet) and whether the host joins the wall: a wall added since
    // may join any of them, so they are kept only while no wall is added.
    std::vector<std::string> packed;
    std::vector<size_t> packedAt;
    std::vector<uint8_t> packedJoined;
    // Scratch kept from query to query (the host asks for the joins of thousands of walls, one at a time): the
    // walls near the one asked about, and the joins found before they are packed.
    mutable std::vector<uint32_t> nearScratch;
    WallJoins joinsScratch;

    bool Fresh(const Project& p) const;
    void File(const Project& p);
    // The walls near s into `found` (emptied first).
    void Near(const Shape& s, std::vector<uint32_t>& found) const;
    std::vector<uint32_t> Near(const Shape& s) const {
        std::vector<uint32_t> found;
        Near(s, found);
        return found;
    }
};

namespace {

const ElementList* WallsOf(const Project& project) {
    auto walls = project.elements.find(kElemWall);
    return walls == project.elements.end() ? nullptr : &walls->second;
}

// The cells a wall's reference line covers; false when they are too many to file it in.
bool CellRange(const Shape& s, int64_t* cx0, int64_t* cy0, int64_t* cx1, int64_t* cy1) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Bounds(s, &x0, &y0, &x1, &y1);
    for (double v : {x0, y0, x1, y1})
        if (std::fabs(v) > kFarCoordinate)
            return false;
    *cx0 = int64_t(std::floor(x0 / kCellSize));
    *cy0 = int64_t(std::floor(y0 / kCellSize));
    *cx1 = int64_t(std::floor(x1 / kCellSize));
    *cy1 = int64_t(std::floor(y1 / kCellSize));
    return (*cx1 - *cx0 + 1) * (*cy1 - *cy0 + 1) <= kMaxCellsPerWall;
}

} // namespace

bool WallJoinIndex::Fresh(const Project& p) const {
    const ElementList* walls = WallsOf(p);
    return project == &p && wallEdits == p.wallEdits &&
           filed <= (walls ? walls->size() : 0);
}

void WallJoinIndex::File(const Project& p) {
    if (!Fresh(p)) {
        *this = WallJoinIndex{};
        project = &p;
        wallEdits = p.wallEdits;
    }
    const ElementList* walls = WallsOf(p);
    if (!walls)
        return;
    for (; filed < walls->size(); ++filed) {
        const Element& e = (*walls)[filed];
        Shape s;
        if (e.deleted || !ShapeOf(e, s))
            continue;
        const uint32_t id = uint32_t(shapes.size());
        shapes.push_back(s);
        int64_t cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        if (!CellRange(s, &cx0, &cy0, &cx1, &cy1)) {
            wide.push_back(id);
            continue;
        }
        for (int64_t cx = cx0; cx <= cx1; ++cx)
            for (int64_t cy = cy0; cy <= cy1; ++cy)
                cells[CellKey{s.story, cx, cy}].push_back(id);
    }
}

// The walls of the wall's story near its reference line, in project order: of each cell the line crosses (and of the
// walls every query looks at) the first kMaxWallsNear. The bound is per cell, not on them all: a long wall crossing
// a busy floor meets more walls than that, and the wall at its far end may come late in the project.
void WallJoinIndex::Near(const Shape& s, std::vector<uint32_t>& found) const {
    found.clear();
    auto take = [&](const std::vector<uint32_t>& ids) {
        size_t taken = 0;
        for (auto id = ids.begin(); id != ids.end() && taken < kMaxWallsNear; ++id) {
            const Shape& other = shapes[size_t(*id)];
            if (other.story != s.story || std::memcmp(&other.guid, &s.guid, sizeof s.guid) == 0)
                continue;
            found.push_back(*id);
            ++taken;
        }
    };
    int64_t cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    if (CellRange(s, &cx0, &cy0, &cx1, &cy1)) {
        for (int64_t cx = cx0; cx <= cx1; ++cx)
            for (int64_t cy = cy0; cy <= cy1; ++cy) {
                auto cell = cells.find(CellKey{s.story, cx, cy});
                if (cell != cells.end())
                    take(cell->second);
            }
        take(wide);
    } else {
        std::vector<uint32_t> all(shapes.size());
        for (uint32_t id = 0; id < all.size(); ++id)
            all[id] = id;
        take(all);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
}

namespace {

// The mitre of an L join at one end of a wall with an end of another: the points of the wall's low and high
// faces where they meet the other wall's faces. False when the walls run on together or the mitre would
// reach too far (a very sharp join): the end stays square.
bool Mitre(const Shape& w, bool wAtEnd, const Shape& v, bool vAtEnd, P* onLow, P* onHigh) {
    const P tw = Inward(w, wAtEnd), tv = Inward(v, vAtEnd);
    if (std::fabs(Cross(tw, tv)) < kParallelJoin)
        return false;
    // Seen from the join into each wall, the left face of one meets the right face of the other.
    const double wLeft = wAtEnd ? w.low : w.high, wRight = wAtEnd ? w.high : w.low;
    const double vLeft = vAtEnd ? v.low : v.high, vRight = vAtEnd ? v.high : v.low;
    const P join = w.End(wAtEnd);
    const double reach = kMitreReach * std::max(w.high - w.low, v.high - v.low);
    P left, right;
    Face wl, wr, vl, vr;
    if (!FaceOf(w, wLeft, wl) || !FaceOf(w, wRight, wr) || !FaceOf(v, vLeft, vl) || !FaceOf(v, vRight, vr) ||
        !Meet(wl, vr, join, &left) || !Meet(wr, vl, join, &right) || Length(left - join) > reach ||
        Length(right - join) > reach)
        return false;
    *onLow = wAtEnd ? left : right;
    *onHigh = wAtEnd ? right : left;
    return true;
}

// The end of a wall on another wall's reference line stops at that wall's face on its own side.
bool AgainstFace(const Shape& w, bool wAtEnd, const Shape& line, P* onLow, P* onHigh) {
    const P u = (line.b - line.a) * (1.0 / line.length);
    const double side = Dot(Inward(w, wAtEnd), Left(u)) > 0 ? line.high : line.low;
    Face face, low, high;
    face.direction = u;
    face.point = line.a + Left(u) * side;
    const P join = w.End(wAtEnd);
    const double reach = kMitreReach * std::max(w.high - w.low, line.high - line.low);
    if (!FaceOf(w, w.low, low) || !FaceOf(w, w.high, high) || !Meet(low, face, join, onLow) ||
        !Meet(high, face, join, onHigh))
        return false;
    return Length(*onLow - join) <= reach && Length(*onHigh - join) <= reach;
}

// The sweep of a face between two of its points, turning the way the wall turns.
double FaceSweep(const Shape& s, P from, P to) {
    double turn = std::atan2(to.y - s.centre.y, to.x - s.centre.x) - std::atan2(from.y - s.centre.y, from.x - s.centre.x);
    if (s.sweep > 0) {
        while (turn <= 0)
            turn += 2 * M_PI;
    } else {
        while (turn >= 0)
            turn -= 2 * M_PI;
    }
    return turn;
}

// Whether a face trimmed to run from `from` to `to` still runs the way the wall does: a wall shorter than what its
// joins cut off would otherwise be drawn inside out. A curved face that ran backwards would turn nearly all the way
// round the wall's way (a mitre lengthens a face by far less than that).
bool RunsForward(const Shape& s, P from, P to, P untrimmedFrom, P untrimmedTo) {
    if (!s.Curved())
        return Dot(to - from, s.b - s.a) > 0;
    const double untrimmed = std::fabs(FaceSweep(s, untrimmedFrom, untrimmedTo));
    return Length(to - from) > kIntersectEpsilon && std::fabs(FaceSweep(s, from, to)) < (untrimmed + 2 * M_PI) / 2;
}

// The joins of a wall and its outline as they trim it. Without the lists (outline only) the walls near it are
// looked at until both ends are shaped: the first join at an end that can shape it does.
bool FindJoins(const WallJoinIndex& index, const Element& wall, WallJoins& joins, bool withLists) {
    Shape w;
    if (wall.deleted || !ShapeOf(wall, w))
        return false;
    for (auto& list : joins.lists)
        list.clear();
    // Per end of the wall (begin, end): the corners on its low and high faces.
    const P squareLow[2] = {CapPoint(w, false, w.low), CapPoint(w, true, w.low)};
    const P squareHigh[2] = {CapPoint(w, false, w.high), CapPoint(w, true, w.high)};
    P low[2] = {squareLow[0], squareLow[1]};
    P high[2] = {squareHigh[0], squareHigh[1]};
    bool trimmed[2] = {false, false};
    std::vector<uint32_t>& near = index.nearScratch;
    index.Near(w, near);
    for (uint32_t id : near) {
        if (!withLists && trimmed[0] && trimmed[1])
            break;
        const Shape& v = index.shapes[id];
        const HostGuid& other = v.guid;
        for (bool wAtEnd : {false, true}) {
            for (bool vAtEnd : {false, true}) {
                if (Length(w.End(wAtEnd) - v.End(vAtEnd)) > kWallJoinTolerance)
                    continue;
                joins.lists[wAtEnd ? 1 : 0].push_back(Join(other, !vAtEnd));
                if (!trimmed[wAtEnd])
                    trimmed[wAtEnd] = Mitre(w, wAtEnd, v, vAtEnd, &low[wAtEnd], &high[wAtEnd]);
            }
            if (EndOnWall(v, w, wAtEnd)) {
                joins.lists[2].push_back(Join(other, !wAtEnd));
                // An end at a curved wall stays square: it stands where it was drawn, against the face.
                if (!trimmed[wAtEnd] && !v.Curved())
                    trimmed[wAtEnd] = AgainstFace(w, wAtEnd, v, &low[wAtEnd], &high[wAtEnd]);
            }
        }
        if (!withLists)
            continue;
        for (bool vAtEnd : {false, true})
            if (EndOnWall(w, v, vAtEnd))
                joins.lists[3].push_back(Join(other, !vAtEnd));
    }
    if (!withLists)
        for (auto& list : joins.lists)
            list.clear();
    if (!RunsForward(w, low[0], low[1], squareLow[0], squareLow[1]) ||
        !RunsForward(w, high[0], high[1], squareHigh[0], squareHigh[1])) {
        for (int k = 0; k < 2; ++k) {
            low[k] = squareLow[k];
            high[k] = squareHigh[k];
        }
    }
    auto coord = [](P p) { return HostCoord{p.x, p.y}; };
    joins.outline = {HostCoord{0, 0}, coord(low[0]), coord(low[1]), coord(high[1]), coord(high[0]), coord(low[0])};
    joins.ends = {0, 5};
    joins.arcs.clear();
    if (w.Curved())
        joins.arcs = {HostPolyArc{1, 2, FaceSweep(w, low[0], low[1])}, HostPolyArc{3, 4, -FaceSweep(w, high[0], high[1])}};
    return true;
}

template <typename T>
std::string Bytes(const std::vector<T>& items) {
    return std::string(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(T));
}

} // namespace

bool FindWallJoins(const Project& project, const Element& wall, WallJoins& joins) {
    WallJoinIndex index;
    index.File(project);
    return FindJoins(index, wall, joins, true);
}

JoinedWallOutlines::JoinedWallOutlines(const Project& project) : index_(std::make_unique<WallJoinIndex>()) {
    index_->File(project);
}

JoinedWallOutlines::~JoinedWallOutlines() = default;

bool JoinedWallOutlines::Of(const Element& wall, WallJoins& joins) const { return FindJoins(*index_, wall, joins, false); }

namespace {

WallJoinIndex& FreshIndex(Host& host) {
    const Project& project = host.CurrentProject();
    if (!host.wallJoinIndex)
        host.wallJoinIndex = std::make_shared<WallJoinIndex>();
    host.wallJoinIndex->File(project);
    return *host.wallJoinIndex;
}

} // namespace

bool FindWallJoins(Host& host, const Element& wall, WallJoins& joins) {
    return FindJoins(FreshIndex(host), wall, joins, true);
}

namespace {

// WallJoinSlots packed as PackedWallJoinSlotsOf keeps them, without a block of their own per slot.
void PackWallJoinSlots(const WallJoins& joins, std::string& bytes) {
    constexpr size_t kSlotHead = 1 + sizeof(uint32_t);
    const int listSlots[4] = {kMemoJoinsAtBegin, kMemoJoinsAtEnd, kMemoJoinsOnOthers, kMemoJoinsOnItself};
    auto bytesOf = [](const auto& items) { return items.size() * sizeof(items[0]); };
    size_t total = 0;
    if (!joins.outline.empty())
        total += 2 * kSlotHead + bytesOf(joins.outline) + bytesOf(joins.ends);
    if (!joins.arcs.empty())
        total += kSlotHead + bytesOf(joins.arcs);
    for (const auto& list : joins.lists)
        if (!list.empty())
            total += kSlotHead + bytesOf(list);
    bytes.clear();
    bytes.reserve(total);
    auto put = [&](int slot, const auto& items) {
        const uint32_t size = uint32_t(bytesOf(items));
        bytes.push_back(char(uint8_t(slot)));
        bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
        bytes.append(reinterpret_cast<const char*>(items.data()), size);
    };
    if (!joins.outline.empty()) {
        put(kMemoCoords, joins.outline);
        put(kMemoEnds, joins.ends);
    }
    if (!joins.arcs.empty())
        put(kMemoArcs, joins.arcs);
    for (int k = 0; k < 4; ++k)
        if (!joins.lists[k].empty())
            put(listSlots[k], joins.lists[k]);
}

} // namespace

const std::string* PackedWallJoinSlotsOf(Host& host, const Element& wall, std::string& spare) {
    WallJoinIndex& index = FreshIndex(host);
    // The wall as the project holds it (elements stay where they were added): kept by its index; any other
    // element record is looked up afresh.
    const ElementList* walls = WallsOf(*index.project);
    const int32_t at = wall.Header().index - 1;
    const bool held = walls && at >= 0 && size_t(at) < walls->size() && &(*walls)[size_t(at)] == &wall;
    if (held && size_t(at) < index.packedAt.size() && index.packedAt[size_t(at)] == index.filed)
        return index.packedJoined[size_t(at)] ? &index.packed[size_t(at)] : nullptr;
    std::string bytes;
    WallJoins& joins = index.joinsScratch;
    const bool joined = FindJoins(index, wall, joins, true);
    if (joined)
        PackWallJoinSlots(joins, bytes);
    if (!held) {
        spare = std::move(bytes);
        return joined ? &spare : nullptr;
    }
    if (index.packedAt.size() < walls->size()) {
        // Never a count of filed slots: not found yet.
        index.packedAt.resize(walls->size(), SIZE_MAX);
        index.packedJoined.resize(walls->size(), 0);
        index.packed.resize(walls->size());
    }
    index.packedAt[size_t(at)] = index.filed;
    index.packedJoined[size_t(at)] = joined ? 1 : 0;
    index.packed[size_t(at)] = std::move(bytes);
    return joined ? &index.packed[size_t(at)] : nullptr;
}

std::vector<std::pair<int, std::string>> WallJoinSlots(const WallJoins& joins) {
    std::vector<std::pair<int, std::string>> slots;
    if (!joins.outline.empty()) {
        slots.emplace_back(kMemoCoords, Bytes(joins.outline));
        slots.emplace_back(kMemoEnds, Bytes(joins.ends));
    }
    if (!joins.arcs.empty())
        slots.emplace_back(kMemoArcs, Bytes(joins.arcs));
    const int listSlots[4] = {kMemoJoinsAtBegin, kMemoJoinsAtEnd, kMemoJoinsOnOthers, kMemoJoinsOnItself};
    for (int k = 0; k < 4; ++k)
        if (!joins.lists[k].empty())
            slots.emplace_back(listSlots[k], Bytes(joins.lists[k]));
    return slots;
}

bool IsDerivedWallSlot(const HostElemHeader& header, const WallPlanPart& wall, int slot) {
    if (header.typeId != kElemWall)
        return false;
    if (slot >= kMemoJoinsAtBegin && slot <= kMemoJoinsOnItself)
        return true;
    Shape joined;
    return (slot == kMemoCoords || slot == kMemoEnds || slot == kMemoArcs) && ShapeOf(header, wall, joined);
}

bool IsDerivedWallSlot(const HostElemRecord& wall, int slot) {
    WallPlanPart part;
    std::memcpy(&part, &wall.wall, sizeof part);
    return IsDerivedWallSlot(wall.header, part, slot);
}

} // namespace host
