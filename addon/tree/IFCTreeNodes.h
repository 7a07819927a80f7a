// The node classes of the IFC model tree, one per kind of IFC object shown. Each class takes its row of the
// node class table (code, IFC type name, icon, factory label, attribute operations, standard property sets);
// the classes below with a body of their own add the behaviour that the table cannot give.
#pragma once

#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// A class whose behaviour is all in its table row.
#define IFC_TREE_NODE_CLASS(Name, Base, Code)                                                              \
    class Name : public Base {                                                                             \
    public:                                                                                                \
        explicit Name(const NodeClassInfo& info = *FindNodeClassInfo(Code)) : Base(info) {}                \
    }

// ---- folders ------------------------------------------------------------------------------------------------------
IFC_TREE_NODE_CLASS(IFCTreeNode_File, IFCTreeNode, tree::kNodeFile);
// The macro body stops before the semicolon, so each use supplies its own. The constructor's
// default argument looks up the row for the class's code and dereferences the result at once, so
// every code named in this header must have a row in the table before a node is built without
// arguments.
IFC_TREE_NODE_CLASS(IFCTreeNode_Groups, IFCTreeNode, tree::kNodeGroups);
IFC_TREE_NODE_CLASS(IFCTreeNode_Zones, IFCTreeNode, tree::kNodeZones);
IFC_TREE_NODE_CLASS(IFCTreeNode_Contmnt, IFCTreeNode, tree::kNodeContainment);
IFC_TREE_NODE_CLASS(IFCTreeNode_Grouping, IFCTreeNode, tree::kNodeGrouping);
// The folder classes derive straight from IFCTreeNode and not from IFCRealObjectNode, so code that
// works on an IFCRealObjectNode pointer cannot be handed a folder.
IFC_TREE_NODE_CLASS(IFCTreeNode_Psets, IFCTreeNode, tree::kNodePsetFolder);

// ---- spatial structure --------------------------------------------------------------------------------------------
IFC_TREE_NODE_CLASS(IFCProjectTreeNode, IFCRealObjectNode, tree::kNodeProject);
// Site and building share IFCComplexTreeNode with the space class further down, while project and
// storey sit directly on IFCRealObjectNode. A cast to IFCComplexTreeNode therefore does not reach
// every level of the spatial structure.
IFC_TREE_NODE_CLASS(IFCSiteTreeNode, IFCComplexTreeNode, tree::kNodeSite);
IFC_TREE_NODE_CLASS(IFCBuildingTreeNode, IFCComplexTreeNode, tree::kNodeBuilding);

// Written out by hand because the macro leaves no room for further declarations. The constructor
// follows the same pattern as the macro's, so a derived class can still pass its own row through
// it.
class IFCBuildingStoreyTreeNode : public IFCRealObjectNode {
public:
    explicit IFCBuildingStoreyTreeNode(const NodeClassInfo& info = *FindNodeClassInfo(tree::kNodeStorey))
        : IFCRealObjectNode(info) {}
    void SetNameC(const char* text, bool toAttribute) override;
    void GetLabel(CXString& label) const override;
    // The storey is identified by an index and not by a pointer, and the tree comes in as const,
    // so the lookup cannot alter the tree through this parameter. The method itself is not const
    // and may change the node.
    int32_t GetHostStoreyIndex(const CXIfcTree* tree) override;
    bool GetHostElementRef(hostkit::HostElemRecord& record, int32_t i) override;
};

// Name, long name and label are overridden together here, whereas the storey class leaves the long
// name to its base. Check all three when changing how a space is named.
class IFCSpaceTreeNode : public IFCComplexTreeNode {
public:
    explicit IFCSpaceTreeNode(const NodeClassInfo& info = *FindNodeClassInfo(tree::kNodeSpace))
        : IFCComplexTreeNode(info) {}
    void SetNameC(const char* text, bool toAttribute) override;
    void SetLongNameC(const char* text) override;
    void GetLabel(CXString& label) const override;
};

