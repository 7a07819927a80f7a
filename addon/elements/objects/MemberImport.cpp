#include "elements/objects/MemberImport.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/generated/entities/IfcProduct.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/objects/ElementImportSteps.h"
#include "elements/objects/ImportedGlobalIds.h"
#include "elements/objects/ObjectExtrudedParts.h"
#include "elements/objects/ObjectImport.h"
#include "elements/openings/OpeningImportSteps.h"
#include "geometry/CXExtruded.h"
#include "geometry/GeoVec.h"
#include "geometry/VectorImage.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/RepresentationReuse.h"
#include "geometry/ifc/ShapeConversion.h"
#include "import/CXIfcImporter.h"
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

// The beam test of the extrusion, widened to every rectangle standing upright: its profile's x axis running up
// the section (as the beam export writes it: a host beam's profile plane has the up direction as its x axis) and
// its y axis across, or the other way round. Whether the sweep leaves the section without a sideways part, level
// or rising, is the native beam's own test.
bool BeamAxisAccepted(geo::CXExtruded& e) {
    if (e.CheckBeamAxis())
        return true;
    Vec3 normal, x;
    if (!e.outer.GetRectangleParams(nullptr, nullptr, nullptr, &normal, &x))
        return false;
    const Vec3 up(0, 0, 1);
    const Vec3 y = geo::Normalized(geo::Cross(normal, x));
    return (geo::Length(geo::Cross(geo::Normalized(x), up)) <= kAxisTolerance && std::fabs(y.z) <= kAxisTolerance) ||
           (geo::Length(geo::Cross(y, up)) <= kAxisTolerance && std::fabs(geo::Normalized(x).z) <= kAxisTolerance);
}

// The body of the member as a native element or an object; restored tells an object that came back as the
// host object of its extended properties, extruded a body read as an extrusion.
int32_t ImportMemberShape(const IfcAnyHandle& element, CXIfcImporter& importer, RecordIndex i, ElemTable& table,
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
    // A map that its item only moves and turns: the member is the map's own solid where the item puts it, read
    // with the product's transform and the item's move, so that it can still be the host member it stands for
    // (a part that rebuilds the whole body is left for maps of several solids or of a scale).
    IfcRepresentation_Hnd mappedSolid;
    geo::LocalTran mapping;
    if (geo::ResolveRigidMapping(body, &mappedSolid, &mapping)) {
        body = mappedSolid;
        t.Multiply(t, mapping);
    }
    int32_t code = GetRepresentationTypeCode(body);
    // A generated part carries the member's root type with its Name, Description, ObjectType and Tag, which the
    // export writes again.
    const openings::ImportedRootType root(element, importer);

    // Several solids, a solid mapped with a scale, and every clipped beam: a script part that
    // rebuilds the whole body (the library's parts and the host's beam cut no body by half-spaces).
    if (HasComplexSolidItems(body) || (member.beam && code == exportctx::kRepClipping)) {
        extruded = code == exportctx::kRepSweptSolid || code == exportctx::kRepClipping;
        const bool placed =
            PlaceGenericScriptPart(wrapped, body, table, i, member.arbitraryType, member.code, t, root.Params());
        table.SetLayer(i, defaultLayer);
        return placed ? 0 : -1;
    }
    body = MappedSourceOrSelf(body, CXAnyHandle::lengthFactor);
    code = GetRepresentationTypeCode(body);
    geo::CXShapeRep shape(body);

    int32_t answer = -1;
    if (code == exportctx::kRepSweptSolid || code == exportctx::kRepClipping) {
        extruded = true;
        geo::CXExtruded read;
        if (!geo::ReadIfc(read, body, t, true))
            return -1;
        bool native = false;
        const int32_t profileKind = read.GetProfileKind(); // before the tests settle a rectangle's kind
        if (member.beam) {
            if (code == exportctx::kRepSweptSolid && BeamAxisAccepted(read))
                native = NativeBeamFromExtrusion(read, table, i, MemberSections::StandardOnly);
        } else if (read.IsVerticalSimpleColumn()) {
            native = NativeColumnFromExtrusion(read, table, i, MemberSections::StandardOnly);
        }
        // Another outline of an arbitrary profile becomes the element's own section, and so does a beam's
        // rectangle that rises or falls; a clipped body of such an outline keeps a part.
        if (!native && (profileKind == geo::kProfileArbitrary || profileKind == geo::kProfileTransformed ||
                        (member.beam && std::fabs(SweepOf(read).z) > kAxisTolerance)) &&
            !read.HasCutItems())
            native = member.beam ? NativeBeamFromExtrusion(read, table, i, MemberSections::AnyWithoutHoles)
                                 : NativeColumnFromExtrusion(read, table, i, MemberSections::AnyWithoutHoles);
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
        if (restored || geo::ConvertToLibPart(shape, importer.mappableObjects, table, i, root.Ref(), t) ||
            geo::ConvertToObject(shape, table, i, member.extrudedType, member.code, t, importer.mappableObjects,
                                 root.Ref()))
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
                    (member.beam && geo::ConvertToLibPart(shape, importer.mappableObjects, table, i, root.Ref(), t));
        if (!made)
            made = geo::ConvertToObject(shape, table, i, member.arbitraryType, member.code, turn,
                                        importer.mappableObjects, root.Ref());
        if (made && wrapped.PlaceInHost(table, i, true))
            answer = 0;
        table.SetLayer(i, defaultLayer);
    }
    return answer;
}

