// Library parts of element records: lookup, creation with sections and parameters, special families, and the
// parameters of records.
#include "RecordsFixture.h"

#include "shell/CXParamArray.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "hostlayer/HostLayer.h"
#include "shell/LibPartSubtypeCache.h"
#include "shell/LibPartUnIdIndex.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace hostkit;
namespace fs = std::filesystem;

namespace {

class ElemLibPartTest : public RecordsTest {
protected:
    ElemLibPartTest() { SetCurrentStory(0, true); }
    // The index outlives a single lookup, so it is dropped with the test; the next test fills a
    // library of its own.
    ~ElemLibPartTest() override { FreeLibPartUnIdIndex(); }

    // Makes the folder on disk first and then a host location for it. The caller owns the location
    // and ends it with HostDisposeLocation.
    HostFileLocation* Folder(const fs::path& path) {
        fs::create_directories(path);
        return HostNewLocation(path.string().c_str());
    }
};

// Follows a part through its whole life: created in a record, given two sections and its
// parameters, saved, found by name, placed through a second table and read back from the host
// through a third. A section has to be ended before the next is started, and the parameters are
// allocated before they are defined and written before the save.
TEST_F(ElemLibPartTest, APartIsCreatedWithSectionsAndParametersSavedAndFoundAgain) {
    ElemTable table(1);
    ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemObject, false));
    HostFileLocation* folder = Folder(root / "DEFAULT_IFC_LIB");
    ASSERT_EQ(table.CreateLibPart(kFirstRecord, kLibObject, "Generated box", false, folder, nullptr), kOk);
    ASSERT_EQ(table.StartLibPart3DScript(kFirstRecord), kOk);
    ASSERT_EQ(WriteLibPartSectionText("BLOCK A, B, ZZYZX\n"), kOk);
    ASSERT_EQ(EndLibPartSection(), kOk);
    ASSERT_EQ(table.StartLibPartIfcSection(kFirstRecord), kOk);
    ASSERT_EQ(WriteLibPartSectionText("IfcBuildingElementProxy"), kOk);
    ASSERT_EQ(EndLibPartSection(), kOk);
    // Three slots take the indexes 0 to 2, which is why the definition at index 3 below answers
    // -1.
    ASSERT_EQ(table.AllocLibPartParams(kFirstRecord, 3), 0);
    ASSERT_EQ(table.SetLibPartParamDef(kFirstRecord, 0, "ZZYZX", 1, "Height", nullptr, 2.5, {true, false}), 0);
    ASSERT_EQ(table.SetLibPartParamDef(kFirstRecord, 1, "IFC_Name", kParamText, "Name", "Box", 0, {false, true}), 0);
    ASSERT_EQ(table.SetLibPartParamDef(kFirstRecord, 2, "yk_fill_mat", kParamMaterial, "Material", nullptr, 1),
              0);
    EXPECT_EQ(table.SetLibPartParamDef(kFirstRecord, 3, "X", 1, "", nullptr, 0), -1);
    ASSERT_EQ(table.WriteLibPartParams(kFirstRecord, 2.0, 0.5), kOk);
    ASSERT_EQ(table.SaveLibPart(kFirstRecord), kOk);
    // Saving clears the record's location. The folder passed to CreateLibPart is still the test's
    // own and is disposed of here.
    EXPECT_EQ(table.GetLibPartRef(kFirstRecord)->location, nullptr);
    HostDisposeLocation(folder);
    EXPECT_TRUE(fs::exists(root / "DEFAULT_IFC_LIB" / "Generated box.libpart"));

    // A found part has an index above 0, and 0 means none. The name alone is not enough: the same
    // name asked for a wall or a lamp finds nothing.
    int32_t index = FindLibPartForElemType(kElemObject, "Generated box");
    ASSERT_GT(index, 0);
    EXPECT_EQ(FindLibPartForElemType(kElemWall, "Generated box"), 0);
    EXPECT_EQ(FindLibPartForElemType(kElemLamp, "Generated box"), 0);

    ElemTable placed(1);
    ASSERT_TRUE(placed.SetElemType(kFirstRecord, kElemObject, false));
    ASSERT_TRUE(placed.SetLibPartByIndex(kFirstRecord, index));
    placed.SetLibIndex(kFirstRecord, index);
    char script[64];
    // The answer is the length of the text without its terminator: 17 characters and the line
    // break make 18.
    EXPECT_EQ(placed.ReadLibPartSectionByIndex(kFirstRecord, kElemObject, script, sizeof script), 18);
    EXPECT_STREQ(script, "BLOCK A, B, ZZYZX\n");
    char ifc[8];
    // The answer is the full length of the section, 23, even when the buffer is smaller. The 8
    // bytes here hold the first 7 characters and a terminator, so a caller can tell a cut text by
    // an answer not below the buffer size.
    EXPECT_EQ(placed.ReadLibPartIfcSection(kFirstRecord, kElemObject, ifc, sizeof ifc), 23);
    EXPECT_STREQ(ifc, "IfcBuil");
    EXPECT_EQ(placed.ReadLibPartIfcSection(kFirstRecord, kElemLamp, ifc, sizeof ifc), -1);
    double a = 0, b = 0, height = 0;
    ASSERT_TRUE(placed.GetLibPartSizes(kFirstRecord, &a, &b, &height));
    // The height comes from the parameter ZZYZX, defined above with the value 2.5.
    EXPECT_EQ(height, 2.5);
    CXString name;
    ASSERT_TRUE(placed.GetLibPartParamText(kFirstRecord, "IFC_Name", name));
    EXPECT_STREQ(name.GetText(), "Box");
    // This lookup tells upper from lower case, while SetLibPartParam below finds the same
    // parameter by its lower-case name.
    EXPECT_FALSE(placed.GetLibPartParamText(kFirstRecord, "ifc_name", name));

    // The placed object goes to the host with its parameters and comes back with them.
    ASSERT_TRUE(placed.SetLibPartParam(kFirstRecord, "ifc_name", 2, 0, "Crate"));
    ASSERT_EQ(placed.CreateElem(kFirstRecord, "1234567890123456789012", 5), kOk);
    ElemTable back(1);
    // The new table gets nothing but the GUID, so whatever it answers has been through the host.
    // The parameters lie in the memo, which is loaded after the element itself.
    back.SetGuid(kFirstRecord, *placed.GetGuid(kFirstRecord));
    ASSERT_TRUE(back.FetchElem(kFirstRecord));
    ASSERT_TRUE(back.LoadMemo(kFirstRecord));
    ASSERT_TRUE(back.GetLibPartParamText(kFirstRecord, "IFC_Name", name));
    EXPECT_STREQ(name.GetText(), "Crate");
    char partName[128];
    ASSERT_TRUE(back.GetLibPartName(kFirstRecord, partName, sizeof partName));
    EXPECT_STREQ(partName, "Generated box");
    CXPagedArray<CXString> names, values;
    CXPagedArray<int32_t> types;
    ASSERT_TRUE(back.ListLibPartParams(kFirstRecord, names, types, values));
    // A and B come ahead of the three defined parameters, which moves IFC_Name from definition
    // index 1 to list index 3.
    ASSERT_EQ(names.GetCount(), 5);
    EXPECT_STREQ(names.At(0).GetText(), "A");
    // The expected text is made by the same number formatting, so the check does not depend on how
    // many decimals it writes.
    EXPECT_STREQ(values.At(0).GetText(), CXString().AppendReal(2.0).GetText()); // A 1 x default A 2
    EXPECT_STREQ(values.At(1).GetText(), CXString().AppendReal(0.5).GetText());
    EXPECT_STREQ(names.At(3).GetText(), "IFC_Name");
}

