// The tree's module data: byte-exact round trips of every node class in 'TREE' and 'TRSP', legacy stream
// versions, damaged and cut records, and the GlobalId check.
#include "TreeFixture.h"

#include "foundation/CXStream.h"
#include "host/ProjectFile.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "psets/PsetConstants.h"
#include "shell/ModulData.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/IFCTreeNodes.h"
#include "tree/TreeConstants.h"
#include "tree/TreeState.h"

#include <algorithm>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::filesystem::path FixturePath(const char* name) {
    return std::filesystem::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "tree" / name;
}

Bytes ReadFixture(const char* name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TreeStreamTest : public TreeFixture {
protected:
    void SetUp() override {
        tree.reset(CreateBriselTree(nullptr));
        ASSERT_NE(tree, nullptr);
        containment = tree->FindNodeByType(tree::kNodeContainment, 0);
    }

    static Bytes Record(hostkit::HostCode key, int32_t* version = nullptr) {
        std::vector<uint8_t> content;
        int32_t v = 0, sign = 0;
        if (CXModulData::FindRecord(key, &content, &v, &sign) != 0)
            return {};
        if (version)
            *version = v;
        return content;
    }
    static void Store(hostkit::HostCode key, int32_t version, const Bytes& bytes) {
        ASSERT_EQ(CXModulData::WriteRaw(key, version, bytes.data(), int32_t(bytes.size())), 0);
    }
    IFCRealObjectNode* Add(int32_t code, int32_t parent, const char* name) {
        return dynamic_cast<IFCRealObjectNode*>(tree->AddNode(code, parent, false, nullptr, 0, name));
    }
    GUID Guid(uint32_t n) {
        GUID guid{};
        guid.data1 = n;
        guid.data2 = 0x1234;
        guid.data4[7] = 0x56;
        return guid;
    }

    // A tree with a node of every class, values in attributes, host references, property sets and members.
    void FillEveryClass() {
        IFCTreeNode* project = tree->AddNode(tree::kNodeProject, containment, true, nullptr, 3, nullptr);
        IFCTreeNode* site = tree->AddNode(tree::kNodeSite, project->me, true, nullptr, 4, nullptr);
        IFCTreeNode* building = tree->AddNode(tree::kNodeBuilding, site->me, true, nullptr, 5, nullptr);
        static_cast<IFCComplexTreeNode*>(building)->compositionKind = 2;
        IFCRealObjectNode* storey = Add(tree::kNodeStorey, building->me, "Level 1");
        storey->AddHostElementRef(Guid(1), 0, 1);
        storey->SetHostRefOldId(0, 1);
        uint32_t n = 10;
        for (int32_t code = 107; code <= 188; ++code) {
            if (code == tree::kNodeNoClass || code == tree::kNodePsetFolder)
                continue;
            IFCRealObjectNode* node = Add(code, storey->me, "Element");
            ASSERT_NE(node, nullptr) << code;
            node->SetAttributeText(tree::kKeyDescription, "described");
            if (node->KeepsHostRefs()) {
                node->AddHostElementRef(Guid(n), 1, int32_t(n));
                node->SetHostRefOldId(0, int32_t(n));
                ++n;
            }
        }
        IFCRealObjectNode* space = Add(tree::kNodeSpace, storey->me, "101");
        space->SetLongNameC("Office");
        IFCRealObjectNode* wall = tree->NodeAt(tree->FindNodeByType(tree::kNodeWall, 0));
        auto* set = new CXPropertySet("Pset_Custom");
        set->AddProperty(CXPropertySetFactory::CreateSingleValue("Colour", "IfcLabel", false, true, "red"));
        ASSERT_TRUE(wall->AddPropertySetIfNew(set));
        wall->AddHostElementRef(Guid(999), 1, 2);
        IFCRealObjectNode* group = Add(tree::kNodeGroup, tree->FindNodeByType(tree::kNodeGroups, 0), "G");
        group->AddMember(wall->me);
        group->AddMember(space->me);
        tree->AddNode(tree::kNodePsetFolder, containment, false, nullptr, 0, nullptr);
    }

    std::unique_ptr<CXIfcBriselTree> tree;
    int32_t containment = -1;
};

TEST_F(TreeStreamTest, EveryNodeClassRoundTripsByteForByte) {
    FillEveryClass();
    for (bool oldForm : {false, true}) {
        SCOPED_TRACE(oldForm);
        ASSERT_TRUE(tree->SaveToProject(oldForm));
        int32_t version = 0;
        const Bytes treeRecord = Record(kModulKeyTree, &version);
        const Bytes spatialRecord = Record(kModulKeyTreeSpare);
        EXPECT_EQ(version, oldForm ? 13 : 14);
        ASSERT_FALSE(treeRecord.empty());

        std::unique_ptr<CXIfcBriselTree> copy(CreateBriselTree(nullptr));
        bool missing = true;
        ASSERT_TRUE(copy->LoadFromProject(&missing));
        EXPECT_FALSE(missing);
        EXPECT_TRUE(copy->IsLoaded());
        EXPECT_EQ(copy->SpatialRoots(), tree->SpatialRoots());
        ASSERT_TRUE(copy->SaveToProject(oldForm));
        EXPECT_EQ(Record(kModulKeyTree), treeRecord);
        EXPECT_EQ(Record(kModulKeyTreeSpare), spatialRecord);
        EXPECT_EQ(LogText().find("corrupted"), std::string::npos);
    }
}

// A container stores its base class's code, so the project gives back an ordinary node of that class, with the
// name it was stored with.
TEST_F(TreeStreamTest, ContainersComeBackAsOrdinaryNodes) {
    IFCTreeNode* storey = tree->AddNode(tree::kNodeStorey, containment, false, nullptr, 0, "Level 1");
    ASSERT_NE(storey, nullptr);
    for (int32_t code : {tree::kNodeRoofContainer, tree::kNodeStairContainer, tree::kNodeRampContainer})
        ASSERT_NE(tree->AddNode(code, storey->me, false, nullptr, 0, "Named"), nullptr) << code;
    ASSERT_TRUE(tree->SaveToProject(false));
    std::unique_ptr<CXIfcBriselTree> copy(CreateBriselTree(nullptr));
    ASSERT_TRUE(copy->LoadFromProject(nullptr));
    struct Case {
        int32_t type;
        const char* label;
    };
    for (const Case& c : {Case{tree::kNodeRoof, "Roof"}, Case{tree::kNodeStair, "Stair"}, Case{tree::kNodeRamp, "IfcRamp"}}) {
        SCOPED_TRACE(c.label);
        IFCRealObjectNode* node = copy->NodeAt(copy->FindNodeByType(c.type, 0));
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(dynamic_cast<IFCRoofTreeNode_Removable*>(node) || dynamic_cast<IFCStairTreeNode_Removable*>(node) ||
                     dynamic_cast<IFCRampTreeNode_Removable*>(node));
        EXPECT_STREQ(node->GetName().GetText(), c.label);
    }
}

// A node's name and its "Name" attribute are one text, however the node came by it: made with it, renamed, or
// read back from the project. An attribute given a text of its own keeps it.
TEST_F(TreeStreamTest, ANodesNameAndItsNameAttributeHoldOneText) {
    FillEveryClass();
    const int32_t storey = tree->FindNodeByType(tree::kNodeStorey, 0);
    const std::string longName(100000, 'L');
    const std::string renamed = std::string(70000, 'R') + "enamed";
    IFCRealObjectNode* made = Add(tree::kNodeWall, storey, longName.c_str());
    IFCRealObjectNode* slab = Add(tree::kNodeSlab, storey, "Slab");
    slab->SetNameC(renamed.c_str(), true);
    IFCRealObjectNode* own = Add(tree::kNodeColumn, storey, "Column");
    ASSERT_TRUE(own->SetAttributeText(tree::kKeyName, "Named apart"));
    ASSERT_TRUE(made && slab && own);
    const int32_t madeAt = made->me, slabAt = slab->me, ownAt = own->me;
    ASSERT_TRUE(tree->SaveToProject(false));
    std::unique_ptr<CXIfcBriselTree> copy(CreateBriselTree(nullptr));
    ASSERT_TRUE(copy->LoadFromProject(nullptr));

    struct Case {
        const char* what;
        IFCRealObjectNode* node;
        const std::string& name;
        const char* attribute; // null: the name
    };
    const Case cases[] = {
        {"made with its name", made, longName, nullptr},
        {"renamed", slab, renamed, nullptr},
        {"an attribute of its own", own, "Column", "Named apart"},
        {"made with its name, read back", copy->NodeAt(madeAt), longName, nullptr},
        {"renamed, read back", copy->NodeAt(slabAt), renamed, nullptr},
        {"an attribute of its own, read back", copy->NodeAt(ownAt), "Column", "Named apart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.node, nullptr);
        const CXAttribute* attribute = c.node->Attributes().FindByKey(tree::kKeyName);
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(c.node->GetName().GetText(), c.name);
        EXPECT_STREQ(attribute->value.GetText(), c.attribute ? c.attribute : c.name.c_str());
        EXPECT_EQ(attribute->value.SharesBlockWith(c.node->GetName()), c.attribute == nullptr);
    }
}

// The tree's record goes into a stream grown once, to the record and the room asked for, with the bytes of a
// stream grown as it was written.
TEST_F(TreeStreamTest, TheTreesRecordGoesIntoAStreamSizedOnceForIt) {
    FillEveryClass();
    const std::string longName(200000, 'N');
    ASSERT_NE(Add(tree::kNodeWall, tree->FindNodeByType(tree::kNodeStorey, 0), longName.c_str()), nullptr);
    CXStream grown, sized;
    grown.SetVersion(tree::kTreeVersion);
    sized.SetVersion(tree::kTreeVersion);
    tree->WriteTree(grown);
    constexpr int32_t kRoom = 100;
    tree->WriteTreeSized(sized, kRoom);
    EXPECT_EQ(sized.GetCapacity(), sized.GetDataLength() + kRoom);
    EXPECT_TRUE(sized.IsEqual(grown));
    EXPECT_GT(sized.GetDataLength(), 2 * int32_t(longName.size())) << "the name and its attribute";
}

TEST_F(TreeStreamTest, OldFormStoresOldIdsInPlaceOfGuids) {
    IFCRealObjectNode* wall = Add(tree::kNodeWall, containment, "W");
    wall->AddHostElementRef(Guid(5), 1, 3);
    wall->SetHostRefOldId(0, 55);
    wall->AddHostElementRef(Guid(6), 1, 4);
    CXStream v14, v13;
    v14.SetVersion(14);
    v13.SetVersion(13);
    tree->WriteTree(v14);
    tree->WriteTree(v13);
    EXPECT_EQ(v14.GetDataLength() - v13.GetDataLength(), 2 * 12);

    std::unique_ptr<CXIfcBriselTree> copy(CreateBriselTree(nullptr));
    v13.SetReadPos(0);
    int32_t count = 0, read = 0;
    copy->ReadTree(v13, count, read);
    const IFCRealObjectNode* back = copy->NodeAt(wall->me);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetHostRefCount(), 2);
    EXPECT_EQ(back->GetHostRef(0)->oldId, 55);
    EXPECT_EQ(back->GetHostRef(0)->guid.data1, 0u);
    EXPECT_EQ(back->GetHostRef(0)->elemIndex, 3);
}

TEST_F(TreeStreamTest, GroupsDropRemovedMembersAndVersion15ReadsAs14) {
    IFCRealObjectNode* group = Add(tree::kNodeGroup, containment, "G");
    group->AddMember(4);
    group->AddMember(7);
    group->AddMember(9);
    group->RemoveMember(7);
    CXStream part;
    part.SetVersion(14);
    group->WriteToStream(part);
    // The last 12 bytes: the count 2, then 4 and 9.
    int32_t tail[3];
    std::memcpy(tail, *part.GetHandle() + part.GetDataLength() - 12, sizeof tail);
    EXPECT_EQ(tail[0], 2);
    EXPECT_EQ(tail[1], 4);
    EXPECT_EQ(tail[2], 9);

    FillEveryClass();
    CXStream v14, v15;
    v14.SetVersion(14);
    tree->WriteTree(v14);
    v15.Assign(v14);
    v15.SetVersion(15);
    std::unique_ptr<CXIfcBriselTree> copy(CreateBriselTree(nullptr));
    int32_t count = 0, read = 0;
    copy->ReadTree(v15, count, read);
    EXPECT_EQ(read, count);
    CXStream again;
    again.SetVersion(14);
    copy->WriteTree(again);
    EXPECT_TRUE(again.IsEqual(v14));
}

TEST_F(TreeStreamTest, LegacyVersionsLoad) {
    // Version 2: names after the reserved word, composition byte, an 'IFAN' slot without links.
    Store(kModulKeyTree, 2, ReadFixture("tree_v2.bin"));
    ASSERT_TRUE(tree->LoadFromProject(nullptr));
    EXPECT_TRUE(tree->GetUpgradeFlag());
    const int32_t wallIndex = tree->FindNodeByType(tree::kNodeWall, 0);
    ASSERT_GE(wallIndex, 0);
    CXString name;
    tree->NodeAt(wallIndex)->GetAttributeText(tree::kKeyName, &name);
    EXPECT_STREQ(name.GetText(), "Old wall");
    auto* building = dynamic_cast<IFCComplexTreeNode*>(tree->NodeAt(tree->FindNodeByType(tree::kNodeBuilding, 0)));
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(building->compositionKind, 1);
    const int32_t project = tree->FindNodeByType(tree::kNodeProject, 0);
    EXPECT_EQ(tree->NodeRecordAt(project)->up, tree->FindNodeByType(tree::kNodeContainment, 0));
    EXPECT_EQ(tree->FindNodeByType(tree::kNodePlaceholder, 0), -1);

    // Version 4: free slots stay free, the placeholder goes with its subtree, the folders are appended.
    Store(kModulKeyTree, 4, ReadFixture("tree_v4.bin"));
    ASSERT_TRUE(tree->LoadFromProject(nullptr));
    EXPECT_EQ(tree->FindNodeByType(tree::kNodeWall, 0), -1);
    EXPECT_EQ(tree->NodeRecordAt(4)->GetNodeType(), tree::kNodeColumn);
    EXPECT_EQ(tree->Table().GetSize(), 7); // two freed and one free slot took three of the five folders
    EXPECT_GE(tree->FindNodeByType(tree::kNodeGroups, 0), 0);
    EXPECT_EQ(tree->NodeRecordAt(0)->up, tree->FindNodeByType(tree::kNodeContainment, 0));

    // Version 11: a reference with old id and type, and the upgrade flag whatever the content.
    tree::SetOlderTreeRead(false);
    Store(kModulKeyTree, 11, ReadFixture("tree_v11.bin"));
    ASSERT_TRUE(tree->LoadFromProject(nullptr));
    EXPECT_TRUE(tree->GetUpgradeFlag());
    EXPECT_TRUE(tree::OlderTreeRead());
    const IFCRealObjectNode* wall = tree->NodeAt(2);
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->GetHostRefCount(), 1);
    EXPECT_EQ(wall->GetHostRef(0)->oldId, 77);
    EXPECT_EQ(wall->GetHostRef(0)->elemType, 1);
    wall->GetAttributeText(tree::kKeyName, &name);
    EXPECT_STREQ(name.GetText(), "Wall 11");
    EXPECT_EQ(LogText().find("corrupted"), std::string::npos);
}

