// The export context: cached entities, builders of points, directions, placements and representations, and
// the run's records.
#include "geometry/ifc/CXIfcExporter.h"

#include "binding/IfcCoordinates.h"
#include "binding/IfcFactorySession.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcArbitraryClosedProfileDef.h"
#include "binding/generated/entities/IfcBooleanClippingResult.h"
#include "binding/generated/entities/IfcBoundingBox.h"
#include "binding/generated/entities/IfcCompositeCurve.h"
#include "binding/generated/entities/IfcCompositeCurveSegment.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator3DnonUniform.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcMappedItem.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcRepresentationMap.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXString.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/GeoVec.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"

#include <cstring>

namespace exportctx {

namespace {

// Pairs a representation code with its IFC text. One table serves both directions, so a type added
// here is known to writing and reading at once.
struct CodeText {
    int32_t code;
    const char* text;
};

constexpr CodeText kRepresentationTypes[] = {
    {kRepBoundingBox, "BoundingBox"},   {kRepGeometricSet, "GeometricSet"},
    {kRepSurfaceModel, "SurfaceModel"}, {kRepSolidModel, "SolidModel"},
    {kRepSweptSolid, "SweptSolid"},     {kRepBrep, "Brep"},
    {kRepCsg, "CSG"},                   {kRepSectionedSpine, "SectionedSpine"},
    {kRepMapped, "MappedRepresentation"}, {kRepCurve2D, "Curve2D"},
    {kRepClipping, "Clipping"},         {kRepAnnotation2D, "Annotation2D"},
    {kRepText, "Text"},                 {kRepStandard, "Standard"},
    {kRepAdvanced, "Advanced"},         {kRepArbitrary, "Arbitrary"},
    {kRepUserDefined, "UserDefined"},   {kRepNotDefined, "NotDefined"},
};

// The position in this list is the code less one, so entries must keep their order: code 2 is
// Outline.
constexpr const char* kContextTypes[] = {"Sketch", "Outline", "Design", "Detail", "Geometric2DContext",
                                         "UserDefined", "NotDefined"};
// Ordered by code in the same way, starting at 1 with Plan. Reordering would change the identifier
// of contexts that are written and looked up.
constexpr const char* kContextIdentifiers[] = {"Plan", "Section", "Elevation", "Isometric", "Diagrammatic",
                                               "NotDefined"};

} // namespace

// Rounds a length to the grid on which coordinates are written, moving it by at most half a step.
// Values are rounded before they are used as keys, so lengths that would be written alike also
// share one entity.
double WrittenLength(double length) {
    // The negated comparison also catches a NaN, for which every comparison is false. Such a
    // value, an infinite one or one at or beyond the limit is returned unrounded.
    if (!(std::fabs(length) < kWrittenLengthLimit))
        return length;
    // Adding 0.0 turns a negative zero, which a tiny negative length rounds to, into plain zero,
    // so both are written and keyed alike.
    return std::round(length * kWrittenLengthSteps) / kWrittenLengthSteps + 0.0;
}

// A code without an entry gives the same text as kRepNotDefined, so the result is never null.
const char* RepresentationTypeName(int32_t code) {
    for (const CodeText& entry : kRepresentationTypes)
        if (entry.code == code)
            return entry.text;
    return "NotDefined";
}

// The inverse of RepresentationTypeName. A null or unlisted text gives kRepNotDefined, so callers
// that compare codes need no separate error path.
int32_t RepresentationTypeCodeOf(const char* text) {
    if (!text)
        return kRepNotDefined;
    CXString given(text);
    for (const CodeText& entry : kRepresentationTypes)
        if (given.IsEqual(entry.text))
            return entry.code;
    return kRepNotDefined;
}

const char* ContextTypeName(int32_t code) {
    constexpr int32_t count = int32_t(sizeof kContextTypes / sizeof kContextTypes[0]);
    // Codes start at 1, so 1 to 7 pick an entry, while 0, negative codes and 8 upwards fall back
    // to NotDefined.
    return code >= 1 && code <= count ? kContextTypes[code - 1] : "NotDefined";
}

const char* ContextIdentifierName(int32_t code) {
    constexpr int32_t count = int32_t(sizeof kContextIdentifiers / sizeof kContextIdentifiers[0]);
    return code >= 1 && code <= count ? kContextIdentifiers[code - 1] : "NotDefined";
}

// Each part of a key is a tag letter followed by the raw bytes of the value. The fixed width per
// tag means that neighbouring parts cannot run into each other, and the exact bits are compared,
// so callers round a length before adding it if nearly equal ones should share.
SharedItemKey& SharedItemKey::Add(double value) {
    value += 0.0; // -0 is written as 0
    char bits[sizeof value];
    std::memcpy(bits, &value, sizeof value);
    text_.push_back('d');
    text_.append(bits, sizeof bits);
    return *this;
}

// The tag sets an integer apart from an instance of the same number: 5 as a count and instance 5
// give different keys.
SharedItemKey& SharedItemKey::Add(int64_t value) {
    char bits[sizeof value];
    std::memcpy(bits, &value, sizeof value);
    text_.push_back('i');
    text_.append(bits, sizeof bits);
    return *this;
}

SharedItemKey& SharedItemKey::Add(const IfcAnyHandle& instance) {
    // An unset handle is keyed as id 0, so an entity lacking an optional part gets a key of its
    // own instead of matching one that has it.
    const SdaiInstance id = instance.IsValid() ? instance.GetInstanceId() : 0;
    char bits[sizeof id];
    std::memcpy(bits, &id, sizeof id);
    text_.push_back('#');
    text_.append(bits, sizeof bits);
    return *this;
}

} // namespace exportctx

using namespace exportctx;

namespace {

// Compares axis by axis, so the tolerance is a cube around b. NearVector further down measures the
// distance instead and uses the record tolerance.
bool SameVector(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) <= kVectorEqualTolerance && std::fabs(a.y - b.y) <= kVectorEqualTolerance &&
           std::fabs(a.z - b.z) <= kVectorEqualTolerance;
}

// A unit direction's ratio on a grid fine enough that only ratios differing in their last digits, from the
// rounding of the normalisation, share a key.
double DirectionKey(double ratio) { return std::round(ratio / kDirectionKeyGrid); }

// A vector too short to have a direction becomes the X axis instead of causing a division by
// nearly zero. Callers that must tell a zero vector from a real X direction have to test for it
// beforehand.
Vec3 UnitOf(const Vec3& v) {
    double length = v.Length();
    return length > kVectorEqualTolerance ? v * (1.0 / length) : geo::kXAxis;
}

