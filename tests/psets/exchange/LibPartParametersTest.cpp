// The library part of an object in its extended properties: "LIBPARAM" with the part's name, its number and
// text parameters and its arrays, written and read back onto a fresh object record; a part the libraries do
// not hold; the lamp type word; and the digits of member names.
#include "PsetExchangeFixture.h"

#include "psets/ElementProperties.h"
#include "psets/LibPartParameters.h"
#include "shell/CXParamArray.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Param takes these codes for number and text parameters. In an array parameter they also go with
// the cell layout: doubles of fixed size for kReal, zero-terminated UTF-16 texts for kText.
constexpr int32_t kReal = 4, kText = 12;

// The exchange tests share one path: AddShelf puts a library part and an object of it into the
// host, a table loads that object and exports it onto a wall of the IFC model, and a second, fresh
// table imports from that wall. The helpers build array parameters in the host's form and find the
// results again by name.
class LibPartParametersTest : public PsetExchangeTest {
protected:
    // Cells are given row by row, so {1, 2, 3, 4, 5, 6} with 3 rows and 2 columns has 3 at (1, 0)
    // and 6 at (2, 1). The caller must pass rows * columns cells; nothing here compares the two.
    static host::StoredParam NumberArray(const char* name, int32_t rows, int32_t columns, std::vector<double> cells) {
        host::StoredParam p = Param(name, kReal, 0);
        p.Edit([&](hostkit::HostLibPartParam& item) {
            item.arrayFlag = 2;
            item.rows = rows;
            item.columns = columns;
        });
        // The shape and the cells are stored apart, and this length must agree with the shape: six
        // doubles make 48 bytes.
        p.arrayBytes.assign(reinterpret_cast<const char*>(cells.data()), cells.size() * sizeof(double));
        return p;
    }
    // A text array here has one column, with a row for each text.
    static host::StoredParam TextArray(const char* name, std::vector<std::u16string> texts) {
        host::StoredParam p = Param(name, kText, 0);
        p.Edit([&](hostkit::HostLibPartParam& item) {
            item.arrayFlag = 2;
            item.rows = int32_t(texts.size());
            item.columns = 1;
        });
        // The terminating zero is copied with each text, since cells differ in length and only the
        // zero separates them. An empty text therefore still takes two bytes and keeps its row;
        // "a" takes four.
        for (const std::u16string& t : texts)
            p.arrayBytes.append(reinterpret_cast<const char*>(t.c_str()), (t.size() + 1) * sizeof(char16_t));
        return p;
    }
    // A shelf part (defaults) and an object of it with its own values.
    hostkit::HostGuid AddShelf(int32_t elemType = hostkit::kElemObject) {
        const int32_t lib = AddLibPart(hostkit::kLibObject, "Shelf");
        // The defaults differ from the object's own values below (2.0 against 2.4, "std" against
        // "oak", zeros against 1 to 6), so a test that reads the object's values back cannot have
        // been given the part's defaults instead.
        host().Library().Find(lib)->params = {Param("Height", kReal, 2.0), Param("Finish", kText, 0, u"std"),
                                              NumberArray("Grid", 3, 2, std::vector<double>(6, 0.0)),
                                              TextArray("Tags", {u"", u"", u"", u""})};
        host::Element& e = AddElement(elemType, [&](host::Element& el) {
            el.Record().object.libIndex = lib;
            el.Record().header.hasMemo = 1;
            el.memo.params = {Param("Height", kReal, 2.4), Param("Finish", kText, 0, u"oak"),
                              NumberArray("Grid", 3, 2, {1, 2, 3, 4, 5, 6}),
                              TextArray("Tags", {u"a", u"b", u"c", u"d"})};
        });
        return e.Record().header.guid;
    }
    // Finds a parameter by its exact name, letter case included, so the tests need not rely on the
    // order in which an import fills the record. Returns -1 when no parameter has the name.
    static int32_t ParamIndex(ElemTable& table, const char* wanted) {
        for (int32_t k = 0; k < table.GetLibPartParamCount(kFirstRecord); ++k) {
            char name[256] = {};
            if (table.GetLibPartParam(kFirstRecord, k, name, nullptr, nullptr, nullptr, nullptr) && std::strcmp(name, wanted) == 0)
                return k;
        }
        return -1;
    }
    // Walks from the object's relations to their sets and the members of those, and returns the
    // first member with the exact name. With none found the handle is invalid, which is how a test
    // sees that nothing was written.
    IfcComplexProperty_Hnd LibParamOf(const IfcAnyHandle& object) {
        for (const IfcRelDefinesByProperties_Hnd& relation : pset::PropertyRelationsOf(object))
            for (const IfcProperty_Hnd& member :
                 pset::MembersOf(AsIfcPropertySet(relation.GetRelatingPropertyDefinition())))
                if (pset::TextOf(member.GetName()).IsEqualExact(pset::kLibParamName))
                    return AsIfcComplexProperty(member);
        return IfcComplexProperty_Hnd();
    }
};

