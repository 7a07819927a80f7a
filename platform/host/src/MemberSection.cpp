// The custom section of a beam or column and the bodies swept from it.
#include "host/MemberSection.h"

#include <algorithm>
#include <cmath>

namespace host {

using namespace hostkit;

namespace {

// A beam this close to a quarter turn of inclination (radians) would rise without end.
constexpr double kSteepest = 1e-6;

// A section placed in the model: its x and y axes at an origin, swept along a vector that leaves its plane.
struct SectionFrame {
    Vertex3D origin;
    Vertex3D xAxis;
    Vertex3D yAxis;
    Vertex3D sweep;
};

Vertex3D At(const SectionFrame& f, const SectionPoint& p, double along) {
    return Vertex3D{f.origin.x + f.xAxis.x * p.x + f.yAxis.x * p.y + f.sweep.x * along,
                    f.origin.y + f.xAxis.y * p.x + f.yAxis.y * p.y + f.sweep.y * along,
                    f.origin.z + f.xAxis.z * p.x + f.yAxis.z * p.y + f.sweep.z * along};
}

// One closed body per polygon: its outline at the start, the same at the end, and a face per edge between.
bool SweepSection(const std::vector<SectionPolygon>& section, const SectionFrame& frame, std::vector<Body3D>& bodies) {
    bodies.clear();
    const Vertex3D& a = frame.xAxis;
    const Vertex3D& b = frame.yAxis;
    const Vertex3D normal{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const double ahead = normal.x * frame.sweep.x + normal.y * frame.sweep.y + normal.z * frame.sweep.z;
    if (section.empty() || !std::isfinite(ahead) || ahead == 0)
        return false;
    for (const SectionPolygon& polygon : section) {
        std::vector<SectionPoint> outline = polygon.contours.front();
        double twiceArea = 0;
        for (size_t k = 0; k < outline.size(); ++k) {
            const SectionPoint &p = outline[k], &q = outline[(k + 1) % outline.size()];
            twiceArea += p.x * q.y - q.x * p.y;
        }
        // Counter-clockwise seen from where the sweep goes, so that every face looks out of the body.
        if ((twiceArea < 0) == (ahead > 0))
            std::reverse(outline.begin(), outline.end());
        const int32_t n = int32_t(outline.size());
        std::vector<Vertex3D> vertices;
        for (double along : {0.0, 1.0})
            for (const SectionPoint& p : outline)
                vertices.push_back(At(frame, p, along));
        std::vector<int32_t> first, last;
        for (int32_t k = 0; k < n; ++k) {
            first.push_back(n - 1 - k);
            last.push_back(n + k);
        }
        std::vector<Face3D> faces{{first}, {last}};
        for (int32_t k = 0; k < n; ++k) {
            const int32_t p = k, q = (k + 1) % n;
            faces.push_back({{p, q, q + n, p + n}});
        }
        bodies.push_back(BodyFromFaces(vertices, faces));
    }
    return true;
}

} // namespace

bool HasCustomSection(const HostBeam& beam) { return beam.customSection == 1; }

bool HasCustomSection(const HostColumn& column) { return column.customSection == 1; }

bool DrawnFromSection(const HostElemRecord& record) {
    switch (record.header.typeId) {
    case kElemWall: return HasCustomSection(record.wall);
    case kElemBeam: return HasCustomSection(record.beam);
    case kElemColumn: return HasCustomSection(record.column);
    default: return false;
    }
}

bool BeamSectionBodies(const HostBeam& beam, const std::vector<SectionPolygon>& section, double base,
                       std::vector<Body3D>& bodies) {
    bodies.clear();
    const double dx = beam.end[0] - beam.begin[0], dy = beam.end[1] - beam.begin[1];
    const double length = std::hypot(dx, dy);
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(beam.level) || !std::isfinite(beam.slantAngle) ||
        std::fabs(beam.slantAngle) >= M_PI / 2 - kSteepest)
        return false;
    const double ux = dx / length, uy = dy / length;
    SectionFrame frame;
    frame.origin = Vertex3D{beam.begin[0], beam.begin[1], base + beam.level};
    frame.xAxis = Vertex3D{uy, -ux, 0}; // to the right of the beam
    frame.yAxis = Vertex3D{0, 0, 1};
    frame.sweep = Vertex3D{dx, dy, length * std::tan(beam.slantAngle)};
    return SweepSection(section, frame, bodies);
}

bool ColumnSectionBodies(const HostColumn& column, const std::vector<SectionPolygon>& section, double base,
                         std::vector<Body3D>& bodies) {
    bodies.clear();
    const double turn = column.angle + column.additionalRotation;
    if (!(column.height > 0) || !std::isfinite(column.height) || !std::isfinite(turn) ||
        !std::isfinite(column.level))
        return false;
    const double c = std::cos(turn), s = std::sin(turn);
    SectionFrame frame;
    frame.origin = Vertex3D{column.position[0], column.position[1], base + column.level};
    frame.xAxis = Vertex3D{c, s, 0};
    frame.yAxis = Vertex3D{-s, c, 0};
    frame.sweep = Vertex3D{0, 0, column.height};
    return SweepSection(section, frame, bodies);
}

} // namespace host