// Two texts equal without regard to letter case; an unset attribute never matches.
// Letter case aside, compared in place (the contexts are looked up for every representation made).
bool LabelMatches(const IfcLabel& label, const char* text) {
    if (label.IsSet() != kIfcTrue || !text)
        return false;
    const char* held = label.GetText();
    if (!held)
        held = "";
    // Comparing the lengths first settles most mismatches cheaply. A label that is set but has no
    // text counts as the empty text.
    return std::strlen(held) == std::strlen(text) && HostCompareTexts(held, text, false) == 0;
}

// Missing coordinates read as zero, so a two-dimensional point lies at z 0 and an invalid handle
// gives the default vector. The values stay in IFC length units; scaling is left to the caller.
Vec3 ReadPoint(const IfcCartesianPoint_Hnd& point) {
    Vec3 p;
    if (!point.IsValid())
        return p;
    IfcTypedAggregate<IfcLengthMeasure> c = point.GetCoordinates();
    int32_t n = c.GetMemberCount();
    p.x = n > 0 ? c[0].GetReal() : 0.0;
    p.y = n > 1 ? c[1].GetReal() : 0.0;
    p.z = n > 2 ? c[2].GetReal() : 0.0;
    return p;
}

// Writes to out only on success. Callers rely on this: they fill out with the default axis first
// and ignore the answer, so an unset, too short or zero direction leaves the default in place. The
// vector is returned as stored, not normalised.
bool ReadDirection(const IfcDirection_Hnd& direction, Vec3* out) {
    if (!direction.IsValid())
        return false;
    IfcTypedAggregate<IfcReal> r = direction.GetDirectionRatios();
    int32_t n = r.GetMemberCount();
    if (n < 2)
        return false;
    Vec3 v(r[0].GetReal(), r[1].GetReal(), n > 2 ? r[2].GetReal() : 0.0);
    if (!geo::IsNonZero(v, kVectorEqualTolerance))
        return false;
    *out = v;
    return true;
}

// Whether a handle of the run's tables still names an instance of the model. A writer may take out again what
// it made (a part of an earlier export, a join's curve, a failed filler's opening), and a deep deletion takes
// with it the points, directions and placements that nothing else names: a table entry of such an instance is
// made anew, never answered (ids are never reused, so a deleted one is never taken for another).
bool StillInModel(const IfcAnyHandle& cached) { return cached.IsValid() && EdmInstanceExists(cached.GetInstanceId()); }

// The transform from a placement's local coordinates to the world's, following PlacementRelTo up to a bounded
// depth (a deeper or circular chain is cut there).
constexpr int32_t kMaxPlacementDepth = 100;

geo::LocalTran WorldTranOf(const IfcObjectPlacement_Hnd& placement, int32_t depth = 0) {
    geo::LocalTran world;
    IfcLocalPlacement_Hnd local = AsIfcLocalPlacement(placement);
    // Something other than a local placement, an empty handle included, contributes the default
    // transform. The depth test also ends a chain that leads back to itself, which would otherwise
    // recurse without end.
    if (!local.IsValid() || depth > kMaxPlacementDepth)
        return world;
    Vec3 location, axis = geo::kZAxis, ref = geo::kXAxis;
    IfcAxis2Placement relative = local.GetRelativePlacement();
    if (relative.IsIfcAxis2Placement3D()) {
        IfcAxis2Placement3D_Hnd p = relative.AsIfcAxis2Placement3D();
        location = ReadPoint(p.GetLocation());
        ReadDirection(p.GetAxis(), &axis);
        ReadDirection(p.GetRefDirection(), &ref);
    } else if (relative.IsIfcAxis2Placement2D()) {
        IfcAxis2Placement2D_Hnd p = relative.AsIfcAxis2Placement2D();
        location = ReadPoint(p.GetLocation());
        Vec3 r;
        // A two-dimensional reference direction turns the placement only within the plane, so z is
        // forced to zero and the axis stays Z.
        if (ReadDirection(p.GetRefDirection(), &r))
            ref = Vec3(r.x, r.y, 0.0);
    }
    geo::LocalPlace place(location, axis, ref);
    geo::LocalTran own(&place);
    IfcObjectPlacement_Hnd parent = local.GetPlacementRelTo();
    if (!parent.IsValid())
        return own;
    geo::LocalTran parentTran = WorldTranOf(parent, depth + 1);
    // The own transform is applied first and the parent's after it, with the product stored in
    // world. Without rotations, a placement at (1, 2, 0) under a parent at (10, 0, 0) ends up at
    // (11, 2, 0).
    parentTran.Multiply(world, own);
    return world;
}

} // namespace

CXIfcExporter::CXIfcExporter(IfcFactory* factory, CXFillTable* fills, CXMatTable* materials, CXIfcTree* tree)
    : factory_(factory), tree_(tree), fills_(fills), materials_(materials) {}

// The two adopted tables are owned and go through the deleter handed over with them; without a
// deleter they are left alone. The tree is only let go of here, not deleted.
CXIfcExporter::~CXIfcExporter() {
    tree_ = nullptr;
    if (mappables_ && mappablesDeleter_)
        mappablesDeleter_(mappables_);
    if (rootConversion_ && rootConversionDeleter_)
        rootConversionDeleter_(rootConversion_);
}

// ---- points and directions ------------------------------------------------------------------------------------

IfcCartesianPoint_Hnd CXIfcExporter::CreateCartesianPoint2D(double x, double y) {
    // Points are shared by value: an axis, a profile and a connection curve at the same spot name one point.
    x = WrittenLength(x);
    // Both coordinates are rounded before the lookup, so the key is what is written.
    y = WrittenLength(y);
    // The lookup creates an empty entry for a new key, and made refers to the entry itself, so the
    // assignment below both fills a new entry and replaces one whose instance has been deleted.
    IfcCartesianPoint_Hnd& made = points2D_[{x, y}];
    if (!StillInModel(made))
        made = CreateIfcCartesianPointOf(*factory_, {x, y});
    return made;
}

// Drops z: this is the plan point of a three-dimensional position. CreateCartesianPoint3D keeps
// the height.
IfcCartesianPoint_Hnd CXIfcExporter::CreateCartesianPoint(const Vec3& point) {
    return CreateCartesianPoint2D(point.x, point.y);
}

// Makes a new instance on each call, without a lookup. The cached origin needs this, since going
// through CreateCartesianPoint3D would lead back to the origin's own cache.
IfcCartesianPoint_Hnd CXIfcExporter::NewCartesianPoint3D(const Vec3& point) {
    return CreateIfcCartesianPointOf(*factory_,
                                     {WrittenLength(point.x), WrittenLength(point.y), WrittenLength(point.z)});
}

