#include "elements/walls/WallImport.h"

#include "binding/IfcAggregate.h"
#include "binding/IfcGuidRegistry.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcBooleanClippingResult.h"
#include "binding/generated/entities/IfcBooleanResult.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcMaterial.h"
#include "binding/generated/entities/IfcMaterialLayer.h"
#include "binding/generated/entities/IfcMaterialLayerSet.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcRelAssociatesMaterial.h"
#include "binding/generated/entities/IfcRelDefinesByType.h"
#include "binding/generated/entities/IfcTypeObject.h"
#include "binding/generated/entities/IfcRelFillsElement.h"
#include "binding/generated/entities/IfcRelVoidsElement.h"
#include "binding/generated/entities/IfcWall.h"
#include "binding/generated/entities/IfcWindow.h"
#include "elements/ObjectKind.h"
#include "elements/objects/ElementImportSteps.h"
#include "elements/objects/ImportedGlobalIds.h"
#include "elements/objects/ObjectClassification.h"
#include "elements/objects/ObjectImport.h"
#include "elements/openings/OpeningImport.h"
#include "elements/openings/OpeningImportSteps.h"
#include "elements/walls/CXWallItem.h"
#include "elements/walls/WallConnections.h"
#include "elements/walls/DoorWindowImport.h"
#include "elements/walls/WallConstants.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "foundation/IFCXString.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/CXExtruded.h"
#include "geometry/GeoVec.h"
#include "geometry/Intersections.h"
#include "geometry/VectorImage.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/HandleKinds.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/RepresentationReuse.h"
#include "geometry/ifc/ShapeConversion.h"
#include "import/CXIfcImporter.h"
#include "hostlayer/HostLayer.h"
#include "import/MaterialImport.h"
#include "psets/ElementProperties.h"
#include "psets/LibPartParameters.h"
#include "psets/config/ParamConversion.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace walls {

namespace {

constexpr double kTol = kGeomTolerance;
constexpr int32_t kErrWallCreation = 43;    // list 131: "Creation of Wall element is failed. InstNum : #%d!"
constexpr int32_t kErrGableCorrection = 78; // list 131: the gable correction of a moved wall failed (%u)
constexpr int32_t kShortTextLimit = 28;
constexpr int32_t kStyleNameLimit = 31;
constexpr const char* kWallPartType = "IFCWALL_ARBITRARY";
constexpr const char* kWallPartCode = "WA";
constexpr int16_t kSectionPolygonMaterial = 1; // material entry added for the section drawing
constexpr int16_t kSectionFill = 11;           // fill of the section drawing's polygons

// The wall's "Body" representation when one of its items is a Boolean result of solids (not a clipping), which
// no body kind of the object import names; empty otherwise.
IfcRepresentation_Hnd BooleanResultBody(const IfcWall_Hnd& wall) {
    const IfcProductRepresentation_Hnd shape = wall.GetRepresentation();
    if (!shape.IsValid())
        return IfcRepresentation_Hnd();
    const IfcTypedAggregate<IfcRepresentation_Hnd> representations = shape.GetRepresentations();
    for (int32_t r = 0; r < representations.GetMemberCount(); ++r) {
        const IfcRepresentation_Hnd rep = representations[r];
        const IfcLabel identifier = rep.GetRepresentationIdentifier();
        if (identifier.IsSet() != kIfcTrue || !identifier.GetText() || std::strcmp(identifier.GetText(), "Body") != 0)
            continue;
        const IfcTypedAggregate<IfcRepresentationItem_Hnd> items = rep.GetItems();
        for (int32_t k = 0; k < items.GetMemberCount(); ++k) {
            const IfcRepresentationItem_Hnd item = geo::UnwrapStyledItem(items[k]);
            if (geo::IsKindOfEntity(item, LookupIfcBooleanResultDefinitions) && !IsIfcBooleanClippingResult(item))
                return rep;
        }
    }
    return IfcRepresentation_Hnd();
}

void ReportError(int32_t item, int32_t stepId) {
    IFCXString text;
    text.AppendError(item);
    if (item == kErrGableCorrection)
        gMessageLog.AppendFormatText(text, unsigned(stepId));
    else
        gMessageLog.AppendFormatText(text, int(stepId));
}

int32_t StepOf(const IfcAnyHandle& handle) {
    return int32_t(handle.GetStepId());
}

struct GlobalIdOf {
    explicit GlobalIdOf(const IfcAnyHandle& entity) { GetGlobalIdText(entity, &step, text, kGlobalIdBuffer); }
    char text[kGlobalIdBuffer] = {};
    int32_t step = 0;
};

Vec3 Flat(const Vec3& v) {
    return Vec3(v.x, v.y, 0);
}

// The wall frame of a plan line: origin at begin (z 0), X along the line, Z up.
geo::LocalTran LineFrame(const Vec3& begin, const Vec3& end) {
    Vec3 x = Flat(end - begin);
    x = x.Length() < kTol ? Vec3(1, 0, 0) : geo::Normalized(x);
    return geo::TranFromPlacement(Flat(begin), Vec3(0, 0, 1), x);
}

// A door or window that could not come in with its wall is imported on its own, with a report line.
void ImportFillingOnItsOwn(CXIfcImporter& importer, const IfcAnyHandle& filling, const IfcAnyHandle& wall) {
    if (!IsIfcDoor(filling) && !IsIfcWindow(filling)) return;
    gMessageLog.AppendFormat("Warning: the %s #%d of the wall #%d is imported as a free element.\n",
                             IsIfcDoor(filling) ? "door" : "window", StepOf(filling), StepOf(wall));
    IfcOpeningElement_Hnd opening;
    ImportStandaloneFiller(importer, opening, filling);
}


// The layer set given without usage, or the single layer, that the wall is associated with (the associations of
// its type stand in when it has none of its own); nothing when there is neither. The material reader passes
// both over, and such a wall lost its layers.
IfcMaterialSelect LayerMaterialOf(const IfcWall_Hnd& wall) {
    IfcTypedAggregate<IfcRelAssociates_Hnd> relations = wall.GetHasAssociations();
    if (relations.GetMemberCount() == 0) {
        const IfcTypedAggregate<IfcRelDefines_Hnd> definitions = wall.GetIsDefinedBy();
        for (int32_t k = 0; k < definitions.GetMemberCount(); ++k) {
            const IfcRelDefinesByType_Hnd byType = AsIfcRelDefinesByType(definitions[k]);
            if (byType.IsValid() && byType.GetRelatingType().IsValid())
                relations = byType.GetRelatingType().GetHasAssociations();
        }
    }
    for (int32_t k = 0; k < relations.GetMemberCount(); ++k) {
        const IfcRelAssociatesMaterial_Hnd relation = AsIfcRelAssociatesMaterial(relations[k]);
        if (!relation.IsValid())
            continue;
        const IfcMaterialSelect material = relation.GetRelatingMaterial();
        if (material.IsIfcMaterialLayerSet() || material.IsIfcMaterialLayer())
            return material;
    }
    return IfcMaterialSelect();
}

} // namespace

