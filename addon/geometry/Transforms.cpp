// Placements, transforms and matrices of the geometry kernel.
#include "geometry/Transforms.h"

#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"

#include <cmath>
#include <cstring>

namespace geo {

// Turns chains of placements into transforms and composes, inverts and converts these. A
// LocalPlace owns its parent chain and frees it when destroyed or set anew. LocalTran walks such a
// chain from the innermost placement outward, folding each level into three matrix rows and an
// origin; valid turns false when the chain is too deep. Its inverse is computed on first need and
// cached under inverseValid and singular, so the methods that multiply the rows call Touch
// afterwards. TranMat34 borrows that inversion through a temporary LocalTran, while CXTranMat is a
// 4 by 4 matrix that works on its own.
LocalPlace::~LocalPlace() { DeleteChain(); }

void LocalPlace::DeleteChain() {
    // Iteratively, so that deep chains cost no recursion: each parent is detached before it is deleted.
    LocalPlace* p = parent;
    parent = nullptr;
    while (p) {
        LocalPlace* next = p->parent;
        p->parent = nullptr;
        delete p;
        p = next;
    }
}

// The vectors are stored as given, without normalizing. They are copied before the old chain is
// deleted, so the arguments may refer to fields of a former parent. Afterwards the placement has
// no parent.
void LocalPlace::Set(const Vec3& newLocation, const Vec3& newAxis, const Vec3& newRefDirection) {
    location = newLocation;
    axis = newAxis;
    refDirection = newRefDirection;
    DeleteChain();
}

// On true this placement owns newParent; on false nothing has changed and ownership stays with the
// caller. Passing the current parent again is refused too, while a null parent simply makes this a
// root.
bool LocalPlace::SetWithParent(const Vec3& newLocation, const Vec3& newAxis, const Vec3& newRefDirection,
                               LocalPlace* newParent) {
    // A parent from this placement's own chain would be deleted with the old chain and then owned again.
    int32_t depth = 0;
    // The depth bound makes both walks end even on a chain that already loops.
    for (const LocalPlace* p = this; p && depth <= kMaxPlacementDepth; p = p->parent, ++depth)
        if (p == newParent)
            return false;
    // A new parent whose own chain leads back here would make a cycle that no deletion ends.
    depth = 0;
    for (const LocalPlace* p = newParent; p && depth <= kMaxPlacementDepth; p = p->parent, ++depth)
        if (p == this)
            return false;
    location = newLocation;
    axis = newAxis;
    refDirection = newRefDirection;
    DeleteChain();
    parent = newParent;
    return true;
}

LocalTran::LocalTran(const Vec3& r0, const Vec3& r1, const Vec3& r2, const Vec3& o)
    : row0(r0), row1(r1), row2(r2), origin(o), singular(false), inverseValid(false), valid(true) {}

LocalTran::LocalTran(const LocalPlace* place) { SetFromPlacement(place); }

// Places the chain inside parentTran: the result applies the placement first, then the parent.
// When the chain is too deep the object stays invalid and the parent is not applied.
LocalTran::LocalTran(const LocalTran& parentTran, const LocalPlace* place) {
    if (!SetFromPlacement(place))
        return;
    origin = parentTran.TransformPoint(origin);
    // Every new row needs a column through all three old rows, so the old values must outlive the
    // first assignment.
    LocalTran copy = *this;
    row0 = Vec3{Dot(parentTran.row0, Vec3{copy.row0.x, copy.row1.x, copy.row2.x}),
                Dot(parentTran.row0, Vec3{copy.row0.y, copy.row1.y, copy.row2.y}),
                Dot(parentTran.row0, Vec3{copy.row0.z, copy.row1.z, copy.row2.z})};
    row1 = Vec3{Dot(parentTran.row1, Vec3{copy.row0.x, copy.row1.x, copy.row2.x}),
                Dot(parentTran.row1, Vec3{copy.row0.y, copy.row1.y, copy.row2.y}),
                Dot(parentTran.row1, Vec3{copy.row0.z, copy.row1.z, copy.row2.z})};
    row2 = Vec3{Dot(parentTran.row2, Vec3{copy.row0.x, copy.row1.x, copy.row2.x}),
                Dot(parentTran.row2, Vec3{copy.row0.y, copy.row1.y, copy.row2.y}),
                Dot(parentTran.row2, Vec3{copy.row0.z, copy.row1.z, copy.row2.z})};
    Touch();
}

void LocalTran::SetIdentity() {
    SetIdentityValues();
    singular = false;
    inverseValid = true;
    valid = true;
}

// Leaves the flags alone, which lets SetFromPlacement reset the values and still mark the
// transform as invalid.
void LocalTran::SetIdentityValues() {
    row0 = invRow0 = kXAxis;
    row1 = invRow1 = kYAxis;
    row2 = invRow2 = kZAxis;
    origin = invOrigin = kOrigin;
}

// Leaves the origin out, so directions turn but do not shift; TransformPoint adds it.
Vec3 LocalTran::TransformVector(const Vec3& v) const { return {Dot(row0, v), Dot(row1, v), Dot(row2, v)}; }

Vec3 LocalTran::TransformPoint(const Vec3& p) const { return TransformVector(p) + origin; }

// Not const because it may fill the cached inverse. An invalid transform or a null out leaves the
// output untouched, but a singular matrix still writes to it before answering false.
bool LocalTran::InverseTransformPoint(const Vec3& p, Vec3* out) {
    if (!valid || !out)
        return false;
    ComputeInverse();
    *out = MappedByInverse(p);
    return inverseValid;
}

// The origin plays no part for a vector. With a singular matrix the inverse rows are zero, so out
// becomes the zero vector and the answer is false.
bool LocalTran::InverseTransformVector(const Vec3& v, Vec3* out) {
    if (!valid || !out)
        return false;
    ComputeInverse();
    *out = Vec3{Dot(invRow0, v), Dot(invRow1, v), Dot(invRow2, v)};
    return inverseValid;
}

// Gauss-Jordan elimination on the rows extended by the identity. Rows are never swapped; instead
// each takes its largest entry as pivot and pivotCol remembers the column. A failure is remembered
// in singular, so repeated calls do not redo the work.
bool LocalTran::ComputeInverse() {
    if (inverseValid)
        return true;
    if (singular)
        return false;
    double a[3][6] = {{row0.x, row0.y, row0.z, 1, 0, 0}, {row1.x, row1.y, row1.z, 0, 1, 0},
                      {row2.x, row2.y, row2.z, 0, 0, 1}};
    int pivotCol[3];
    for (int r = 0; r < 3; ++r) {
        int pc = -1;
        double best = 0;
        for (int c = 0; c < 3; ++c)
            if (std::fabs(a[r][c]) > best) {
                best = std::fabs(a[r][c]);
                pc = c;
            }
        // A row reduced to zeros depends on the earlier ones. Entries that are NaN fail the
        // comparison above and so cannot become pivots either.
        if (pc < 0) {
            singular = true;
            inverseValid = false;
            invRow0 = invRow1 = invRow2 = invOrigin = kOrigin;
            return false;
        }
        pivotCol[r] = pc;
        // Saved first, because the division loop overwrites the pivot entry itself.
        double pv = a[r][pc];
        for (int c = 0; c < 6; ++c)
            a[r][c] /= pv;
        // Clears the column in the rows above as well as below, so no back substitution is needed.
        for (int o = 0; o < 3; ++o) {
            if (o == r || a[o][pc] == 0.0)
                continue;
            double f = a[o][pc];
            for (int c = 0; c < 6; ++c)
                a[o][c] -= f * a[r][c];
        }
    }
    // Two rows with the same pivot column leave the matrix singular.
    if (pivotCol[0] == pivotCol[1] || pivotCol[0] == pivotCol[2] || pivotCol[1] == pivotCol[2]) {
        singular = true;
        inverseValid = false;
        invRow0 = invRow1 = invRow2 = invOrigin = kOrigin;
        return false;
    }
    Vec3 inv[3];
    // The right half of a row belongs to the inverse row numbered by its pivot column. With rows
    // (0,2,0), (4,0,0), (0,0,1), row 0 has its pivot in column 1, so its right half (0.5,0,0)
    // becomes inverse row 1, and (0,0.25,0) becomes inverse row 0.
    for (int r = 0; r < 3; ++r)
        inv[pivotCol[r]] = Vec3{a[r][3], a[r][4], a[r][5]};
    // Dividing by a tiny pivot can overflow to infinity or NaN; such a result is treated as
    // singular.
    for (const Vec3& row : inv)
        if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z)) {
            singular = true;
            inverseValid = false;
            invRow0 = invRow1 = invRow2 = invOrigin = kOrigin;
            return false;
        }
    invRow0 = inv[0];
    invRow1 = inv[1];
    invRow2 = inv[2];
    // From p = R q + o follows q = R⁻¹ p - R⁻¹ o, and the second term is stored here. With no
    // rotation, origin (5,0,0) gives (-5,0,0).
    invOrigin = -Vec3{Dot(invRow0, origin), Dot(invRow1, origin), Dot(invRow2, origin)};
    inverseValid = true;
    return true;
}