TEST_F(LibPartParametersTest, AnObjectsPartAndParametersComeBack) {
    SetExtendedOption(true);
    hostkit::HostGuid guid = AddShelf();
    ElemTable table(1);
    Load(table, hostkit::kElemObject, guid);
    // The parameter values belong to the memo, so it is loaded before the export reads them.
    ASSERT_TRUE(table.LoadMemo(kFirstRecord));
    IfcWallStandardCase_Hnd object = NewWall();
    ASSERT_TRUE(pset::ExportExtendedProperties(target_, table, kFirstRecord, object));

    IfcComplexProperty_Hnd libparam = LibParamOf(object);
    ASSERT_TRUE(libparam.IsValid());
    std::vector<IfcProperty_Hnd> members = pset::MembersOf(libparam);
    // The part's name comes first and the parameters follow in the part's order. The test with
    // damaged values relies on this order when it picks members 1 and 3.
    EXPECT_EQ(MemberNames(members), (std::vector<std::string>{"API_LIBNAME", "Height", "Finish", "Grid", "Tags"}));
    std::vector<IfcProperty_Hnd> grid = pset::MembersOf(AsIfcComplexProperty(members[3]));
    // The file groups the cells by column while the host keeps them by row: column "1" holds 1, 3,
    // 5 and column "2" holds 2, 4, 6.
    EXPECT_EQ(MemberNames(grid), (std::vector<std::string>{"1", "2"})); // two "Vector" columns of three
    ASSERT_EQ(pset::MembersOf(AsIfcComplexProperty(grid[1])).size(), 3u);
    EXPECT_EQ(pset::MembersOf(AsIfcComplexProperty(members[4])).size(), 4u); // four texts directly inside

    ElemTable fresh(1);
    // Only the type is set on the fresh record; the part and its values have to come from the
    // import.
    fresh.SetTypeId(kFirstRecord, hostkit::kElemObject);
    ASSERT_TRUE(pset::ImportExtendedProperties(object, fresh, kFirstRecord));
    double height = 0;
    ASSERT_TRUE(fresh.GetLibPartParamNumber(kFirstRecord, "Height", -1, &height));
    EXPECT_DOUBLE_EQ(height, 2.4);
    CXString finish;
    ASSERT_TRUE(fresh.GetLibPartParamText(kFirstRecord, "Finish", finish));
    EXPECT_STREQ(finish.GetText(), "oak");
    CXParamArray array;
    ASSERT_TRUE(fresh.GetLibPartParamArray(kFirstRecord, ParamIndex(fresh, "Grid"), array));
    ASSERT_EQ(array.Rows(), 3);
    ASSERT_EQ(array.Columns(), 2);
    EXPECT_DOUBLE_EQ(array.GetValue(0, 0), 1.0);
    // The last cell is index 2 * 2 + 1 = 5 in the row-wise order, hence 6. Mixing up rows and
    // columns on the way would show here.
    EXPECT_DOUBLE_EQ(array.GetValue(2, 1), 6.0);
    CXParamArray tags;
    ASSERT_TRUE(fresh.GetLibPartParamArray(kFirstRecord, ParamIndex(fresh, "Tags"), tags));
    ASSERT_EQ(tags.Rows(), 4);
    ASSERT_EQ(tags.Columns(), 1);
    ASSERT_NE(tags.GetText(3, 0), nullptr);
    EXPECT_STREQ(tags.GetText(3, 0)->GetText(), "d");
    ExpectValidFile("libparam.ifc");
}