TEST_F(ElemLibPartTest, CreatingAnExistingPartKeepsTheFolderAndAnswersMinusThree) {
    HostFileLocation* folder = Folder(root / "lib");
    ElemTable table(1);
    ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemObject, false));
    ASSERT_EQ(table.CreateLibPart(kFirstRecord, kLibObject, "Twice", false, folder, nullptr), kOk);
    ASSERT_EQ(table.AllocLibPartParams(kFirstRecord, 1), 0);
    ASSERT_EQ(table.WriteLibPartParams(kFirstRecord, 1, 1), kOk);
    // The first part has to be saved, so that the second creation meets an existing one.
    ASSERT_EQ(table.SaveLibPart(kFirstRecord), kOk);
    EXPECT_EQ(table.CreateLibPart(kFirstRecord, kLibObject, "Twice", false, folder, nullptr), -3);
    // Unlike after a save, the location stays in the record when creation answers -3. The record
    // still holds it, and ReleaseAll at the end lets it go.
    EXPECT_NE(table.GetLibPartRef(kFirstRecord)->location, nullptr);
    HostDisposeLocation(folder);
    table.ReleaseAll();
}

TEST_F(ElemLibPartTest, LongNamesKeepTheirTimeSuffixAndKindMismatchesAreWarned) {
    HostFileLocation* folder = Folder(root / "lib");
    ElemTable table(1);
    ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemDoor, false));
    // With 130 characters the name is too long to be kept whole. The name is shortened and not the
    // suffix: 123 characters remain, and the last of them is no longer an 'n'.
    std::string name(130, 'n');
    ASSERT_EQ(table.CreateLibPart(kFirstRecord, kLibObject, name.c_str(), true, folder, nullptr), kOk);
    CXString stored(table.GetLibPartRef(kFirstRecord)->name);
    EXPECT_EQ(stored.GetLength(), 123);
    EXPECT_NE(stored.GetText()[122], 'n');
    // The record is a door but the part is made as kLibObject. The mismatch is reported as a
    // warning and does not stop the creation, which answered kOk.
    EXPECT_NE(host().ReportText().find("Warning: "), std::string::npos);
    HostDisposeLocation(folder);
}

