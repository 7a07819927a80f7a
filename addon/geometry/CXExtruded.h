// CXExtruded: the kernel's swept solid. A planar profile (outer contour, hole contours and, for a composite
// profile, component contours) is swept along a direction for a depth, placed by three local systems and
// clipped by cut planes. CXProfile and CXCutVectorList are the lists of its contours and hole vectors.
//
// Notation: the object local system places the element relative to its parent (the story); the extrusion
// local system places the solid in the object (origin, axis = its z, reference direction = its x, all in
// object coordinates); the profile placement places the profile in the profile plane. The solid spans local z
// from startOffset to startOffset + depth along `direction` (extrusion-system coordinates). Each hole is cut
// out along its own vector: holes and holeVectors have the same count whenever an extrusion is compared or
// written.
#pragma once

#include "foundation/CXString.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ChainList.h"
#include "geometry/CurveEvaluator.h"
#include "geometry/CutParams.h"
#include "geometry/Transforms.h"
#include "hostkit/Elements.h"

#include <cmath>
#include <cstdint>
#include <string>

class ElemTable;
enum class RecordIndex : int32_t;
class CXIfcExporter;
class CXIfcImporter;
class IfcShapeRepresentation_Hnd;
class IfcSolidModel_Hnd;
class IfcRepresentationItem_Hnd;
class IfcHalfSpaceSolid_Hnd;
class IfcElement_Hnd;
class IfcMaterial_Hnd;
class IfcMaterialLayerSetUsage_Hnd;
template <class T>
class IfcTypedAggregate;

namespace geo {

struct ExtrudedSolidParams;

class SolidOperationCollector;

class CXProfile : public ChainList<CurveEvaluator> {
public:
    CXProfile() = default;
    explicit CXProfile(const CurveEvaluator& contour) : ChainList(contour) {}
    CurveEvaluator& GetContour(int32_t i) { return Get(i); }
    const CurveEvaluator& GetContour(int32_t i) const { return Get(i); }
    bool AddContour(const CurveEvaluator& contour) { return Add(contour); }
};

class CXCutVectorList : public ChainList<Vec3> {
public:
    CXCutVectorList() = default;
    explicit CXCutVectorList(const Vec3& v) : ChainList(v) {}
    const Vec3& GetVector(int32_t i) const { return Get(i); }
    bool AddVector(const Vec3& v) { return Add(v); }
};

class CXExtruded : public CXAnyHandle {
public:
    CXExtruded();
    // A copy made as by assignment onto a new extrusion.
    CXExtruded(const CXExtruded& other);
    // Copies everything but the extrusion local system, the profile placement, the valid flag and the
    // composite components, which stay as they were.
    CXExtruded& operator=(const CXExtruded& other);
    ~CXExtruded() override = default;

    bool GetStatusFlag() const { return valid; }
    bool SetStatusFlag(bool value) { return valid = value; }
    void SetSlabMode(bool on) { slabMode = on; }
    bool IsSlabMode() const { return slabMode; }
    LocalTran GetLocalTran() const { return objectTran; }
    CXString GetGuidText() const { return guidText; }
    bool HasCutItems() const { return cutPlanes.GetCapacity() > 0; }
    // 18 for a composite profile, else the outer contour's profile kind.
    int32_t GetProfileKind() const;

    // ---- Built from host elements ----
    // The extrusion of record i's element (its contours, frame, cut planes and solid element operations);
    // answers and stores the valid flag. The operators applied are reported to collector when one is given.
    bool FromElement(ElemTable& table, RecordIndex i, SolidOperationCollector* collector = nullptr);
    // Objects never described as extrusions: stores the GUID text and answers false.
    bool FromGenericObject(ElemTable& table, RecordIndex i);
    // The pieces the wall export has computed; the valid flag stays as it was.
    bool FromWall(const LocalTran& objectSystem, const LocalTran& extrusionSystem, const CurveEvaluator& contour,
                  double height, const CXCutParams& cuts);
    // The 0.1-thick extrusion of a clipping opening: the boundary projected onto the cut plane in the system
    // tran and grown by 0.05. False for a plane vertical in tran; below tells whether its normal points down.
    bool FromClippedOpening(const LocalTran& tran, const CurveEvaluator& boundary, const CutParams& plane,
                            bool* below);