IfcElement_Hnd IfcElementList::GetAt(int32_t i) const {
    if (i < 0 || i >= Count()) return IfcElement_Hnd();
    return AsIfcElement(items_[size_t(i)]);
}

double WallShiftAlong(const Vec3& refBegin, const Vec3& refEnd, double refArcAngle, const Vec3& hostBegin,
                      const Vec3& hostEnd, double hostArcAngle) {
    const Vec3 rb = Flat(refBegin), re = Flat(refEnd), hb = Flat(hostBegin), he = Flat(hostEnd);
    if ((hb - rb).Length() <= kTol) return 0;
    if (std::fabs(refArcAngle) < kTol) {
        const Vec3 back = rb - re;
        if (back.Length() < kTol) return 0;
        return geo::Dot(geo::Normalized(back), hb - rb);
    }
    Vec3 centre;
    if (!geo::ArcCenter(hb, he, hostArcAngle, &centre)) return 0;
    const Vec3 a = geo::Normalized(Flat(hb - centre)), b = geo::Normalized(Flat(rb - centre));
    const Vec3 c = geo::Cross(a, b);
    const double angle =
        std::fabs(c.z) < kTol && std::fabs(geo::Dot(b, a)) < kTol ? 0.0 : std::atan2(c.z, geo::Dot(b, a));
    const double magnitude = (Flat(hb - centre)).Length() * std::fabs(angle);
    return c.z < 0 ? -magnitude : magnitude;
}

bool RelocateOnPolygonWall(CXOpening& opening, const Vec3& start, const Vec3& end) {
    if ((end - start).Length() <= kTol) return false;
    geo::LocalTran system = geo::TranFromPlacement(start, Vec3(0, 0, 1), geo::Normalized(end - start));
    Vec3 position, direction;
    system.InverseTransformPoint(opening.globalPosition, &position);
    system.InverseTransformVector(opening.globalDirection, &direction);
    opening.params.position = position;
    opening.params.direction = direction;
    return true;
}

