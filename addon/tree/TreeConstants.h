// Named codes, stream versions, icons and limits of the IFC model tree, its nodes and its attributes.
#pragma once

#include "foundation/CXTree.h"

#include <cstdint>

namespace tree {

// ---- Node type codes (what the 'TREE' stream stores per slot) -------------------------------------------------
inline constexpr int32_t kNodeFile = 100;          // the file root
inline constexpr int32_t kNodeGroups = 101;        // folder of the groups
inline constexpr int32_t kNodeZones = 102;         // folder of the zones
inline constexpr int32_t kNodeRoofContainer = 103; // roof container (answers kNodeRoof)
inline constexpr int32_t kNodeStairContainer = 104; // stair container (answers kNodeStair)
inline constexpr int32_t kNodeContainment = 105;   // containment folder
inline constexpr int32_t kNodeGrouping = 106;      // grouping folder
inline constexpr int32_t kNodeZone = 107;
inline constexpr int32_t kNodeGroup = 108;
inline constexpr int32_t kNodeStair = 109;
inline constexpr int32_t kNodeStairFlight = 110;
inline constexpr int32_t kNodeSlab = 111;
inline constexpr int32_t kNodeRamp = 112;
inline constexpr int32_t kNodeRampFlight = 113;
inline constexpr int32_t kNodeWall = 114;
inline constexpr int32_t kNodeColumn = 115;
inline constexpr int32_t kNodeBeam = 116;
inline constexpr int32_t kNodeWindow = 117;
inline constexpr int32_t kNodeDoor = 118;
inline constexpr int32_t kNodeCovering = 119;
inline constexpr int32_t kNodePsetFolder = 120;
inline constexpr int32_t kNodePropertySet = 121;
inline constexpr int32_t kNodeNotHandled = 122;
inline constexpr int32_t kNodeFirstGeneric = 123;  // 123 to 168 and 172: the generic element classes
inline constexpr int32_t kNodeFlowController = 152;
inline constexpr int32_t kNodeElectricDistributionPoint = 153; // a flow controller imported from such a point
inline constexpr int32_t kNodeLightFixture = 159; // a lamp imported from a light fixture
inline constexpr int32_t kNodeLastGeneric = 168;
inline constexpr int32_t kNodeRailing = 169;
inline constexpr int32_t kNodeRoof = 170;
inline constexpr int32_t kNodeTransportElem = 171;
inline constexpr int32_t kNodeDistributionElement = 172;
inline constexpr int32_t kNodeCurtainWall = 173;
inline constexpr int32_t kNodeRoofContainer2 = 174; // second code of the roof container
inline constexpr int32_t kNodeNoClass = 175;        // a code without class: the factory answers null
inline constexpr int32_t kNodeRampContainer = 176;  // ramp container (answers kNodeRamp)
inline constexpr int32_t kNodeFooting = 177;
inline constexpr int32_t kNodeMember = 178;
inline constexpr int32_t kNodePile = 179;
inline constexpr int32_t kNodeReinforcingBar = 180;
inline constexpr int32_t kNodeReinforcingMesh = 181;
inline constexpr int32_t kNodeTendon = 182;
inline constexpr int32_t kNodeTendonAnchor = 183;
inline constexpr int32_t kNodePlate = 184;
inline constexpr int32_t kNodeTransportElement = 185;
inline constexpr int32_t kNodeBuildingElementPart = 186;
inline constexpr int32_t kNodeFastener = 187;
inline constexpr int32_t kNodeDiscreteAccessory = 188;
inline constexpr int32_t kNodeCurtainWallContainer = 189; // curtain-wall container (answers kNodeCurtainWall)
inline constexpr int32_t kNodeProject = CXFourCharCode('I', 'F', 'P', 'N');
inline constexpr int32_t kNodeSite = CXFourCharCode('I', 'F', 'S', 'N');
inline constexpr int32_t kNodeBuilding = CXFourCharCode('I', 'F', 'B', 'N');
inline constexpr int32_t kNodeStorey = CXFourCharCode('I', 'F', 'T', 'N');
inline constexpr int32_t kNodeSpace = CXFourCharCode('I', 'F', 'S', 'P');
inline constexpr int32_t kNodeBase = CXFourCharCode('I', 'F', 'D', 'N');        // the base classes
inline constexpr int32_t kNodeLegacyPlaceholder = CXFourCharCode('I', 'F', 'A', 'N'); // old streams only
inline constexpr int32_t kNodePlaceholder = CXStreamableTreeNode::kNodeType;     // 'CXSN'

// Naming kinds of the node factory.
inline constexpr int32_t kNamingNone = 0;    // a node about to be read from a stream
inline constexpr int32_t kNamingLabel = 1;   // the factory label alone
inline constexpr int32_t kNamingNew = 2;     // "New " and the factory label
inline constexpr int32_t kNamingDefault = 3; // "Default " and the factory label
inline constexpr int32_t kNamingGiven = 4;   // the given name

// ---- Stream versions ------------------------------------------------------------------------------------------
inline constexpr int32_t kTreeVersion = 14;           // 'TREE' as written now (GUIDs in host references)
inline constexpr int32_t kTreeVersionOldIds = 13;     // 'TREE' of the old form (old element ids)
inline constexpr int32_t kSpatialListVersion = 1;     // 'TRSP'
inline constexpr int32_t kVersionIfanLinks = 3;       // from here an 'IFAN' slot carries links and a text
inline constexpr int32_t kVersionNames = 3;           // from here every node part carries its name
inline constexpr int32_t kVersionDropPlaceholders = 4; // up to here placeholders are removed after reading
inline constexpr int32_t kVersionHostRefs = 4;        // from here real-object parts carry host references
inline constexpr int32_t kVersionPropertySets = 6;    // from here real-object parts carry property sets
inline constexpr int32_t kVersionAddFolders = 7;      // up to here the folders are created after reading
inline constexpr int32_t kVersionRefTypes = 10;       // from here a reference carries its element type
inline constexpr int32_t kVersionUpgradeKey = 12;     // from here the tree carries host key and upgrade flag
inline constexpr int32_t kVersionRefIndex = 12;       // from here a reference carries its element index
inline constexpr int32_t kVersionRefGuid = 14;        // from here a reference carries a GUID, not an old id
inline constexpr int32_t kVersionComposition = 2;     // from here complex parts carry their composition byte
inline constexpr int32_t kNodesPerProgressStep = 1024; // nodes written or read between two steps of a progress bar
inline constexpr int32_t kReservePieces = 32;         // the pieces in which a sized tree record gets its room

// ---- Cached storey values ----------------------------------------------------------------------------------------
inline constexpr int32_t kStoreyNotComputed = -9998;
inline constexpr int32_t kStoreyNone = -9999;

// ---- Host element types and limits -----------------------------------------------------------------------------
inline constexpr int32_t kStoreyRefType = 0;         // a host reference of this type names a story
inline constexpr int32_t kStoryPseudoType = 51;      // element type of a story record
inline constexpr int32_t kRenameLength = 15;         // labels written into an element's name field
inline constexpr int32_t kStoryRenameLength = 25;    // names given to host stories
inline constexpr int32_t kZoneNameLength = 31;       // names given to zones
inline constexpr int32_t kZoneLongNameLength = 255;  // long names given to zones
inline constexpr int32_t kLibPartKindMax = 82;       // highest library-part kind NodeTypeOfLibPartKind knows

// ---- Element stamps (the add-on's element user data) ------------------------------------------------------------
inline constexpr int32_t kStampSizeV5 = 52; // GUID form
inline constexpr int32_t kStampSizeV4 = 40; // old-id form
inline constexpr int16_t kStampVersion5 = 5;
inline constexpr int16_t kStampVersion4 = 4;

// ---- Message lists --------------------------------------------------------------------------------------------------
inline constexpr int32_t kMsgCorruptedTree = 106;    // list 131: "Module data is corrupted in state:%d/%d"
inline constexpr int32_t kLabelSyncTitle = 50;       // list 135: "IFC tree synchronization"
inline constexpr int32_t kLabelDefault = 35;         // list 135: "Default"
inline constexpr int32_t kLabelNew = 36;             // list 135: "New"
inline constexpr int32_t kNameFixingTree = 45;       // list 134: "Fixing IFC tree..."
inline constexpr int32_t kNameSavingOldTree = 42;    // list 134: "Saving ... old version IFC tree..."
inline constexpr int32_t kNameFixingGuidTree = 43;   // list 134: "Fixing ... GUID IFC tree..."

// ---- Icons ------------------------------------------------------------------------------------------------------------
inline constexpr int16_t kIconDefault = 5;

// ---- Attribute keys (indices of AttributeKeyTable) -------------------------------------------------------------------
inline constexpr int32_t kKeyCount = 48;
inline constexpr int32_t kKeyGlobalId = 1;
inline constexpr int32_t kKeyName = 2;
inline constexpr int32_t kKeyDescription = 3;
inline constexpr int32_t kKeyLongName = 4;
inline constexpr int32_t kKeyPhase = 5;
inline constexpr int32_t kKeyObjectType = 6;
inline constexpr int32_t kKeyRootSet = 7;
inline constexpr int32_t kKeyObjectSet = 8;
inline constexpr int32_t kKeyOwnerHistorySet = 9;
inline constexpr int32_t kKeyCompositionType = 23;
inline constexpr int32_t kKeyInteriorExterior = 24;
inline constexpr int32_t kKeyElevationWithFlooring = 25;
inline constexpr int32_t kKeyUsageName = 26;
inline constexpr int32_t kKeyElementSet = 27;
inline constexpr int32_t kKeyTag = 28;
inline constexpr int32_t kKeySlabType = 29;
inline constexpr int32_t kKeyStairType = 30;
inline constexpr int32_t kKeyNumberOfRiser = 31;
inline constexpr int32_t kKeyNumberOfTreads = 32;
inline constexpr int32_t kKeyRiserHeight = 33;
inline constexpr int32_t kKeyTreadLength = 34;
inline constexpr int32_t kKeyRampType = 35;
inline constexpr int32_t kKeyOverallHeight = 36;
inline constexpr int32_t kKeyOverallWidth = 37;
inline constexpr int32_t kKeyCoveringType = 38;
inline constexpr int32_t kKeyRoofType = 39;
inline constexpr int32_t kKeyRailingType = 40;
inline constexpr int32_t kKeyFootingType = 42;
inline constexpr int32_t kKeyPileType = 43;
inline constexpr int32_t kKeyPileConstruction = 44;
inline constexpr int32_t kKeyTransportType = 45;
inline constexpr int32_t kKeyCapacityByWeight = 46;
inline constexpr int32_t kKeyCapacityByNumber = 47;

// ---- Configuration file of the element settings pages -----------------------------------------------------------
inline constexpr const char* kTypeEnumFolder = "XML_IFC_WP";
inline constexpr const char* kTypeEnumFile = "config_ifc2xp_typeenum.xml";
// The largest configuration file read; a longer one is refused with a report line, never read in part.
inline constexpr int64_t kTypeEnumMaxBytes = 8 * 1024 * 1024;
// Stored parameter records of 20 bytes or fewer (the five links alone) are not read.
inline constexpr int32_t kMinParameterRecord = 20;

} // namespace tree
