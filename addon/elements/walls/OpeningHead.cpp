// The opening-head blocks of a wall library part's 3D script, read back on export: each block names the
// opening's GUID and depth and cuts its outline through the wall with a transform scaled by the part's size:
//
//   !Begin opening head
//   GUID = "..."
//   DEPTH = 0.3
//   MUL A, B, ZZYZX
//   XFORM t11, t12, t13, t14, t21, t22, t23, t24, t31, t32, t33, t34
//   CUTPOLY n, x1, y1, ..., xn, yn
//   DEL 2
//
// Anything else between the marker and "DEL 2" rejects the block.
#include "elements/walls/CXOpening.h"

#include "elements/walls/WallConstants.h"
#include "foundation/ScriptScanner.h"
#include "geometry/GeoVec.h"

#include <algorithm>
#include <cstring>

namespace walls {

namespace {

constexpr const char* kHeadMarker = "!Begin opening head";
constexpr int32_t kTransformValues = 12;
constexpr int32_t kMaxCutPolyPoints = 100000; // more corners than any wall part's opening has
constexpr int32_t kClosingDel = 2;             // the DEL that closes a head takes back MUL and XFORM

// A length parameter of the part; 1 when the part has none of that name.
double SizeParam(const CXPagedArray<OpeningHeadParam>& params, const char* name) {
    for (int32_t k = 0; k < params.GetCount(); ++k) {
        const OpeningHeadParam& p = params.At(k);
        if (p.type == kParamLength && std::strcmp(p.name.GetText(), name) == 0)
            return p.value;
    }
    return 1.0;
}

bool Word(const char* text, uint32_t& pos, const char* expected) {
    CXString word;
    return ScriptScanner::SkipBlanks(text, pos) && ScriptScanner::ReadIdentifier(text, pos, word, true) &&
           std::strcmp(word.GetText(), expected) == 0;
}

bool Real(const char* text, uint32_t& pos, double& out) {
    return ScriptScanner::SkipBlanks(text, pos) && ScriptScanner::ReadReal(text, pos, out);
}

Vec3 Unit(const Vec3& v) {
    const double length = v.Length();
    return length > kGeomTolerance ? v * (1.0 / length) : v;
}

} // namespace

bool CXOpening::ReadOpeningHead(const char* script, uint32_t& scan, const CXPagedArray<OpeningHeadParam>& partParams,
                                const CXPagedArray<Vec3>& wallPoints, const hostkit::HostGuid* guid) {
    if (!script || scan >= std::strlen(script))
        return false;
    const char* marker = std::strstr(script + scan, kHeadMarker);
    if (!marker)
        return false;
    // The marker is a comment: the scanner passes over it and starts on the next line.
    uint32_t pos = uint32_t(marker - script);
    scan = pos + uint32_t(std::strlen(kHeadMarker));
    const double sx = SizeParam(partParams, "A"), sy = SizeParam(partParams, "B"), sz = SizeParam(partParams, "ZZYZX");

    CXString guidText;
    double depth = 0;
    if (!Word(script, pos, "GUID") || !ScriptScanner::ExpectChar(script, pos, '=') ||
        !ScriptScanner::SkipBlanks(script, pos) || !ScriptScanner::ReadString(script, pos, guidText))
        return false;
    if (!Word(script, pos, "DEPTH") || !ScriptScanner::ExpectChar(script, pos, '=') || !Real(script, pos, depth))
        return false;
    if (!Word(script, pos, "MUL") || !Word(script, pos, "A") || !ScriptScanner::SkipComma(script, pos) ||
        !Word(script, pos, "B") || !ScriptScanner::SkipComma(script, pos) || !Word(script, pos, "ZZYZX"))
        return false;
    double t[kTransformValues] = {};
    if (!Word(script, pos, "XFORM"))
        return false;
    for (int32_t k = 0; k < kTransformValues; ++k)
        if ((k > 0 && !ScriptScanner::SkipComma(script, pos)) || !Real(script, pos, t[k]))
            return false;
    int32_t count = 0;
    if (!Word(script, pos, "CUTPOLY") || !ScriptScanner::SkipBlanks(script, pos) ||
        !ScriptScanner::ReadInteger(script, pos, count) || count < 0 || count > kMaxCutPolyPoints)
        return false;
    // The third column (the Z axis) places nothing: the outline's plane and the wall give the rest.
    const double t11 = t[0], t12 = t[1], t14 = t[3];
    const double t21 = t[4], t22 = t[5], t24 = t[7];
    const double t31 = t[8], t32 = t[9], t34 = t[11];
    geo::CurveEvaluator polygon(geo::kCurveOpen, 1.0);
    const double scaleX = t21 * sy + t11 * sx + t31 * sz;
    const double scaleY = t22 * sy + t12 * sx + t32 * sz;
    for (int32_t k = 0; k < count; ++k) {
        double x = 0, y = 0;
        if (!ScriptScanner::SkipComma(script, pos) || !Real(script, pos, x) || !ScriptScanner::SkipComma(script, pos) ||
            !Real(script, pos, y))
            return false;
        polygon.AddPoint(Vec3(x * scaleX * -t11, y * scaleY, 0));
    }
    int32_t deleted = 0;
    if (!Word(script, pos, "DEL") || !ScriptScanner::SkipBlanks(script, pos) ||
        !ScriptScanner::ReadInteger(script, pos, deleted) || deleted != kClosingDel)
        return false;
    scan = pos;

    openingGuidText = guidText;
    if (guid)
        hostGuid = *guid;
    const Vec3 origin(t14 * sx, t24 * sy, t34 * sz);
    const Vec3 x = Unit(Vec3(t11, t21, t31)), y = Unit(Vec3(t12, t22, t32));
    const Vec3 across = geo::Cross(y, x);
    // The wall's extent across the opening's plane, from the plane on.
    double low = 0, high = 0;
    for (int32_t k = 0; k < wallPoints.GetCount(); ++k) {
        const double d = geo::Dot(wallPoints.At(k) - origin, across);
        low = std::min(low, d);
        high = std::max(high, d);
    }
    params.position = origin + across * low;
    params.depth = high - low;
    placement = geo::TranFromPlacement(params.position, y, x);
    placementSet = true;
    profile = polygon;
    isValid = 1;
    return true;
}

} // namespace walls
