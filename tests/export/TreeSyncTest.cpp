// The model tree following the example house: spatial nodes from the project's stored GlobalIds, storey nodes
// ordered highest first, a node per element, and no node twice or for a deleted element.
#include "tree/CXIfcTreeSync.h"

#include "foundation/Guid.h"
#include "host/ProjectFile.h"
#include "hostlayer/HostLayer.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "psets/config/PsetSideFile.h"
#include "services/Services.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/RecordUtilities.h"
#include "shell/ShellConstants.h"
#include "support/HostedAddOn.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/TreeConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

class TreeSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Project project;
        std::string error;
        ASSERT_TRUE(host::LoadProject(std::filesystem::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json", project,
                                      error))
            << error;
        addOn_.Host().SetProject(std::move(project));
        tree_.reset(CreateBriselTree(nullptr));
        ASSERT_TRUE(tree_);
    }
    void TearDown() override {
        tree_.reset();
        PsetXmlFileCommand(3, 0); // the side file the tree read goes with the add-on, as when it unloads
    }
    int32_t CountOfType(int32_t type) const {
        int32_t n = 0;
        for (int32_t i = 0; i < tree_->Table().GetSize(); ++i)
            n += tree_->NodeAt(i) && tree_->NodeAt(i)->GetNodeType() == type;
        return n;
    }
    // The first node of the type in slot order.
    IFCRealObjectNode* FirstOfType(int32_t type) const {
        return tree_->NodeAt(tree_->FindNodeByType(type, 0));
    }

    // The children of a node in ring order.
    std::vector<IFCRealObjectNode*> ChildrenOf(const IFCRealObjectNode* parent) const {
        std::vector<IFCRealObjectNode*> children;
        const int32_t first = parent ? parent->down : -1;
        for (int32_t index = first; index >= 0 && children.size() <= size_t(tree_->Table().GetSize());) {
            children.push_back(tree_->NodeAt(index));
            const CXTreeNode* raw = tree_->Table().GetNode(index);
            if (!raw || raw->next == first)
                break;
            index = raw->next;
        }
        return children;
    }
    std::vector<IFCRealObjectNode*> Storeys() const {
        int32_t building = -1;
        EXPECT_TRUE(tree_->NodeIndexOf(tree::kNodeBuilding, &building));
        return ChildrenOf(tree_->NodeAt(building));
    }
    static std::string Label(const IFCRealObjectNode* node) {
        CXString label;
        node->GetLabel(label);
        return label.GetText() ? label.GetText() : "";
    }

    HostedAddOn addOn_;
    std::unique_ptr<CXIfcBriselTree> tree_;
};

TEST_F(TreeSyncTest, TheTreeMirrorsTheHouse) {
    treesync::RefreshTree(*tree_, true);
    EXPECT_TRUE(tree_->IsLoaded());
    for (int32_t type : {tree::kNodeProject, tree::kNodeSite, tree::kNodeBuilding})
        EXPECT_TRUE(tree_->NodeIndexOf(type, nullptr)) << type;
    ASSERT_EQ(CountOfType(tree::kNodeStorey), 3);
    // Highest first under the building.
    int32_t building = -1;
    ASSERT_TRUE(tree_->NodeIndexOf(tree::kNodeBuilding, &building));
    IFCRealObjectNode* top = tree_->NodeAt(tree_->Table().GetNode(building)->down);
    ASSERT_TRUE(top);
    EXPECT_STREQ(top->GetName().GetText(), "Office Floor");

    struct Case {
        int32_t type;
        int32_t count;
    };
    for (const Case& c : {Case{tree::kNodeWall, 13}, Case{tree::kNodeWindow, 5}, Case{tree::kNodeDoor, 2},
                          Case{tree::kNodeColumn, 3}, Case{tree::kNodeSlab, 5}, Case{tree::kNodeBeam, 1},
                          Case{tree::kNodeSpace, 5}})
        EXPECT_EQ(CountOfType(c.type), c.count) << c.type;

    // A second refresh finds every node and makes none.
    int32_t before = tree_->Table().GetSize() - tree_->Table().GetFreeCount();
    treesync::RefreshTree(*tree_, true);
    EXPECT_EQ(tree_->Table().GetSize() - tree_->Table().GetFreeCount(), before);
}