IfcCartesianPoint_Hnd CXIfcExporter::CreateCartesianPoint3D(const Vec3& point) {
    // Points at the origin use the instance that the world placement uses. The test is repeated
    // after rounding, because a small coordinate outside the tolerance can still round to zero.
    if (SameVector(point, geo::kOrigin))
        return GetCachedOrigin();
    const Vec3 written(WrittenLength(point.x), WrittenLength(point.y), WrittenLength(point.z));
    if (SameVector(written, geo::kOrigin))
        return GetCachedOrigin();
    IfcCartesianPoint_Hnd& made = points3D_[{written.x, written.y, written.z}];
    if (!StillInModel(made))
        made = NewCartesianPoint3D(written);
    return made;
}

IfcCartesianPoint_Hnd CXIfcExporter::CreateCartesianPointXYZ(double x, double y, double z) {
    return CreateCartesianPoint3D(Vec3(x, y, z));
}

// A vector of no length yields the X direction here, whereas CreateDirection answers an empty
// handle for it.
IfcDirection_Hnd CXIfcExporter::CreateDirection2D(double x, double y) {
    Vec3 u = UnitOf(Vec3(x, y, 0.0));
    // Only the key is rounded; the entity holds the full ratios of whichever direction was made
    // first, and later ones with the same key receive that instance.
    IfcDirection_Hnd& made = directions2D_[{DirectionKey(u.x), DirectionKey(u.y)}];
    if (!StillInModel(made))
        made = CreateIfcDirectionOf(*factory_, {u.x, u.y});
    return made;
}

IfcDirection_Hnd CXIfcExporter::CreateDirection2DFromVec(const Vec3& vector) { return CreateDirection2D(vector.x, vector.y); }

IfcDirection_Hnd CXIfcExporter::NewDirection3D(const Vec3& vector) {
    return CreateIfcDirectionOf(*factory_, {vector.x, vector.y, vector.z});
}

// Answers an empty handle for a zero vector, which leaves the optional axis of a placement unset.
// Lengths do not matter: (0, 0, 5) is reduced to (0, 0, 1) and gets the cached Z direction.
IfcDirection_Hnd CXIfcExporter::CreateDirection(const Vec3& vector) {
    if (SameVector(vector, geo::kOrigin))
        return IfcDirection_Hnd();
    Vec3 u = UnitOf(vector);
    // The three main axes are taken from their own cache before the table is asked, so that a
    // direction found here is the instance the world placement names. CreateAxis2Placement3DAt
    // compares instances and depends on that.
    if (SameVector(u, geo::kXAxis))
        return GetCachedXDirection();
    if (SameVector(u, geo::kYAxis))
        return GetCachedYDirection();
    if (SameVector(u, geo::kZAxis))
        return GetCachedZDirection();
    IfcDirection_Hnd& made = directions_[{DirectionKey(u.x), DirectionKey(u.y), DirectionKey(u.z)}];
    if (!StillInModel(made))
        made = NewDirection3D(u);
    return made;
}

// The Make functions replace the cached instance unconditionally; the Get functions call them only
// when the instance is unset or no longer in the model.
IfcDirection_Hnd CXIfcExporter::MakeCachedXDirection() { return xDirection_ = NewDirection3D(geo::kXAxis); }
IfcDirection_Hnd CXIfcExporter::MakeCachedYDirection() { return yDirection_ = NewDirection3D(geo::kYAxis); }
IfcDirection_Hnd CXIfcExporter::MakeCachedZDirection() { return zDirection_ = NewDirection3D(geo::kZAxis); }
IfcCartesianPoint_Hnd CXIfcExporter::MakeCachedOrigin() { return origin_ = NewCartesianPoint3D(geo::kOrigin); }

IfcDirection_Hnd CXIfcExporter::GetCachedXDirection() {
    if (!StillInModel(xDirection_))
        MakeCachedXDirection();
    return xDirection_;
}

IfcDirection_Hnd CXIfcExporter::GetCachedYDirection() {
    if (!StillInModel(yDirection_))
        MakeCachedYDirection();
    return yDirection_;
}

IfcDirection_Hnd CXIfcExporter::GetCachedZDirection() {
    if (!StillInModel(zDirection_))
        MakeCachedZDirection();
    return zDirection_;
}

// Answers 0 both for an unknown key and for an entity deleted since, so the caller treats the two
// alike and makes the item anew.
SdaiInstance CXIfcExporter::FindSharedItem(const SharedItemKey& key) const {
    const auto found = sharedItems_.find(key.Text());
    return found != sharedItems_.end() && EdmInstanceExists(found->second) ? found->second : 0;
}

// The key lists the instances of the points in order. As points are shared by value, equal
// coordinates in the same order lead to the same polyline, while the same outline started at
// another corner is a different one.
IfcPolyline_Hnd CXIfcExporter::CreatePolyline(const IfcTypedAggregate<IfcCartesianPoint_Hnd>& points) {
    SharedItemKey key("IfcPolyline");
    const int32_t count = points.GetMemberCount();
    for (int32_t k = 0; k < count; ++k)
        key.Add(points.GetAt(k));
    return SharedItem<IfcPolyline_Hnd>(key, [&] { return CreateIfcPolyline(*factory_, points); });
}

IfcPolyline_Hnd CXIfcExporter::CreatePolylineOfInstances(const std::vector<SdaiInstance>& points) {
    SharedItemKey key("IfcPolyline");
    for (const SdaiInstance point : points)
        key.Add(int64_t(point));
    return SharedItem<IfcPolyline_Hnd>(key, [&] { return CreateIfcPolylineOfInstances(*factory_, points); });
}

// Works in two levels: the segment is found or made first, because its instance is what the
// composite curve is keyed by. Equal points thus give one polyline, one segment and one composite
// curve.
IfcCompositeCurve_Hnd CXIfcExporter::CreateOneSegmentCurve(const IfcCurve_Hnd& curve) {
    constexpr int32_t kLogicalUnknown = 1; // IFC logical: neither true nor false
    SharedItemKey segmentKey("IfcCompositeCurveSegment");
    segmentKey.Add(int64_t(IfcTransitionCode::CONTINUOUS)).Add(curve).Add(int64_t(0));
    const IfcCompositeCurveSegment_Hnd segment = SharedItem<IfcCompositeCurveSegment_Hnd>(segmentKey, [&] {
        return CreateIfcCompositeCurveSegment(*factory_, IfcTransitionCode(IfcTransitionCode::CONTINUOUS),
                                              IfcBoolean(false), curve);
    });
    SharedItemKey key("IfcCompositeCurve");
    key.Add(segment).Add(int64_t(kLogicalUnknown));
    return SharedItem<IfcCompositeCurve_Hnd>(key, [&] {
        IfcTypedAggregate<IfcCompositeCurveSegment_Hnd> segments;
        segments.AddHandle(segment);
        return CreateIfcCompositeCurve(*factory_, segments, IfcLogical(kLogicalUnknown));
    });
}

