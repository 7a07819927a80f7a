// Space export on a write model: equal categories share one classification reference and relation, a reference
// that no relation uses yet still classifies the space, a category without code or name classifies nothing; the
// texts of a space object without its parameters.
#include "elements/spaces/SpaceExport.h"

#include "binding/IfcFactorySession.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcClassification.h"
#include "binding/generated/entities/IfcClassificationReference.h"
#include "binding/generated/entities/IfcRelAssociatesClassification.h"
#include "binding/generated/entities/IfcSpace.h"
#include "export/ExportTestSupport.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "host/Host.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace elements;

namespace {

// Runs the space classification export against an in-memory write model and reads the result back
// from that model. Each test creates bare spaces, hands them with a code and a name to
// ExportSpaceClassification, then checks the outcome through ReferenceCount and RelationsByCode,
// which query the same factory the exporter writes to. The last test leaves the model aside: it
// puts an object into the hosted project, fetches it through an ElemTable and checks the texts
// read from it.
class SpaceExportTest : public export_test::WriteModelTest {
protected:
    void SetUp() override {
        WriteModelTest::SetUp();
        // Needs the base SetUp first, since the exporter is built on the raw pointer of the
        // factory.
        exporter_ = std::make_unique<CXIfcExporter>(factory_.get(), nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The exporter works on the factory without owning it, so it goes before the base fixture
        // is torn down.
        exporter_.reset();
        WriteModelTest::TearDown();
    }
    IfcSpace_Hnd Space(const char* globalId) {
        // Only the GlobalId differs between spaces, so tests with several spaces pass a different
        // one for each.
        return CreateIfcSpace(*factory_, IfcGloballyUniqueId(globalId), IfcOwnerHistory_Hnd(), IfcLabel("1"), IfcText(),
                              IfcLabel(), IfcObjectPlacement_Hnd(), IfcProductRepresentation_Hnd(), IfcLabel(),
                              IfcElementCompositionEnum(IfcElementCompositionEnum::COMPLEX),
                              IfcInternalOrExternalEnum(IfcInternalOrExternalEnum::INTERNAL), IfcLengthMeasure());
    }
    // The instance numbers of the spaces each relation relates, by the code of the reference it points to.
    std::multiset<std::string> RelationsByCode() {
        // A multiset keeps equal entries apart: two spaces sharing a relation give one "LIV:2",
        // while a relation for each would give "LIV:1" twice.
        std::multiset<std::string> codes;
        IfcTypedAggregate<IfcRelAssociatesClassification_Hnd> relations;
        GetAllIfcRelAssociatesClassification(*factory_, relations);
        for (int32_t k = 0; k < relations.GetMemberCount(); ++k) {
            const IfcRelAssociatesClassification_Hnd relation = relations.GetAt(k);
            const IfcClassificationNotationSelect relating = relation.GetRelatingClassification();
            // EXPECT rather than ASSERT, because a fatal assertion can only return from a void
            // function.
            EXPECT_TRUE(relating.IsIfcClassificationReference());
            const IfcIdentifier code = relating.AsIfcClassificationReference().GetItemReference();
            codes.insert(std::string(code.GetText()) + ":" +
                         std::to_string(relation.GetRelatedObjects().GetMemberCount()));
        }
        return codes;
    }
    int32_t ReferenceCount() {
        IfcTypedAggregate<IfcClassificationReference_Hnd> references;
        GetAllIfcClassificationReference(*factory_, references);
        return references.GetMemberCount();
    }

    // Declared before the exporter, so it is constructed earlier and destroyed later.
    HostedAddOn addOn_;
    std::unique_ptr<CXIfcExporter> exporter_;
};

} // namespace

TEST_F(SpaceExportTest, EqualCategoriesShareOneReferenceAndRelation) {
    const IfcSpace_Hnd a = Space("0aaaaaaaaaaaaaaaaaaaaa"), b = Space("0bbbbbbbbbbbbbbbbbbbbb"),
                       c = Space("0ccccccccccccccccccccc");
    EXPECT_TRUE(ExportSpaceClassification(a, "LIV", "Living", *exporter_));
    EXPECT_TRUE(ExportSpaceClassification(b, "LIV", "Living", *exporter_));
    EXPECT_TRUE(ExportSpaceClassification(c, "BED", "Bedroom", *exporter_));
    // The same name under another code is another reference.
    EXPECT_TRUE(ExportSpaceClassification(c, "LIV2", "Living", *exporter_));
    // Four calls, three references: the second LIV call finds the first one's.
    EXPECT_EQ(ReferenceCount(), 3);
    // Space c is counted in two relations, as a second category adds to its first and does not
    // replace it.
    EXPECT_EQ(RelationsByCode(), (std::multiset<std::string>{"LIV:2", "BED:1", "LIV2:1"}));
}

TEST_F(SpaceExportTest, AReferenceWithoutRelationStillClassifies) {
    // Made directly in the model, so no relation leads to it; a search through relations alone
    // would miss it and write a second LIV reference.
    CreateIfcClassificationReference(*factory_, IfcLabel(), IfcIdentifier("LIV"), IfcLabel("Living"),
                                     IfcClassification_Hnd());
    EXPECT_TRUE(ExportSpaceClassification(Space("0aaaaaaaaaaaaaaaaaaaaa"), "LIV", "Living", *exporter_));
    EXPECT_EQ(ReferenceCount(), 1);
    EXPECT_EQ(RelationsByCode(), (std::multiset<std::string>{"LIV:1"}));
}

TEST_F(SpaceExportTest, ACategoryWithoutCodeOrNameClassifiesNothing) {
    const IfcSpace_Hnd space = Space("0aaaaaaaaaaaaaaaaaaaaa");
    EXPECT_FALSE(ExportSpaceClassification(space, "", "Living", *exporter_));
    EXPECT_FALSE(ExportSpaceClassification(space, "LIV", "", *exporter_));
    // Both texts are valid here, so it is the null space handle that gives false.
    EXPECT_FALSE(ExportSpaceClassification(IfcSpace_Hnd(), "LIV", "Living", *exporter_));
    // A refused call must not leave an unrelated reference behind either.
    EXPECT_EQ(ReferenceCount(), 0);
    EXPECT_TRUE(RelationsByCode().empty());
}

TEST_F(SpaceExportTest, ASpaceObjectWithoutItsParametersIsNotDefined) {
    host::LibPart part;
    part.kind = 4;
    part.name = "plain space";
    part.sections.push_back({hostkit::MakeCode("3DSC"), 0, "BLOCK 1, 1, 1\n"});
    // The element refers to its part by this index.
    const int32_t index = addOn_.Host().Library().Add(part);
    host::Element e;
    e.Record() = host::BuiltInDefault(hostkit::kElemObject);
    e.Record().header.typeId = hostkit::kElemObject;
    e.Record().header.layer = 1;
    e.Record().object.libIndex = index;
    // The local element is moved from here, so the guid below is read from the stored one.
    const host::Element& stored = addOn_.Host().CurrentProject().AddElement(std::move(e));
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, hostkit::kElemObject);
    table.SetGuid(kFirstRecord, stored.RecordCopy().header.guid);
    // Fatal, because the texts are read from the fetched record.
    ASSERT_TRUE(table.FetchElem(kFirstRecord));

    SpaceTexts texts;
    // Missing parameters are no failure: the call succeeds and fills in defaults.
    ASSERT_TRUE(ReadSpaceTexts(table, kFirstRecord, texts));
    // The part's own name, "plain space", does not stand in for a missing parameter.
    EXPECT_STREQ(texts.number.GetText(), "NotDefined");
    EXPECT_STREQ(texts.name.GetText(), "NotDefined");
    EXPECT_STREQ(texts.categoryName.GetText(), "NotDefined");
    EXPECT_STREQ(texts.categoryCode.GetText(), "0");
    table.ReleaseRecord(kFirstRecord);
}
