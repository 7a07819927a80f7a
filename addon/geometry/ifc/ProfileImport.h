// Reading the profile definitions of swept solids: one reader per parameterized profile entity (attributes
// divided by the contour's Scale, outline built by the profile makers and moved by the profile's Position),
// the dispatch over all profile kinds (arbitrary profiles with voids, one level of derivation), and the solid
// frames of extruded and revolved area solids.
//
// Contours made here have curve kind 1 and the class-wide length factor as Scale. A profile reader called at
// depth kMaxCurveDepth or deeper leaves the contour unchanged.
#pragma once

#include "binding/IfcAnyHandle.h"
#include "geometry/CXExtruded.h"

#include <cstdint>

namespace geo {

void ReadRectangleProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadRectangleHollowProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadCircleProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadCircleHollowProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadEllipseProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadTrapeziumProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadIShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadLShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadCShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadZShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadTShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadUShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadCraneRailFShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);
void ReadCraneRailAShapeProfileDef(CurveEvaluator& c, const IfcAnyHandle& profile, int32_t depth);

// Reads one profile definition into the contour (voids of an arbitrary profile into `voids`); false for a kind
// that is not read (composite profiles, open profiles, a derived profile over a derived one), the contour then
// untouched. A derived profile's operator moves the outline and the voids read with it alike.
bool ReadProfileDefinition(const IfcAnyHandle& profile, CurveEvaluator& c, CXProfile* voids);

// Outputs of the extruded-solid readers; the voids list is required when the profile has voids.
struct ProfileSolidFrame {
    CXProfile* voids = nullptr;
    LocalTran* placement = nullptr; // required: the solid's Position
    Vec3* axis = nullptr;           // the placement applied to (0, 0, 1)
    Vec3* direction = nullptr;      // ExtrudedDirection as read, (0, 0, 1) by default
    Vec3* refDirection = nullptr;   // the placement applied to (1, 0, 0)
    double* depth = nullptr;        // required: Depth in host units
};

struct RevolvedSolidFrame {
    CXProfile* voids = nullptr;
    LocalTran* placement = nullptr;    // required
    Vec3* axisLocation = nullptr;      // the Axis placement's location in host units
    Vec3* axisDirection = nullptr;     // its direction as read, (0, 0, 1) by default
    double* angle = nullptr;           // required: Angle in radians
};

// An IfcExtrudedAreaSolid whose swept area is one profile; false (outputs untouched) otherwise.
bool ReadIfcProfileDef(const IfcAnyHandle& solid, CurveEvaluator& outer, const ProfileSolidFrame& frame);
// An IfcExtrudedAreaSolid whose swept area is an IfcCompositeProfileDef: one outline per member read.
bool ReadIfcCompositeProfileDef(const IfcAnyHandle& solid, CXProfile& outlines, const ProfileSolidFrame& frame);
bool ReadIfcProfileDefRevolved(const IfcAnyHandle& solid, CurveEvaluator& outer, const RevolvedSolidFrame& frame);

// One IfcExtrudedAreaSolid of one profile read whole, the frame's values held in one place: the outline (of the
// curve kind and Scale the caller gives), its voids, the solid's Position, its ExtrudedDirection as read and its
// depth in host units. Each caller goes on from these values in its own way.
struct ExtrudedSolidReader {
    CurveEvaluator outline;
    CXProfile voids;
    LocalTran position;
    Vec3 direction{0, 0, 1};
    double depth = 0;

    explicit ExtrudedSolidReader(int32_t curveKind = kCurveOpen, double scale = CXAnyHandle::lengthFactor)
        : outline(curveKind, scale) {}
    // ReadIfcProfileDef into the members; false for a solid of another kind or a profile that is not read.
    bool Read(const IfcAnyHandle& solid);
};

} // namespace geo
