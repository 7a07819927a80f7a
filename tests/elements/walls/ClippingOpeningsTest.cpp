// The clipping openings of an imported extrusion: each half-space cut becomes an opening object on the hidden
// layer "IfcOpening2Hide", recorded for subtraction from the element.
#include "elements/walls/CXOpening.h"

#include "geometry/CXExtruded.h"
#include "geometry/ifc/OpeningClippings.h"
#include "geometry/ifc/ShapeConversion.h"
#include "hostkit/Elements.h"
#include "hostkit/Library.h"
#include "services/LeastServices.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/RecordEnvironment.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

using namespace walls;
using namespace hostkit;

namespace {

// Attaches a fixed object part to the record, as the library-part layer's extruded maker does.
class FixedPartMakers : public geo::RecordingLibPartMakers {
public:
    bool MakeExtrudedLibPart(const geo::CXExtruded&, const geo::LibPartRequest& request) override {
        ++made;
        return request.table && request.table->SetLibIndex(request.index, part);
    }
    int32_t part = 0;
    int32_t made = 0;
};

// The element commands as the clipping import reaches them: these makers and the wall family's opening maker.
class ClippingCommands : public services::LeastElementCommands {
public:
    explicit ClippingCommands(geo::LibPartMakers& makers) : makers_(makers) {}
    geo::LibPartMakers* ImportLibPartMakers() override { return &makers_; }
    bool AddOpeningClippings(const geo::OpeningClippingRequest& request) override {
        return CXOpening::AddClippings(request);
    }

private:
    geo::LibPartMakers& makers_;
};

class ClippingOpeningsTest : public RecordsTest {
protected:
    void SetUp() override {
        makers_.part = AddLibPart(kLibObject, "Opening Body");
        commands_.emplace(clipping_);
    }
    void TearDown() override { commands_.reset(); }
    // A 4 x 0.3 beam profile extruded 3 up, with two roof-like cuts from either side.
    static geo::CXExtruded GabledBlock() {
        geo::CXExtruded block;
        block.outer = geo::CurveEvaluator(geo::kCurvePolygon, 1.0);
        for (const Vec3& p : {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 0.3, 0), Vec3(0, 0.3, 0), Vec3(0, 0, 0)})
            block.outer.AddPoint(p);
        block.depth = 3;
        const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
        geo::CutParams left, right;
        left.normal = Vec3(-s, 0, c);
        left.distance = 2;
        right.normal = Vec3(s, 0, c);
        right.distance = 4;
        block.cutPlanes.Add(left);
        block.cutPlanes.Add(right);
        return block;
    }
    FixedPartMakers makers_;
    ClippingCommands clipping_{makers_};
    std::optional<services::ScopedService<services::ElementCommands>> commands_;
};

TEST_F(ClippingOpeningsTest, TwoCutsMakeTwoHiddenOpeningObjectsThatSubtract) {
    const host::Element& slab = AddElement(kElemSlab, [](host::Element&) {});
    const HostGuid target = slab.RecordCopy().header.guid;
    const size_t objectsBefore = project().elements[kElemObject].size();
    geo::CXExtruded block = GabledBlock();
    EXPECT_TRUE(block.AddOpeningClippings(kElemSlab, target, nullptr, false));
    EXPECT_EQ(makers_.made, 2);
    EXPECT_EQ(project().elements[kElemObject].size(), objectsBefore + 2);
    // The layer is found by name without showing it: it ended hidden.
    int32_t layer = 0;
    for (int32_t k = 1; k <= GetLayerCount(); ++k)
        if (std::string(GetLayerName(k).GetText()) == "IfcOpening2Hide")
            layer = k;
    ASSERT_GT(layer, 0);
    bool hidden = false, locked = true;
    ASSERT_TRUE(GetLayerFlags(layer, &hidden, &locked));
    EXPECT_TRUE(hidden);
    int32_t onLayer = 0;
    for (const host::Element& object : project().elements[kElemObject]) {
        if (object.RecordCopy().header.layer == layer) {
            EXPECT_EQ(object.RecordCopy().object.libIndex, makers_.part);
            ++onLayer;
        }
    }
    EXPECT_EQ(onLayer, 2);
    size_t links = 0;
    for (const host::SolidLink& link : project().solidLinks)
        links += std::memcmp(&link.target, &target, sizeof target) == 0;
    EXPECT_EQ(links, 2u);
    // Without a boundary the cuts count only when every cut does.
    geo::CXExtruded again = GabledBlock();
    makers_.made = 0;
    EXPECT_FALSE(again.AddOpeningClippings(kElemSlab, target, nullptr, true));
    EXPECT_EQ(makers_.made, 0);
}

// With the fixed extruded opening part in the library every cut takes it, also where the element leans and no
// part can be generated; the maker is not asked.
TEST_F(ClippingOpeningsTest, TheFixedOpeningPartTakesEveryCutUprightOrLeaning) {
    const int32_t fixed = AddLibPart(kLibObject, "Ifc2x2_OpeningExtruded");
    const host::Element& slab = AddElement(kElemSlab, [](host::Element&) {});
    const HostGuid target = slab.RecordCopy().header.guid;
    const double tilt = 0.2;
    for (const Vec3& up : {Vec3(0, 0, 1), Vec3(0, -std::sin(tilt), std::cos(tilt))}) {
        SCOPED_TRACE(testing::Message() << "vertical axis " << up.y << ", " << up.z);
        const size_t objectsBefore = project().elements[kElemObject].size();
        geo::CXExtruded block = GabledBlock();
        block.objectTran = geo::TranFromPlacement(Vec3(1, 2, 0), up, Vec3(1, 0, 0));
        makers_.made = 0;
        EXPECT_TRUE(block.AddOpeningClippings(kElemSlab, target, nullptr, false));
        EXPECT_EQ(makers_.made, 0);
        ASSERT_EQ(project().elements[kElemObject].size(), objectsBefore + 2);
        for (size_t k = objectsBefore; k < objectsBefore + 2; ++k) {
            const hostkit::HostElemRecord record = project().elements[kElemObject][k].RecordCopy();
            EXPECT_EQ(record.object.libIndex, fixed);
            EXPECT_NEAR(record.object.position[0], 1, 1e-9);
            EXPECT_NEAR(record.object.position[1], 2, 1e-9);
        }
    }
}

TEST_F(ClippingOpeningsTest, WithoutTheMakerNothingIsMade) {
    // The element commands without the wall family's maker.
    struct WithoutMaker : services::LeastElementCommands {
        explicit WithoutMaker(geo::LibPartMakers& m) : makers(m) {}
        geo::LibPartMakers* ImportLibPartMakers() override { return &makers; }
        geo::LibPartMakers& makers;
    } withoutMaker(makers_);
    services::ScopedService<services::ElementCommands> commands(withoutMaker);
    geo::CXExtruded block = GabledBlock();
    EXPECT_FALSE(block.AddOpeningClippings(kElemSlab, HostGuid{}, nullptr, false));
    EXPECT_EQ(makers_.made, 0);
}

} // namespace