IfcMappedItem_Hnd CXIfcExporter::CreateMappedItem(const IfcRepresentationMap_Hnd& map,
                                                 const IfcCartesianTransformationOperator_Hnd& target) {
    SharedItemKey key("IfcMappedItem");
    key.Add(map).Add(target);
    return SharedItem<IfcMappedItem_Hnd>(key, [&] { return CreateIfcMappedItem(*factory_, map, target); });
}

// The profile has no name and is keyed by its curve alone, so two profiles are one exactly when
// their outer curves are the same instance.
IfcArbitraryClosedProfileDef_Hnd CXIfcExporter::CreateArbitraryClosedProfile(const IfcCurve_Hnd& outerCurve) {
    SharedItemKey key("IfcArbitraryClosedProfileDef");
    key.Add(outerCurve);
    return SharedItem<IfcArbitraryClosedProfileDef_Hnd>(key, [&] {
        return CreateIfcArbitraryClosedProfileDef(*factory_, IfcProfileTypeEnum(IfcProfileTypeEnum::AREA),
                                                  IfcLabel(), outerCurve);
    });
}

IfcExtrudedAreaSolid_Hnd CXIfcExporter::CreateExtrudedAreaSolid(const IfcProfileDef_Hnd& profile,
                                                               const IfcAxis2Placement3D_Hnd& position,
                                                               const IfcDirection_Hnd& direction, double depth) {
    // The depth is rounded before it goes into the key, so the key and the written attribute hold
    // the same value. Two depths that differ by less than the grid can show then give one solid.
    depth = WrittenLength(depth);
    SharedItemKey key("IfcExtrudedAreaSolid");
    key.Add(profile).Add(position).Add(direction).Add(depth);
    return SharedItem<IfcExtrudedAreaSolid_Hnd>(key, [&] {
        return CreateIfcExtrudedAreaSolid(*factory_, profile, position, direction, IfcPositiveLengthMeasure(depth));
    });
}

// All three sizes are rounded before use, so a size smaller than half a step reaches the entity as
// zero.
IfcBoundingBox_Hnd CXIfcExporter::CreateBoundingBox(const IfcCartesianPoint_Hnd& corner, double x, double y,
                                                   double z) {
    x = WrittenLength(x);
    y = WrittenLength(y);
    z = WrittenLength(z);
    SharedItemKey key("IfcBoundingBox");
    key.Add(corner).Add(x).Add(y).Add(z);
    return SharedItem<IfcBoundingBox_Hnd>(key, [&] {
        return CreateIfcBoundingBox(*factory_, corner, IfcPositiveLengthMeasure(x), IfcPositiveLengthMeasure(y),
                                    IfcPositiveLengthMeasure(z));
    });
}

// The axes are left unset, so the operator scales about the origin without turning. The origin is
// not part of the key, since it is the same for all of these operators.
IfcCartesianTransformationOperator3D_Hnd CXIfcExporter::CreateScalingOperator3D(double scale) {
    SharedItemKey key("IfcCartesianTransformationOperator3D");
    key.Add(scale);
    return SharedItem<IfcCartesianTransformationOperator3D_Hnd>(key, [&] {
        return CreateIfcCartesianTransformationOperator3D(*factory_, IfcDirection_Hnd(), IfcDirection_Hnd(),
                                                          GetCachedOrigin(), IfcReal(scale), IfcDirection_Hnd());
    });
}

// The entity name is part of the key, so three equal factors still give a non-uniform operator and
// not the uniform one of the same scale.
IfcCartesianTransformationOperator3DnonUniform_Hnd CXIfcExporter::CreateScalingOperator3D(double scaleX,
                                                                                         double scaleY,
                                                                                         double scaleZ) {
    SharedItemKey key("IfcCartesianTransformationOperator3DnonUniform");
    key.Add(scaleX).Add(scaleY).Add(scaleZ);
    return SharedItem<IfcCartesianTransformationOperator3DnonUniform_Hnd>(key, [&] {
        return CreateIfcCartesianTransformationOperator3DnonUniform(
            *factory_, IfcDirection_Hnd(), IfcDirection_Hnd(), GetCachedOrigin(), IfcReal(scaleX), IfcDirection_Hnd(),
            IfcReal(scaleY), IfcReal(scaleZ));
    });
}

IfcCartesianPoint_Hnd CXIfcExporter::GetCachedOrigin() {
    if (!StillInModel(origin_))
        MakeCachedOrigin();
    return origin_;
}

// The world placement makes its own directions and origin, replacing the cached ones; entities made before
// stay where they are used.
IfcAxis2Placement3D_Hnd CXIfcExporter::MakeWorldAxis2Placement3D() {
    MakeCachedXDirection();
    MakeCachedYDirection();
    MakeCachedZDirection();
    MakeCachedOrigin();
    // The directions and the origin must be made before this line, which reads the members
    // directly instead of through the Get functions.
    return worldPlacement_ = NewAxis2Placement3D(origin_, zDirection_, xDirection_);
}

// If the placement was deleted, its directions and origin are replaced along with it, so handles
// fetched earlier may no longer be the cached ones.
IfcAxis2Placement3D_Hnd CXIfcExporter::GetWorldAxis2Placement3D() {
    if (!StillInModel(worldPlacement_))
        MakeWorldAxis2Placement3D();
    return worldPlacement_;
}

// ---- placements ---------------------------------------------------------------------------------------------

IfcAxis2Placement3D_Hnd CXIfcExporter::NewAxis2Placement3D(const IfcCartesianPoint_Hnd& location,
                                                           const IfcDirection_Hnd& axis,
                                                           const IfcDirection_Hnd& refDirection) {
    return CreateIfcAxis2Placement3D(*factory_, location, axis, refDirection);
}