TEST_F(TreeStreamTest, KeptPlaceholderIsWrittenBackAsItCame) {
    Store(kModulKeyTree, 5, ReadFixture("tree_v5.bin"));
    ASSERT_TRUE(tree->LoadFromProject(nullptr));
    EXPECT_GE(tree->FindNodeByType(tree::kNodePlaceholder, 0), 0);
    ASSERT_TRUE(tree->SaveToProject(false));
    // The slot goes back under 'IFAN' with its links and its text, which the reader takes again.
    const Bytes first = Record(kModulKeyTree);
    const std::string written(first.begin(), first.end());
    const std::string slot = std::string("NAFI") + std::string("\0\0\0\0\xff\xff\xff\xff\x01\0\0\0\x01\0\0\0\x01\0\0\0", 20) +
                             std::string("\x03\0\0\0abc", 7);
    EXPECT_NE(written.find(slot), std::string::npos);
    std::unique_ptr<CXIfcBriselTree> copy(CreateBriselTree(nullptr));
    ASSERT_TRUE(copy->LoadFromProject(nullptr));
    EXPECT_EQ(LogText().find("corrupted"), std::string::npos);
    EXPECT_GE(copy->FindNodeByType(tree::kNodePlaceholder, 0), 0);
    ASSERT_TRUE(copy->SaveToProject(false));
    const Bytes second = Record(kModulKeyTree);
    EXPECT_NE(std::string(second.begin(), second.end()).find(slot), std::string::npos);
    // Values that the old record lacked are filled once; from then on the record stays byte for byte.
    std::unique_ptr<CXIfcBriselTree> third(CreateBriselTree(nullptr));
    ASSERT_TRUE(third->LoadFromProject(nullptr));
    ASSERT_TRUE(third->SaveToProject(false));
    EXPECT_EQ(Record(kModulKeyTree), second);
}

