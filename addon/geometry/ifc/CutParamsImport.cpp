// Clipping half-spaces read from IFC.
#include "geometry/ifc/CutParamsImport.h"

#include "binding/generated/IfcSelects.h"
#include "binding/generated/IfcUnboundEntities.h"
#include "binding/generated/entities/IfcElementarySurface.h"
#include "binding/generated/entities/IfcPolygonalBoundedHalfSpace.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "foundation/CXMessageLog.h"
#include "geometry/ifc/CurveImport.h"
#include "geometry/ifc/GeoIfcConstants.h"
#include "geometry/ifc/HandleKinds.h"
#include "geometry/ifc/PlacementIfc.h"

#include <vector>

namespace geo {

namespace {

// Turns IFC half-spaces into CutParams: a unit normal, the plane's distance along it and, for the
// polygonal kind, a boundary contour. ReadIfcClippings sends each member to one of the two
// readers, and the polygonal reader first runs the plain one for its plane. Both name what they
// cannot take through NameHalfSpace, which asks the innermost HalfSpaceNotices scope whether that
// was said before. The scopes form a chain headed by this global, so they must end in the reverse
// order of their construction.
HalfSpaceNotices* gInnermostNotices = nullptr;

void NameHalfSpace(int32_t error, int32_t halfSpaceStepId) {
    if (HalfSpaceNotices::FirstTime(error, halfSpaceStepId))
        AppendGeometryErrorInt(error, halfSpaceStepId);
}

} // namespace

HalfSpaceNotices::HalfSpaceNotices() : outer_(gInnermostNotices) { gInnermostNotices = this; }

HalfSpaceNotices::~HalfSpaceNotices() { gInnermostNotices = outer_; }

bool HalfSpaceNotices::FirstTime(int32_t error, int32_t halfSpaceStepId) {
    if (!gInnermostNotices)
        return true;
    // The cast to uint32_t keeps a negative id from spreading its sign bits over the error in the
    // upper half. Error 68 with id 5 gives 68 * 2^32 + 5.
    const int64_t key = (int64_t(error) << 32) | uint32_t(halfSpaceStepId);
    return gInnermostNotices->named_.insert(key).second;
}

bool ReadIfcHalfSpaceSolid(const IfcAnyHandle& halfSpace, CutParams& out, double lengthFactor) {
    out.Reset();
    const auto solid = AsKindOf<IfcHalfSpaceSolid_Hnd>(halfSpace, LookupIfcHalfSpaceSolidDefinitions);
    const IfcSurface_Hnd surface = solid.GetBaseSurface();
    if (!IsKindOfEntity(surface, LookupIfcElementarySurfaceDefinitions)) {
        NameHalfSpace(kErrNotElementarySurface, halfSpace.GetStepId());
        return false;
    }
    const auto elementary = AsKindOf<IfcElementarySurface_Hnd>(surface, LookupIfcElementarySurfaceDefinitions);
    Vec3 location, axis, refDirection;
    uint8_t is3D = 0;
    GetAxis2PlacementVectors(IfcAxis2Placement(elementary.GetPosition()), location, axis, refDirection, is3D);
    location = DivideBy(location, lengthFactor);
    // The stored normal points into the removed side, as WriteIfcHalfSpaces expects when it writes
    // the flag as false. A plane at z = 3 with its axis up and the flag true becomes normal (0, 0,
    // -1) and distance -3.
    if (solid.GetAgreementFlag().GetCode() == kIfcTrue)
        axis = -axis;
    axis = Normalized(axis);
    out.normal = axis;
    // This is a length only because the axis was normalized just before.
    out.distance = Dot(location, axis);
    return true;
}

bool ReadIfcPolygonalBoundedHalfSpace(const IfcAnyHandle& halfSpace, CutParams& out, double lengthFactor) {
    if (!ReadIfcHalfSpaceSolid(halfSpace, out, lengthFactor))
        return false;
    const IfcPolygonalBoundedHalfSpace_Hnd bounded = AsIfcPolygonalBoundedHalfSpace(halfSpace);
    Vec3 location, axis, refDirection;
    uint8_t is3D = 0;
    GetAxis2PlacementVectors(IfcAxis2Placement(bounded.GetPosition()), location, axis, refDirection, is3D);
    const LocalTran position =
        TranFromPlacement(DivideBy(location, lengthFactor), Normalized(axis), Normalized(refDirection));
    // The polygon is given in the axes of the half-space's own position, so it is read there and
    // then moved into the axes the plane is in.
    CurveEvaluator boundary(kCurveOpen, lengthFactor);
    boundary.AppendIfcPolyline(bounded.GetPolygonalBoundary(), true);
    boundary.Transform(position);
    out.boundary = boundary;
    return true;
}

bool ReadIfcClippings(CXCutParams& list, const IfcTypedAggregate<IfcHalfSpaceSolid_Hnd>& halfSpaces,
                      double lengthFactor) {
    list.Clear();
    const int32_t n = halfSpaces.GetMemberCount();
    if (n <= 0)
        return false;
    std::vector<CutParams> cuts;
    cuts.reserve(static_cast<size_t>(n));
    IfcTypedIterator<IfcHalfSpaceSolid_Hnd> it(halfSpaces);
    for (int32_t k = 0; k < n && it.IsValid(); ++k, it.Next()) {
        const IfcHalfSpaceSolid_Hnd member = it.Current();
        CutParams cut;
        if (IsIfcPolygonalBoundedHalfSpace(member)) {
            ReadIfcPolygonalBoundedHalfSpace(member, cut, lengthFactor);
        } else {
            // The box is dropped after the notice, and the member still cuts with its whole plane.
            if (IsIfcBoxedHalfSpace(member))
                NameHalfSpace(kErrBoxedHalfSpace, member.GetStepId());
            ReadIfcHalfSpaceSolid(member, cut, lengthFactor);
        }
        cuts.push_back(cut);
    }
    // Sized once; the last item goes in through Add, which marks the filled list complete.
    const int32_t count = static_cast<int32_t>(cuts.size());
    if (count == 0 || list.SetSize(count) != count)
        return true;
    for (int32_t k = 0; k + 1 < count; ++k)
        list.SetAt(cuts[static_cast<size_t>(k)], k);
    list.Add(cuts.back());
    return true;
}

} // namespace geo
