// Doors and windows in the host's 3D model: the 3D script of a filling's part runs with A and B the opening's
// width and height, and its body stands in the wall: centred on the opening along the wall, from the sill up,
// and across the wall from the face the filling opens to, the reveal depth in; a filling without a part or whose
// wall is gone has no body.
#include "HostFixture.h"

#include "host/Model3D.h"
#include "host/Script.h"
#include "hostkit/Library.h"

#include <cmath>
#include <string>
#include <vector>

using namespace hostkit;

namespace {

constexpr double kSame = 1e-9;

class FillingBodiesTest : public HostTest {
protected:
    void SetUp() override {
        host::LibPart part;
        part.kind = 3;
        part.name = "Leaf";
        part.unId = "{F1110000-0000-4000-8000-000000000001}-{00000000-0000-0000-0000-000000000000}";
        part.sections.push_back(host::LibSection{MakeCode("3DSC"), 0, "ADD -A/2, 0, 0\nBLOCK A, B, 0.1\nDEL 1\n"});
        leaf_ = host.Library().Add(part);
        if (project().stories.empty())
            project().stories.push_back(host::Story{0, 1, "Ground", 0.0, 3.0});
        project().stories.front().level = 1.5;
        // A wall from (0, 0) to (10, 0), 0.3 thick, its faces 0.1 right and 0.2 left of its line, 0.25 up.
        host::Element wall;
        wall.Record() = host::BuiltInDefault(kElemWall);
        wall.Record().wall.end[0] = 10;
        wall.Record().wall.refLine = 0;
        wall.Record().wall.refOffset = 0.2;
        wall.Record().wall.bottom = 0.25;
        wall_ = project().AddElement(std::move(wall)).Record().header.guid;
    }
    // The door's bodies in the model, with their box.
    bool DoorBox(const host::Element& door, host::Vertex3D& min, host::Vertex3D& max, double* volume) {
        for (const host::Element3D& element : host::BuildModel3D(project())) {
            if (!host::SameGuid(element.guid, door.RecordCopy().header.guid))
                continue;
            *volume = 0;
            for (const host::Body3D& body : element.bodies)
                *volume += host::script::BodyVolume(body);
            return host::script::BodiesBox(element.bodies, min, max);
        }
        return false;
    }
    host::Element& AddDoor(uint8_t mirror, uint8_t openingSide, double reveal, int32_t libIndex) {
        host::Element door;
        door.Record() = host::BuiltInDefault(kElemDoor);
        door.Record().door.ownerGuid = wall_;
        door.Record().door.libIndex = libIndex;
        door.Record().door.width = 0.9;
        door.Record().door.height = 2.1;
        door.Record().door.centerPosition = 4;
        door.Record().door.sill = 0.05;
        door.Record().door.frame[0] = reveal;
        door.Record().door.orientation[0] = mirror;
        door.Record().door.orientation[1] = openingSide;
        return project().AddElement(std::move(door));
    }
    int32_t leaf_ = 0;
    HostGuid wall_{};
};

TEST_F(FillingBodiesTest, ADoorStandsInItsWallFromTheFaceItOpensTo) {
    struct Case {
        const char* what;
        uint8_t mirror, openingSide;
        double reveal;
        double acrossLow, acrossHigh; // where the leaf lies across the wall (y)
    } cases[] = {
        {"opening to the left face", 0, 0, 0.0, 0.1, 0.2},
        {"opening to the left face, 0.05 in", 0, 0, 0.05, 0.05, 0.15},
        {"opening to the right face", 0, 1, 0.0, -0.1, 0.0},
        {"opening to the right face, mirrored", 1, 1, 0.02, -0.08, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::Element& door = AddDoor(c.mirror, c.openingSide, c.reveal, leaf_);
        host::Vertex3D min, max;
        double volume = 0;
        ASSERT_TRUE(DoorBox(door, min, max, &volume));
        // Closed and facing out whether mirrored or not: the volume is the leaf's, positive.
        EXPECT_NEAR(volume, 0.9 * 2.1 * 0.1, 1e-9);
        EXPECT_NEAR(min.x, 4 - 0.45, kSame);
        EXPECT_NEAR(max.x, 4 + 0.45, kSame);
        EXPECT_NEAR(min.y, c.acrossLow, kSame);
        EXPECT_NEAR(max.y, c.acrossHigh, kSame);
        // Story level, the wall's bottom and the sill.
        EXPECT_NEAR(min.z, 1.5 + 0.25 + 0.05, kSame);
        EXPECT_NEAR(max.z, 1.5 + 0.25 + 0.05 + 2.1, kSame);
    }
}

TEST_F(FillingBodiesTest, NoBodyWithoutAPartOrAWall) {
    host::Vertex3D min, max;
    double volume = 0;
    EXPECT_FALSE(DoorBox(AddDoor(0, 0, 0, 0), min, max, &volume));
    host::Element& orphan = AddDoor(0, 0, 0, leaf_);
    orphan.Record().door.ownerGuid = host::NewGuidValue();
    EXPECT_FALSE(DoorBox(orphan, min, max, &volume));
}

} // namespace