TEST_F(TreeStreamTest, UnknownSlotCodeEndsTheReadAndLeavesTheRecord) {
    FillEveryClass();
    ASSERT_TRUE(tree->SaveToProject(false));
    Bytes body = Record(kModulKeyTree);
    // The code of slot 0 sits right after the header (2 + 4 + 1 + 4 bytes); 175 has no class.
    const int32_t unknown = tree::kNodeNoClass;
    std::memcpy(&body[11], &unknown, 4);
    Store(kModulKeyTree, 14, body);
    std::unique_ptr<CXIfcBriselTree> copy(CreateBriselTree(nullptr));
    copy->AddNode(tree::kNodeWall, 1, false, nullptr, 0, "kept until the load");
    ClearLog();
    EXPECT_TRUE(copy->LoadFromProject(nullptr));
    const std::string expected = "Error:   Module data is corrupted in state:1/" +
                                 std::to_string(tree->Table().GetSize());
    EXPECT_NE(LogText().find(expected), std::string::npos) << LogText();
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0], expected);
    EXPECT_EQ(copy->Table().GetSize(), 5); // the folders only
    EXPECT_EQ(Record(kModulKeyTree), body);   // the stored record is left as it was
}

TEST_F(TreeStreamTest, UnknownAttributeCodeEndsTheReadToo) {
    Add(tree::kNodeWall, containment, "W");
    ASSERT_TRUE(tree->SaveToProject(false));
    Bytes body = Record(kModulKeyTree);
    // The first child attribute's class code 'ATNR' (stored as "RNTA") becomes one no class has.
    const std::string text(body.begin(), body.end());
    const size_t at = text.find("RNTA");
    ASSERT_NE(at, std::string::npos);
    body[at] = 'X';
    Store(kModulKeyTree, 14, body);
    std::unique_ptr<CXIfcBriselTree> copy(CreateBriselTree(nullptr));
    ClearLog();
    EXPECT_TRUE(copy->LoadFromProject(nullptr));
    EXPECT_NE(LogText().find("Module data is corrupted in state:6/6"), std::string::npos) << LogText();
    EXPECT_EQ(copy->Table().GetSize(), 5);
    EXPECT_EQ(Record(kModulKeyTree), body);
}

