// The tree import operations through the import run: the spatial nodes of an unnamed project, zones moved
// under the zone that groups them, a zone moved under its group, a group under the group that groups it, and
// containers whose parts have no nodes.
#include "ImportFixture.h"
#include "support/ProjectTreeOwner.h"

#include "host/Host.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcRoot.h"
#include "shell/ElemTable.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"
#include "tree/TreeServices.h"
#include "tree/TreeState.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class TreeImportTest : public ImportFixture {
protected:
    std::unique_ptr<CXIfcBriselTree> ImportAndLoadTree(const char* fixture) {
        return ImportAndLoadTree(Fixture(fixture));
    }
    std::unique_ptr<CXIfcBriselTree> ImportAndLoadTree(const std::filesystem::path& file) {
        EXPECT_TRUE(import::ReadIfcFile(file.c_str(), false)) << LogText();
        std::unique_ptr<CXIfcBriselTree> tree(CreateBriselTree(nullptr));
        bool missing = true;
        EXPECT_TRUE(tree->LoadFromProject(&missing));
        EXPECT_FALSE(missing);
        return tree;
    }
    static IFCTreeNode* Parent(CXIfcTree& tree, IFCRealObjectNode* node) {
        return node ? TreeParentOf(tree, *node) : nullptr;
    }
    // The root of the model with that instance number; an invalid handle when there is none.
    static IfcRoot_Hnd RootNumbered(IfcFile& model, int32_t stepId) {
        IfcTypedAggregate<IfcRoot_Hnd> roots;
        GetAllIfcRoot(model, roots);
        for (int32_t i = 0; i < roots.GetMemberCount(); ++i)
            if (roots[i].GetStepId() == stepId)
                return roots[i];
        return IfcRoot_Hnd();
    }
    // The table's record as a slab on the first story with a GUID of that first part.
    static hostkit::HostGuid MakeSlabRecord(ElemTable& table, uint32_t guidPart) {
        table.SetTypeId(kFirstRecord, 8);
        hostkit::HostGuid guid{};
        guid.data1 = guidPart;
        table.SetGuid(kFirstRecord, guid);
        table.GetHostElem(kFirstRecord)->header.story = 0;
        return guid;
    }
};

TEST_F(TreeImportTest, SpatialNodesCarryTheFileIdentityAndUnnamedOnesTheirNumberedLabel) {
    std::unique_ptr<CXIfcBriselTree> tree = ImportAndLoadTree("zones_and_groups.ifc");
    IFCRealObjectNode* project = tree->FindByName("0ZonesProject000000000", tree::kNodeProject);
    ASSERT_NE(project, nullptr);
    EXPECT_STREQ(project->GetName().GetText(), "Noname IfcProject (#16)");
    EXPECT_EQ(project->GetIfcReference().instanceId, 16);
    IFCRealObjectNode* site = tree->FindByName("0ZonesSite000000000000", tree::kNodeSite);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(Parent(*tree, site), project);
    IFCRealObjectNode* building = tree->FindByName("0ZonesBuilding00000000", tree::kNodeBuilding);
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(Parent(*tree, building), site);
    EXPECT_STREQ(building->GetName().GetText(), "Noname building (#20)");
    IFCRealObjectNode* storey = tree->FindByName("0ZonesStorey0000000000", tree::kNodeStorey);
    ASSERT_NE(storey, nullptr);
    EXPECT_EQ(Parent(*tree, storey), building);
}

