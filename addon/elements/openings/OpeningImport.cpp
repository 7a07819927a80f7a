// The opening elements that void an imported element: each IfcOpeningElement becomes a host object on the
// hidden layer "IfcOpening2Hide" whose library part reproduces the opening's body (the fixed extruded opening
// part, a part converted earlier in the import, or a generated "IFCOPENING" part), and subtracts from the host
// element through a solid-element link. An opening that cannot be converted is reported with its GlobalId and
// left out; the others are still converted, and every object made ends up linked or is taken away again.
#include "elements/openings/OpeningImport.h"

#include "binding/IfcAggregate.h"
#include "binding/IfcGuidRegistry.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcRelVoidsElement.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "elements/ImportedRecord.h"
#include "elements/openings/FixedExtrudedPart.h"
#include "elements/openings/OpeningConstants.h"
#include "elements/openings/OpeningImportSteps.h"
#include "foundation/CXMessageLog.h"
#include "foundation/CXPagedArray.h"
#include "foundation/Guid.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/GeoVec.h"
#include "geometry/SolidOperation.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/ProductTransform.h"
#include "geometry/ifc/ShapeConversion.h"
#include "import/CXIfcImporter.h"
#include "libparts/ExtrudedInstance.h"
#include "libparts/ExtrudedLibPart.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/RecordEnvironment.h"
#include "shell/RecordUtilities.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