IfcAxis2Placement3D_Hnd CXIfcExporter::CreateAxis2Placement3D(const Vec3& location, const Vec3& axis,
                                                              const Vec3& refDirection) {
    // A placement equal to the world's is answered with the shared world placement. The reference
    // direction is tested for zero separately because UnitOf would turn a zero vector into X and
    // make it pass. A zero axis needs no such test: it becomes X, which is not Z.
    if (SameVector(location, geo::kOrigin) && SameVector(UnitOf(axis), geo::kZAxis) &&
        !SameVector(refDirection, geo::kOrigin) && SameVector(UnitOf(refDirection), geo::kXAxis))
        return GetWorldAxis2Placement3D();
    IfcCartesianPoint_Hnd point = CreateCartesianPoint3D(location);
    IfcDirection_Hnd z = CreateDirection(axis);
    IfcDirection_Hnd x = CreateDirection(refDirection);
    // Its parts are shared by value already, so their instances stand for the placement.
    const auto id = [](const IfcAnyHandle& handle) { return handle.IsValid() ? handle.GetInstanceId() : 0; };
    // The three instance ids form the key, with 0 for an axis or reference direction that is
    // unset.
    IfcAxis2Placement3D_Hnd& made = placements3D_[{id(point), id(z), id(x)}];
    if (!StillInModel(made))
        made = NewAxis2Placement3D(point, z, x);
    return made;
}

IfcAxis2Placement3D_Hnd CXIfcExporter::CreateAxis2Placement3DAt(double x, double y, double z,
                                                                const IfcDirection_Hnd& axis,
                                                                const IfcDirection_Hnd& refDirection) {
    // Unset handles never count as the same, so an axis left out does not select the world
    // placement, nor does a comparison made before the cached directions exist.
    const auto same = [](const IfcDirection_Hnd& a, const IfcDirection_Hnd& b) {
        return a.IsValid() && b.IsValid() && a.GetInstanceId() == b.GetInstanceId();
    };
    if (SameVector(Vec3(x, y, z), geo::kOrigin) && same(axis, zDirection_) && same(refDirection, xDirection_))
        return GetWorldAxis2Placement3D();
    // Other than CreateAxis2Placement3D this keeps no table: each call that is not at the world
    // placement makes a new entity, although its point is shared.
    return NewAxis2Placement3D(CreateCartesianPointXYZ(x, y, z), axis, refDirection);
}

IfcAxis2Placement2D_Hnd CXIfcExporter::CreateAxis2Placement2D(const Vec3& location, const Vec3& refDirection) {
    IfcDirection_Hnd x = CreateDirection2DFromVec(refDirection);
    // A negative zero counts as zero; the direction is cached already, so its instance stands for it.
    IfcAxis2Placement2D_Hnd& made =
        placements2D_[{location.x + 0.0, location.y + 0.0, double(x.GetInstanceId())}];
    // While made refers into the placement table, CreateCartesianPoint adds to the table of points
    // only, so the entry being filled is not disturbed.
    if (!StillInModel(made))
        made = CreateIfcAxis2Placement2D(*factory_, CreateCartesianPoint(location), x);
    return made;
}

// The new placement is relative to the product's own placement. Without a valid product the parent
// stays unset, which in IFC makes the placement absolute.
IfcLocalPlacement_Hnd CXIfcExporter::CreateLocalPlacement(const IfcAnyHandle& product,
                                                          const IfcAxis2Placement& relative) {
    IfcObjectPlacement_Hnd relativeTo;
    if (product.IsValid()) {
        IfcProduct_Hnd asProduct = AsIfcProduct(product);
        if (asProduct.IsValid())
            relativeTo = asProduct.GetObjectPlacement();
    }
    return CreateIfcLocalPlacement(*factory_, relativeTo, relative);
}

IfcLocalPlacement_Hnd CXIfcExporter::CreateElementPlacement(const IfcAnyHandle& product, const geo::LocalTran& tran,
                                                            double scale) {
    // Only the origin is scaled to IFC lengths; the axes are directions and are merely turned by
    // the transform.
    Vec3 location = tran.origin * scale;
    Vec3 axis = tran.TransformVector(geo::kZAxis);
    Vec3 ref = tran.TransformVector(geo::kXAxis);
    IfcAxis2Placement3D_Hnd placement = CreateAxis2Placement3D(location, axis, ref);
    return CreateLocalPlacement(product, IfcAxis2Placement(placement));
}

// Moves a product in world space but keeps its parent: the world position is moved and then
// expressed in the parent's coordinates. With a parent at z 3 and the product 1 above it, a move
// by 2 takes it from 4 to 6, and the new local height is 3. Objects placed relative to the old
// placement are not redirected.
bool CXIfcExporter::RelocateToStoreyPlacement(const IfcAnyHandle& product, const geo::LocalTran& tran, double scale) {
    IfcProduct_Hnd asProduct = AsIfcProduct(product);
    if (!asProduct.IsValid())
        return false;
    IfcObjectPlacement_Hnd present = asProduct.GetObjectPlacement();
    IfcLocalPlacement_Hnd local = AsIfcLocalPlacement(present);
    if (!local.IsValid())
        return false;
    // The origin is brought to IFC lengths first, since the placements read from the model are in
    // those units.
    geo::LocalPlace movePlace(tran.origin * scale, tran.TransformVector(geo::kZAxis),
                              tran.TransformVector(geo::kXAxis));
    geo::LocalTran move(&movePlace);
    geo::LocalTran world = WorldTranOf(present);
    Vec3 origin = move.TransformPoint(world.origin);
    Vec3 axis = move.TransformVector(world.TransformVector(geo::kZAxis));
    Vec3 ref = move.TransformVector(world.TransformVector(geo::kXAxis));
    IfcObjectPlacement_Hnd parent = local.GetPlacementRelTo();
    geo::LocalTran parentTran = WorldTranOf(parent);
    // The results start out as the world values, so each has a defined content before the inverse
    // transforms write to it.
    Vec3 localOrigin = origin, localAxis = axis, localRef = ref;
    parentTran.InverseTransformPoint(origin, &localOrigin);
    parentTran.InverseTransformVector(axis, &localAxis);
    parentTran.InverseTransformVector(ref, &localRef);
    IfcAxis2Placement3D_Hnd placement = CreateAxis2Placement3D(localOrigin, localAxis, localRef);
    IfcLocalPlacement_Hnd moved = CreateIfcLocalPlacement(*factory_, parent, IfcAxis2Placement(placement));
    if (!moved.IsValid())
        return false;
    // The product is given a new placement and the old one is left unchanged, because other
    // entities may refer to it. This happens only once the new placement is known to be valid.
    asProduct.SetObjectPlacement(moved);
    return true;
}

// ---- shapes, representations and contexts --------------------------------------------------------------------

IfcProductDefinitionShape_Hnd CXIfcExporter::CreateProductDefinitionShape(
    const IfcTypedAggregate<IfcRepresentation_Hnd>& reps, const IfcText& description) {
    return CreateIfcProductDefinitionShape(*factory_, IfcLabel(), description, reps);
}

