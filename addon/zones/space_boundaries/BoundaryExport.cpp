/*
 * Writes the faces of zones as IFC space boundaries. WriteVirtualBoundaries looks for faces of two
 * zones that name each other and overlap, gives each such pair one virtual element with a boundary
 * on either side, and marks both faces as written. WriteBoundaries then writes a boundary for the
 * faces without that mark, so for a given zone it has to run after the virtual pass, or shared
 * faces would go out twice. ZoneListsByIndex prepares a lookup that shortens the search for the
 * other zone. Both passes build their surfaces with CreateConnectionGeometry, in the placement of
 * the space concerned.
 */
#include "zones/space_boundaries/BoundaryExport.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcGuidRegistry.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcVirtualElement.h"
#include "foundation/Guid.h"
#include "geometry/CXFace3DOperations.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/FaceIfc.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "zones/space_boundaries/SpaceBoundaryConstants.h"

#include <cmath>

namespace spacebound {

namespace {

// File length units per metre of the host: the boundaries go out in the length unit the export's other
// placements use (millimetres by default), so that they stay where their spaces are in a metre or inch file.
double ExportLengthScale() { return GetUnitFactors().length; }

const Vec3 kUp(0, 0, 1);
const Vec3 kEast(1, 0, 0);

template <typename Enum>
Enum EnumValue(const char* text) {
    Enum value;
    value.SetFromText(text);
    return value;
}

// The IFC element exported for the face's bounding element; empty for a zone, no element, or an element that
// was not exported as an IfcElement.
IfcElement_Hnd BoundingElement(const CXBoundaryRec& record) {
    if (record.elemIndex == 0 || record.elemType == kTypeZone)
        return IfcElement_Hnd();
    // The element is found by its GUID among the registered instances of its type, so it must be
    // registered before the boundaries are written. If it is not found, the boundary goes out
    // without an element and as VIRTUAL.
    const hostkit::HostGuid guid = GetElemGuidByIndex(record.elemIndex, record.elemType);
    const IfcAnyHandle instance = TheGuidRegistry().FindRootInTable(record.elemType, guid);
    return instance.IsValid() && IsIfcElement(instance) ? AsIfcElement(instance) : IfcElement_Hnd();
}

// The range test comes first because a zone can have fewer records than faces.
bool NamesZone(const CXSpaceRelGeom& g, int32_t i) {
    return i < g.records.GetCount() && g.records.At(i).elemIndex != 0 && g.records.At(i).elemType == kTypeZone;
}

// True when face i of zone a and face k of zone b face each other within the limits and share some area (b's
// face projected onto a's). A corrupt face is reported with its zone and face.
bool FacesOverlap(CXSpaceRelGeom& a, int32_t i, CXSpaceRelGeom& b, int32_t k, double cosLimit,
                  double distance1, double distance2) {
    geo::CXFace3D* faceA = nullptr;
    geo::CXFace3D* faceB = nullptr;
    if (!a.GetFace(i, &faceA) || !b.GetFace(k, &faceB))
        return false;
    const int32_t typeA = static_cast<int32_t>(a.elemType), indexA = static_cast<int32_t>(a.elemIndex);
    const int32_t typeB = static_cast<int32_t>(b.elemType), indexB = static_cast<int32_t>(b.elemIndex);
    // Sorts out pairs that cannot match before the operations object is built. PairChecked tells
    // its constructor that this was done for the same two faces, so this test must stay in front
    // of it.
    if (geo::CXFace3DOperations::FindsNothing(*faceA, *faceB, cosLimit, distance1, distance2, typeA, indexA,
                                              i, typeB, indexB, k))
        return false;
    geo::CXFace3DOperations ops(geo::CXFace3DOperations::PairChecked{}, *faceA, *faceB, typeA, indexA, i,
                                typeB, indexB, k);
    CXPieceList covered;
    // An intersection that succeeds but yields no piece counts as no overlap.
    return ops.ready && ops.Intersect(covered) && covered.GetCount() > 0;
}

} // namespace

IfcRelSpaceBoundary_Hnd CreateRelSpaceBoundary(CXIfcExporter& context, const IfcSpace_Hnd& space,
                                               const IfcElement_Hnd& element,
                                               const IfcConnectionGeometry_Hnd& geometry, bool internal) {
    if (!space.IsValid())
        return IfcRelSpaceBoundary_Hnd();
    // Only a real element makes the boundary physical; with no element, or with the virtual one
    // between two zones, it is VIRTUAL.
    const bool physical = element.IsValid() && !IsIfcVirtualElement(element);
    char globalId[kGlobalIdSize];
    return CreateIfcRelSpaceBoundary(
        context.Factory(), IfcGloballyUniqueId(NewGlobalIdText(globalId)),
        context.GetOwnerHistory(), IfcLabel(kBoundaryName), IfcText(), space, element, geometry,
        EnumValue<IfcPhysicalOrVirtualEnum>(physical ? "PHYSICAL" : "VIRTUAL"),
        EnumValue<IfcInternalOrExternalEnum>(internal ? "INTERNAL" : "EXTERNAL"));
}

IfcElement_Hnd CreateVirtualElement(CXIfcExporter& context, const geo::LocalTran& placement,
                                    const IfcAnyHandle& relativeTo) {
    char globalId[kGlobalIdSize];
    NewGlobalIdText(globalId);
    // The placement is relative to relativeTo, so the caller must give it in that object's
    // coordinates and not in the model's.
    IfcLocalPlacement_Hnd local = context.CreateElementPlacement(relativeTo, placement, ExportLengthScale());
    return CreateIfcVirtualElement(context.Factory(),
                                   IfcGloballyUniqueId(globalId),
                                   context.GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(), local,
                                   IfcProductRepresentation_Hnd(), IfcIdentifier());
}

bool CreateConnectionGeometry(CXSpaceRelGeom& zone, CXIfcExporter& context, int32_t face,
                              const geo::LocalTran& spacePlacement, IfcConnectionSurfaceGeometry_Hnd* out) {
    geo::CXFace3D* f = nullptr;
    if (!out || !zone.GetFace(face, &f))
        return false;
    IfcCurveBoundedPlane_Hnd surface;
    if (!geo::WriteIfcCurveBoundedPlane(*f, context, spacePlacement, ExportLengthScale(), surface) ||
        !surface.IsValid())
        return false;
    *out = CreateIfcConnectionSurfaceGeometry(context.Factory(), surface, IfcSurface_Hnd());
    return out->IsValid();
}

bool WriteBoundaries(CXSpaceRelGeom& zone, CXIfcExporter& context, const geo::LocalTran& spacePlacement,
                     const IfcSpace_Hnd& space) {
    for (int32_t i = 0; i < zone.GetFaceCount(); ++i) {
        // A face beyond the end of the records is given a default record, which keeps At within
        // its range.
        const CXBoundaryRec record = i < zone.records.GetCount() ? zone.records.At(i) : CXBoundaryRec{};
        // Set by WriteVirtualBoundaries for faces whose boundary already exists.
        if (record.written)
            continue;
        const IfcElement_Hnd element = BoundingElement(record);
        IfcConnectionSurfaceGeometry_Hnd geometry;
        // A face without a usable surface is left out, and the remaining faces are still written.
        if (!CreateConnectionGeometry(zone, context, i, spacePlacement, &geometry))
            continue;
        CreateRelSpaceBoundary(context, space, element, geometry, record.state == kStateInternal);
    }
    return true;
}

// Maps a zone's element index to its positions in zoneLists. If list 3 begins with table position
// 7 and box 7 has index 42, then 42 leads to 3. The positions rise, as b counts upwards, so a
// search through the map meets the zones in the same order as a search through all lists.
CXZoneListsByIndex ZoneListsByIndex(const CXElemBoxList& boxes, const CXSpaceRelGeomTable& table,
                                    CXIndexListTable& zoneLists) {
    CXZoneListsByIndex byIndex;
    for (int32_t b = 0; b < zoneLists.GetCount(); ++b) {
        if (zoneLists.At(b).GetCount() == 0)
            continue;
        // A list's first entry is the position of its zone, valid for both the table and the
        // boxes; empty lists and positions outside either one are passed over.
        const int32_t tb = zoneLists.At(b).At(0);
        if (tb >= 0 && tb < table.GetCount() && tb < boxes.GetCount())
            byIndex[boxes.At(tb).index].push_back(b);
    }
    return byIndex;
}

// Here a and b are positions in zoneLists and also select the space records, while ta and tb are
// positions in the table and the boxes. False means a bad a or a failed lookup; pairs written
// before that stay in the model.
bool WriteVirtualBoundaries(CXIfcExporter& context, const CXElemBoxList& boxes, CXSpaceRelGeomTable& table,
                            CXIndexListTable& zoneLists, int32_t a, double spaceTolerance,
                            const CXZoneListsByIndex* byIndex) {
    const int32_t n = zoneLists.GetCount();
    if (a < 0 || a >= n || zoneLists.At(a).GetCount() == 0)
        return false;
    const int32_t ta = zoneLists.At(a).At(0);
    if (ta < 0 || ta >= table.GetCount() || ta >= boxes.GetCount())
        return false;
    CXSpaceRelGeom& zoneA = table.At(ta);
    const double cosLimit = std::cos(zoneA.angle);
    std::vector<int32_t> later;
    for (int32_t i = 0; i < zoneA.GetFaceCount(); ++i) {
        if (!NamesZone(zoneA, i))
            continue;
        // The later zones the face may name: those of its zone's index, or all of them.
        later.clear();
        // Taking only zones after a handles each pair once: zones 2 and 5 meet when a is 2, and
        // are not paired again when a is 5. The caller therefore has to go through all values of a
        // to cover all pairs.
        if (byIndex) {
            if (auto found = byIndex->find(zoneA.records.At(i).elemIndex); found != byIndex->end())
                for (int32_t b : found->second)
                    if (b > a && b < n)
                        later.push_back(b);
        } else {
            for (int32_t b = a + 1; b < n; ++b)
                later.push_back(b);
        }
        for (int32_t b : later) {
            if (zoneLists.At(b).GetCount() == 0)
                continue;
            const int32_t tb = zoneLists.At(b).At(0);
            if (tb < 0 || tb >= table.GetCount() || tb >= boxes.GetCount())
                continue;
            CXSpaceRelGeom& zoneB = table.At(tb);
            // The naming must be mutual: face i has to name zone B here, and face k has to name
            // zone A in the loop below.
            if (zoneA.records.At(i).elemIndex != boxes.At(tb).index)
                continue;
            for (int32_t k = 0; k < zoneB.GetFaceCount(); ++k) {
                if (!NamesZone(zoneB, k) || zoneB.records.At(k).elemIndex != boxes.At(ta).index)
                    continue;
                geo::CXFace3D* faceA = nullptr;
                geo::CXFace3D* faceB = nullptr;
                if (!zoneA.GetFace(i, &faceA) || !zoneB.GetFace(k, &faceB))
                    return false;
                if (!FacesOverlap(zoneA, i, zoneB, k, cosLimit, spaceTolerance, zoneA.distance2))
                    continue;
                CXSpaceRec recordA, recordB;
                if (!context.GetSpaceRecord(a, &recordA) || !context.GetSpaceRecord(b, &recordB))
                    return false;
                IfcConnectionSurfaceGeometry_Hnd geometryA, geometryB;
                // Both surfaces are made before the virtual element, each in its own space's
                // placement, so a failure on one side leaves no element with only half of its
                // boundaries.
                if (!CreateConnectionGeometry(zoneA, context, i, recordA.tran, &geometryA) ||
                    !CreateConnectionGeometry(zoneB, context, k, recordB.tran, &geometryB))
                    continue;
                Vec3 f, g, h, m;
                faceA->GetBoxCorners(f, g, nullptr);
                faceB->GetBoxCorners(h, m, nullptr);
                // The average of both faces' box corners lies midway between them. Corners (0, 0,
                // 0) and (4, 0, 3) on one side and (0, 0.2, 0) and (4, 0.2, 3) on the other give
                // (2, 0.1, 1.5).
                const Vec3 middle = (f + g + h + m) * 0.25;
                // Placed in A's space, as its boundary is: the spaces stand where the site was moved to (by the
                // project offset), which the model's coordinates do not hold.
                geo::LocalTran spaceTran = recordA.tran;
                Vec3 origin, up, east;
                spaceTran.InverseTransformPoint(middle, &origin);
                // Directions go through the vector transform, since only the origin may be shifted
                // by the placement.
                spaceTran.InverseTransformVector(kUp, &up);
                spaceTran.InverseTransformVector(kEast, &east);
                const IfcElement_Hnd element =
                    CreateVirtualElement(context, geo::TranFromPlacement(origin, up, east), recordA.space);
                // Both boundaries refer to the same virtual element, which is what links the two
                // spaces.
                CreateRelSpaceBoundary(context, recordA.space, element, geometryA, true);
                CreateRelSpaceBoundary(context, recordB.space, element, geometryB, true);
                // Keeps WriteBoundaries from writing these faces again. The loops go on after a
                // match, so a face that overlaps several others gets a virtual element for each.
                zoneA.SetWritten(i, true);
                zoneB.SetWritten(k, true);
            }
        }
    }
    return true;
}

} // namespace spacebound
