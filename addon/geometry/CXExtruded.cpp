// CXExtruded: construction, copying and accessors of the extrusion model.
#include "geometry/CXExtruded.h"

namespace geo {

CXExtruded::CXExtruded()
    : outer(kCurveOpen, CXAnyHandle::lengthFactor), profileShape(kCurveOpen, CXAnyHandle::lengthFactor) {}

// The base part is copied in the initialiser list because operator= does not assign it. Members
// that operator= skips keep their defaults here, so a copy of a composite extrusion has no
// components and valid false, and GetProfileKind answers its outer contour's kind.
CXExtruded::CXExtruded(const CXExtruded& other)
    : CXAnyHandle(other), outer(kCurveOpen, CXAnyHandle::lengthFactor),
      profileShape(kCurveOpen, CXAnyHandle::lengthFactor) {
    *this = other;
}

CXExtruded& CXExtruded::operator=(const CXExtruded& other) {
    if (this == &other)
        return *this;
    objectTran = other.objectTran;
    outer = other.outer;
    profileShape = other.profileShape;
    depth = other.depth;
    startOffset = other.startOffset;
    axis = other.axis;
    direction = other.direction;
    refDirection = other.refDirection;
    origin = other.origin;
    fillIndex = other.fillIndex;
    slabMode = other.slabMode;
    holes = other.holes;
    holeVectors = other.holeVectors;
    cutPlanes = other.cutPlanes;
    extentValid = other.extentValid;
    extentMin = other.extentMin;
    extentMax = other.extentMax;
    guidText = other.guidText;
    return *this;
}

int32_t CXExtruded::GetProfileKind() const {
    // A single component is enough for composite; the outer contour's own kind is then ignored.
    return components.GetCount() > 0 ? kProfileComposite : outer.ProfileKind;
}

void SetRealText(CXString& text, double value) {
    // AppendReal adds to the text, so earlier content has to go first.
    text.Clear();
    text.AppendReal(value);
}

} // namespace geo