// Replaces the matrix by the one with rows a, b, c times the old one. The origin is not touched,
// so the caller has to turn it as well.
void LocalTran::PreMultiply(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 col0{row0.x, row1.x, row2.x}, col1{row0.y, row1.y, row2.y}, col2{row0.z, row1.z, row2.z};
    row0 = Vec3{Dot(a, col0), Dot(a, col1), Dot(a, col2)};
    row1 = Vec3{Dot(b, col0), Dot(b, col1), Dot(b, col2)};
    row2 = Vec3{Dot(c, col0), Dot(c, col1), Dot(c, col2)};
    Touch();
}

// Builds a right-handed frame from the axis and refDirection, which need not be unit or
// perpendicular, and applies its rotation to rows and origin. Axis (0,0,1) with refDirection
// (1,0,1) gives Y = (0,1,0) and X = (1,0,0). A zero axis falls back to the z axis.
void LocalTran::ApplyPlacementLevel(const LocalPlace& place) {
    Vec3 X = kXAxis, Y = kYAxis, Z = kZAxis;
    if (IsNonZero(place.axis, kCoordEps))
        Z = Normalized(place.axis);
    Vec3 t = Cross(Z, place.refDirection);
    if (IsNonZero(t, kCoordEps))
        Y = Normalized(t);
    t = Cross(Y, Z);
    if (IsNonZero(t, kCoordEps))
        X = Normalized(t);
    // Y is derived again because it may still be the default when refDirection is parallel to Z.
    // For Z = (0,1,0) in that case X also keeps its default, and this step gives Y = (0,0,-1).
    t = Cross(Z, X);
    if (IsNonZero(t, kCoordEps))
        Y = Normalized(t);
    // X, Y and Z are the columns of the rotation, so a, b and c are its rows.
    Vec3 a{X.x, Y.x, Z.x}, b{X.y, Y.y, Z.y}, c{X.z, Y.z, Z.z};
    PreMultiply(a, b, c);
    origin = Vec3{Dot(a, origin), Dot(b, origin), Dot(c, origin)};
}

