// Imported products and their shape representations.
#include "geometry/ifc/ProductIfc.h"

#include "binding/IfcAttributeAccess.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcUnboundEntities.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcArbitraryProfileDefWithVoids.h"
#include "binding/generated/entities/IfcBooleanClippingResult.h"
#include "binding/generated/entities/IfcClosedShell.h"
#include "binding/generated/entities/IfcCompositeCurve.h"
#include "binding/generated/entities/IfcCompositeCurveSegment.h"
#include "binding/generated/entities/IfcFace.h"
#include "binding/generated/entities/IfcFaceBound.h"
#include "binding/generated/entities/IfcGeometricSet.h"
#include "binding/generated/entities/IfcManifoldSolidBrep.h"
#include "binding/generated/entities/IfcOpenShell.h"
#include "binding/generated/entities/IfcPolyLoop.h"
#include "binding/generated/entities/IfcRepresentationMap.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcFaceBasedSurfaceModel.h"
#include "binding/generated/entities/IfcFacetedBrep.h"
#include "binding/generated/entities/IfcMappedItem.h"
#include "binding/generated/entities/IfcShellBasedSurfaceModel.h"
#include "binding/IfcCoordinates.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcParameterizedProfileDef.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "geometry/ifc/GeoIfcConstants.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXMessageLog.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/CXMappedItem.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductTransform.h"
#include "shell/ElemTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace geo {

namespace {

bool IsUsableRepresentation(const IfcAnyHandle& representation) {
    return representation.IsValid() &&
           (IsIfcShapeRepresentation(representation) || IsIfcStyledRepresentation(representation));
}

// Calls visit(representation) for every valid representation of the product, in order, until it answers true.
template <class Visit>
void ForEachRepresentation(const IfcProduct_Hnd& product, Visit visit) {
    if (!product.IsValid())
        return;
    const IfcProductRepresentation_Hnd productRep = product.GetRepresentation();
    if (!productRep.IsValid())
        return;
    const IfcTypedAggregate<IfcRepresentation_Hnd> list = productRep.GetRepresentations();
    IfcTypedIterator<IfcRepresentation_Hnd> it(list);
    for (int32_t k = 0; k < list.GetMemberCount() && it.IsValid(); ++k, it.Next()) {
        const IfcRepresentation_Hnd rep = it.Current();
        if (rep.IsValid() && visit(rep))
            return;
    }
}

template <class Visit>
void ForEachItem(const IfcRepresentation_Hnd& rep, Visit visit) {
    const IfcTypedAggregate<IfcRepresentationItem_Hnd> items = rep.GetItems();
    IfcTypedIterator<IfcRepresentationItem_Hnd> it(items);
    for (int32_t k = 0; k < items.GetMemberCount() && it.IsValid(); ++k, it.Next()) {
        const IfcRepresentationItem_Hnd item = it.Current();
        if (visit(item))
            return;
    }
}

} // namespace

ItemKind ClassifyItem(const IfcAnyHandle& item) {
    if (!item.IsValid())
        return ItemKind::None;
    // The schema puts the faceted brep with voids beside the faceted brep, not under it.
    if (IsIfcFacetedBrep(item) || IsIfcFacetedBrepWithVoids(item))
        return ItemKind::Brep;
    if (IsIfcShellBasedSurfaceModel(item) || IsIfcFaceBasedSurfaceModel(item))
        return ItemKind::SurfaceModel;
    if (IsIfcMappedItem(item))
        return ItemKind::Mapped;
    if (IsIfcExtrudedAreaSolid(item))
        return ItemKind::Extruded;
    if (IsIfcBooleanClippingResult(item))
        return ItemKind::Clipping;
    if (IsIfcGeometricSet(item))
        return ItemKind::GeometricSet;
    if (IsIfcBoundingBox(item))
        return ItemKind::BoundingBox;
    return ItemKind::None;
}

