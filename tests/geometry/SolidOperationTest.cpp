// Solid element operations: the host's links read as records and written back (also through the project
// file), and the subtractions extruded upward or downward turned into half-spaces of the target.
#include "geometry/SolidOperation.h"

#include "geometry/CXAnyHandle.h"
#include "geometry/CXBrep.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace geo;
using namespace hostkit;

namespace {

// Exercises CXSolidOperation against a test project: columns serve as target and operator
// elements, links between them are read back as records from either side, and the records are
// applied to give cuts. A record names the operator, the target and the kind of operation, and
// enters the list either through the two read calls or by hand through AddRecord. Applying works
// on the records already in the list, so a test that starts from links has to read them first.
// Half-spaces arrive in a CXCutParams, and the elements involved are reported to an optional
// collector.
class SolidOperationTest : public RecordsTest {
protected:
    // A column of the given core, standing on the story from level to level + height.
    HostGuid Column(double x, double y, double side, double level, double height) {
        const host::Element& e = AddElement(kElemColumn, [&](host::Element& c) {
            c.Record().column.position[0] = x;
            c.Record().column.position[1] = y;
            c.Record().column.coreWidth = c.Record().column.coreDepth = side;
            c.Record().column.level = level;
            c.Record().column.height = height;
        });
        // The guid is returned by value, so a test can keep it while it adds further elements.
        return e.RecordCopy().header.guid;
    }
    // The array reference takes exactly four characters and the terminator, so a literal of
    // another length does not compile. A failed assertion leaves this helper, but the calling test
    // goes on.
    void Link(const HostGuid& target, const HostGuid& op, const char (&code)[5]) {
        ASSERT_EQ(HostCreateSolidLink(&target, &op, MakeCode(code), 0), kOk);
    }
};

// Stores one target per call but one guid per operator, so the two vectors match by index only
// while each call brings a single operator.
struct Collected : SolidOperationCollector {
    void AddOperation(const HostGuid& target, const CXPagedArray<HostGuid>& operators) override {
        targets.push_back(target);
        for (int32_t k = 0; k < operators.GetCount(); ++k)
            operatorGuids.push_back(operators.At(k));
    }
    std::vector<HostGuid> targets, operatorGuids;
};

bool Same(const HostGuid& a, const HostGuid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(SolidOperationTest, AnUpwardSubtractionByABoxGivesItsBottomAsAHalfSpace) {
    HostGuid target = Column(0, 0, 1.0, 0, 3);
    // The box reaches from z = 2 to z = 3 inside a target from 0 to 3, so its bottom at 2 is the
    // distance expected below along +z.
    HostGuid box = Column(0, 0, 0.4, 2, 1);
    Link(target, box, "SSUU");
    CXSolidOperation operation(nullptr, target);
    ASSERT_EQ(operation.ReadRecords(), 1);
    EXPECT_EQ(operation.GetRecordKind(0), kSolidSubtractUp);
    EXPECT_TRUE(Same(operation.GetRecord(0).operatorGuid, box));

    CXCutParams cuts;
    Collected collected;
    LocalTran identity;
    // The third argument is the profile to test operators against. It is null here; the far case
    // below passes one and loses its cut.
    ASSERT_EQ(operation.ApplyToBrep(identity, 0.0, nullptr, &cuts, &collected), 1);
    ASSERT_EQ(cuts.GetCount(), 1);
    CutParams cut;
    ASSERT_TRUE(cuts.Get(cut, 0));
    EXPECT_NEAR(cut.normal.z, 1.0, 1e-9);
    EXPECT_NEAR(cut.distance, 2.0, 1e-9);
    // The bottom rectangle reversed (counter-clockwise seen from above) and closed.
    ASSERT_EQ(cut.boundary.Points.GetCount(), 5);
    EXPECT_NEAR(Distance(cut.boundary.Points.At(0), cut.boundary.Points.At(4)), 0.0, 1e-12);
    double twiceArea = 0;
    // Sums a.x * b.y - b.x * a.y over the four edges, which is twice the signed area. The last
    // edge ends at point 4, so the loop relies on the repeated closing point.
    for (int32_t k = 0; k < 4; ++k) {
        const Vec3& a = cut.boundary.Points.At(k);
        const Vec3& b = cut.boundary.Points.At(k + 1);
        twiceArea += a.x * b.y - b.x * a.y;
    }
    // The square gives 0.4 * 0.4 = 0.16. A clockwise boundary would give -0.16, so the sign checks
    // the direction too.
    EXPECT_NEAR(twiceArea / 2, 0.16, 1e-9);
    EXPECT_EQ(cut.boundary.Scale, CXAnyHandle::lengthFactor);
    ASSERT_EQ(collected.targets.size(), 1u);
    EXPECT_TRUE(Same(collected.targets[0], target));
    ASSERT_EQ(collected.operatorGuids.size(), 1u);
    EXPECT_TRUE(Same(collected.operatorGuids[0], box));

    // A downward subtraction takes the operator's top instead; an operator far from the target's profile
    // gives nothing.
    CXElemRefPair down{box, target, kSolidSubtractDown};
    CXSolidOperation other(nullptr, target);
    // Added by hand, because the project's link for this pair still says upward.
    other.AddRecord(down);
    CXCutParams downCuts;
    ASSERT_EQ(other.ApplyToBrep(identity, 0.0, nullptr, &downCuts, nullptr), 1);
    ASSERT_TRUE(downCuts.Get(cut, 0));
    EXPECT_NEAR(cut.normal.z, -1.0, 1e-9);
    CurveEvaluator farProfile(kCurvePolygon, 1.0);
    for (const Vec3& p : {Vec3{50, 50, 0}, Vec3{51, 50, 0}, Vec3{51, 51, 0}, Vec3{50, 51, 0}, Vec3{50, 50, 0}})
        farProfile.AddPoint(p);
    CXCutParams none;
    EXPECT_EQ(BrepToHalfSpaces(CXBrep(), kZAxis, &farProfile, &none), 0);
    CXSolidOperation far(nullptr, target);
    far.AddRecord(CXElemRefPair{box, target, kSolidSubtractUp});
    CXCutParams farCuts;
    // The result is 1 although no cut is stored: it does not count half-spaces, so a caller has to
    // ask the cut list.
    EXPECT_EQ(far.ApplyToBrep(identity, 0.0, &farProfile, &farCuts, nullptr), 1);
    EXPECT_EQ(farCuts.GetCount(), 0);
}

TEST_F(SolidOperationTest, BothReadersSkipACodeOutsideTheTable) {
    HostGuid target = Column(0, 0, 1.0, 0, 3);
    HostGuid a = Column(3, 0, 0.5, 0, 1), b = Column(6, 0, 0.5, 0, 1);
    Link(target, a, "SINT");
    // Link asserts that the host accepts this code, so it is the readers that have to leave it
    // out.
    Link(target, b, "XXXX");
    CXSolidOperation asTarget(nullptr, target);
    EXPECT_EQ(asTarget.ReadRecords(), 1);
    EXPECT_EQ(asTarget.GetRecordKind(0), kSolidIntersect);
    CXSolidOperation asOperator(nullptr, b);
    EXPECT_EQ(asOperator.ReadOperatorRecords(), 0);
    CXSolidOperation intersecting(nullptr, a);
    // The same reader finds the link of a, so the 0 for b comes from its code and not from reading
    // by operator.
    ASSERT_EQ(intersecting.ReadOperatorRecords(), 1);
    EXPECT_TRUE(Same(intersecting.GetTargetGuid(0), target));
}

TEST_F(SolidOperationTest, AccessorsOutsideTheListAnswerTheNullRecord) {
    CXSolidOperation operation(nullptr, HostGuid{});
    operation.AddRecord(CXElemRefPair{});
    operation.AddRecord(CXElemRefPair{});
    // Two records make 0 and 1 the valid indices; -1 and 5 lie beyond either end.
    EXPECT_TRUE(Same(operation.GetTargetGuid(-1), HostGuid{}));
    EXPECT_EQ(operation.GetRecordKind(5), kSolidNone);
}

TEST_F(SolidOperationTest, WriteRecordsAnswersFalseWhenAnyLinkFailedAndSaysWhich) {
    HostGuid target = Column(0, 0, 1.0, 0, 3);
    HostGuid op = Column(3, 0, 0.5, 0, 1);
    CXSolidOperation empty(nullptr, target);
    // An empty list counts as success and creates no link.
    EXPECT_TRUE(empty.WriteRecords(false));
    EXPECT_TRUE(project().solidLinks.empty());

    CXSolidOperation operation(nullptr, op);
    operation.AddRecord(CXElemRefPair{op, target, kSolidSubtract});
    operation.AddRecord(CXElemRefPair{op, target, 7});                  // no code for this kind
    operation.AddRecord(CXElemRefPair{op, host::NewGuidValue(), kSolidAdd}); // no such element
    // Names the same pair as record 0 and follows two failures, so it shows that a failure does
    // not stop the remaining writes.
    operation.AddRecord(CXElemRefPair{op, target, kSolidSubtractDown});
    CXPagedArray<int32_t> failed;
    EXPECT_FALSE(operation.WriteRecords(false, &failed)); // the last record succeeded, the others did not all
    ASSERT_EQ(failed.GetCount(), 2);
    // The failures are reported as positions in the record list, in ascending order.
    EXPECT_EQ(failed.At(0), 1);
    EXPECT_EQ(failed.At(1), 2);

    // The link persists with the project and is read back by target and by operator.
    std::string text = host::ProjectToJsonText(project());
    host::Project loaded;
    std::string error;
    ASSERT_TRUE(host::ProjectFromJsonText(text, "links.json", loaded, error)) << error;
    // With the parsed project in place, the reads below depend on what the text carried.
    host().SetProject(loaded);
    CXSolidOperation byTarget(nullptr, target);
    ASSERT_EQ(byTarget.ReadRecords(), 1);
    EXPECT_EQ(byTarget.GetRecordKind(0), kSolidSubtractDown); // the last write of the pair holds
    CXSolidOperation byOperator(nullptr, op);
    ASSERT_EQ(byOperator.ReadOperatorRecords(), 1);
    EXPECT_TRUE(Same(byOperator.GetTargetGuid(0), target));
}

} // namespace
