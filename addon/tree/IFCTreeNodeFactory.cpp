// The node factory, the spatial adding rule, the template nodes of host element types and the library-part
// kind table.
#include "tree/IFCTreeNodeFactory.h"

#include "foundation/IFCXString.h"
#include "psets/CXPropertySetFactory.h"
#include "tree/CXAttributeSetFactory.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNodes.h"
#include "tree/TreeConstants.h"

#include <new>

namespace {

// Turns type codes into tree nodes and says how they are named, labelled and placed. Create looks
// the code up in the class table, has NewNodeOfCode make the node, builds its attribute set on
// request and names it last. CreateTreeNodeForIfcType takes another way to the same maker: a host
// element type, or a library-part kind for type 6, picks a template whose code, attributes and
// property sets fill the node. CanAddNodeOfType answers from what the tree already holds and is
// not consulted by either maker, so callers ask it first. NodeTypeOfLibPartKind is a number table
// of its own, apart from the templates.
bool IsFolderCode(int32_t code) {
    return code == tree::kNodeFile || code == tree::kNodeGroups || code == tree::kNodeZones ||
           code == tree::kNodeContainment || code == tree::kNodeGrouping;
}

// A positive label item wins, then the label text even when it is empty, then the IFC type name.
// So the IfcGroup row gives "Group", IfcFooting, with neither item nor text, gives "IfcFooting",
// and the property set row with its empty text adds nothing. It appends, so that a prefix already
// in label stays in front.
void AppendFactoryLabel(const NodeClassInfo& info, IFCXString& label) {
    if (info.labelItem > 0)
        label.AppendText135(info.labelItem);
    else if (info.labelText)
        label.Append(info.labelText);
    else
        label.Append(info.ifcTypeName);
}

} // namespace

// The pointer is set once, on the first call, and the object is never deleted, so no destructor
// runs at exit while other static objects may still use it. The factory has no fields, so sharing
// it shares no state.
IFCTreeNodeFactory& IFCTreeNodeFactory::Instance() {
    static IFCTreeNodeFactory* factory = new IFCTreeNodeFactory(); // lives to the end of the program
    return *factory;
}

// The caller owns the returned node. No exception leaves this method; a failure is told by null
// alone, the same answer as for a code without a class.
IFCTreeNode* IFCTreeNodeFactory::Create(int32_t code, int32_t kind, bool attach, const char* name) const {
    try {
        IFCXString label;
        // A given name goes to the node as it stands, without a copy on its way: a long name is held by the
        // node alone.
        const char* given = nullptr;
        // The prefix is built before the class is known. Ordinary classes and the property set
        // folder add their label behind it, while the folder codes, fixed labels and property sets
        // throw it away.
        if (kind == tree::kNamingNew) {
            label.AppendText135(tree::kLabelNew);
            label.Append(" ");
        } else if (kind == tree::kNamingDefault) {
            label.AppendText135(tree::kLabelDefault);
            label.Append(" ");
        } else if (kind == tree::kNamingGiven && name) {
            given = name;
        }
        // Looked up before anything is made, because the label choice below needs the class data.
        // A code must have both a row here and a case in NewNodeOfCode to give a node.
        const NodeClassInfo* info = FindNodeClassInfo(code);
        if (!info)
            return nullptr;
        // A property set node takes its name in the constructor, which creates the set of that
        // name; NewNodeOfCode has no name to pass on. The name is used whatever the naming kind
        // is.
        std::unique_ptr<IFCTreeNode> node(code == tree::kNodePropertySet ? new IFCPropertySetTreeNode(name)
                                                                          : NewNodeOfCode(code));
        if (!node)
            return nullptr;
        bool named = true;
        // These nodes ignore the naming kind and the caller's name. A roof container asked for
        // with a name of its own still gets the text of label item 97, because both the name and
        // any prefix are dropped first.
        if (IsFolderCode(code) || info->fixedLabel) {
            given = nullptr;
            label.Clear();
            AppendFactoryLabel(*info, label);
        } else if (code == tree::kNodePsetFolder) {
            // For this folder a given name is a prefix to the class label, not a replacement: "A"
            // gives "A" followed directly by the text of item 39, with no space put between.
            if (given)
                label.Assign(given);
            given = nullptr;
            AppendFactoryLabel(*info, label);
        } else if (code == tree::kNodePropertySet) {
            // Assign also removes a prefix left by the naming kind, so the node is called exactly
            // like the set; a null name becomes an empty one.
            given = nullptr;
            label.Assign(name ? name : "");
        } else if (kind == tree::kNamingNone) {
            // The node keeps whatever name its constructor gave it.
            named = false;
        } else if (kind != tree::kNamingGiven) {
            // The kinds with a prefix get prefix, space and class label. A given name does not
            // come here; if it was null, label is still empty and the node gets an empty name.
            AppendFactoryLabel(*info, label);
        }
        // Nodes outside the IFCRealObjectNode branch give null here and go without an attribute
        // set. This comes before naming, because the naming calls below ask for the name to go to
        // the attribute too.
        auto* real = dynamic_cast<IFCRealObjectNode*>(node.get());
        if (attach && real)
            real->AcceptAttributeFactory(CXAttributeSetFactoryHardCoded::Instance());
        if (named && given)
            node->SetNameC(given, true);
        else if (named)
            node->SetName(label, true);
        return node.release();
    } catch (...) {
        // The unique_ptr has already destroyed a half-built node by the time control gets here.
        return nullptr;
    }
}

