// The custom section of a profiled wall and the joining of a wall that begins inside another one.
#include "host/WallSection.h"

#include "host/Project.h"
#include "host/WallJoins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace host {

using namespace hostkit;

namespace {

// The layout of docs/vector-image-format.md.
constexpr size_t kImageHeader = 128;    // header bytes before the first record
constexpr size_t kUsedSizeAt = 64;      // int32: used size of the image, header included
constexpr size_t kPolygonHeader = 88;   // header bytes of a filled polygon record
constexpr uint8_t kFilledPolygon = 6;   // record type of a filled polygon
constexpr size_t kCoordSize = 16;       // x, y doubles
constexpr size_t kEndSize = 4;          // int32 contour end
constexpr size_t kArcSize = 16;         // int32 first, int32 end coordinate, double sweep
constexpr size_t kMinContourPoints = 3; // points a contour needs to enclose anything
constexpr double kCutAlongWall = 1e-3;   // sine of the angle below which an end's cut line runs along the wall
constexpr double kSlideClearance = 1e-6; // metres an end trimmed by a join stays short of the next station

// A wall joins another when its begin lies this far inside the other's footprint (metres).
constexpr double kJoinSlack = 1e-4;
// Directions whose cross product stays below this are parallel: such walls do not join.
constexpr double kParallel = 1e-6;

template <typename T> T ReadAt(const std::string& bytes, size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// A block of count items of itemSize bytes at offset within a record of length bytes.
bool BlockFits(int64_t offset, int64_t count, size_t itemSize, size_t length) {
    if (offset < int64_t(kPolygonHeader) || count < 0 || uint64_t(offset) > length) return false;
    return uint64_t(count) <= (length - uint64_t(offset)) / itemSize;
}

bool ReadPolygon(const std::string& image, size_t start, size_t length, SectionPolygon& polygon,
                 std::string& error) {
    const int32_t coords = ReadAt<int32_t>(image, start + 48);
    const int32_t contours = ReadAt<int32_t>(image, start + 52);
    const int32_t arcs = ReadAt<int32_t>(image, start + 56);
    const int64_t coordsAt = ReadAt<int64_t>(image, start + 64);
    const int64_t endsAt = ReadAt<int64_t>(image, start + 72);
    const int64_t arcsAt = ReadAt<int64_t>(image, start + 80);
    if (coords < 0 || contours < 0 || arcs < 0) {
        error = "a polygon record has a negative count";
        return false;
    }
    if (!BlockFits(coordsAt, int64_t(coords) + 1, kCoordSize, length) ||
        !BlockFits(endsAt, int64_t(contours) + 1, kEndSize, length) ||
        !BlockFits(arcsAt, arcs, kArcSize, length)) {
        error = "a block of a polygon record lies outside the record";
        return false;
    }
    std::vector<SectionPoint> points(size_t(coords) + 1);
    for (int32_t k = 1; k <= coords; ++k) {
        const size_t at = start + size_t(coordsAt) + size_t(k) * kCoordSize;
        points[size_t(k)] = SectionPoint{ReadAt<double>(image, at), ReadAt<double>(image, at + 8)};
        if (!std::isfinite(points[size_t(k)].x) || !std::isfinite(points[size_t(k)].y)) {
            error = "a coordinate of a polygon record is not a finite number";
            return false;
        }
    }
    for (int32_t k = 0; k < arcs; ++k) {
        const size_t at = start + size_t(arcsAt) + size_t(k) * kArcSize;
        const int32_t last = ReadAt<int32_t>(image, at + 4);
        if (last < 1 || last > coords || !std::isfinite(ReadAt<double>(image, at + 8))) {
            error = "an arc of a polygon record names no coordinate of it";
            return false;
        }
    }
    int32_t previous = 0;
    for (int32_t c = 1; c <= contours; ++c) {
        const int32_t end = ReadAt<int32_t>(image, start + size_t(endsAt) + size_t(c) * kEndSize);
        if (end < previous || end > coords) {
            error = "a contour end of a polygon record names no coordinate of it";
            return false;
        }
        std::vector<SectionPoint> contour(points.begin() + previous + 1, points.begin() + end + 1);
        previous = end;
        if (contour.size() > 1 && contour.front().x == contour.back().x &&
            contour.front().y == contour.back().y)
            contour.pop_back();
        if (contour.size() >= kMinContourPoints) polygon.contours.push_back(std::move(contour));
    }
    return true;
}

// The side range of a wall's footprint across its reference line (left positive), as its body has it.
void SideRange(const HostWall& w, double* low, double* high) {
    const double t = w.thickness, o = w.refOffset;
    *low = -t / 2;
    *high = t / 2;
    if (w.refLine == 0) {
        *low = o - t;
        *high = o;
    } else if (w.refLine == 2) {
        *low = -o;
        *high = t - o;
    }
}

bool IsStraight(const HostWall& w) {
    return w.form == 0 && w.arcAngle == 0 && std::hypot(w.end[0] - w.begin[0], w.end[1] - w.begin[1]) > 0;
}

} // namespace

bool HasCustomSection(const HostWall& wall) {
    return wall.profileMode == 1 && wall.profileValue == 0;
}

bool SlantedSection(const HostWall& wall, std::vector<SectionPolygon>& section) {
    constexpr int kSlantedAlike = 2, kSlantedApart = 4;
    constexpr double kFlat = 1e-5;
    section.clear();
    if (!(wall.profileMode & (kSlantedAlike | kSlantedApart))) return false;
    const double first = wall.profileLength[0], second = wall.profileLength[1], h = wall.height;
    if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(h) ||
        !std::isfinite(wall.thickness) || !std::isfinite(wall.refOffset) || h <= 0 || wall.thickness <= 0)
        return false;
    if (first < M_PI / 6 || second > 11 * M_PI / 6) return false;
    double low = 0, high = 0;
    SideRange(wall, &low, &high);
    const bool leftOfLine = low >= -1e-5;
    // Each face's angle from the ground on its left (left-positive offsets across the wall).
    double leftAngle = 0, rightAngle = 0;
    if (wall.profileMode & kSlantedAlike) {
        leftAngle = rightAngle = leftOfLine ? first : M_PI - first;
        const double s = std::sin(leftAngle);
        if (std::fabs(s) < kFlat) return false;
        low /= s;
        high /= s;
    } else if (leftOfLine) {
        leftAngle = second;
        rightAngle = first;
    } else {
        leftAngle = M_PI - first;
        rightAngle = M_PI - second;
    }
    if (std::fabs(std::sin(leftAngle)) < kFlat || std::fabs(std::sin(rightAngle)) < kFlat) return false;
    auto lean = [h](double angle) { return std::fabs(angle - M_PI / 2) > kFlat ? h / std::tan(angle) : 0.0; };
    if ((high - lean(leftAngle)) - (low - lean(rightAngle)) < kFlat)
        return false; // faces meeting below the top
    // The section's x runs to the right of the line.
    SectionPolygon polygon;
    polygon.contours.push_back(
        {{-high, 0}, {-(high - lean(leftAngle)), h}, {-(low - lean(rightAngle)), h}, {-low, 0}});
    section.push_back(std::move(polygon));
    return true;
}