TEST_F(TreeImportTest, ZonesAndGroupsMoveUnderTheZoneOrGroupThatGroupsThem) {
    std::unique_ptr<CXIfcBriselTree> tree = ImportAndLoadTree("zones_and_groups.ifc");
    IFCRealObjectNode* outer = tree->FindByName("0ZoneOuter000000000000", tree::kNodeZone);
    IFCRealObjectNode* inner = tree->FindByName("0ZoneInner000000000000", tree::kNodeZone);
    IFCRealObjectNode* grouped = tree->FindByName("0ZoneGrouped0000000000", tree::kNodeZone);
    IFCRealObjectNode* group = tree->FindByName("0GroupG00000000000000a", tree::kNodeGroup);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(grouped, nullptr);
    ASSERT_NE(group, nullptr);
    IFCTreeNode* zonesFolder = Parent(*tree, outer);
    ASSERT_NE(zonesFolder, nullptr);
    EXPECT_EQ(zonesFolder->GetNodeType(), tree::kNodeZones);
    EXPECT_EQ(Parent(*tree, inner), outer);
    EXPECT_EQ(Parent(*tree, grouped), group);
    EXPECT_STREQ(grouped->GetName().GetText(), "Zone#42");
    // A group that groups another group: the inner group's node is found among the group nodes.
    IFCRealObjectNode* outerGroup = tree->FindByName("0GroupH00000000000000a", tree::kNodeGroup);
    ASSERT_NE(outerGroup, nullptr);
    EXPECT_EQ(Parent(*tree, group), outerGroup);
    EXPECT_EQ(Parent(*tree, outerGroup)->GetNodeType(), tree::kNodeGroups);
}