// The results of NodeIndexOf are read as yes or no: is there a node of this code in the tree. The
// parent's type matters for a building alone.
bool CanAddNodeOfType(const CXIfcTree& tree, int32_t nodeType, int32_t parentType) {
    switch (nodeType) {
    // Each of these codes may stand in the tree once.
    case tree::kNodeRoofContainer2:
    case tree::kNodeNoClass:
    case tree::kNodeRampContainer: return !tree.NodeIndexOf(nodeType, nullptr);
    case tree::kNodeProject: return !tree.NodeIndexOf(tree::kNodeProject, nullptr);
    // A site has to come before the building. Without a site the building goes directly under the
    // project, and a site added later would stand beside it instead of above it, so an existing
    // building rules the site out.
    case tree::kNodeSite:
        return tree.NodeIndexOf(tree::kNodeProject, nullptr) && !tree.NodeIndexOf(tree::kNodeSite, nullptr) &&
               !tree.NodeIndexOf(tree::kNodeBuilding, nullptr);
    case tree::kNodeBuilding:
        if (!tree.NodeIndexOf(tree::kNodeProject, nullptr) || tree.NodeIndexOf(tree::kNodeBuilding, nullptr))
            return false;
        // With a site in the tree the building must go under it, and the project is refused as
        // parent; without one the project is the parent that is accepted.
        return tree.NodeIndexOf(tree::kNodeSite, nullptr) ? parentType == tree::kNodeSite
                                                         : parentType == tree::kNodeProject;
    // Storeys may be many, so no check for an existing one; the parent is not checked here either.
    case tree::kNodeStorey:
        return tree.NodeIndexOf(tree::kNodeProject, nullptr) && tree.NodeIndexOf(tree::kNodeBuilding, nullptr);
    default: return true;
    }
}