namespace {

// Whether a list of numbers reads whole: between `least` and three members, each a number.
bool ReadsWhole(const IfcRealsInPlace& list, int32_t least) {
    const int32_t n = list.GetMemberCount();
    if (n < least || n > 3)
        return false;
    double value = 0;
    for (int32_t k = 0; k < n; ++k)
        if (!list.Get(k, value))
            return false;
    return true;
}

// The tests a position walk puts to each point and direction it meets, each answering the instance itself when
// it fails, else 0 (instances, not handles: a handle made empty takes no later assignment). Unreadable: the file
// gives it and it does not read whole.
struct UnreadableTest {
    SdaiInstance operator()(const IfcCartesianPoint_Hnd& point) const {
        return point.IsValid() && !ReadsWhole(CoordinatesInPlace(point), 1) ? point.GetInstanceId() : 0;
    }
    SdaiInstance operator()(const IfcDirection_Hnd& direction) const {
        return direction.IsValid() && !ReadsWhole(DirectionRatiosInPlace(direction), 2) ? direction.GetInstanceId()
                                                                                         : 0;
    }
};

// Far: one of the point's coordinates lies farther than `bound` (host units) from the origin, that coordinate
// goes to `value`; directions have no place.
// With `placed`, the point is tested where that transform puts it.
struct FarTest {
    static constexpr bool kEveryPoint = true;
    double bound;
    double* value;
    const LocalTran* placed = nullptr;
    SdaiInstance operator()(const IfcCartesianPoint_Hnd& point) const {
        if (!point.IsValid())
            return 0;
        const IfcRealsInPlace list = CoordinatesInPlace(point);
        double v = 0;
        double at[3] = {0, 0, 0};
        for (int32_t k = 0; k < list.GetMemberCount() && k < 3; ++k)
            if (list.Get(k, v))
                at[k] = v / CXAnyHandle::lengthFactor;
        if (placed) {
            const Vec3 moved = placed->TransformPoint(Vec3{at[0], at[1], at[2]});
            at[0] = moved.x;
            at[1] = moved.y;
            at[2] = moved.z;
        }
        for (double coordinate : at)
            if (!(std::fabs(coordinate) <= bound)) {
                *value = coordinate;
                return point.GetInstanceId();
            }
        return 0;
    }
    SdaiInstance operator()(const IfcDirection_Hnd&) const { return 0; }
    // The test of the points inside shapes, outlines and styled items: the same.
    const FarTest& ShapePointTest() const { return *this; }
};

// The first of the handles that the test fails; 0 when none does.
template <class Test, class... Handles>
SdaiInstance FirstFailing(Test& test, const Handles&... handles) {
    SdaiInstance found = 0;
    ((found = found != 0 ? found : test(handles)), ...);
    return found;
}

template <class Test>
SdaiInstance FailingIn(Test& test, const IfcAxis2Placement& placement) {
    IfcCartesianPoint_Hnd point;
    IfcDirection_Hnd refDirection, axis;
    int32_t flag2D = kIfcFalse, flag3D = kIfcFalse;
    GetAxis2PlacementHandles(placement, point, refDirection, axis, flag2D, flag3D);
    return FirstFailing(test, point, refDirection, axis);
}

template <class Test>
SdaiInstance FailingIn(Test& test, const IfcAxis2Placement3D_Hnd& placement) {
    if (!placement.IsValid())
        return 0;
    return FirstFailing(test, placement.GetLocation(), placement.GetAxis(), placement.GetRefDirection());
}

// The first member of the list whose visit answers an instance; 0 when none does.
template <class T, class Visit>
SdaiInstance FirstFailingMember(const IfcTypedAggregate<T>& list, Visit visit) {
    IfcTypedIterator<T> it(list);
    for (int32_t k = 0; k < list.GetMemberCount() && it.IsValid(); ++k, it.Next())
        if (const SdaiInstance found = visit(it.Current()))
            return found;
    return 0;
}

template <class Test>
SdaiInstance FailingInPoints(Test& test, const IfcTypedAggregate<IfcCartesianPoint_Hnd>& points) {
    return FirstFailingMember(points, [&](const IfcCartesianPoint_Hnd& point) { return test(point); });
}

// A polyline's points, or those of a composite curve's segments (nested at most kMaxCurveDepth deep).
template <class Test>
SdaiInstance FailingInCurve(Test& test, const IfcAnyHandle& curve, int32_t depth = 0) {
    if (IsIfcPolyline(curve))
        return FailingInPoints(test, AsIfcPolyline(curve).GetPoints());
    if (!IsIfcCompositeCurve(curve) || depth >= kMaxCurveDepth)
        return 0;
    return FirstFailingMember(AsIfcCompositeCurve(curve).GetSegments(), [&](const IfcCompositeCurveSegment_Hnd& s) {
        return s.IsValid() ? FailingInCurve(test, s.GetParentCurve(), depth + 1) : SdaiInstance(0);
    });
}

// The points of the poly loops that bound the face.
template <class Test>
SdaiInstance FailingInFaceBounds(Test& test, const IfcFace_Hnd& face) {
    if (!face.IsValid())
        return 0;
    return FirstFailingMember(face.GetBounds(), [&](const IfcFaceBound_Hnd& bound) {
        const IfcLoop_Hnd loop = bound.IsValid() ? bound.GetBound() : IfcLoop_Hnd();
        return IsIfcPolyLoop(loop) ? FailingInPoints(test, AsIfcPolyLoop(loop).GetPolygon()) : SdaiInstance(0);
    });
}

// The points of the poly loops that bound the faces.
template <class Test>
SdaiInstance FailingInFaces(Test& test, const IfcTypedAggregate<IfcFace_Hnd>& faces) {
    return FirstFailingMember(faces, [&](const IfcFace_Hnd& face) { return FailingInFaceBounds(test, face); });
}

// The attribute cells the face walk reads in place.
struct FaceWalkCells {
    SdaiEntity faceSet = 0, face = 0, faceBound = 0, polyLoop = 0;
    SdaiAttr cfsFaces = 0, bounds = 0, bound = 0, polygon = 0;
    bool Ready() {
        static const char* const kCfsFaces[] = {"CfsFaces"};
        static const char* const kBounds[] = {"Bounds"};
        static const char* const kBound[] = {"Bound"};
        static const char* const kPolygon[] = {"Polygon"};
        return IfcLookupDefinitions("IfcConnectedFaceSet", faceSet, &cfsFaces, kCfsFaces, 1) != 0 && cfsFaces != 0 &&
               IfcLookupDefinitions("IfcFace", face, &bounds, kBounds, 1) != 0 && bounds != 0 &&
               IfcLookupDefinitions("IfcFaceBound", faceBound, &bound, kBound, 1) != 0 && bound != 0 &&
               IfcLookupDefinitions("IfcPolyLoop", polyLoop, &polygon, kPolygon, 1) != 0 && polygon != 0;
    }
};

// The points of the face set's poly loops, as FailingInFaces looks at them, with the lists of faces, bounds and
// points read where the model holds them (no copy of a list, no handle per face or bound), and each point
// instance put to the test once: the loops of a closed shell share their corners, and a point tested before
// answers as it did then (a failing one ended the walk at its first meeting). A list the toolkit will not read
// so is read through the binding's copy.
template <class Test>
SdaiInstance FailingInFaceSet(Test& test, const IfcConnectedFaceSet_Hnd& set) {
    if (!set.IsValid())
        return 0;
    static FaceWalkCells cells;
    std::vector<SdaiInstance> faces, bounds, points;
    if (!cells.Ready() || !IfcReadInstanceMembers(set.GetInstanceId(), cells.cfsFaces, faces))
        return FailingInFaces(test, set.GetCfsFaces());
    std::unordered_set<SdaiInstance> tested;
    for (const SdaiInstance face : faces) {
        if (!IfcReadInstanceMembers(face, cells.bounds, bounds)) {
            if (const SdaiInstance found = FailingInFaceBounds(test, IfcFace_Hnd(face)))
                return found;
            continue;
        }
        for (const SdaiInstance bound : bounds) {
            const SdaiInstance loop = IfcReadInstance(bound, cells.bound);
            if (loop == 0 || !EdmIsKindOf(loop, cells.polyLoop))
                continue;
            if (!IfcReadInstanceMembers(loop, cells.polygon, points)) {
                if (const SdaiInstance found = FailingInPoints(test, IfcPolyLoop_Hnd(loop).GetPolygon()))
                    return found;
                continue;
            }
            for (const SdaiInstance point : points)
                if (tested.insert(point).second)
                    if (const SdaiInstance found = test(IfcCartesianPoint_Hnd(point)))
                        return found;
        }
    }
    return 0;
}

// The points of a profile's outline: an arbitrary profile's outer curve and its voids' curves.
template <class Test>
SdaiInstance FailingInOutline(Test& test, const IfcProfileDef_Hnd& profile) {
    if (!IsIfcArbitraryClosedProfileDef(profile))
        return 0;
    if (const SdaiInstance found = FailingInCurve(test, AsIfcArbitraryClosedProfileDef(profile).GetOuterCurve()))
        return found;
    if (!IsIfcArbitraryProfileDefWithVoids(profile))
        return 0;
    return FirstFailingMember(AsIfcArbitraryProfileDefWithVoids(profile).GetInnerCurves(),
                              [&](const IfcCurve_Hnd& curve) { return FailingInCurve(test, curve); });
}

template <class Test>
SdaiInstance FailingInItem(Test& test, const IfcRepresentationItem_Hnd& given, int32_t depth = 0);

// The points of every shape the item holds, looked at by a test that wants them all (a coordinate's reach): faces
// of breps and surface models, members of geometric sets, the items a mapped item maps and a clipping's solid.
template <class Test>
SdaiInstance FailingInShapePoints(Test& test, const IfcRepresentationItem_Hnd& item, int32_t depth) {
    if (IsIfcManifoldSolidBrep(item))
        return FailingInFaceSet(test, AsIfcManifoldSolidBrep(item).GetOuter());
    if (IsIfcFaceBasedSurfaceModel(item))
        return FirstFailingMember(AsIfcFaceBasedSurfaceModel(item).GetFbsmFaces(),
                                  [&](const IfcConnectedFaceSet_Hnd& set) { return FailingInFaceSet(test, set); });
    if (IsIfcShellBasedSurfaceModel(item))
        return FirstFailingMember(AsIfcShellBasedSurfaceModel(item).GetSbsmBoundary(), [&](const IfcShell& shell) {
            if (shell.IsIfcClosedShell())
                return FailingInFaceSet(test, shell.AsIfcClosedShell());
            return shell.IsIfcOpenShell() ? FailingInFaceSet(test, shell.AsIfcOpenShell()) : SdaiInstance(0);
        });
    if (IsIfcGeometricSet(item))
        return FirstFailingMember(AsIfcGeometricSet(item).GetElements(), [&](const IfcGeometricSetSelect& member) {
            if (member.IsIfcPoint())
                return IsIfcCartesianPoint(member.AsIfcPoint()) ? test(AsIfcCartesianPoint(member.AsIfcPoint()))
                                                                : SdaiInstance(0);
            return member.IsIfcCurve() ? FailingInCurve(test, member.AsIfcCurve()) : SdaiInstance(0);
        });
    if (depth >= kMaxMappedItemDepth)
        return 0;
    if (IsIfcMappedItem(item)) {
        const IfcRepresentationMap_Hnd map = AsIfcMappedItem(item).GetMappingSource();
        const IfcRepresentation_Hnd source = map.IsValid() ? map.GetMappedRepresentation() : IfcRepresentation_Hnd();
        SdaiInstance found = 0;
        if (source.IsValid())
            ForEachItem(source, [&](const IfcRepresentationItem_Hnd& mapped) {
                found = FailingInItem(test, mapped, depth + 1);
                return found != 0;
            });
        return found;
    }
    if (IsIfcBooleanClippingResult(item)) {
        const IfcBooleanOperand first = AsIfcBooleanClippingResult(item).GetFirstOperand();
        if (first.IsIfcSolidModel())
            return FailingInItem(test, first.AsIfcSolidModel(), depth + 1);
        if (first.IsIfcBooleanResult())
            return FailingInItem(test, first.AsIfcBooleanResult(), depth + 1);
    }
    return 0;
}

template <class Test>
SdaiInstance FailingInItem(Test& test, const IfcRepresentationItem_Hnd& given, int32_t depth) {
    const IfcRepresentationItem_Hnd item = Test::kEveryPoint ? UnwrapStyledItem(given) : given;
    if constexpr (Test::kEveryPoint)
        if (item.GetInstanceId() != given.GetInstanceId()) // inside a styled item: only what wants every point
            return FailingInItem(test.ShapePointTest(), item, depth);
    if (IsIfcPolyline(item)) {
        const IfcTypedAggregate<IfcCartesianPoint_Hnd> points = AsIfcPolyline(item).GetPoints();
        for (int32_t k = 0; k < points.GetMemberCount(); ++k)
            if (const SdaiInstance found = test(points.GetAt(k)))
                return found;
    } else if (IsIfcExtrudedAreaSolid(item)) {
        const IfcExtrudedAreaSolid_Hnd solid = AsIfcExtrudedAreaSolid(item);
        if (const SdaiInstance found = FailingIn(test, solid.GetPosition()))
            return found;
        if (const SdaiInstance found = test(solid.GetExtrudedDirection()))
            return found;
        const IfcProfileDef_Hnd profile = solid.GetSweptArea();
        if (profile.IsValid() && profile.IsKindOf(EdmGetEntityDefinition("IfcParameterizedProfileDef"))) {
            const IfcAxis2Placement2D_Hnd position =
                IfcParameterizedProfileDef_Hnd(profile.GetInstanceId()).GetPosition();
            if (position.IsValid())
                if (const SdaiInstance found = FirstFailing(test, position.GetLocation(), position.GetRefDirection()))
                    return found;
        }
        if constexpr (Test::kEveryPoint)
            return FailingInOutline(test.ShapePointTest(), profile);
    } else if constexpr (Test::kEveryPoint) {
        return FailingInShapePoints(test.ShapePointTest(), item, depth);
    }
    return 0;
}

// Both tests in one walk: an unreadable point or direction ends the walk (it is what the product is refused for),
// a far point is kept, the first of them, and the walk goes on to look for an unreadable one after it.
struct PositionTests {
    // Points inside shapes, outlines and styled items are only looked at for their reach: the body readers name
    // what they cannot read there.
    struct FarOnly {
        static constexpr bool kEveryPoint = true;
        PositionTests* tests = nullptr;
        template <class H>
        SdaiInstance operator()(const H& handle) const {
            if (tests->farFound == 0)
                tests->farFound = tests->far(handle);
            return 0;
        }
        const FarOnly& ShapePointTest() const { return *this; }
    };
    static constexpr bool kEveryPoint = true;
    UnreadableTest unreadable;
    FarTest far;
    SdaiInstance farFound = 0;
    FarOnly farOnly{this};
    template <class H>
    SdaiInstance operator()(const H& handle) {
        if (const SdaiInstance found = unreadable(handle))
            return found;
        if (farFound == 0)
            farFound = far(handle);
        return 0;
    }
    const FarOnly& ShapePointTest() const { return farOnly; }
};

// The first point or direction of the product's placement chain and representations that does not read whole;
// failing that, in tests.farFound, the first that lies far.
SdaiInstance FirstFailingPosition(PositionTests& tests, const IfcProduct_Hnd& product) {
    // The chain is followed as far as the placement reader follows it; a cycle ends where it closes. It ends
    // early at a placement whose chain was found to read whole and near before (while a PlacementLevelScope is
    // open): what lies above was looked at to the chain's root. A chain followed to its root notes its placements
    // so when every level of it passed both tests.
    std::vector<SdaiInstance> seen;
    IfcObjectPlacement_Hnd placement = product.GetObjectPlacement();
    bool rooted = false;
    for (int32_t depth = 0; depth <= kMaxObjectPlacementDepth; ++depth) {
        if (!IsIfcLocalPlacement(placement) || PlacementLevelScope::ChainReadsWhole(placement.GetInstanceId())) {
            rooted = true;
            break;
        }
        if (std::find(seen.begin(), seen.end(), placement.GetInstanceId()) != seen.end())
            break;
        seen.push_back(placement.GetInstanceId());
        const IfcLocalPlacement_Hnd local = AsIfcLocalPlacement(placement);
        if (const SdaiInstance found = FailingIn(tests, local.GetRelativePlacement()))
            return found;
        placement = local.GetPlacementRelTo();
    }
    if (rooted && tests.farFound == 0)
        for (SdaiInstance level : seen)
            PlacementLevelScope::NoteChainReadsWhole(level);
    SdaiInstance found = 0;
    ForEachRepresentation(product, [&](const IfcRepresentation_Hnd& rep) {
        ForEachItem(rep, [&](const IfcRepresentationItem_Hnd& item) {
            found = FailingInItem(tests, item);
            return found != 0;
        });
        return found != 0;
    });
    return found;
}

} // namespace