bool CreateHostFilling(const CXOpening& opening, ElemTable& table, RecordIndex index, bool draughting,
                       const WallItemParams& wall) {
    if (!opening.isValid) return false;
    const IfcAnyHandle element = opening.fillingElement.IsValid() ? IfcAnyHandle(opening.fillingElement)
                                                                  : IfcAnyHandle(opening.openingElement);
    const GlobalIdOf id(element);
    table.SetShortText(
        index,
        CXString(std::string(id.text, std::min(std::strlen(id.text), size_t(kShortTextLimit))).c_str()));
    table.SetRecordPointer(index, intptr_t(id.step));
    table.SetTypeId(index, opening.hostType);
    if (!table.SetElemType(index, opening.hostType, false)) return false;
    const CXDWParam& filling = opening.filling;
    const CXString styleName = ShortenName(filling.name.GetText(), kStyleNameLimit, 0);
    bool restoredByStyle = false, restoredFromProperties = false;
    bool mirrored = filling.mirrored != 0;
    int32_t libIndex = 0;
    if (filling.hasStylePart && table.SetSpecialObjectType(index, styleName.GetText()) &&
        table.GetLibIndex(index) > 0) {
        restoredByStyle = true;
        libIndex = table.GetLibIndex(index);
    }
    if (libIndex <= 0 && opening.fillingElement.IsValid() &&
        pset::ImportExtendedProperties(opening.fillingElement, table, index)) {
        libIndex = table.GetLibIndex(index);
        restoredFromProperties = true;
    }
    if (libIndex <= 0) libIndex = filling.FindHostLibPart();
    if (libIndex <= 0) {
        // No host part fits: a part generated from the filling's body, or the hole alone.
        libIndex = opening.CreateFillerPart(table, index, wall);
        if (libIndex > 0 && filling.hasStylePart) restoredByStyle = true;
    }
    if (opening.fillingElement.IsValid())
        pset::ImportDraughtingPset(table, index, opening.fillingElement, draughting);
    bool side = filling.openingSide != 0;
    if (opening.hostType == kTypeDoor) {
        if (restoredFromProperties) {
            uint8_t swing = 0, hinge = 0;
            if (pset::ImportExtendedFlag(opening.fillingElement, "SWING TO INTERIOR", &swing) &&
                pset::ImportExtendedFlag(opening.fillingElement, "HINGE AT START", &hinge))
                mirrored = (swing != 0) != (hinge != 0);
            table.PrepareDoor(index);
            pset::ImportExtendedFieldValues(opening.fillingElement, table, index);
            table.ApplyDoorPlacement(index);
        } else if (restoredByStyle) {
            table.PrepareDoor(index);
        }
        if (restoredByStyle) {
            mirrored = filling.styleMirrorX != 0;
            side = filling.styleMirrorY == 0;
        }
    } else {
        if (restoredFromProperties) {
            uint8_t reflected = 0;
            if (pset::ImportExtendedFlag(opening.fillingElement, "REFLECTED", &reflected))
                mirrored = reflected != 0;
            table.PrepareWindow(index);
            pset::ImportExtendedFieldValues(opening.fillingElement, table, index);
            table.ApplyWindowPlacement(index);
        } else if (restoredByStyle) {
            table.PrepareWindow(index);
        }
        if (restoredByStyle) {
            mirrored = filling.styleMirrorX != 0;
            side = filling.styleMirrorY == 0;
            if (filling.styleMirrorY) mirrored = filling.styleMirrorX == 0;
        }
    }
    // A rebated outline tells the reveal; otherwise the filling's placement does. A window whose style part is
    // mirrored upside down measures it from the other face.
    double reveal = filling.RecordRevealDepth();
    if (restoredByStyle && opening.hostType == kTypeWindow && filling.styleMirrorZ)
        reveal = std::max(0.0, opening.params.depth - reveal);
    const double frame[4] = {reveal, filling.sideLeft, filling.sideRight, filling.extraA};
    OpeningSides sides;
    if (restoredByStyle) {
        sides.mirrored = mirrored;
        sides.side = side;
    } else {
        // The host keeps the side the filling opens to as its second orientation byte and its mirroring as the
        // first byte differing from the second: the record's flags are "mirror" = the first byte and "side" =
        // not the second.
        sides.mirrored = mirrored != side;
        sides.side = !side;
    }
    sides.flipSide = filling.flipSide != 0;
    // A door's third orientation byte is read neither by the host, which draws a door from its first two, nor by
    // the export, which takes a door's side from the second: only the swing flags of the extended properties
    // say how it stands. Without them the door gets the byte clear, as the host keeps it, rather than a copy of
    // its side byte, so that a host door comes back with the bytes it went out with.
    uint8_t swing = 0, refSide = 0;
    if (opening.hostType == kTypeDoor &&
        !(opening.fillingElement.IsValid() &&
          pset::ImportExtendedFlag(opening.fillingElement, "SWING TO INTERIOR", &swing) &&
          pset::ImportExtendedFlag(opening.fillingElement, "REFSIDE", &refSide)))
        sides.flipSide = !sides.side;
    const double left = opening.params.position.x - opening.params.width / 2;
    // The side and the mirroring go into the orientation bytes through sides; frameFlag only fills the record's
    // flag byte, and the reader of the file leaves it 0.
    table.InitOpeningRecord(index, nullptr, 0, opening.params.width, opening.params.height, left,
                            opening.params.position.z, frame, filling.frameFlag, libIndex, sides);
    if (restoredByStyle) {
        // A door keeps its style's mirrors as a window does: the next export places a styled filling from these
        // flags alone, so a door without them would go out unmirrored however the host draws it.
        table.SetLibPartParam(index, "style_mirror_X", kParamInteger, filling.styleMirrorX ? 1 : 0, nullptr);
        table.SetLibPartParam(index, "style_mirror_Y", kParamInteger, filling.styleMirrorY ? 1 : 0, nullptr);
        table.SetLibPartParam(index, "style_mirror_Z", kParamInteger, filling.styleMirrorZ ? 1 : 0, nullptr);
    }
    if (restoredByStyle && opening.hostType == kTypeWindow && filling.styleMirrorZ) {
        table.SetLibPartParam(index, "T22", kParamReal, -1, nullptr);
        table.SetLibPartParam(index, "T24", kParamReal, 1, nullptr);
    }
    // The opening's plan place and direction follow from its wall and its place along it; the record keeps no
    // field of their own for them, and writing them over the frame lengths would lose the filling's reveal.
    filling.WriteToRecord(table, index);
    return true;
}