namespace {

// One ready-made choice for a new node. The pointers refer to constants of this file, so copying a
// template copies no text and nothing has to be freed.
struct TemplateNode {
    int32_t code;
    const char* label;
    // Handed back to the caller and not set on the node. The class table has an icon of its own
    // that may differ: IfcTransportElement has 32533 here and 5 there.
    int16_t icon;
    // A list closed by nullptr, or null for a template without property sets.
    const char* const* psets;
};

// No length is stored with these lists, so each must end with nullptr or the loop that adds the
// sets would run past it. They are separate from the lists of the class table: slabs have one set
// here and two there.
constexpr const char* kWall[] = {"Pset_WallCommon", nullptr};
constexpr const char* kColumn[] = {"Pset_ColumnCommon", nullptr};
constexpr const char* kBeam[] = {"Pset_BeamCommon", nullptr};
constexpr const char* kWindow[] = {"Pset_WindowCommon", "Pset_OpeningElementCommon", "Pset_DoorWindowGlazingType",
                                   "Pset_DoorWindowShadingType", nullptr};
constexpr const char* kDoor[] = {"Pset_DoorCommon", "Pset_OpeningElementCommon", "Pset_DoorWindowGlazingType",
                                 "Pset_DoorWindowShadingType", nullptr};
constexpr const char* kSlab[] = {"Pset_SlabCommon", nullptr};
// The same six names as in the class table, but in another order; the sets are added to the node
// in the order given here.
constexpr const char* kSpace[] = {"Pset_SpaceCommon", "Pset_SpaceThermalDesign", "Pset_SpaceThermalRequirements",
                                  "Pset_SpaceFireSafetyRequirements", "Pset_SpaceLightingRequirements",
                                  "Pset_SpaceOccupancyRequirements", nullptr};
constexpr const char* kCovering[] = {"Pset_CoveringCommon", nullptr};
constexpr const char* kFurniture[] = {"Pset_FurnitureTypeCommon", nullptr};
constexpr const char* kRampFlight[] = {"Pset_RampFlightCommon", nullptr};
constexpr const char* kStairFlight[] = {"Pset_StairFlightCommon", nullptr};
constexpr const char* kMovingDevice[] = {"Pset_FlowMovingDeviceCompressor", "Pset_FlowMovingDeviceFan",
                                         "Pset_FlowMovingDeviceFanCentrifugal", "Pset_FlowMovingDevicePump", nullptr};
constexpr const char* kController[] = {"Pset_FlowControllerDamper", "Pset_FlowControllerFlowMeter", nullptr};
constexpr const char* kStorage[] = {"Pset_FlowStorageDeviceTank", nullptr};
constexpr const char* kFitting[] = {"Pset_FlowFittingDuctFitting", "Pset_FlowFittingPipeFitting", nullptr};
constexpr const char* kSegment[] = {"Pset_FlowSegmentDuctSegment", "Pset_FlowSegmentPipeSegment", nullptr};
constexpr const char* kTerminal[] = {"Pset_FlowTerminalAirTerminal", nullptr};
constexpr const char* kStair[] = {"Pset_StairCommon", nullptr};
constexpr const char* kRamp[] = {"Pset_RampCommon", nullptr};
constexpr const char* kRailing[] = {"Pset_RailingCommon", nullptr};
constexpr const char* kRoof[] = {"Pset_RoofCommon", nullptr};
constexpr const char* kTransport[] = {"Pset_TransportElementCommon", "Pset_TransportElementElevator", nullptr};

constexpr TemplateNode kWallNode = {tree::kNodeWall, "IfcWall", 32520, kWall};
constexpr TemplateNode kColumnNode = {tree::kNodeColumn, "IfcColumn", 32521, kColumn};
constexpr TemplateNode kBeamNode = {tree::kNodeBeam, "IfcBeam", 32522, kBeam};
constexpr TemplateNode kWindowNode = {tree::kNodeWindow, "IfcWindow", 32523, kWindow};
constexpr TemplateNode kDoorNode = {tree::kNodeDoor, "IfcDoor", 32524, kDoor};
// Floor and roof slabs share one node code. The template tells them apart by label and icon, and
// the node itself by the slab type that CreateTreeNodeForIfcType writes.
constexpr TemplateNode kFloorNode = {tree::kNodeSlab, "IfcSlab (FLOOR)", 32519, kSlab};
constexpr TemplateNode kRoofSlabNode = {tree::kNodeSlab, "IfcSlab (ROOF)", 32531, kSlab};

// The template of a library-part kind; false for kinds without one.
bool TemplateOfKind(int32_t kind, TemplateNode& out) {
    // Ranges and shared kinds come first, single kinds in the switch below. When the answer is
    // false, out has not been touched.
    if (kind >= 1 && kind <= 3)
        out = kColumnNode;
    else if (kind >= 4 && kind <= 6)
        out = kBeamNode;
    else if (kind >= 7 && kind <= 9)
        out = {tree::kNodeCovering, "IfcCovering", 32526, kCovering};
    else if (kind == 16)
        out = {tree::kNodeSlab, "IfcSlab (ROOF)", 32531, nullptr};
    else if (kind == 17)
        out = {tree::kNodeSlab, "IfcSlab (FLOOR)", 32519, nullptr};
    else if (kind == 18)
        out = kWallNode;
    else if (kind == 24 || kind == 26 || kind == 28)
        out = kWindowNode;
    else {
        switch (kind) {
        case 29: out = {167, "IfcFurniture", 32535, kFurniture}; break;
        case 36: out = {tree::kNodeRampFlight, "IfcRampFlight", 5, kRampFlight}; break;
        case 38: out = {tree::kNodeStairFlight, "IfcStairFlight", 32518, kStairFlight}; break;
        case 39: out = {tree::kNodeCurtainWall, "IfcCurtainWall", 32520, kWall}; break;
        case 41: out = {123, "IfcControlElement", 32533, nullptr}; break;
        // Kinds 42 and 43 make the same class of node, code 127, and differ only in the label
        // text.
        case 42: out = {127, "IfcDistributionFlowElement", 32533, nullptr}; break;
        case 43: out = {127, "IfcFlowTreatementDevice", 32533, nullptr}; break;
        case 44: out = {137, "IfcFlowMovingDevice", 32533, kMovingDevice}; break;
        case 45: out = {152, "IfcFlowController", 32533, kController}; break;
        case 46: out = {150, "IfcFlowStorageDevice", 32533, kStorage}; break;
        case 47: out = {130, "IfcFlowFitting", 32533, kFitting}; break;
        case 48: out = {131, "IfcFlowSegment", 32533, kSegment}; break;
        case 49: out = {132, "IfcFlowTerminal", 32533, kTerminal}; break;
        case 53: out = {tree::kNodeStair, "IfcStair", 32517, kStair}; break;
        case 54: out = {tree::kNodeRamp, "IfcRamp", 5, kRamp}; break;
        case 55: out = {tree::kNodeRailing, "IfcRailing", 32532, kRailing}; break;
        case 56: out = {tree::kNodeRoof, "IfcRoof", 32531, kRoof}; break;
        case 81: out = {tree::kNodeTransportElement, "IfcTransportElement", 32533, kTransport}; break;
        default: return false;
        }
    }
    return true;
}

} // namespace