TEST_F(TreeSyncTest, TwoNodesOfOneElementBecomeOne) {
    treesync::RefreshTree(*tree_, true);
    IFCRealObjectNode* wall = FirstOfType(tree::kNodeWall);
    ASSERT_TRUE(wall && wall->GetHostRefCount() == 1);
    HostElementRef reference = *wall->GetHostRef(0);
    auto* copy = dynamic_cast<IFCRealObjectNode*>(
        tree_->AddNode(tree::kNodeWall, wall->up, false, nullptr, 0, "copy"));
    ASSERT_TRUE(copy);
    copy->AddHostElementRef(reference.guid, reference.elemType, reference.elemIndex);
    EXPECT_EQ(CountOfType(tree::kNodeWall), 14);
    EXPECT_EQ(treesync::RemoveDuplicateElementNodes(*tree_), 1);
    EXPECT_EQ(CountOfType(tree::kNodeWall), 13);
    EXPECT_EQ(treesync::RemoveDuplicateElementNodes(*tree_), 0);
}

TEST_F(TreeSyncTest, ANodeOfADeletedElementGoes) {
    treesync::RefreshTree(*tree_, true);
    IFCRealObjectNode* wall = FirstOfType(tree::kNodeWall);
    ASSERT_TRUE(wall);
    auto* stale = dynamic_cast<IFCRealObjectNode*>(
        tree_->AddNode(tree::kNodeWall, wall->up, false, nullptr, 0, "gone"));
    ASSERT_TRUE(stale);
    GUID unknown{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    stale->AddHostElementRef(unknown, 1, 999);
    EXPECT_EQ(treesync::RemoveStaleElementNodes(*tree_), 1);
    EXPECT_EQ(CountOfType(tree::kNodeWall), 13);
}

TEST_F(TreeSyncTest, ABuildingNodeStopsTheSpatialNodes) {
    EXPECT_TRUE(treesync::EnsureSpatialNodes(*tree_, false, "0123456789012345678901", nullptr, nullptr));
    EXPECT_FALSE(tree_->NodeIndexOf(tree::kNodeSite, nullptr));
    int32_t slots = tree_->Table().GetSize();
    EXPECT_FALSE(treesync::EnsureSpatialNodes(*tree_, true, nullptr, nullptr, nullptr));
    EXPECT_EQ(tree_->Table().GetSize(), slots);
}

TEST_F(TreeSyncTest, ElementsKeepTheirNodesGlobalIdInTheirStamp) {
    treesync::RefreshTree(*tree_, true);
    IFCRealObjectNode* wall = FirstOfType(tree::kNodeWall);
    ASSERT_TRUE(wall);
    const std::string globalId = wall->GetIfcReference().globalId.GetText();
    const HostElementRef reference = *wall->GetHostRef(0);
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, reference.elemType);
    table.SetElemIndex(kFirstRecord, reference.elemIndex);
    ASSERT_TRUE(table.FetchElem(kFirstRecord));
    char stamped[23] = {};
    ASSERT_TRUE(table.ReadUserDataHeader(kFirstRecord, stamped, nullptr));
    EXPECT_EQ(stamped, globalId);
    // A tree built anew (its stored copy lost) gives the element the same GlobalId.
    tree_.reset(CreateBriselTree(nullptr));
    treesync::RefreshTree(*tree_, true);
    IFCRealObjectNode* again = tree_->FindByGuid(reference.guid, tree::kNodeWall);
    ASSERT_TRUE(again);
    EXPECT_EQ(std::string(again->GetIfcReference().globalId.GetText()), globalId);
}

