// Placements and transforms: LocalPlace (an axis placement with an owned chain of parents), LocalTran (a 3x3
// matrix R with origin o and a lazily computed inverse), CXTranMat (4x4, IFC operator composition), TranMat34
// (the host's 3x4 matrix) and the mirror plane Plane.
//
// Notation: a transform maps a point p to R.p + o and a vector v to R.v (column vectors; the stored rows are
// the rows of R). A placement chain P0 -> P1 -> ... maps local coordinates of P0 into the root's:
// T = Pn o ... o P1 o P0. Failures are boolean answers or documented fallbacks; nothing throws.
#pragma once

#include "geometry/GeoVec.h"

#include <cstdint>

namespace geo {

class LocalPlace {
public:
    LocalPlace() = default;
    LocalPlace(const Vec3& location, const Vec3& axis, const Vec3& refDirection)
        : location(location), axis(axis), refDirection(refDirection) {}
    LocalPlace(const LocalPlace&) = delete;
    LocalPlace& operator=(const LocalPlace&) = delete;
    virtual ~LocalPlace();

    // Sets the vectors and drops the parent chain.
    void Set(const Vec3& newLocation, const Vec3& newAxis, const Vec3& newRefDirection);
    // Sets the vectors and takes ownership of parent. A parent that is this placement or lies in its current
    // chain would be owned twice: it is refused (false, nothing changes).
    bool SetWithParent(const Vec3& newLocation, const Vec3& newAxis, const Vec3& newRefDirection,
                       LocalPlace* newParent);
    LocalPlace* GetParent() const { return parent; }

    Vec3 location{0, 0, 0};
    Vec3 axis{0, 0, 1};
    Vec3 refDirection{1, 0, 0};

private:
    void DeleteChain();
    LocalPlace* parent = nullptr;
};

class LocalTran {
public:
    LocalTran() { SetIdentity(); }
    LocalTran(const Vec3& r0, const Vec3& r1, const Vec3& r2, const Vec3& o);
    explicit LocalTran(const LocalPlace* place);
    LocalTran(const LocalTran& parentTran, const LocalPlace* place);
    LocalTran(const LocalTran&) = default;
    LocalTran& operator=(const LocalTran&) = default;
    virtual ~LocalTran() = default;

    void SetIdentity();
    void SetIdentityValues();
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 TransformPointXYZ(double x, double y, double z) const { return TransformPoint(Vec3{x, y, z}); }
    Vec3 TransformVector(const Vec3& v) const;
    bool InverseTransformPoint(const Vec3& p, Vec3* out);
    // p mapped as InverseTransformPoint maps it, without changing this transform: read from the inverse when it
    // is made (faces map their points through plane systems whose inverses are made when they are set), else
    // through a copy that makes it.
    bool InverseMapped(const Vec3& p, Vec3* out) const {
        if (!inverseValid) {
            LocalTran copy = *this;
            return copy.InverseTransformPoint(p, out);
        }
        if (!valid || !out)
            return false;
        *out = MappedByInverse(p);
        return true;
    }
    bool InverseTransformVector(const Vec3& v, Vec3* out);
    bool ComputeInverse();
    void PreMultiply(const Vec3& a, const Vec3& b, const Vec3& c);
    void ApplyPlacementLevel(const LocalPlace& place);
    bool SetFromPlacement(const LocalPlace* place);
    void Multiply(LocalTran& out, const LocalTran& other) const;
    void ComposePlacement(LocalTran& out, const LocalPlace* place) const;
    void MultiplyInversePlacement(LocalTran& out, const LocalPlace* place) const;
    void MultiplyInverse(LocalTran& out, const LocalTran& other) const;
    bool IsEqual(const LocalTran& other) const;
    bool IsDifferent(const LocalTran& other) const { return !IsEqual(other); }
    // The origin and the images of (0,0,1) and (1,0,0).
    void GetOriginAndAxes(Vec3& originOut, Vec3& zAxis, Vec3& xAxis) const;
    // Sets place (its parent chain dropped) to the origin, the image of (0,0,1) and the image of (1,0,0).
    void ToLocalPlace(LocalPlace& place) const;
    // Marks the cached inverse stale after a direct write of the rows or the origin.
    void Touch() { singular = false; inverseValid = false; }
    // p through the cached inverse rows and origin (made by ComputeInverse).
    Vec3 MappedByInverse(const Vec3& p) const {
        return Vec3{Dot(invRow0, p), Dot(invRow1, p), Dot(invRow2, p)} + invOrigin;
    }

    Vec3 row0{1, 0, 0}, row1{0, 1, 0}, row2{0, 0, 1};
    Vec3 origin{0, 0, 0};
    Vec3 invRow0{1, 0, 0}, invRow1{0, 1, 0}, invRow2{0, 0, 1};
    Vec3 invOrigin{0, 0, 0};
    bool singular = false;
    bool inverseValid = true;
    bool valid = true;
};

class CXTranMat {
public:
    CXTranMat() { SetIdentity(); }
    virtual ~CXTranMat() = default;
    CXTranMat(const CXTranMat&) = default;
    CXTranMat& operator=(const CXTranMat&) = default;

    void SetIdentity();
    void SetTranslation(const Vec3& v);
    void ScaleColumns(const Vec3& v);
    void GetColumns(Vec3* x, Vec3* y, Vec3* z, Vec3* origin) const;
    double Determinant() const;
    void Multiply(const CXTranMat& other);
    bool SetFromAxes(const Vec3& x, const Vec3& y, const Vec3& z);

    double m[4][4];
};

struct TranMat34 {
    double m[3][4];

    void SetIdentity();
    void SetPlanar(double x, double y, double z, double angle);
    static Vec3 TransformPoint(const TranMat34& mat, const Vec3& p);
    static void GetOriginAndAxes(const TranMat34& mat, Vec3& origin, Vec3& zAxis, Vec3& xAxis);
    static bool Multiply(const TranMat34& a, const TranMat34& b, TranMat34& out);
    static bool Invert(const TranMat34& mat, TranMat34& out);
    static bool InverseTimes(const TranMat34& a, const TranMat34& b, TranMat34& out);
    void ToMatrix44(double out[4][4]) const;
    void FromMatrix44(const double in[4][4]);
};
static_assert(sizeof(TranMat34) == 12 * sizeof(double));

struct Plane {
    Plane(const Vec3& direction, const Vec3& point) : normal(Normalized(direction)), offset(Dot(normal, point)) {}
    Vec3 MirrorPoint(const Vec3& p) const { return p + normal * (2.0 * (offset - Dot(normal, p))); }
    Vec3 MirrorVector(const Vec3& v) const { return v - normal * (2.0 * Dot(normal, v)); }

    Vec3 normal;
    double offset;
};

// The transform of a placement given by location, axis and reference direction.
LocalTran TranFromPlacement(const Vec3& location, const Vec3& axis, const Vec3& refDirection);

// The error reports of the kernel: "Error:   " and item n of the error list, formatted with the arguments.
void AppendGeometryError(int32_t n);
void AppendGeometryErrorInt(int32_t n, int32_t value);

} // namespace geo