TEST_F(TreeStreamTest, EveryCutOfTheRecordGivesTheCorruptLineOrASoundTree) {
    FillEveryClass();
    ASSERT_TRUE(tree->SaveToProject(false));
    const Bytes body = Record(kModulKeyTree);
    int32_t corrupt = 0;
    // Cuts spread over the whole record, a few hundred at most (each load builds a whole tree).
    const size_t step = std::max<size_t>(7, body.size() / 256 | 1);
    for (size_t length = 1; length < body.size(); length += step) {
        Store(kModulKeyTree, 14, Bytes(body.begin(), body.begin() + ptrdiff_t(length)));
        std::unique_ptr<CXIfcBriselTree> copy(CreateBriselTree(nullptr));
        ClearLog();
        ui.alerts.clear();
        EXPECT_TRUE(copy->LoadFromProject(nullptr));
        if (LogText().find("Module data is corrupted in state:") != std::string::npos) {
            ++corrupt;
            EXPECT_EQ(copy->Table().GetSize(), 5) << length;
        }
    }
    EXPECT_GT(corrupt, 0);

    // A body of 3 bytes ends inside its header: nothing was started.
    Store(kModulKeyTree, 14, Bytes(body.begin(), body.begin() + 3));
    ClearLog();
    EXPECT_TRUE(tree->LoadFromProject(nullptr));
    EXPECT_NE(LogText().find("No more data!Error:   Module data is corrupted in state:0/0"), std::string::npos)
        << LogText();
}