bool CXWallItem::CreateHostElements(ElemTable** tableOut, int32_t* countOut, const IfcWall_Hnd& wall,
                                    bool draughting, IfcElementList& fillings) {
    if (!tableOut || !countOut) return false;
    *countOut = 0;
    *tableOut = nullptr;
    if (!isValid) return false;
    const int32_t doorCount = doors.GetCount(), windowCount = windows.GetCount();
    const int32_t count = doorCount + windowCount + 1;
    std::unique_ptr<ElemTable> table(new (std::nothrow) ElemTable(count));
    if (!table || table->Count() < count) return false;
    ElemTable& t = *table;
    t.SetTypeId(kFirstRecord, kTypeWall);
    if (!t.SetElemType(kFirstRecord, kTypeWall, true)) return false;
    ElemRecord* record = t.PrepareWall(kFirstRecord);
    if (!record) return false;
    WallDesc& d = record->desc.wall;

    const double bottom = placement.origin.z + params.baseOffset;
    Vec3 start = params.start, end = params.end;
    double arcAngle = params.arcAngle;
    double faceLow = params.faceLow;
    double thickness = read.hasThickness ? params.thickness : d.thickness;
    double thickness2 = read.hasThickness ? params.thickness2 : d.endThickness;

    // Profile.
    hostkit::HostHandle section = nullptr;
    if (params.kind == kWallProfiled && read.polygons.GetCount() > 0) {
        // A section of its own: the host draws the wall from the section polygons.
        d.profileValue[0] = kProfileCustomSection;
        d.profileValue[1] = 0;
        read.polygonMaterials.Push(kSectionPolygonMaterial);
        params.flipped = 1;
        section = geo::CurveEvaluatorList::ToVectorImage(read.polygons, read.polygonMaterials, kSectionFill);
        if (section) t.SetExtraHandle(kFirstRecord, section);
    } else if (params.kind == kWallSlantedPath) {
        const bool parallel = std::fabs(params.slantAngle1 - params.slantAngle2) < kTol;
        d.profileValue[0] = int16_t(parallel ? 3 : 5);
        double a1 = params.slantAngle1, a2 = params.slantAngle2;
        if (!params.flipped) {
            a1 = parallel ? kPi - params.slantAngle1 : kPi - params.slantAngle2;
            a2 = parallel ? kPi - params.slantAngle2 : kPi - params.slantAngle1;
        }
        d.profileLength[0] = a1;
        d.profileLength[1] = a2;
        if (parallel && read.hasThickness) {
            // The host measures a wall whose faces lean alike across its faces, and lays its section out
            // with the thickness and the offset divided by the sine of the lean: the band read at the base is
            // that wide, so the record takes it times the sine.
            const double lean = HostAcrossFactor(params);
            thickness *= lean;
            thickness2 *= lean;
            faceLow *= lean;
        }
    }
    d.bottom = bottom;
    if (read.hasHeight) d.height = params.height;
    d.thickness = thickness;
    d.endThickness = thickness2;

    // Material: the fill the body was measured with; the wall's own material follows once the line is set.
    if (params.material != 0) {
        if (params.kind != kWallPolygonal || params.material >= 1) {
            d.attr[4] = params.material;
            d.material[0] = d.material[1] = d.material[2] = 0;
        }
    }
    d.begin[0] = start.x;
    d.begin[1] = start.y;
    d.end[0] = end.x;
    d.end[1] = end.y;
    d.arcAngle = arcAngle;
    // The body lies between the faces faceLow and faceLow + thickness across the line; the host's reference
    // line code 0 puts the faces at offset - thickness and offset.
    d.refLineKnown = 1;
    d.refLineCode = 0;
    d.refOffset = faceLow + thickness;
    d.endOffset = faceLow + thickness;
    d.refSide = params.flipped ? 0 : 1;

    // Gables in the wall's system.
    if (cuts.HasCuts())
        cuts.ApplyToHostElement(t, kFirstRecord,
                                geo::TranFromPlacement(Vec3(start.x, start.y, bottom), Vec3(0, 0, 1),
                                                       geo::Normalized(Flat(end - start))));
    // Geometry kind.
    d.kind = params.kind == kWallTrapezoid ? 4 : params.kind == kWallPolygonal ? 5 : 1;
    if (params.kind == kWallPolygonal) {
        int32_t n = footprint.Points.GetCount();
        if (n > 2 && (footprint.Points.At(n - 1) - footprint.Points.At(0)).Length() < kTol) --n;
        t.InitPolyWall(kFirstRecord, params.height, n, footprint.Arcs.GetCount());
        for (int32_t k = 0; k < n; ++k)
            t.SetPolyWallPoint(kFirstRecord, k, footprint.Points.At(k).x, footprint.Points.At(k).y);
        for (int32_t k = 0; k < footprint.Arcs.GetCount(); ++k) {
            const geo::CurveArc& arc = footprint.Arcs.At(k);
            t.SetPolyWallArc(kFirstRecord, k, arc.From, arc.To, arc.Angle);
        }
    }
    t.ApplyWallLine(kFirstRecord);
    if (section) {
        // The host record names no profile attribute: the section travels with the record.
        t.GetHostElem(kFirstRecord)->wall.profileMode = kProfileCustomSection;
        t.GetHostElem(kFirstRecord)->wall.profileValue = 0;
    }
    // The wall's material association: its fill, or the composite of its layers. A composite cannot structure
    // a polygonal wall: that wall keeps the default structure, with a line of its own.
    auto keepsDefaultStructure = [&] {
        gMessageLog.AppendFormat("Error:   The polygonal wall #%d cannot take the composite structure of its "
                                 "layers; it keeps the default structure.\n",
                                 StepOf(wall));
    };
    import::CXMaterialReader material;
    if (material.ReadElementMaterial(wall, CXAnyHandle::lengthFactor)) {
        if (params.kind == kWallPolygonal && material.kind != import::CXMaterialReader::Single)
            keepsDefaultStructure();
        else
            material.ApplyToElement(t, kFirstRecord);
    } else if (const IfcMaterialSelect layers = LayerMaterialOf(wall); layers.IsIfcMaterialLayerSet()) {
        int16_t composite = 0;
        if (params.kind == kWallPolygonal)
            keepsDefaultStructure();
        else if (import::ImportMaterialSelect(layers.AsIfcMaterialLayerSet(), &composite, CXAnyHandle::lengthFactor,
                                              nullptr, import::kUsageWalls) &&
                 composite != 0)
            t.SetCompositeOrFill(kFirstRecord, composite);
    } else if (layers.IsIfcMaterialLayer()) {
        const IfcMaterial_Hnd layerMaterial = layers.AsIfcMaterialLayer().GetMaterial();
        const IfcLabel name = layerMaterial.IsValid() ? layerMaterial.GetName() : IfcLabel();
        t.SetCompositeOrFill(
            kFirstRecord, import::FindOrCreateFillIndex(name.IsSet() == kIfcTrue && name.GetText() ? name.GetText() : ""));
    } else {
        material.ApplyToElement(t, kFirstRecord); // no material: the reserved fill, not the host's default
    }
    fillings.Add(wall);

    for (int32_t k = 0; k < doorCount + windowCount; ++k) {
        CXOpening& opening = k < doorCount ? doors.Get(k) : windows.Get(k - doorCount);
        // The openings were read in the file's coordinates: their sills count from the wall's bottom there,
        // which is the placement's height and the base offset above it (the record's bottom level).
        if (params.kind == kWallPolygonal)
            RelocateOnPolygonWall(opening, Vec3(params.start.x, params.start.y, bottom),
                                  Vec3(params.end.x, params.end.y, bottom));
        CreateHostFilling(opening, t, RecordAt(k + 1), draughting, params);
        fillings.Add(opening.fillingElement.IsValid() ? IfcAnyHandle(opening.fillingElement)
                                                      : IfcAnyHandle(opening.openingElement));
    }
    *countOut = count;
    *tableOut = table.release();
    return true;
}