// Finds or makes the context before the representation, which has to name it. The call with no
// name leaves the identifier to NewShapeRepresentation.
IfcShapeRepresentation_Hnd CXIfcExporter::CreateRepresentation(int32_t contextType, int32_t contextIdentifier,
                                                               int32_t representationType, int32_t unused,
                                                               const IfcTypedAggregate<IfcRepresentationItem_Hnd>& items,
                                                               const char* name) {
    IfcGeometricRepresentationContext_Hnd context =
        GetGeometricRepresentationContext(contextType, contextIdentifier, unused);
    return NewShapeRepresentation(context, items, representationType, name);
}

IfcShapeRepresentation_Hnd CXIfcExporter::NewShapeRepresentation(
    const IfcRepresentationContext_Hnd& context, const IfcTypedAggregate<IfcRepresentationItem_Hnd>& items,
    int32_t representationType, const char* name) {
    // A null name selects the default identifier, while an empty text is passed on as given.
    IfcLabel identifier(name ? name : kDefaultRepresentationIdentifier);
    IfcLabel type(RepresentationTypeName(representationType));
    return CreateIfcShapeRepresentation(*factory_, context, identifier, type, items);
}

// Looks in three places in turn: the contexts remembered for this project, those in the project
// itself, and last it makes one and attaches it to the project. Without a valid project nothing is
// searched or remembered, so each call makes a new context.
IfcGeometricRepresentationContext_Hnd CXIfcExporter::GetGeometricRepresentationContext(int32_t contextType,
                                                                                       int32_t contextIdentifier,
                                                                                       int32_t /*unused*/) {
    const char* identifierText = ContextIdentifierName(contextIdentifier);
    const char* typeText = ContextTypeName(contextType);
    const SdaiInstance projectId = project_.IsValid() ? project_.GetInstanceId() : 0;
    // The project's id is part of the match, so after a change of project a context of the former
    // one is not answered.
    if (projectId != 0)
        for (const KnownContext& known : knownContexts_)
            if (known.project == projectId && known.contextType == contextType &&
                known.contextIdentifier == contextIdentifier)
                return known.context;
    const auto remember = [&](const IfcGeometricRepresentationContext_Hnd& context) {
        if (projectId != 0 && context.IsValid())
            knownContexts_.push_back(KnownContext{projectId, contextType, contextIdentifier, context});
        return context;
    };
    if (project_.IsValid()) {
        IfcTypedAggregate<IfcRepresentationContext_Hnd> contexts = project_.GetRepresentationContexts();
        IfcTypedIterator<IfcRepresentationContext_Hnd> it(contexts);
        for (int32_t k = 0; k < contexts.GetMemberCount(); ++k, it.Next()) {
            IfcRepresentationContext_Hnd candidate = *it;
            // Both texts have to match, and an unset label never does. A context already present
            // in the model is reused in this way and not doubled.
            if (LabelMatches(candidate.GetContextIdentifier(), identifierText) &&
                LabelMatches(candidate.GetContextType(), typeText)) {
                IfcGeometricRepresentationContext_Hnd found = AsIfcGeometricRepresentationContext(candidate);
                // The labels alone do not settle it: a context that is not a geometric one is
                // passed over and the search goes on.
                if (found.IsValid())
                    return remember(found);
            }
        }
    }
    IfcDirection_Hnd north;
    // Only the horizontal part of true north counts. If it is too short to give a direction, north
    // stays unset; CreateDirection2D would otherwise turn it into the X direction.
    if (Vec3(trueNorth_.x, trueNorth_.y, 0.0).Length() > kTrueNorthMinLength)
        north = CreateDirection2D(trueNorth_.x, trueNorth_.y);
    IfcGeometricRepresentationContext_Hnd context = CreateIfcGeometricRepresentationContext(
        *factory_, IfcLabel(identifierText), IfcLabel(typeText), IfcDimensionCount(kContextDimension),
        IfcReal(kContextPrecision), IfcAxis2Placement(GetWorldAxis2Placement3D()), north);
    if (project_.IsValid() && context.IsValid()) {
        IfcTypedAggregate<IfcRepresentationContext_Hnd> contexts = project_.GetRepresentationContexts();
        // The new context is appended to those already there and the whole list is set again, so
        // the project's other contexts are kept.
        contexts.AddHandle(context);
        project_.SetRepresentationContexts(contexts);
        return remember(context);
    }
    return context;
}

// ---- materials ---------------------------------------------------------------------------------------------

IfcMaterialLayer_Hnd CXIfcExporter::CreateMaterialLayer(const IfcMaterial_Hnd& material, double thickness) {
    return CreateIfcMaterialLayer(*factory_, material, IfcPositiveLengthMeasure(WrittenLength(thickness)),
                                  IfcBoolean());
}

IfcMaterialLayerSet_Hnd CXIfcExporter::CreateMaterialLayerSet(const char* name,
                                                              const IfcTypedAggregate<IfcMaterialLayer_Hnd>& layers) {
    return CreateIfcMaterialLayerSet(*factory_, layers, name ? IfcLabel(name) : IfcLabel());
}

// The material services belong to the exporter's caller and may be absent. The answer is then an
// empty handle, which callers have to expect.
IfcMaterial_Hnd ExportIfcMaterialByIndex(CXIfcExporter& context, int16_t fillIndex) {
    ExportMaterialServices* services = context.GetMaterialServices();
    return services ? services->MaterialByIndex(context, fillIndex) : IfcMaterial_Hnd();
}

IfcMaterialLayerSetUsage_Hnd ExportIfcMaterialLayerSetUsage(CXIfcExporter& context, int16_t materialIndex,
                                                            double thickness, double offset, int32_t direction,
                                                            uint8_t positiveSense, double lengthScale,
                                                            int32_t* kind) {
    // The kind is cleared before anything can fail, so the caller never reads a stale value when
    // there are no services.
    if (kind)
        *kind = 0;
    ExportMaterialServices* services = context.GetMaterialServices();
    if (!services)
        return IfcMaterialLayerSetUsage_Hnd();
    int32_t scratch = 0;
    // A caller that does not want the kind may pass null; the service gets a scratch variable and
    // so always has somewhere to write.
    return services->LayerSetUsage(context, materialIndex, thickness, offset, direction, positiveSense, lengthScale,
                                   kind ? kind : &scratch);
}

// An invalid representation, an unset type and an unknown text all give kRepNotDefined, so the
// code can be compared directly.
int32_t GetRepresentationTypeCode(const IfcRepresentation_Hnd& representation) {
    if (!representation.IsValid())
        return kRepNotDefined;
    IfcLabel type = representation.GetRepresentationType();
    return type.IsSet() == kIfcTrue ? RepresentationTypeCodeOf(type.GetText()) : kRepNotDefined;
}

// ---- owned objects ------------------------------------------------------------------------------------------

