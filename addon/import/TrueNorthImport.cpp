// The true north of an imported project.
#include "import/TrueNorthImport.h"

#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcAxis2Placement3D.h"
#include "binding/generated/entities/IfcDirection.h"
#include "binding/generated/entities/IfcGeometricRepresentationContext.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRepresentationContext.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "import/ImportConstants.h"
#include "math/Vec3.h"
#include "math/VecMath.h"
#include "shell/RecordUtilities.h"

#include <cmath>

namespace import {

namespace {

using math::Cross;
using math::Normalized;

// The ratios of a direction of exactly `count` set components (z stays 0 for two).
bool ReadRatios(const IfcDirection_Hnd& direction, int32_t count, Vec3& out) {
    if (!direction.IsValid())
        return false;
    const IfcTypedAggregate<IfcReal> ratios = direction.GetDirectionRatios();
    if (ratios.GetMemberCount() != count)
        return false;
    // The components are gathered here first, and out is written only once each has been read as
    // set and finite, so a failed read leaves the caller's vector unchanged.
    double v[3] = {0, 0, 0};
    for (int32_t k = 0; k < count; ++k) {
        const IfcReal r = ratios[k];
        // A NaN must not get past this point: comparisons with it are false, so the later length
        // tests against kNorthTolerance would not stop it and it would reach the angle.
        if (r.IsSet() != kIfcTrue || !std::isfinite(r.GetReal()))
            return false;
        v[k] = r.GetReal();
    }
    out = Vec3(v[0], v[1], v[2]);
    return true;
}

// A direction of a placement: its ratios when given (two or three), else the default; false when given but
// unreadable or zero.
bool ReadAxis(const IfcDirection_Hnd& direction, const Vec3& fallback, Vec3& out) {
    if (!direction.IsValid()) {
        out = fallback;
        return true;
    }
    // A count other than two is asked for as three, so a direction with one or four ratios fails
    // in ReadRatios.
    if (!ReadRatios(direction, direction.GetDirectionRatios().GetMemberCount() == 2 ? 2 : 3, out))
        return false;
    return out.Length() > kNorthTolerance;
}

// The world coordinate system's turn applied to a vector; false when the system is not set or not readable.
bool TurnByWorld(const IfcAxis2Placement& world, const Vec3& v, Vec3& out) {
    Vec3 axis(0, 0, 1), ref(1, 0, 0);
    if (world.IsIfcAxis2Placement3D()) {
        const IfcAxis2Placement3D_Hnd p = world.AsIfcAxis2Placement3D();
        // Each variable is both fallback and result, so a direction that is not given leaves the
        // default set above in place.
        if (!ReadAxis(p.GetAxis(), axis, axis) || !ReadAxis(p.GetRefDirection(), ref, ref))
            return false;
    } else if (world.IsIfcAxis2Placement2D()) {
        if (!ReadAxis(world.AsIfcAxis2Placement2D().GetRefDirection(), ref, ref))
            return false;
        // The turn of a 2D system stays in the plane; a direction with only a z part becomes zero
        // here and fails the length test below.
        ref.z = 0;
    } else {
        return false;
    }
    const Vec3 z = Normalized(axis);
    // The part of ref along the axis drops out of the product, so ref need not be perpendicular to
    // it; a ref parallel to the axis gives zero and is refused. With axis (0,0,1) and ref (0,1,0),
    // y is (-1,0,0) and x is (0,1,0), so the vector (0,1,0) turns into (-1,0,0).
    const Vec3 y = Cross(z, ref);
    if (y.Length() <= kNorthTolerance)
        return false;
    const Vec3 yUnit = Normalized(y);
    const Vec3 x = Cross(yUnit, z);
    out = x * v.x + yUnit * v.y + z * v.z;
    return true;
}

} // namespace

bool ImportTrueNorth(const IfcProject_Hnd& project) {
    if (!project.IsValid())
        return false;
    bool found = false, conflict = false;
    Vec3 north;
    const IfcTypedAggregate<IfcRepresentationContext_Hnd> contexts = project.GetRepresentationContexts();
    for (int32_t k = 0; k < contexts.GetMemberCount(); ++k) {
        const IfcRepresentationContext_Hnd context = contexts[k];
        if (!IsIfcGeometricRepresentationContext(context))
            continue;
        const IfcGeometricRepresentationContext_Hnd geometric = AsIfcGeometricRepresentationContext(context);
        Vec3 given, turned;
        if (!ReadRatios(geometric.GetTrueNorth(), 2, given) ||
            !TurnByWorld(geometric.GetWorldCoordinateSystem(), given, turned) || turned.Length() <= kNorthTolerance)
            continue;
        turned = Normalized(turned);
        if (!found) {
            north = turned;
            found = true;
        } else if ((turned - north).Length() > kNorthTolerance) {
            conflict = true;
        }
    }
    // The flag gathers the conflicts of the whole loop, so one message is logged however many
    // contexts differ.
    if (conflict) {
        IFCXString line;
        line.AppendError(kErrNorthConflict);
        gMessageLog.Append(line);
    }
    if (!found)
        return false;
    // A tilted world system can turn the north upright, which leaves no direction in the plan; the
    // angle is then 0.
    const bool onAxis = std::fabs(north.x) <= kNorthTolerance && std::fabs(north.y) <= kNorthTolerance;
    double angle = onAxis ? 0.0 : std::atan2(north.y, north.x);
    // atan2 gives negative angles below the x axis: north (0,-1) yields -pi/2, which becomes 3
    // pi/2.
    if (angle < 0)
        angle += 2 * M_PI;
    return SetProjectNorth(angle);
}

} // namespace import
