// The import side of the family: the entries of the six roof, stair, ramp and railing entities and of coverings
// and curtain walls, their body routine (the object-part road; the railing reads its body by kind: several solids
// as a generic script part, a plain extrusion as the fixed part of its code), the containers' parts, and the
// covering relations of the file.
#include "elements/roofs/RoofFamily.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/generated/entities/IfcBeam.h"
#include "binding/generated/entities/IfcBuildingElement.h"
#include "binding/generated/entities/IfcCovering.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcRampFlight.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelCoversBldgElements.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "binding/generated/entities/IfcSlab.h"
#include "binding/generated/entities/IfcStair.h"
#include "binding/generated/entities/IfcStairFlight.h"
#include "elements/ConverterTable.h"
#include "elements/objects/ElementImportSteps.h"
#include "elements/objects/ElementTypeObjects.h"
#include "elements/objects/ImportedGlobalIds.h"
#include "elements/objects/ObjectImport.h"
#include "elements/openings/FixedExtrudedPart.h"
#include "elements/openings/OpeningImport.h"
#include "elements/slabs/SlabRootTypeRef.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "geometry/CXExtruded.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/RepresentationReuse.h"
#include "geometry/ifc/ShapeConversion.h"
#include "import/CXIfcImporter.h"
#include "import/ImportDispatch.h"
#include "import/MaterialImport.h"
#include "libparts/ElementParamsService.h"
#include "libparts/IfcRootTypeParams.h"
#include "psets/ElementProperties.h"
#include "psets/LibPartParameters.h"
#include "psets/config/ParamConversion.h"
#include "services/Services.h"
#include "shell/ElemTable.h"
#include "shell/Progress.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <vector>

