#include "elements/objects/ObjectImport.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcBuildingElementComponent.h"
#include "binding/generated/entities/IfcBuildingElementPart.h"
#include "binding/generated/entities/IfcDistributionControlElement.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcDistributionFlowElement.h"
#include "binding/generated/entities/IfcFlowController.h"
#include "binding/generated/entities/IfcFlowFitting.h"
#include "binding/generated/entities/IfcFlowMovingDevice.h"
#include "binding/generated/entities/IfcFlowSegment.h"
#include "binding/generated/entities/IfcFlowStorageDevice.h"
#include "binding/generated/entities/IfcFlowTerminal.h"
#include "binding/generated/entities/IfcFlowTreatmentDevice.h"
#include "binding/generated/entities/IfcFooting.h"
#include "binding/generated/IfcUnboundEntities.h"
#include "binding/generated/entities/IfcLightFixtureType.h"
#include "binding/generated/entities/IfcMember.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcPile.h"
#include "binding/generated/entities/IfcPlate.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcReinforcingBar.h"
#include "binding/generated/entities/IfcReinforcingElement.h"
#include "binding/generated/entities/IfcReinforcingMesh.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelDecomposes.h"
#include "binding/generated/entities/IfcRelDefinesByType.h"
#include "binding/generated/entities/IfcTendon.h"
#include "binding/generated/entities/IfcTendonAnchor.h"
#include "binding/generated/entities/IfcTransportElement.h"
#include "elements/objects/ElementImportSteps.h"
#include "elements/objects/ElementTypeObjects.h"
#include "elements/objects/ObjectExtrudedParts.h"
#include "elements/openings/OpeningImportSteps.h"
#include "elements/objects/ImportedGlobalIds.h"
#include "foundation/CXMessageLog.h"
#include "geometry/GeoVec.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/RepresentationReuse.h"
#include "geometry/ifc/ShapeConversion.h"
#include "tree/TreeConstants.h"
#include "import/CXIfcImporter.h"
#include "import/ImportDispatch.h"
#include "libparts/ExtrudedInstance.h"
#include "libparts/IfcRootTypeParams.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "shell/ElemTable.h"

#include <cstring>

