// Vector images: the reader of polygon records, the writer of filled polygons and the host polygon memo.
#include "geometry/VectorImage.h"

#include "geometry/PolygonMeasures.h"
#include "shell/ElemTable.h"
#include "hostlayer/HostLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace geo {

namespace {

// memcpy rather than a pointer cast because the records give no alignment guarantee for the 2, 4
// and 8 byte fields. Nothing is range-checked here: the caller must have shown that at + sizeof(T)
// lies inside the buffer.
template <class T>
T ReadAt(const uint8_t* base, size_t at) {
    T value;
    std::memcpy(&value, base + at, sizeof value);
    return value;
}

// The vector must already be long enough, since this overwrites bytes and does not grow it.
template <class T>
void WriteAt(std::vector<uint8_t>& bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// True when [offset, offset + count * item) lies within a record of the given length.
bool BlockFits(int64_t offset, int64_t count, int64_t item, int64_t length) {
    // Dividing the room left avoids the product count * item, which could overflow. The offset <=
    // length test comes first so that the difference is not negative. With length 148, offset 100
    // and item 16, the 48 bytes left admit a count of 3; with length 147 they admit only 2.
    return offset >= 0 && count >= 0 && offset <= length && count <= (length - offset) / item;
}

} // namespace

// Walks the records after the header and appends the coordinates of each polygon record to points,
// numbering the polygons on from polygonCounter, so successive reads accumulate. A malformed
// record undoes this call's additions and gives false; points from earlier calls stay.
bool CXVectorImagePolys::ReadFromBytes(const uint8_t* data, size_t size) {
    if (!data || size < size_t(vimg::kHeaderSize))
        return false;
    int64_t bound = ReadAt<int32_t>(data, vimg::kUsedSizeAt);
    // The used size from the header can only shorten the walk, as the real buffer size still
    // limits it. If it is below the header size no record is read and the result is true with
    // nothing added.
    int64_t end = std::min<int64_t>(int64_t(size), bound);
    int32_t keptPoints = points.GetCount(), keptCounter = polygonCounter;
    // Restores points and counter to their state at entry, so a failure in the third polygon also
    // removes the first two.
    auto refuse = [&]() {
        while (points.GetCount() > keptPoints)
            points.Pop();
        polygonCounter = keptCounter;
        return false;
    };
    int64_t at = vimg::kHeaderSize;
    while (at + 8 <= end) {
        const uint8_t* record = data + at;
        int32_t length = ReadAt<int32_t>(record, vimg::kRecordLengthAt);
        uint8_t type = record[vimg::kRecordTypeAt];
        // An end mark, not an error: what was read so far is kept. A length of zero or less must
        // stop here, because at would not move forward.
        if (type == 0 || length <= 0)
            break;
        if (length > end - at)
            return refuse();
        if (type == vimg::kPolygonType) {
            // Must precede the reads below, which take fixed header fields on trust.
            if (length < vimg::kPolygonHeaderSize)
                return refuse();
            int16_t attribute = ReadAt<int16_t>(record, vimg::kAttributeAt);
            int16_t fill = ReadAt<int16_t>(record, vimg::kFillAt);
            int32_t n = ReadAt<int32_t>(record, vimg::kCoordCountAt);
            int32_t contours = ReadAt<int32_t>(record, vimg::kContourCountAt);
            int32_t arcs = ReadAt<int32_t>(record, vimg::kArcCountAt);
            int64_t coordOffset = ReadAt<int64_t>(record, vimg::kCoordOffsetAt);
            int64_t endsOffset = ReadAt<int64_t>(record, vimg::kEndsOffsetAt);
            int64_t arcsOffset = ReadAt<int64_t>(record, vimg::kArcsOffsetAt);
            // Coordinates and contour ends are numbered from 1 with an extra entry 0, hence the +
            // 1; arcs have no such entry. Widening to int64_t first keeps n + 1 from overflowing
            // at the largest int32_t.
            if (n < 0 || contours < 0 || arcs < 0 || !BlockFits(coordOffset, int64_t(n) + 1, 16, length) ||
                !BlockFits(endsOffset, int64_t(contours) + 1, 4, length) || !BlockFits(arcsOffset, arcs, 16, length))
                return refuse();
            // Base index of this polygon: coordinate number k lands at points[d + k - 1].
            int32_t d = points.GetCount();
            for (int32_t k = 1; k <= n; ++k) {
                VectorImagePoint p;
                p.polygon = polygonCounter;
                p.contour = 0;
                p.x = ReadAt<double>(record, size_t(coordOffset) + size_t(k) * 16);
                p.y = ReadAt<double>(record, size_t(coordOffset) + size_t(k) * 16 + 8);
                p.attribute = attribute;
                p.fill = fill;
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    return refuse();
                points.Push(p);
            }
            // Entry c holds the last coordinate number of the contour before contour c, which is
            // also the zero-based index of contour c's first point. Each pass relabels the whole
            // tail, and later passes overwrite it. With n = 8 and ends 0, 4, 8, points d + 4 to d
            // + 7 become contour 1 and the first four keep 0.
            for (int32_t c = 1; c < contours; ++c) {
                int32_t e = ReadAt<int32_t>(record, size_t(endsOffset) + size_t(c) * 4);
                if (e < 0 || e > n)
                    return refuse();
                for (int32_t k = d + e; k < d + n; ++k)
                    points.At(k).contour = c;
            }
            // The angle is stored on the point where the arc ends; the start number in the first
            // four bytes is not read.
            for (int32_t a = 0; a < arcs; ++a) {
                int32_t arcEnd = ReadAt<int32_t>(record, size_t(arcsOffset) + size_t(a) * 16 + 4);
                double angle = ReadAt<double>(record, size_t(arcsOffset) + size_t(a) * 16 + 8);
                if (arcEnd < 1 || arcEnd > n || !std::isfinite(angle))
                    return refuse();
                points.At(d + arcEnd - 1).angle = angle;
            }
            // Counts polygon records, including those without coordinates; records of other types
            // take no number.
            ++polygonCounter;
        }
        at += length;
    }
    return true;
}

bool CXVectorImagePolys::ReadFromVectorImage(hostkit::HostHandle image) {
    if (!image || !*image)
        return false;
    return ReadFromBytes(reinterpret_cast<const uint8_t*>(*image), size_t(MemHandle::GetSize(image)));
}

// out is left untouched when index is out of range.
bool CXVectorImagePolys::GetPoint(int32_t index, VectorImagePoint& out) const {
    if (index < 0 || index >= points.GetCount())
        return false;
    out = points.At(index);
    return true;
}

// Appends to whatever contour already holds. polygon is compared with the number ReadFromBytes
// gave each record. False means the image could not be read or no point was added.
bool ContourFromVectorImagePolygon(CurveEvaluator& contour, hostkit::HostHandle image, int32_t polygon) {
    CXVectorImagePolys polys;
    if (!polys.ReadFromVectorImage(image))
        return false;
    bool appended = false;
    for (int32_t k = 0; k < polys.points.GetCount(); ++k) {
        const VectorImagePoint& p = polys.points.At(k);
        if (p.polygon != polygon)
            continue;
        int32_t before = contour.Points.GetCount();
        contour.AddPoint(Vec3{p.x, p.y, 0});
        // AddPoint may leave the count unchanged; such a point adds no arc either, since before
        // would not be its index.
        if (contour.Points.GetCount() == before)
            continue;
        appended = true;
        if (std::fabs(p.angle) > vimg::kArcAngleEps && before > 0)
            contour.AddArc(CurveArc{before - 1, before, p.angle});
    }
    return appended;
}

namespace CurveEvaluatorList {

namespace {

// One polygon's share of the flattened contours, renumbered from its own start: for h coordinates,
// coords has 2h values, angles has h and the last entry of ends is h.
struct Group {
    std::vector<double> coords;   // x, y pairs
    std::vector<double> angles;   // per coordinate: the arc ending there
    std::vector<int32_t> ends;    // 0, then the last coordinate number of each contour
};

// Lays out header, h + 1 coordinates, contours + 1 ends padded to a multiple of 8, then arcs, with
// offsets counted from the record's start. For h = 5, one contour and one arc the blocks take 96,
// 8 and 16 bytes; two contours need 12 bytes of ends, padded to 16.
void AppendPolygonRecord(std::vector<uint8_t>& image, const Group& g, int16_t fill, int16_t pen) {
    int32_t h = int32_t(g.angles.size());
    int32_t contours = int32_t(g.ends.size()) - 1;
    std::vector<std::pair<int32_t, double>> arcs;
    for (int32_t k = 1; k <= h; ++k)
        if (std::fabs(g.angles[size_t(k - 1)]) > vimg::kArcAngleEps)
            arcs.push_back({k, g.angles[size_t(k - 1)]});
    size_t coordOffset = vimg::kPolygonHeaderSize;
    size_t endsOffset = coordOffset + size_t(h + 1) * 16;
    size_t endsBytes = (size_t(contours + 1) * 4 + 7) / 8 * 8;
    size_t arcsOffset = endsOffset + endsBytes;
    size_t length = arcsOffset + arcs.size() * 16;
    size_t at = image.size();
    image.resize(at + length, 0);
    std::vector<uint8_t> record(length, 0);
    WriteAt<int32_t>(record, vimg::kRecordLengthAt, int32_t(length));
    record[vimg::kRecordTypeAt] = vimg::kPolygonType;
    record[vimg::kHatchKindAt] = vimg::kHatchKindMatrix;
    WriteAt<int16_t>(record, vimg::kFillAt, fill);
    WriteAt<int16_t>(record, vimg::kEdgePenAt, pen);
    WriteAt<double>(record, vimg::kHatchMatrixAt, 1.0);
    WriteAt<double>(record, vimg::kHatchMatrixAt + 24, 1.0);
    WriteAt<int32_t>(record, vimg::kCoordCountAt, h);
    WriteAt<int32_t>(record, vimg::kContourCountAt, contours);
    WriteAt<int32_t>(record, vimg::kArcCountAt, int32_t(arcs.size()));
    WriteAt<int64_t>(record, vimg::kCoordOffsetAt, int64_t(coordOffset));
    WriteAt<int64_t>(record, vimg::kEndsOffsetAt, int64_t(endsOffset));
    WriteAt<int64_t>(record, vimg::kArcsOffsetAt, int64_t(arcsOffset));
    // Coordinate 0 keeps its zero fill; the pair for number k comes from index k - 1.
    for (int32_t k = 1; k <= h; ++k) {
        WriteAt<double>(record, coordOffset + size_t(k) * 16, g.coords[size_t(2 * (k - 1))]);
        WriteAt<double>(record, coordOffset + size_t(k) * 16 + 8, g.coords[size_t(2 * (k - 1) + 1)]);
    }
    for (int32_t c = 0; c <= contours; ++c)
        WriteAt<int32_t>(record, endsOffset + size_t(c) * 4, g.ends[size_t(c)]);
    for (size_t a = 0; a < arcs.size(); ++a) {
        WriteAt<int32_t>(record, arcsOffset + a * 16, arcs[a].first - 1);
        WriteAt<int32_t>(record, arcsOffset + a * 16 + 4, arcs[a].first);
        WriteAt<double>(record, arcsOffset + a * 16 + 8, arcs[a].second);
    }
    std::memcpy(image.data() + at, record.data(), length);
}

} // namespace

// Flattens the contours into shared arrays first, then cuts these into one record per polygon.
// Returns null when no polygon has more than two coordinates or the allocation fails.
hostkit::HostHandle ToVectorImage(const CXPagedArray<CurveEvaluator>& contours, const CXPagedArray<int16_t>& fills,
                                  int16_t edgePen) {
    // Every contour with a normal gives its vertices and, on the vertex where an arc ends, the arc's angle;
    // a contour whose normal has a z component closes a polygon (a separator follows its end).
    std::vector<double> coords, angles;
    std::vector<int32_t> ends;
    for (int32_t c = 0; c < contours.GetCount(); ++c) {
        const CurveEvaluator& contour = contours.At(c);
        Vec3 normal;
        if (!PolygonNormalAndArea(contour.Points, &normal, nullptr))
            continue;
        int32_t cursor = 0;
        for (int32_t i = 0; i < contour.Points.GetCount(); ++i) {
            const Vec3& p = contour.Points.At(i);
            coords.push_back(p.x);
            coords.push_back(p.y);
            double angle = 0;
            // The cursor only moves forward, so arcs are found only if they are ordered by To.
            while (cursor < contour.Arcs.GetCount() && contour.Arcs.At(cursor).To < i)
                ++cursor;
            if (i > 0 && cursor < contour.Arcs.GetCount() && contour.Arcs.At(cursor).To == i &&
                contour.Arcs.At(cursor).From == i - 1)
                angle = contour.Arcs.At(cursor).Angle;
            angles.push_back(angle);
        }
        // A running total over all contours, thus at least 1, which lets -1 serve as separator.
        ends.push_back(int32_t(angles.size()));
        if (normal.z != 0.0)
            ends.push_back(-1);
    }
    std::vector<uint8_t> image(size_t(vimg::kHeaderSize), 0);
    std::memcpy(image.data() + vimg::kSignatureAt, "VIMG", 4);
    WriteAt<int32_t>(image, vimg::kVersionAt, vimg::kVersion);
    // Groups: the ends between separators; a group starts at the end value before its separator.
    int32_t groupIndex = 0, groupStart = 0;
    size_t k = 0;
    bool added = false;
    // For ends 5, -1, 10, -1 the first group takes coordinates 0 to 4 and the second 5 to 9, each
    // with its own ends 0, 5.
    while (k < ends.size()) {
        Group g;
        g.ends.push_back(0);
        int32_t last = groupStart;
        while (k < ends.size() && ends[k] >= 1) {
            g.ends.push_back(ends[k] - groupStart);
            last = ends[k];
            ++k;
        }
        while (k < ends.size() && ends[k] < 1)
            ++k;
        int32_t h = last - groupStart;
        if (h > 2) {
            g.coords.assign(coords.begin() + 2 * groupStart, coords.begin() + 2 * last);
            g.angles.assign(angles.begin() + groupStart, angles.begin() + last);
            // fills is indexed by polygon, not by contour; groupIndex also advances past groups
            // too small to write, so later fills stay matched.
            int16_t fill = groupIndex < fills.GetCount() ? fills.At(groupIndex) : 0;
            AppendPolygonRecord(image, g, fill, edgePen);
            added = true;
        }
        groupStart = last;
        ++groupIndex;
    }
    if (!added)
        return nullptr;
    // Written once all records are in place; ReadFromBytes takes it as the end of the records.
    WriteAt<int32_t>(image, vimg::kUsedSizeAt, int32_t(image.size()));
    hostkit::HostHandle handle = MemHandle::Allocate(int32_t(image.size()));
    if (!handle)
        return nullptr;
    std::memcpy(*handle, image.data(), image.size());
    return handle;
}

} // namespace CurveEvaluatorList

// Adds the contour after those already held, in the host's numbering from 1, with a filler point
// and end at index 0. A first contour of 5 points fills 1 to 5 and gives ends 0, 5, and its arc 0
// to 1 becomes 1 to 2; a second of 4 points ends at 9.
bool CXAPICurve::FromCurveEvaluator(const CurveEvaluator& contour) {
    int32_t n = contour.Points.GetCount();
    if (n == 0)
        return false;
    if (Points.GetCount() == 0) {
        Points.Push(kOrigin);
        Ends.Push(0);
    }
    int32_t offset = Points.GetCount();
    for (int32_t k = 0; k < n; ++k)
        Points.Push(contour.Points.At(k));
    Ends.Push(Points.GetCount() - 1);
    for (int32_t j = 0; j < contour.Arcs.GetCount(); ++j) {
        CurveArc arc = contour.Arcs.At(j);
        // Tested before shifting, since an index outside this contour would otherwise point into a
        // neighbouring one.
        if (arc.From < 0 || arc.From >= n || arc.To < 0 || arc.To >= n)
            continue;
        arc.From += offset;
        arc.To += offset;
        Arcs.Push(arc);
    }
    return true;
}

bool CXAPICurve::ToHostElement(ElemTable& table, RecordIndex i) const {
    int32_t n = Points.GetCount(), m = Ends.GetCount(), a = Arcs.GetCount();
    // n includes the filler point, so four real points are needed, or three when there is an arc.
    if (n < 5 && (n < 4 || a == 0))
        return false;
    if (!table.Contains(i))
        return false;
    table.AllocPolygonMemo(i, n, m, a);
    hostkit::HostHandle* coords = table.GetPolygonMemo(i);
    for (int32_t k = 0; k < n && coords; ++k)
        SetMemoCoord(*coords, k, Points.At(k).x, Points.At(k).y);
    for (int32_t k = 0; k < m; ++k)
        table.SetEnd(i, k, Ends.At(k));
    hostkit::HostHandle* arcs = table.GetArcsMemo(i);
    for (int32_t k = 0; k < a && arcs; ++k)
        SetMemoArc(*arcs, k, Arcs.At(k).From, Arcs.At(k).To, Arcs.At(k).Angle);
    // Coordinates and ends are counted without their entry 0; arcs have none, so a is passed as it
    // is.
    table.SetPolygonCounts(i, n - 1, m - 1, a);
    return true;
}

} // namespace geo