namespace elements {

namespace {

// What the members differ in on import.
struct ImportMember {
    const char* typeText;  // the generated part's IFC type text
    const char* code;      // two letters of the generated part's name
    int32_t nodeType;
    int32_t errorItem;     // the failure report: an item of the error list; 0: the roof's plain text
    bool railing;          // the railing reads its extrusions itself
    bool roof;             // the roof imports its openings
};

const ImportMember kRailing{"IFCRAILING", "RL", roofs::kNodeRailing, roofs::kErrRailing, true, false};
const ImportMember kRamp{"IFCRAMP", "RA", roofs::kNodeRamp, roofs::kErrRamp, false, false};
const ImportMember kRampFlight{"IFCRAMPFLIGHT", "RF", roofs::kNodeRampFlight, roofs::kErrRampFlight, false, false};
const ImportMember kRoof{"IFCROOF", "RR", roofs::kNodeRoof, 0, false, true};
const ImportMember kStair{"IFCSTAIR", "ST", roofs::kNodeStair, roofs::kErrStair, false, false};
const ImportMember kStairFlight{"IFCSTAIRFLIGHT", "SF", roofs::kNodeStairFlight, roofs::kErrStairFlight, false, false};
const ImportMember kCovering{"IFCCOVERING_ARBITRARY", "CV", roofs::kNodeCovering, roofs::kErrCovering, false, false};
const ImportMember kCurtainWall{"IFCCURTAINWALL", "CW", roofs::kNodeCurtainWall, roofs::kErrCurtainWall, false,
                                false};

constexpr const char* kRoofCreationFailed = "Roof Element creation failed. InstNum: #%d.\n";

bool Upright(const geo::LocalTran& t) {
    const Vec3 z = t.TransformVector(Vec3(0, 0, 1));
    return std::fabs(z.x) <= roofs::kUprightTolerance && std::fabs(z.y) <= roofs::kUprightTolerance &&
           std::fabs(z.z - 1.0) <= roofs::kUprightTolerance;
}

// The element's own material and draughting data, for an element whose part was not restored.
void ImportMaterialAndDraughting(const IfcAnyHandle& element, CXIfcImporter& importer, ElemTable& table,
                                 RecordIndex record) {
    import::CXMaterialReader material;
    material.ReadElementMaterial(element, CXAnyHandle::lengthFactor);
    material.ApplyToElement(table, record); // without a material the reserved fill says so
    pset::ImportDraughtingPset(table, record, element, importer.hostFile != 0);
}

// The element's IFC root type with its attributes, from the import's root-conversion table (made on first use),
// and the type object that the export writes for the element again: the generated part carries them as
// parameters, and the element their values.
class ElementRootType {
public:
    ElementRootType(const IfcAnyHandle& element, CXIfcImporter& importer) {
        {
            libparts::LentRootConversion lent(importer);
            loaded_ = params_.LoadForEntity(element, lent.holder);
        }
        if (ReadImportedTypeObject(element, false, params_.typeObject))
            loaded_ = true;
        ref_ = SlabRootTypeRef(loaded_ ? &params_ : nullptr);
    }
    ElementRootType(const ElementRootType&) = delete;
    ElementRootType& operator=(const ElementRootType&) = delete;
    // Null when nothing was loaded.
    const geo::RootTypeParamsRef* Ref() const { return loaded_ ? &ref_ : nullptr; }
    const libparts::IfcRootTypeParams* Params() const { return loaded_ ? &params_ : nullptr; }

private:
    libparts::IfcRootTypeParams params_;
    geo::RootTypeParamsRef ref_;
    bool loaded_ = false;
};

// Record i's library part, first applicable: the part of an equal representation converted earlier in this
// import, the part named by the element's extended properties (upright elements only), a generated part.
// False when none could be had; restored tells the second.
bool ObjectPartOfBody(geo::CXShapeRep& shape, const IfcAnyHandle& element, CXIfcImporter& importer, ElemTable& table,
                      RecordIndex i, const ImportMember& member, const geo::LocalTran& t, const ElementRootType& root,
                      bool* restored) {
    *restored = false;
    // The generated part holds the body in the element's own axes; the element's placement places it.
    const geo::LocalTran partTran = TurnOnly(t);
    if (geo::ConvertToLibPart(shape, importer.mappableObjects, table, i, root.Ref(), partTran))
        return true;
    if (Upright(t) && pset::ImportExtendedProperties(element, table, i)) {
        RestoreExtendedFieldValues(element, table, i);
        *restored = true;
        return true;
    }
    return geo::ConvertToObject(shape, table, i, member.typeText, member.code, partTran, importer.mappableObjects,
                                root.Ref());
}

// A body of one mapped item that only moves and turns its map's one solid: body becomes the map's solid and t
// takes the item's move, so that the element is read as that solid standing where the item puts it. False,
// both untouched, for every other body.
bool ResolveRigidMap(IfcRepresentation_Hnd& body, geo::LocalTran& t) {
    IfcRepresentation_Hnd mappedSolid;
    geo::LocalTran mapping;
    if (!geo::ResolveRigidMapping(body, &mappedSolid, &mapping))
        return false;
    body = mappedSolid;
    t.Multiply(t, mapping);
    return true;
}

// The object-part road: record i described as a placed host object of the element's body.
bool ImportObjectPartBody(CXIfcImporter& importer, RecordIndex i, ElemTable& table, const IfcAnyHandle& element,
                          const ImportMember& member) {
    IfcProduct_Hnd product = AsIfcProduct(element);
    if (!product.IsValid())
        return false;
    geo::CXProduct wrapped(product);
    geo::LocalTran t;
    wrapped.GetTransform(&t);
    IfcRepresentation_Hnd body;
    if (!wrapped.FindBodyRepresentation(&body))
        return false;
    if (!MakeImportedObject(table, i))
        return false;
    const ElementRootType root(element, importer);
    // A map that its item only moves and turns: the element is the map's own solid where the item puts it.
    const bool resolved = ResolveRigidMap(body, t);
    if (HasComplexSolidItems(body)) {
        // Several solids (the treads of a flight, the panes of a roof), or solids that a mapped item moves or
        // scales: a script part that rebuilds each of them.
        if (!PlaceGenericScriptPart(wrapped, body, table, i, member.typeText, member.code, t, root.Params()))
            return false;
        ImportMaterialAndDraughting(element, importer, table, i);
        return true;
    }
    geo::CXShapeRep shape(body);
    bool restored = false;
    if (!ObjectPartOfBody(shape, element, importer, table, i, member, t, root, &restored))
        return false;
    const bool placed = resolved ? geo::PlaceAtUpright(table, i, t, true) : wrapped.PlaceInHost(table, i, true);
    if (placed && !restored)
        ImportMaterialAndDraughting(element, importer, table, i);
    return placed;
}

// The railing: its body is read by its representation type; an extrusion keeps the element's full transform as
// its placement.
bool ImportRailingBody(CXIfcImporter& importer, RecordIndex i, ElemTable& table, const IfcAnyHandle& element) {
    IfcProduct_Hnd product = AsIfcProduct(element);
    if (!product.IsValid())
        return false;
    geo::CXProduct wrapped(product);
    geo::LocalTran t;
    wrapped.GetTransform(&t);
    IfcRepresentation_Hnd body;
    if (!wrapped.FindBodyRepresentation(&body))
        return false;
    if (!MakeImportedObject(table, i))
        return false;

    bool restored = false;
    bool answer = false;
    // A map that its item only moves and turns: the railing is the map's own solid where the item puts it.
    const bool resolved = ResolveRigidMap(body, t);
    geo::CXShapeRep shape(body);
    const ElementRootType root(element, importer);
    if (HasComplexSolidItems(body)) {
        // Several solids, or one mapped with a scale: a script part that rebuilds each of them.
        answer = PlaceGenericScriptPart(wrapped, body, table, i, kRailing.typeText, kRailing.code, t, root.Params());
        if (answer)
            ImportMaterialAndDraughting(element, importer, table, i);
        return answer;
    }

    int32_t code = GetRepresentationTypeCode(body);
    IfcRepresentation_Hnd classified = body;
    if (code == exportctx::kRepMapped) {
        IfcRepresentation_Hnd resolved;
        if (ResolveMappedRepresentation(body, CXAnyHandle::lengthFactor, &resolved) && resolved.IsValid()) {
            classified = resolved;
            code = GetRepresentationTypeCode(resolved);
            // A mapped representation of a mapped representation counts as mapped.
            if (code != exportctx::kRepSweptSolid && code != exportctx::kRepClipping)
                code = exportctx::kRepMapped;
        }
    }

    if (code == exportctx::kRepSurfaceModel || code == exportctx::kRepBrep || code == exportctx::kRepMapped) {
        if (!ObjectPartOfBody(shape, element, importer, table, i, kRailing, t, root, &restored))
            return false;
        answer = resolved ? geo::PlaceAtUpright(table, i, t, true) : wrapped.PlaceInHost(table, i, true);
    } else if (code == exportctx::kRepSweptSolid || code == exportctx::kRepClipping) {
        geo::CXExtruded extruded;
        if (!geo::ReadIfc(extruded, classified, t, false) || !extruded.GetStatusFlag())
            return false;
        // The library's fixed part of the railing's code stands for a plain extrusion, named as the element.
        if (PlaceFixedExtrudedPart(extruded, table, i, kRailing.code)) {
            ImportNameAndDescription(table, i, element);
            ImportMaterialAndDraughting(element, importer, table, i);
            return true;
        }
        table.SetLibIndex(i, 0);
        // The extrusion's part keeps the element's full transform; the placement below repeats it.
        bool made = geo::ConvertToLibPart(shape, importer.mappableObjects, table, i, root.Ref(), t);
        if (!made && Upright(t) && pset::ImportExtendedProperties(element, table, i)) {
            RestoreExtendedFieldValues(element, table, i);
            made = restored = true;
        }
        if (!made && !geo::ConvertToObject(shape, table, i, kRailing.typeText, kRailing.code, t,
                                           importer.mappableObjects, root.Ref()))
            return false;
        answer = table.SetPlacement(i, t.TransformVector(Vec3(0, 0, 1)), t.TransformVector(Vec3(1, 0, 0)), t.origin,
                                    false);
    } else {
        return false;
    }
    if (answer && !restored)
        ImportMaterialAndDraughting(element, importer, table, i);
    return answer;
}

void ReportCreationFailed(const ImportMember& member, const IfcAnyHandle& element) {
    if (member.errorItem == 0) {
        gMessageLog.AppendFormat(kRoofCreationFailed, int(element.GetStepId()));
        return;
    }
    IFCXString format;
    format.AppendError(member.errorItem);
    gMessageLog.AppendFormatText(format, int(element.GetStepId()));
}

// One element: its host object made (or, imported before, found again), registered and given its tree node.
// partsMade: the element's parts, imported before it, made a host element (an element whose parts are not imported
// with it has none made).
void ImportSingleElement(const IfcAnyHandle& element, CXIfcImporter& importer, const ImportMember& member,
                         bool partsMade = false) {
    ElemTable table(1);
    if (table.Count() < 1)
        return;
    if (FindImportedElement(element, importer, table, kFirstRecord)) {
        // Imported before: the element stays as it is and is only registered and given its node again.
        RegisterImportedElement(table, kFirstRecord, element);
        AddImportedTreeNode(importer, table, kFirstRecord, member.nodeType, element);
        table.ReleaseRecord(kFirstRecord);
        return;
    }
    const bool described = member.railing ? ImportRailingBody(importer, kFirstRecord, table, element)
                                          : ImportObjectPartBody(importer, kFirstRecord, table, element, member);
    if (!described)
        NoteNothingMade(element, importer, partsMade);
    if (described) {
        if (!CreateImportedElement(table, kFirstRecord, element, importer)) {
            ReportCreationFailed(member, element);
        } else {
            const GUID* guid = table.GetGuid(kFirstRecord);
            if (member.roof && guid && AsIfcElement(element).IsValid())
                openings::ImportRecess(table.GetTypeId(kFirstRecord), guid, importer, AsIfcElement(element), false);
            if (guid)
                ConvertParamsOnImport(table.GetTypeId(kFirstRecord), *guid, AsIfcObject(element), true);
            RegisterImportedElement(table, kFirstRecord, element);
            AddImportedTreeNode(importer, table, kFirstRecord, member.nodeType, element);
        }
    }
    table.ReleaseRecord(kFirstRecord);
}

// The containers being imported, innermost last: a container that aggregates itself (directly or through
// others) is not entered again.
std::vector<SdaiInstance>& ContainerPath() {
    static std::vector<SdaiInstance> path;
    return path;
}

// A container entered for the import of its parts, for the scope of the entry; not entered (and reported) when
// it is being imported already or nests too deep.
class ContainerEntry {
public:
    explicit ContainerEntry(const IfcAnyHandle& container) {
        std::vector<SdaiInstance>& path = ContainerPath();
        const SdaiInstance id = container.GetInstanceId();
        if (std::find(path.begin(), path.end(), id) != path.end() ||
            int32_t(path.size()) >= roofs::kMaxContainerDepth) {
            gMessageLog.AppendFormat("Error:   The container #%d is part of itself or nested too deep; its parts "
                                     "are not imported again.\n",
                                     int(container.GetStepId()));
            return;
        }
        path.push_back(id);
        entered_ = true;
    }
    ~ContainerEntry() {
        if (entered_)
            ContainerPath().pop_back();
    }
    ContainerEntry(const ContainerEntry&) = delete;
    ContainerEntry& operator=(const ContainerEntry&) = delete;
    bool Entered() const { return entered_; }

private:
    bool entered_ = false;
};

// A part of a container and the entry it goes to; the first matching test wins.
struct PartRoute {
    bool (*is)(const IfcAnyHandle&);
    bool (*entry)(const IfcAnyHandle&, CXIfcImporter&);
    services::ImporterKind kind; // for parts whose importer belongs to another family
    bool throughTable;
};

// Hands every aggregated part that one of the routes takes to its importer, then nothing else.
void ImportContainerParts(const IfcAnyHandle& container, CXIfcImporter& importer, const PartRoute* routes,
                          size_t routeCount) {
    IfcObject_Hnd whole = AsIfcObject(container);
    if (!whole.IsValid())
        return;
    IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = whole.GetIsDecomposedBy();
    IfcTypedIterator<IfcRelDecomposes_Hnd> it(relations);
    for (int32_t r = 0; r < relations.GetMemberCount(); ++r, it.Next()) {
        IfcRelAggregates_Hnd aggregates = AsIfcRelAggregates(*it);
        if (!aggregates.IsValid())
            continue;
        IfcTypedAggregate<IfcObject_Hnd> parts = aggregates.GetRelatedObjects();
        IfcTypedIterator<IfcObject_Hnd> part(parts);
        for (int32_t p = 0; p < parts.GetMemberCount(); ++p, part.Next()) {
            const IfcObject_Hnd object = *part;
            if (!object.IsValid())
                continue;
            const PartRoute* taken = nullptr;
            for (size_t k = 0; k < routeCount && !taken; ++k)
                if (routes[k].is(object))
                    taken = &routes[k];
            if (!taken) {
                // A part of another kind (a stair's stringers and railings, a roof's members) goes where it would
                // go by itself, and is traced there.
                import::ImportVisit(object, importer);
                continue;
            }
            // A part that another relation or the storey listed already is made once.
            if (!importer.FirstReach(object, container))
                continue;
            // Each part has a record of its own in the import's trace, which its result completes.
            importer.TraceVisited(object);
            if (!taken->throughTable) {
                taken->entry(object, importer);
            } else if (ObjectImporter other = Converters().Importer(taken->kind)) {
                other(object, importer);
            }
        }
    }
}

// A container entry: its parts first, then its own body (a container without body makes no object of its own).
void ImportContainer(const IfcAnyHandle& container, CXIfcImporter& importer, const ImportMember& member,
                     const PartRoute* routes, size_t routeCount) {
    ContainerEntry entry(container);
    if (!entry.Entered())
        return;
    const int64_t madeBefore = importer.ElementsMade();
    ImportContainerParts(container, importer, routes, routeCount);
    const bool partsMade = importer.ElementsMade() > madeBefore;
    // The parts' records follow the container's in the trace: its own result gets a record again.
    importer.TraceVisited(container);
    ImportSingleElement(container, importer, member, partsMade);
}

bool IsSlab(const IfcAnyHandle& object) { return IsIfcSlab(object); }
bool IsBeam(const IfcAnyHandle& object) { return IsIfcBeam(object); }
bool IsRampFlight(const IfcAnyHandle& object) { return IsIfcRampFlight(object); }
bool IsStairFlight(const IfcAnyHandle& object) { return IsIfcStairFlight(object); }
bool IsStair(const IfcAnyHandle& object) { return IsIfcStair(object); }

} // namespace

bool ImportRailing(const IfcAnyHandle& railing, CXIfcImporter& importer) {
    ImportSingleElement(railing, importer, kRailing);
    return true;
}

bool ImportRampFlight(const IfcAnyHandle& flight, CXIfcImporter& importer) {
    ImportSingleElement(flight, importer, kRampFlight);
    return true;
}

bool ImportStairFlight(const IfcAnyHandle& flight, CXIfcImporter& importer) {
    ImportSingleElement(flight, importer, kStairFlight);
    return true;
}

bool ImportRamp(const IfcAnyHandle& ramp, CXIfcImporter& importer) {
    static const PartRoute kRoutes[] = {
        {IsSlab, nullptr, services::ImporterKind::Slab, true},
        {IsRampFlight, ImportRampFlight, services::ImporterKind::RampFlight, false},
    };
    ImportContainer(ramp, importer, kRamp, kRoutes, std::size(kRoutes));
    return true;
}

bool ImportRoof(const IfcAnyHandle& roof, CXIfcImporter& importer) {
    static const PartRoute kRoutes[] = {
        {IsSlab, nullptr, services::ImporterKind::Slab, true},
        {IsBeam, nullptr, services::ImporterKind::Beam, true},
    };
    ImportContainer(roof, importer, kRoof, kRoutes, std::size(kRoutes));
    return true;
}

bool ImportStair(const IfcAnyHandle& stair, CXIfcImporter& importer) {
    static const PartRoute kRoutes[] = {
        {IsSlab, nullptr, services::ImporterKind::Slab, true},
        {IsStairFlight, ImportStairFlight, services::ImporterKind::StairFlight, false},
        {IsStair, ImportStair, services::ImporterKind::Stair, false},
    };
    ImportContainer(stair, importer, kStair, kRoutes, std::size(kRoutes));
    return true;
}

bool ImportIfcCovering(const IfcAnyHandle& covering, CXIfcImporter& importer) {
    ImportSingleElement(covering, importer, kCovering);
    return true;
}

bool ImportIfcCurtainWall(const IfcAnyHandle& curtainWall, CXIfcImporter& importer) {
    // The curtain wall's parts (its panels, mullions, ...) are elements of their own, imported first.
    ContainerEntry entry(curtainWall);
    if (!entry.Entered())
        return true;
    IfcObject_Hnd whole = AsIfcObject(curtainWall);
    if (whole.IsValid()) {
        IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = whole.GetIsDecomposedBy();
        IfcTypedIterator<IfcRelDecomposes_Hnd> it(relations);
        for (int32_t r = 0; r < relations.GetMemberCount(); ++r, it.Next()) {
            IfcRelAggregates_Hnd aggregates = AsIfcRelAggregates(*it);
            if (!aggregates.IsValid())
                continue;
            IfcTypedAggregate<IfcObject_Hnd> parts = aggregates.GetRelatedObjects();
            IfcTypedIterator<IfcObject_Hnd> part(parts);
            for (int32_t p = 0; p < parts.GetMemberCount(); ++p, part.Next())
                if ((*part).IsValid() && IsIfcElement(*part))
                    import::ImportVisit(*part, importer);
        }
    }
    // The parts' records follow the curtain wall's in the trace: its own result gets a record again.
    importer.TraceVisited(curtainWall);
    ImportSingleElement(curtainWall, importer, kCurtainWall);
    return true;
}

void ImportCoveringRelations(const IfcTypedAggregate<IfcRelCoversBldgElements_Hnd>& relations,
                             CXProgressSpan* progress) {
    IfcTypedIterator<IfcRelCoversBldgElements_Hnd> it(relations);
    for (int32_t r = 0; r < relations.GetMemberCount(); ++r, it.Next()) {
        if (progress)
            progress->Advance(r);
        const IfcRelCoversBldgElements_Hnd relation = *it;
        if (!relation.IsValid())
            continue;
        int32_t elementType = 0;
        GUID element{};
        if (!TheGuidRegistry().FindGuid(relation.GetRelatingBuildingElement(), elementType, element))
            continue;
        IfcTypedAggregate<IfcCovering_Hnd> coverings = relation.GetRelatedCoverings();
        IfcTypedIterator<IfcCovering_Hnd> covering(coverings);
        for (int32_t c = 0; c < coverings.GetMemberCount(); ++c, covering.Next()) {
            int32_t coveringType = 0;
            GUID coveringGuid{};
            if (TheGuidRegistry().FindGuid(*covering, coveringType, coveringGuid))
                LinkCoveringToElement(coveringGuid, element);
        }
    }
    if (progress)
        progress->Advance(relations.GetMemberCount());
}

} // namespace elements