// A null placement gives the identity. Exactly kMaxPlacementDepth levels are accepted; one more
// makes the transform invalid.
bool LocalTran::SetFromPlacement(const LocalPlace* place) {
    SetIdentity();
    int32_t levels = 0;
    const LocalPlace* p = place;
    for (; p; p = p->GetParent()) {
        if (levels >= kMaxPlacementDepth)
            break;
        ApplyPlacementLevel(*p);
        // The location is given in the next outer system, so it is added after the rotation. A
        // child at (1,0,0) under a parent at (0,0,5) with refDirection (0,1,0) is first turned to
        // (0,1,0), then moved to (0,1,5).
        origin += p->location;
        ++levels;
    }
    // A remaining level means the limit was hit. The partial result is replaced by identity
    // values, and the flags block any use of an inverse.
    if (p) {
        SetIdentityValues();
        singular = true;
        inverseValid = false;
        valid = false;
        invRow0 = invRow1 = invRow2 = invOrigin = kOrigin;
    }
    return valid;
}

// The product applies other first, then this. An invalid other is treated like the identity. The
// result is built apart, so out may be this object or other.
void LocalTran::Multiply(LocalTran& out, const LocalTran& other) const {
    if (!other.valid) {
        out = *this;
        return;
    }
    LocalTran result = *this;
    result.origin = TransformPoint(other.origin);
    Vec3 c0{other.row0.x, other.row1.x, other.row2.x}, c1{other.row0.y, other.row1.y, other.row2.y},
        c2{other.row0.z, other.row1.z, other.row2.z};
    result.row0 = Vec3{Dot(row0, c0), Dot(row0, c1), Dot(row0, c2)};
    result.row1 = Vec3{Dot(row1, c0), Dot(row1, c1), Dot(row1, c2)};
    result.row2 = Vec3{Dot(row2, c0), Dot(row2, c1), Dot(row2, c2)};
    result.Touch();
    out = result;
}

// Unlike Multiply, an invalid chain is not passed over: out takes this transform's values but is
// marked invalid.
void LocalTran::ComposePlacement(LocalTran& out, const LocalPlace* place) const {
    LocalTran chain(place);
    if (!chain.valid) {
        out = *this;
        out.valid = false;
        return;
    }
    Multiply(out, chain);
}

void LocalTran::MultiplyInversePlacement(LocalTran& out, const LocalPlace* place) const {
    LocalTran chain(place);
    MultiplyInverse(out, chain);
}