    // ---- Queries ----
    Vec3 GetGlobalAxis() const { return objectTran.TransformVector(axis); }
    Vec3 TransformVector(const Vec3& v) const { return objectTran.TransformVector(v); }
    double GetVerticalHeight() const;
    // A slab's or roof's thickness as the host measures it, upright: its thickness across its profile plane
    // (GetVerticalHeight) over the cosine of the plane's slope; across the plane for a plane within kGeomEps of
    // the vertical.
    double GetUprightThickness() const;
    double GetOriginOffsetAlong(const Vec3& v) const;
    bool IsDirectionParallel(const Vec3& v) const;
    bool GetProfileNormal(Vec3& out) const;
    bool IsProfileNormalParallel(const Vec3& v) const;
    // The rectangle and circle tests may settle the outer contour's kind (through the profile accessors).
    bool IsRectangle();
    bool IsCircle();
    bool IsVerticalSimpleColumn();
    bool CheckBeamAxis();
    // The box in object coordinates; false for null outputs or an empty outer contour.
    bool GetBoundingBox(Vec3* minimum, Vec3* size) const;
    // The box of hole i in object coordinates, from the extrusion's origin up by the depth; false for null
    // outputs or no such hole.
    bool GetHoleBox(int32_t i, Vec3* minimum, Vec3* size) const;
    // Whether a point (parent coordinates) lies in the solid: from the bottom face up to just below the top.
    bool TestPoint(const Vec3& point, double tolerance);
    // The box (parent coordinates) that holds every point TestPoint accepts with this tolerance; false for an
    // empty outer contour.
    bool GetTestBox(double tolerance, Vec3* minimum, Vec3* maximum) const;
    // Appends the plan outline of the body to out (expected empty); false only without a profile normal.
    bool GetFootprint(CurveEvaluator& out) const;
    // 1 same shape and placement, 2 same shape placed elsewhere (relative, when given, carries this
    // extrusion onto other), 3 different.
    int32_t Compare(const CXExtruded& other, LocalTran* relative) const;
    // The object local system composed with the extrusion system.
    LocalTran GetSolidTran() const;

    // ---- Changes ----
    void PlaceProfiles();
    void InverseTransformContours(const LocalTran& tran);
    bool SetSectFill(ElemTable& table, RecordIndex i, int16_t fill);
    // ---- Written to IFC (the IFC-facing library) ----
    // The profile definition and the swept solid of the parameters; false when no profile could be written.
    bool WriteIfcExtrudedAreaSolid(CXIfcExporter& exporter, IfcSolidModel_Hnd& solid,
                                   const ExtrudedSolidParams& params) const;
    bool WriteIfcRevolvedAreaSolid(CXIfcExporter& exporter, IfcSolidModel_Hnd& solid,
                                   const ExtrudedSolidParams& params) const;
    // Wraps the solid in one DIFFERENCE clipping per half-space; true when a clipping was made.
    bool WriteIfcClippings(CXIfcExporter& exporter, const IfcSolidModel_Hnd& solid,
                           const IfcTypedAggregate<IfcHalfSpaceSolid_Hnd>* halfSpaces,
                           IfcRepresentationItem_Hnd* result) const;
    // Solid, clippings and shape representation into params.result (empty when the solid failed).
    bool WriteIfcSolidWithCuts(CXIfcExporter& exporter, int32_t contextKind, ExtrudedSolidParams& params) const;
    bool WriteIfcRevolvedSolidWithCuts(CXIfcExporter& exporter, int32_t contextKind, ExtrudedSolidParams& params) const;
    // The "Body" representation of a beam, column, slab, roof, zone or object, with the object local system
    // and the offset (0, 0, start offset) for the element's placement.
    bool WriteBodyRep(CXIfcExporter& exporter, bool recognise, IfcShapeRepresentation_Hnd& representation,
                      LocalTran& objectSystem, Vec3& offset) const;
    // The same "Body" shared within the export run: the first extrusion of its kind writes it, every later one
    // whose solid the key finds equal in its own axes maps it by an IfcMappedItem of one IfcRepresentationMap
    // at the origin (an extrusion with cut planes or a composite profile is written each time).
    bool WriteSharedBodyRep(CXIfcExporter& exporter, bool recognise, IfcShapeRepresentation_Hnd& representation,
                            LocalTran& objectSystem, Vec3& offset) const;
    // The key of the body the writers above give this extrusion: the bytes of everything the solid is made of
    // (profile, holes, position, direction, depth, the run's length factor); false, key empty, for an
    // extrusion that is written each time.
    bool SharedBodyKey(bool recognise, std::string& key) const;
    // The "Body" of a curved wall as a solid revolved about the arc's centre; the revolution starts reachBefore
    // (metres along the arc) before the wall's start and runs reachAfter past its end, for cut planes to clip.
    bool WriteWallBodyRep(CXIfcExporter& exporter, bool recognise, const Vec3& wallStart, const Vec3& wallEnd,
                          double arcAngle, IfcShapeRepresentation_Hnd& representation, LocalTran& objectSystem,
                          Vec3& offset, double reachBefore = 0, double reachAfter = 0) const;
    // One opening element voiding the element per hole of a slab or roof; false without holes.
    bool WriteIfcHoleOpenings(CXIfcExporter& exporter, const IfcElement_Hnd& element) const;
    IfcMaterialLayerSetUsage_Hnd WriteIfcSlabMaterial(CXIfcExporter& exporter) const;
    IfcMaterial_Hnd GetMaterial(CXIfcExporter& exporter) const;