TEST_F(TreeStreamTest, CutInsideTheFifthSlotNamesItsSlot) {
    for (int32_t i = 0; i < 7; ++i)
        Add(tree::kNodeWall, containment, "a wall with a long enough name");
    ASSERT_EQ(tree->Table().GetSize(), 12);
    CXStream body;
    body.SetVersion(14);
    tree->WriteTree(body);
    // Header (11 bytes), four folder slots, then the code and links of slot 4 and 10 bytes into its name.
    int32_t cut = 11;
    for (int32_t i = 0; i < 4; ++i) {
        CXStream slot;
        slot.SetVersion(14);
        tree->NodeRecordAt(i)->WriteToStream(slot);
        cut += 4 + slot.GetDataLength();
    }
    cut += 4 + 20 + 4 + 5; // into the 10 bytes of "IFC Groups"
    Store(kModulKeyTree, 14, Bytes(*body.GetHandle(), *body.GetHandle() + cut));
    ClearLog();
    EXPECT_TRUE(tree->LoadFromProject(nullptr));
    EXPECT_NE(LogText().find("Length error!Error:   Module data is corrupted in state:5/12"), std::string::npos)
        << LogText();
    EXPECT_EQ(tree->Table().GetSize(), 5);
}

// A property set cut off by the end of the data leaves its node with the sets before it; one damaged with data
// after it fails the node, whose following bytes would otherwise be read as further nodes.
TEST_F(TreeStreamTest, ADamagedPropertySetFailsItsNodeUnlessNothingFollows) {
    IFCRealObjectNode* wall = Add(tree::kNodeWall, containment, "W");
    for (const char* name : {"Pset_First", "Pset_Second"}) {
        auto* set = new CXPropertySet(name);
        set->AddProperty(CXPropertySetFactory::CreateSingleValue("Colour", "IfcLabel", false, true, "red"));
        ASSERT_TRUE(wall->AddPropertySetIfNew(set));
    }
    CXStream part;
    part.SetVersion(14);
    wall->WriteToStream(part);
    const int32_t length = part.GetDataLength();
    part << int32_t(tree::kNodeWall); // the next slot's code
    Bytes bytes(*part.GetHandle(), *part.GetHandle() + part.GetDataLength());
    // The single value's class code, as the stream holds it: the first is that of the first set's property.
    CXStream code;
    code << psets::kCodeSingleValue;
    const Bytes pattern(*code.GetHandle(), *code.GetHandle() + 4);
    const auto first = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    ASSERT_NE(first, bytes.end());
    const auto second = std::search(first + 4, bytes.end(), pattern.begin(), pattern.end());
    ASSERT_NE(second, bytes.end());

    auto read = [](const Bytes& data) {
        CXStream in;
        in.SetVersion(14);
        in.WriteBytes(data.data(), int32_t(data.size()));
        auto node = std::unique_ptr<IFCTreeNode>(IFCTreeNodeFactory::Instance().Create(tree::kNodeWall, 0, true, nullptr));
        node->ReadFromStream(in);
        return std::unique_ptr<IFCRealObjectNode>(dynamic_cast<IFCRealObjectNode*>(node.release()));
    };
    // Cut inside the second set's property: the node keeps the first set.
    std::unique_ptr<IFCRealObjectNode> cut = read(Bytes(bytes.begin(), second + 6));
    ASSERT_NE(cut, nullptr);
    EXPECT_NE(cut->FindPropertySet("Pset_First"), nullptr);
    EXPECT_EQ(cut->FindPropertySet("Pset_Second"), nullptr);
    // The first set's property of an unknown class, with the second set and the next slot after it.
    Bytes damaged = bytes;
    std::fill(damaged.begin() + (first - bytes.begin()), damaged.begin() + (first - bytes.begin()) + 4, 0x7a);
    EXPECT_THROW(read(damaged), ExceptionCXStream);
    EXPECT_NE(read(Bytes(bytes.begin(), bytes.begin() + length))->FindPropertySet("Pset_Second"), nullptr);
}