// Groups that group each other in a circle, and a group that groups itself: the moves are made in the order
// of the groups, and one that would put a group below itself is left out. Once with every group grouped at
// most once, once with a group in two groups (the later one keeps it).
TEST_F(TreeImportTest, GroupsInACircleOrInThemselvesAreNeverMovedBelowThemselves) {
    const std::string fixture = ReadText(Fixture("zones_and_groups.ifc"));
    const std::string head = fixture.substr(0, fixture.find("#40="));
    auto group = [](int n) {
        return "#" + std::to_string(60 + n) + "=IFCGROUP('0GroupCircle" + std::to_string(n) +
               "00000000a',#5,'G" + std::to_string(n) + "',$,$);\n";
    };
    auto groups = [](int id, int relating, const char* members) {
        return "#" + std::to_string(id) + "=IFCRELASSIGNSTOGROUP('0AssignCircle" + std::to_string(id) +
               "0000000',#5,$,$,(" + members + "),$,#" + std::to_string(relating) + ");\n";
    };
    auto file = [&](const char* groupedByG1) {
        std::string text = head;
        for (int n = 1; n <= 5; ++n)
            text += group(n);
        // G1 groups G2, G2 groups G3, G3 groups G1 (the circle closes: left out), G4 groups itself and G5.
        return text + groups(70, 62, "#63") + groups(71, 61, groupedByG1) + groups(72, 63, "#61") +
               groups(73, 64, "#64,#65") + "ENDSEC;\nEND-ISO-10303-21;\n";
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // G1 also groups G5, before G4 does: G5 moves on under G4.
    const Case cases[] = {{"groups-once.ifc", file("#62")}, {"grouped-twice.ifc", file("#62,#65")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CXIfcBriselTree> tree = ImportAndLoadTree(WriteFile(c.name, c.text));
        auto node = [&](int n) {
            return tree->FindByName(("0GroupCircle" + std::to_string(n) + "00000000a").c_str(),
                                    tree::kNodeGroup);
        };
        for (int n = 1; n <= 5; ++n)
            ASSERT_NE(node(n), nullptr) << n;
        EXPECT_EQ(Parent(*tree, node(1))->GetNodeType(), tree::kNodeGroups);
        EXPECT_EQ(Parent(*tree, node(2)), node(1));
        EXPECT_EQ(Parent(*tree, node(3)), node(2));
        EXPECT_EQ(Parent(*tree, node(4))->GetNodeType(), tree::kNodeGroups);
        EXPECT_EQ(Parent(*tree, node(5)), node(4));
    }
}

// Grouping relations whose RelatingGroup is unset or names no instance reach no group: the report names them.
TEST_F(TreeImportTest, ARelationWithoutAGroupIsNamedInTheReport) {
    std::string text = ReadText(Fixture("zones_and_groups.ifc"));
    const size_t end = text.rfind("ENDSEC;");
    ASSERT_NE(end, std::string::npos);
    text.insert(end, "#156=IFCRELASSIGNSTOGROUP('0AssignNoGroup00000000',#5,$,$,(#46,#47),$,$);\n"
                     "#157=IFCRELASSIGNSTOGROUP('0AssignGoneGroup000000',#5,$,$,(#46),$,#199);\n");
    const std::filesystem::path file = WriteFile("groups_without_group.ifc", text);
    ASSERT_TRUE(import::ReadIfcFile(file.c_str(), false)) << LogText();
    const std::string log = LogText();
    EXPECT_NE(log.find("#156 (IfcRelAssignsToGroup): it has no valid RelatingGroup; its 2 related objects"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("#157 (IfcRelAssignsToGroup): it has no valid RelatingGroup; its 1 related objects"),
              std::string::npos)
        << log;
    // The valid relations still group.
    std::unique_ptr<CXIfcBriselTree> tree(CreateBriselTree(nullptr));
    ASSERT_TRUE(tree->LoadFromProject(nullptr));
    IFCRealObjectNode* outer = tree->FindByName("0ZoneOuter000000000000", tree::kNodeZone);
    IFCRealObjectNode* inner = tree->FindByName("0ZoneInner000000000000", tree::kNodeZone);
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(Parent(*tree, inner), outer);
}

TEST_F(TreeImportTest, AContainerWhosePartsHaveNoNodesLeavesNoNode) {
    std::unique_ptr<CXIfcBriselTree> tree = ImportAndLoadTree("zones_and_groups.ifc");
    EXPECT_EQ(tree->FindByName("0Roof00000000000000000", tree::kNodeRoof), nullptr);
    EXPECT_EQ(tree->FindNodeByType(tree::kNodeRoof, 0), -1);
}

} // namespace

namespace {

TEST_F(TreeImportTest, AnImportedElementGetsItsNodeUnderItsStoreyAndCountsTheNamedZonesHoldingIt) {
    std::unique_ptr<CXIfcBriselTree> tree = ImportAndLoadTree("zones_and_groups.ifc");
    std::unique_ptr<IfcFile> model = import::OpenIfcModelFile(Fixture("zones_and_groups.ifc").c_str(), false);
    ASSERT_TRUE(model);
    IfcRoot_Hnd slab = RootNumbered(*model, 52);
    ASSERT_TRUE(slab.IsValid());

    ElemTable table(1);
    const hostkit::HostGuid guid = MakeSlabRecord(table, 0x5AB);
    IFCRealObjectNode* node = tree->AddImportedElementNode(8, tree::kNodeSlab, table, kFirstRecord, slab, "0RoofSlab0000000000000");
    ASSERT_NE(node, nullptr);
    IFCRealObjectNode* storey = tree->FindByName("0ZonesStorey0000000000", tree::kNodeStorey);
    EXPECT_EQ(Parent(*tree, node), storey);
    EXPECT_STREQ(node->GetName().GetText(), "Roof slab");
    const CXAttribute* nameAttribute = node->Attributes().FindByKey(tree::kKeyName);
    ASSERT_NE(nameAttribute, nullptr);
    EXPECT_TRUE(nameAttribute->value.SharesBlockWith(node->GetName())) << "the file's name is held once";
    ASSERT_EQ(node->GetHostRefCount(), 1);
    EXPECT_EQ(node->GetHostRef(0)->elemType, 8);
    EXPECT_EQ(tree->AddImportedElementNode(8, tree::kNodeSlab, table, kFirstRecord, IfcRoot_Hnd(), "x"), nullptr);

    // An element on a host story that no storey of the file made, in the imported tree and in a tree without any
    // spatial node: the storey nodes follow the host first, and the missing spatial nodes are made.
    host::Project& project = hosted_->Host().CurrentProject();
    const host::Story added{int16_t(project.stories.back().index + 1), int16_t(project.nextStoryId++), "Added story",
                            project.stories.back().level + 3.0, 3.0};
    project.stories.push_back(added);
    std::unique_ptr<CXIfcBriselTree> bare(CreateBriselTree(nullptr));
    for (CXIfcBriselTree* target : {tree.get(), bare.get()}) {
        ElemTable later(1);
        later.SetTypeId(kFirstRecord, 8);
        hostkit::HostGuid laterGuid{};
        laterGuid.data1 = 0x5AC;
        later.SetGuid(kFirstRecord, laterGuid);
        later.GetHostElem(kFirstRecord)->header.story = added.index;
        IFCRealObjectNode* placed = target->AddImportedElementNode(8, tree::kNodeSlab, later, kFirstRecord, slab, "0LaterSlab000000000000");
        ASSERT_NE(placed, nullptr);
        IFCTreeNode* placedStorey = Parent(*target, placed);
        ASSERT_NE(placedStorey, nullptr);
        EXPECT_EQ(placedStorey->GetNodeType(), tree::kNodeStorey);
        EXPECT_STREQ(placedStorey->GetName().GetText(), "Added story");
        EXPECT_TRUE(target->IsInSpatialStructure(placed));
    }
    EXPECT_EQ(tree->FindNodeByType(tree::kNodeProject, tree->FindNodeByType(tree::kNodeProject, 0) + 1), -1);

    IFCRealObjectNode* outer = tree->FindByName("0ZoneOuter000000000000", tree::kNodeZone);
    IFCRealObjectNode* inner = tree->FindByName("0ZoneInner000000000000", tree::kNodeZone);
    IFCRealObjectNode* grouped = tree->FindByName("0ZoneGrouped0000000000", tree::kNodeZone);
    ASSERT_TRUE(outer && inner && grouped);
    outer->AddMember(node->me);
    inner->AddMember(node->me);
    grouped->AddMember(node->me); // a zone whose name is empty never counts
    std::vector<CXString> names;
    GUID hostGuid{};
    std::memcpy(&hostGuid, &guid, sizeof hostGuid);
    EXPECT_EQ(tree->CountZonesOfElement(hostGuid, &names), 2);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].GetText(), "Outer");
    EXPECT_STREQ(names[1].GetText(), "Inner");
    model->Close();
}

} // namespace