PositionFault FindPositionFault(const IfcProduct_Hnd& product, double bound) {
    PositionFault fault;
    if (!product.IsValid())
        return fault;
    PositionTests tests{UnreadableTest{}, FarTest{bound, &fault.farValue}};
    fault.unreadable = FirstFailingPosition(tests, product);
    if (fault.unreadable != 0) {
        fault.farValue = 0;
        return fault;
    }
    fault.far = tests.farFound;
    if (fault.far != 0)
        return fault;
    // Each level may lie near while the levels together put the product far away.
    LocalTran placed;
    if (!CXProduct(product).GetTransform(&placed))
        return fault;
    const Vec3 origin = placed.TransformPoint(Vec3{0, 0, 0});
    for (double v : {origin.x, origin.y, origin.z})
        if (!(std::fabs(v) <= bound)) {
            fault.farValue = v;
            fault.far = product.GetObjectPlacement().GetInstanceId();
            return fault;
        }
    return fault;
}

IfcAnyHandle FindFarPointOfItem(const IfcRepresentationItem_Hnd& item, const LocalTran& placed, double bound,
                                double* value) {
    FarTest test{bound, value, &placed};
    const SdaiInstance found = FailingInItem(test, item);
    return found != 0 ? IfcAnyHandle(found) : IfcAnyHandle();
}