// ---- groups and zones ----------------------------------------------------------------------------------------------
class IFCGroupTreeNode : public IFCRealObjectNode {
public:
    explicit IFCGroupTreeNode(const NodeClassInfo& info = *FindNodeClassInfo(tree::kNodeGroup))
        : IFCRealObjectNode(info) {}
    // Reading and writing must agree on the order and width of the fields. Whatever fills members_
    // from the stream must leave memberCounts_ matching it, or later calls to AddMember would look
    // up stale counts.
    void ReadFromStream(CXStream& stream) override;
    void WriteToStream(CXStream& stream) const override;
    // Members are node indices, not pointers, so a group does not own its members or control their
    // lifetime. An index means something only relative to the tree it was taken from.
    bool AddMember(int32_t nodeIndex) override;
    // A removal has to touch both containers: the value leaves members_ and its count in
    // memberCounts_ goes down with it. Changing only one breaks the match that AddMember relies
    // on.
    void RemoveMember(int32_t nodeIndex) override;
    // The count comes from the vector and not from the map, so a value held twice counts twice. An
    // empty group gives 0, and the valid positions for GetMember run from 0 to this count less
    // one.
    int32_t GetMemberCount() const override { return int32_t(members_.size()); }
    int32_t GetMember(int32_t i) const override;

private:
    // Keeps the members by position for GetMember, which the map beside it could not do because it
    // has no stable order. With members 4, 7, 4 the vector has three entries, while the map holds
    // 4 with count 2 and 7 with count 1.
    std::vector<int32_t> members_;
    // How often each value is in members_, so that AddMember finds one in constant time (a zone of many spaces
    // made the import grow with the square of its spaces).
    std::unordered_map<int32_t, int32_t> memberCounts_;
};

// A zone inherits the member list, its streaming and its add and remove rules from the group class
// and differs only in its row. A cast to IFCGroupTreeNode also matches zones, so test for the zone
// first where the two must be told apart.
IFC_TREE_NODE_CLASS(IFCZoneTreeNode, IFCGroupTreeNode, tree::kNodeZone);

// ---- property sets and unhandled elements ------------------------------------------------------------------------
class IFCPropertySetTreeNode : public IFCRealObjectNode {
public:
    // Asks the property-set definitions for a set of that name and holds it when there is one.
    explicit IFCPropertySetTreeNode(const char* name = nullptr);
    // The label is the plain name and nothing else, since this class keeps no long name that could
    // be added to it.
    void GetLabel(CXString& label) const override { label.Assign(name_.GetText()); }
    // Drops the text on purpose of the interface: a caller may set a long name on any node, but
    // here the call has no effect and GetLongName still returns null afterwards.
    void SetLongNameC(const char*) override {}
    // Callers that go through the base class must be ready for a null pointer here, not an empty
    // string.
    const char* GetLongName() const override { return nullptr; }
};

// Derives from IFCElementTreeNode and not from IFCBldgElementTreeNode, so handling reserved for
// building elements does not apply to it. Only the label differs from the base in code.
class IFCElementNotHandledTreeNode : public IFCElementTreeNode {
public:
    explicit IFCElementNotHandledTreeNode(const NodeClassInfo& info = *FindNodeClassInfo(tree::kNodeNotHandled))
        : IFCElementTreeNode(info) {}
    void GetLabel(CXString& label) const override;
};

// ---- building elements --------------------------------------------------------------------------------------------
class IFCStairTreeNode : public IFCBldgElementTreeNode {
public:
    explicit IFCStairTreeNode(const NodeClassInfo& info = *FindNodeClassInfo(tree::kNodeStair))
        : IFCBldgElementTreeNode(info) {}
    bool IsRemovable() const override;
    bool PrepareChildren(const CXTree& table, bool flag) override;
};
// Adds no override, so IsRemovable and PrepareChildren are the ones of IFCStairTreeNode. Any
// difference between the two classes has to come from the row passed up, and a change to either
// method affects both.
IFC_TREE_NODE_CLASS(IFCStairTreeNode_Removable, IFCStairTreeNode, tree::kNodeStairContainer);