bool ReadWallSection(const std::string& image, std::vector<SectionPolygon>& polygons, std::string& error) {
    polygons.clear();
    if (image.size() < kImageHeader) {
        error = "the section image is shorter than its header";
        return false;
    }
    const int32_t used = ReadAt<int32_t>(image, kUsedSizeAt);
    // Records are read up to the smaller of the used size and the image's size.
    const size_t limit = used > 0 ? std::min(image.size(), size_t(used)) : 0;
    std::vector<SectionPolygon> read;
    size_t at = kImageHeader;
    while (at + 5 <= limit) {
        const int32_t length = ReadAt<int32_t>(image, at);
        const uint8_t type = uint8_t(image[at + 4]);
        if (length <= 0 || type == 0) break;
        if (size_t(length) > limit - at) {
            error = "a record of the section image runs past its end";
            return false;
        }
        if (type == kFilledPolygon) {
            if (size_t(length) < kPolygonHeader) {
                error = "a polygon record is shorter than its header";
                return false;
            }
            SectionPolygon polygon;
            if (!ReadPolygon(image, at, size_t(length), polygon, error)) return false;
            if (!polygon.contours.empty()) read.push_back(std::move(polygon));
        }
        at += size_t(length);
    }
    if (read.empty()) {
        error = "the section image holds no polygon";
        return false;
    }
    polygons = std::move(read);
    return true;
}