int32_t BodyClassOf(ItemKind kind) {
    switch (kind) {
    case ItemKind::Brep:
    case ItemKind::SurfaceModel: return 3;
    case ItemKind::Mapped: return 4;
    case ItemKind::Extruded: return 5;
    case ItemKind::Clipping: return 6;
    case ItemKind::GeometricSet: return 2;
    case ItemKind::BoundingBox: return 1;
    case ItemKind::None: break;
    }
    return 0;
}

bool CXShapeRep::IsUsable() const { return IsUsableRepresentation(representation); }

bool CXShapeRep::HasItemsOfKind(ItemKind kind) const {
    if (!IsUsable())
        return false;
    bool found = false;
    ForEachItem(representation, [&](const IfcRepresentationItem_Hnd& item) {
        found = ClassifyItem(UnwrapStyledItem(item)) == kind;
        return found;
    });
    return found;
}

int32_t CXShapeRep::GetBodyClass() const {
    if (!IsUsable())
        return 0;
    // The kinds the items hold, read in one walk; the first kind of this order that is present decides.
    constexpr ItemKind kOrder[] = {ItemKind::Brep,     ItemKind::SurfaceModel, ItemKind::Mapped,     ItemKind::Extruded,
                                   ItemKind::Clipping, ItemKind::GeometricSet, ItemKind::BoundingBox};
    bool present[std::size(kOrder)] = {};
    ForEachItem(representation, [&](const IfcRepresentationItem_Hnd& item) {
        const ItemKind kind = ClassifyItem(UnwrapStyledItem(item));
        for (size_t k = 0; k < std::size(kOrder); ++k)
            present[k] = present[k] || kOrder[k] == kind;
        return present[0]; // nothing ranks above a brep
    });
    for (size_t k = 0; k < std::size(kOrder); ++k)
        if (present[k])
            return BodyClassOf(kOrder[k]);
    return 0;
}