// A node's new name reaches the name field of its one host element, shortened to fifteen characters with "...";
// a node standing for two host elements leaves both names alone.
TEST_F(TreeSyncTest, ANewNodeNameReachesItsOneHostElementShortened) {
    treesync::RefreshTree(*tree_, true);
    IFCRealObjectNode* wall = FirstOfType(tree::kNodeWall);
    ASSERT_TRUE(wall);
    ASSERT_EQ(wall->GetHostRefCount(), 1);
    const HostElementRef reference = *wall->GetHostRef(0);
    const auto hostName = [](const HostElementRef& ref) {
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, ref.elemType);
        table.SetElemIndex(kFirstRecord, ref.elemIndex);
        EXPECT_TRUE(table.FetchElem(kFirstRecord));
        const char* field = table.GetHostElem(kFirstRecord)->wall.info;
        return std::string(field, strnlen(field, sizeof table.GetHostElem(kFirstRecord)->wall.info));
    };
    wall->SetNameC("North wall of the hall", true);
    EXPECT_EQ(hostName(reference), "North wall o...");
    wall->SetNameC("South", true);
    EXPECT_EQ(hostName(reference), "South");

    IFCRealObjectNode* other = tree_->NodeAt(tree_->FindNodeByType(tree::kNodeWall, wall->me + 1));
    ASSERT_TRUE(other);
    ASSERT_EQ(other->GetHostRefCount(), 1);
    const HostElementRef second = *other->GetHostRef(0);
    const std::string secondName = hostName(second);
    ASSERT_TRUE(wall->AddHostElementRef(second.guid, second.elemType, second.elemIndex));
    wall->SetNameC("Both walls", true);
    EXPECT_EQ(hostName(reference), "South");
    EXPECT_EQ(hostName(second), secondName);
    EXPECT_STREQ(wall->GetName().GetText(), "Both walls");
}

// A wall without a stamp of its own takes the GlobalId that a sibling IFC add-on left in the add-on data of its
// type and index, but only data written for that very wall (its GUID), and only a well-formed GlobalId.
TEST_F(TreeSyncTest, AWallTakesTheGlobalIdASiblingAddOnLeftForIt) {
    host::Project& project = addOn_.Host().CurrentProject();
    host::ElementList& walls = project.elements[hostkit::kElemWall];
    auto& defaults = project.defaults[hostkit::kElemWall];
    defaults.resize(std::max<size_t>(defaults.size(), 5));
    struct Case {
        int32_t wall;          // its index, and the index of the add-on data
        int32_t localId;       // the sibling's
        int32_t guidOfWall;    // the wall whose GUID the data carries
        const char* globalId;
        bool taken;
    };
    const Case cases[] = {
        {2, shell::kLocalIdIfc2x3, 2, "2eXvONyNCvcIB5ovK1874a", true},
        {3, shell::kLocalIdIfc2x4, 3, "1kTvXnbbzCWw8lcMd1dR4o", true},
        {4, shell::kLocalIdIfc2x3, 5, "0xvONyNCvcIB5ovK1874bU", false},
        {5, shell::kLocalIdIfc2x3, 5, "not a GlobalId at all!", false},
    };
    for (const Case& c : cases) {
        std::string bytes(48, '\0');
        const uint16_t sign = hostkit::kPlatformSignWin;
        std::memcpy(bytes.data(), &sign, sizeof sign);
        const GUID owner = walls[size_t(c.guidOfWall - 1)].Record().header.guid;
        std::memcpy(bytes.data() + 4, &owner, sizeof owner);
        std::memcpy(bytes.data() + 24, c.globalId, 22);
        host::DefaultAddOnData data;
        data.owner = {shell::kMakerDeveloperId, c.localId};
        data.platformSign = hostkit::kPlatformSignWin;
        data.bytes = bytes;
        defaults[size_t(c.wall - 1)].addOnData.push_back(data);
    }
    treesync::RefreshTree(*tree_, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        IFCRealObjectNode* node = tree_->FindByGuid(walls[size_t(c.wall - 1)].Record().header.guid, tree::kNodeWall);
        ASSERT_TRUE(node);
        EXPECT_EQ(std::string(node->GetIfcReference().globalId.GetText()) == c.globalId, c.taken);
    }
}