// label and icon are written on success alone, so after null they still hold what the caller put
// there. Host type 9, for example, makes a kNodeSlab node with slab type "2" and Pset_SlabCommon,
// and returns "IfcSlab (ROOF)" and icon 32531.
IFCRealObjectNode* CreateTreeNodeForIfcType(int32_t hostType, int32_t /*libIndex*/, CXString* label, int16_t* icon,
                                            int32_t libPartKind) {
    TemplateNode chosen{};
    switch (hostType) {
    case 1: chosen = kWallNode; break;
    case 2: chosen = kColumnNode; break;
    case 3: chosen = kBeamNode; break;
    case 4: chosen = kWindowNode; break;
    case 5: chosen = kDoorNode; break;
    // The same node code as library-part kind 49, but without the air terminal property set.
    case 7: chosen = {132, "IfcFlowTerminal (LAMP)", 32533, nullptr}; break;
    case 8: chosen = kFloorNode; break;
    case 9: chosen = kRoofSlabNode; break;
    case 17: chosen = {tree::kNodeSpace, "IfcSpace", 32504, kSpace}; break;
    case 6:
        // The kind of an object's library part is known above the tree; the caller passes it.
        if (!TemplateOfKind(libPartKind, chosen))
            return nullptr;
        break;
    default: return nullptr;
    }
    std::unique_ptr<IFCTreeNode> made(NewNodeOfCode(chosen.code));
    // Tested while the unique_ptr still owns the node, so that one of another class is deleted on
    // the way out. A null from NewNodeOfCode ends here as well.
    auto* node = dynamic_cast<IFCRealObjectNode*>(made.get());
    if (!node)
        return nullptr;
    made.release();
    // Must come before the slab type is written, since that is an attribute of the set built here.
    node->AcceptAttributeFactory(CXAttributeSetFactoryHardCoded::Instance());
    // An enumeration starts at its first literal (FLOOR): the node of a roof slab starts as ROOF.
    if (hostType == 9 || (hostType == 6 && libPartKind == 16))
        node->SetAttributeText(tree::kKeySlabType, "2");
    if (chosen.psets) {
        // Getting the factory may throw. The node is kept all the same, and the sets below are
        // then asked for with a null factory.
        CXPropertySetFactory* factory = nullptr;
        try {
            factory = CXPropertySetFactoryXML::Instance();
        } catch (...) {
        }
        for (const char* const* name = chosen.psets; *name; ++name)
            node->AddPropertySetNode(factory, CXString(*name));
    }
    // This is the template's text for the caller to show; the node is not named here.
    if (label)
        label->Assign(chosen.label);
    if (icon)
        *icon = chosen.icon;
    return node;
}

