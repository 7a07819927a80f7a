// The node class table and the behaviour of the node classes that the table cannot give.
#include "tree/IFCTreeNodes.h"

#include "foundation/CXString.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "shell/EnvironmentServices.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using B = AttrBuild;
using H = AttrClass;
using P = StreamPart;

// Standard property sets of the classes, in the order they are offered.
constexpr const char* kZonePsets[] = {"Pset_ZoneCommon", "Pset_SpaceThermalDesign", "Pset_SpaceFireSafetyRequirements",
                                      "Pset_SpaceLightingRequirements", "Pset_SpaceOccupancyRequirements",
                                      "Pset_SpaceThermalRequirements", nullptr};
// Differs from the zone list in its first name alone; the other five are the same and in the same
// order. The class table stores just a pointer to a list, so the closing nullptr is the one mark
// of where it ends.
constexpr const char* kSpacePsets[] = {"Pset_SpaceCommon", "Pset_SpaceThermalDesign", "Pset_SpaceFireSafetyRequirements",
                                       "Pset_SpaceLightingRequirements", "Pset_SpaceOccupancyRequirements",
                                       "Pset_SpaceThermalRequirements", nullptr};
// Shared by the ordinary stair and the stair container, so a set added here is offered by both.
constexpr const char* kStairPsets[] = {"Pset_StairCommon", nullptr};
constexpr const char* kStairFlightPsets[] = {"Pset_StairFlightCommon", nullptr};
// One class covers floor and roof slabs, so the roof set is offered for either. The list that the
// factory uses for new template nodes is a separate one and holds Pset_SlabCommon alone.
constexpr const char* kSlabPsets[] = {"Pset_SlabCommon", "Pset_SlabRoof", nullptr};
// Serves the ordinary ramp and the ramp container.
constexpr const char* kRampPsets[] = {"Pset_RampCommon", nullptr};
constexpr const char* kRampFlightPsets[] = {"Pset_RampFlightCommon", nullptr};
// Also the list of the curtain wall and its container, which have no list of their own. A change
// made for walls reaches those two rows as well.
constexpr const char* kWallPsets[] = {"Pset_WallCommon", nullptr};
constexpr const char* kColumnPsets[] = {"Pset_ColumnCommon", nullptr};
constexpr const char* kBeamPsets[] = {"Pset_BeamCommon", nullptr};
// Windows and doors differ in the first name only; the opening, glazing and shading sets are
// common to both lists and have to be changed in both.
constexpr const char* kWindowPsets[] = {"Pset_WindowCommon", "Pset_OpeningElementCommon", "Pset_DoorWindowGlazingType",
                                        "Pset_DoorWindowShadingType", nullptr};
constexpr const char* kDoorPsets[] = {"Pset_DoorCommon", "Pset_OpeningElementCommon", "Pset_DoorWindowGlazingType",
                                      "Pset_DoorWindowShadingType", nullptr};
// Offers the ceiling set besides the common one, while the factory's template for a covering adds
// the common set alone.
constexpr const char* kCoveringPsets[] = {"Pset_CoveringCommon", "Pset_CoveringCeiling", nullptr};
constexpr const char* kRailingPsets[] = {"Pset_RailingCommon", nullptr};
// Shared by three rows: the ordinary roof and both roof containers.
constexpr const char* kRoofPsets[] = {"Pset_RoofCommon", nullptr};
// Belongs to the IfcTransportElement row. The row with the shorter type name IfcTransportElem has
// another code and offers no sets.
constexpr const char* kTransportPsets[] = {"Pset_TransportElementCommon", "Pset_TransportElementElevator", nullptr};
constexpr const char* kBuildingPsets[] = {"Pset_BuildingCommon", nullptr};
constexpr const char* kProjectPsets[] = {"Pset_ProjectCommon", nullptr};
constexpr const char* kSitePsets[] = {"Pset_SiteCommon", nullptr};
constexpr const char* kStoreyPsets[] = {"Pset_BuildingStoreyCommon", nullptr};

constexpr int16_t kIconElement = 32522; // beam icon, shared by the structural element classes
// Used by the generic rows 123 to 156 and by 172.
constexpr int16_t kIconDistribution = 32533;
// Used by rows 157 to 161. Rows 162 to 164, between these and the furnishing rows, have icon 5
// instead.
constexpr int16_t kIconElectrical = 32534;
constexpr int16_t kIconFurnishing = 32535;

