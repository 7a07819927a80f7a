// The family's exporters on a write model: the covering relations of the run's records (grouped per covered
// element, in record order; records whose elements were not written give none), the curtain wall's "Axis" only
// for the host library's curtain-wall subtype, and an element the export could not write keeps its tree node
// unbound and is reported.
#include "elements/roofs/RoofFamily.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/generated/entities/IfcCovering.h"
#include "binding/generated/entities/IfcCurtainWall.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "binding/generated/entities/IfcRelCoversBldgElements.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "elements/objects/GenericElementExport.h"
#include "export/ExportTestSupport.h"
#include "foundation/CXMessageLog.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "host/Host.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace elements;

namespace {

constexpr int32_t kObjectPartKind = 4; // library-part kind of objects
constexpr const char* kNoParent = "";

// The tests share one path: AddPart puts a part into the host library, Place makes an object of it
// and points the table's record 0 at that object, and one of the family's exporters then writes
// that record into the model behind factory_. addOn_ is built with the fixture, so the host
// already exists when SetUp clears its report.
class RoofFamilyTest : public export_test::WriteModelTest {
protected:
    void SetUp() override {
        // The exporter takes the raw pointer of the base's factory_, so the base is set up first
        // and, in TearDown, torn down last.
        WriteModelTest::SetUp();
        exporter_ = std::make_unique<CXIfcExporter>(factory_.get(), nullptr, nullptr, nullptr);
        addOn_.Host().ClearReport();
        // The registry is reached through a global accessor and outlives a single test; clearing
        // it before and after keeps GUIDs of one test from being found in another.
        TheGuidRegistry().ClearAll();
    }
    void TearDown() override {
        TheGuidRegistry().ClearAll();
        exporter_.reset();
        WriteModelTest::TearDown();
    }
    // Answers the library index that Place stores in the object. The script's block stays 1 x 0.2
    // x 2 whatever `a` is, so a part added with a = 3.0 has a width of 3 but a body only 1 long.
    int32_t AddPart(const std::string& name, const std::string& unId, const std::string& parent, double a) {
        host::LibPart part;
        part.kind = kObjectPartKind;
        part.name = name;
        part.unId = unId;
        part.parentUnId = parent;
        part.a = a;
        part.b = 0.2;
        part.sections.push_back({hostkit::MakeCode("3DSC"), 0, "BLOCK 1, 0.2, 2\n"});
        return addOn_.Host().Library().Add(part);
    }
    // Record 0 of the table: a new object of the part; answers its GUID.
    GUID Place(ElemTable& table, int32_t libIndex, double x) {
        host::Element e;
        e.Record() = host::BuiltInDefault(hostkit::kElemObject);
        e.Record().header.typeId = hostkit::kElemObject;
        e.Record().header.layer = 1;
        e.Record().object.libIndex = libIndex;
        e.Record().object.position[0] = x;
        // The GUID is read from the element the project stored, not from `e`, which has been moved
        // from by then.
        const host::Element& stored = addOn_.Host().CurrentProject().AddElement(std::move(e));
        // The table has a single record that every call reuses. What it held before is released
        // first, then type and GUID are set, because the fetch needs them to find the new object.
        // An object must therefore be exported before the next one is placed.
        table.ReleaseRecord(kFirstRecord);
        table.SetTypeId(kFirstRecord, hostkit::kElemObject);
        table.SetGuid(kFirstRecord, stored.RecordCopy().header.guid);
        // An EXPECT, since the ASSERT macros return without a value and do not compile in a
        // function that answers a GUID.
        EXPECT_TRUE(table.FetchElem(kFirstRecord));
        return stored.RecordCopy().header.guid;
    }
    // Copies the model's relations into a vector, so that a test can index them and count them
    // again after another run.
    std::vector<IfcRelCoversBldgElements_Hnd> Relations() {
        IfcTypedAggregate<IfcRelCoversBldgElements_Hnd> all;
        GetAllIfcRelCoversBldgElements(*factory_, all);
        std::vector<IfcRelCoversBldgElements_Hnd> list;
        IfcTypedIterator<IfcRelCoversBldgElements_Hnd> it(all);
        for (int32_t k = 0; k < all.GetMemberCount(); ++k, it.Next())
            list.push_back(*it);
        return list;
    }
    std::string Report() {
        gMessageLog.Append("\n");
        return addOn_.Host().ReportText();
    }

    HostedAddOn addOn_;
    std::unique_ptr<CXIfcExporter> exporter_;
};

} // namespace