TEST_F(TreeStreamTest, SpatialListRecords) {
    FillEveryClass();
    ASSERT_TRUE(tree->SaveToProject(false));
    const Bytes spatial = Record(kModulKeyTreeSpare);
    ASSERT_EQ(spatial.size(), 8u + 4u * 3u);

    // Version 2 of the list leaves it empty.
    Bytes other = spatial;
    other[0] = 2;
    Store(kModulKeyTreeSpare, 1, other);
    std::unique_ptr<CXIfcBriselTree> copy(CreateBriselTree(nullptr));
    ASSERT_TRUE(copy->LoadFromProject(nullptr));
    EXPECT_TRUE(copy->SpatialRoots().empty());
    EXPECT_GT(copy->Table().GetSize(), 5);

    // A cut list is a damaged record: the corrupt line, and the folders only.
    Store(kModulKeyTreeSpare, 1, Bytes(spatial.begin(), spatial.end() - 2));
    ClearLog();
    EXPECT_TRUE(copy->LoadFromProject(nullptr));
    EXPECT_NE(LogText().find("Module data is corrupted in state:"), std::string::npos) << LogText();
    EXPECT_EQ(copy->Table().GetSize(), 5);
    EXPECT_TRUE(copy->SpatialRoots().empty());
}

TEST_F(TreeStreamTest, MissingRecordAndTheOutFlag) {
    Add(tree::kNodeWall, containment, "W");
    bool missing = false;
    EXPECT_TRUE(tree->LoadFromProject(&missing));
    EXPECT_TRUE(missing);
    EXPECT_FALSE(tree->LoadFromProject(nullptr));
    EXPECT_EQ(tree->Table().GetSize(), 6); // the nodes stay
}

