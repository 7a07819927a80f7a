// What the host makes of a beam or column drawn from its own section: the drawing is read with every check of
// an outside reader, kept and offered back, swept along the beam or up the column as its body, and saved with
// the project.
#include "HostFixture.h"
#include "SectionDrawing.h"

#include "host/MemberSection.h"
#include "host/Model3D.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "host/Script.h"
#include "hostkit/Elements.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace hostkit;

namespace {

using host_test::Drawing;

// Creates beams and columns through the host's call slots with a drawing passed in a memo, then
// checks what the host keeps and builds from it. The fixture's helpers fill a default record,
// create the element and find it in a freshly built 3D model by the guid that creation left in the
// record. The tests follow the drawing from acceptance or refusal, through the swept body, to a
// saved and reloaded project. Volumes and box corners must agree within this tolerance.
constexpr double kExact = 1e-9;

// An L: a foot 0.3 along x and 0.1 high, a leg 0.1 wide and 0.4 high; area 0.06.
Drawing LSection() {
    Drawing d;
    d.points = {{0, 0}, {0.3, 0}, {0.3, 0.1}, {0.1, 0.1}, {0.1, 0.4}, {0, 0.4}, {0, 0}};
    return d;
}
// The foot gives 0.3 * 0.1 = 0.03 and the leg above it 0.1 * 0.3 = 0.03; the shared corner is
// counted once.
constexpr double kLArea = 0.06;

class MemberSectionTest : public HostTest {
protected:
    HostElemRecord Beam(double bx, double by, double ex, double ey, double level) {
        HostElemRecord r = Defaults(kElemBeam);
        r.beam.begin[0] = bx;
        r.beam.begin[1] = by;
        r.beam.end[0] = ex;
        r.beam.end[1] = ey;
        r.beam.level = level;
        r.beam.customSection = 1;
        return r;
    }
    HostElemRecord Column(double x, double y, double angle, double height) {
        HostElemRecord r = Defaults(kElemColumn);
        r.column.position[0] = x;
        r.column.position[1] = y;
        r.column.angle = angle;
        r.column.height = height;
        r.column.level = 0;
        r.column.customSection = 1;
        return r;
    }
    // Creates the element with the drawing (none when empty) in memo slot 21.
    HostResult Create(HostElemRecord& r, const std::string& drawing) {
        HostElemMemo memo{};
        if (!drawing.empty())
            memo[kMemoExtraIn] = host::NewBlockFrom(drawing);
        const HostResult result = Call<CreateElementFn>(kSlotCreateElement, &r, drawing.empty() ? nullptr : &memo);
        // The block stays the caller's whether or not creation succeeded. It is freed before any
        // test reads the drawing back, so the host has to keep its own copy.
        host::FreeBlock(memo[kMemoExtraIn]);
        return result;
    }
    // The pointer returned points into the caller's vector, which must outlive it and stay
    // unchanged while it is used. It is null when the model has no element with the record's guid.
    const host::Element3D* Model(const HostElemRecord& r, std::vector<host::Element3D>& model) {
        model = host::BuildModel3D(project());
        for (const host::Element3D& e : model)
            if (host::SameGuid(e.guid, r.header.guid))
                return &e;
        return nullptr;
    }
};

// Every edge has a polygon on each side and is used once in each direction: closed and consistently turned.
bool ClosedAndOriented(const host::Body3D& body) {
    for (const host::Edge3D& e : body.edges)
        if (e.left == 0 || e.right == 0 || e.left == e.right)
            return false;
    // A body without edges would pass the loop untested, so it is refused here.
    return !body.edges.empty();
}

TEST_F(MemberSectionTest, ABeamOrColumnOfACustomSectionNeedsItsDrawingAndGetsItOfferedBack) {
    std::string negativeCount = LSection().Bytes();
    // Overwrites four bytes of an otherwise valid drawing, so the count alone can be the reason
    // for refusal.
    host_test::Put<int32_t>(negativeCount, 128 + 52, -1);
    Drawing twoPoints;
    // The last point repeats the first to close the contour, which leaves two distinct points and
    // no area.
    twoPoints.points = {{0, 0}, {1, 0}, {0, 0}};
    struct Case {
        const char* what;
        std::string drawing;
        bool custom;
        HostResult expected;
    };
    // The last row also has no drawing but succeeds, because its custom flag is cleared: the flag
    // is what makes a drawing necessary.
    const Case cases[] = {
        {"no drawing", "", true, kErrBadParameter},
        {"a drawing of no polygon", std::string(130, '\0'), true, kErrBadParameter},
        {"a drawing with a negative count", negativeCount, true, kErrBadParameter},
        {"a drawing of two points", twoPoints.Bytes(), true, kErrBadParameter},
        {"an L section", LSection().Bytes(), true, kOk},
        {"a standard section", "", false, kOk},
    };
    for (int32_t type : {kElemBeam, kElemColumn}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(type == kElemBeam ? "beam, " : "column, ") + c.what);
            // Taken before the call, so that a refused creation is also shown to leave no element
            // behind.
            const int32_t before = Call<GetElemCountFn>(kSlotGetElemCount, type);
            HostElemRecord r = type == kElemBeam ? Beam(0, 0, 4, 0, 2.5) : Column(0, 0, 0, 3);
            if (!c.custom)
                (type == kElemBeam ? r.beam.customSection : r.column.customSection) = 0;
            ASSERT_EQ(Create(r, c.drawing), c.expected);
            EXPECT_EQ(Call<GetElemCountFn>(kSlotGetElemCount, type), before + (c.expected == kOk ? 1 : 0));
            if (c.expected != kOk || !c.custom)
                continue;
            EXPECT_TRUE(host::DrawnFromSection(r));
            HostElemMemo back{};
            ASSERT_EQ(Call<GetElemMemoFn>(kSlotGetElemMemo, &r.header.guid, &back), kOk);
            // The drawing goes in through one memo slot and comes back in another, byte for byte
            // the same.
            ASSERT_NE(back[kMemoExtraOut], nullptr);
            EXPECT_EQ(host::BlockBytes(back[kMemoExtraOut]), c.drawing);
            Call<DisposeMemoFn>(kSlotDisposeMemo, &back);
        }
    }
}

