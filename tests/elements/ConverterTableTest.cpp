// The converter table behind the element commands, and the GlobalId rule of exported elements.
#include "elements/ConverterTable.h"
#include "elements/ElementGlobalId.h"

#include "hostkit/Elements.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace elements;
using namespace hostkit;

namespace {

// The tests only compare the address of this function, to tell a filled row from an empty one; its
// return value plays no part.
int32_t WritesNothing(const services::ElementExportRequest&) { return 0; }

TEST(ConverterTableTest, RowsOutsideTheTableAreRefusedAndAnswerNull) {
    ConverterTable table;
    // Rows count from 0, so kHostTypeCount and kObjectKindCount are each one past the last row.
    // The refused calls come before the valid one, which then shows that the table still takes an
    // entry after them.
    table.SetExporter(-1, &WritesNothing);
    table.SetExporter(ConverterTable::kHostTypeCount, &WritesNothing);
    table.SetKindExporter(ConverterTable::kObjectKindCount, &WritesNothing);
    table.SetExporter(kElemWall, &WritesNothing);
    EXPECT_EQ(table.Exporter(kElemWall), &WritesNothing);
    EXPECT_EQ(table.Exporter(-1), nullptr);
    EXPECT_EQ(table.Exporter(ConverterTable::kHostTypeCount), nullptr);
    EXPECT_EQ(table.KindExporter(-5), nullptr);
    // The casts make enum values that name no row, one below the range and one far above it; the
    // lookup has to check the number itself, since the type does not limit it.
    EXPECT_EQ(table.Importer(services::ImporterKind(-1)), nullptr);
    EXPECT_EQ(table.Importer(services::ImporterKind(999)), nullptr);
}

TEST(ConverterTableTest, AnElementWithoutConverterIsNotConverted) {
    services::ElementExportRequest request;
    // This goes through the shared command object and not a local table. A type without a
    // converter is answered by a code of its own, which a caller can tell from an exporter's
    // result.
    request.elemType = 63;
    EXPECT_EQ(TheElementCommands().ExportElement(request), services::kElementNotConverted);
}

class ElementGlobalIdTest : public RecordsTest {
protected:
    void KeepGuids(bool keep) { CXIfcOptions::Get()->SetByte(34, keep ? 1 : 0); }
    // The options object is shared by the whole process, so the byte is put back to 0 here;
    // otherwise a later test would start with stored GlobalIds switched on.
    ~ElementGlobalIdTest() override { KeepGuids(false); }
};

TEST_F(ElementGlobalIdTest, AStoredGlobalIdIsKeptOnlyWhenAskedAndOnlyForItsOwnElement) {
    ElemTable table(1);
    ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemSlab, false));
    // The text has 22 characters, the length of an IFC GlobalId; CreateElem answers 0 on success.
    ASSERT_EQ(table.CreateElem(kFirstRecord, "0123456789abcdefghijkl", 42), 0);

    KeepGuids(true);
    // The same stored id is reached in two ways: through the table's record, and through the
    // element type with the host GUID.
    EXPECT_STREQ(GetElementGlobalId(table, kFirstRecord).GetText(), "0123456789abcdefghijkl");
    EXPECT_STREQ(GlobalIdFromElementGuid(kElemSlab, *table.GetGuid(kFirstRecord)).GetText(), "0123456789abcdefghijkl");

    // A copy made in the host carries the same add-on data under another GUID: it gets a new GlobalId.
    host::Element* original = project().FindElement(*table.GetGuid(kFirstRecord));
    ASSERT_NE(original, nullptr);
    host::Element copy = *original;
    copy.Record().header.guid = host::NewGuidValue();
    const host::Element& stored = project().AddElement(std::move(copy));
    // The GUID is read from the stored element, because the copy was moved from when it was added.
    std::string copied = GlobalIdFromElementGuid(kElemSlab, stored.RecordCopy().header.guid).GetText();
    EXPECT_EQ(copied.size(), 22u);
    EXPECT_NE(copied, "0123456789abcdefghijkl");

    KeepGuids(false);
    std::string fresh = GetElementGlobalId(table, kFirstRecord).GetText();
    EXPECT_EQ(fresh.size(), 22u);
    EXPECT_NE(fresh, "0123456789abcdefghijkl");
    // With the option off even two calls for the same record differ, so a caller that needs the id
    // twice must keep the first answer.
    EXPECT_NE(fresh, std::string(GetElementGlobalId(table, kFirstRecord).GetText()));
    // An element the host does not have gets a new one too.
    EXPECT_EQ(std::string(GlobalIdFromElement(kElemSlab, 9999).GetText()).size(), 22u);
}

TEST_F(ElementGlobalIdTest, AnElementThatKeepsItsGlobalIdKeepsItWhateverTheOptionSays) {
    ElemTable table(2);
    ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemBeam, false));
    ASSERT_EQ(table.CreateElem(kFirstRecord, "0123456789abcdefghijkl", 42), 0);
    ASSERT_TRUE(table.SetElemType(RecordAt(1), kElemBeam, false));
    // This second record is created without a GlobalId, to set against the first one under both
    // option values.
    ASSERT_EQ(table.CreateElem(RecordAt(1), nullptr, 0), 0);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        KeepGuids(keep);
        // Unlike GetElementGlobalId, this call gives the stored id with the option off as well.
        EXPECT_STREQ(StoredOrNewGlobalId(table, kFirstRecord).GetText(), "0123456789abcdefghijkl");
        // Without a stored one, each call makes a new one.
        const std::string fresh = StoredOrNewGlobalId(table, RecordAt(1)).GetText();
        EXPECT_EQ(fresh.size(), 22u);
        EXPECT_NE(fresh, std::string(StoredOrNewGlobalId(table, RecordAt(1)).GetText()));
    }
}

} // namespace