// The stair and three coverings are written first, each right after it is placed, and only then
// are the records added. The relation can then name entities that are already in the model.
TEST_F(RoofFamilyTest, CoveringsOfOneElementShareOneRelationInRecordOrder) {
    const int32_t stairPart = AddPart("Stair", "{E2100001-0000-4000-8000-000000000001}-{00000000-0000-0000-0000-000000000000}", kNoParent, 1.0);
    const int32_t coveringPart = AddPart("Panel", "{E2100002-0000-4000-8000-000000000002}-{00000000-0000-0000-0000-000000000000}", kNoParent, 1.0);
    ElemTable table(1);
    const GUID stair = Place(table, stairPart, 0.0);
    ASSERT_EQ(ExportStair(*exporter_, table, kFirstRecord, IfcObjectPlacement_Hnd(), nullptr), 0);
    std::vector<GUID> coverings;
    for (double x : {2.0, 4.0, 6.0}) {
        coverings.push_back(Place(table, coveringPart, x));
        ASSERT_EQ(ExportCovering(*exporter_, table, kFirstRecord, IfcObjectPlacement_Hnd(), nullptr), 0);
    }
    // A covering placed but never written, and a record naming an element that was not written.
    const GUID unwritten = Place(table, coveringPart, 8.0);
    // Of the four records only the first and the last have both ends written: the second names an
    // unwritten covered element, the third an unwritten covering. The stair's coverings are
    // recorded as [1] before [0], the reverse of the order they were written in, so a relation
    // built in writing order would fail the checks below.
    exporter_->AddCoveringRecord({coverings[1], stair});
    exporter_->AddCoveringRecord({coverings[2], unwritten});
    exporter_->AddCoveringRecord({unwritten, stair});
    exporter_->AddCoveringRecord({coverings[0], stair});

    ExportCoveringRelations(*exporter_);
    const std::vector<IfcRelCoversBldgElements_Hnd> relations = Relations();
    ASSERT_EQ(relations.size(), 1u);
    IfcTypedAggregate<IfcCovering_Hnd> related = relations[0].GetRelatedCoverings();
    ASSERT_EQ(related.GetMemberCount(), 2);
    IfcTypedIterator<IfcCovering_Hnd> it(related);
    CXString first = (*it).GetTag().GetText();
    it.Next();
    CXString second = (*it).GetTag().GetText();
    // Record 0 serves here only to turn a GUID into the text form that the Tag is compared with.
    // No element is fetched for it.
    table.SetGuid(kFirstRecord, coverings[1]);
    EXPECT_STREQ(first.GetText(), table.GuidText(kFirstRecord).GetText());
    table.SetGuid(kFirstRecord, coverings[0]);
    EXPECT_STREQ(second.GetText(), table.GuidText(kFirstRecord).GetText());
    // Every record taken is cleared: a second run writes nothing more.
    ExportCoveringRelations(*exporter_);
    EXPECT_EQ(Relations().size(), 1u);
}

// Both parts go through the same exporter and become curtain walls; they differ in the parent
// subtype, which alone is to decide about the axis.
TEST_F(RoofFamilyTest, OnlyTheCurtainWallSubtypeGetsAnAxis) {
    const int32_t standard = AddPart("Glazing", "{E2100003-0000-4000-8000-000000000003}-{00000000-0000-0000-0000-000000000000}",
                                     CurtainWallSubtypeUnId(), 3.0);
    const int32_t other = AddPart("Screen", "{E2100004-0000-4000-8000-000000000004}-{00000000-0000-0000-0000-000000000000}", kNoParent, 3.0);
    ElemTable table(1);
    std::vector<std::string> lastIdentifiers;
    for (int32_t part : {standard, other}) {
        Place(table, part, part == standard ? 0.0 : 5.0);
        ASSERT_EQ(ExportCurtainWall(*exporter_, table, kFirstRecord, IfcObjectPlacement_Hnd(), nullptr), 0);
    }
    IfcTypedAggregate<IfcProduct_Hnd> products;
    GetAllIfcProduct(*factory_, products);
    int32_t walls = 0, withAxis = 0;
    for (int32_t k = 0; k < products.GetMemberCount(); ++k) {
        // The list holds products of every kind in the model. The conversion gives an invalid
        // handle for one that is not a curtain wall, and the loop passes over it.
        IfcCurtainWall_Hnd wall = AsIfcCurtainWall(products[k]);
        if (!wall.IsValid())
            continue;
        ++walls;
        IfcProductRepresentation_Hnd shape = wall.GetRepresentation();
        ASSERT_TRUE(shape.IsValid());
        IfcTypedAggregate<IfcRepresentation_Hnd> reps = shape.GetRepresentations();
        IfcTypedIterator<IfcRepresentation_Hnd> it(reps);
        for (int32_t r = 0; r < reps.GetMemberCount(); ++r, it.Next())
            if ((*it).GetRepresentationIdentifier().IsSet() == kIfcTrue &&
                std::string((*it).GetRepresentationIdentifier().GetText()) == "Axis") {
                EXPECT_STREQ((*it).GetRepresentationType().GetText(), "Curve2D");
                EXPECT_EQ(r, reps.GetMemberCount() - 1) << "the axis comes after the body";
                ++withAxis;
            }
    }
    // Two walls with one axis between them show that the other part was written as well, just
    // without an axis. Without this count a wall that was never written would look the same.
    EXPECT_EQ(walls, 2);
    EXPECT_EQ(withAxis, 1);
}

TEST_F(RoofFamilyTest, AnElementThatWasNotWrittenIsReported) {
    ElemTable table(1);
    Place(table, AddPart("Flight", "{E2100005-0000-4000-8000-000000000005}-{00000000-0000-0000-0000-000000000005}", kNoParent, 1.0), 0.0);
    // Not an object any more: none of the family's exporters takes it.
    table.SetTypeId(kFirstRecord, hostkit::kElemWall);
    // The list compiles only while all five exporters have exactly the same signature. The table's
    // record is left alone between rounds, so each exporter meets the same wall-typed record.
    for (auto exporter : {ExportStairFlight, ExportRampFlight, ExportCovering, ExportCurtainWall, ExportRoof}) {
        // Cleared in each round, so that the message of one exporter cannot satisfy the check of
        // the next.
        addOn_.Host().ClearReport();
        EXPECT_EQ(exporter(*exporter_, table, kFirstRecord, IfcObjectPlacement_Hnd(), nullptr), kNotExported);
        EXPECT_NE(Report().find("could not be written"), std::string::npos);
    }
}