namespace {

// The plan of a straight wall's body read from its footprint (straight sides only), for the check of what the
// host's joins make of it; left empty for any other wall.
void PlanOfBody(const CXWallItem& item, ImportedWallPlan* plan) {
    const geo::CurveEvaluator& contour = item.read.bodyContour;
    const int32_t kind = item.params.kind;
    if (!plan || std::fabs(item.params.arcAngle) >= kTol || contour.Arcs.GetCount() != 0 ||
        contour.Points.GetCount() < 3 || (kind != kWallStraight && kind != kWallTrapezoid && kind != kWallPolygonal))
        return;
    // An upright plane (the face of a neighbour clipping a party wall) cuts the footprint: the body's plan is
    // then not the footprint's.
    for (int32_t k = 0; k < item.cuts.GetCapacity(); ++k) {
        const geo::CutParams* cut = item.cuts.GetItem(k);
        if (cut && cut->normal.Length() > kTol && std::fabs(cut->normal.z) < kTol * cut->normal.Length()) return;
    }
    plan->begin = Flat(item.params.start);
    plan->end = Flat(item.params.end);
    for (int32_t k = 0; k < contour.Points.GetCount(); ++k)
        plan->footprint.push_back(Flat(contour.Points.At(k)));
}

} // namespace

int32_t TryImportNativeWall(CXIfcImporter& importer, const IfcWall_Hnd& wall, ElemTable** table,
                            int32_t* count, IfcElementList& fillings, IfcAggregate* openings,
                            ImportedWallPlan* plan) {
    *count = 0;
    *table = nullptr;
    std::unique_ptr<CXWallItem> item(new (std::nothrow) CXWallItem());
    if (!item) return -1;
    // The openings' trace records are written as their doors and windows are created (below), after the
    // wall's own record has its result.
    item->ReadFromIfc(wall, nullptr, openings);
    if (!item->isValid) return -1;
    item->CreateHostElements(table, count, wall, importer.hostFile != 0, fillings);
    PlanOfBody(*item, plan);
    return 0;
}

namespace {

// A wall's generated part: its material (the reserved fill without one), its draughting set, the doors and windows
// of its openings.
void FinishWallPart(CXIfcImporter& importer, const IfcWall_Hnd& wall, ElemTable& table) {
    import::CXMaterialReader material;
    material.ReadElementMaterial(wall, CXAnyHandle::lengthFactor);
    material.ApplyToElement(table, kFirstRecord);
    pset::ImportDraughtingPset(table, kFirstRecord, wall, importer.hostFile != 0);
    ImportWallOpeningFillers(importer, AsIfcElement(wall));
}

} // namespace

bool ImportWallAsLibPart(CXIfcImporter& importer, const IfcWall_Hnd& wall, int32_t* count,
                         ElemTable** tableOut, bool* restoredOut) {
    *count = 0;
    *tableOut = nullptr;
    if (restoredOut)
        *restoredOut = false;
    geo::CXProduct product(AsIfcProduct(wall));
    geo::LocalTran t;
    IfcRepresentation_Hnd body;
    const IfcRepresentation_Hnd booleanBody = BooleanResultBody(wall);
    // Without a shape representation no body is found.
    if ((!booleanBody.IsValid() && !product.FindBodyRepresentation(&body)) || !product.GetTransform(&t))
        return false;
    std::unique_ptr<ElemTable> table(new (std::nothrow) ElemTable(1));
    if (!table || table->Count() < 1) return false;
    if (!elements::MakeImportedObject(*table, kFirstRecord)) return false;
    geo::CXShapeRep shape(body);
    const geo::LocalTran turn = elements::TurnOnly(t);
    // The generated part carries the wall's root type, if any, and the parameter that keeps the object's id.
    openings::ImportedRootType root(wall, importer);
    root.DeclareOwnId();
    bool restored = false;
    if (booleanBody.IsValid()) {
        // A Boolean result of solids: a part whose script builds it of extrusions cut into pieces that do not
        // overlap, standing where the wall stands.
        if (!elements::PlaceGenericScriptPart(product, booleanBody, *table, kFirstRecord, kWallPartType,
                                              kWallPartCode, t, root.Params()))
            return false;
        FinishWallPart(importer, wall, *table);
        *count = 1;
        *tableOut = table.release();
        return true;
    }
    bool made = geo::ConvertToLibPart(shape, importer.mappableObjects, *table, kFirstRecord, root.Ref(), turn);
    if (!made) {
        // A wall this host product wrote as an object comes back as that object when it stands upright.
        const Vec3 z = t.TransformVector(Vec3(0, 0, 1));
        if ((z - Vec3(0, 0, 1)).Length() < kTol && pset::ImportExtendedProperties(wall, *table, kFirstRecord)) {
            table->PrepareObject(kFirstRecord);
            pset::ImportExtendedFieldValues(wall, *table, kFirstRecord);
            table->SyncObjectParams(kFirstRecord);
            made = restored = true;
        }
    }
    if (!made)
        made = geo::ConvertToObject(shape, *table, kFirstRecord, kWallPartType, kWallPartCode, turn,
                                    importer.mappableObjects, root.Ref()) ||
               geo::ConvertToObject(shape, *table, kFirstRecord, kWallPartType, kWallPartCode, turn,
                                    importer.mappableObjects, root.Ref(), true);
    if (!made || !product.PlaceInHost(*table, kFirstRecord, true)) return false;
    if (!restored)
        FinishWallPart(importer, wall, *table);
    else
        ImportWallOpeningFillers(importer, AsIfcElement(wall));
    *count = 1;
    *tableOut = table.release();
    if (restoredOut)
        *restoredOut = restored;
    return true;
}