namespace {

// The property sets' "Zone" rows ask the model tree service for the zones that hold an element: the tree of the
// browser's controller answers, no tree answers none.
TEST_F(TreeImportTest, TheTreeServiceNamesTheZonesOfTheOwnedTreeThatHoldAnElement) {
    ASSERT_TRUE(import::ReadIfcFile(Fixture("zones_and_groups.ifc").c_str(), false)) << LogText();
    std::unique_ptr<IfcFile> model = import::OpenIfcModelFile(Fixture("zones_and_groups.ifc").c_str(), false);
    ASSERT_TRUE(model);
    IfcRoot_Hnd slab = RootNumbered(*model, 52);
    ASSERT_TRUE(slab.IsValid());
    ElemTable table(1);
    const hostkit::HostGuid hostGuid = MakeSlabRecord(table, 0x5AD);
    GUID guid{};
    std::memcpy(&guid, &hostGuid, sizeof guid);
    CXPagedArray<CXString> names;
    {
        ScopedProjectTreeOwner owner;
        CXIfcBriselTree* tree = ProjectTreeOfOwner(ProjectTreeAccess::IfOwned);
        ASSERT_NE(tree, nullptr);
        IFCRealObjectNode* node = tree->AddImportedElementNode(8, tree::kNodeSlab, table, kFirstRecord, slab, "0ZonedSlab000000000000");
        IFCRealObjectNode* outer = tree->FindByName("0ZoneOuter000000000000", tree::kNodeZone);
        IFCRealObjectNode* inner = tree->FindByName("0ZoneInner000000000000", tree::kNodeZone);
        ASSERT_TRUE(node && outer && inner);
        inner->AddMember(node->me);
        outer->AddMember(node->me);
        EXPECT_EQ(TreeModelTreeService().ZoneNamesOfElement(guid, names), 2);
        ASSERT_EQ(names.GetCount(), 2);
        EXPECT_STREQ(names.At(0).GetText(), "Outer"); // in the tree's order
        EXPECT_STREQ(names.At(1).GetText(), "Inner");
    }
    CXPagedArray<CXString> none;
    EXPECT_EQ(TreeModelTreeService().ZoneNamesOfElement(guid, none), 0);
    EXPECT_EQ(none.GetCount(), 0);
    model->Close();
}

} // namespace