TEST_F(MemberSectionTest, TheBodyIsTheSectionSweptAlongTheBeamOrUpTheColumn) {
    Drawing clockwise = LSection();
    // Reversing keeps the contour closed, since its first and last points are equal, but turns it
    // the other way. Volume and box must still match those of the plain beam.
    std::reverse(clockwise.points.begin(), clockwise.points.end());
    const double rise = 1.0; // over the 4 m of the inclined beam
    struct Case {
        const char* what;
        HostElemRecord record;
        Drawing drawing;
        double volume;
        // Heights are given without the story's level, which the loop adds before comparing.
        host::Vertex3D low, high;
    };
    // A beam's section x runs to its right, y up from its level; a column's x along its angle, y to the left.
    HostElemRecord inclined = Beam(1, 2, 5, 2, 2.5);
    // The beam keeps its plan length of 4 and climbs 1 over it. Its section stays upright, so the
    // volume is 0.06 * 4 = 0.24 and not the area times the longer sloped length; only the top of
    // the box moves, from 2.9 to 3.9.
    inclined.beam.slantAngle = std::atan2(rise, 4);
    // For the beam along x the right-hand side is towards smaller y, so the 0.3 foot spans y from
    // 2 down to 1.7. The column turned a quarter has its foot along y, from 2 to 2.3, and its 0.4
    // leg towards smaller x, from 1 to 0.6.
    const Case cases[] = {
        {"beam along x", Beam(1, 2, 5, 2, 2.5), LSection(), kLArea * 4, {1, 1.7, 2.5}, {5, 2, 2.9}},
        {"beam along y", Beam(1, 2, 1, 6, 2.5), LSection(), kLArea * 4, {1, 2, 2.5}, {1.3, 6, 2.9}},
        {"beam drawn clockwise", Beam(1, 2, 5, 2, 2.5), clockwise, kLArea * 4, {1, 1.7, 2.5}, {5, 2, 2.9}},
        {"inclined beam", inclined, LSection(), kLArea * 4, {1, 1.7, 2.5}, {5, 2, 2.9 + rise}},
        {"column", Column(1, 2, 0, 3), LSection(), kLArea * 3, {1, 2, 0}, {1.3, 2.4, 3}},
        {"turned column", Column(1, 2, M_PI / 2, 3), LSection(), kLArea * 3, {0.6, 2, 0}, {1, 2.3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Creation writes to the record it is given, so each constant case is copied first.
        HostElemRecord r = c.record;
        ASSERT_EQ(Create(r, c.drawing.Bytes()), kOk);
        std::vector<host::Element3D> model;
        const host::Element3D* element = Model(r, model);
        ASSERT_NE(element, nullptr);
        ASSERT_EQ(element->bodies.size(), 1u);
        EXPECT_TRUE(ClosedAndOriented(element->bodies[0]));
        EXPECT_NEAR(host::script::BodyVolume(element->bodies[0]), c.volume, kExact);
        host::Vertex3D low, high;
        ASSERT_TRUE(host::script::BodiesBox(element->bodies, low, high));
        const double story = project().FindStory(r.header.story)->level;
        EXPECT_NEAR(low.x, c.low.x, kExact);
        EXPECT_NEAR(low.y, c.low.y, kExact);
        EXPECT_NEAR(low.z, c.low.z + story, kExact);
        EXPECT_NEAR(high.x, c.high.x, kExact);
        EXPECT_NEAR(high.y, c.high.y, kExact);
        EXPECT_NEAR(high.z, c.high.z + story, kExact);
    }
}

TEST_F(MemberSectionTest, TheProjectFileKeepsTheCustomSection) {
    HostElemRecord beam = Beam(1, 2, 5, 2, 2.5);
    HostElemRecord column = Column(1, 2, 0.5, 3);
    ASSERT_EQ(Create(beam, LSection().Bytes()), kOk);
    ASSERT_EQ(Create(column, LSection().Bytes()), kOk);
    const std::filesystem::path file = root / "members.json";
    std::string error;
    ASSERT_TRUE(host::SaveProject(file, project(), error)) << error;
    // Loading into a separate project makes sure that what is checked below came from the file and
    // not from memory.
    host::Project loaded;
    ASSERT_TRUE(host::LoadProject(file, loaded, error)) << error;
    for (const HostElemRecord* r : {&beam, &column}) {
        const host::Element* e = loaded.FindElement(r->header.guid);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(host::DrawnFromSection(e->RecordCopy()));
        auto drawing = e->memo.slots.find(kMemoExtraOut);
        ASSERT_NE(drawing, e->memo.slots.end());
        EXPECT_EQ(drawing->second, LSection().Bytes());
    }
    // The loaded project's bodies are those of the drawn sections.
    double volume = 0;
    for (const host::Element3D& e : host::BuildModel3D(loaded))
        if (e.type == kElemBeam || e.type == kElemColumn)
            for (const host::Body3D& body : e.bodies)
                volume += host::script::BodyVolume(body);
    // The 4 long beam gives 0.24 and the 3 high column 0.18, together 0.42; the column's angle of
    // 0.5 does not change its volume.
    EXPECT_NEAR(volume, kLArea * 4 + kLArea * 3, kExact);
}

} // namespace
