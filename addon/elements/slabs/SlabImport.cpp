#include "elements/slabs/SlabImport.h"

#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcSlab.h"
#include "elements/objects/ElementImportSteps.h"
#include "elements/objects/ImportedGlobalIds.h"
#include "elements/objects/ObjectImport.h"
#include "elements/slabs/RoofFromBrep.h"
#include "elements/slabs/SlabConstants.h"
#include "elements/slabs/SlabHostShape.h"
#include "elements/slabs/SlabLibPartExtrusion.h"
#include "elements/slabs/SlabOpenings.h"
#include "elements/slabs/SlabRootTypeRef.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CXExtruded.h"
#include "geometry/GeoVec.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/RepresentationReuse.h"
#include "geometry/ifc/ShapeConversion.h"
#include "import/CXIfcImporter.h"
#include "import/MaterialImport.h"
#include "libparts/CXRootConversion.h"
#include "libparts/ElementParamsService.h"
#include "libparts/IfcRootTypeParams.h"
#include "psets/ElementProperties.h"
#include "psets/LibPartParameters.h"
#include "shell/ElemTable.h"

#include <cmath>

namespace elements {

namespace {

using namespace slabs;

// What every road reads first: the slab's transform, its root-type parameters and its body.
struct SlabBody {
    geo::LocalTran transform;
    libparts::IfcRootTypeParams rootParams;
    bool rootParamsLoaded = false;
    IfcRepresentation_Hnd body;
};

bool ReadSlabBody(const IfcSlab_Hnd& slab, CXIfcImporter& importer, SlabBody& out) {
    if (!slab.IsValid())
        return false;
    geo::CXProduct product(slab);
    product.GetTransform(&out.transform); // a slab without placement stands at the origin
    // The run's root-conversion table is lent to a holder for the lookup and taken back afterwards.
    {
        libparts::LentRootConversion lent(importer);
        out.rootParamsLoaded = out.rootParams.LoadForEntity(slab, lent.holder);
    }
    return product.FindBodyRepresentation(&out.body);
}

void ImportDraughting(const IfcSlab_Hnd& slab, CXIfcImporter& importer, ElemTable& table, RecordIndex i) {
    pset::ImportDraughtingPset(table, i, slab, importer.hostFile != 0);
}

// The layer of the host's default slab (roof: default roof), whatever element the record became; the layer the
// slab's draughting names, read after this, replaces it.
void SetDefaultLayer(CXIfcImporter& importer, ElemTable& table, RecordIndex i, bool roof) {
    const int16_t layer = importer.GetDefaultLayerOfType(roof ? kElemRoof : kElemSlab);
    if (layer > 0)
        table.SetLayer(i, layer);
}

// The host type with its memo, the type id following.
bool SetHostType(ElemTable& table, RecordIndex i, int32_t type) {
    table.SetTypeId(i, type);
    return table.SetElemType(i, type, true);
}

// The record made an object of the extrusion that no host slab or roof carries: restored from the host's
// extended properties when the slab carries them (restored is then set), else the part of an identical body
// converted earlier in this run, else a generated extruded part, else (a body the extruded part does not carry:
// an extrusion clipped by half-spaces) a part of the body in the slab's own axes, placed as objects are. False
// when none of them succeeds.
bool ObjectFromExtrusion(const geo::CXExtruded& extruded, SlabBody& b, const IfcSlab_Hnd& slab,
                         CXIfcImporter& importer, ElemTable& table, RecordIndex i, bool roof, bool& restored) {
    if (!MakeImportedObject(table, i))
        return false;
    if (pset::ImportExtendedProperties(slab, table, i)) {
        table.PrepareObject(i);
        pset::ImportExtendedFieldValues(slab, table, i);
        table.SyncObjectParams(i);
        restored = true;
    } else {
        geo::CXShapeRep shape(b.body);
        const geo::RootTypeParamsRef rootRef = SlabRootTypeRef(b.rootParamsLoaded ? &b.rootParams : nullptr);
        const geo::RootTypeParamsRef* rootType = b.rootParamsLoaded ? &rootRef : nullptr;
        const char* typeName = roof ? kRoofSlabPartType : kFloorSlabPartType;
        const char* code = roof ? kRoofSlabPartCode : kFloorSlabPartCode;
        const bool made =
            geo::ConvertToLibPart(shape, importer.mappableObjects, table, i, rootType, b.transform) ||
            MakeSlabExtrudedPart(extruded, table, i, typeName, code, b.rootParamsLoaded ? &b.rootParams : nullptr);
        if (!made) {
            if (!geo::ConvertToObject(shape, table, i, typeName, code, TurnOnly(b.transform), importer.mappableObjects,
                                      rootType))
                return false;
            return geo::PlaceAtUpright(table, i, b.transform, true, shape.placementOffset, shape.placementTurn);
        }
    }
    const Vec3 origin = b.transform.origin;
    return table.SetPlacement(i, b.transform.TransformVector(geo::kZAxis), b.transform.TransformVector(geo::kXAxis),
                              origin, false);
}

} // namespace

int32_t ImportRoofSlabGeometry(RecordIndex record, ElemTable& table, const IfcSlab_Hnd& slab, CXIfcImporter& importer,
                               std::vector<IfcOpeningElement_Hnd>& openings, bool roof) {
    SlabBody b;
    if (!ReadSlabBody(slab, importer, b))
        return -1;
    geo::CXShapeRep shape(b.body);
    const RecordIndex i = record;
    bool restored = false;
    geo::CXExtruded extruded;
    bool haveExtrusion = false;
    if (!shape.HasExtrudedItems() && !shape.HasClippingItems()) {
        if (!shape.HasBrepItems() && !shape.HasMappedItems())
            return -1;
        geo::CXProduct product(slab);
        if (!MakeRoofFromBrep(i, table, b.transform, b.body, b.rootParamsLoaded ? &b.rootParams : nullptr, product))
            return -1;
    } else {
        extruded.SetSlabMode(true);
        if (!geo::ReadIfc(extruded, b.body, b.transform, true))
            return -1;
        haveExtrusion = true;
        const size_t given = openings.size();
        geo::ReadIfcOpeningHoles(extruded, AsIfcElement(slab), &openings);
        if (!SetHostType(table, i, kElemRoof))
            return -1;
        if (!ApplyExtrusionToElement(extruded, table, i)) {
            // An object takes all its openings from the slab itself.
            openings.resize(given);
            if (!ObjectFromExtrusion(extruded, b, slab, importer, table, i, roof, restored))
                return -1;
        }
    }
    SetDefaultLayer(importer, table, i, roof);
    if (!restored) {
        ImportSlabMaterial(haveExtrusion ? &extruded : nullptr, slab, table, i, importer);
        ImportDraughting(slab, importer, table, i);
    }
    return 0;
}

int32_t ImportFloorSlabGeometry(CXIfcImporter& importer, const IfcSlab_Hnd& slab, ElemTable& table, RecordIndex record,
                                std::vector<IfcOpeningElement_Hnd>& openings) {
    SlabBody b;
    if (!ReadSlabBody(slab, importer, b))
        return -1;
    geo::CXShapeRep shape(b.body);
    const RecordIndex i = record;
    if (shape.HasExtrudedItems() || shape.HasClippingItems()) {
        geo::CXExtruded extruded;
        extruded.SetSlabMode(true);
        if (!geo::ReadIfc(extruded, b.body, b.transform, true))
            return -1;
        std::vector<IfcOpeningElement_Hnd> left;
        geo::ReadIfcOpeningHoles(extruded, AsIfcElement(slab), &left);
        if (SetHostType(table, i, kElemSlab) && ApplyExtrusionToElement(extruded, table, i)) {
            openings.insert(openings.end(), left.begin(), left.end());
            SetDefaultLayer(importer, table, i, false);
            ImportSlabMaterial(&extruded, slab, table, i, importer);
            ImportDraughting(slab, importer, table, i);
            return 0;
        }
        // No host slab takes it: a roof may, else an object.
        return ImportRoofSlabGeometry(i, table, slab, importer, openings, false);
    }
    if (shape.HasBrepItems())
        return ImportRoofSlabGeometry(i, table, slab, importer, openings, false);
    return -1;
}

bool ImportSlabMaterial(const geo::CXExtruded* extruded, const IfcSlab_Hnd& slab, ElemTable& table, RecordIndex record,
                        const CXIfcImporter& importer) {
    import::CXMaterialReader reader;
    if (!reader.ReadElementMaterial(slab, importer.lengthFactor)) {
        reader.ApplyToElement(table, record); // no material: the reserved fill, not the host's default
        return true;
    }
    if (extruded && reader.kind == import::CXMaterialReader::LayerSetUsage) {
        const import::CXMaterialLayerSetRec& set = reader.layerSet;
        const int32_t axis = set.direction;
        const Vec3 local = axis == 1 ? geo::kXAxis : axis == 2 ? geo::kYAxis : geo::kZAxis;
        const Vec3 d = extruded->TransformVector(local);
        const double t = set.totalThickness;
        const double h = extruded->GetVerticalHeight();
        const int32_t step = int32_t(slab.GetStepId());
        if (std::fabs(t - h) > kSlabTolerance) {
            gMessageLog.AppendFormatText(IFCXString(MessageKind::Warning, kWarnSlabLayerThickness), step);
        } else {
            const double o = set.positiveSense ? set.offset : set.offset - t;
            double e = extruded->GetOriginOffsetAlong(d);
            if (geo::Dot(d, extruded->GetGlobalAxis()) < 0)
                e -= h;
            if (std::fabs(o - e) > kSlabTolerance)
                gMessageLog.AppendFormatText(IFCXString(MessageKind::Warning, kWarnSlabLayerOffset), step);
            // The layers lie across a sloped roof's plane; the host's composite fits its upright thickness.
            const double upright = extruded->GetUprightThickness();
            if (table.GetTypeId(record) == kElemRoof && h > kSlabTolerance && std::fabs(upright - h) > kSlabTolerance)
                reader.layerSet.Scale(upright / h);
        }
    }
    reader.ApplyToElement(table, record);
    return true;
}

bool ImportSlab(const IfcAnyHandle& object, CXIfcImporter& importer) {
    const IfcSlab_Hnd slab = AsIfcSlab(object);
    if (!slab.IsValid())
        return false;
    ElemTable table(1);
    if (table.Count() < 1)
        return true;
    if (FindImportedElement(slab, importer, table, kFirstRecord)) {
        // Imported before: the element stays as it is and is only registered and given its node again.
        RegisterImportedElement(table, kFirstRecord, slab);
        AddImportedTreeNode(importer, table, kFirstRecord, kNodeSlab, slab);
        table.ReleaseRecord(kFirstRecord);
        return true;
    }
    std::vector<IfcOpeningElement_Hnd> openings;
    const IfcSlabTypeEnum predefined = slab.GetPredefinedType();
    const bool roof = predefined.IsSet() && predefined.GetValue() == kSlabRoof;
    const int32_t made = roof ? ImportRoofSlabGeometry(kFirstRecord, table, slab, importer, openings, true)
                              : ImportFloorSlabGeometry(importer, slab, table, kFirstRecord, openings);
    if (made != 0) {
        const int64_t madeBefore = importer.ElementsMade();
        ImportObjectDecomposition(importer, slab);
        NoteNothingMade(slab, importer, importer.ElementsMade() > madeBefore);
    } else if (CreateImportedElement(table, kFirstRecord, slab, importer)) {
        if (const hostkit::HostGuid* guid = table.GetGuid(kFirstRecord))
            ImportSlabOpenings(table.GetTypeId(kFirstRecord), *guid, importer, AsIfcElement(slab), openings);
        RegisterImportedElement(table, kFirstRecord, slab);
        ImportCommonPsets(slab, table, kFirstRecord);
        AddImportedTreeNode(importer, table, kFirstRecord, kNodeSlab, slab);
    }
    table.ReleaseRecord(kFirstRecord);
    return true;
}

} // namespace elements
