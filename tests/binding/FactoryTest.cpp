// The factory's creation functions and extent collectors, and its entity-name query.
#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/IfcCoordinates.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/IfcFactorySession.h"
#include "binding/IfcValueFixture.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcDimensionalExponents.h"
#include "binding/generated/entities/IfcDirection.h"
#include "binding/generated/entities/IfcGroup.h"
#include "binding/generated/entities/IfcObjectPlacement.h"
#include "binding/generated/entities/IfcOwnerHistory.h"
#include "binding/generated/entities/IfcPolyLoop.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcSIUnit.h"
#include "binding/generated/entities/IfcWall.h"

#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// Copying a factory would free its one implementation twice.
static_assert(!std::is_copy_constructible_v<IfcFactory> && !std::is_copy_assignable_v<IfcFactory>);

// Exercises the factory on a real model: the creation functions, the collectors that gather the
// instances of an entity and its subtypes, and the entity-name query. Creation depends on the
// global EdmCurrentModel, which constructing a factory resets, so SetUp saves the base fixture's
// model and puts it back afterwards. Several tests create the same thing by two routes and compare
// what is read back. Others record the toolkit calls made during a lambda and check that certain
// calls do not occur, which fixes the cost of an operation as well as its result.
class FactoryTest : public binding_test::IfcModelTest {
protected:
    void SetUp() override {
        IfcModelTest::SetUp();
        // Saved before the factory is built and restored after it; without this the creation
        // functions would find no current model and throw.
        SdaiModel model = EdmCurrentModel;
        factory_ = std::make_unique<IfcFactory>(); // a new session leaves no model current
        EdmCurrentModel = model;
    }
    void TearDown() override {
        // The factory goes before the base fixture takes down what it was built on.
        factory_.reset();
        IfcModelTest::TearDown();
    }
    // Number of instances in the entity's extent, used to show that a failed creation left nothing
    // behind.
    int32_t Extent(const char* entity) { return EdmGetMemberCount(EdmGetEntityExtent(EdmGetEntityDefinition(entity))); }

    std::unique_ptr<IfcFactory> factory_;
};

// Empty arguments are not errors: the wall is created and its attributes stay unset. The unit then
// mixes given and missing arguments to show that one missing value does not disturb its
// neighbours.
TEST_F(FactoryTest, CreationWritesTheGivenArgumentsAndLeavesTheRestUnset) {
    IfcWall_Hnd bare = CreateIfcWall(*factory_, IfcGloballyUniqueId(), IfcOwnerHistory_Hnd(), IfcLabel(), IfcText(),
                                               IfcLabel(), IfcObjectPlacement_Hnd(), IfcProductRepresentation_Hnd(),
                                               IfcIdentifier());
    ASSERT_TRUE(bare.IsValid());
    EXPECT_EQ(bare.GetEntityDefinition(), EdmGetEntityDefinition("IfcWall"));
    EXPECT_EQ(bare.GetGlobalId().IsSet(), 0);
    EXPECT_FALSE(bare.GetObjectPlacement().IsValid());

    IfcSIUnitName metre;
    metre.SetFromText("METRE");
    IfcUnitEnum length;
    length.SetFromText("LENGTHUNIT");
    // The null marker builds a prefix without a value, so the attribute between two written ones
    // stays unset.
    IfcSIUnit_Hnd unit = CreateIfcSIUnit(*factory_, length, IfcSIPrefix(gIfcNullMarker), metre);
    EXPECT_STREQ(unit.GetUnitType().ToText(), "LENGTHUNIT");
    EXPECT_FALSE(unit.GetPrefix().IsSet());
    EXPECT_STREQ(unit.GetName().ToText(), "METRE");
    EXPECT_FALSE(unit.GetDimensions().IsValid()); // derived in IfcSIUnit

    IfcTypedAggregate<IfcLengthMeasure> coordinates;
    for (double v : {1.0, 2.0, 3.0})
        coordinates.Aggregate()->AppendReal(IfcLengthMeasure(v));
    IfcCartesianPoint_Hnd point = CreateIfcCartesianPoint(*factory_, coordinates);
    IfcTypedAggregate<IfcLengthMeasure> read = point.GetCoordinates();
    ASSERT_EQ(read.GetMemberCount(), 3);
    // Index 2 is the third coordinate, which shows that the order of appending is kept.
    EXPECT_DOUBLE_EQ(read[2].GetReal(), 3.0);
}