bool CXProduct::GetTransform(LocalTran* out) const {
    if (!out || !product.IsValid())
        return false;
    const IfcObjectPlacement_Hnd placement = product.GetObjectPlacement();
    if (!placement.IsValid())
        return false;
    GetProductLocalTran(*out, placement, lengthFactor);
    return true;
}

int32_t CXProduct::CountShapeRepresentations() const {
    int32_t count = 0;
    ForEachRepresentation(product, [&](const IfcRepresentation_Hnd& rep) {
        count += IsUsableRepresentation(rep) ? 1 : 0;
        return false;
    });
    return count;
}

bool CXProduct::GetShapeRepresentation(int32_t n, IfcRepresentation_Hnd* out) const {
    if (!out || n < 0)
        return false;
    int32_t index = 0;
    bool found = false;
    ForEachRepresentation(product, [&](const IfcRepresentation_Hnd& rep) {
        if (!IsUsableRepresentation(rep))
            return false;
        if (index++ == n) {
            *out = rep;
            found = true;
        }
        return found;
    });
    return found;
}

bool CXProduct::FindBodyRepresentation(IfcRepresentation_Hnd* out) const {
    if (!out)
        return false;
    // The usable representations and their body classes, in one walk of the product's list.
    std::vector<IfcRepresentation_Hnd> usable;
    int32_t bestIndex = 0, bestClass = 0;
    ForEachRepresentation(product, [&](const IfcRepresentation_Hnd& rep) {
        if (!IsUsableRepresentation(rep))
            return false;
        const int32_t bodyClass = CXShapeRep(rep).GetBodyClass();
        if (bodyClass > bestClass) {
            bestClass = bodyClass;
            bestIndex = int32_t(usable.size());
        }
        usable.push_back(rep);
        return false;
    });
    if (usable.empty())
        return false;
    const IfcRepresentation_Hnd& best = usable[size_t(bestIndex)];
    if (bestClass == 2) {
        // Geometric sets alone stand for the body only in a representation named "Body".
        const IfcLabel identifier = best.GetRepresentationIdentifier();
        const char* text = identifier.GetText();
        if (!text || std::strcmp(text, "Body") != 0)
            return false;
    }
    *out = best;
    return true;
}