TEST_F(LibPartParametersTest, APartMissingFromTheLibrariesSetsNothing) {
    SetExtendedOption(true);
    hostkit::HostGuid guid = AddShelf();
    ElemTable table(1);
    Load(table, hostkit::kElemObject, guid);
    ASSERT_TRUE(table.LoadMemo(kFirstRecord));
    IfcWallStandardCase_Hnd object = NewWall();
    pset::ExportExtendedProperties(target_, table, kFirstRecord, object);
    // Renamed after the export, so the model still names "Shelf" and no part answers to it. The
    // part is still in the library under its old index, which shows that the import goes by the
    // name.
    host().Library().Find(table.GetLibIndex(kFirstRecord))->name = "Renamed";
    ElemTable fresh(1);
    fresh.SetTypeId(kFirstRecord, hostkit::kElemObject);
    EXPECT_FALSE(pset::ImportExtendedProperties(object, fresh, kFirstRecord));
    EXPECT_EQ(fresh.GetLibPartParamCount(kFirstRecord), 0);
}

TEST_F(LibPartParametersTest, ANumberThatIsNotFiniteIsNotTaken) {
    SetExtendedOption(true);
    hostkit::HostGuid guid = AddShelf();
    ElemTable table(1);
    Load(table, hostkit::kElemObject, guid);
    ASSERT_TRUE(table.LoadMemo(kFirstRecord));
    IfcWallStandardCase_Hnd object = NewWall();
    ASSERT_TRUE(pset::ExportExtendedProperties(target_, table, kFirstRecord, object));
    // A damaged file: the stored height is NaN, one grid value infinite.
    std::vector<IfcProperty_Hnd> members = pset::MembersOf(LibParamOf(object));
    ASSERT_EQ(MemberNames(members)[1], "Height");
    AsIfcPropertySingleValue(members[1])
        .SetNominalValue(IfcValue(IfcNumericMeasure(std::numeric_limits<double>::quiet_NaN())));
    // Member 3 is "Grid"; the first value of its first column is cell (0, 0).
    IfcComplexProperty_Hnd column = AsIfcComplexProperty(pset::MembersOf(AsIfcComplexProperty(members[3]))[0]);
    AsIfcPropertySingleValue(pset::MembersOf(column)[0])
        .SetNominalValue(IfcValue(IfcNumericMeasure(std::numeric_limits<double>::infinity())));

    ElemTable fresh(1);
    fresh.SetTypeId(kFirstRecord, hostkit::kElemObject);
    ASSERT_TRUE(pset::ImportExtendedProperties(object, fresh, kFirstRecord));
    double height = 0;
    ASSERT_TRUE(fresh.GetLibPartParamNumber(kFirstRecord, "Height", -1, &height));
    // Only finiteness is required; the test does not fix which number stands in for the refused
    // one.
    EXPECT_TRUE(std::isfinite(height));
    CXParamArray array;
    ASSERT_TRUE(fresh.GetLibPartParamArray(kFirstRecord, ParamIndex(fresh, "Grid"), array));
    EXPECT_TRUE(std::isfinite(array.GetValue(0, 0)));
    // The cell below the damaged one keeps its value, so one bad number does not cost the whole
    // array.
    EXPECT_DOUBLE_EQ(array.GetValue(1, 0), 3.0);
}

// The option is not touched here, so the test depends on the fixture starting with it off.
TEST_F(LibPartParametersTest, WithTheOptionOffThereIsNoLibParam) {
    hostkit::HostGuid guid = AddShelf();
    ElemTable table(1);
    Load(table, hostkit::kElemObject, guid);
    IfcWallStandardCase_Hnd object = NewWall();
    pset::ExportExtendedProperties(target_, table, kFirstRecord, object);
    EXPECT_FALSE(LibParamOf(object).IsValid());
}

TEST_F(LibPartParametersTest, DigitsOfMemberNames) {
    struct Case {
        const char* text;
        // Digits are gathered across other characters, so "a1b2" gives 12. A text without digits
        // gives 0, and a number too large for 32 bits stops at 2147483647 instead of wrapping
        // round.
        int32_t value;
    } cases[] = {{"12", 12}, {"a1b2", 12}, {"none", 0}, {"", 0}, {"99999999999999", 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(pset::ParseDecimalDigits(c.text), c.value) << c.text;
}

} // namespace