// The members of a list of point references, by instance; empty for an unset list.
std::vector<SdaiInstance> Members(const IfcTypedAggregate<IfcCartesianPoint_Hnd>& list) {
    std::vector<SdaiInstance> members;
    for (int32_t i = 0; i < list.GetMemberCount(); ++i)
        members.push_back(list[i].GetInstanceId());
    return members;
}

// Each case is written by three routes: from an aggregate of handles, from a vector of handles and
// from a vector of instance ids. The first route supplies the expected value, so the other two
// must match it in members, in order and in whether the attribute is set at all.
TEST_F(FactoryTest, PointListsAreWrittenStraightIntoTheNewInstanceAsFromAListOfHandles) {
    const IfcCartesianPoint_Hnd a = CreateIfcCartesianPointOf(*factory_, {0, 0, 0});
    const IfcCartesianPoint_Hnd b = CreateIfcCartesianPointOf(*factory_, {1, 0, 0});
    const IfcCartesianPoint_Hnd c = CreateIfcCartesianPointOf(*factory_, {1, 1, 0});
    // The cases cover a closed run that names the same point twice, an empty handle between two
    // points, a list with nothing but an empty handle, and an empty list. In the second case the
    // empty handle names no instance and is left out, so a and c remain.
    const std::vector<std::vector<IfcCartesianPoint_Hnd>> cases = {
        {a, b, c, a}, {a, IfcCartesianPoint_Hnd(), c}, {IfcCartesianPoint_Hnd()}, {}};
    for (size_t k = 0; k < cases.size(); ++k) {
        // What the creation from a list of handles writes is the expected value.
        IfcTypedAggregate<IfcCartesianPoint_Hnd> handles;
        for (const IfcCartesianPoint_Hnd& point : cases[k])
            handles.AddHandle(point);
        const IfcPolyline_Hnd expectedLine = CreateIfcPolyline(*factory_, handles);
        const IfcPolyLoop_Hnd expectedLoop = CreateIfcPolyLoop(*factory_, handles);

        IfcPolyline_Hnd line;
        IfcPolyLoop_Hnd loop;
        // Only the two creations run inside the recording, so calls made by the reference route
        // above are not counted.
        const auto calls = CallsDuring([&] {
            line = CreateIfcPolylineOf(*factory_, cases[k]);
            loop = CreateIfcPolyLoopOf(*factory_, cases[k]);
        });
        EXPECT_EQ(Count(calls, "edmiCopyAggr"), 0) << k;   // no list of handles copied
        ASSERT_TRUE(line.IsValid() && loop.IsValid()) << k;
        EXPECT_EQ(Members(line.GetPoints()), Members(expectedLine.GetPoints())) << k;
        EXPECT_EQ(Members(loop.GetPolygon()), Members(expectedLoop.GetPolygon())) << k;
        // Comparing members cannot tell an unset attribute from a present but empty list, since
        // both give an empty vector. This check separates the two.
        EXPECT_EQ(EdmAttrIsUnset(line.GetInstanceId(), Attr("IfcPolyline", "Points")),
                  EdmAttrIsUnset(expectedLine.GetInstanceId(), Attr("IfcPolyline", "Points")))
            << k;

        // Through the points' instances alone the same is written.
        std::vector<SdaiInstance> instances;
        // An empty handle contributes instance id 0, so the id route meets the same gaps as the
        // handle route.
        for (const IfcCartesianPoint_Hnd& point : cases[k])
            instances.push_back(point.GetInstanceId());
        const IfcPolyline_Hnd lineOfInstances = CreateIfcPolylineOfInstances(*factory_, instances);
        const IfcPolyLoop_Hnd loopOfInstances = CreateIfcPolyLoopOfInstances(*factory_, instances);
        ASSERT_TRUE(lineOfInstances.IsValid() && loopOfInstances.IsValid()) << k;
        EXPECT_EQ(Members(lineOfInstances.GetPoints()), Members(expectedLine.GetPoints())) << k;
        EXPECT_EQ(Members(loopOfInstances.GetPolygon()), Members(expectedLoop.GetPolygon())) << k;
        EXPECT_EQ(EdmAttrIsUnset(loopOfInstances.GetInstanceId(), Attr("IfcPolyLoop", "Polygon")),
                  EdmAttrIsUnset(expectedLoop.GetInstanceId(), Attr("IfcPolyLoop", "Polygon")))
            << k;
    }
    // This variant returns the bare instance id instead of a handle, with 0 ruled out before a
    // handle is made from it.
    const SdaiInstance point = CreateIfcCartesianPointInstanceOf(*factory_, {1, 2, 3});
    ASSERT_NE(point, 0u);
    const IfcCartesianPoint_Hnd handle(point);
    EXPECT_EQ(handle.GetCoordinates().GetMemberCount(), 3);
    EXPECT_EQ(handle.GetCoordinates()[2].GetReal(), 3.0);
}