void ApplyExteriorWallLayer(ElemTable& table, RecordIndex index, const IfcAnyHandle& wall) {
    CXIfcOptions* options = CXIfcOptions::Get();
    if (!options) return;
    CXPagedArray<CXString> exterior, interior;
    if (!options->SplitLayerList(exterior, interior)) return;
    uint8_t external = 1;
    if (!pset::ImportWallCommonIsExternal(wall, &external)) return;
    int16_t layer = table.GetLayer(index);
    if (!options->PickSideLayer(external != 0, &layer) || layer == table.GetLayer(index)) return;
    table.SetLayer(index, layer);
    // The host element exists already: it moves to the layer with its record (and so with its doors and
    // windows, which take the wall's layer).
    hostkit::HostElemRecord record = *table.GetHostElem(index);
    hostkit::HostElemRecord mask{};
    std::memset(&mask.header.layer, 0xFF, sizeof mask.header.layer);
    if (HostChangeElement(&record, &mask, nullptr, 0) == hostkit::kOk)
        table.GetHostElem(index)->header = record.header;
}

bool CorrectWallGables(const Vec3& ifcEnd, const Vec3& ifcBegin, const char* creationText, int32_t stepId,
                       ElemTable& table, RecordIndex index, CXIfcImporter& importer) {
    geo::CXCutParams gables;
    if (!table.LoadMemo(index) || table.GetMemoItemCount(index) <= 0 ||
        !geo::ReadElementCutPlanes(table, index, &gables, nullptr) || gables.GetCapacity() <= 0)
        return true;
    double bx = 0, by = 0, ex = 0, ey = 0, arc = 0;
    if (!table.GetWallLine(index, &bx, &by, &ex, &ey, &arc)) {
        ReportError(kErrGableCorrection, stepId);
        return false;
    }
    const geo::LocalTran ifcFrame = LineFrame(ifcBegin, ifcEnd);
    const geo::LocalTran hostFrame = LineFrame(Vec3(bx, by, 0), Vec3(ex, ey, 0));
    for (int32_t k = 0; k < gables.GetCapacity(); ++k) {
        geo::CutParams cut;
        if (!gables.Get(cut, k)) {
            ReportError(kErrGableCorrection, stepId);
            return false;
        }
        cut.Transform(ifcFrame);
        cut.InverseTransform(hostFrame);
        const double values[8] = {cut.normal.x,   cut.normal.y,   cut.normal.z, cut.distance,
                                  cut.lowerBound, cut.upperBound, cut.stripX,   cut.stripY};
        if (!table.SetMemoItem(index, k, values)) {
            ReportError(kErrGableCorrection, stepId);
            return false;
        }
    }
    const int32_t oldType = table.GetTypeId(index), oldIndex = table.GetElemIndex(index);
    const hostkit::HostGuid oldGuid = table.GetGuid(index) ? *table.GetGuid(index) : hostkit::HostGuid{};
    const bool made = table.CreateElem(index, creationText, stepId) == 0;
    importer.LogCreatedElement(!made, table, index);
    if (!made) {
        ReportError(kErrGableCorrection, stepId);
        return false;
    }
    ElemTable old(1);
    old.SetTypeId(kFirstRecord, oldType);
    old.SetElemIndex(kFirstRecord, oldIndex);
    old.SetGuid(kFirstRecord, oldGuid);
    old.DeleteHostElem(kFirstRecord);
    table.FetchElem(index);
    return true;
}