TEST_F(ElemLibPartTest, NamesOfMissingPartsAndShortNames) {
    char buffer[19];
    // "MissingLibraryPart" has 18 characters and needs 19 bytes with its terminator. A buffer of
    // 18 is refused rather than given a cut name.
    EXPECT_FALSE(GetLibPartNameOrMissing(kLibObject, 99, nullptr, buffer, 18));
    ASSERT_TRUE(GetLibPartNameOrMissing(kLibObject, 99, nullptr, buffer, 19));
    EXPECT_STREQ(buffer, "MissingLibraryPart");
    // A name passed in takes the place of the standard text when the part is missing; for an
    // existing part the part's own name is given.
    ASSERT_TRUE(GetLibPartNameOrMissing(kLibObject, 99, "Mine", buffer, 19));
    EXPECT_STREQ(buffer, "Mine");
    int32_t door = AddLibPart(kLibDoor, "DoHo");
    AddLibPart(kLibDoor, "DoHo2");
    // The whole name has to match: "DoHo2" does not stand in for "DoHo", and the beginning "DoH"
    // finds nothing.
    EXPECT_EQ(SearchLibPartByShortName(kLibDoor, "DoHo"), door);
    EXPECT_EQ(SearchLibPartByShortName(kLibDoor, "DoH"), 0);
    ASSERT_TRUE(GetLibPartNameOrMissing(kLibDoor, door, nullptr, buffer, 19));
    EXPECT_STREQ(buffer, "DoHo");
    CXString own, parent;
    // On failure the function still fills the texts, with the all-zero pair, so the answer and not
    // the text tells whether the part exists.
    EXPECT_FALSE(GetLibPartUnIDs(99, own, parent));
    EXPECT_STREQ(own.GetText(), "{00000000-0000-0000-0000-000000000000}-{00000000-0000-0000-0000-000000000000}");
    ASSERT_TRUE(GetLibPartUnIDs(door, own, parent));
    EXPECT_EQ(SearchLibPartByUnID(kLibDoor, own.GetText()), door);
}

// The chooser of a library folder starts in "IFC_LIB_OBJ" of the add-on data location, where the add-on keeps its
// library parts; beside the host program a user often may not write.
TEST_F(ElemLibPartTest, TheObjectLibraryFolderLiesInTheAddOnDataLocation) {
    char data[1024];
    // The expected folder is built from the host's own answer, so the test holds wherever the data
    // location lies.
    ASSERT_TRUE(HostGetSpecialLocationPath(kLocAddOnData, data, int32_t(sizeof data)));
    CXString folder;
    ASSERT_TRUE(GetIfcLibObjFolder(folder));
    EXPECT_EQ(fs::path(folder.GetText()), fs::path(data) / "IFC_LIB_OBJ");
    EXPECT_FALSE(fs::exists(fs::path(folder.GetText()))); // named, not made
}