TEST_F(TreeStreamTest, CheckGuidsRepairsInvalidAndDuplicateGlobalIds) {
    IFCRealObjectNode* a = Add(tree::kNodeWall, containment, "A");
    IFCRealObjectNode* b = Add(tree::kNodeWall, containment, "B");
    a->SetAttributeText(tree::kKeyGlobalId, "2O2Fr$t4X7Zf8NOew3FLOH");
    b->SetAttributeText(tree::kKeyGlobalId, "2O2Fr$t4X7Zf8NOew3FLOH");
    // Two records sharing a GlobalId are enough to repair one of them.
    ClearLog();
    EXPECT_FALSE(tree->CheckGUIDs());
    CXString idA, idB;
    a->GetAttributeText(tree::kKeyGlobalId, &idA);
    b->GetAttributeText(tree::kKeyGlobalId, &idB);
    EXPECT_FALSE(idA.IsEqualExact(idB));
    EXPECT_NE(LogText().find("Duplicate GUID:'2O2Fr$t4X7Zf8NOew3FLOH' replaced with '"), std::string::npos);
    EXPECT_TRUE(tree->CheckGUIDs());

    struct Case {
        const char* id;
        bool replaced;
    } cases[] = {{"2O2Fr$t4X7Zf8NOew3FLO", true}, {"2O2Fr$t4X7Zf8NOew3FL-H", true}, {"", false}};
    for (const Case& c : cases) {
        a->SetAttributeText(tree::kKeyGlobalId, c.id);
        tree->CheckGUIDs();
        a->GetAttributeText(tree::kKeyGlobalId, &idA);
        EXPECT_EQ(!idA.IsEqualExact(c.id), c.replaced) << c.id;
    }
    // Letter case tells GlobalIds apart; an empty property-set GlobalId is replaced.
    a->SetAttributeText(tree::kKeyGlobalId, "aaaaaaaaaaaaaaaaaaaaaa");
    b->SetAttributeText(tree::kKeyGlobalId, "AAAAAAAAAAAAAAAAAAAAAA");
    auto* set = new CXPropertySet("Pset_Empty");
    set->SetGlobalId("");
    a->AddPropertySetIfNew(set);
    EXPECT_FALSE(tree->CheckGUIDs());
    EXPECT_EQ(set->GetGlobalId().GetLength(), 22);
    a->GetAttributeText(tree::kKeyGlobalId, &idA);
    EXPECT_STREQ(idA.GetText(), "aaaaaaaaaaaaaaaaaaaaaa");
}

} // namespace