namespace {

// What the wall's record hands on to its doors and windows: they take the wall's layer and the wall as owner,
// and move along the wall by as much as the host moved the wall's line on creation.
struct WallForFillings {
    hostkit::HostGuid guid{};
    int16_t layer = 0;
    double shift = 0;
};

// The wall's line as its record gives it before the host element exists.
struct WallLine {
    bool known = false;
    Vec3 begin, end;
    double arc = 0;
};

// Imported before: the wall stays as it is and is only registered and given its node again. False for a wall
// that is new to the host.
bool RegisterKnownWall(const IfcWall_Hnd& wall, CXIfcImporter& importer) {
    ElemTable known(1);
    if (known.Count() < 1 || !elements::FindImportedElement(wall, importer, known, kFirstRecord))
        return false;
    elements::RegisterImportedElement(known, kFirstRecord, wall);
    elements::AddImportedTreeNode(importer, known, kFirstRecord, kNodeWall, wall);
    known.ReleaseRecord(kFirstRecord);
    return true;
}

// The wall's records: a host wall followed by its doors and windows (fillings names the IFC element of each
// record; openings takes the openings that the wall's reading leaves to the opening import), else one
// library-part object (restored tells one that the wall's extended properties restored). False when neither
// could be made.
bool MakeWallRecords(CXIfcImporter& importer, const IfcWall_Hnd& wall, IfcElementList& fillings,
                     IfcAggregate* openings, std::unique_ptr<ElemTable>& table, int32_t* count, bool* restored,
                     ImportedWallPlan* plan) {
    ElemTable* raw = nullptr;
    *restored = false;
    bool made = TryImportNativeWall(importer, wall, &raw, count, fillings, openings, plan) == 0;
    if (!made) {
        plan->footprint.clear();
        fillings = IfcElementList();
        made = ImportWallAsLibPart(importer, wall, count, &raw, restored);
    }
    table.reset(raw);
    return made && *count >= 1 && table;
}

// No host element stands for the wall: the parts of its aggregation come in, and its doors and windows, which
// the door and window import leaves to the wall, come in on their own.
void ImportInPlaceOfWall(CXIfcImporter& importer, const IfcWall_Hnd& wall) {
    const int64_t madeBefore = importer.ElementsMade();
    const bool decomposed = elements::ImportObjectDecomposition(importer, wall);
    const bool partsMade = importer.ElementsMade() > madeBefore;
    if (decomposed) {
        ImportWallOpeningFillers(importer, AsIfcElement(wall));
    } else if (wall.GetHasOpenings().GetMemberCount() > 0) {
        gMessageLog.AppendFormat("Warning: the wall #%d made no host element; its doors and windows are "
                                 "imported on their own.\n",
                                 StepOf(wall));
        ImportWallOpeningFillers(importer, AsIfcElement(wall));
    }
    elements::NoteNothingMade(wall, importer, partsMade);
}

// The line of the host wall record 0 before creation; a wall of form 2 takes it from the file's placement.
WallLine LineBeforeCreation(ElemTable& t, const IfcWall_Hnd& wall) {
    WallLine line;
    double bx = 0, by = 0, ex = 0, ey = 0, arc = 0;
    if (!t.GetWallLine(kFirstRecord, &bx, &by, &ex, &ey, &arc))
        return line;
    line.begin = Vec3(bx, by, 0);
    line.end = Vec3(ex, ey, 0);
    line.arc = arc;
    line.known = true;
    if (t.GetHostElem(kFirstRecord)->wall.form == 2) {
        geo::LocalTran placement;
        geo::GetProductLocalTran(placement, wall.GetObjectPlacement(), CXAnyHandle::lengthFactor);
        line.begin = Flat(placement.origin);
        line.end = line.begin + Flat(placement.TransformVector(Vec3(1, 0, 0)));
    }
    return line;
}

// Record 0 made the wall's host element on the default layer of walls with the wall's draughting, and logged;
// false (reported) when the host refused it.
bool CreateWallElement(ElemTable& t, const IfcWall_Hnd& wall, const GlobalIdOf& wallId, CXIfcImporter& importer) {
    const int16_t layer = importer.GetDefaultLayerOfType(kTypeWall);
    if (layer > 0) t.SetLayer(kFirstRecord, layer);
    pset::ImportDraughtingPset(t, kFirstRecord, wall, importer.hostFile != 0);
    const bool created = t.CreateElem(kFirstRecord, wallId.text, wallId.step) == 0;
    importer.LogCreatedElement(!created, t, kFirstRecord);
    if (!created)
        ReportError(kErrWallCreation, StepOf(wall));
    return created;
}

// The openings of a host wall: its extruded recesses, the other openings of a polygon body, then the openings
// that its reading did not take as doors, windows or holes (leftOver).
void ImportHostWallOpenings(ElemTable& t, const IfcWall_Hnd& wall, IfcAggregate* leftOver,
                            CXIfcImporter& importer) {
    openings::ImportHostOpenings(kTypeWall, t.GetGuid(kFirstRecord), importer, AsIfcElement(wall), leftOver);
}

// A host wall whose line the host moved on creation: its gables are turned into the moved line's system. The
// answer is the shift along the wall that its doors and windows take, 0 when the line stayed.
double FollowMovedLine(ElemTable& t, const WallLine& line, const GlobalIdOf& wallId, CXIfcImporter& importer) {
    if (!line.known) return 0;
    double shift = 0;
    double bx = 0, by = 0, ex = 0, ey = 0, arc = 0;
    ElemTable loaded(1);
    loaded.SetTypeId(kFirstRecord, kTypeWall);
    loaded.SetElemIndex(kFirstRecord, t.GetElemIndex(kFirstRecord));
    if (const hostkit::HostGuid* guid = t.GetGuid(kFirstRecord)) loaded.SetGuid(kFirstRecord, *guid);
    if (loaded.FetchElem(kFirstRecord) && loaded.GetWallLine(kFirstRecord, &bx, &by, &ex, &ey, &arc) &&
        (Vec3(bx, by, 0) - line.begin).Length() > kTol) {
        shift = WallShiftAlong(line.begin, line.end, line.arc, Vec3(bx, by, 0), Vec3(ex, ey, 0), arc);
        CorrectWallGables(line.end, line.begin, wallId.text, wallId.step, t, kFirstRecord, importer);
    }
    loaded.ReleaseRecord(kFirstRecord);
    return shift;
}

// The object's own id parameter: the first word of its GUID, read unsigned. A generated part that cannot take
// it (one made before the part declared it) is reported; a restored host object's part has no such parameter.
void StoreOwnId(ElemTable& t, const IfcWall_Hnd& wall, bool restored) {
    const hostkit::HostGuid* guid = t.GetGuid(kFirstRecord);
    if (!guid) return;
    uint32_t word = 0;
    std::memcpy(&word, guid, sizeof word);
    if (!t.SetLibPartParamReal(kFirstRecord, libparts::kOwnIdParam, double(word)) && !restored)
        gMessageLog.AppendFormat("Warning: the wall #%d keeps no own id: its library part has no parameter "
                                 "\"%s\".\n",
                                 StepOf(wall), libparts::kOwnIdParam);
}

// The wall's host element registered with the import, its standard property sets recorded, moved to the layer
// of exterior or interior walls and given its model-tree node; fills in what its doors and windows take.
void RegisterWall(ElemTable& t, const IfcWall_Hnd& wall, CXIfcImporter& importer, WallForFillings& forFillings) {
    elements::RegisterImportedElement(t, kFirstRecord, wall);
    elements::ImportCommonPsets(wall, t, kFirstRecord);
    ApplyExteriorWallLayer(t, kFirstRecord, wall);
    if (const hostkit::HostGuid* guid = t.GetGuid(kFirstRecord)) forFillings.guid = *guid;
    forFillings.layer = t.GetLayer(kFirstRecord);
    elements::AddImportedTreeNode(importer, t, kFirstRecord, kNodeWall, wall);
}

// The wall's own record (record 0): the host element, its openings, its line followed and its registration.
// Answers what the doors and windows take from it (nothing when the wall was not created).
WallForFillings ImportWallRecord(ElemTable& t, const IfcWall_Hnd& wall, IfcAggregate* leftOver,
                                 CXIfcImporter& importer, bool restored) {
    WallForFillings forFillings;
    const int32_t type = t.GetTypeId(kFirstRecord);
    if (type == 0) return forFillings;
    const WallLine line = type == kTypeWall ? LineBeforeCreation(t, wall) : WallLine();
    const GlobalIdOf wallId(wall);
    if (!CreateWallElement(t, wall, wallId, importer)) return forFillings;
    if (type == kTypeWall) {
        ImportHostWallOpenings(t, wall, leftOver, importer);
        forFillings.shift = FollowMovedLine(t, line, wallId, importer);
    } else {
        openings::ImportRecess(type, t.GetGuid(kFirstRecord), importer, AsIfcElement(wall), false);
    }
    if (type == kTypeObject) StoreOwnId(t, wall, restored);
    if (type == kTypeWall || type == kTypeObject) RegisterWall(t, wall, importer, forFillings);
    return forFillings;
}

// Record i's door or window made a host element (its own trace record first) and logged; refused, it is
// reported and imported on its own.
bool CreateFillingElement(ElemTable& t, RecordIndex i, const IfcElementList& fillings, const IfcWall_Hnd& wall,
                          CXIfcImporter& importer) {
    const IfcAnyHandle element(fillings.GetAt(RecordNumber(i)));
    if (element.IsValid())
        importer.TraceElement(IfcAnyHandle(), element);
    const GlobalIdOf id(element.IsValid() ? element : IfcAnyHandle(wall));
    const bool created = t.CreateElem(i, id.text, id.step) == 0;
    importer.LogCreatedElement(!created, t, i);
    if (!created) {
        ReportError(kErrWallCreation, StepOf(wall));
        ImportFillingOnItsOwn(importer, fillings.GetAt(RecordNumber(i)), wall);
    }
    return created;
}

// The host type a filling object counts as by its part's kind: a door or window part, else an object.
int32_t FillingTypeOfObject(ElemTable& t, RecordIndex i) {
    const elements::ObjectKind partKind = elements::ClassifyLibraryObject(t, i);
    if (partKind == elements::kind::kDoor || partKind == elements::kind::kDoorOther) return kTypeDoor;
    if (partKind == elements::kind::kWindow || partKind == elements::kind::kWindowOther) return kTypeWindow;
    return kTypeObject;
}

// A door or window that became one registered with the import, with its standard property sets, its converted
// parameters and its model-tree node; a record of another type or IFC entity is left as it is.
void RegisterFilling(ElemTable& t, RecordIndex i, int32_t type, const IfcElement_Hnd& filling,
                     CXIfcImporter& importer) {
    if (!filling.IsValid()) return;
    int32_t node = 0;
    if (type == kTypeWindow && IsIfcWindow(filling))
        node = kNodeWindow;
    else if (type == kTypeDoor && IsIfcDoor(filling))
        node = kNodeDoor;
    else
        return;
    elements::RegisterImportedElement(t, i, filling);
    elements::ImportCommonPsets(filling, t, i);
    if (const hostkit::HostGuid* guid = t.GetGuid(i))
        ConvertParamsOnImport(t.GetTypeId(i), *guid, AsIfcObject(filling), true);
    elements::AddImportedTreeNode(importer, t, i, node, filling);
}

// A door's or window's record (record i > 0): on the wall's layer with the wall as owner and moved with its
// line, made a host element, then registered.
void ImportFillingRecord(ElemTable& t, RecordIndex i, const IfcElementList& fillings, const IfcWall_Hnd& wall,
                         const WallForFillings& fromWall, CXIfcImporter& importer) {
    int32_t type = t.GetTypeId(i);
    if (type == 0) return;
    if (type == kTypeWindow || type == kTypeDoor) {
        t.SetLayer(i, fromWall.layer);
        t.SetOwnerGuid(i, fromWall.guid);
        t.ShiftOpening(i, fromWall.shift);
    }
    if (!CreateFillingElement(t, i, fillings, wall, importer)) return;
    if (type == kTypeObject) type = FillingTypeOfObject(t, i);
    RegisterFilling(t, i, type, fillings.GetAt(RecordNumber(i)), importer);
}

} // namespace