// A run keeps the library's subtype answers (and the kinds learnt from them) until the add-on changes the
// library or the run ends: a part it saves may derive from what an earlier answer denied.
TEST_F(ElemLibPartTest, SubtypeAnswersLastAsLongAsTheLibraryTheyCameFrom) {
    const std::string family = "{18369A2B-7FFC-4AD2-8070-FE3DFB27E6B4}-{00000000-0000-0000-0000-000000000000}";
    AddLibPart(kLibObject, "Family", family);
    // Added without a parent, so the member does not derive from the family at first.
    // CheckLibPartSubtype answers 0 for a part that derives and another value for one that does
    // not.
    const int32_t member = AddLibPart(kLibObject, "Member");
    CXString own, parent;
    ASSERT_TRUE(GetLibPartUnIDs(member, own, parent));
    int32_t kind = 0;
    {
        // Answers are kept while this object lives; the closing brace of the block is the end of
        // the run.
        LibPartSubtypeCacheScope run;
        EXPECT_NE(CheckLibPartSubtype(own.GetText(), family.c_str()), 0);
        StoreCachedLibPartKind(own.GetText(), 29);
        ASSERT_TRUE(FindCachedLibPartKind(own.GetText(), &kind));
        EXPECT_EQ(kind, 29);
        // Changed in the host behind the add-on's back, within one run: the answer kept is the answer given.
        host().Library().Find(member)->parentUnId = family;
        EXPECT_NE(CheckLibPartSubtype(own.GetText(), family.c_str()), 0);

        // The add-on makes and saves a part: every answer is asked again.
        ElemTable table(1);
        ASSERT_TRUE(table.SetElemType(kFirstRecord, kElemObject, false));
        HostFileLocation* folder = Folder(root / "DEFAULT_IFC_LIB");
        ASSERT_EQ(table.CreateLibPart(kFirstRecord, kLibObject, "Generated", false, folder, nullptr), kOk);
        ASSERT_EQ(table.SaveLibPart(kFirstRecord), kOk);
        HostDisposeLocation(folder);
        // The answer turns to 0 because the parent set in the host above is now seen. The stored
        // kind is dropped with the kept answers, as it may rest on one of them.
        EXPECT_EQ(CheckLibPartSubtype(own.GetText(), family.c_str()), 0);
        EXPECT_FALSE(FindCachedLibPartKind(own.GetText(), &kind));
        // Stored once more, so that the check after the block has something that the end of the
        // run must remove.
        StoreCachedLibPartKind(own.GetText(), 29);
    }
    // After the run nothing is kept.
    EXPECT_FALSE(FindCachedLibPartKind(own.GetText(), &kind));
    // The last answer within the run was 0. With the parent removed, a kept answer would still say
    // 0, so another value proves that the library was asked.
    host().Library().Find(member)->parentUnId.clear();
    EXPECT_NE(CheckLibPartSubtype(own.GetText(), family.c_str()), 0);
}

TEST_F(ElemLibPartTest, SpecialObjectFamiliesSetTheVariation) {
    const std::string family1 = "{18369A2B-7FFC-4AD2-8070-FE3DFB27E6B4}-{00000000-0000-0000-0000-000000000000}";
    const std::string family2 = "{BFE5CCAD-BE4C-4B6D-9B9D-8162611C691A}-{00000000-0000-0000-0000-000000000000}";
    // The order of these calls matters: Family 1 and Family 2 are reached further down as Find(1)
    // and Find(2).
    AddLibPart(kLibObject, "Family 1", family1);
    AddLibPart(kLibObject, "Family 2", family2, family1);
    AddLibPart(kLibObject, "Only two", "", family2);
    host::LibPart plain;
    AddLibPart(kLibObject, "Plain");
    // Has the first GUID of family 2 and a different second one, the revision. The subtype check
    // below must accept it all the same.
    const std::string staleRevision = "{BFE5CCAD-BE4C-4B6D-9B9D-8162611C691A}-{11111111-0000-0000-0000-000000000000}";

    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemObject);
    ASSERT_TRUE(table.SetSpecialObjectType(kFirstRecord, "Only two"));
    // "Only two" derives from family 2, which derives from family 1: the first family decides.
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->header.variation, 0);
    table.SetTypeId(kFirstRecord, kElemObject);
    ASSERT_TRUE(table.SetSpecialObjectType(kFirstRecord, "Family 2"));
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->header.variation, 0);
    EXPECT_FALSE(table.SetSpecialObjectType(kFirstRecord, "Nothing"));

    // Without the family-1 root the second family is found, also through a stored older revision.
    host().Library().Find(1)->unId = "{99999999-0000-0000-0000-000000000000}-{00000000-0000-0000-0000-000000000000}";
    // Both links to family 1 have to go: its own ID is changed above, and here family 2 loses its
    // parent. "Only two" then reaches family 2 alone.
    host().Library().Find(2)->parentUnId.clear();
    table.SetTypeId(kFirstRecord, kElemObject);
    ASSERT_TRUE(table.SetSpecialObjectType(kFirstRecord, "Only two"));
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->header.variation, MakeCode("LBW2"));
    CXString own, parent;
    ASSERT_TRUE(table.GetLibPartUnIDs(kFirstRecord, own, parent));
    EXPECT_EQ(CheckLibPartSubtype(own.GetText(), staleRevision.c_str()), 0);
    EXPECT_TRUE(table.CheckObjectSubtype(kFirstRecord, family2.c_str()));
    table.SetTypeId(kFirstRecord, kElemObject);
    // A part outside both families is still accepted, with variation 0. The answer therefore tells
    // that the part was found, not that it belongs to a family, and 0 stands both for the first
    // family and for none.
    ASSERT_TRUE(table.SetSpecialObjectType(kFirstRecord, "Plain"));
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->header.variation, 0);
    EXPECT_EQ(table.GetDesc(kFirstRecord)->object.mirrorValid, 1);
}