namespace elements {

namespace {

constexpr int32_t kElemLamp = 7;
constexpr int32_t kEntityNameSize = 512; // an entity's type name is reported up to 511 characters
constexpr const char* kProxyType = "IFCPROXY_ARBITRARY";
constexpr const char* kBuildingProxyType = "IFCBUILDINGELEMENTPROXY";
constexpr const char* kProxyCode = "PR";
constexpr const char* kProxyFixedPart = "PROXY"; // the profiled-extrusion part of building-element proxies
constexpr const char* kDistributionCode = "DT";

// What the entries differ in: the generated part's type text and code, and the model-tree node (0: none).
struct ObjectImportKind {
    const char* typeText = nullptr;
    const char* code = nullptr;
    int32_t nodeType = 0;
    bool lamp = false;
    bool proxy = false; // proxies take the host object of their extended properties before anything else
    bool wholeOpenings = false; // a part takes the openings of the elements it is a part of
    // Extruded and clipped bodies go through the extruded road: first the fixed profiled-extrusion part of this
    // name (null: none), then an equal body converted before, the host object of the extended properties (only
    // while the element stands upright) and a generated part.
    bool extrudedRoad = false;
    const char* fixedPart = nullptr;
    bool rootType = true; // the generated part carries the entity's root type
    // The generated part carries the element's type object, so that the export writes it again: the element
    // kinds that the export gives type objects.
    bool typeObject = false;
    bool material = true; // the element's material goes to the host object (a bare proxy has none)
};

// The openings of every element that the object is a part of (its Decomposes relations), cut from the new host
// element of record i.
void ImportWholeElementOpenings(const IfcAnyHandle& element, CXIfcImporter& importer, ElemTable& table, RecordIndex i) {
    const hostkit::HostGuid* guid = table.GetGuid(i);
    const IfcObject_Hnd part = AsIfcObject(element);
    if (!guid || !part.IsValid())
        return;
    const IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = part.GetDecomposes();
    for (int32_t k = 0; k < relations.GetMemberCount(); ++k) {
        const IfcRelDecomposes_Hnd relation = relations[k];
        const IfcObject_Hnd whole = relation.IsValid() ? relation.GetRelatingObject() : IfcObject_Hnd();
        if (IsIfcElement(whole))
            ImportElementRecesses(table.GetTypeId(i), *guid, importer, whole);
    }
}

struct EntityRow {
    bool (*is)(const IfcAnyHandle&);
    const char* typeText;
    int32_t nodeType;
};

// The distribution rows, first match wins.
const EntityRow kDistributionRows[] = {
    {IsIfcElectricDistributionPoint, "ELECTRICDISTRIBUTIONPOINT", 153},
    {IsIfcFlowController, "FLOWCONTROLLER", 152},
    {IsIfcFlowMovingDevice, "FLOWMOVINGDEVICE", 137},
    {IsIfcFlowFitting, "FLOWFITTING", 130},
    {IsIfcFlowStorageDevice, "FLOWSTORAGEDEVICE", 150},
    {IsIfcFlowTerminal, "FLOWTERMINAL", 132},
    {IsIfcFlowSegment, "FLOWSEGMENT", 131},
    {IsIfcFlowTreatmentDevice, "FLOWTREATMENTDEVICE", 148},
    {IsIfcDistributionFlowElement, "DISTRIBUTIONFLOWELEMENT", 127},
    {IsIfcDistributionControlElement, "DISTRIBUTIONCONTROLELEMENT", 123},
};

struct StructuralRow {
    bool (*is)(const IfcAnyHandle&);
    const char* typeText;
    const char* code;
    int32_t nodeType;
    const char* fixedPart;
};

// The fixed part of the kinds without a profiled-extrusion part of their own: the plain object part.
constexpr const char* kPlainObjectPart = "OBJECT";

const StructuralRow kStructuralRows[] = {
    {IsIfcFooting, "IFCFOOTING", "FO", 177, "Ifc2x2_FootingExtruded"},
    {IsIfcMember, "IFCMEMBER", "ME", 178, "Ifc2x2_MemberExtruded"},
    {IsIfcPile, "IFCPILE", "PI", 179, "Ifc2x2_PileExtruded"},
    {IsIfcPlate, "IFCPLATE", "PL", 184, "Ifc2x2_PlateExtruded"},
};
const StructuralRow kReinforcingRows[] = {
    {IsIfcReinforcingBar, "IFCREINFORCINGBAR", "RB", 180, kPlainObjectPart},
    {IsIfcReinforcingMesh, "IFCREINFORCINGMESH", "RM", 181, kPlainObjectPart},
    {IsIfcTendon, "IFCTENDON", "TE", 182, kPlainObjectPart},
    {IsIfcTendonAnchor, "IFCTENDONANCHOR", "TA", 183, kPlainObjectPart},
};

bool IsLightFixture(const IfcAnyHandle& element) {
    IfcObject_Hnd object = AsIfcObject(element);
    if (!object.IsValid())
        return false;
    IfcTypedAggregate<IfcRelDefines_Hnd> relations = object.GetIsDefinedBy();
    IfcTypedIterator<IfcRelDefines_Hnd> it(relations);
    for (int32_t k = 0; k < relations.GetMemberCount(); ++k, it.Next()) {
        IfcRelDefinesByType_Hnd byType = AsIfcRelDefinesByType(*it);
        if (byType.IsValid() && IsIfcLightFixtureType(byType.GetRelatingType()))
            return true;
    }
    return false;
}

// The reuse check of an element that carries no root type: an earlier part carrying one (made for a flow terminal
// of the same map, say) would make the element that entity on export and put the part's name in its own.
const geo::RootTypeParamsRef kPartWithoutRootType{
    nullptr,
    [](const void*, ElemTable& table, RecordIndex i) {
        CXString rootType;
        return !libparts::FindRootTypeParam(table, i, rootType);
    },
    nullptr};

// What an earlier part must agree with to be reused for the element: its root type, or having none.
const geo::RootTypeParamsRef* ReuseCheck(const geo::RootTypeParamsRef* root) {
    return root ? root : &kPartWithoutRootType;
}

// The extruded road of a body routine: record i (an object) from an extruded or clipped body placed by t.
bool ImportExtrudedObjectBody(const IfcAnyHandle& element, CXIfcImporter& importer, ElemTable& table, RecordIndex i,
                              const ObjectImportKind& kind, const geo::LocalTran& t, const geo::LocalTran& partTran,
                              geo::CXShapeRep& shape, const geo::RootTypeParamsRef* root, bool& restored) {
    geo::CXExtruded extruded;
    if (kind.fixedPart && geo::ReadIfc(extruded, shape.representation, t, false) &&
        PlaceFixedExtrudedObject(extruded, table, i, kind.fixedPart, importer)) {
        ImportNameAndDescription(table, i, element);
        return true;
    }
    if (geo::ConvertToLibPart(shape, importer.mappableObjects, table, i, ReuseCheck(root), partTran))
        return geo::PlaceAtUpright(table, i, t, true, shape.placementOffset, shape.placementTurn);
    restored = geo::IsEqual(t.TransformVector(Vec3(0, 0, 1)), Vec3(0, 0, 1)) &&
               RestoreFromExtendedProperties(element, table, i);
    if (!restored && !geo::ConvertToObject(shape, table, i, kind.typeText, kind.code, partTran,
                                           importer.mappableObjects, root))
        return false;
    return geo::PlaceAtUpright(table, i, t, true, shape.placementOffset, shape.placementTurn);
}

// The body routine of every entry: record i described as a placed host object (or lamp). An element that the
// host wrote comes back as the host object of its extended properties, which keeps its own layer and pens;
// every other one takes the layer and colour of its draughting set.
bool ImportObjectBody(const IfcAnyHandle& element, CXIfcImporter& importer, ElemTable& table, RecordIndex i,
                      const ObjectImportKind& kind, bool turnOnly) {
    IfcProduct_Hnd product = AsIfcProduct(element);
    geo::CXProduct wrapped(product);
    geo::LocalTran t;
    IfcRepresentation_Hnd body;
    if (!product.IsValid() || !wrapped.FindBodyRepresentation(&body) || !wrapped.GetTransform(&t))
        return false;
    if (kind.lamp) {
        table.SetTypeId(i, kElemLamp);
        if (!table.SetElemType(i, kElemLamp, false))
            return false;
    } else if (!MakeImportedObject(table, i)) {
        return false;
    }
    // An IfcProxy stands for no entity of its own: its part carries no root type.
    // The generated part carries the entity's root type and its attributes as parameters.
    openings::ImportedRootType rootType(element, importer);
    if (kind.typeObject) {
        libparts::CarriedTypeObject type;
        if (ReadImportedTypeObject(element, kind.lamp, type))
            rootType.CarryTypeObject(type);
    }
    const geo::RootTypeParamsRef* root = kind.rootType ? rootType.Ref() : nullptr;
    // A map that its item only moves and turns: the object stands where the item puts the map's own solid, so
    // that the objects of one map standing alike keep equal parameters and share one representation on export.
    IfcRepresentation_Hnd mappedSolid;
    geo::LocalTran mapping;
    if (geo::ResolveRigidMapping(body, &mappedSolid, &mapping)) {
        body = mappedSolid;
        t.Multiply(t, mapping);
    }
    if (HasComplexSolidItems(body)) {
        // Several solids, or solids that a mapped item moves or scales: a script part that rebuilds each of them.
        const bool extruded = GetRepresentationTypeCode(body) == exportctx::kRepSweptSolid ||
                              GetRepresentationTypeCode(body) == exportctx::kRepClipping;
        if (!PlaceGenericScriptPart(wrapped, body, table, i, kind.typeText, kind.code, t,
                                    kind.rootType ? rootType.Params() : nullptr))
            return false;
        ImportElementMaterial(element, table, i, extruded && !kind.proxy);
        ImportDraughting(element, importer, table, i);
        return true;
    }
    body = MappedSourceOrSelf(body, CXAnyHandle::lengthFactor);
    geo::CXShapeRep shape(body);
    // Where a mapped item's target places the body, the object stands there: objects placing one map by their
    // targets then keep equal parameters, and share one representation again on export.
    shape.offsetToPlacement = true;
    // The generated part holds the body in the element's own axes; its placement places it.
    const geo::LocalTran partTran = turnOnly ? TurnOnly(t) : t;
    const int32_t code = GetRepresentationTypeCode(body);
    if (kind.extrudedRoad && (code == exportctx::kRepSweptSolid || code == exportctx::kRepClipping)) {
        bool restored = false;
        if (!ImportExtrudedObjectBody(element, importer, table, i, kind, t, partTran, shape, root, restored))
            return false;
        if (!restored) {
            // A structural element's section material also goes into its part's "SectFill"; a proxy's not.
            ImportElementMaterial(element, table, i, !kind.proxy);
            ImportDraughting(element, importer, table, i);
        }
        return true;
    }
    bool restored = kind.proxy && RestoreFromExtendedProperties(element, table, i);
    if (!restored && !geo::ConvertToLibPart(shape, importer.mappableObjects, table, i, ReuseCheck(root), partTran)) {
        restored = !kind.proxy && geo::IsEqual(t.TransformVector(Vec3(0, 0, 1)), Vec3(0, 0, 1)) &&
                   RestoreFromExtendedProperties(element, table, i);
        if (!restored && !geo::ConvertToObject(shape, table, i, kind.typeText, kind.code, partTran,
                                               importer.mappableObjects, root))
            return false;
    }
    if (!geo::PlaceAtUpright(table, i, t, true, shape.placementOffset, shape.placementTurn))
        return false;
    if (!restored) {
        if (kind.material)
            ImportElementMaterial(element, table, i, false);
        ImportDraughting(element, importer, table, i);
    }
    return true;
}

bool ImportObjectEntry(const IfcAnyHandle& element, CXIfcImporter& importer, const ObjectImportKind& kind,
                       const char* failureText) {
    ElemTable table(1);
    if (table.Count() < 1)
        return true;
    if (FindImportedElement(element, importer, table, kFirstRecord)) {
        // Imported before: the element stays as it is and is only registered and given its node again.
        RegisterImportedElement(table, kFirstRecord, element);
        if (kind.nodeType != 0)
            AddImportedTreeNode(importer, table, kFirstRecord, kind.nodeType, element);
    } else if (ImportObjectBody(element, importer, table, kFirstRecord, kind, true)) {
        if (CreateImportedElement(table, kFirstRecord, element, importer)) {
            ConvertImportedParams(element, table, kFirstRecord);
            RegisterImportedElement(table, kFirstRecord, element);
            if (kind.nodeType != 0)
                AddImportedTreeNode(importer, table, kFirstRecord, kind.nodeType, element);
            if (kind.wholeOpenings)
                ImportWholeElementOpenings(element, importer, table, kFirstRecord);
        } else if (failureText) {
            gMessageLog.AppendFormat(failureText, int(element.GetStepId()));
        }
    } else {
        NoteBodyNotConverted(element, importer);
    }
    table.ReleaseRecord(kFirstRecord);
    return true;
}

} // namespace

bool ImportProxy(const IfcAnyHandle& proxy, CXIfcImporter& importer) {
    ObjectImportKind kind;
    kind.proxy = true;
    kind.rootType = false;
    kind.material = false;
    kind.typeText = kProxyType;
    kind.code = kProxyCode;
    return ImportObjectEntry(proxy, importer, kind, nullptr);
}

bool ImportBuildingElementProxy(const IfcAnyHandle& proxy, CXIfcImporter& importer) {
    ObjectImportKind kind;
    kind.proxy = true;
    kind.typeText = kBuildingProxyType;
    kind.code = kProxyCode;
    kind.extrudedRoad = true;
    kind.fixedPart = kProxyFixedPart;
    // The tree's element node keeps the proxy's name, description and property sets for the next export.
    kind.nodeType = tree::kNodeNotHandled;
    return ImportObjectEntry(proxy, importer, kind, nullptr);
}

bool ImportIfcDistributionElement(const IfcAnyHandle& element, CXIfcImporter& importer) {
    ObjectImportKind kind;
    kind.typeText = "IFCDISTRIBUTIONELEM";
    kind.code = kDistributionCode;
    kind.nodeType = 172;
    kind.typeObject = true;
    for (const EntityRow& row : kDistributionRows) {
        if (row.is(element)) {
            kind.typeText = row.typeText;
            kind.nodeType = row.nodeType;
            break;
        }
    }
    if (IsIfcFlowTerminal(element) && IsLightFixture(element)) {
        kind.lamp = true;
        kind.typeText = "IFCLIGHTFIXTURE";
        kind.nodeType = tree::kNodeLightFixture;
    }
    return ImportObjectEntry(element, importer, kind, "Creation of Distribution element is failed. InstNum : #%d!\r\n");
}

bool ImportIfcFurniture(const IfcAnyHandle& element, CXIfcImporter& importer) {
    ObjectImportKind kind;
    kind.typeText = "IFCFURNITURE";
    kind.code = "FU";
    kind.nodeType = 167;
    kind.typeObject = true;
    return ImportObjectEntry(element, importer, kind, "Creation of Furniture element is failed. InstNum : #%d!\r\n");
}

bool ImportIfcStructuralElement(const IfcAnyHandle& element, CXIfcImporter& importer) {
    ObjectImportKind kind;
    auto take = [&kind](const StructuralRow& row) {
        kind.typeText = row.typeText;
        kind.code = row.code;
        kind.nodeType = row.nodeType;
        kind.fixedPart = row.fixedPart;
    };
    bool found = false;
    for (const StructuralRow& row : kStructuralRows)
        if (!found && row.is(element)) {
            take(row);
            found = true;
        }
    if (!found && IsIfcReinforcingElement(element)) {
        for (const StructuralRow& row : kReinforcingRows)
            if (!found && row.is(element)) {
                take(row);
                found = true;
            }
    } else if (!found && IsIfcBuildingElementComponent(element) && IsIfcBuildingElementPart(element)) {
        take({IsIfcBuildingElementPart, "IFCBUILDINGELEMENTPART", "BP", 186, kPlainObjectPart});
        found = true;
    }
    if (!found && IsIfcTransportElement(element)) {
        take({IsIfcTransportElement, "IFCTRANSPORTELEMENT", "TR", 185, "Ifc2x2_PlateExtruded"});
        found = true;
    }
    // An element that matches no row keeps no type text: the generated part is then a plain object part.
    if (!found) {
        kind.typeText = "";
        kind.code = "";
    }
    kind.wholeOpenings = true;
    kind.extrudedRoad = true;
    kind.typeObject = true;
    return ImportObjectEntry(element, importer, kind,
                             "Creation of Structural element is failed. InstNum : #%d!\r\n");
}

bool ImportObjectDecomposition(CXIfcImporter& importer, const IfcAnyHandle& object) {
    IfcObject_Hnd whole = AsIfcObject(object);
    if (!whole.IsValid())
        return false;
    bool handed = false;
    IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = whole.GetIsDecomposedBy();
    IfcTypedIterator<IfcRelDecomposes_Hnd> it(relations);
    for (int32_t k = 0; k < relations.GetMemberCount(); ++k, it.Next()) {
        IfcRelAggregates_Hnd aggregates = AsIfcRelAggregates(*it);
        if (!aggregates.IsValid())
            continue;
        IfcTypedAggregate<IfcObject_Hnd> parts = aggregates.GetRelatedObjects();
        IfcTypedIterator<IfcObject_Hnd> part(parts);
        for (int32_t p = 0; p < parts.GetMemberCount(); ++p, part.Next()) {
            import::ImportVisit(*part, importer);
            handed = true;
        }
    }
    return handed;
}

void ReportUnhandledEntity(const IfcAnyHandle& entity) {
    CXString name;
    entity.GetEntityName(name);
    char shown[kEntityNameSize] = {};
    name.CopyTo(shown, kEntityNameSize);
    gMessageLog.AppendFormat("Error: Not handled object in the IFC file!! %s (InstNum = #%d)\n", shown,
                             int(entity.GetStepId()));
}

} // namespace elements
