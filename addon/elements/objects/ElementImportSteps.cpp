/*
 * Supplies the steps that importers share when a product of the IFC file becomes a host element:
 * creating and registering it, adding its tree node, bringing over properties and material, and
 * logging why a product gave no element. The steps pass the same table record along, and the
 * parameter and property-set steps take the element's GUID from it and record nothing without one,
 * so they belong after the record has its element. The notes on skipped products examine the
 * product's representations again to word the reason, and change nothing in the table.
 */
#include "elements/objects/ElementImportSteps.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcBeam.h"
#include "binding/generated/entities/IfcBooleanClippingResult.h"
#include "binding/generated/entities/IfcColumn.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcMappedItem.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcProfileDef.h"
#include "binding/generated/entities/IfcPropertySet.h"
#include "binding/generated/entities/IfcRelDefinesByProperties.h"
#include "binding/generated/entities/IfcRepresentationMap.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcSlab.h"
#include "binding/generated/entities/IfcSpace.h"
#include "binding/generated/entities/IfcSweptAreaSolid.h"
#include "binding/generated/entities/IfcWall.h"
#include "binding/generated/entities/IfcWindow.h"
#include "elements/objects/ElementExportSteps.h"
#include "elements/openings/OpeningImport.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "geometry/CXExtruded.h"
#include "geometry/GeoVec.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/ProfileImport.h"
#include "geometry/ifc/ShapeConversion.h"
#include "import/CXIfcImporter.h"
#include "libparts/GenericScriptPart.h"
#include "libparts/IfcRootTypeParams.h"
#include "import/MaterialImport.h"
#include "psets/ElementProperties.h"
#include "psets/LibPartParameters.h"
#include "psets/config/ParamConversion.h"
#include "psets/config/PsetSideFile.h"
#include "shell/ElemTable.h"
#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeSync.h"

#include <cstring>
#include <string>