namespace {

// The stations of a wall's reference line: points with their unit left normals; a straight wall has its two
// ends, a curved one its arc faceted like every arc of the model. False for a wall of no length.
bool LineStations(const HostWall& wall, std::vector<Vertex3D>& points, std::vector<Vertex3D>& lefts) {
    const double dx = wall.end[0] - wall.begin[0], dy = wall.end[1] - wall.begin[1];
    const double chord = std::hypot(dx, dy);
    if (!(chord > 0) || !std::isfinite(chord) || !std::isfinite(wall.arcAngle)) return false;
    const double sweep = wall.arcAngle;
    if (sweep == 0) {
        points = {Vertex3D{wall.begin[0], wall.begin[1], 0}, Vertex3D{wall.end[0], wall.end[1], 0}};
        lefts.assign(2, Vertex3D{-dy / chord, dx / chord, 0});
        return true;
    }
    if (std::fabs(sweep) >= 2 * M_PI) return false;
    // The centre lies left of the chord for a left turn (positive sweep).
    const double toCentre = chord / 2 / std::tan(sweep / 2);
    const double cx = (wall.begin[0] + wall.end[0]) / 2 - dy / chord * toCentre;
    const double cy = (wall.begin[1] + wall.end[1]) / 2 + dx / chord * toCentre;
    const double rx = wall.begin[0] - cx, ry = wall.begin[1] - cy, radius = std::hypot(rx, ry);
    const int segments = ArcSegments(sweep);
    for (int k = 0; k <= segments; ++k) {
        const double phi = sweep * k / segments, c = std::cos(phi), s = std::sin(phi);
        const double ux = (rx * c - ry * s) / radius, uy = (rx * s + ry * c) / radius;
        points.push_back(k == segments ? Vertex3D{wall.end[0], wall.end[1], 0}
                                       : Vertex3D{cx + ux * radius, cy + uy * radius, 0});
        // The left normal points to the centre of a left turn and away from it on a right turn.
        lefts.push_back(sweep > 0 ? Vertex3D{-ux, -uy, 0} : Vertex3D{ux, uy, 0});
    }
    return true;
}

} // namespace

namespace {

// How far a point of an end's ring slides along the wall's direction there (travel, a unit vector) to reach the
// cut line through from and to; false when the line runs along the wall.
bool SlideOntoCut(const Vertex3D& point, const Vertex3D& travel, const double from[2], const double to[2],
                  double* slide) {
    const double dx = to[0] - from[0], dy = to[1] - from[1];
    const double across = dx * travel.y - dy * travel.x;
    const double length = std::hypot(dx, dy);
    if (!(length > 0) || std::fabs(across) < kCutAlongWall * length) return false;
    *slide = (dx * (from[1] - point.y) - dy * (from[0] - point.x)) / across;
    return std::isfinite(*slide);
}

} // namespace