int32_t ImportMemberBody(const IfcAnyHandle& element, CXIfcImporter& importer, RecordIndex i, ElemTable& table,
                         const MemberImportKind& member) {
    bool restored = false, extruded = false;
    const int32_t answer = ImportMemberShape(element, importer, i, table, member, restored, extruded);
    if (answer != 0)
        return answer;
    // The layer of the host's default member, also for an object; the layer its file names replaces it.
    const int16_t layer = importer.GetDefaultLayerOfType(member.hostType);
    if (layer > 0)
        table.SetLayer(i, layer);
    if (!restored) {
        ImportElementMaterial(element, table, i, extruded);
        ImportDraughting(element, importer, table, i);
    }
    return answer;
}

bool ImportMember(const IfcAnyHandle& element, CXIfcImporter& importer, const MemberImportKind& member) {
    ElemTable table(1);
    if (table.Count() < 1)
        return true;
    if (FindImportedElement(element, importer, table, kFirstRecord)) {
        // Imported before: the element stays as it is and is only registered and given its node again.
        RegisterImportedElement(table, kFirstRecord, element);
        AddImportedTreeNode(importer, table, kFirstRecord, member.nodeType, element);
    } else if (ImportMemberBody(element, importer, kFirstRecord, table, member) == 0) {
        if (CreateImportedElement(table, kFirstRecord, element, importer)) {
            if (const hostkit::HostGuid* guid = table.GetGuid(kFirstRecord))
                ImportElementRecesses(table.GetTypeId(kFirstRecord), *guid, importer, element);
            RegisterImportedElement(table, kFirstRecord, element);
            ImportCommonPsets(element, table, kFirstRecord);
            AddImportedTreeNode(importer, table, kFirstRecord, member.nodeType, element);
        }
    } else {
        NoteBodyNotConverted(element, importer);
    }
    table.ReleaseRecord(kFirstRecord);
    return true;
}

} // namespace