int32_t CXProduct::CountRepresentationItems() const {
    int32_t count = 0;
    ForEachRepresentation(product, [&](const IfcRepresentation_Hnd& rep) {
        ForEachItem(rep, [&](const IfcRepresentationItem_Hnd& item) {
            count += item.IsValid() ? 1 : 0;
            return false;
        });
        return false;
    });
    return count;
}

bool CXProduct::GetRepresentationItem(int32_t n, IfcRepresentationItem_Hnd* out) const {
    if (!out || n < 0)
        return false;
    int32_t index = 0;
    bool found = false;
    ForEachRepresentation(product, [&](const IfcRepresentation_Hnd& rep) {
        ForEachItem(rep, [&](const IfcRepresentationItem_Hnd& item) {
            if (!item.IsValid())
                return false;
            if (index++ == n) {
                *out = item;
                found = true;
            }
            return found;
        });
        return found;
    });
    return found;
}

bool CXProduct::FindBodyItem(IfcRepresentationItem_Hnd* out) const {
    if (!out)
        return false;
    const int32_t n = CountRepresentationItems();
    int32_t bestIndex = 0, bestClass = 0;
    for (int32_t i = 0; i < n; ++i) {
        IfcRepresentationItem_Hnd item;
        if (!GetRepresentationItem(i, &item))
            continue;
        const int32_t bodyClass = BodyClassOf(ClassifyItem(item));
        if (bodyClass > bestClass) {
            bestClass = bodyClass;
            bestIndex = i;
        }
    }
    return GetRepresentationItem(bestIndex, out);
}