class IFCRoofTreeNode : public IFCBldgElementTreeNode {
public:
    explicit IFCRoofTreeNode(const NodeClassInfo& info = *FindNodeClassInfo(tree::kNodeRoof))
        : IFCBldgElementTreeNode(info) {}
    bool IsRemovable() const override;
};
// As with the stair, both roof classes run the same IsRemovable, and only the row they are built
// with sets them apart.
IFC_TREE_NODE_CLASS(IFCRoofTreeNode_Removable, IFCRoofTreeNode, tree::kNodeRoofContainer);

IFC_TREE_NODE_CLASS(IFCRampTreeNode, IFCBldgElementTreeNode, tree::kNodeRamp);
// The ramp classes declare no IsRemovable of their own, so unlike stairs and roofs both use the
// one inherited through IFCBldgElementTreeNode.
IFC_TREE_NODE_CLASS(IFCRampTreeNode_Removable, IFCRampTreeNode, tree::kNodeRampContainer);
// Flights are siblings of the stair and ramp classes and not derived from them, so the stair
// overrides do not reach a stair flight.
IFC_TREE_NODE_CLASS(IFCStairFlightTreeNode, IFCBldgElementTreeNode, tree::kNodeStairFlight);
IFC_TREE_NODE_CLASS(IFCSlabTreeNode, IFCBldgElementTreeNode, tree::kNodeSlab);
IFC_TREE_NODE_CLASS(IFCRampFlightTreeNode, IFCBldgElementTreeNode, tree::kNodeRampFlight);
IFC_TREE_NODE_CLASS(IFCWallTreeNode, IFCBldgElementTreeNode, tree::kNodeWall);
// A curtain wall is also a wall to a dynamic_cast, and so is its container class below. Code that
// treats them differently must test the most derived class first.
IFC_TREE_NODE_CLASS(IFCCurtainWallTreeNode, IFCWallTreeNode, tree::kNodeCurtainWall);
IFC_TREE_NODE_CLASS(IFCCurtainWallTreeNode_Removable, IFCCurtainWallTreeNode, tree::kNodeCurtainWallContainer);
IFC_TREE_NODE_CLASS(IFCColumnTreeNode, IFCBldgElementTreeNode, tree::kNodeColumn);
IFC_TREE_NODE_CLASS(IFCBeamTreeNode, IFCBldgElementTreeNode, tree::kNodeBeam);
IFC_TREE_NODE_CLASS(IFCWindowTreeNode, IFCBldgElementTreeNode, tree::kNodeWindow);
IFC_TREE_NODE_CLASS(IFCDoorTreeNode, IFCBldgElementTreeNode, tree::kNodeDoor);
IFC_TREE_NODE_CLASS(IFCCoveringTreeNode, IFCBldgElementTreeNode, tree::kNodeCovering);
IFC_TREE_NODE_CLASS(IFCRailingTreeNode, IFCBldgElementTreeNode, tree::kNodeRailing);
// Not to be confused with IFCTransportElementTreeNode further down: that one has another code and
// derives from IFCBldgElementTreeNode, while this one derives from IFCElementTreeNode. Neither
// converts to the other.
IFC_TREE_NODE_CLASS(IFCTransportElemTreeNode, IFCElementTreeNode, tree::kNodeTransportElem);
IFC_TREE_NODE_CLASS(IFCFootingTreeNode, IFCBldgElementTreeNode, tree::kNodeFooting);
IFC_TREE_NODE_CLASS(IFCMemberTreeNode, IFCBldgElementTreeNode, tree::kNodeMember);
IFC_TREE_NODE_CLASS(IFCPileTreeNode, IFCBldgElementTreeNode, tree::kNodePile);
IFC_TREE_NODE_CLASS(IFCReinforcingBarTreeNode, IFCBldgElementTreeNode, tree::kNodeReinforcingBar);
IFC_TREE_NODE_CLASS(IFCReinforcingMeshTreeNode, IFCBldgElementTreeNode, tree::kNodeReinforcingMesh);
IFC_TREE_NODE_CLASS(IFCTendonTreeNode, IFCBldgElementTreeNode, tree::kNodeTendon);
IFC_TREE_NODE_CLASS(IFCTendonAnchorTreeNode, IFCBldgElementTreeNode, tree::kNodeTendonAnchor);
IFC_TREE_NODE_CLASS(IFCPlateTreeNode, IFCBldgElementTreeNode, tree::kNodePlate);
IFC_TREE_NODE_CLASS(IFCTransportElementTreeNode, IFCBldgElementTreeNode, tree::kNodeTransportElement);
IFC_TREE_NODE_CLASS(IFCBuildingElementPartTreeNode, IFCBldgElementTreeNode, tree::kNodeBuildingElementPart);
IFC_TREE_NODE_CLASS(IFCFastenerTreeNode, IFCBldgElementTreeNode, tree::kNodeFastener);
IFC_TREE_NODE_CLASS(IFCDiscreteAccessoryTreeNode, IFCBldgElementTreeNode, tree::kNodeDiscreteAccessory);

