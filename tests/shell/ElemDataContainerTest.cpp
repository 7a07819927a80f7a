// The element IFC data store between settings pages and the model tree, over a stand-in tree.
#include "RecordsFixture.h"

#include "hostlayer/HostLayer.h"
#include "services/LeastServices.h"
#include "shell/CXDataContainer.h"

#include <map>
#include <memory>
#include <string>

using namespace hostkit;

// The tree's node as this test's tree holds it: an IFC GUID, a name and a payload, streamed in that order.
namespace services {
class ElemTreeNode {
public:
    CXString ifcGuid, name, payload;
};
} // namespace services

namespace {

using Node = services::ElemTreeNode;

class FakeTree : public services::ModelTreeNodes {
public:
    std::map<std::string, Node> nodes;
    bool exists = true;
    int created = 0, deleted = 0;

    // The explicit length makes the key out of all the GUID's bytes, zero bytes included; a key
    // read up to the first zero would let different elements share a node.
    static std::string Key(const HostGuid& g) { return std::string(reinterpret_cast<const char*>(&g), sizeof g); }
    bool TreeExists() override { return exists; }
    bool EnsureTree() override { return exists; }
    Node* FindNodeByGuid(const HostGuid& guid) override {
        auto it = nodes.find(Key(guid));
        return it == nodes.end() ? nullptr : &it->second;
    }
    // Written in the order in which ReadNode reads and StreamOf builds; the three must change
    // together, or a name would arrive as a payload.
    void WriteNode(Node* n, CXStream& s) override { s << n->ifcGuid << n->name << n->payload; }
    // The new node belongs to the caller, who gives it back through DeleteNode. Both count, so a
    // test finds a node left behind by comparing created with deleted.
    Node* CreateNodeForElement(int32_t, int32_t, int32_t) override {
        ++created;
        return new Node;
    }
    void ReadNode(Node* n, CXStream& s) override { s >> n->ifcGuid >> n->name >> n->payload; }
    // Copies GUID and name but leaves the payload alone. It has to follow ReadNode, which fills
    // all three fields and would otherwise put the stream's identity back.
    void TakeIdentity(Node* fresh, Node* existing) override {
        fresh->ifcGuid = existing->ifcGuid;
        fresh->name = existing->name;
    }
    // The target comes first here and the source second, the other way round from TakeIdentity.
    bool CopyFrom(Node* existing, Node* fresh) override {
        *existing = *fresh;
        return true;
    }
    void DeleteNode(Node* node) override {
        ++deleted;
        delete node;
    }
};

class FakeModelTree : public services::LeastModelTree {
public:
    services::ModelTreeNodes& Nodes() override { return nodes; }
    FakeTree nodes;
};

class ElemDataContainerTest : public RecordsTest {
protected:
    // The members are initialised before this body runs, so the fake tree is already installed
    // when the container is made; the destructor body likewise frees the container while the tree
    // still stands.
    ElemDataContainerTest() { CreateDataContainer(); }
    ~ElemDataContainerTest() override { FreeDataContainer(); }

    // Elements join the selection in the order of the calls, so the position of a call is the
    // element's place in the selection, counted from 0.
    HostGuid AddWithNode(int32_t type, const char* payload) {
        host::Element& e = AddElement(type, [](host::Element&) {});
        Node& n = tree.nodes[FakeTree::Key(e.Record().header.guid)];
        n.ifcGuid = "3vB2YO$MX4xv5uCqZZG05x";
        n.name = "Wall-001";
        n.payload = payload;
        project().selection.push_back(e.Record().header.guid);
        return e.Record().header.guid;
    }

    static CXStream StreamOf(const char* guid, const char* name, const char* payload) {
        CXStream s;
        s << CXString(guid) << CXString(name) << CXString(payload);
        return s;
    }