void CXShapeRep::TakeTargetPlacement(const LocalTran& residual, Vec3& origin, Vec3& axis1, Vec3& axis2,
                                     Vec3& axis3) {
    if (!offsetToPlacement)
        return;
    placementOffset = residual.TransformVector(origin);
    origin = kOrigin;
    // Only a turn about the vertical of an upright product reaches the placement: any other turn stays in the
    // parameters, under the product's residual turn.
    const bool upright = IsEqual(residual.TransformVector(kXAxis), kXAxis) &&
                         IsEqual(residual.TransformVector(kZAxis), kZAxis);
    const bool turnsAboutVertical = Distance(axis3, kZAxis) < kGeomEps && std::fabs(axis1.z) < kGeomEps &&
                                    std::fabs(axis1.Length() - 1) < kGeomEps &&
                                    Distance(Cross(kZAxis, axis1), axis2) < kGeomEps;
    if (!upright || !turnsAboutVertical)
        return;
    placementTurn = std::atan2(axis1.y, axis1.x);
    axis1 = kXAxis;
    axis2 = kYAxis;
    axis3 = kZAxis;
}

bool CXProduct::PlaceInHost(ElemTable& table, RecordIndex i, bool keepRotation, const Vec3& offset,
                            double turn) const {
    LocalTran t;
    if (!GetTransform(&t)) {
        gMessageLog.Append("Error: Product has no object placement, InsNum:")
            .Append(std::to_string(static_cast<uint32_t>(product.GetStepId())).c_str())
            .Append("\n");
        return true;
    }
    return PlaceAtUpright(table, i, t, keepRotation, offset, turn);
}