// Works on a copy because computing the inverse changes the cache of the object. When other has no
// inverse, out holds this transform marked invalid.
void LocalTran::MultiplyInverse(LocalTran& out, const LocalTran& other) const {
    LocalTran copy = other;
    if (!copy.valid || !copy.ComputeInverse()) {
        out = *this;
        out.valid = false;
        return;
    }
    LocalTran inverse(copy.invRow0, copy.invRow1, copy.invRow2, copy.invOrigin);
    Multiply(out, inverse);
}

// Compares the forward values and valid only, not the cached inverse. The geo:: prefix is
// required, since this member hides the free function of the same name.
bool LocalTran::IsEqual(const LocalTran& other) const {
    return valid == other.valid && geo::IsEqual(origin, other.origin) && geo::IsEqual(row0, other.row0) &&
           geo::IsEqual(row1, other.row1) && geo::IsEqual(row2, other.row2);
}

LocalTran TranFromPlacement(const Vec3& location, const Vec3& axis, const Vec3& refDirection) {
    LocalPlace place(location, axis, refDirection);
    return LocalTran(&place);
}

// ---- CXTranMat ----

void CXTranMat::SetIdentity() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0 : 0.0;
}

void CXTranMat::SetTranslation(const Vec3& v) {
    m[0][3] = v.x;
    m[1][3] = v.y;
    m[2][3] = v.z;
}

// Multiplies by a scaling on the right, so points are scaled before the rest of the matrix acts
// and the translation column stays as it is.
void CXTranMat::ScaleColumns(const Vec3& v) {
    for (int r = 0; r < 4; ++r) {
        m[r][0] *= v.x;
        m[r][1] *= v.y;
        m[r][2] *= v.z;
    }
}

void CXTranMat::GetColumns(Vec3* x, Vec3* y, Vec3* z, Vec3* origin) const {
    if (x)
        *x = Vec3{m[0][0], m[1][0], m[2][0]};
    if (y)
        *y = Vec3{m[0][1], m[1][1], m[2][1]};
    if (z)
        *z = Vec3{m[0][2], m[1][2], m[2][2]};
    if (origin)
        *origin = Vec3{m[0][3], m[1][3], m[2][3]};
}

// Covers the upper left 3 by 3 part only. It is negative for a mirroring matrix: an identity
// scaled by (1,1,-1) gives -1.
double CXTranMat::Determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Puts other on the right, so it acts first on a point. The temporary keeps the factors intact
// during the sums, even when other is this same matrix.
void CXTranMat::Multiply(const CXTranMat& other) {
    double r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[i][k] * other.m[k][j];
            r[i][j] = s;
        }
    std::memcpy(m, r, sizeof m);
}

namespace {
// Removes from v its component along the unit u when that exceeds 1e-5; false when too little is left.
bool MakePerpendicular(Vec3& v, const Vec3& u) {
    Vec3 e = u * Dot(v, u);
    // A smaller component is tolerated and v stays exactly as it was, so axes that are already
    // perpendicular pick up no rounding.
    if (e.Length() > kGeomEps) {
        v = v - e;
        if (v.Length() < kGeomEps)
            return false;
        v = Normalized(v);
    }
    return true;
}
} // namespace

// Z keeps its direction, X gives way to Z, and Y to both. With z = (0,0,1), x = (1,0,1) ends as
// (1,0,0). A left-handed set stays left-handed, since no axis is rebuilt from the others. On false
// the matrix is unchanged; on true only the 3 by 3 part is written.
bool CXTranMat::SetFromAxes(const Vec3& x, const Vec3& y, const Vec3& z) {
    if (x.Length() < kGeomEps || y.Length() < kGeomEps || z.Length() < kGeomEps)
        return false;
    Vec3 X = Normalized(x), Y = Normalized(y), Z = Normalized(z);
    // Y is cleared of X last: X is already perpendicular to Z here, so this step brings no Z
    // component back.
    if (!MakePerpendicular(X, Z) || !MakePerpendicular(Y, Z) || !MakePerpendicular(Y, X))
        return false;
    const Vec3 cols[3] = {X, Y, Z};
    for (int c = 0; c < 3; ++c) {
        m[0][c] = cols[c].x;
        m[1][c] = cols[c].y;
        m[2][c] = cols[c].z;
    }
    return true;
}

// ---- TranMat34 ----

void TranMat34::SetIdentity() {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0 : 0.0;
}

// A rotation about z by angle in radians, followed by the shift. An angle of pi/2 takes (1,0,0) to
// (x, y + 1, z).
void TranMat34::SetPlanar(double x, double y, double z, double angle) {
    SetIdentity();
    m[0][0] = std::cos(angle);
    m[0][1] = -std::sin(angle);
    m[1][0] = std::sin(angle);
    m[1][1] = std::cos(angle);
    m[0][3] = x;
    m[1][3] = y;
    m[2][3] = z;
}