// Sets up records directly from stored parameters, without a part in the library, so that the
// parameter calls can be tested by themselves.
class ElemParamTest : public ElemLibPartTest {
protected:
    // An object record with its own parameter list.
    void MakeObject(ElemTable& table, int32_t type, std::vector<host::StoredParam> params) {
        // Releasing comes before clearing: the record must still know its handles when they are
        // freed, and a test may call this several times on one table.
        table.ReleaseRecord(kFirstRecord);
        table.ClearRecord(kFirstRecord);
        table.SetTypeId(kFirstRecord, type);
        ASSERT_EQ(table.AllocLibPartParams(kFirstRecord, int32_t(params.size())), 0);
        if (params.empty())
            return;
        // The memo is a handle, a pointer to the pointer to the items, and is read after the
        // allocation, which sets it. An empty list has returned before this point, so nothing is
        // dereferenced for it.
        auto* items = reinterpret_cast<HostLibPartParam*>(*table.GetRecord(kFirstRecord)->memo[kMemoParams]);
        for (size_t k = 0; k < params.size(); ++k)
            params[k].ItemInto(items[k]);
    }
};

TEST_F(ElemParamTest, SizesAndTheSizeParameters) {
    ElemTable table(1);
    MakeObject(table, kElemObject, {Param("Width", 1, 1.0)});
    // Size A is a field of the element and not an item of the parameter list, so the list made
    // above has no entry for it.
    table.GetHostElem(kFirstRecord)->object.a = 2.0;
    double a = 0, b = 0, height = 0;
    ASSERT_TRUE(table.GetLibPartSizes(kFirstRecord, &a, &b, &height));
    EXPECT_EQ(a, 2.0);
    EXPECT_EQ(height, 1.0);
    MakeObject(table, kElemLamp, {});
    // The lamp has an empty list, yet setting "A" succeeds because the value goes to the element's
    // own field.
    EXPECT_TRUE(table.SetLibPartParam(kFirstRecord, "A", 1, 3.5, nullptr));
    EXPECT_EQ(table.GetHostElem(kFirstRecord)->object.a, 3.5);
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kElemWall);
    // For a wall the size name is accepted as well, although the wall has no sizes to read back;
    // another name is refused.
    EXPECT_TRUE(table.SetLibPartParam(kFirstRecord, "A", 1, 3.5, nullptr));
    EXPECT_FALSE(table.GetLibPartSizes(kFirstRecord, &a, &b, &height));
    EXPECT_FALSE(table.SetLibPartParam(kFirstRecord, "Other", 1, 3.5, nullptr));
}

TEST_F(ElemParamTest, TheIfcPrefixedItemIsTakenWhenItComesFirst) {
    ElemTable table(1);
    MakeObject(table, kElemObject, {Param("IFC_Depth", 2, 0), Param("Depth", 2, 0), Param("Label", kParamText, 0)});
    // "Depth" also matches "IFC_Depth", which stands first in the list and takes the 0.7. The
    // plain item behind it keeps 0, as the two reads below show.
    ASSERT_TRUE(table.SetLibPartParamReal(kFirstRecord, "Depth", 0.7));
    double value = 0;
    ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "IFC_DEPTH", 0, &value));
    EXPECT_EQ(value, 0.7);
    ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "DEPTH", 0, &value));
    EXPECT_EQ(value, 0.0);
    // A text parameter does not take a number; the same item takes "Tag" through the text call.
    EXPECT_FALSE(table.SetLibPartParamReal(kFirstRecord, "Label", 1.0));
    ASSERT_TRUE(table.SetIfcTextParam(kFirstRecord, "Label", "Tag"));
    char text[16];
    ASSERT_TRUE(table.GetLibPartParamTextAt(kFirstRecord, "LABEL", 0, text, sizeof text));
    EXPECT_STREQ(text, "Tag");
    // The list has no item for the name or the description, so there is nothing to set.
    EXPECT_FALSE(table.SetIfcNameParams(kFirstRecord, "n", "d"));
}

