// Host polygons and vector images: contours to and from the polygon records of a vector image, and contours
// gathered in the host's polygon-memo numbering (coordinates from 1, a contour-end list starting with 0, arcs
// by coordinate numbers). The byte layout of a vector image is described in docs/vector-image-format.md.
//
// Trust: a vector image is outside data. Every record length, count and offset is checked against the
// image's and the record's size before anything is read; an image with a bad record is refused as a whole
// and nothing of it is kept.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "geometry/CurveEvaluator.h"
#include "hostkit/HostApi.h"

#include <cstddef>
#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {

// The layout constants of a vector image and of its polygon record.
namespace vimg {
inline constexpr int32_t kHeaderSize = 128;
inline constexpr int32_t kUsedSizeAt = 64;      // int32: the used size of the image, header included
inline constexpr int32_t kSignatureAt = 0;      // "VIMG"
inline constexpr int32_t kVersionAt = 4;        // int32, 1
inline constexpr int32_t kVersion = 1;
inline constexpr int32_t kRecordLengthAt = 0;   // int32, whole record in bytes
inline constexpr int32_t kRecordTypeAt = 4;     // uint8
inline constexpr int32_t kHatchKindAt = 5;      // uint8, 3: a 2x2 matrix follows at kHatchMatrixAt
inline constexpr int32_t kAttributeAt = 10;     // int16
inline constexpr int32_t kFillAt = 12;          // int16 fill index
inline constexpr int32_t kEdgePenAt = 14;       // int16 pen of every edge
inline constexpr int32_t kHatchMatrixAt = 16;   // 4 doubles, row-major
inline constexpr int32_t kCoordCountAt = 48;    // int32, without entry 0
inline constexpr int32_t kContourCountAt = 52;  // int32
inline constexpr int32_t kArcCountAt = 56;      // int32
inline constexpr int32_t kCoordOffsetAt = 64;   // int64: (x, y) doubles from entry 0
inline constexpr int32_t kEndsOffsetAt = 72;    // int64: int32 contour ends from entry 0
inline constexpr int32_t kArcsOffsetAt = 80;    // int64: 16-byte arcs (int32 begin, int32 end, double angle)
inline constexpr int32_t kPolygonHeaderSize = 88;
inline constexpr uint8_t kPolygonType = 6;
inline constexpr uint8_t kHatchKindMatrix = 3;
inline constexpr double kArcAngleEps = 1e-5;    // an angle of at most this magnitude is a straight edge
} // namespace vimg

// One vertex of a polygon record as read.
struct VectorImagePoint {
    int32_t polygon = -1;
    int32_t contour = -1;
    double x = 0;
    double y = 0;
    double angle = 0;   // the arc from the previous vertex to this one; 0 for a straight edge
    int16_t attribute = 0;
    int16_t fill = 0;   // the fill index of the polygon record
};
static_assert(sizeof(VectorImagePoint) == 40);

class CXVectorImagePolys {
public:
    CXVectorImagePolys() = default;
    virtual ~CXVectorImagePolys() = default;

    bool ReadFromVectorImage(hostkit::HostHandle image);
    // The same over bytes in memory; false, with nothing appended, for an image that fails a check.
    bool ReadFromBytes(const uint8_t* data, size_t size);
    bool GetPoint(int32_t index, VectorImagePoint& out) const;
    int32_t GetPointCount() const { return points.GetCount(); }
    int32_t GetPolygonCounter() const { return polygonCounter; }

    CXString name;
    CXPagedArray<VectorImagePoint> points;
    int32_t polygonCounter = 0;
};

// A contour from polygon `polygon` of an image (all its contours in order); true when a point was appended.
bool ContourFromVectorImagePolygon(CurveEvaluator& contour, hostkit::HostHandle image, int32_t polygon);

namespace CurveEvaluatorList {
// A new image with one filled polygon per contour that has a normal; null when none has. The caller owns the
// handle.
hostkit::HostHandle ToVectorImage(const CXPagedArray<CurveEvaluator>& contours, const CXPagedArray<int16_t>& fills,
                                  int16_t edgePen);
} // namespace CurveEvaluatorList

class CXAPICurve {
public:
    CXAPICurve() = default;
    virtual ~CXAPICurve() = default;

    bool FromCurveEvaluator(const CurveEvaluator& contour);
    bool ToHostElement(ElemTable& table, RecordIndex i) const;

    CXPagedArray<Vec3> Points;
    CXPagedArray<int32_t> Ends;
    CXPagedArray<CurveArc> Arcs;
};

} // namespace geo