namespace {

// The records the add-on writes are kept by the host project file: written to JSON, passed through the command
// line's "check -o", and read back, the tree comes back byte for byte.
TEST_F(TreeStreamTest, ModuleDataSurvivesTheProjectFileAndCheck) {
    FillEveryClass();
    ASSERT_TRUE(tree->SaveToProject(false));
    const Bytes treeRecord = Record(kModulKeyTree);
    const Bytes spatialRecord = Record(kModulKeyTreeSpare);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ifc_tree_check_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path in = folder / "in.json", out = folder / "out.json";
    std::string error;
    ASSERT_TRUE(host::SaveProject(in, addOn.Host().CurrentProject(), error)) << error;
    const std::string command = std::string(IFC2X2_APP) + " check " + in.string() + " -o " + out.string() +
                                " > " + (folder / "log.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    host::Project reloaded;
    ASSERT_TRUE(host::LoadProject(out, reloaded, error)) << error;
    addOn.Host().CurrentProject() = reloaded;
    std::filesystem::remove_all(folder);

    EXPECT_EQ(Record(kModulKeyTree), treeRecord);
    EXPECT_EQ(Record(kModulKeyTreeSpare), spatialRecord);
    std::unique_ptr<CXIfcBriselTree> copy(CreateBriselTree(nullptr));
    ASSERT_TRUE(copy->LoadFromProject(nullptr));
    ASSERT_TRUE(copy->SaveToProject(false));
    EXPECT_EQ(Record(kModulKeyTree), treeRecord);
}

} // namespace