Vec3 TranMat34::TransformPoint(const TranMat34& a, const Vec3& p) {
    return {a.m[0][0] * p.x + a.m[0][1] * p.y + a.m[0][2] * p.z + a.m[0][3],
            a.m[1][0] * p.x + a.m[1][1] * p.y + a.m[1][2] * p.z + a.m[1][3],
            a.m[2][0] * p.x + a.m[2][1] * p.y + a.m[2][2] * p.z + a.m[2][3]};
}

// Reads the third and first columns, which are the images of the unit z and x directions,
// including any scale.
void TranMat34::GetOriginAndAxes(const TranMat34& a, Vec3& origin, Vec3& zAxis, Vec3& xAxis) {
    origin = Vec3{a.m[0][3], a.m[1][3], a.m[2][3]};
    zAxis = Vec3{a.m[0][2], a.m[1][2], a.m[2][2]};
    xAxis = Vec3{a.m[0][0], a.m[1][0], a.m[2][0]};
}

void TranMat34::ToMatrix44(double out[4][4]) const {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = m[r][c];
    out[3][0] = out[3][1] = out[3][2] = 0.0;
    out[3][3] = 1.0;
}

// Drops the bottom row, so only a matrix whose bottom row is 0, 0, 0, 1 survives the conversion
// unchanged.
void TranMat34::FromMatrix44(const double in[4][4]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = in[r][c];
}

// Applies b first, then a. Padding to 4 by 4 lets one loop combine rotation and translation, and
// the separate result allows out to be a or b.
bool TranMat34::Multiply(const TranMat34& a, const TranMat34& b, TranMat34& out) {
    double A[4][4], B[4][4], R[4][4];
    a.ToMatrix44(A);
    b.ToMatrix44(B);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += A[i][k] * B[k][j];
            R[i][j] = s;
        }
    out.FromMatrix44(R);
    return true;
}

// A singular matrix answers false and leaves out all zero, not the identity. The entries of a are
// copied into t first, so out may be a itself.
bool TranMat34::Invert(const TranMat34& a, TranMat34& out) {
    LocalTran t(Vec3{a.m[0][0], a.m[0][1], a.m[0][2]}, Vec3{a.m[1][0], a.m[1][1], a.m[1][2]},
                Vec3{a.m[2][0], a.m[2][1], a.m[2][2]}, Vec3{a.m[0][3], a.m[1][3], a.m[2][3]});
    if (!t.ComputeInverse()) {
        std::memset(out.m, 0, sizeof out.m);
        return false;
    }
    const Vec3 rows[3] = {t.invRow0, t.invRow1, t.invRow2};
    const double o[3] = {t.invOrigin.x, t.invOrigin.y, t.invOrigin.z};
    for (int r = 0; r < 3; ++r) {
        out.m[r][0] = rows[r].x;
        out.m[r][1] = rows[r].y;
        out.m[r][2] = rows[r].z;
        out.m[r][3] = o[r];
    }
    return true;
}

// Expresses b in the system of a: with pure shifts of (2,0,0) for a and (5,0,0) for b, out is a
// shift of (3,0,0).
bool TranMat34::InverseTimes(const TranMat34& a, const TranMat34& b, TranMat34& out) {
    TranMat34 inverse;
    if (!Invert(a, inverse)) {
        std::memset(out.m, 0, sizeof out.m);
        return true;
    }
    TranMat34 copy = b;
    return Multiply(inverse, copy, out);
}

void AppendGeometryError(int32_t n) {
    IFCXString text;
    text.AppendError(n);
    gMessageLog.Append(text);
}

// The text fetched for n serves as the format and value as its argument, so that text must suit a
// single integer.
void AppendGeometryErrorInt(int32_t n, int32_t value) {
    IFCXString format;
    format.AppendError(n);
    gMessageLog.AppendFormatText(format, value);
}

void LocalTran::GetOriginAndAxes(Vec3& originOut, Vec3& zAxis, Vec3& xAxis) const {
    originOut = origin;
    zAxis = TransformVector(kZAxis);
    xAxis = TransformVector(kXAxis);
}

// Flattens the transform into one placement without a parent. Only z and x are handed over and Y
// is later rebuilt as a right-handed axis, so scaling or mirroring does not survive the round
// trip.
void LocalTran::ToLocalPlace(LocalPlace& place) const {
    Vec3 o, z, x;
    GetOriginAndAxes(o, z, x);
    place.Set(o, z, x);
}

} // namespace geo
