// Clipping half-spaces: CutParams holds one (a plane whose normal points into the removed part, optionally
// limited to a strip of the ground plan and by a boundary polygon) and CXCutParams a list of them.
//
// Notation: the plane is {p : normal . p = distance}; the strip is the band of points whose projection onto
// the ground-plan direction lies between the lower and the upper bound; a zero strip direction means no
// limit. The list's operations that move or write cuts run over every allocated item.
#pragma once

#include "geometry/CurveEvaluator.h"

#include <cstdint>
#include <memory>

class ElemTable;
enum class RecordIndex : int32_t;
class CXIfcExporter;
class IfcHalfSpaceSolid_Hnd;
template <class T>
class IfcTypedAggregate;

namespace geo {

class CutParams {
public:
    CutParams() : boundary(kCurveOpen, 1.0) {}
    CutParams(const CutParams& other) : boundary(kCurveOpen, 1.0) { *this = other; }
    CutParams& operator=(const CutParams& other);
    virtual ~CutParams() = default;

    void Reset();
    void Transform(const LocalTran& t);
    void InverseTransform(const LocalTran& t);
    void Mirror(const Plane& plane);
    // Re-expresses the plane relative to level b and limits a strip cut to the band c - a <= y <= c + a.
    // False when the strip direction is too close to the y axis, and for a vertical plane, which has no height
    // above a ground-plan point (nothing changes then).
    bool Restrict(double a, double b, double c);
    bool FitStripToCurve(const CurveEvaluator& contour);
    // A cut without a normal cuts nothing: the reset item that a half-space which could not be read leaves in
    // its list.
    bool IsEmpty() const { return normal.Length() <= kGeomEps; }

    Vec3 normal;
    double distance = 0;
    double lowerBound = 0;
    double upperBound = 0;
    double stripX = 0;
    double stripY = 0;
    CurveEvaluator boundary;
};

bool BuildCutBoundaryOverCurve(const CurveEvaluator& contour, CutParams* cut);

class CXCutParams {
public:
    CXCutParams() = default;
    CXCutParams(const CXCutParams& other) { *this = other; }
    CXCutParams& operator=(const CXCutParams& other);
    virtual ~CXCutParams() = default;

    void Clear();
    int32_t SetSize(int32_t n);
    bool SetAt(const CutParams& cut, int32_t i);
    bool Get(CutParams& out, int32_t i) const;
    int32_t Add(const CutParams& cut);
    bool HasCuts() const { return complete && capacity > 0; }
    void TransformAll(const LocalTran& t);
    void InverseTransformAll(const LocalTran& t);
    void MirrorAll(const Plane& plane);
    bool FitStripsToCurve(const CurveEvaluator& contour);
    void DropCutsApartFromCurve(const CurveEvaluator& contour);
    // Writes the cuts, relative to the element's transformation t, into record i's cut items; false for a
    // zone or without cuts.
    bool ApplyToHostElement(ElemTable& table, RecordIndex i, const LocalTran& t) const;

    // Appends one IFC half-space per cut (bounded by the cut's polygon when it has one), lengths times
    // lengthFactor; false when the list is not complete.
    bool WriteIfcHalfSpaces(CXIfcExporter& exporter, double lengthFactor,
                            IfcTypedAggregate<IfcHalfSpaceSolid_Hnd>& out) const;
    const CutParams* GetItem(int32_t i) const { return i >= 0 && i < capacity ? &items[size_t(i)] : nullptr; }

    int32_t GetCapacity() const { return capacity; }
    int32_t GetCount() const { return count; }
    bool IsComplete() const { return complete; }

private:
    std::unique_ptr<CutParams[]> items;
    int32_t capacity = 0;
    int32_t count = 0;
    bool complete = true;
};

} // namespace geo