    // Import: the regions this extrusion's cut planes take away become opening objects that subtract them from
    // the element of the type and GUID (the clipping-opening maker of the wall converters, installed at load;
    // false while none is). With boundedOnly, only cuts with a boundary polygon count.
    bool AddOpeningClippings(int32_t elemType, const hostkit::HostGuid& guid, CXIfcImporter* importer,
                             bool boundedOnly) const;

    // Appends the ends of the hole cut polygons of a library-part script ("\n" and "\nCUTEND" per hole);
    // false without a text, true with nothing appended without holes.
    bool WriteCutPolygonEnd(CXString* script) const { return WriteCutPolygonEnd(script, holes.GetCount()); }
    // The same ends for a script that cuts count polygons: the library-part writers cut only the holes that
    // cannot go into the profile's rows.
    static bool WriteCutPolygonEnd(CXString* script, int32_t count);

    LocalTran objectTran;
    LocalTran extrusionTran;
    LocalTran profileTran;
    CurveEvaluator outer;
    CurveEvaluator profileShape;
    double depth = 0;
    double startOffset = 0;
    Vec3 axis{0, 0, 1};
    Vec3 direction{0, 0, 1};
    Vec3 refDirection{1, 0, 0};
    Vec3 origin{0, 0, 0};
    bool valid = false;
    int16_t fillIndex = 0;
    bool slabMode = false;
    CXProfile holes;
    CXProfile components;
    CXCutVectorList holeVectors;
    CXCutParams cutPlanes;
    bool extentValid = false;
    Vec3 extentMin{0, 0, 0};
    Vec3 extentMax{0, 0, 0};
    CXString guidText;
};

// A placement with the clipping half-spaces that go with it (the importer keeps one per clipped product).
struct ClippedPlacement {
    LocalTran tran;
    CXCutParams cuts;
};

// Fills cuts with the cut items of record i's element, each limited to the element's contour (a beam's to its
// section); false only without a list.
bool ReadElementCutPlanes(ElemTable& table, RecordIndex i, CXCutParams* cuts, const CurveEvaluator* contour);

// The library-part subtype of objects that are never described as extrusions.
inline constexpr const char* kGenericObjectSubtype =
    "{EB1BB8CE-65D7-4940-AB1F-E57BC9BFE963}-{00000000-0000-0000-0000-000000000000}";

// Each coordinate of a differs from that of b by less than tolerance.
inline bool IsNear(const Vec3& a, const Vec3& b, double tolerance) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

// The text of a real number in the text class's formatting.
void SetRealText(CXString& text, double value);

} // namespace geo