namespace {

constexpr int16_t kDrawnSectionFill = 11; // the fill of a section drawing's polygon

// The profile of the extrusion drawn in a plane of the element: its points brought into the frame's x and y,
// its arcs turned with the frame, as a host vector image of one filled polygon (null when none can be made);
// minimum and size receive the drawing's extent. The caller owns the image.
hostkit::HostHandle SectionDrawing(const geo::CXExtruded& e, geo::LocalTran frame, int16_t pen, Vec3* minimum,
                                   Vec3* size) {
    const geo::LocalTran solid = e.GetSolidTran();
    const geo::CurveEvaluator& profile = e.profileShape;
    geo::CurveEvaluator drawn(geo::kCurveOpen, profile.Scale);
    // Offsets from the frame's origin, not model points, so that a profile's coordinates come through turns
    // by quarter turns exactly, untouched by the rounding of the element's distance from the origin.
    const Vec3 shift = solid.origin - frame.origin;
    for (int32_t k = 0; k < profile.Points.GetCount(); ++k) {
        Vec3 p;
        if (!frame.InverseTransformVector(solid.TransformVector(profile.Points.At(k)) + shift, &p))
            return nullptr;
        drawn.AddPoint(Vec3(p.x, p.y, 0));
    }
    // An arc's sweep is counted about the profile's normal; the drawing looks at the profile from one side.
    const bool turned = geo::Dot(solid.TransformVector(Vec3(0, 0, 1)), frame.TransformVector(Vec3(0, 0, 1))) < 0;
    for (int32_t k = 0; k < profile.Arcs.GetCount(); ++k) {
        geo::CurveArc arc = profile.Arcs.At(k);
        if (turned)
            arc.Angle = -arc.Angle;
        drawn.AddArc(arc);
    }
    if (!drawn.GetExtent(minimum, size))
        return nullptr;
    CXPagedArray<geo::CurveEvaluator> contours;
    contours.Push(drawn);
    CXPagedArray<int16_t> fills;
    fills.Push(kDrawnSectionFill);
    return geo::CurveEvaluatorList::ToVectorImage(contours, fills, pen);
}

// A column drawn from its profile: the profile lies level and the sweep (checked vertical by the caller) runs
// up or down; the drawing's x runs along the profile's x axis, which gives the column its angle.
bool DrawnColumnFromExtrusion(const geo::CXExtruded& e, ElemTable& table, RecordIndex i, const Vec3& sweep) {
    const geo::LocalTran solid = e.GetSolidTran();
    if (std::fabs(std::fabs(geo::Normalized(solid.TransformVector(Vec3(0, 0, 1))).z) - 1) > kAxisTolerance)
        return false;
    Vec3 xAxis = solid.TransformVector(Vec3(1, 0, 0));
    xAxis.z = 0;
    if (geo::Length(xAxis) < kAxisTolerance)
        return false;
    xAxis = geo::Normalized(xAxis);
    const Vec3 origin = solid.origin;
    hostkit::HostColumn& c = table.GetHostElem(i)->column;
    Vec3 minimum, size;
    hostkit::HostHandle drawing = SectionDrawing(e, geo::TranFromPlacement(Vec3(origin.x, origin.y, 0),
                                                                            Vec3(0, 0, 1), xAxis),
                                                 c.attr[0], &minimum, &size);
    if (!drawing)
        return false;
    table.SetExtraHandle(i, drawing);
    c.position[0] = origin.x;
    c.position[1] = origin.y;
    c.angle = std::atan2(xAxis.y, xAxis.x);
    c.additionalRotation = 0;
    c.coreWidth = size.x;
    c.coreDepth = size.y;
    c.veneerThickness = 0;
    c.height = std::fabs(sweep.z);
    c.slantAngle = kUpright;
    c.value[0] = 0;
    c.customSection = 1;
    const double bottom = sweep.z > 0 ? origin.z : origin.z + sweep.z;
    return table.SetPlacement(i, Vec3(0, 0, 1), xAxis, Vec3(origin.x, origin.y, bottom), false);
}

// A beam drawn from its profile: the profile stands upright, the sweep leaves it without a sideways part, and
// an upward or downward part of the sweep inclines the beam. The drawing's x runs to the right of the beam,
// its y up from the profile's origin, which becomes the beam's begin and level.
bool DrawnBeamFromExtrusion(const geo::CXExtruded& e, ElemTable& table, RecordIndex i) {
    const geo::LocalTran solid = e.GetSolidTran();
    const Vec3 normal = geo::Normalized(solid.TransformVector(Vec3(0, 0, 1)));
    const Vec3 sweep = SweepOf(e);
    if (std::fabs(normal.z) > kAxisTolerance)
        return false;
    const double run = geo::Dot(sweep, normal);
    if (std::fabs(run) < kAxisTolerance)
        return false;
    const Vec3 along = geo::Normalized(Vec3(normal.x, normal.y, 0)) * (run > 0 ? 1.0 : -1.0);
    const Vec3 right = geo::Cross(along, Vec3(0, 0, 1));
    if (std::fabs(geo::Dot(sweep, right)) > kAxisTolerance)
        return false;
    const double length = std::fabs(run);
    const Vec3 origin = solid.origin;
    hostkit::HostBeam& b = table.GetHostElem(i)->beam;
    Vec3 minimum, size;
    hostkit::HostHandle drawing =
        SectionDrawing(e, geo::TranFromPlacement(origin, along * -1.0, right), b.attr[0], &minimum, &size);
    if (!drawing)
        return false;
    table.SetExtraHandle(i, drawing);
    b.begin[0] = origin.x;
    b.begin[1] = origin.y;
    b.end[0] = origin.x + along.x * length;
    b.end[1] = origin.y + along.y * length;
    b.width = size.x;
    b.height = size.y;
    b.verticalOffset = 0;
    b.slantAngle = std::fabs(sweep.z) > kAxisTolerance ? std::atan2(sweep.z, length) : 0.0;
    b.customSection = 1;
    return table.SetPlacement(i, Vec3(0, 0, 1), along, origin, false);
}

} // namespace