bool SectionBodies(const HostWall& wall, const std::vector<SectionPolygon>& section, double base,
                   std::vector<Body3D>& bodies, const SectionEndCuts* cuts) {
    bodies.clear();
    std::vector<Vertex3D> points, lefts;
    if (wall.form != 0 || section.empty() || !LineStations(wall, points, lefts)) return false;
    double lowest = INFINITY;
    for (const SectionPolygon& polygon : section)
        for (const SectionPoint& p : polygon.contours.front())
            lowest = std::min(lowest, p.y);
    const size_t rings = points.size();
    for (const SectionPolygon& polygon : section) {
        // The section in a system whose x runs to the left of the wall, y up and z along the wall; that
        // system turns into the model's without a mirror, so the swept body's faces keep facing out.
        std::vector<SectionPoint> outline;
        double twiceArea = 0;
        const std::vector<SectionPoint>& contour = polygon.contours.front();
        for (size_t k = 0; k < contour.size(); ++k) {
            const SectionPoint &a = contour[k], &b = contour[(k + 1) % contour.size()];
            twiceArea += (-a.x) * (b.y - lowest) - (-b.x) * (a.y - lowest);
            outline.push_back(SectionPoint{-a.x, a.y - lowest});
        }
        if (twiceArea < 0) std::reverse(outline.begin(), outline.end());
        const int32_t n = int32_t(outline.size());
        std::vector<Vertex3D> vertices;
        for (size_t r = 0; r < rings; ++r)
            for (const SectionPoint& p : outline)
                vertices.push_back(
                    Vertex3D{points[r].x + lefts[r].x * p.x, points[r].y + lefts[r].y * p.x, base + p.y});
        for (int atEnd = 0; cuts && atEnd < 2; ++atEnd) {
            if (!cuts->cut[atEnd]) continue;
            // The ring of this end, the wall's direction there (its left normal turned right) and the room to the
            // next station, which a slide along the wall must stay within (forward from the begin, back from the end).
            const size_t ring = atEnd ? rings - 1 : 0, next = atEnd ? rings - 2 : 1;
            const Vertex3D travel{lefts[ring].y, -lefts[ring].x, 0};
            const double room = std::hypot(points[next].x - points[ring].x, points[next].y - points[ring].y);
            std::vector<double> slides(size_t(n), 0.0);
            bool fits = true;
            for (int32_t k = 0; k < n && fits; ++k) {
                double& slide = slides[size_t(k)];
                fits = SlideOntoCut(vertices[ring * size_t(n) + size_t(k)], travel, cuts->from[atEnd], cuts->to[atEnd],
                                    &slide) &&
                       (atEnd ? -slide : slide) < room - kSlideClearance;
            }
            if (!fits) continue;
            for (int32_t k = 0; k < n; ++k) {
                Vertex3D& v = vertices[ring * size_t(n) + size_t(k)];
                v.x += travel.x * slides[size_t(k)];
                v.y += travel.y * slides[size_t(k)];
            }
        }
        // The first ring's cap looks back along the wall, the last one's ahead; each stretch between two
        // rings has a face per edge of the section.
        std::vector<int32_t> first, last;
        const int32_t end = int32_t(rings - 1) * n;
        for (int32_t k = 0; k < n; ++k) {
            first.push_back(n - 1 - k);
            last.push_back(end + k);
        }
        std::vector<Face3D> faces{{first}, {last}};
        for (int32_t r = 0; r + 1 < int32_t(rings); ++r)
            for (int32_t k = 0; k < n; ++k) {
                const int32_t a = r * n + k, b = r * n + (k + 1) % n;
                faces.push_back({{a, b, b + n, a + n}});
            }
        bodies.push_back(BodyFromFaces(vertices, faces));
    }
    return true;
}

// The walls of the project filed by story and by the plan cells their footprints cover, for the join of a new
// wall's begin: a begin point that lies inside another wall's footprint finds that wall among the walls of its
// cell. Filed in slot order; walls added since the last use are filed at the next.
struct WallPlanIndex {
    static constexpr double kCellSize = 4.0;          // metres
    static constexpr int64_t kMaxCellsPerWall = 4096; // a wall covering more cells is looked at by every query
    static constexpr double kFarCoordinate = 1e12;    // beyond this a footprint is not filed by cells

    const Project* project = nullptr;
    size_t filed = 0; // wall slots filed
    std::map<std::tuple<int16_t, int64_t, int64_t>, std::vector<uint32_t>> cells;
    std::vector<uint32_t> wide;

    static bool Cell(double x, double y, int64_t* cx, int64_t* cy) {
        if (!(std::fabs(x) <= kFarCoordinate && std::fabs(y) <= kFarCoordinate))
            return false;
        *cx = int64_t(std::floor(x / kCellSize));
        *cy = int64_t(std::floor(y / kCellSize));
        return true;
    }

