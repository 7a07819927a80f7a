// The 3D model index over the host's model: bodies read into vertex and index lists.
#include "RecordsFixture.h"

#include "host/Model3D.h"
#include "shell/Model3DIndex.h"

#include <span>
#include <vector>

using namespace hostkit;

namespace {

// The tests put bodies into the host's model, build the index and then read the body of one
// element back by its GUID. The extra elements must be set before BuildModelIndex.
class Model3DIndexTest : public RecordsTest {
protected:
    // The index and the extra elements are both kept outside the fixture, so each is cleared
    // before the next test.
    ~Model3DIndexTest() override {
        FreeModelIndex();
        host::SetExtraModel3DElements({});
    }

    static std::vector<host::Vertex3D> Square(double x, double y, double size) {
        return {{x, y, 0}, {x + size, y, 0}, {x + size, y + size, 0}, {x, y + size, 0}};
    }

    struct Lists {
        CXPagedArray<Vec3> vertices;
        CXPagedArray<int32_t> indices, faceStarts, shellEnds;
        bool closed = false;
        bool Read(const HostGuid& guid) { return ReadModelBody(guid, vertices, indices, faceStarts, shellEnds, &closed); }
        // Markers stand in the same list as the vertex indices, so faces and shells are counted by
        // looking for their marker.
        int32_t Count(int32_t marker) const {
            int32_t n = 0;
            for (int32_t k = 0; k < indices.GetCount(); ++k)
                n += indices.At(k) == marker;
            return n;
        }
    };

    // The host is handed the whole list each time, so elements added earlier stay in the model.
    HostGuid AddExtra(std::vector<host::Body3D> bodies) {
        host::Element3D e;
        e.guid = host::NewGuidValue();
        e.type = kElemMesh;
        e.bodies = std::move(bodies);
        extras.push_back(e);
        host::SetExtraModel3DElements(extras);
        return e.guid;
    }

    std::vector<host::Element3D> extras;
};

TEST_F(Model3DIndexTest, AClosedBoxAndABoxWithoutTop) {
    host::Body3D box = host::Prism(Square(0, 0, 1), 0, 1);
    HostGuid closedBox = AddExtra({box});
    host::Body3D open = box;
    open.polygons.erase(1); // the top face
    // Edges name their polygons from 1, so the face erased at position 1 is number 2. Its edges
    // get 0 on that side, and higher numbers move down by one to match the shortened list: 6
    // becomes 5.
    for (host::Edge3D& e : open.edges) {
        if (e.left == 2)
            e.left = 0;
        if (e.right == 2)
            e.right = 0;
        e.left -= e.left > 2;
        e.right -= e.right > 2;
    }
    HostGuid openBox = AddExtra({open});
    ASSERT_TRUE(BuildModelIndex());

    Lists lists;
    ASSERT_TRUE(lists.Read(closedBox));
    EXPECT_EQ(lists.vertices.GetCount(), 8);
    EXPECT_EQ(lists.Count(model3d::kFaceEnd), 6);
    EXPECT_EQ(lists.Count(model3d::kShellEnd), 1);
    EXPECT_EQ(lists.faceStarts.GetCount(), 6);
    EXPECT_TRUE(lists.closed);
    Lists openLists;
    ASSERT_TRUE(openLists.Read(openBox));
    EXPECT_EQ(openLists.Count(model3d::kFaceEnd), 5);
    EXPECT_FALSE(openLists.closed);
    EXPECT_EQ(host().LiveHandleCount(), 0);
}

TEST_F(Model3DIndexTest, SeparateBoxesInOneBodyAreTwoShells) {
    host::Body3D a = host::Prism(Square(0, 0, 1), 0, 1);
    host::Body3D b = host::Prism(Square(5, 0, 1), 0, 1);
    // Both boxes in one body: b's numbers follow a's.
    int32_t v = int32_t(a.vertices.size()), e = int32_t(a.edges.size()), p = int32_t(a.polygons.size());
    // The offsets were taken before anything was appended. With 8 vertices, 12 edges and 6
    // polygons in the first box, vertex 1 of the second becomes 9 and polygon 1 becomes 7. Adding
    // p without a check needs a closed box, as a side of 0 would turn into 6.
    for (host::Edge3D edge : b.edges)
        a.edges.push_back(host::Edge3D{edge.v1 + v, edge.v2 + v, edge.left + p, edge.right + p});
    for (std::span<const int32_t> refs : b.polygons) {
        std::vector<int32_t> polygon(refs.begin(), refs.end());
        // The sign of a reference gives the direction of the edge, so the offset goes away from
        // zero: 3 becomes 15 and -3 becomes -15.
        for (int32_t& ref : polygon)
            ref += ref > 0 ? e : -e;
        a.polygons.push_back(polygon);
    }
    a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
    HostGuid guid = AddExtra({a});
    ASSERT_TRUE(BuildModelIndex());
    Lists lists;
    ASSERT_TRUE(lists.Read(guid));
    ASSERT_EQ(lists.shellEnds.GetCount(), 2);
    EXPECT_EQ(lists.Count(model3d::kShellEnd), 2);
    EXPECT_EQ(lists.vertices.GetCount(), 16);
    // A shell end is the position just past the shell's marker.
    EXPECT_EQ(lists.indices.At(lists.shellEnds.At(0) - 1), model3d::kShellEnd);
}

TEST_F(Model3DIndexTest, AFaceWithAHole) {
    std::vector<host::Vertex3D> points = Square(0, 0, 4);
    for (const host::Vertex3D& q : Square(1, 1, 2))
        points.push_back(q);
    // The hole runs against the outer loop, from point 7 down to 4.
    host::Body3D face = host::BodyFromFaces(points, {{{0, 1, 2, 3}, {7, 6, 5, 4}}});
    HostGuid guid = AddExtra({face});
    ASSERT_TRUE(BuildModelIndex());
    Lists lists;
    ASSERT_TRUE(lists.Read(guid));
    std::vector<int32_t> got;
    for (int32_t k = 0; k < lists.indices.GetCount(); ++k)
        got.push_back(lists.indices.At(k));
    // The indices count from 0. After the outer loop, -1 leads into the hole, -2 ends the face and
    // -3 ends the shell. The hole comes out as 4 to 7, the reverse of the order given above.
    EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 2, 3, -1, 4, 5, 6, 7, -2, -3}));
    EXPECT_FALSE(lists.closed);
}

TEST_F(Model3DIndexTest, ElementsOfTheProjectAreFoundByGuid) {
    host::Element& column = AddElement(kElemColumn, [](host::Element& e) { e.Record().column.position[0] = 2; });
    HostGuid guid = column.Record().header.guid;
    Lists lists;
    EXPECT_FALSE(lists.Read(guid)); // no model yet
    ASSERT_TRUE(BuildModelIndex());
    ASSERT_TRUE(BuildModelIndex()); // a second build keeps the model
    ASSERT_TRUE(lists.Read(guid));
    EXPECT_EQ(lists.vertices.GetCount(), 8);
    EXPECT_TRUE(lists.closed);
    Lists none;
    // An unknown GUID fails and adds nothing to the lists.
    EXPECT_FALSE(none.Read(host::NewGuidValue()));
    EXPECT_EQ(none.vertices.GetCount(), 0);
    EXPECT_EQ(none.indices.GetCount(), 0);
    FreeModelIndex();
    // The same GUID was found before, so this failure comes from the freed index alone.
    EXPECT_FALSE(none.Read(guid));
    EXPECT_EQ(CompareModelIndexEntries(nullptr, nullptr), 0);
}

} // namespace