bool NativeColumnFromExtrusion(const geo::CXExtruded& e, ElemTable& table, RecordIndex i, MemberSections sections) {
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
        return sections == MemberSections::AnyWithoutHoles && DrawnColumnFromExtrusion(e, table, i, sweep);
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

bool NativeBeamFromExtrusion(const geo::CXExtruded& e, ElemTable& table, RecordIndex i, MemberSections sections) {
    if (table.GetTypeId(i) != kElemBeam || e.holes.GetCount() > 0 || e.components.GetCount() > 0)
        return false;
    const bool drawnAllowed = sections == MemberSections::AnyWithoutHoles;
    const Vec3 sweep = SweepOf(e);
    const Vec3 run(sweep.x, sweep.y, 0);
    if (geo::Length(run) < kAxisTolerance)
        return drawnAllowed && DrawnBeamFromExtrusion(e, table, i);
    geo::CurveEvaluator outline = e.outer;
    double first = 0, second = 0;
    Vec3 centre, normal, xAxis;
    if (!outline.GetRectangleParams(&first, &second, &centre, &normal, &xAxis))
        return drawnAllowed && DrawnBeamFromExtrusion(e, table, i);
    // The host sweeps a standard section level along the beam's way in plan, facing that way; a beam that rises
    // or falls keeps its slant with its section as its own drawing, which the host sweeps upright along the slope.
    const Vec3 along = geo::Normalized(run);
    if (std::fabs(sweep.z) > kAxisTolerance || geo::Length(geo::Cross(geo::Normalized(normal), along)) > kAxisTolerance)
        return drawnAllowed && DrawnBeamFromExtrusion(e, table, i);
    const Vec3 yAxis = geo::Normalized(geo::Cross(normal, xAxis));
    double width = 0, height = 0;
    if (std::fabs(yAxis.z) > 1.0 - kAxisTolerance) {
        width = first;
        height = second;
    } else if (std::fabs(geo::Normalized(xAxis).z) > 1.0 - kAxisTolerance) {
        width = second;
        height = first;
    } else {
        return drawnAllowed && DrawnBeamFromExtrusion(e, table, i);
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
    return table.SetPlacement(i, Vec3(0, 0, 1), along, Vec3(centre.x, centre.y, top), false);
}

int32_t ImportBeamBody(const IfcAnyHandle& beam, CXIfcImporter& importer, RecordIndex record, ElemTable& table) {
    return ImportMemberBody(beam, importer, record, table, kBeamImport);
}

int32_t ImportColumnBody(const IfcAnyHandle& column, CXIfcImporter& importer, RecordIndex record, ElemTable& table) {
    return ImportMemberBody(column, importer, record, table, kColumnImport);
}

bool ImportIfcBeam(const IfcAnyHandle& beam, CXIfcImporter& importer) {
    return ImportMember(beam, importer, kBeamImport);
}

bool ImportIfcColumn(const IfcAnyHandle& column, CXIfcImporter& importer) {
    return ImportMember(column, importer, kColumnImport);
}

} // namespace elements