// Lists written whole (points, directions, point lists, the generated setters' copies) and read whole (the
// generated getters, coordinates read in place) make no aggregate of the model that hands out an id: the toolkit
// keeps nothing for them beyond their members. What is read back is what was written.
TEST_F(FactoryTest, WholeListsAreWrittenAndReadWithoutAggregateIds) {
    SdaiInstance point = 0;
    IfcDirection_Hnd direction;
    IfcPolyline_Hnd line;
    IfcPolyLoop_Hnd loop;
    const auto writes = CallsDuring([&] {
        point = CreateIfcCartesianPointInstanceOf(*factory_, {1, 2, 3});
        direction = CreateIfcDirectionOf(*factory_, {0, 0, 1});
        // The 0 in the middle is skipped while the repeated point is kept: three entries give the
        // two members expected further down.
        line = CreateIfcPolylineOfInstances(*factory_, {point, 0, point});
        IfcTypedAggregate<IfcCartesianPoint_Hnd> handles;
        handles.AddHandle(IfcCartesianPoint_Hnd(point));
        // A point with two coordinates, read back below as {4, 5}, so the length of the list is
        // checked along with its values.
        handles.AddHandle(CreateIfcCartesianPointOf(*factory_, {4, 5}));
        loop = CreateIfcPolyLoop(*factory_, handles);
    });
    // Filling an aggregate of handles and passing it to the loop's creation is part of the
    // recording too, so the setter's copy is held to the same rule.
    EXPECT_EQ(Count(writes, "sdaiCreateAggr"), 0);
    ASSERT_TRUE(point != 0 && direction.IsValid() && line.IsValid() && loop.IsValid());

    std::vector<SdaiInstance> linePoints, loopPoints;
    std::vector<double> coordinates, ratios;
    const auto reads = CallsDuring([&] {
        linePoints = Members(line.GetPoints());
        loopPoints = Members(loop.GetPolygon());
        // Reads a list by index and leaves out each entry for which Get() returns false. A failed
        // read therefore shortens the vector and breaks the comparison, rather than passing off
        // the starting -1 as a value.
        auto all = [](const IfcRealsInPlace& list) {
            std::vector<double> values;
            for (int32_t k = 0; k < list.GetMemberCount(); ++k)
                if (double value = -1; list.Get(k, value))
                    values.push_back(value);
            return values;
        };
        // at() throws if the loop came back with fewer than two points. The size is asserted only
        // after the recording, so plain indexing would be undefined in that case.
        coordinates = all(CoordinatesInPlace(IfcCartesianPoint_Hnd(loopPoints.at(1))));
        ratios = all(DirectionRatiosInPlace(direction));
    });
    // Neither reading attributes one by one nor creating an aggregate may appear, although two
    // point lists, a coordinate list and a direction were read.
    EXPECT_EQ(Count(reads, "sdaiGetAttr"), 0);
    EXPECT_EQ(Count(reads, "sdaiCreateAggr"), 0);
    EXPECT_EQ(linePoints, (std::vector<SdaiInstance>{point, point}));
    ASSERT_EQ(loopPoints.size(), 2u);
    EXPECT_EQ(loopPoints[0], point);
    EXPECT_EQ(coordinates, (std::vector<double>{4, 5}));
    EXPECT_EQ(ratios, (std::vector<double>{0, 0, 1}));
}