bool ImportIfcWall(const IfcAnyHandle& object, CXIfcImporter& importer) {
    const IfcWall_Hnd wall = AsIfcWall(object);
    if (!wall.IsValid()) return false;
    if (RegisterKnownWall(wall, importer)) return true;
    IfcElementList fillings;
    std::unique_ptr<IfcAggregate, void (*)(IfcAggregate*)> openings(IfcAggregate::NewHandleList(true),
                                                                    &IfcAggregate::Release);
    std::unique_ptr<ElemTable> table;
    int32_t count = 0;
    bool restored = false;
    ImportedWallPlan plan;
    if (!MakeWallRecords(importer, wall, fillings, openings.get(), table, &count, &restored, &plan)) {
        ImportInPlaceOfWall(importer, wall);
        return true;
    }
    ElemTable& t = *table;
    const WallForFillings fromWall = ImportWallRecord(t, wall, openings.get(), importer, restored);
    if (!plan.footprint.empty() && t.GetTypeId(kFirstRecord) == kTypeWall && t.GetGuid(kFirstRecord)) {
        plan.guid = *t.GetGuid(kFirstRecord);
        plan.label = CXIfcImporter::ProductLabel(wall);
        NoteImportedWallPlan(std::move(plan));
    }
    for (int32_t k = 1; k < count; ++k)
        ImportFillingRecord(t, RecordAt(k), fillings, wall, fromWall, importer);
    t.ApplyParamsToHost(kFirstRecord);
    t.ReleaseAll();
    return true;
}

} // namespace walls