// ---- generic element classes ----------------------------------------------------------------------------------------
IFC_TREE_NODE_CLASS(IFCDistributionElementTreeNode, IFCElementTreeNode, 172);
// From here to the end of the list the codes run without a gap from 123 to 168, one per class. The
// common base above uses 172, outside that run, so a range test on 123 to 168 misses it.
IFC_TREE_NODE_CLASS(IFCControlElementTreeNode, IFCDistributionElementTreeNode, 123);
IFC_TREE_NODE_CLASS(IFCActuatorTreeNode, IFCControlElementTreeNode, 124);
IFC_TREE_NODE_CLASS(IFCControllerTreeNode, IFCControlElementTreeNode, 125);
IFC_TREE_NODE_CLASS(IFCSensorTreeNode, IFCControlElementTreeNode, 126);
IFC_TREE_NODE_CLASS(IFCDistributionFlowElementTreeNode, IFCDistributionElementTreeNode, 127);
IFC_TREE_NODE_CLASS(IFCDistribChamberElementTreeNode, IFCDistributionFlowElementTreeNode, 128);
IFC_TREE_NODE_CLASS(IFCEnergyConversionDeviceTreeNode, IFCDistributionFlowElementTreeNode, 129);
IFC_TREE_NODE_CLASS(IFCFlowFittingTreeNode, IFCDistributionFlowElementTreeNode, 130);
IFC_TREE_NODE_CLASS(IFCFlowSegmentTreeNode, IFCDistributionFlowElementTreeNode, 131);
IFC_TREE_NODE_CLASS(IFCFlowTerminalTreeNode, IFCDistributionFlowElementTreeNode, 132);
IFC_TREE_NODE_CLASS(IFCAirTerminalTreeNode, IFCFlowTerminalTreeNode, 133);
IFC_TREE_NODE_CLASS(IFCCoilTreeNode, IFCFlowTerminalTreeNode, 134);
IFC_TREE_NODE_CLASS(IFCHydronicHeaterTreeNode, IFCFlowTerminalTreeNode, 135);
IFC_TREE_NODE_CLASS(IFCSanitaryTermialTreeNode, IFCFlowTerminalTreeNode, 136);
IFC_TREE_NODE_CLASS(IFCFluid_FlowMovingDeviceTreeNode, IFCDistributionFlowElementTreeNode, 137);
IFC_TREE_NODE_CLASS(IFCBumpTreeNode, IFCFluid_FlowMovingDeviceTreeNode, 138);
IFC_TREE_NODE_CLASS(IFCCompressorTreeNode, IFCFluid_FlowMovingDeviceTreeNode, 139);
// A row given explicitly travels up the whole chain, so the defaults of the bases are not
// evaluated. A fan built without arguments looks up 140 once and passes that row through the
// classes of 137, 127 and 172 to IFCElementTreeNode.
IFC_TREE_NODE_CLASS(IFCFanTreeNode, IFCFluid_FlowMovingDeviceTreeNode, 140);
// Heat transfer devices form a branch beside IFCEnergyConversionDeviceTreeNode and not below it,
// so a cast to that class does not match a boiler or a chiller.
IFC_TREE_NODE_CLASS(IFCHeatTransferDeviceTreeNode, IFCDistributionFlowElementTreeNode, 141);
IFC_TREE_NODE_CLASS(IFCBoilerTreeNode, IFCHeatTransferDeviceTreeNode, 142);
IFC_TREE_NODE_CLASS(IFCChillerTreeNode, IFCHeatTransferDeviceTreeNode, 143);
IFC_TREE_NODE_CLASS(IFCCoolingTowerTreeNode, IFCHeatTransferDeviceTreeNode, 144);
IFC_TREE_NODE_CLASS(IFCHeatExchangerTreeNode, IFCHeatTransferDeviceTreeNode, 145);
IFC_TREE_NODE_CLASS(IFCTubeBundleTreeNode, IFCHeatTransferDeviceTreeNode, 146);
IFC_TREE_NODE_CLASS(IFCUnitHeaterTreeNode, IFCHeatTransferDeviceTreeNode, 147);
IFC_TREE_NODE_CLASS(IFCTreatmentDeviceTreeNode, IFCDistributionFlowElementTreeNode, 148);
IFC_TREE_NODE_CLASS(IFCAirFilterTreeNode, IFCTreatmentDeviceTreeNode, 149);
IFC_TREE_NODE_CLASS(IFCFlow_StorageDeviceTreeNode, IFCDistributionFlowElementTreeNode, 150);
IFC_TREE_NODE_CLASS(IFCTankTreeNode, IFCFlow_StorageDeviceTreeNode, 151);
IFC_TREE_NODE_CLASS(IFCFlowControllerTreeNode, IFCDistributionFlowElementTreeNode, 152);
IFC_TREE_NODE_CLASS(IFCElectricDistributionPointTreeNode, IFCFlowControllerTreeNode, 153);
IFC_TREE_NODE_CLASS(IFCValveTreeNode, IFCFlowControllerTreeNode, 154);
IFC_TREE_NODE_CLASS(IFCAirTerminalBoxTreeNode, IFCFlowControllerTreeNode, 155);
IFC_TREE_NODE_CLASS(IFCDamperTreeNode, IFCFlowControllerTreeNode, 156);
// The electrical, equipment and furnishing branches start again at IFCElementTreeNode, so a cast
// to IFCDistributionElementTreeNode matches none of them.
IFC_TREE_NODE_CLASS(IFCElectricalElementTreeNode, IFCElementTreeNode, 157);
IFC_TREE_NODE_CLASS(IFCElectricMotorTreeNode, IFCElectricalElementTreeNode, 158);
IFC_TREE_NODE_CLASS(IFCLightFixtureTreeNode, IFCElectricalElementTreeNode, 159);
IFC_TREE_NODE_CLASS(IFCOutletTreeNode, IFCElectricalElementTreeNode, 160);
IFC_TREE_NODE_CLASS(IFCElectricalApplianceTreeNode, IFCElectricalElementTreeNode, 161);
IFC_TREE_NODE_CLASS(IFCEquipmentTreeNode, IFCElementTreeNode, 162);
IFC_TREE_NODE_CLASS(IFCDiscreteElementTreeNode, IFCEquipmentTreeNode, 163);
IFC_TREE_NODE_CLASS(IFCAssessoryTreeNode, IFCEquipmentTreeNode, 164);
IFC_TREE_NODE_CLASS(IFCFurnishingElementTreeNode, IFCElementTreeNode, 165);
IFC_TREE_NODE_CLASS(IFCSystemFurnitureElementTreeNode, IFCFurnishingElementTreeNode, 166);
IFC_TREE_NODE_CLASS(IFCFurnitureTreeNode, IFCFurnishingElementTreeNode, 167);
IFC_TREE_NODE_CLASS(IFCBuiltInTreeNode, IFCFurnishingElementTreeNode, 168);

#undef IFC_TREE_NODE_CLASS

// A new node of the class of a factory code, unnamed and without attribute set; null for a code without class.
IFCTreeNode* NewNodeOfCode(int32_t factoryCode);