// Before the host hands the project to an older release, every host reference gets the element's old-style id
// (a storey's the first word of its GUID) and every element stamp the old 40-byte form; back again, the GUIDs
// come from those ids and the stamps take the 52-byte form with the GlobalId they held.
TEST_F(TreeSyncTest, HostReferencesAndStampsGoToOldIdsAndBack) {
    treesync::RefreshTree(*tree_, true);
    IFCRealObjectNode* wall = FirstOfType(tree::kNodeWall);
    IFCRealObjectNode* storey = Storeys().empty() ? nullptr : Storeys().front();
    ASSERT_TRUE(wall && storey);
    const HostElementRef wallRef = *wall->GetHostRef(0), storeyRef = *storey->GetHostRef(0);
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, wallRef.elemType);
    table.SetElemIndex(kFirstRecord, wallRef.elemIndex);
    ASSERT_TRUE(table.FetchElem(kFirstRecord));
    char stamped[23] = {};
    ASSERT_TRUE(table.ReadUserDataHeader(kFirstRecord, stamped, nullptr));

    // The size of the wall's stamp as the host keeps it.
    auto stampSize = [&] {
        int16_t version = 0;
        uint16_t sign = 0;
        hostkit::HostHandle data = nullptr;
        if (!GetElemUserDataRaw(wallRef.elemType, wallRef.elemIndex, &version, &sign, &data) || !data)
            return -1;
        const int32_t size = MemHandle::GetSize(data);
        MemHandle::Kill(&data);
        return int(size);
    };
    EXPECT_EQ(stampSize(), 52);
    ASSERT_TRUE(tree_->ConvertHostReferences(0, 0, true));
    EXPECT_EQ(stampSize(), 40);
    EXPECT_NE(wall->GetHostRef(0)->oldId, 0);
    EXPECT_EQ(storey->GetHostRef(0)->oldId, int32_t(storeyRef.guid.data1));
    // What an old tree brings back: the old ids without the GUIDs (a storey's keeps its last twelve bytes).
    wall->GetHostRefMutable(0)->guid = GUID{};
    storey->GetHostRefMutable(0)->guid.data1 = 0;
    ASSERT_TRUE(tree_->ConvertHostReferences(0, 0, false));
    EXPECT_EQ(stampSize(), 52);
    EXPECT_EQ(std::memcmp(&wall->GetHostRef(0)->guid, &wallRef.guid, sizeof(GUID)), 0);
    EXPECT_EQ(std::memcmp(&storey->GetHostRef(0)->guid, &storeyRef.guid, sizeof(GUID)), 0);
    ASSERT_TRUE(table.FetchElem(kFirstRecord));
    char back[23] = {};
    ASSERT_TRUE(table.ReadUserDataHeader(kFirstRecord, back, nullptr));
    EXPECT_STREQ(back, stamped);
}

// The side file beside the project gives its recorded sets back to the elements' nodes: sets the definitions
// know, with their values and GlobalIds; an unknown set is left out.
TEST_F(TreeSyncTest, TheSideFilesSetsComeBackToTheirElementsNodes) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ifc2x2-tree-side-file";
    std::filesystem::create_directories(folder);
    treesync::RefreshTree(*tree_, true);
    IFCRealObjectNode* wall = FirstOfType(tree::kNodeWall);
    ASSERT_TRUE(wall);
    const HostElementRef reference = *wall->GetHostRef(0);
    char guidText[kPlainGuidLength + 1] = {};
    FormatGuidPlain(reference.guid, guidText);
    const std::string globalId = "30313233343536373839414243444546616263646566";   // "0123456789ABCDEFabcdef"
    {
        std::ofstream side(folder / "house.xml");
        side << "<?xml version=\"1.0\"?>\n\n  <Ifc_Pset_And_Groups>\n\n"
             << "    <IfcPropertySet Name=\"Pset_WallCommon\" IfcInstNum=\"12\" IfcGloballyUniqueId=\"" << globalId
             << "\" QV_TYPE=\"1\" QV_GUID=\"" << guidText << "\" >\n\n"
             << "      <IfcSimpleProperty Name=\"FireRating\" IfcInstNum=\"13\" IfcLabel=\"REI 90\" />\n\n"
             << "    </IfcPropertySet>\n\n"
             << "    <IfcPropertySet Name=\"Pset_NobodyDefines\" IfcInstNum=\"14\" IfcGloballyUniqueId=\"" << globalId
             << "\" QV_TYPE=\"1\" QV_GUID=\"" << guidText << "\" >\n\n"
             << "      <IfcSimpleProperty Name=\"Width\" IfcInstNum=\"15\" IfcLabel=\"wide\" />\n\n"
             << "    </IfcPropertySet>\n\n  </Ifc_Pset_And_Groups>\n";
    }
    addOn_.Host().SetProjectFile(folder / "house.json");
    ReleasePsetXmlIo();
    tree_.reset(CreateBriselTree(nullptr));
    treesync::RefreshTree(*tree_, true);
    IFCRealObjectNode* node = tree_->FindByGuid(reference.guid, tree::kNodeWall);
    ASSERT_TRUE(node);
    const CXPropertySet* set = node->FindPropertySet("Pset_WallCommon");
    ASSERT_TRUE(set);
    const auto* fire = dynamic_cast<const CXPropertySingleValue*>(set->FindProperty(CXString("FireRating")));
    ASSERT_TRUE(fire);
    EXPECT_STREQ(fire->value.GetText().GetText(), "REI 90");
    EXPECT_STREQ(set->GetGlobalId().GetText(), "0123456789ABCDEFabcdef");
    EXPECT_FALSE(node->FindPropertySet("Pset_NobodyDefines"));
    // Another wall got nothing.
    int32_t walls = 0, withSet = 0;
    for (int32_t i = 0; i < tree_->Table().GetSize(); ++i)
        if (IFCRealObjectNode* other = tree_->NodeAt(i); other && other->GetNodeType() == tree::kNodeWall) {
            ++walls;
            withSet += other->FindPropertySet("Pset_WallCommon") != nullptr;
        }
    EXPECT_EQ(walls, 13);
    EXPECT_EQ(withSet, 1);
    addOn_.Host().SetProjectFile({});
    ReleasePsetXmlIo();
    std::filesystem::remove_all(folder);
}