    // The order of these members matters: the reference and the installed service both refer to
    // the model, which must be built before them and destroyed after them.
    FakeModelTree model;
    FakeTree& tree = model.nodes;
    services::ScopedService<services::ModelTree> installed{model};
};

TEST_F(ElemDataContainerTest, ThePageGetsTheDataOfTheLastSelectedElementOfItsType) {
    AddWithNode(kElemWall, "first");
    AddWithNode(kElemSlab, "slab");
    AddWithNode(kElemWall, "second");
    AddWithNode(kElemWall, "third");
    CXDataContainer& c = *GetDataContainer();
    c.CollectSelection();
    // Type 0 counts elements of every type: three walls and one slab make 4.
    EXPECT_EQ(c.CountOfType(0), 4);
    EXPECT_EQ(c.CountOfType(kElemWall), 3);
    CXStream shown;
    ASSERT_TRUE(c.GetUserDataOfType(kElemWall, shown));
    EXPECT_EQ(shown.GetVersion(), kTreeNodeStreamVersion);
    CXString guid, name, payload;
    shown >> guid >> name >> payload;
    EXPECT_STREQ(payload.GetText(), "third");
    EXPECT_FALSE(c.GetUserDataOfType(kElemColumn, shown));
    c.ClearSelection();
    EXPECT_EQ(c.CountOfType(0), 0);
}

TEST_F(ElemDataContainerTest, StreamsOfTheSameSizeCountAsTheSameUnlessLocked) {
    CXDataContainer& c = *GetDataContainer();
    // The first two streams differ in content but have equal length; the third is one character
    // longer.
    CXStream a = StreamOf("g", "n", "abc"), b = StreamOf("g", "n", "xyz"), longer = StreamOf("g", "n", "abcd");
    c.SetCurrentRecord(kElemWall, 1, a);
    EXPECT_FALSE(c.IsCurrentRecordDifferent(kElemWall, 1, b));
    EXPECT_TRUE(c.IsCurrentRecordDifferent(kElemWall, 1, longer));
    // The size is the same as that of the kept stream, but record 2 is not the record that was
    // set.
    EXPECT_TRUE(c.IsCurrentRecordDifferent(kElemWall, 2, b));
    // Once locked, even the very stream that was set counts as different.
    c.SetLocked(1);
    EXPECT_TRUE(c.IsCurrentRecordDifferent(kElemWall, 1, a));
}

TEST_F(ElemDataContainerTest, WritingAStreamBackKeepsTheNodesGuidAndName) {
    HostGuid wall = AddWithNode(kElemWall, "old");
    AddWithNode(kElemSlab, "slab");
    CXDataContainer& c = *GetDataContainer();
    c.CollectSelection();
    CXStream edited = StreamOf("0000000000000000000000", "Other name", "edited");
    // Positions count from 0 over the whole selection, not per type: the wall is 0, the slab 1,
    // and 2 lies past the end.
    EXPECT_FALSE(c.ReadStreamAt(kElemWall, 2, edited));
    EXPECT_FALSE(c.ReadStreamAt(kElemWall, 1, edited)); // a slab stands there
    EXPECT_STREQ(tree.nodes[FakeTree::Key(wall)].payload.GetText(), "old");
    ASSERT_TRUE(c.ReadStreamAt(kElemWall, 0, edited));
    const Node& node = tree.nodes[FakeTree::Key(wall)];
    EXPECT_STREQ(node.payload.GetText(), "edited");
    EXPECT_STREQ(node.ifcGuid.GetText(), "3vB2YO$MX4xv5uCqZZG05x");
    EXPECT_STREQ(node.name.GetText(), "Wall-001");
    // The node the stream was read into is temporary and must be gone after the copy, refused
    // calls included.
    EXPECT_EQ(tree.created, tree.deleted);

    // A second put under the same type and index replaces the first, and the kept stream reaches
    // the node with GetRecordStream. Index 7 was never put, so it is refused.
    c.PutRecord(kElemWall, 1, StreamOf("g", "n", "cached"));
    c.PutRecord(kElemWall, 1, StreamOf("g", "n", "cached again"));
    ASSERT_TRUE(c.GetRecordStream(kElemWall, 1, 1));
    EXPECT_STREQ(tree.nodes[FakeTree::Key(wall)].payload.GetText(), "cached again");
    EXPECT_FALSE(c.GetRecordStream(kElemWall, 7, 1));
}

TEST_F(ElemDataContainerTest, ADamagedStreamOrAMissingTreeChangesNothing) {
    HostGuid wall = AddWithNode(kElemWall, "old");
    CXDataContainer& c = *GetDataContainer();
    c.CollectSelection();
    CXStream cut;
    cut << CXString("only a guid");
    // The answer is still true for a stream that ends after its GUID; that nothing was applied
    // shows in the old payload, not in the result.
    EXPECT_TRUE(c.ReadStreamAt(kElemWall, 0, cut));
    EXPECT_STREQ(tree.nodes[FakeTree::Key(wall)].payload.GetText(), "old");
    EXPECT_EQ(tree.created, tree.deleted);
    tree.exists = false;
    CXStream out;
    EXPECT_FALSE(c.GetUserData(kElemWall, 1, out));
    EXPECT_FALSE(ApplyStreamToElement(kElemWall, 1, nullptr, out));
}

TEST_F(ElemDataContainerTest, IfcDataInTheElementsUserDataReachesItsNode) {
    HostGuid wall = AddWithNode(kElemWall, "old");
    host::Element* e = project().FindElement(wall);
    CXStream data = StreamOf("x", "y", "from user data");
    e->userData.present = true;
    e->userData.version = 1;
    e->userData.platformSign = kPlatformSignWin;
    // The bytes are copied out of the stream's handle, so the element's user data does not depend
    // on the stream's lifetime.
    e->userData.bytes.assign(reinterpret_cast<const char*>(*data.GetHandle()), size_t(data.GetDataLength()));
    ASSERT_TRUE(ApplyElementUserData(kElemWall, wall));
    EXPECT_STREQ(tree.nodes[FakeTree::Key(wall)].payload.GetText(), "from user data");
    // The same bytes under version 2 are refused: the version decides before the content counts.
    e->userData.version = 2;
    EXPECT_FALSE(ApplyElementUserData(kElemWall, wall));
}

} // namespace