// The lookups compare parameter names as the host compares texts: letter case counts for the exact ones only,
// and only the letters a to z fold; non-ASCII bytes and the punctuation beside the letters stand as they are. A
// name filling its whole field has no terminator.
TEST_F(ElemParamTest, ParameterNamesCompareByTheHostsCaseRule) {
    // 5 and 27 characters make 32, which fills the name field to its last byte. The cases with 33
    // and 31 characters check that a lookup neither stops at the field's end and calls a longer
    // name equal, nor takes a shorter one for the whole.
    const std::string full = "Wide_" + std::string(27, 'w');
    const std::string fullUpper = "WIDE_" + std::string(27, 'W');
    struct Case {
        std::string stored, wanted;
        bool sameIgnoringCase, sameExactly;
    };
    const Case cases[] = {
        {"IFC2x2AName", "ifc2x2aname", true, false},
        {"IFC2x2AName", "IFC2x2AName", true, true},
        {"Width", "Widt", false, false},
        {"Widt", "Width", false, false},
        {"a@", "A`", false, false}, // '@' and '`' differ in the case bit, yet are no letters
        {"x[z", "X{Z", false, false},
        {"gr\xC3\xB6\xC3\x9F" "e", "GR\xC3\xB6\xC3\x9F" "E", true, false},  // UTF-8 bytes unchanged
        {"gr\xC3\xB6\xC3\x9F" "e", "GR\xC3\x96\xC3\x9F" "E", false, false}, // o umlaut against O umlaut
        {"\xE9t\xE9", "\xC9T\xC9", false, false},                                // Latin-1 e acute, E acute
        {"\xE9t\xE9", "\xE9T\xE9", true, false},
        {full, fullUpper, true, false},
        {full, full, true, true},
        {full, full + "w", false, false},
        {full, full.substr(0, 31), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored + " / " + c.wanted);
        // The table is first held against the host's own comparison, so the lookups are measured
        // by the host's rule and not by an assumption of this test.
        ASSERT_EQ(c.sameIgnoringCase, HostCompareTexts(c.stored.c_str(), c.wanted.c_str(), false) == 0);
        ASSERT_EQ(c.sameExactly, HostCompareTexts(c.stored.c_str(), c.wanted.c_str(), true) == 0);
        host::StoredParam param = Param("", 2, 1.0); // a length
        param.Edit([&](HostLibPartParam& item) {
            // The field is zeroed and then filled without a terminator of its own: shorter names
            // end at a zero, while the 32-character name runs up to the description, which starts
            // with a 'w' to show a read that goes too far.
            std::memset(item.name, 0, sizeof item.name);
            std::memcpy(item.name, c.stored.data(), std::min(c.stored.size(), sizeof item.name));
            item.description[0] = u'w'; // the bytes after a full name are no part of it
        });
        ElemTable table(1);
        MakeObject(table, kElemObject, {param});
        // Setting and reading a number ignore case, so 2.0 arrives for "ifc2x2aname". For a name
        // that does not match, both calls refuse and the number keeps its 0.
        EXPECT_EQ(table.SetLibPartParam(kFirstRecord, c.wanted.c_str(), 1, 2.0, nullptr), c.sameIgnoringCase);
        double number = 0;
        EXPECT_EQ(table.GetLibPartParamNumber(kFirstRecord, c.wanted.c_str(), 0, &number), c.sameIgnoringCase);
        EXPECT_EQ(number, c.sameIgnoringCase ? 2.0 : 0.0);
        // SetLibPartParamReal and GetLibPartParamText compare exactly, so "ifc2x2aname" does not
        // find "IFC2x2AName" here, though the two calls above did.
        EXPECT_EQ(table.SetLibPartParamReal(kFirstRecord, c.wanted.c_str(), 3.0), c.sameExactly);
        CXString text;
        EXPECT_EQ(table.GetLibPartParamText(kFirstRecord, c.wanted.c_str(), text), c.sameExactly);
    }
}