    void File(const ElementList& walls) {
        for (; filed < walls.size(); ++filed) {
            const Element& other = walls[filed];
            if (other.deleted)
                continue;
            const HostWall o = other.BodyPart<HostWall>();
            if (!IsStraight(o))
                continue;
            double low = 0, high = 0;
            SideRange(o, &low, &high);
            const double reach = std::max(std::fabs(low), std::fabs(high));
            int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (!std::isfinite(reach) ||
                !Cell(std::min(o.begin[0], o.end[0]) - reach, std::min(o.begin[1], o.end[1]) - reach, &x0, &y0) ||
                !Cell(std::max(o.begin[0], o.end[0]) + reach, std::max(o.begin[1], o.end[1]) + reach, &x1, &y1) ||
                (x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerWall) {
                wide.push_back(uint32_t(filed));
                continue;
            }
            for (int64_t cx = x0; cx <= x1; ++cx)
                for (int64_t cy = y0; cy <= y1; ++cy)
                    cells[{other.Header().story, cx, cy}].push_back(uint32_t(filed));
        }
    }

    // The slots of the walls whose footprint may hold the point, in slot order: the first kMaxWallsNear of its cell
    // and of the walls every query looks at, as the host joins walls (WallJoins.h), so that walls crowded at one
    // spot cost each new wall no more than that.
    std::vector<uint32_t> Near(int16_t story, double x, double y, size_t slots) const {
        auto first = [](const std::vector<uint32_t>& ids) {
            return ids.begin() + std::ptrdiff_t(std::min(ids.size(), kMaxWallsNear));
        };
        std::vector<uint32_t> found(wide.begin(), first(wide));
        int64_t cx = 0, cy = 0;
        if (!Cell(x, y, &cx, &cy)) {
            found.resize(std::min(slots, kMaxWallsNear));
            for (size_t k = 0; k < found.size(); ++k)
                found[k] = uint32_t(k);
            return found;
        }
        auto cell = cells.find({story, cx, cy});
        if (cell != cells.end())
            found.insert(found.end(), cell->second.begin(), first(cell->second));
        std::sort(found.begin(), found.end());
        return found;
    }
};

bool JoinWallBegin(const Project& project, HostElemRecord& record) {
    HostWall& w = record.wall;
    if (record.header.typeId != kElemWall || !IsStraight(w)) return false;
    const double length = std::hypot(w.end[0] - w.begin[0], w.end[1] - w.begin[1]);
    const double ex = (w.end[0] - w.begin[0]) / length, ey = (w.end[1] - w.begin[1]) / length;
    auto found = project.elements.find(kElemWall);
    if (found == project.elements.end()) return false;
    const ElementList& walls = found->second;
    // Dropped when a wall changes its plan or story or goes (ForgetWallPlan); other changes of the project (a
    // story added, another element deleted) leave it as it is, or every new wall would file all walls again.
    if (!project.wallPlan || project.wallPlan->project != &project || project.wallPlan->filed > walls.size()) {
        project.wallPlan = std::make_shared<WallPlanIndex>();
        project.wallPlan->project = &project;
    }
    project.wallPlan->File(walls);
    // The first wall in slot order whose footprint holds the begin point, as a walk over all walls would find.
    for (uint32_t slot : project.wallPlan->Near(record.header.story, w.begin[0], w.begin[1], walls.size())) {
        const Element& other = walls[slot];
        if (other.deleted || other.Header().story != record.header.story) continue;
        const HostWall o = other.BodyPart<HostWall>();
        if (!IsStraight(o)) continue;
        const double otherLength = std::hypot(o.end[0] - o.begin[0], o.end[1] - o.begin[1]);
        const double dx = (o.end[0] - o.begin[0]) / otherLength, dy = (o.end[1] - o.begin[1]) / otherLength;
        const double px = w.begin[0] - o.begin[0], py = w.begin[1] - o.begin[1];
        const double along = px * dx + py * dy, across = -px * dy + py * dx;
        double low = 0, high = 0;
        SideRange(o, &low, &high);
        if (along <= kJoinSlack || along >= otherLength - kJoinSlack || across <= low + kJoinSlack ||
            across >= high - kJoinSlack)
            continue;
        const double towards = -ex * dy + ey * dx; // the new wall's direction across the other's line
        if (std::fabs(towards) < kParallel) continue;
        const double move = -across / towards;
        if (move >= length - kJoinSlack || move == 0) continue;
        w.begin[0] += ex * move;
        w.begin[1] += ey * move;
        return true;
    }
    return false;
}

} // namespace host