void CXIfcExporter::AdoptMappableObjList(MappableObjList* list, MappableObjListDeleter deleter) {
    if (mappables_ && mappables_ != list && mappablesDeleter_)
        mappablesDeleter_(mappables_);
    mappables_ = list;
    mappablesDeleter_ = deleter;
}

// Answers a pointer to the table's own entry, not a copy, so what a caller changes through it is
// kept. Null means that no body was stored under the key.
CXIfcExporter::SharedBody* CXIfcExporter::FindSharedBody(const std::string& key) {
    const auto found = sharedBodies_.find(key);
    return found == sharedBodies_.end() ? nullptr : &found->second;
}

// The first body under a key stays: emplace ignores a later one. The representation map starts out
// empty, and an invalid representation is not stored, so a found entry was valid when it was
// added.
void CXIfcExporter::AddSharedBody(const std::string& key, const IfcShapeRepresentation_Hnd& representation) {
    if (representation.IsValid())
        sharedBodies_.emplace(key, SharedBody{representation, IfcRepresentationMap_Hnd()});
}

// The same ownership rule as for the mappable list: the former table is deleted unless it is the
// one being adopted.
void CXIfcExporter::AdoptRootConversion(libparts::CXRootConversion* table, RootConversionDeleter deleter) {
    if (rootConversion_ && rootConversion_ != table && rootConversionDeleter_)
        rootConversionDeleter_(rootConversion_);
    rootConversion_ = table;
    rootConversionDeleter_ = deleter;
}

// ---- records ---------------------------------------------------------------------------------------------------

bool CXIfcExporter::GetSpaceRecord(int32_t index, CXSpaceRec* out) const {
    if (!out || index < 0 || index >= spaces_.GetCount())
        return false;
    *out = spaces_.At(index);
    return true;
}

bool CXIfcExporter::GetCoveringRecord(int32_t index, CXCoveringRecord* out) const {
    if (!out || index < 0 || index >= coverings_.GetCount())
        return false;
    *out = coverings_.At(index);
    return true;
}

// Replaces an existing record only; an index at or past the count is refused, not appended.
bool CXIfcExporter::SetCoveringRecord(int32_t index, const CXCoveringRecord& record) {
    if (index < 0 || index >= coverings_.GetCount())
        return false;
    coverings_.At(index) = record;
    return true;
}

// Switching either way discards the committed records and the one in progress, so they have to be
// read before tracking is turned off.
void CXIfcExporter::SetElementTracking(bool on) {
    tracking_ = on ? 1 : 0;
    records_.Clear();
    currentValid_ = 0;
    current_ = CXElementRecord();
}

// Records are built in a fixed order: begin, then the handle, axes and box in any order, then
// commit. With tracking off each of these steps does nothing, so callers need not ask first.
void CXIfcExporter::BeginElementRecord(const ElemTable& table, RecordIndex record) {
    if (!tracking_)
        return;
    // A table entry without a GUID is recorded with an all-zero one.
    const hostkit::HostGuid* guid = table.GetGuid(record);
    BeginElementRecordFor(table.GetTypeId(record), table.GetElemIndex(record), guid ? *guid : GUID{},
                          table.GetStoryIndex(record));
}

void CXIfcExporter::BeginElementRecordFor(int32_t elemType, int32_t elemIndex, const GUID& guid, int16_t storey) {
    if (!tracking_)
        return;
    // Starts from a blank record, so nothing of an earlier element that was not committed is
    // carried into this one.
    current_ = CXElementRecord();
    current_.elemType = elemType;
    current_.elemIndex = elemIndex;
    current_.guid = guid;
    current_.storey = storey;
    currentValid_ = 1;
}

// Sets the handle even if no record was begun, but such a value is not kept: the commit needs a
// begun record, and beginning one clears it.
void CXIfcExporter::SetCurrentElementHandle(const IfcObject_Hnd& handle) {
    if (tracking_)
        current_.handle = handle;
}

void CXIfcExporter::SetCurrentElementAxes(const Vec3& origin, const Vec3& axis, const Vec3& refDirection) {
    if (!tracking_)
        return;
    current_.origin = origin;
    current_.axis = axis;
    current_.refDirection = refDirection;
}

void CXIfcExporter::SetCurrentElementAxes2(const Vec3& boxMin, const Vec3& boxMax) {
    if (!tracking_)
        return;
    current_.boxMin = boxMin;
    current_.boxMax = boxMax;
}

// Keeps only complete records: a valid handle, two axes of some length and a box with some extent.
// A box that is flat in one direction still passes, as the length of its diagonal is measured.
void CXIfcExporter::CommitElementRecord() {
    if (!tracking_ || !currentValid_)
        return;
    // An incomplete record is not discarded. It remains the current one, so the missing parts can
    // still be set and the commit repeated.
    if (!current_.handle.IsValid() || current_.axis.Length() <= kRecordTolerance ||
        current_.refDirection.Length() <= kRecordTolerance ||
        (current_.boxMax - current_.boxMin).Length() <= kRecordTolerance)
        return;
    records_.Push(current_);
    // Clearing the flag keeps a second commit from storing the same element twice.
    currentValid_ = 0;
}

bool CXIfcExporter::GetElementRecord(int32_t index, CXElementRecord* out) const {
    if (!out || index < 0 || index >= records_.GetCount())
        return false;
    *out = records_.At(index);
    return true;
}