// factory code, node type, IFC type, icon, label item, label text, fixed label, keeps host refs, removable,
// attribute build, handler class, stream part, standard sets.
constexpr NodeClassInfo kClasses[] = {
    {tree::kNodeFile, tree::kNodeFile, "", 32512, 40, nullptr, true, false, false, B::None, H::None, P::Folder, nullptr},
    {tree::kNodeGroups, tree::kNodeGroups, "", 5, 44, nullptr, true, false, false, B::None, H::None, P::Folder, nullptr},
    {tree::kNodeZones, tree::kNodeZones, "", 5, 43, nullptr, true, false, false, B::None, H::None, P::Folder, nullptr},
    {tree::kNodeContainment, tree::kNodeContainment, "", 5, 42, nullptr, true, false, false, B::None, H::None, P::Folder, nullptr},
    {tree::kNodeGrouping, tree::kNodeGrouping, "", 5, 41, nullptr, true, false, false, B::None, H::None, P::Folder, nullptr},
    {tree::kNodePsetFolder, tree::kNodePsetFolder, "", 5, 39, nullptr, false, false, false, B::None, H::None, P::Folder, nullptr},
    {tree::kNodeZone, tree::kNodeZone, "IfcZone", 32511, 45, nullptr, false, false, true, B::ObjectNode, H::Zone, P::Group, kZonePsets},
    {tree::kNodeGroup, tree::kNodeGroup, "IfcGroup", 5, 0, "Group", false, false, true, B::ObjectNode, H::Group, P::Group, nullptr},
    {tree::kNodeStair, tree::kNodeStair, "IfcStair", 32517, 53, nullptr, false, true, false, B::Stair, H::Stair, P::RealObject, kStairPsets},
    {tree::kNodeStairFlight, tree::kNodeStairFlight, "IfcStairFlight", 32518, 54, nullptr, false, true, false, B::StairFlight, H::StairFlight, P::RealObject, kStairFlightPsets},
    {tree::kNodeSlab, tree::kNodeSlab, "IfcSlab", 32519, 55, nullptr, false, true, false, B::Slab, H::Slab, P::RealObject, kSlabPsets},
    {tree::kNodeRamp, tree::kNodeRamp, "IfcRamp", 5, 67, nullptr, false, true, false, B::Ramp, H::Ramp, P::RealObject, kRampPsets},
    {tree::kNodeRampFlight, tree::kNodeRampFlight, "IfcRampFlight", 5, 68, nullptr, false, true, false, B::Element, H::RampFlight, P::RealObject, kRampFlightPsets},
    {tree::kNodeWall, tree::kNodeWall, "IfcWall", 32520, 69, nullptr, false, true, false, B::Element, H::Wall, P::RealObject, kWallPsets},
    {tree::kNodeColumn, tree::kNodeColumn, "IfcColumn", 32521, 70, nullptr, false, true, false, B::Element, H::Column, P::RealObject, kColumnPsets},
    {tree::kNodeBeam, tree::kNodeBeam, "IfcBeam", 32522, 71, nullptr, false, true, false, B::Element, H::Beam, P::RealObject, kBeamPsets},
    {tree::kNodeWindow, tree::kNodeWindow, "IfcWindow", 32523, 72, nullptr, false, true, false, B::DoorWindow, H::Window, P::RealObject, kWindowPsets},
    {tree::kNodeDoor, tree::kNodeDoor, "IfcDoor", 32524, 73, nullptr, false, true, false, B::DoorWindow, H::Door, P::RealObject, kDoorPsets},
    {tree::kNodeCovering, tree::kNodeCovering, "IfcCovering", 32526, 74, nullptr, false, true, false, B::Covering, H::Covering, P::RealObject, kCoveringPsets},
    {tree::kNodePropertySet, tree::kNodePropertySet, "IfcPropertySet", 32525, 0, "", false, false, false, B::PropertySetNode, H::PropertySet, P::RealObject, nullptr},
    {tree::kNodeNotHandled, tree::kNodeNotHandled, "IfcElementNotHandled", 5, 45, nullptr, false, false, false, B::Element, H::Element, P::RealObject, nullptr},
    {tree::kNodeRailing, tree::kNodeRailing, "IfcRailing", 32532, 96, nullptr, false, true, false, B::Railing, H::Railing, P::RealObject, kRailingPsets},
    {tree::kNodeRoof, tree::kNodeRoof, "IfcRoof", 32531, 97, nullptr, false, true, false, B::Roof, H::Roof, P::RealObject, kRoofPsets},
    {tree::kNodeTransportElem, tree::kNodeTransportElem, "IfcTransportElem", 32530, 98, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {tree::kNodeCurtainWall, tree::kNodeCurtainWall, "IfcCurtainWall", 32520, 0, "CurtainWall", false, true, false, B::Element, H::CurtainWall, P::RealObject, kWallPsets},
    {tree::kNodeFooting, tree::kNodeFooting, "IfcFooting", kIconElement, 0, nullptr, false, true, false, B::Footing, H::Footing, P::RealObject, nullptr},
    {tree::kNodeMember, tree::kNodeMember, "IfcMember", kIconElement, 0, nullptr, false, true, false, B::Element, H::Member, P::RealObject, nullptr},
    {tree::kNodePile, tree::kNodePile, "IfcPile", kIconElement, 0, nullptr, false, true, false, B::Pile, H::Pile, P::RealObject, nullptr},
    {tree::kNodeReinforcingBar, tree::kNodeReinforcingBar, "IfcReinforcingBar", kIconElement, 0, nullptr, false, true, false, B::Element, H::ReinforcingBar, P::RealObject, nullptr},
    {tree::kNodeReinforcingMesh, tree::kNodeReinforcingMesh, "IfcReinforcingMesh", kIconElement, 0, nullptr, false, true, false, B::Element, H::ReinforcingMesh, P::RealObject, nullptr},
    {tree::kNodeTendon, tree::kNodeTendon, "IfcTendon", kIconElement, 0, nullptr, false, true, false, B::Element, H::Tendon, P::RealObject, nullptr},
    {tree::kNodeTendonAnchor, tree::kNodeTendonAnchor, "IfcTendonAnchor", kIconElement, 0, nullptr, false, true, false, B::Element, H::TendonAnchor, P::RealObject, nullptr},
    {tree::kNodePlate, tree::kNodePlate, "IfcPlate", kIconElement, 0, nullptr, false, true, false, B::Element, H::Plate, P::RealObject, nullptr},
    {tree::kNodeTransportElement, tree::kNodeTransportElement, "IfcTransportElement", 5, 0, nullptr, false, true, false, B::TransportElement, H::TransportElement, P::RealObject, kTransportPsets},
    {tree::kNodeBuildingElementPart, tree::kNodeBuildingElementPart, "IfcBuildingElementPart", kIconElement, 0, nullptr, false, true, false, B::Element, H::BuildingElementPart, P::RealObject, nullptr},
    {tree::kNodeFastener, tree::kNodeFastener, "IfcFastener", kIconElement, 0, nullptr, false, true, false, B::Element, H::Fastener, P::RealObject, nullptr},
    {tree::kNodeDiscreteAccessory, tree::kNodeDiscreteAccessory, "IfcDiscreteAccessory", kIconElement, 0, nullptr, false, true, false, B::Element, H::DiscreteAccessory, P::RealObject, nullptr},
    {tree::kNodeBuilding, tree::kNodeBuilding, "IfcBuilding", 32502, 32, nullptr, false, false, false, B::ObjectNode, H::Building, P::Complex, kBuildingPsets},
    {tree::kNodeProject, tree::kNodeProject, "IfcProject", 32500, 30, nullptr, false, false, false, B::Project, H::Project, P::RealObject, kProjectPsets},
    {tree::kNodeSite, tree::kNodeSite, "IfcSite", 32501, 31, nullptr, false, true, false, B::ObjectNode, H::Site, P::Complex, kSitePsets},
    {tree::kNodeSpace, tree::kNodeSpace, "IfcSpace", 32504, 34, nullptr, false, true, false, B::Space, H::Space, P::Complex, kSpacePsets},
    {tree::kNodeStorey, tree::kNodeStorey, "IfcBuildingStorey", 32503, 33, nullptr, false, true, false, B::Storey, H::BuildingStorey, P::RealObject, kStoreyPsets},
    // The containers: codes of their own, answering their base class's code, so that they come back as
    // ordinary nodes from a stored tree.
    {tree::kNodeRoofContainer, tree::kNodeRoof, "IfcRoof", 32531, 97, nullptr, true, false, true, B::Roof, H::Roof, P::RealObject, kRoofPsets},
    {tree::kNodeRoofContainer2, tree::kNodeRoof, "IfcRoof", 32531, 97, nullptr, true, false, true, B::Roof, H::Roof, P::RealObject, kRoofPsets},
    {tree::kNodeStairContainer, tree::kNodeStair, "IfcStair", 32517, 53, nullptr, true, false, true, B::Stair, H::Stair, P::RealObject, kStairPsets},
    {tree::kNodeRampContainer, tree::kNodeRamp, "IfcRamp", 5, 67, nullptr, true, false, true, B::Ramp, H::Ramp, P::RealObject, kRampPsets},
    {tree::kNodeCurtainWallContainer, tree::kNodeCurtainWall, "IfcCurtainWall", 32520, 0, "CurtainWall", true, false, true, B::Element, H::CurtainWall, P::RealObject, kWallPsets},
    // Generic element classes: they keep host references and are labelled with their IFC type name.
    {123, 123, "IfcControlElement", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {124, 124, "IfcActuator", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {125, 125, "IfcController", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {126, 126, "IfcSensor", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {127, 127, "IfcDistributionFlowElement", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {128, 128, "IfcDistributionChamberElement", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {129, 129, "IfcEnergyConversionDevice", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {130, 130, "IfcFlowFitting", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {131, 131, "IfcFlowSegment", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {132, 132, "IfcFlowTerminal", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {133, 133, "IfcAirTerminal", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {134, 134, "IfcCoil", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {135, 135, "IfcHydronicHeater", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {136, 136, "IfcSanitaryTerminal", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {137, 137, "IfcFlowMovingDevice", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {138, 138, "IfcBump", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {139, 139, "IfcCompressor", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {140, 140, "IfcFan", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {141, 141, "IfcHeatTransferDevice", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {142, 142, "IfcBoiler", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {143, 143, "IfcChiller", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {144, 144, "IfcCoolingTower", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {145, 145, "IfcHeatExchanger", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {146, 146, "IfcTubeBundle", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {147, 147, "IfcUnitHeater", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {148, 148, "IfcTreatmentDevice", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {149, 149, "IfcAirFilter", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {150, 150, "IfcFlowStorageDevice", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {151, 151, "IfcTank", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {152, 152, "IfcFlowController", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {153, 153, "IfcElectricDistributionPoint", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {154, 154, "IfcValve", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {155, 155, "IfcAirTerminalBox", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {156, 156, "IfcDamper", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {157, 157, "IfcElectricalElement", kIconElectrical, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {158, 158, "IfcElectricMotor", kIconElectrical, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {159, 159, "IfcLightFixture", kIconElectrical, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {160, 160, "IfcOutlet", kIconElectrical, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {161, 161, "IfcElectricalAppliance", kIconElectrical, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {162, 162, "IfcEquipment", 5, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {163, 163, "IfcDiscreteElement", 5, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {164, 164, "IfcAssessory", 5, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {165, 165, "IfcFurnishingElement", kIconFurnishing, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {166, 166, "IfcSystemFurnitureElement", kIconFurnishing, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {167, 167, "IfcFurniture", kIconFurnishing, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {168, 168, "IfcBuiltIn", kIconFurnishing, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
    {172, 172, "IfcDistributionElement", kIconDistribution, 0, nullptr, false, true, false, B::Element, H::Element, P::RealObject, nullptr},
};

// Class data for a node without a row of its own. It is kept out of kClasses, so FindNodeClassInfo
// does not return this entry; BaseNodeClassInfo hands it out. Its empty label text is not null, so
// a label made from it stays empty.
constexpr NodeClassInfo kBaseClass = {tree::kNodeBase, tree::kNodeBase, "", tree::kIconDefault, 0, "", false, false,
                                      false, B::None, H::None, P::Folder, nullptr};

// The zone's name goes into its number field (at most 16 bytes), its long name into its name field (at most 32).
constexpr size_t kZoneNameBytes = 16;
// Both limits count the terminator, which leaves 15 bytes for the name and 31 for the long name.
// They are bytes, not characters, so text with multibyte characters holds fewer.
constexpr size_t kZoneLongNameBytes = 32;

// Writes text, cut to limit bytes with its terminator, into a zone's field of fieldSize bytes and changes the
// zone on the host when the field held something else.
void ChangeZoneField(hostkit::HostElemRecord& record, char* field, size_t fieldSize, size_t limit, const CXString& text) {
    // Zero-filled, so that the bytes behind the text are zero when limit bytes are copied into the
    // field below. The min protects this buffer alone: callers must pass a limit that is no larger
    // than fieldSize and no larger than 256, as both limits above are.
    char wanted[256] = {};
    StrCopyBounded(wanted, text.GetText(), int32_t(std::min(limit, sizeof wanted)));
    // An equal text ends here, before the host is asked for any change. The comparison runs over
    // the whole field and not just limit bytes, so an old text that is longer than the new one
    // counts as different.
    if (std::strncmp(field, wanted, fieldSize) == 0)
        return;
    // Where the field lies inside the record; field must therefore point into this very record.
    // The same distance is used below to find the field in the mask.
    const size_t offset = size_t(field - reinterpret_cast<char*>(&record));
    // Clears the whole field first, because the copy covers limit bytes only and the end of a
    // longer old text would otherwise stay behind it.
    std::memset(field, 0, fieldSize);
    std::memcpy(field, wanted, limit);
    // The mask has the layout of the record and is zero except for 0xFF over the bytes of this
    // field. That marks the one field as changed, so the rest of the record that was read is not
    // written back with it.
    hostkit::HostElemRecord mask{};
    std::memset(reinterpret_cast<char*>(&mask) + offset, 0xFF, fieldSize);
    HostChangeElement(&record, &mask, nullptr, 0);
}

} // namespace

// Searches by factory code, not by node type, because the two differ for containers:
// kNodeRoofContainer finds its own row, whose node type is kNodeRoof. Were two rows to have the
// same code, the first would win. The result points into a constant table, so it stays valid and
// must not be deleted; it is null for an unknown code.
const NodeClassInfo* FindNodeClassInfo(int32_t factoryCode) {
    for (const NodeClassInfo& info : kClasses)
        if (info.factoryCode == factoryCode)
            return &info;
    return nullptr;
}

// Refers to a constant that lives as long as the program, so nodes may keep the reference.
const NodeClassInfo& BaseNodeClassInfo() { return kBaseClass; }

// Makes the bare object: no name is given and no attribute set is built here, which is left to the
// callers in the factory. The caller owns the result. The switch has to be kept in step with
// kClasses: a new class needs a row there and a case here, since IFCTreeNodeFactory::Create
// returns null when either is absent.
IFCTreeNode* NewNodeOfCode(int32_t code) {
    switch (code) {
    case tree::kNodeFile: return new IFCTreeNode_File();
    case tree::kNodeGroups: return new IFCTreeNode_Groups();
    case tree::kNodeZones: return new IFCTreeNode_Zones();
    case tree::kNodeContainment: return new IFCTreeNode_Contmnt();
    case tree::kNodeGrouping: return new IFCTreeNode_Grouping();
    case tree::kNodePsetFolder: return new IFCTreeNode_Psets();
    case tree::kNodeZone: return new IFCZoneTreeNode();
    case tree::kNodeGroup: return new IFCGroupTreeNode();
    case tree::kNodeStair: return new IFCStairTreeNode();
    case tree::kNodeStairFlight: return new IFCStairFlightTreeNode();
    case tree::kNodeSlab: return new IFCSlabTreeNode();
    case tree::kNodeRamp: return new IFCRampTreeNode();
    case tree::kNodeRampFlight: return new IFCRampFlightTreeNode();
    case tree::kNodeWall: return new IFCWallTreeNode();
    case tree::kNodeColumn: return new IFCColumnTreeNode();
    case tree::kNodeBeam: return new IFCBeamTreeNode();
    case tree::kNodeWindow: return new IFCWindowTreeNode();
    case tree::kNodeDoor: return new IFCDoorTreeNode();
    case tree::kNodeCovering: return new IFCCoveringTreeNode();
    // Made without a name here. The factory's Create does not come this way for property sets but
    // calls the constructor with the name itself.
    case tree::kNodePropertySet: return new IFCPropertySetTreeNode();
    case tree::kNodeNotHandled: return new IFCElementNotHandledTreeNode();
    case tree::kNodeRailing: return new IFCRailingTreeNode();
    case tree::kNodeRoof: return new IFCRoofTreeNode();
    case tree::kNodeTransportElem: return new IFCTransportElemTreeNode();
    case tree::kNodeCurtainWall: return new IFCCurtainWallTreeNode();
    case tree::kNodeFooting: return new IFCFootingTreeNode();
    case tree::kNodeMember: return new IFCMemberTreeNode();
    case tree::kNodePile: return new IFCPileTreeNode();
    case tree::kNodeReinforcingBar: return new IFCReinforcingBarTreeNode();
    case tree::kNodeReinforcingMesh: return new IFCReinforcingMeshTreeNode();
    case tree::kNodeTendon: return new IFCTendonTreeNode();
    case tree::kNodeTendonAnchor: return new IFCTendonAnchorTreeNode();
    case tree::kNodePlate: return new IFCPlateTreeNode();
    case tree::kNodeTransportElement: return new IFCTransportElementTreeNode();
    case tree::kNodeBuildingElementPart: return new IFCBuildingElementPartTreeNode();
    case tree::kNodeFastener: return new IFCFastenerTreeNode();
    case tree::kNodeDiscreteAccessory: return new IFCDiscreteAccessoryTreeNode();
    case tree::kNodeBuilding: return new IFCBuildingTreeNode();
    case tree::kNodeProject: return new IFCProjectTreeNode();
    case tree::kNodeSite: return new IFCSiteTreeNode();
    case tree::kNodeSpace: return new IFCSpaceTreeNode();
    case tree::kNodeStorey: return new IFCBuildingStoreyTreeNode();
    // The containers have classes of their own, although their rows answer the node type of the
    // ordinary class. A tree that stores the node type therefore gets the ordinary class back from
    // this switch.
    case tree::kNodeRoofContainer: return new IFCRoofTreeNode_Removable();
    // Both roof containers use the same class, so the second has to pass its own row to be told
    // apart by factory code. The result of the lookup is dereferenced at once: the row of
    // kNodeRoofContainer2 must stay in kClasses.
    case tree::kNodeRoofContainer2: return new IFCRoofTreeNode_Removable(*FindNodeClassInfo(tree::kNodeRoofContainer2));
    case tree::kNodeStairContainer: return new IFCStairTreeNode_Removable();
    case tree::kNodeRampContainer: return new IFCRampTreeNode_Removable();
    case tree::kNodeCurtainWallContainer: return new IFCCurtainWallTreeNode_Removable();
    // From here on the codes are plain numbers that match the rows of the generic classes. Two
    // equal case values do not compile, so the switch guards against a named code that takes one
    // of these numbers; kClasses has no such guard and would quietly use its first match.
    case 123: return new IFCControlElementTreeNode();
    case 124: return new IFCActuatorTreeNode();
    case 125: return new IFCControllerTreeNode();
    case 126: return new IFCSensorTreeNode();
    case 127: return new IFCDistributionFlowElementTreeNode();
    case 128: return new IFCDistribChamberElementTreeNode();
    case 129: return new IFCEnergyConversionDeviceTreeNode();
    case 130: return new IFCFlowFittingTreeNode();
    case 131: return new IFCFlowSegmentTreeNode();
    case 132: return new IFCFlowTerminalTreeNode();
    case 133: return new IFCAirTerminalTreeNode();
    case 134: return new IFCCoilTreeNode();
    case 135: return new IFCHydronicHeaterTreeNode();
    case 136: return new IFCSanitaryTermialTreeNode();
    case 137: return new IFCFluid_FlowMovingDeviceTreeNode();
    case 138: return new IFCBumpTreeNode();
    case 139: return new IFCCompressorTreeNode();
    case 140: return new IFCFanTreeNode();
    case 141: return new IFCHeatTransferDeviceTreeNode();
    case 142: return new IFCBoilerTreeNode();
    case 143: return new IFCChillerTreeNode();
    case 144: return new IFCCoolingTowerTreeNode();
    case 145: return new IFCHeatExchangerTreeNode();
    case 146: return new IFCTubeBundleTreeNode();
    case 147: return new IFCUnitHeaterTreeNode();
    case 148: return new IFCTreatmentDeviceTreeNode();
    case 149: return new IFCAirFilterTreeNode();
    case 150: return new IFCFlow_StorageDeviceTreeNode();
    case 151: return new IFCTankTreeNode();
    case 152: return new IFCFlowControllerTreeNode();
    case 153: return new IFCElectricDistributionPointTreeNode();
    case 154: return new IFCValveTreeNode();
    case 155: return new IFCAirTerminalBoxTreeNode();
    case 156: return new IFCDamperTreeNode();
    case 157: return new IFCElectricalElementTreeNode();
    case 158: return new IFCElectricMotorTreeNode();
    case 159: return new IFCLightFixtureTreeNode();
    case 160: return new IFCOutletTreeNode();
    case 161: return new IFCElectricalApplianceTreeNode();
    case 162: return new IFCEquipmentTreeNode();
    case 163: return new IFCDiscreteElementTreeNode();
    case 164: return new IFCAssessoryTreeNode();
    case 165: return new IFCFurnishingElementTreeNode();
    case 166: return new IFCSystemFurnitureElementTreeNode();
    case 167: return new IFCFurnitureTreeNode();
    case 168: return new IFCBuiltInTreeNode();
    case 172: return new IFCDistributionElementTreeNode();
    // Also reached by codes that NodeTypeOfLibPartKind hands out for kinds it does not know, which
    // are 0, unless a named code has that value.
    default: return nullptr;
    }
}

// ---- storey ---------------------------------------------------------------------------------------------------------

void IFCBuildingStoreyTreeNode::SetNameC(const char* text, bool toAttribute) {
    // A null text counts as length 0, passes the test below and goes on to the base class as null.
    const size_t length = text ? std::strlen(text) : 0;
    // The names sent to the host are shortened with an ellipsis, and such a text may come back
    // here. Taking it would overwrite the full name with its cut form, so "Ground fl..." is
    // ignored while "Ground floor" is taken. The length is tested first to keep the pointer inside
    // texts shorter than three bytes.
    if (length >= 3 && std::strcmp(text + length - 3, "...") == 0)
        return; // a shortened label, not a name
    // The base class goes first, because the text for the host is made below from the stored name_
    // and not from the argument.
    IFCRealObjectNode::SetNameC(text, toAttribute);
    // A storey without a host counterpart is renamed in the tree alone.
    if (hostRefs_.empty())
        return;
    // Only the host gets the shortened text; name_ keeps the full one.
    CXString shortened;
    TruncateWithEllipsis(tree::kStoryRenameLength, name_.GetText(), shortened);
    // Just the first reference is renamed. A storey node is expected to stand for one host storey,
    // and the lookups below refuse any other number of references.
    RenameStory(hostRefs_.front().guid, shortened.GetText());
}

// Shows the full name alone, without a type text behind it as the space label has.
void IFCBuildingStoreyTreeNode::GetLabel(CXString& label) const { label.Assign(name_.GetText()); }

// Looks the storey up once and then answers from cachedStorey_. A failed lookup is kept too, as
// kStoreyNone, so a change to the host references or to the host's storeys shows up here only
// after cachedStorey_ is set back to kStoreyNotComputed.
int32_t IFCBuildingStoreyTreeNode::GetHostStoreyIndex(const CXIfcTree*) {
    if (cachedStorey_ != tree::kStoreyNotComputed)
        return cachedStorey_;
    int32_t index = 0;
    // Needs exactly one reference: with none or with two the answer is kStoreyNone. The size is
    // tested first, which keeps front() from being called on an empty list.
    cachedStorey_ = (hostRefs_.size() == 1 && FindStoryIndexById(hostRefs_.front().guid, &index)) ? index
                                                                                                   : tree::kStoreyNone;
    return cachedStorey_;
}

// A storey is not fetched as a host element. The record is cleared and gets just a pseudo type,
// which is there even when the answer is false, so callers must go by the returned value and not
// by the type. What is found, the storey index, goes into the node's own reference and not into
// the record.
bool IFCBuildingStoreyTreeNode::GetHostElementRef(hostkit::HostElemRecord& record, int32_t) {
    std::memset(&record, 0, sizeof(record));
    record.header.typeId = tree::kStoryPseudoType;
    if (hostRefs_.size() != 1)
        return false;
    HostElementRef& reference = hostRefs_.front();
    // A reference that has only the old number gets it as the first part of its guid, because the
    // lookup goes by guid: data1 of 0 with oldId 7 becomes 7. It is written into the stored
    // reference, so later lookups and renames through this node use it too.
    if (reference.guid.data1 == 0)
        reference.guid.data1 = uint32_t(reference.oldId);
    int32_t index = 0;
    // When the storey is not found, elemIndex keeps its former value.
    if (!FindStoryIndexById(reference.guid, &index))
        return false;
    reference.elemIndex = index;
    return true;
}

// ---- space --------------------------------------------------------------------------------------------------------------

void IFCSpaceTreeNode::SetNameC(const char* text, bool toAttribute) {
    // The same guard as for storeys: a text that ends in three dots is taken for a shortened label
    // and leaves both the node and the host as they are.
    const size_t length = text ? std::strlen(text) : 0;
    if (length >= 3 && std::strcmp(text + length - 3, "...") == 0)
        return;
    IFCRealObjectNode::SetNameC(text, toAttribute);
    // Shortened once for all zones, from the name that the base class has just stored.
    // ChangeZoneField then cuts it a second time, to the bytes that the field may hold.
    CXString shortened;
    TruncateWithEllipsis(tree::kZoneNameLength, name_.GetText(), shortened);
    // Goes through all host references, unlike the storey, which renames its first one alone: a
    // space node may stand for several zones and they all get the same text.
    for (int32_t i = 0; i < GetHostRefCount(); ++i) {
        hostkit::HostElemRecord record{};
        // The zone part of the record has meaning for a zone element only, so references that
        // cannot be read and elements of other types are passed over. The rest still get their new
        // name.
        if (IFCRealObjectNode::GetHostElementRef(record, i) && record.header.typeId == hostkit::kElemZone)
            ChangeZoneField(record, record.zone.number, sizeof(record.zone.number), kZoneNameBytes, shortened);
    }
}

// Takes a text ending in three dots as it stands, which SetNameC does not. The text for the host
// is made from the argument, not read back from the node.
void IFCSpaceTreeNode::SetLongNameC(const char* text) {
    IFCRealObjectNode::SetLongNameC(text);
    CXString shortened;
    TruncateWithEllipsis(tree::kZoneLongNameLength, text, shortened);
    // The same walk as in SetNameC, but it fills the name field of the zone, as the number field
    // already holds the short name. Each call writes its own field, so the two can be set in
    // either order.
    for (int32_t i = 0; i < GetHostRefCount(); ++i) {
        hostkit::HostElemRecord record{};
        if (IFCRealObjectNode::GetHostElementRef(record, i) && record.header.typeId == hostkit::kElemZone)
            ChangeZoneField(record, record.zone.name, sizeof(record.zone.name), kZoneLongNameBytes, shortened);
    }
}

// The long name comes first, then the name, with "---" for an empty one. Long name "Kitchen" and
// name "01" give "Kitchen - 01 ( IfcSpace )"; with neither set the label is "--- - --- ( IfcSpace
// )".
void IFCSpaceTreeNode::GetLabel(CXString& label) const {
    const char* longName = GetLongName();
    label.Assign(longName && *longName ? longName : "---");
    label.Append(" - ");
    label.Append(name_.IsEmpty() ? "---" : name_.GetText());
    label.Append(" ( IfcSpace )");
}

// ---- groups and zones -------------------------------------------------------------------------------------------------

bool IFCGroupTreeNode::AddMember(int32_t nodeIndex) {
    // The lookup makes an entry of 0 for an index not met before. It is held by reference, so the
    // increment below changes the same entry without a second lookup.
    int32_t& count = memberCounts_[nodeIndex];
    // Keeps each node index in the group at most once: adding 5 twice answers true and then false,
    // with one slot used.
    if (count > 0)
        return false;
    // The slot is added before the count goes up, so a failed allocation leaves the count at 0 and
    // the index can be added again.
    members_.push_back(nodeIndex);
    ++count;
    return true;
}

// Overwrites the slot with -1 instead of erasing it, so the members behind it keep their
// positions. Removing 7 from 4, 7, 9 leaves 4, -1, 9, and the list does not get shorter. A node
// index that is not in the group changes nothing.
void IFCGroupTreeNode::RemoveMember(int32_t nodeIndex) {
    // Uses find, because the index operator would leave an entry of 0 for every unknown index
    // asked for.
    const auto counted = memberCounts_.find(nodeIndex);
    if (counted == memberCounts_.end() || counted->second == 0)
        return;
    for (int32_t& member : members_)
        if (member == nodeIndex) {
            member = -1;
            --counted->second;
            // The emptied slot is counted under -1, so memberCounts_ goes on telling how many
            // slots of members_ hold each value.
            ++memberCounts_[-1];
            // One slot is all there is to clear, since AddMember lets an index in only once.
            return;
        }
}

// Answers -1 both for a position out of range and for a slot emptied by RemoveMember. A loop over
// the positions must therefore skip -1 and not take it for the end of the list.
int32_t IFCGroupTreeNode::GetMember(int32_t i) const {
    return i >= 0 && i < int32_t(members_.size()) ? members_[size_t(i)] : -1;
}

// ---- property sets and unhandled elements -------------------------------------------------------------------------

IFCPropertySetTreeNode::IFCPropertySetTreeNode(const char* name)
    : IFCRealObjectNode(*FindNodeClassInfo(tree::kNodePropertySet)) {
    // Without a name the node has its class data but no property set.
    if (!name)
        return;
    // Asks for the factory in the form that answers null, so a node can still be constructed when
    // there is none; it then simply carries no set.
    CXPropertySetFactory* factory = CXPropertySetFactoryXML::InstanceOrNull();
    if (!factory)
        return;
    CXPropertySet* set = factory->CreatePropertySet(CXString(name), nullptr);
    // The node takes the set over only when AddPropertySetIfNew answers true. Otherwise the set
    // still belongs to this constructor and has to be deleted here, or it would leak.
    if (set && !AddPropertySetIfNew(set))
        delete set;
}

// Puts the instance number in front, which tells apart elements of the same name: number 42 and
// name "Chair" give "#42-Chair". With an empty name the label ends in the dash.
void IFCElementNotHandledTreeNode::GetLabel(CXString& label) const {
    label.Assign("#");
    label.AppendInt(reference_.instanceId);
    label.Append("-");
    label.Append(name_.GetText());
}

// ---- stairs and roofs ---------------------------------------------------------------------------------------------

bool IFCStairTreeNode::IsRemovable() const { return !(keepsHostRefs_ && !hostRefs_.empty()); }

// With the flag set, child slabs of the stair get slab type "1"; children of other types are left
// alone. The factory writes "2" under the same key for a roof slab, so the two must use the same
// numbering. The answer is true with or without the flag.
bool IFCStairTreeNode::PrepareChildren(const CXTree& table, bool flag) {
    if (flag)
        SetChildrenAttribute(table, tree::kNodeSlab, tree::kKeySlabType, "1");
    return true;
}

// Decided by the node's present state, while the class table marks the ordinary roof as not
// removable. A roof that keeps host references can go as long as it has none, and is held once one
// is attached; a roof that does not keep them is removable in any case. The stair follows the same
// rule, so change both together.
bool IFCRoofTreeNode::IsRemovable() const { return !(keepsHostRefs_ && !hostRefs_.empty()); }
