#include "elements/objects/MemberImport.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/generated/entities/IfcProduct.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/objects/ElementImportSteps.h"
#include "elements/objects/ImportedGlobalIds.h"
#include "elements/objects/ObjectExtrudedParts.h"
#include "elements/objects/ObjectImport.h"
#include "geometry/CXExtruded.h"
#include "geometry/GeoVec.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/RepresentationReuse.h"
#include "geometry/ifc/ShapeConversion.h"
#include "import/CXIfcImporter.h"
#include "libparts/GenericScriptPart.h"
#include "shell/ElemTable.h"

#include <cmath>

namespace elements {

namespace {

constexpr int32_t kElemColumn = 2;
constexpr int32_t kElemBeam = 3;
constexpr int32_t kNodeColumn = 115;
constexpr int32_t kNodeBeam = 116;
constexpr double kAxisTolerance = 0.00001; // a sweep counts as vertical or horizontal within this
constexpr double kUpright = 1.5707963267948966; // the slant angle of an upright column

struct MemberImportKind {
    int32_t hostType;
    int32_t nodeType;
    const char* extrudedType; // the generated part of an extrusion
    const char* arbitraryType; // the generated part of other bodies
    const char* code;
    const char* fixedPart; // the profiled-extrusion part of the library that takes what the native element cannot
    bool beam;
};

const MemberImportKind kBeamImport{kElemBeam,          kNodeBeam, "IFCBEAM_STANDARD", "IFCBEAM_ARBITRARY", "BE",
                                   "Ifc2x2_BeamExtruded", true};
const MemberImportKind kColumnImport{kElemColumn,           kNodeColumn, "IFCCOLUMN_STANDARD", "IFCCOLUMN_ARBITRARY",
                                     "CL",                  "Ifc2x2_ColumnExtruded", false};

// The sweep of the extrusion in the coordinates its outline is given in.
Vec3 SweepOf(const geo::CXExtruded& e) {
    return e.GetSolidTran().TransformVector(geo::Normalized(e.direction)) * e.depth;
}

// The beam test of the extrusion, widened to the section the beam export writes: its profile's x axis runs up
// the section (a host beam's profile plane has the up direction as its x axis), its y axis across.
bool BeamAxisAccepted(geo::CXExtruded& e) {
    if (e.CheckBeamAxis())
        return true;
    Vec3 normal, x;
    if (!e.outer.GetRectangleParams(nullptr, nullptr, nullptr, &normal, &x))
        return false;
    const Vec3 y = geo::Normalized(geo::Cross(normal, x));
    return geo::Length(geo::Cross(geo::Normalized(x), Vec3(0, 0, 1))) <= kAxisTolerance &&
           std::fabs(y.z) <= kAxisTolerance && std::fabs(e.direction.y) < kAxisTolerance;
}

// The body of the member as a native element or an object; restored tells an object that came back as the
// host object of its extended properties, extruded a body read as an extrusion.
int32_t ImportMemberShape(const IfcAnyHandle& element, CXIfcImporter& importer, int32_t i, ElemTable& table,
                          const MemberImportKind& member, bool& restored, bool& extruded) {
    IfcProduct_Hnd product = AsIfcProduct(element);
    geo::CXProduct wrapped(product);
    geo::LocalTran t;
    if (!product.IsValid() || !wrapped.GetTransform(&t))
        return -1;
    if (!table.SetElemType(i, member.hostType, false))
        return -1;
    const int16_t defaultLayer = table.GetLayer(i);
    IfcRepresentation_Hnd body;
    if (!wrapped.FindBodyRepresentation(&body))
        return -1;
    int32_t code = GetRepresentationTypeCode(body);

    // Several solids, a solid mapped with a non-uniform scale, and every clipped beam: a script part that
    // rebuilds the whole body (the library's parts and the host's beam cut no body by half-spaces).
    if (HasComplexSolidItems(body) || (member.beam && code == exportctx::kRepClipping)) {
        extruded = code == exportctx::kRepSweptSolid || code == exportctx::kRepClipping;
        if (!libparts::WriteGenericScriptPart(geo::CXShapeRep(body), table, i, member.arbitraryType, member.code, t,
                                              nullptr))
            return -1;
        const bool placed = wrapped.PlaceInHost(table, i, true);
        table.SetLayer(i, defaultLayer);
        return placed ? 0 : -1;
    }
    if (code == exportctx::kRepMapped) {
        IfcRepresentation_Hnd resolved;
        if (ResolveMappedRepresentation(body, CXAnyHandle::lengthFactor, &resolved) && resolved.IsValid()) {
            body = resolved;
            code = GetRepresentationTypeCode(body);
        }
    }
    geo::CXShapeRep shape(body);

    int32_t answer = -1;
    if (code == exportctx::kRepSweptSolid || code == exportctx::kRepClipping) {
        extruded = true;
        geo::CXExtruded read;
        if (!geo::ReadIfc(read, body, t, true))
            return -1;
        bool native = false;
        if (member.beam) {
            if (code == exportctx::kRepSweptSolid && BeamAxisAccepted(read))
                native = NativeBeamFromExtrusion(read, table, i);
        } else if (read.IsVerticalSimpleColumn()) {
            native = NativeColumnFromExtrusion(read, table, i);
        }
        if (native) {
            // The half-spaces of a clipped body become the host element's cut planes, in its own axes.
            Vec3 origin, zAxis, xAxis;
            if (read.cutPlanes.HasCuts() && table.GetPlacementAxes(i, &origin, &zAxis, &xAxis, nullptr)) {
                origin.z += GetStoryLevel(table.GetStoryIndex(i));
                read.cutPlanes.ApplyToHostElement(table, i, geo::TranFromPlacement(origin, zAxis, xAxis));
            }
            return 0;
        }
        // What the native element cannot carry (another profile, a tilted axis) takes the library's fixed
        // profiled-extrusion part, which keeps the section and the IFC texts for the next export. A clipped body
        // keeps a part of its own: the library's fixed parts do not cut their bodies.
        if (!read.HasCutItems() && PlaceFixedExtrudedObject(read, table, i, member.fixedPart, importer)) {
            ImportNameAndDescription(table, i, element);
            return 0;
        }
        if (!MakeImportedObject(table, i))
            return -1;
        restored = RestoreFromExtendedProperties(element, table, i);
        if (restored || geo::ConvertToLibPart(shape, importer.mappableObjects, table, i, nullptr, t) ||
            geo::ConvertToObject(shape, table, i, member.extrudedType, member.code, t, importer.mappableObjects,
                                 nullptr))
            answer = 0;
        table.SetLayer(i, defaultLayer);
        if (answer == 0 && !table.SetPlacement(i, t.TransformVector(Vec3(0, 0, 1)), t.TransformVector(Vec3(1, 0, 0)),
                                               t.origin, false))
            answer = -1;
    } else if (code == exportctx::kRepSurfaceModel || code == exportctx::kRepBrep || code == exportctx::kRepMapped) {
        if (!MakeImportedObject(table, i))
            return -1;
        const geo::LocalTran turn = TurnOnly(t);
        restored = RestoreFromExtendedProperties(element, table, i);
        bool made = restored ||
                    (member.beam && geo::ConvertToLibPart(shape, importer.mappableObjects, table, i, nullptr, t));
        if (!made)
            made = geo::ConvertToObject(shape, table, i, member.arbitraryType, member.code, turn,
                                        importer.mappableObjects, nullptr);
        if (made && wrapped.PlaceInHost(table, i, true))
            answer = 0;
        table.SetLayer(i, defaultLayer);
    }
    return answer;
}

int32_t ImportMemberBody(const IfcAnyHandle& element, CXIfcImporter& importer, int32_t i, ElemTable& table,
                         const MemberImportKind& member) {
    bool restored = false, extruded = false;
    const int32_t answer = ImportMemberShape(element, importer, i, table, member, restored, extruded);
    if (answer == 0 && !restored) {
        ImportElementMaterial(element, table, i, extruded);
        ImportDraughting(element, importer, table, i);
    }
    return answer;
}

bool ImportMember(const IfcAnyHandle& element, CXIfcImporter& importer, const MemberImportKind& member) {
    ElemTable table(1);
    if (table.Count() < 1)
        return true;
    if (FindImportedElement(element, importer, table, 0)) {
        // Imported before: the element stays as it is and is only registered and given its node again.
        RegisterImportedElement(table, 0, element);
        AddImportedTreeNode(importer, table, 0, member.nodeType, element);
    } else if (ImportMemberBody(element, importer, 0, table, member) == 0) {
        const int16_t layer = importer.GetDefaultLayerOfType(member.hostType);
        if (layer > 0)
            table.SetLayer(0, layer);
        if (CreateImportedElement(table, 0, element, importer)) {
            if (const hostkit::HostGuid* guid = table.GetGuid(0))
                ImportElementRecesses(table.GetTypeId(0), *guid, importer, element);
            RegisterImportedElement(table, 0, element);
            ImportCommonPsets(element, table, 0);
            AddImportedTreeNode(importer, table, 0, member.nodeType, element);
        }
    }
    table.ReleaseRecord(0);
    return true;
}

} // namespace

bool NativeColumnFromExtrusion(const geo::CXExtruded& e, ElemTable& table, int32_t i) {
    if (table.GetTypeId(i) != kElemColumn || e.holes.GetCount() > 0 || e.components.GetCount() > 0)
        return false;
    const Vec3 sweep = SweepOf(e);
    if (std::fabs(sweep.x) > kAxisTolerance || std::fabs(sweep.y) > kAxisTolerance ||
        std::fabs(sweep.z) < kAxisTolerance)
        return false;
    geo::CurveEvaluator outline = e.outer;
    double width = 0, depth = 0, diameter = 0;
    Vec3 centre, normal, xAxis{1, 0, 0};
    bool circular = false;
    if (outline.GetRectangleParams(&width, &depth, &centre, &normal, &xAxis)) {
        circular = false;
    } else if (outline.GetCircleParams(&diameter, &centre)) {
        circular = true;
        width = depth = diameter;
    } else {
        return false;
    }
    const double bottom = sweep.z > 0 ? centre.z : centre.z + sweep.z;
    hostkit::HostColumn& c = table.GetHostElem(i)->column;
    c.position[0] = centre.x;
    c.position[1] = centre.y;
    c.angle = circular ? 0.0 : std::atan2(xAxis.y, xAxis.x);
    c.additionalRotation = 0;
    c.coreWidth = width;
    c.coreDepth = depth;
    c.height = std::fabs(sweep.z);
    c.slantAngle = kUpright;
    c.value[0] = circular ? 1 : 0;
    return table.SetPlacement(i, Vec3(0, 0, 1), Vec3(std::cos(c.angle), std::sin(c.angle), 0),
                              Vec3(centre.x, centre.y, bottom), false);
}

bool NativeBeamFromExtrusion(const geo::CXExtruded& e, ElemTable& table, int32_t i) {
    if (table.GetTypeId(i) != kElemBeam || e.holes.GetCount() > 0 || e.components.GetCount() > 0)
        return false;
    const Vec3 sweep = SweepOf(e);
    if (std::fabs(sweep.z) > kAxisTolerance || geo::Length(sweep) < kAxisTolerance)
        return false;
    geo::CurveEvaluator outline = e.outer;
    double first = 0, second = 0;
    Vec3 centre, normal, xAxis;
    if (!outline.GetRectangleParams(&first, &second, &centre, &normal, &xAxis))
        return false;
    const Vec3 yAxis = geo::Normalized(geo::Cross(normal, xAxis));
    double width = 0, height = 0;
    if (std::fabs(yAxis.z) > 1.0 - kAxisTolerance) {
        width = first;
        height = second;
    } else if (std::fabs(geo::Normalized(xAxis).z) > 1.0 - kAxisTolerance) {
        width = second;
        height = first;
    } else {
        return false;
    }
    // The host's beam line runs along the top of the section.
    const double top = centre.z + height / 2;
    hostkit::HostBeam& b = table.GetHostElem(i)->beam;
    b.begin[0] = centre.x;
    b.begin[1] = centre.y;
    b.end[0] = centre.x + sweep.x;
    b.end[1] = centre.y + sweep.y;
    b.width = width;
    b.height = height;
    b.verticalOffset = 0;
    b.slantAngle = 0;
    const Vec3 along = geo::Normalized(Vec3(sweep.x, sweep.y, 0));
    return table.SetPlacement(i, Vec3(0, 0, 1), along, Vec3(centre.x, centre.y, top), false);
}

int32_t ImportBeamBody(const IfcAnyHandle& beam, CXIfcImporter& importer, int32_t record, ElemTable& table) {
    return ImportMemberBody(beam, importer, record, table, kBeamImport);
}

int32_t ImportColumnBody(const IfcAnyHandle& column, CXIfcImporter& importer, int32_t record, ElemTable& table) {
    return ImportMemberBody(column, importer, record, table, kColumnImport);
}

bool ImportIfcBeam(const IfcAnyHandle& beam, CXIfcImporter& importer) {
    return ImportMember(beam, importer, kBeamImport);
}

bool ImportIfcColumn(const IfcAnyHandle& column, CXIfcImporter& importer) {
    return ImportMember(column, importer, kColumnImport);
}

} // namespace elements