namespace elements {

// The part has to be written before it can be placed, so a failed write ends the step without a
// placement. False can therefore also mean that the part was written and only the placement
// failed.
bool PlaceGenericScriptPart(const geo::CXProduct& product, const IfcRepresentation_Hnd& body, ElemTable& table,
                            RecordIndex record, const char* typeText, const char* code, const geo::LocalTran& t,
                            const libparts::IfcRootTypeParams* root) {
    return libparts::WriteGenericScriptPart(geo::CXShapeRep(body), table, record, typeText, code, t, root) &&
           product.PlaceInHost(table, record, true);
}

namespace {

// Tags that join ClassOf to the rows of kCommonPsets; they are not host type numbers and must not
// be passed as such.
enum PsetClass : int32_t { kBeamClass, kColumnClass, kDoorClass, kSlabClass, kSpaceClass, kWallClass, kWindowClass };

// One set name allowed for one class. A class has a row for each of its sets, and a name may stand
// under two classes, as Pset_HardwareGroup does for doors and windows.
struct CommonPset {
    PsetClass elementClass;
    const char* name;
};

// ImportCommonPsets compares these names exactly, case included, and only within the element's own
// class: a wall that carries Pset_DoorCommon gets nothing recorded for it. A further set needs
// just a row here, while a further class also needs a tag and a test in ClassOf.
constexpr CommonPset kCommonPsets[] = {
    {kBeamClass, "Pset_BeamCommon"},
    {kColumnClass, "Pset_ColumnCommon"},
    {kDoorClass, "Pset_DoorCommon"},
    {kDoorClass, "Pset_DoorPanelCommon"},
    {kDoorClass, "Pset_HardwareGroup"},
    {kSlabClass, "Pset_SlabCommon"},
    {kSlabClass, "Pset_SlabFloor"},
    {kSlabClass, "Pset_SlabRoof"},
    {kSpaceClass, "Pset_SpaceCommon"},
    {kSpaceClass, "Pset_SpaceElementInformation"},
    {kSpaceClass, "Pset_SpaceInventory"},
    {kSpaceClass, "Pset_SpaceProgramCirculation"},
    {kSpaceClass, "Pset_SpaceProgramCommon"},
    {kSpaceClass, "Pset_SpaceProgramOccupied"},
    {kSpaceClass, "Pset_SpaceProgramOccupiedStandard"},
    {kSpaceClass, "Pset_SpaceProgramTechnical"},
    {kWallClass, "Pset_WallCommon"},
    {kWindowClass, "Pset_WindowCommon"},
    {kWindowClass, "Pset_WindowLiningCommon"},
    {kWindowClass, "Pset_WindowPanelCommon"},
    {kWindowClass, "Pset_WindowPanelFixed"},
    {kWindowClass, "Pset_WindowPanelPivoting"},
    {kWindowClass, "Pset_WindowPanelSliding"},
    {kWindowClass, "Pset_WindowPanelSwinging"},
    {kWindowClass, "Pset_HardwareGroup"},
};

// The first test that holds decides. On false, out is left unwritten, and since the caller passes
// an uninitialised variable it must not be read then.
bool ClassOf(const IfcAnyHandle& element, PsetClass& out) {
    struct Test {
        bool (*is)(const IfcAnyHandle&);
        PsetClass elementClass;
    };
    static const Test tests[] = {{IsIfcWall, kWallClass},   {IsIfcWindow, kWindowClass}, {IsIfcDoor, kDoorClass},
                                 {IsIfcBeam, kBeamClass},   {IsIfcColumn, kColumnClass}, {IsIfcSlab, kSlabClass},
                                 {IsIfcSpace, kSpaceClass}};
    for (const Test& test : tests) {
        if (test.is(element)) {
            out = test.elementClass;
            return true;
        }
    }
    return false;
}

} // namespace

// A product that is not an IfcElement, such as an IfcSpace, ends at the validity test and gives
// false without a look for recesses.
bool ImportElementRecesses(int32_t elemType, const hostkit::HostGuid& guid, CXIfcImporter& importer,
                           const IfcAnyHandle& element) {
    const IfcElement_Hnd asElement = AsIfcElement(element);
    return asElement.IsValid() && openings::ImportRecess(elemType, &guid, importer, asElement, false);
}

namespace {

// The representation's items, those of the source of a mapped item in its place (one level deep).
std::vector<IfcRepresentationItem_Hnd> BodyItems(const IfcRepresentation_Hnd& body) {
    std::vector<IfcRepresentationItem_Hnd> items;
    IfcTypedAggregate<IfcRepresentationItem_Hnd> given = body.GetItems();
    for (int32_t k = 0; k < given.GetMemberCount(); ++k) {
        const IfcRepresentationItem_Hnd item = given.GetAt(k);
        if (!IsIfcMappedItem(item)) {
            items.push_back(item);
            continue;
        }
        const IfcRepresentationMap_Hnd source = AsIfcMappedItem(item).GetMappingSource();
        if (!source.IsValid())
            continue;
        // The source's items are taken over as they stand, in the source's own coordinates, so the
        // list serves for looking at kinds and profiles, not for placing geometry. A body of one
        // solid and one mapped item whose source has two solids gives three entries.
        IfcTypedAggregate<IfcRepresentationItem_Hnd> mapped = source.GetMappedRepresentation().GetItems();
        for (int32_t m = 0; m < mapped.GetMemberCount(); ++m)
            items.push_back(mapped.GetAt(m));
    }
    return items;
}

// The entity of the first swept profile of the body that the profile reader does not read; empty when none.
std::string UnreadProfile(const IfcRepresentation_Hnd& body) {
    for (const IfcRepresentationItem_Hnd& item : BodyItems(body)) {
        IfcAnyHandle solid = item;
        // A clipped solid hides its sweep inside the Boolean result; without unwrapping it, the
        // type test below would pass over its profile.
        if (IsIfcBooleanClippingResult(item))
            solid = geo::UnwrapClipping(item);
        if (!IsIfcSweptAreaSolid(solid))
            continue;
        const IfcProfileDef_Hnd profile = AsIfcSweptAreaSolid(solid).GetSweptArea();
        // The read is only a trial: outline and voids are thrown away and just its success counts.
        // Both are made anew for each item, so no curve of one profile reaches the next.
        geo::CurveEvaluator outline(geo::kCurveOpen, CXAnyHandle::lengthFactor);
        geo::CXProfile voids;
        if (profile.IsValid() && geo::ReadProfileDefinition(profile, outline, &voids))
            continue;
        CXString name;
        if (profile.IsValid())
            profile.GetEntityName(name);
        // The fallback covers a solid without a profile, where name was never filled, and also an
        // empty entity name.
        return name.GetText() && *name.GetText() ? name.GetText() : "a missing profile";
    }
    return std::string();
}

// The label is optional, so it is tested for being set and for a null text before strcmp sees it.
// The comparison is exact: "axis" does not match.
bool IsAxis(const IfcRepresentation_Hnd& rep) {
    const IfcLabel identifier = rep.GetRepresentationIdentifier();
    return identifier.IsSet() == kIfcTrue && identifier.GetText() && std::strcmp(identifier.GetText(), "Axis") == 0;
}

// The product's representation named "Body", whatever its items: the body a file gives in a form that no body
// kind names (a Boolean result of solids) is still its body.
bool NamedBodyRepresentation(const geo::CXProduct& product, IfcRepresentation_Hnd* out) {
    // A representation that cannot be fetched is passed over and the search goes on; out is
    // written only on a match.
    for (int32_t n = 0; n < product.CountShapeRepresentations(); ++n) {
        IfcRepresentation_Hnd rep;
        if (!product.GetShapeRepresentation(n, &rep))
            continue;
        const IfcLabel identifier = rep.GetRepresentationIdentifier();
        if (identifier.IsSet() == kIfcTrue && identifier.GetText() && std::strcmp(identifier.GetText(), "Body") == 0) {
            *out = rep;
            return true;
        }
    }
    return false;
}

// Only the wording of the skip note depends on this answer.
bool HasAxisRepresentation(const geo::CXProduct& product) {
    for (int32_t n = 0; n < product.CountShapeRepresentations(); ++n) {
        IfcRepresentation_Hnd rep;
        if (product.GetShapeRepresentation(n, &rep) && IsAxis(rep))
            return true;
    }
    return false;
}

} // namespace

// Separates a product without a body from one whose body could not be read; the flag given to
// NoteSkipped is false for the first and true for the second. With the type "SweptSolid" and an
// unread profile P the reason reads "its body (SweptSolid) could not be converted: its profile (P)
// is not supported".
void NoteBodyNotConverted(const IfcAnyHandle& element, CXIfcImporter& importer) {
    const IfcProduct_Hnd product = AsIfcProduct(element);
    IfcRepresentation_Hnd body;
    // Without a solid, the body found is the first representation, which may be the axis.
    if ((!product.IsValid() || !geo::CXProduct(product).FindBodyRepresentation(&body) || IsAxis(body)) &&
        !(product.IsValid() && NamedBodyRepresentation(geo::CXProduct(product), &body))) {
        // At this point body may still hold the axis that the first lookup found, so the branch
        // has to return before the text below describes it as a body.
        const bool axis = product.IsValid() && HasAxisRepresentation(geo::CXProduct(product));
        importer.NoteSkipped(element, false,
                             axis ? "it has an axis but no body representation" : "it has no body representation");
        return;
    }
    // The type is optional in the text: when it is unset or empty, the parentheses are left out as
    // well.
    const IfcLabel type = body.GetRepresentationType();
    std::string why = "its body";
    if (type.IsSet() == kIfcTrue && type.GetText() && *type.GetText())
        why.append(" (").append(type.GetText()).append(")");
    why += " could not be converted";
    const std::string profile = UnreadProfile(body);
    if (!profile.empty())
        why += ": its profile (" + profile + ") is not supported";
    importer.NoteSkipped(element, true, why);
}

// Goes straight to the message log and not through NoteSkipped, so the product is not noted as
// skipped. One without a label leaves no line.
void NoteBodyApproximated(const IfcAnyHandle& product, const std::string& why) {
    const std::string label = CXIfcImporter::ProductLabel(product);
    if (label.empty())
        return;
    gMessageLog.AppendFormat("Warning: %s: %s", label.c_str(), why.c_str());
    gMessageLog.EndLine();
}

// A whole without a body of its own, such as a stair made of flights, is no failed conversion, so
// it gets a note that tells whether its parts came in. Anything else, including a whole whose own
// body failed, goes on to NoteBodyNotConverted.
void NoteNothingMade(const IfcAnyHandle& element, CXIfcImporter& importer, bool partsMade) {
    const IfcObject_Hnd whole = AsIfcObject(element);
    IfcRepresentation_Hnd body;
    const IfcProduct_Hnd product = AsIfcProduct(element);
    const bool bodied = product.IsValid() && geo::CXProduct(product).FindBodyRepresentation(&body) && !IsAxis(body);
    // The count is of decomposition relations, not of parts: one relation that lists five flights
    // counts as 1, which is enough here.
    if (!bodied && whole.IsValid() && whole.GetIsDecomposedBy().GetMemberCount() > 0) {
        importer.NoteSkipped(element, false,
                             partsMade ? "a container without a body of its own: its parts were imported"
                                       : "a container without a body of its own, and none of its parts was imported");
        return;
    }
    NoteBodyNotConverted(element, importer);
}

// Rebuilds the transformation at the origin from the images of the z and x axes, which drops the
// shift. A quarter turn about z with a move by (5, 0, 0) keeps z at (0, 0, 1), takes x to (0, 1,
// 0) and puts the origin back to (0, 0, 0).
geo::LocalTran TurnOnly(const geo::LocalTran& tran) {
    return geo::TranFromPlacement(Vec3(0, 0, 0), tran.TransformVector(Vec3(0, 0, 1)),
                                  tran.TransformVector(Vec3(1, 0, 0)));
}

// CreateElem answers 0 for success, hence the comparison. The GlobalId and STEP number are read
// first because the element is created with them. Each attempt is logged, and LogCreatedElement
// takes the failure as its flag, so made is negated; a refusal also gets a skip note.
bool CreateImportedElement(ElemTable& table, RecordIndex record, const IfcAnyHandle& entity, CXIfcImporter& importer) {
    char globalId[kGlobalIdBuffer] = {};
    int32_t stepNumber = 0;
    GetGlobalIdText(entity, &stepNumber, globalId, kGlobalIdBuffer);
    const bool made = table.CreateElem(record, globalId, stepNumber) == 0;
    importer.LogCreatedElement(!made, table, record);
    if (!made)
        importer.NoteSkipped(entity, true, "the host refused to create its element");
    return made;
}

// Shares the export's registration, so FindRegisteredObject looks up imported and exported
// elements in the same way.
void RegisterImportedElement(ElemTable& table, RecordIndex record, const IfcAnyHandle& entity) {
    RegisterExportedElement(table, record, entity);
}

// Without a tree in the run this does nothing, so callers need not test for one. The tree may also
// give back no node, which is why it is tested before its attributes are handed to the part.
void AddImportedTreeNode(CXIfcImporter& importer, ElemTable& table, RecordIndex record, int32_t nodeType,
                         const IfcAnyHandle& entity) {
    if (!importer.tree)
        return;
    char globalId[kGlobalIdBuffer] = {};
    int32_t stepNumber = 0;
    GetGlobalIdText(entity, &stepNumber, globalId, kGlobalIdBuffer);
    IFCRealObjectNode* node =
        importer.tree->AddImportedElementNode(table.GetTypeId(record), nodeType, table, record, entity, globalId);
    // The part holds the file's Name, Description, ObjectType, Tag and type, and makes the entity from them.
    if (node && libparts::PartWritesEntity(table, record))
        treesync::LeaveAttributesToPart(*node);
}

// False means that the field values were not read either, so the caller can go on to fill the
// element in another way.
bool RestoreFromExtendedProperties(const IfcAnyHandle& element, ElemTable& table, RecordIndex record) {
    if (!pset::ImportExtendedProperties(element, table, record))
        return false;
    RestoreExtendedFieldValues(element, table, record);
    return true;
}

void RestoreExtendedFieldValues(const IfcAnyHandle& element, ElemTable& table, RecordIndex record) {
    // The order matters: the object is prepared before values go into it, and the sync at the end
    // comes after both the values and the mirroring, so that it covers the two.
    table.PrepareObject(record);
    pset::ImportExtendedFieldValues(element, table, record);
    // The description taken before the values holds the mirroring the new element had; the placement keeps the
    // one the properties give.
    uint8_t reflected = 0;
    // Without the flag in the properties the mirroring is left as it stands; any value other than
    // 0 counts as mirrored.
    if (pset::ImportExtendedFlag(element, "REFLECTED", &reflected))
        table.SetObjectMirrored(record, reflected != 0);
    table.SyncObjectParams(record);
}

// The property reader learns only whether hostFile is nonzero, not its value.
void ImportDraughting(const IfcAnyHandle& element, CXIfcImporter& importer, ElemTable& table, RecordIndex record) {
    pset::ImportDraughtingPset(table, record, element, importer.hostFile != 0);
}

// The element gets its material in either case; sectionFill decides only whether the fill is also
// set as the section fill used by the extruded geometry.
void ImportElementMaterial(const IfcAnyHandle& element, ElemTable& table, RecordIndex record, bool sectionFill) {
    import::CXMaterialReader material;
    // The length factor is a static member shared by the whole run, so it must already fit the
    // file when this is called.
    material.ReadElementMaterial(element, CXAnyHandle::lengthFactor);
    material.ApplyToElement(table, record); // without a material the reserved fill says so
    if (!sectionFill)
        return;
    // A single material would be lost to the extruded export without its fill here. A composite's index is
    // negative like the "none" of both readers, so the kind read decides which one answers.
    const int16_t fill = material.kind == import::CXMaterialReader::LayerSetUsage ? material.GetCompositeIndex()
                                                                                   : material.GetFillIndex();
    // For a layer set with composite index -3, fill is -3 and is passed on unchanged; a test for a
    // negative value would have mistaken it for no material.
    geo::CXExtruded().SetSectFill(table, record, fill);
}

// Needs both the element's GUID and an IfcObject; when either is absent it does nothing and
// reports nothing.
void ConvertImportedParams(const IfcAnyHandle& element, ElemTable& table, RecordIndex record) {
    const hostkit::HostGuid* guid = table.GetGuid(record);
    IfcObject_Hnd object = AsIfcObject(element);
    if (guid && object.IsValid())
        ConvertParamsOnImport(table.GetTypeId(record), *guid, object, true);
}

// The result tells whether the element's class has common sets at all, not whether one was found:
// a wall without any property set still gives true.
bool ImportCommonPsets(const IfcAnyHandle& element, ElemTable& table, RecordIndex record) {
    PsetClass elementClass;
    if (!ClassOf(element, elementClass))
        return false;
    const int32_t type = table.GetTypeId(record);
    const hostkit::HostGuid* guid = table.GetGuid(record);
    IfcObject_Hnd object = AsIfcObject(element);
    // True here too, as the class was recognised, although without a GUID there is nothing to
    // record the sets under.
    if (!guid || !object.IsValid())
        return true;
    IfcTypedAggregate<IfcRelDefines_Hnd> relations = object.GetIsDefinedBy();
    IfcTypedIterator<IfcRelDefines_Hnd> it(relations);
    // The count ends the loop while the iterator delivers the members; both advance in the loop
    // header, so a continue below cannot leave them out of step.
    for (int32_t k = 0; k < relations.GetMemberCount(); ++k, it.Next()) {
        // The relations can also be of other kinds, such as the one to the element's type; the
        // cast leaves those invalid and they are passed over.
        IfcRelDefinesByProperties_Hnd relation = AsIfcRelDefinesByProperties(*it);
        if (!relation.IsValid())
            continue;
        // A property definition need not be a property set; quantities, for instance, come through
        // the same relation and are dropped by the test below.
        IfcPropertySet_Hnd set = AsIfcPropertySet(relation.GetRelatingPropertyDefinition());
        if (!set.IsValid())
            continue;
        const IfcLabel name = set.GetName();
        // A set without a name could match no row, and its text must not reach strcmp.
        if (name.IsSet() != kIfcTrue)
            continue;
        // The loop needs no break: within one class each name stands in a single row, so a set is
        // recorded at most once.
        for (const CommonPset& row : kCommonPsets)
            if (row.elementClass == elementClass && std::strcmp(row.name, name.GetText()) == 0)
                RecordImportedPset(set, type, *guid);
    }
    return true;
}

} // namespace elements