bool PlaceAtUpright(ElemTable& table, RecordIndex i, const LocalTran& t, bool keepRotation, const Vec3& offset,
                    double turn) {
    LocalTran upright;
    NormalizeLocalTran(t, &upright);
    const Vec3 origin = upright.origin + upright.TransformVector(offset);
    const Vec3 z = upright.TransformVector(kZAxis);
    Vec3 x = upright.TransformVector(Vec3{std::cos(turn), std::sin(turn), 0});
    if (Cross(x, kZAxis).Length() < kGeomEps)
        x = upright.TransformVector(kYAxis);
    table.SetPlacement(i, z, x, origin, keepRotation);
    return true;
}

bool ResolveRigidMapping(const IfcRepresentation_Hnd& representation, IfcRepresentation_Hnd* source,
                         LocalTran* mapping) {
    if (!CXShapeRep(representation).IsUsable() || GetRepresentationTypeCode(representation) != exportctx::kRepMapped)
        return false;
    const IfcTypedAggregate<IfcRepresentationItem_Hnd> items = representation.GetItems();
    if (items.GetMemberCount() != 1)
        return false;
    const IfcMappedItem_Hnd item = AsIfcMappedItem(items.GetAt(0));
    if (!item.IsValid())
        return false;
    IfcRepresentation_Hnd mapped;
    LocalTran origin;
    if (!MappedItemBody(item, false, mapped, origin))
        return false;
    const IfcTypedAggregate<IfcRepresentationItem_Hnd> mappedItems = mapped.GetItems();
    if (mappedItems.GetMemberCount() != 1 || !IsIfcShapeRepresentation(mapped))
        return false;
    const IfcRepresentationItem_Hnd solid = mappedItems.GetAt(0);
    if (!IsIfcExtrudedAreaSolid(solid) && !IsIfcBooleanClippingResult(solid))
        return false;
    // A scaled or mirrored map changes the body's own sizes: only a part of the whole body carries that.
    LocalTran moved;
    if (!RigidMappingTarget(item, moved))
        return false;
    if (source)
        *source = mapped;
    if (mapping)
        moved.Multiply(*mapping, origin);
    return true;
}

IfcShapeRepresentation_Hnd& CXBBox::WriteIfcBoundingBox(IfcShapeRepresentation_Hnd& out, CXIfcExporter& exporter,
                                                        const Vec3& corner, const Vec3& size) {
    out = IfcShapeRepresentation_Hnd();
    if (size.x < kGeomEps || size.y < kGeomEps || size.z < kGeomEps)
        return out;
    const double f = lengthFactor;
    const IfcCartesianPoint_Hnd point = exporter.CreateCartesianPoint3D(corner * f);
    box = exporter.CreateBoundingBox(point, size.x * f, size.y * f, size.z * f);
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
    items.AddHandle(box);
    // Context selectors 1 and 1: the box lives in the sketch context of the plan.
    out = exporter.CreateRepresentation(exportctx::kContextSketch, exportctx::kIdentifierPlan,
                                        exportctx::kRepBoundingBox, exportctx::kContextSelectorUnused, items);
    return out;
}

} // namespace geo