TEST_F(TreeSyncTest, ADoorUnderAnotherStoreyMovesBackToItsOwn) {
    treesync::RefreshTree(*tree_, true);
    IFCRealObjectNode* door = FirstOfType(tree::kNodeDoor);
    ASSERT_TRUE(door);
    const int32_t home = door->up;
    IFCRealObjectNode* elsewhere = nullptr;
    for (IFCRealObjectNode* storey : Storeys())
        if (storey->me != home)
            elsewhere = storey;
    ASSERT_TRUE(elsewhere);
    ASSERT_TRUE(tree_->Table().MoveNode(elsewhere->me, door));
    ASSERT_EQ(door->up, elsewhere->me);
    treesync::RefreshTree(*tree_, true);
    EXPECT_EQ(door->up, home);
    EXPECT_EQ(CountOfType(tree::kNodeDoor), 2);
}

TEST_F(TreeSyncTest, StoreyChildrenAreSortedByLabel) {
    treesync::RefreshTree(*tree_, true);
    auto ascending = [this] {
        for (IFCRealObjectNode* storey : Storeys()) {
            std::vector<IFCRealObjectNode*> children = ChildrenOf(storey);
            for (size_t k = 1; k < children.size(); ++k)
                if (Label(children[k]) < Label(children[k - 1]))
                    return false;
        }
        return true;
    };
    EXPECT_TRUE(ascending());
    // Names that put the first child last and the last element (spaces label with their long name) first.
    IFCRealObjectNode* storey = Storeys().back();
    std::vector<IFCRealObjectNode*> children = ChildrenOf(storey);
    ASSERT_GE(children.size(), 3u);
    IFCRealObjectNode* toFront = nullptr;
    for (IFCRealObjectNode* child : children)
        if (child->GetNodeType() != tree::kNodeSpace)
            toFront = child;
    ASSERT_TRUE(toFront && toFront != children.front());
    children.front()->IFCRealObjectNode::SetNameC("~~ last", true);
    toFront->IFCRealObjectNode::SetNameC("!! first", true);
    EXPECT_FALSE(ascending());
    treesync::SortStoreyChildren(*tree_);
    EXPECT_TRUE(ascending());
    std::vector<IFCRealObjectNode*> sorted = ChildrenOf(storey);
    ASSERT_EQ(sorted.size(), children.size());
    EXPECT_EQ(sorted.front(), toFront);
    EXPECT_EQ(sorted.back(), children.front());
    EXPECT_TRUE(tree_->Table().Validate());
}

} // namespace