TEST_F(ElemParamTest, TextArraysAreSizedForUtf16) {
    ElemTable table(1);
    host::StoredParam array = Param("Labels", kParamText, 0);
    array.Edit([](hostkit::HostLibPartParam& item) { item.arrayFlag = 2; });
    MakeObject(table, kElemObject, {array});
    CXParamArray texts;
    // One row of three columns. The third text is never set and still counts as an empty one with
    // its terminator.
    texts.Set("labels", true, 1, 3);
    texts.SetText(0, 0, "x");
    texts.SetText(0, 1, "yz");
    // "x" takes 2, "yz" takes 3 and the empty text 1, terminators included: 6 in all.
    EXPECT_EQ(texts.GetTextBytes(), 2 + 3 + 1);
    ASSERT_TRUE(table.SetLibPartParamArray(kFirstRecord, texts));
    const HostLibPartParam& item = reinterpret_cast<HostLibPartParam*>(*table.GetRecord(kFirstRecord)->memo[kMemoParams])[0];
    // Two bytes a character: the UTF-16 texts and their terminators fit.
    EXPECT_EQ(MemHandle::GetSize(item.array), (2 + 3 + 1) * 2);
    // The length 6 is given on both sides because the texts are separated by zeros, at which a
    // plain string would end after "x".
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(*item.array), 6), std::u16string(u"x\0yz\0\0", 6));
    CXParamArray back;
    ASSERT_TRUE(table.GetLibPartParamArray(kFirstRecord, 0, back));
    EXPECT_EQ(back.Columns(), 3);
    EXPECT_STREQ(back.GetText(0, 1)->GetText(), "yz");

    host::StoredParam numbers = Param("Steps", 2, 0);
    numbers.Edit([](hostkit::HostLibPartParam& item) { item.arrayFlag = 2; });
    MakeObject(table, kElemObject, {numbers});
    CXParamArray values;
    // Two rows and two columns, so the rows are 0 and 1 and a value for row 2 is refused.
    values.Set("STEPS", false, 2, 2);
    values.SetValue(1, 0, 4.5);
    EXPECT_FALSE(values.SetValue(2, 0, 1.0));
    ASSERT_TRUE(table.SetLibPartParamArray(kFirstRecord, values));
    double v = 0;
    // Values lie row by row: row 1, column 0 is at 1 x 2 + 0 = 2. Index 1 is therefore still 0,
    // and the export call below finds 4.5 at index 2 among 4 values.
    ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "STEPS", 1, &v));
    EXPECT_EQ(v, 0.0);
    char name[32];
    int32_t kind = -1, count = 0;
    ASSERT_TRUE(table.GetLibPartParamForExport(kFirstRecord, 0, 2, &count, name, &kind, &v, nullptr, nullptr));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(v, 4.5);
    // An array set up for texts takes no numbers.
    EXPECT_FALSE(texts.SetValue(0, 0, 1.0));
    // The arrays have handles of their own beside the parameter list. A live count of 0 shows that
    // releasing the record frees both, as MakeObject did for the text array before.
    table.ReleaseAll();
    EXPECT_EQ(host().LiveHandleCount(), 0);
}

TEST_F(ElemParamTest, NewParametersReplaceTheOldHandle) {
    ElemTable table(1);
    MakeObject(table, kElemObject, {Param("One", 1, 1.0), Param("Two", 1, 2.0)});
    // Allocating again does not extend the list: the three new items are blank, and "One" and
    // "Two" are gone.
    ASSERT_EQ(table.AllocLibPartParams(kFirstRecord, 3), 0);
    EXPECT_EQ(table.GetLibPartParamCount(kFirstRecord), 3);
    // Starts as "x", so that the empty name below proves the call wrote to it.
    char name[32] = "x";
    int32_t kind = -1;
    ASSERT_TRUE(table.GetLibPartParam(kFirstRecord, 0, name, &kind, nullptr, nullptr, nullptr));
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(table.GetLibPartParam(kFirstRecord, 3, name, &kind, nullptr, nullptr, nullptr));
    table.ReleaseAll();
    // The handle of the first two parameters would still be counted here if the second allocation
    // had merely overwritten it.
    EXPECT_EQ(host().LiveHandleCount(), 0);
}

} // namespace