namespace openings {

namespace {

constexpr const char* kRecess = "Recess";
constexpr const char* kOpeningTypeWord = "IFCOPENING";
constexpr const char* kOpeningCode = "OP";

// Lets a unique_ptr own an aggregate from NewHandleList, so that Gather gives it back on each of
// its return paths.
struct ReleaseAggregate {
    void operator()(IfcAggregate* aggregate) const { IfcAggregate::Release(aggregate); }
};
using OpeningList = std::unique_ptr<IfcAggregate, ReleaseAggregate>;

// Which openings a gatherer hands on.
enum class Gathered { All, Extruded, Shaped };

// An empty text still counts as text here; only an unset label or a null pointer does not.
bool HasText(const IfcLabel& label) { return label.IsSet() == kIfcTrue && label.GetText(); }

// The returned pointer belongs to holder, which the caller must keep alive as long as it uses the
// text. An unset type gives "", not null.
const char* ObjectTypeText(const IfcOpeningElement_Hnd& opening, IfcLabel& holder) {
    holder = opening.GetObjectType();
    return HasText(holder) ? holder.GetText() : "";
}

void ReportUnhandled(const IfcAnyHandle& opening) {
    // The buffer starts zeroed, so the report line stays well formed even if no GlobalId is filled
    // in.
    char globalId[kGlobalIdBuffer] = {};
    int32_t step = 0;
    GetGlobalIdText(opening, &step, globalId, kGlobalIdBuffer);
    gMessageLog.Append("\nUnhandled Opening - GUID:").Append(globalId).EndLine();
}

// An opening of an element other than a wall, cut by its hidden object's solid operation: the element's own shape
// (its outline and thickness) does not hold it, so whatever shows the element without its solid operations shows
// it uncut. The import says so, naming the element. (A wall's openings are its doors' and windows' places.)
void ReportCutBySolidOperation(int32_t elemType, const IfcOpeningElement_Hnd& opening) {
    if (elemType == hostkit::kElemWall)
        return;
    // The voided element is reached back through the opening's own relation. Without it there is
    // no element to name, so the warning is dropped.
    const IfcRelVoidsElement_Hnd voids = opening.GetVoidsElements();
    const IfcElement_Hnd element = voids.IsValid() ? voids.GetRelatingBuildingElement() : IfcElement_Hnd();
    if (!element.IsValid())
        return;
    char globalId[kGlobalIdBuffer] = {};
    int32_t step = 0;
    GetGlobalIdText(opening, &step, globalId, kGlobalIdBuffer);
    gMessageLog.AppendFormat("Warning: %s: its opening %s is cut by a solid operation of a hidden opening object, "
                             "not by the element's own shape (a recess, or an opening its outline cannot hold).",
                             CXIfcImporter::ProductLabel(element).c_str(), globalId);
    gMessageLog.EndLine();
}

// The host placement of a transform (origin, vertical and the horizontal direction) and what remains of it.
void SplitUpright(const geo::LocalTran& tran, geo::LocalTran* upright) {
    // When the transform cannot be normalized it is used unchanged, so upright is set on both
    // paths.
    if (!geo::NormalizeLocalTran(tran, upright))
        *upright = tran;
}

// Record 0 described by an extruded body ("SweptSolid" or "Clipping").
bool DescribeExtruded(const IfcOpeningElement_Hnd& opening, const IfcRepresentation_Hnd& body,
                      const geo::LocalTran& tran, CXIfcImporter& importer, const ImportedRootType& root,
                      ElemTable& table) {
    geo::CXExtruded extruded;
    // The body is read before the record is touched: an unreadable extrusion ends here with the
    // record as it was.
    if (!geo::ReadIfc(extruded, body, tran, false))
        return false;
    geo::CXShapeRep shape(body);
    if (!elements::MakeImportedObject(table, kFirstRecord))
        return false;

    // The fixed opening part, placed at the extrusion's own system.
    geo::LocalTran upright;
    SplitUpright(extruded.GetLocalTran(), &upright);
    // The first of three attempts, each made only if the one before failed. The shape is taken
    // relative to upright, so the record must be placed at upright too and not at tran. Name and
    // Description are written on this path alone.
    if (libparts::GetExtrudedLibPart(elements::ArbitraryShapeOf(extruded, upright), table, kFirstRecord, kFixedOpeningPart)) {
        elements::ImportNameAndDescription(table, kFirstRecord, opening);
        return PlaceRecordAt(table, kFirstRecord, upright);
    }
    // A part made earlier in this import for the same body.
    table.SetLibIndex(kFirstRecord, 0);
    if (geo::ConvertToLibPart(shape, importer.mappableObjects, table, kFirstRecord, root.Ref(), tran))
        return PlaceRecordAt(table, kFirstRecord, tran);
    // A generated part; a tilted opening keeps its tilt in the part and stands upright in the host.
    geo::LocalTran placement = tran;
    // With a tilt, the residual is taken out of tran to give an upright placement. An untilted
    // transform is used as it stands.
    if (!KeepsVertical(tran)) {
        geo::LocalTran residual;
        geo::SplitPlacementTransform(tran, &residual);
        tran.MultiplyInverse(placement, residual);
    }
    // MakeExtrudedPart runs only if ConvertToObject fails. After either of them the record is
    // placed at placement, not at tran, because the tilt is already in the part and would
    // otherwise be applied twice.
    if (geo::ConvertToObject(shape, table, kFirstRecord, kOpeningTypeWord, kOpeningCode, tran, importer.mappableObjects,
                             root.Ref()) ||
        MakeExtrudedPart(shape, tran, placement, kOpeningTypeWord, kOpeningCode, importer, root, table))
        return PlaceRecordAt(table, kFirstRecord, placement);
    return false;
}

// Record 0 described by a brep, surface-model or mapped body.
bool DescribeShaped(const geo::CXProduct& product, const IfcRepresentation_Hnd& body, const geo::LocalTran& tran,
                    CXIfcImporter& importer, const ImportedRootType& root, ElemTable& table) {
    geo::CXShapeRep shape(body);
    if (!elements::MakeImportedObject(table, kFirstRecord))
        return false;
    // Reuse of a part converted earlier is tried first, and a new part is generated only if there
    // is none that fits.
    const bool made =
        geo::ConvertToLibPart(shape, importer.mappableObjects, table, kFirstRecord, root.Ref(), tran) ||
        geo::ConvertToObject(shape, table, kFirstRecord, kOpeningTypeWord, kOpeningCode, tran, importer.mappableObjects,
                             root.Ref());
    // Placement is attempted only for a record that got its part; if it fails, the opening counts
    // as not described.
    return made && product.PlaceInHost(table, kFirstRecord, true);
}

// One opening into a host object recorded for subtraction; false (nothing left behind) when it cannot be.
bool ConvertOpening(const IfcOpeningElement_Hnd& opening, CXIfcImporter& importer, geo::CXSolidOperation& collector) {
    const geo::CXProduct product(opening);
    const ImportedRootType root(opening, importer);
    geo::LocalTran tran;
    product.GetTransform(&tran);
    IfcRepresentation_Hnd body;
    if (!product.FindBodyRepresentation(&body)) // none without a shape representation
        return false;
    // A mapped body is replaced by its source where there is one, so the type code read next is
    // that of the source geometry and may differ from the one Gather saw.
    body = MappedSourceOrSelf(body, CXAnyHandle::lengthFactor);
    const int32_t code = GetRepresentationTypeCode(body);
    ElemTable table(1);
    if (table.Count() < 1)
        return false;
    bool described = false;
    // A body of another type leaves described false: no host object is created, and the caller
    // reports the opening.
    if (code == exportctx::kRepSweptSolid || code == exportctx::kRepClipping)
        described = DescribeExtruded(opening, body, tran, importer, root, table);
    else if (code == exportctx::kRepSurfaceModel || code == exportctx::kRepBrep || code == exportctx::kRepMapped)
        described = DescribeShaped(product, body, tran, importer, root, table);
    bool created = false;
    if (described) {
        char globalId[kGlobalIdBuffer] = {};
        int32_t step = 0;
        GetGlobalIdText(opening, &step, globalId, kGlobalIdBuffer);
        IfcLabel objectType;
        // The GlobalId and STEP number go along as the creation data of the element. objectType is
        // declared outside the call because the text passed on points into it.
        created = CreateOpeningObject(table, kFirstRecord, &importer, collector, ObjectTypeText(opening, objectType), globalId,
                                      step, geo::kSolidSubtract);
    }
    // Releases the record on success and on failure alike; the one-record table serves a single
    // opening.
    table.ReleaseRecord(kFirstRecord);
    return created;
}

// Takes away the opening objects whose subtraction link could not be made: nothing stays hidden without effect.
void RemoveUnlinked(const geo::CXSolidOperation& collector, const CXPagedArray<int32_t>& failed) {
    for (int32_t k = 0; k < failed.GetCount(); ++k) {
        // The entries of failed are positions in the collector's record list, so that list must
        // not change between WriteRecords and this loop.
        const geo::CXElemRefPair& record = collector.GetRecord(failed.At(k));
        ElemTable table(1);
        // Type and the operator's GUID are enough to fetch the object again from the host, since
        // the table it was created with is gone by now.
        table.SetTypeId(kFirstRecord, kTypeObject);
        table.SetGuid(kFirstRecord, record.operatorGuid);
        if (table.FetchElem(kFirstRecord))
            table.DeleteHostElem(kFirstRecord);
        table.ReleaseRecord(kFirstRecord);
        gMessageLog.Append("\nError: the opening object could not be linked to its element and was removed.")
            .EndLine();
    }
}

bool IsRecess(const IfcOpeningElement_Hnd& opening) {
    // Case does not matter: "RECESS" and "recess" both qualify. An opening without ObjectType is
    // not a recess.
    const IfcLabel type = opening.GetObjectType();
    return HasText(type) && strcasecmp(type.GetText(), kRecess) == 0;
}

// The gatherers' walk: the element's openings that qualify, handed to ImportOpeningElement. Answers false when
// a qualifying opening had no body (the others are converted all the same).
bool Gather(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer, const IfcElement_Hnd& element,
            bool recessesOnly, Gathered which) {
    // Without an element there is nothing that could be missed, hence true.
    if (!element.IsValid())
        return true;
    OpeningList list(IfcAggregate::NewHandleList(true));
    bool complete = true;
    const IfcTypedAggregate<IfcRelVoidsElement_Hnd> voids = element.GetHasOpenings();
    for (int32_t k = 0; k < voids.GetMemberCount(); ++k) {
        const IfcRelVoidsElement_Hnd relation = voids[k];
        if (!relation.IsValid())
            continue;
        const IfcOpeningElement_Hnd opening = AsIfcOpeningElement(relation.GetRelatedOpeningElement());
        if (!opening.IsValid() || (recessesOnly && !IsRecess(opening)))
            continue;
        // Gathered::All skips the look at the body; an opening without one is then refused and
        // reported by ConvertOpening.
        if (which != Gathered::All) {
            const geo::CXProduct product(opening);
            IfcRepresentation_Hnd body;
            if (!product.FindBodyRepresentation(&body)) { // none without a shape representation
                // Reported here because the opening is not handed on, so the converter would never
                // mention it.
                ReportUnhandled(opening);
                complete = false;
                continue;
            }
            // The code is that of the body as the file gives it. A mapped extrusion therefore
            // counts as shaped here, even though ConvertOpening may resolve it to its extruded
            // source.
            const int32_t code = GetRepresentationTypeCode(body);
            const bool extruded = code == exportctx::kRepSweptSolid || code == exportctx::kRepClipping;
            const bool shaped =
                code == exportctx::kRepSurfaceModel || code == exportctx::kRepBrep || code == exportctx::kRepMapped;
            if ((which == Gathered::Extruded && !extruded) || (which == Gathered::Shaped && !shaped))
                continue;
        }
        list->AddHandleToSet(opening);
    }
    // With no opening to convert, the answer depends only on whether a body was missing.
    if (list->GetMemberCount() < 1)
        return complete;
    // The import stands before the && so that it runs even when complete is false. Of three
    // openings with one lacking a body, the other two are converted and the answer is still false.
    return ImportOpeningElement(elemType, guid, importer, *list) && complete;
}

} // namespace

// ---- shared steps -------------------------------------------------------------------------------------------

ImportedRootType::ImportedRootType(const IfcAnyHandle& entity, const CXIfcImporter& importer) {
    // ref_ points into this object's own params_, so it is valid only while this object lives at
    // the same address.
    ref_.params = &params_;
    ref_.matches = [](const void* params, ElemTable& table, RecordIndex i) {
        return static_cast<const libparts::IfcRootTypeParams*>(params)->MatchesElement(table, i);
    };
    ref_.apply = [](const void* params, ElemTable& table, RecordIndex i) {
        static_cast<const libparts::IfcRootTypeParams*>(params)->ApplyToElement(table, i);
    };
    // Without a conversion table no root type can be loaded. The callbacks are set by then, so
    // CarryTypeObject and DeclareOwnId still work on such an object.
    if (!importer.rootConversion)
        return;
    const CXString name = libparts::RootTypeOfEntity(entity);
    loaded_ = !name.IsEmpty() && params_.LoadRootType(name.GetText(), *importer.rootConversion);
    // The entity's values are read only after its root type was found and loaded.
    if (loaded_)
        params_.ReadEntityValues(entity);
}

void ImportedRootType::CarryTypeObject(const libparts::CarriedTypeObject& type) {
    // An unset type object leaves everything as it was, including loaded_.
    if (!type.IsSet())
        return;
    params_.typeObject = type;
    loaded_ = true;
}

// Marks the parameters as loaded even if no root type was, as the own-id request alone makes them
// worth passing on.
void ImportedRootType::DeclareOwnId() {
    params_.ownIdParam = true;
    loaded_ = true;
}

// True when the transform carries the z axis onto itself within the tolerance. A turn about the
// vertical keeps (0, 0, 1) and passes; a quarter turn about x gives z.z = 0, and a mirrored axis
// z.z = -1, so both fail. A stretch along z fails as well, since the length is tested too.
bool KeepsVertical(const geo::LocalTran& tran) {
    const Vec3 z = tran.TransformVector(geo::kZAxis);
    return std::fabs(z.x) <= kUprightTolerance && std::fabs(z.y) <= kUprightTolerance &&
           std::fabs(z.z - 1.0) <= kUprightTolerance;
}

// Generates a part from an extruded or clipped body. The extrusion is read with the full tran but
// restated relative to placement, so what differs between the two ends up in the part; the caller
// must then place the record at placement.
bool MakeExtrudedPart(geo::CXShapeRep& shape, const geo::LocalTran& tran, const geo::LocalTran& placement,
                      const char* typeWord, const char* code, CXIfcImporter& importer, const ImportedRootType& root,
                      ElemTable& table) {
    if (!shape.HasExtrudedItems() && !shape.HasClippingItems())
        return false;
    geo::CXExtruded extruded;
    if (!geo::ReadIfc(extruded, shape.representation, tran, false))
        return false;
    if (!libparts::MakeExtrudedLibPartXForm(elements::ArbitraryShapeOf(extruded, placement), table, kFirstRecord, typeWord,
                                            code, root.Params()))
        return false;
    // Registers the new part with its type and library index, so that a later opening with the
    // same body can reuse it through ConvertToLibPart. This has to follow the part's creation,
    // which sets the index.
    geo::RegisterConvertedRepresentation(shape, importer.mappableObjects, table.GetTypeId(kFirstRecord), table.GetLibIndex(kFirstRecord),
                                         shape.scale);
    return true;
}

bool PlaceRecordAt(ElemTable& table, RecordIndex i, const geo::LocalTran& tran) {
    Vec3 x = tran.TransformVector(geo::kXAxis);
    // When the x axis stands vertical it has no direction in plan, so the y axis takes over. For x
    // turned to (0, 0, 1) the horizontal length is 0, below the tolerance of 0.00001.
    if (std::hypot(x.x, x.y) < kGeomTolerance)
        x = tran.TransformVector(geo::kYAxis);
    return table.SetPlacement(i, tran.TransformVector(geo::kZAxis), x, tran.TransformPoint(geo::kOrigin), true);
}

bool CreateOpeningObject(ElemTable& table, RecordIndex index, CXIfcImporter* importer, geo::CXSolidOperation& collector,
                         const char* objectType, const char* creation, int32_t stepId, int32_t operation) {
    // WriteOpeningVoids reads this same parameter on export, which is how "Recess" or "Opening"
    // finds its way back into the IFC ObjectType.
    table.SetLibPartParam(index, "IFC2x2AObjectType", 2, 0, objectType);
    int32_t layer = recenv::FindLayerByName(kOpeningLayer);
    // The layer is created at its first use. If that fails, the opening is still made, but on the
    // layer that the record already has.
    if (layer <= 0) {
        int16_t created = 0;
        if (CreateLayer(kOpeningLayer, &created))
            layer = created;
    }
    if (layer > 0) {
        // The layer's first flag is cleared while the element is created and set again afterwards,
        // whether or not the creation succeeded.
        SetLayerFlags(layer, false, false);
        table.SetLayer(index, int16_t(layer));
    }
    // A result of 0 means success, which is why the log call receives result != 0 as its error
    // flag.
    const int32_t result = table.CreateElem(index, creation, stepId);
    if (importer)
        importer->LogCreatedElement(result != 0, table, index);
    if (layer > 0)
        SetLayerFlags(layer, true, false);
    const hostkit::HostGuid* made = table.GetGuid(index);
    // The link refers to the object by GUID, so an element without a usable one counts as a
    // failure.
    if (result != 0 || !made || IsNullGuid(*made))
        return false;
    geo::CXElemRefPair record;
    // The new object is the operator and the collector's element the target. The record is only
    // collected here; ImportOpeningElement writes all of them together.
    record.operatorGuid = *made;
    record.targetGuid = collector.elementGuid;
    record.kind = operation;
    collector.AddRecord(record);
    return true;
}

// ---- the converter and its gatherers --------------------------------------------------------------------------

bool ImportOpeningElement(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                          IfcAggregate& openings) {
    if (!guid)
        return false;
    // The collector carries the GUID of the element being cut, which CreateOpeningObject copies
    // into each record as the target.
    geo::CXSolidOperation collector(nullptr, *guid);
    bool converted = false;
    for (int32_t k = 0; k < openings.GetMemberCount(); ++k) {
        IfcAnyHandle handle;
        if (!openings.GetHandleAt(k, handle))
            continue;
        const IfcOpeningElement_Hnd opening = AsIfcOpeningElement(handle);
        if (!opening.IsValid())
            continue;
        if (ConvertOpening(opening, importer, collector)) {
            // One converted opening is enough for true; those that fail are reported one by one
            // and do not stop the loop.
            converted = true;
            ReportCutBySolidOperation(elemType, opening);
        } else
            ReportUnhandled(opening);
    }
    if (converted && collector.GetCount() > 0) {
        CXPagedArray<int32_t> failed;
        // The links are written once, after all objects exist. The objects whose link failed are
        // taken away again, as they would otherwise stay hidden in the model without cutting
        // anything.
        if (!collector.WriteRecords(false, &failed))
            RemoveUnlinked(collector, failed);
    }
    return converted;
}

// Hands on every qualifying opening whatever its body type, leaving the choice of conversion to
// ConvertOpening.
bool ImportRecess(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                  const IfcElement_Hnd& element, bool recessesOnly) {
    return Gather(elemType, guid, importer, element, recessesOnly, Gathered::All);
}

// Takes the openings with a swept-solid or clipping body, so its selection never overlaps that of
// ImportRecessPoly.
bool ImportRecessRect(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                      const IfcElement_Hnd& element, bool recessesOnly) {
    return Gather(elemType, guid, importer, element, recessesOnly, Gathered::Extruded);
}

// Takes the openings with a brep, surface-model or mapped body, the mapped ones without regard to
// what their source is.
bool ImportRecessPoly(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                      const IfcElement_Hnd& element, bool recessesOnly) {
    return Gather(elemType, guid, importer, element, recessesOnly, Gathered::Shaped);
}

void ImportHostOpenings(int32_t elemType, const hostkit::HostGuid* guid, CXIfcImporter& importer,
                        const IfcElement_Hnd& element, IfcAggregate* leftOver) {
    // Extruded openings are taken here only if they are recesses, while shaped ones are taken
    // whatever their ObjectType. An extruded opening that is not a recess is therefore converted
    // only if the caller puts it into leftOver.
    ImportRecessRect(elemType, guid, importer, element, true);
    ImportRecessPoly(elemType, guid, importer, element, false);
    // leftOver is passed on without the gatherers' filters, so an opening that one of the calls
    // above already took must not be in it, or it would be converted twice.
    if (leftOver && leftOver->GetMemberCount() > 0)
        ImportOpeningElement(elemType, guid, importer, *leftOver);
}

} // namespace openings