// A missing model must be noticed before anything is created, so the test checks both the
// exception and that the extent of IfcGroup is still empty.
TEST_F(FactoryTest, CreationWithoutCurrentModelThrowsAndCreatesNothing) {
    SdaiModel model = EdmCurrentModel;
    EdmCurrentModel = 0;
    EXPECT_THROW(CreateIfcGroup(*factory_, IfcGloballyUniqueId(), IfcOwnerHistory_Hnd(), IfcLabel("g"), IfcText(),
                                          IfcLabel()),
                 CXEMDIError);
    // EXPECT_THROW does not end the test when it fails, so the model is restored either way,
    // before the extent is counted and the fixture is taken down.
    EdmCurrentModel = model;
    EXPECT_EQ(Extent("IfcGroup"), 0);
}

TEST_F(FactoryTest, CollectorsWalkTheSubtypeTreeInListOrder) {
    IfcTypedAggregate<IfcProduct_Hnd> products;
    GetAllIfcProduct(*factory_, products);
    // With no instances to collect, the list stays absent instead of becoming an empty one.
    EXPECT_EQ(products.Aggregate()->Exists(), kIfcFalse);

    SdaiInstance wall1 = New("IfcWall"), slab = New("IfcSlab"), wall2 = New("IfcWall");
    GetAllIfcProduct(*factory_, products);
    ASSERT_EQ(products.GetMemberCount(), 3);
    IfcTypedIterator<IfcProduct_Hnd> it(products);
    // The slab was created between the two walls but comes first: the order of the subtypes
    // decides, not the order of creation.
    EXPECT_EQ((*it).GetInstanceId(), slab);
    it.Next();
    SdaiInstance second = (*it).GetInstanceId();
    it.Next();
    // The order of the two walls is left open. Comparing the sum of their ids accepts either
    // order.
    EXPECT_EQ(second + (*it).GetInstanceId(), wall1 + wall2);
    // The handles carry the entity the collector was asked for, here IfcProduct, although the
    // instances are walls and a slab.
    EXPECT_EQ((*it).GetEntityDefinition(), EdmGetEntityDefinition("IfcProduct"));
    it.Next();
    // Stepping past the last member yields an invalid handle, which is how a loop over the
    // iterator can tell that it is done.
    EXPECT_FALSE((*it).IsValid());

    // A second call starts afresh; entities without class are collected like the others.
    SdaiInstance system = New("IfcSystem");
    IfcTypedAggregate<IfcGroup_Hnd> groups;
    GetAllIfcGroup(*factory_, groups);
    ASSERT_EQ(groups.GetMemberCount(), 1);
    IfcTypedIterator<IfcGroup_Hnd> g(groups);
    EXPECT_EQ((*g).GetInstanceId(), system);
    GetAllIfcProduct(*factory_, products);
    // The list already held three products from the earlier call. Appending to it would give six,
    // so three shows that the collector replaces the contents.
    EXPECT_EQ(products.GetMemberCount(), 3);
    IfcTypedAggregate<IfcRoot_Hnd> roots;
    GetAllIfcRoot(*factory_, roots);
    // Two walls, one slab and one system all derive from IfcRoot, which makes four.
    EXPECT_EQ(roots.GetMemberCount(), 4);
}

TEST_F(FactoryTest, EntityNameOfInstanceAnswersWhetherItFoundOne) {
    char buffer[64];
    std::strcpy(buffer, "before");
    // The id names no instance, so the query returns false and must leave the buffer as it was.
    EXPECT_FALSE(IfcFactory::GetEntityNameOfInstance(SdaiInstance(987654), buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "before");
    EXPECT_TRUE(IfcFactory::GetEntityNameOfInstance(New("IfcWall"), buffer, sizeof buffer));
    // Checks only that the buffer was rewritten, without fixing the spelling of the name.
    EXPECT_STRNE(buffer, "before");
    // A null buffer is refused even though the size passed with it is not zero.
    EXPECT_FALSE(IfcFactory::GetEntityNameOfInstance(New("IfcWall"), nullptr, 10));
}

} // namespace