// True means that the kind is in range, not that it has a node type: kind 41 answers true with 0,
// so callers must test the code as well. Negative kinds answer false. The result can differ from
// TemplateOfKind, which gives kind 41 the code 123 and has no template for kind 10, which is 119
// here.
bool NodeTypeOfLibPartKind(int32_t kind, int32_t* code) {
    int32_t result = 0;
    if (kind < 0 || kind > tree::kLibPartKindMax) {
        if (code)
            *code = 0;
        return false;
    }
    if (kind >= 1 && kind <= 3) result = 115;
    else if (kind >= 4 && kind <= 6) result = 116;
    else if (kind >= 7 && kind <= 13) result = 119;
    else if (kind >= 20 && kind <= 23) result = 118;
    else if (kind >= 24 && kind <= 28) result = 117;
    else {
        switch (kind) {
        case 14: result = 124; break;
        case 15: result = 126; break;
        case 16: case 17: result = 111; break;
        case 18: result = 114; break;
        case 29: result = 167; break;
        case 31: result = 162; break;
        case 32: result = 161; break;
        case 33: result = 172; break;
        case 34: result = 163; break;
        case 35: result = 166; break;
        case 36: result = 113; break;
        case 38: result = 110; break;
        case 39: result = 173; break;
        case 42: result = 127; break;
        case 44: result = 137; break;
        case 45: result = 152; break;
        case 46: result = 150; break;
        case 47: result = 130; break;
        case 48: result = 131; break;
        case 49: result = 132; break;
        case 50: result = 157; break;
        case 52: result = 165; break;
        case 53: result = 109; break;
        case 54: result = 112; break;
        case 55: result = 169; break;
        case 56: result = 170; break;
        // Several kinds share a code, so the table cannot be read backwards: 61 and 79 both give
        // 177, 62 and 77 give 178, 63 and 80 give 179, 68 and 78 give 184.
        case 61: result = 177; break;
        case 62: result = 178; break;
        case 63: result = 179; break;
        case 64: result = 180; break;
        case 65: result = 181; break;
        case 66: result = 182; break;
        case 67: result = 183; break;
        case 68: result = 184; break;
        case 69: result = 186; break;
        case 70: result = 187; break;
        case 71: result = 188; break;
        case 72: result = tree::kNodeSpace; break;
        // Note the crossed order: 75 joins kinds 4 to 6 under 116, and 76 joins kinds 1 to 3 under
        // 115.
        case 75: result = 116; break;
        case 76: result = 115; break;
        case 77: result = 178; break;
        case 78: result = 184; break;
        case 79: result = 177; break;
        case 80: result = 179; break;
        case 81: result = 185; break;
        default: result = 0; break;
        }
    }
    if (code)
        *code = result;
    return true;
}