namespace {

bool NearVector(const Vec3& a, const Vec3& b) { return (a - b).Length() <= kRecordTolerance; }

// An axis placement read as origin, axis and reference direction, with the defaults of an unset part.
void ReadPlacement(const IfcAxis2Placement& placement, Vec3* origin, Vec3* axis, Vec3* ref) {
    *origin = geo::kOrigin;
    *axis = geo::kZAxis;
    *ref = geo::kXAxis;
    // The defaults are set beforehand, so a placement of neither kind, or one with unset
    // directions, reads as unturned. The two-dimensional kind leaves the axis at Z.
    if (placement.IsIfcAxis2Placement3D()) {
        IfcAxis2Placement3D_Hnd p = placement.AsIfcAxis2Placement3D();
        *origin = ReadPoint(p.GetLocation());
        ReadDirection(p.GetAxis(), axis);
        ReadDirection(p.GetRefDirection(), ref);
    } else if (placement.IsIfcAxis2Placement2D()) {
        IfcAxis2Placement2D_Hnd p = placement.AsIfcAxis2Placement2D();
        *origin = ReadPoint(p.GetLocation());
        ReadDirection(p.GetRefDirection(), ref);
    }
}

double ScaleOr(const IfcReal& value, double fallback) { return value.IsSet() == kIfcTrue ? value.GetReal() : fallback; }

// Whether a mapped item places its source as it stands: the map's origin and the item's target (when given) are
// the identity, within the record tolerance of host lengths.
bool IsIdentityMapping(const IfcMappedItem_Hnd& item, double lengthFactor) {
    IfcRepresentationMap_Hnd map = item.GetMappingSource();
    Vec3 origin, axis, ref;
    ReadPlacement(map.IsValid() ? map.GetMappingOrigin() : IfcAxis2Placement(), &origin, &axis, &ref);
    // The map's origin is brought to host lengths before it is held against the tolerance. A
    // factor of zero skips the division.
    if (lengthFactor != 0.0)
        origin = origin * (1.0 / lengthFactor);
    if (!NearVector(axis, geo::kZAxis) || !NearVector(ref, geo::kXAxis) || !NearVector(origin, geo::kOrigin))
        return false;
    IfcCartesianTransformationOperator_Hnd target = item.GetMappingTarget();
    if (!target.IsValid())
        return true;
    // Unset axes keep these defaults and an unset scale counts as 1, so a target that gives only
    // an origin is judged by that origin.
    Vec3 axis1 = geo::kXAxis, axis2 = geo::kYAxis, axis3 = geo::kZAxis;
    ReadDirection(target.GetAxis1(), &axis1);
    ReadDirection(target.GetAxis2(), &axis2);
    double scale = ScaleOr(target.GetScale(), 1.0);
    Vec3 scales(scale, scale, scale);
    if (IfcCartesianTransformationOperator3D_Hnd three = AsIfcCartesianTransformationOperator3D(target); three.IsValid())
        ReadDirection(three.GetAxis3(), &axis3);
    // The second and third scales fall back to the first: with a scale of 2 and nothing more, all
    // three are 2.
    if (IfcCartesianTransformationOperator3DnonUniform_Hnd non = AsIfcCartesianTransformationOperator3DnonUniform(target);
        non.IsValid())
        scales = Vec3(scale, ScaleOr(non.GetScale2(), scale), ScaleOr(non.GetScale3(), scale));
    Vec3 targetOrigin = ReadPoint(target.GetLocalOrigin());
    return NearVector(axis1, geo::kXAxis) && NearVector(axis2, geo::kYAxis) && NearVector(axis3, geo::kZAxis) &&
           NearVector(scales, Vec3(1, 1, 1)) && NearVector(targetOrigin, geo::kOrigin);
}

// Extrusions and clipping results are the two kinds counted as solids here; other items are
// ignored by the functions that count.
bool IsSolidItem(const IfcRepresentationItem_Hnd& item) {
    return IsIfcExtrudedAreaSolid(item) || IsIfcBooleanClippingResult(item);
}

// The extruded and clipped solids among the items of a mapped item's source.
int32_t MappedSolidCount(const IfcMappedItem_Hnd& item) {
    IfcRepresentationMap_Hnd map = item.GetMappingSource();
    IfcRepresentation_Hnd source = map.IsValid() ? map.GetMappedRepresentation() : IfcRepresentation_Hnd();
    // A mapped item without a source counts as holding no solids.
    if (!source.IsValid())
        return 0;
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items = source.GetItems();
    IfcTypedIterator<IfcRepresentationItem_Hnd> it(items);
    int32_t solids = 0;
    for (int32_t k = 0; k < items.GetMemberCount(); ++k, it.Next())
        solids += IsSolidItem(*it) ? 1 : 0;
    return solids;
}

} // namespace

// Answers true when the representation consists of a single mapped item that leaves its source in
// place. Several items, or one that moves, turns or scales, answer false, because the source could
// not stand in for the representation.
bool ResolveMappedRepresentation(const IfcRepresentation_Hnd& representation, double lengthFactor,
                                 IfcRepresentation_Hnd* source) {
    if (GetRepresentationTypeCode(representation) != kRepMapped)
        return false;
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items = representation.GetItems();
    if (items.GetMemberCount() != 1)
        return false;
    IfcMappedItem_Hnd item = AsIfcMappedItem(items.GetAt(0));
    if (!item.IsValid() || !IsIdentityMapping(item, lengthFactor))
        return false;
    IfcRepresentationMap_Hnd map = item.GetMappingSource();
    if (source && map.IsValid()) {
        IfcRepresentation_Hnd mapped = map.GetMappedRepresentation();
        // The source is filled in only if it is a shape representation, but the answer is true
        // either way. A caller that needs it has to check the handle as well, as
        // MappedSourceOrSelf does.
        if (IsIfcShapeRepresentation(mapped))
            *source = mapped;
    }
    return true;
}

// Lets callers treat a representation and its unmoved mapped source alike. Whatever cannot be
// resolved comes back unchanged, so the result is as valid as the argument.
IfcRepresentation_Hnd MappedSourceOrSelf(const IfcRepresentation_Hnd& representation, double lengthFactor) {
    IfcRepresentation_Hnd resolved;
    if (GetRepresentationTypeCode(representation) == kRepMapped &&
        ResolveMappedRepresentation(representation, lengthFactor, &resolved) && resolved.IsValid())
        return resolved;
    return representation;
}

// Answers whether the body is more than one extrusion or clipping can express. Representation
// types other than swept solid, mapped and clipping are answered false without looking at their
// items.
bool HasComplexSolidItems(const IfcRepresentation_Hnd& representation) {
    int32_t code = GetRepresentationTypeCode(representation);
    if (code != kRepSweptSolid && code != kRepMapped && code != kRepClipping)
        return false;
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items = representation.GetItems();
    IfcTypedIterator<IfcRepresentationItem_Hnd> it(items);
    int32_t counted = 0;
    for (int32_t k = 0; k < items.GetMemberCount(); ++k, it.Next()) {
        IfcRepresentationItem_Hnd item = *it;
        bool mapped = IsIfcMappedItem(item);
        if (!mapped && !IsSolidItem(item))
            continue;
        // Solids and mapped items are counted together, so one extrusion beside one mapped item is
        // already complex, whatever the mapped source holds. Items of other kinds were skipped
        // above and do not count.
        if (++counted > 1)
            return true;
        if (!mapped)
            continue;
        // A mapped body of several solids, or of solids that the item moves, turns or scales: a part of one
        // extrusion cannot carry it, nor can a part made for another item of the same source.
        const IfcMappedItem_Hnd mappedItem = AsIfcMappedItem(item);
        const int32_t solids = MappedSolidCount(mappedItem);
        // A single solid is acceptable only when the item leaves it in place. A source without
        // solids does not make the body complex by itself, though its item has been counted.
        if (solids > 1 || (solids == 1 && !IsIdentityMapping(mappedItem, CXAnyHandle::lengthFactor)))
            return true;
    }
    return false;
}
