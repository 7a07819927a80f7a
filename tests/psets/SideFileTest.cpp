// The side file of imported property sets and groups: the text the writer produces, the reader's index and
// set and group readers, escaped values that cannot move a set to another element, the hexadecimal GlobalId
// codec, the tokenizer's limits, the file kept beside the project, and the groups an export makes again.
#include "ConfigFixture.h"

#include "binding/IfcBinding.h"
#include "binding/IfcGuidRegistry.h"
#include "foundation/Guid.h"
#include "shell/RecordUtilities.h"
#include "support/HostedAddOn.h"

#include <string>

namespace {

// The number fills the first four bytes and 0x5A the last one, so equal numbers give equal guids,
// different numbers give different ones, and even GuidOf(0) is not all zero. Byte 15 is written
// directly, so the host type must be at least 16 bytes long.
hostkit::HostGuid GuidOf(uint32_t n) {
    hostkit::HostGuid guid{};
    std::memcpy(&guid, &n, sizeof n);
    reinterpret_cast<unsigned char*>(&guid)[15] = 0x5A;
    return guid;
}

// The text is copied out of the local buffer on return, so callers may keep it. The tests compare
// guids through this text.
std::string PlainGuid(const hostkit::HostGuid& guid) {
    char text[40];
    FormatGuidPlain(guid, text);
    return text;
}

// Gives each test a named project in its own folder, with the side file's state started afresh. A
// test builds property sets in the model, records them, writes them out, and then reads them back
// through SetsOf, which goes through the loader and not through the recorded handles.
class SideFileTest : public ConfigModelTest {
protected:
    // The base class runs first because root_ and the host are used right after it. The host must
    // know the project path before the two commands run, since the side file's place follows from
    // that path. Command 0 followed by command 1 is the same close-and-open pair that the
    // reopening test sends.
    void SetUp() override {
        ConfigModelTest::SetUp();
        projectFile_ = root_ / "projects" / "house.json";
        std::filesystem::create_directories(projectFile_.parent_path());
        host().SetProjectFile(projectFile_);
        PsetXmlFileCommand(0, 0);
        PsetXmlFileCommand(1, 0);
    }

    // Properties keep the order of the list, which the tests rely on when they read names and
    // values back by position. Each call draws a new GlobalId, so a test that needs the id has to
    // take it from the returned handle.
    IfcPropertySet_Hnd MakeSet(const char* name, std::initializer_list<std::pair<const char*, IfcValue>> values) {
        IfcTypedAggregate<IfcProperty_Hnd> properties(true);
        for (const auto& v : values)
            properties.AddHandle(CreateIfcPropertySingleValue(*file_, IfcIdentifier(v.first), IfcText(), v.second,
                                                              IfcUnit()));
        return CreateIfcPropertySet(*file_, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                    context_.ownerHistory, IfcLabel(name), IfcText(), properties);
    }

    // The sets the side file holds for an element, after the export-run loader read it back.
    CXPagedArray<SideFileSetRead> SetsOf(int32_t type, const hostkit::HostGuid& guid) {
        CXPagedArray<SideFileSetRead> sets;
        // EXPECT is used because the ASSERT macros only work in functions that return void. After
        // a failed load the reading still goes on, and the failure is reported with the test.
        EXPECT_TRUE(LoadPsetAndGroupsXml());
        ReadSideFileSetsOf(type, guid, sets);
        return sets;
    }

    // Same folder and stem as the project with the extension replaced, so house.json gives
    // house.xml.
    std::filesystem::path SideFilePath() const { return root_ / "projects" / "house.xml"; }

    std::filesystem::path projectFile_;
};

TEST_F(SideFileTest, RecordedSetsAreWrittenBesideTheProjectAndReadBack) {
    // One value of each sort the writer treats differently: a measure, a plain real, a boolean, an
    // integer, a text and a label. The text is the one that is written without a value.
    IfcPropertySet_Hnd set = MakeSet("Pset_Imported", {{"Pressure", IfcValue(IfcPressureMeasure(101.5))},
                                                       {"Plain", IfcValue(IfcReal(2.5))},
                                                       {"Closed", IfcValue(IfcBoolean(false))},
                                                       {"Count", IfcValue(IfcInteger(3))},
                                                       {"Note", IfcValue(IfcText("not kept"))},
                                                       {"Finish", IfcValue(IfcLabel("Oak"))}});
    hostkit::HostGuid element = GuidOf(7);
    RecordImportedPset(set, 6, element);
    WritePsetAndGroupsXml();
    FreePsetGlobals();

    std::string text = ReadText(SideFilePath());
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // header as a prefix and not just its presence somewhere.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n\n  <Ifc_Pset_And_Groups>\n", 0), 0u) << text;
    EXPECT_NE(text.find("IfcPressureMeasure=\"101.500000000000000\" />"), std::string::npos) << text;
    // The doubled prefix is the word the side file uses for a plain IfcReal, and the reader hands
    // back the same word below. Changing it on one side only would break files already written.
    EXPECT_NE(text.find("IfcIfcReal=\"2.500000000000000\""), std::string::npos);
    EXPECT_NE(text.find("IfcBoolean=\"False\""), std::string::npos);
    EXPECT_NE(text.find("QV_TYPE=\"6\" QV_GUID=\"" + PlainGuid(element) + "\" >"), std::string::npos);
    // The id is copied before the encoding because HexEncode rewrites its argument in place, and
    // the unencoded text is needed again for the comparison after reading.
    std::string encoded(set.GetGlobalId().GetText());
    CXString hex(encoded.c_str());
    ASSERT_TRUE(HexEncode(hex));
    EXPECT_NE(text.find(std::string("IfcGloballyUniqueId=\"") + hex.GetText() + "\""), std::string::npos);
    EXPECT_NE(text.find("\n  </Ifc_Pset_And_Groups>\n"), std::string::npos);

    CXPagedArray<SideFileSetRead> sets = SetsOf(6, element);
    ASSERT_EQ(sets.GetCount(), 1);
    const SideFileSetRead& read = sets.At(0);
    EXPECT_STREQ(read.setName.GetText(), "Pset_Imported");
    EXPECT_STREQ(read.globalId.GetText(), encoded.c_str());
    // The text value has no value attribute and contributes nothing.
    const char* names[] = {"Pressure", "Plain", "Closed", "Count", "Finish"};
    const char* words[] = {"IfcPressureMeasure", "IfcIfcReal", "IfcBoolean", "IfcInteger", "IfcLabel"};
    const char* values[] = {"101.500000000000000", "2.500000000000000", "False", "3", "Oak"};
    // Six properties were recorded and five come back. The count is asserted, not merely expected,
    // because the loop then indexes the three parallel arrays up to 4.
    ASSERT_EQ(read.names.GetCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(read.names.At(i).GetText(), names[i]);
        EXPECT_STREQ(read.words.At(i).GetText(), words[i]);
        EXPECT_STREQ(read.values.At(i).GetText(), values[i]);
    }
    // A neighbouring guid of the same type finds nothing, so the lookup goes by the guid and not
    // by the element type alone.
    EXPECT_EQ(SetsOf(6, GuidOf(8)).GetCount(), 0);
}

TEST_F(SideFileTest, ValuesWithQuotesAndAttributeTextStayWithTheirElement) {
    hostkit::HostGuid owner = GuidOf(1), stranger = GuidOf(2);
    // The value closes its own quote and goes on with a type and guid that belong to another
    // element. Written without escaping, it would read as a second QV_TYPE and QV_GUID on the line
    // and could move the set to type 5 and the stranger.
    std::string sneaky = "x\" QV_TYPE=\"5\" QV_GUID=\"" + PlainGuid(stranger) + "\" y=\"<&>'";
    // The first property is named like the set entity itself, so a reader that looks for that word
    // anywhere in the line could take the property for a set. The second has line breaks in name
    // and value, which would split the entry for a reader that works line by line.
    IfcPropertySet_Hnd set = MakeSet("Doors \"A\" & <B>", {{"IfcPropertySet", IfcValue(IfcLabel(sneaky.c_str()))},
                                                          {"Multi\nline", IfcValue(IfcLabel("a\r\nb"))}});
    RecordImportedPset(set, 6, owner);
    WritePsetAndGroupsXml();
    FreePsetGlobals();
    ASSERT_TRUE(LoadPsetAndGroupsXml());
    CXInOutXML* side = GetPsetXmlIo();
    ASSERT_NE(side, nullptr);
    // One index entry, still under type 6 and the owner, shows that the text inside the value
    // started no set of its own.
    ASSERT_EQ(side->sets.GetCount(), 1);
    EXPECT_EQ(side->sets.At(0).elemType, 6);
    EXPECT_EQ(PlainGuid(side->sets.At(0).guid), PlainGuid(owner));
    EXPECT_EQ(SetsOf(5, stranger).GetCount(), 0);
    CXPagedArray<SideFileSetRead> sets = SetsOf(6, owner);
    ASSERT_EQ(sets.GetCount(), 1);
    EXPECT_STREQ(sets.At(0).setName.GetText(), "Doors \"A\" & <B>");
    ASSERT_EQ(sets.At(0).values.GetCount(), 2);
    EXPECT_STREQ(sets.At(0).names.At(0).GetText(), "IfcPropertySet");
    EXPECT_EQ(std::string(sets.At(0).values.At(0).GetText()), sneaky);
    EXPECT_STREQ(sets.At(0).names.At(1).GetText(), "Multi\nline");
    EXPECT_STREQ(sets.At(0).values.At(1).GetText(), "a\r\nb");
}

TEST_F(SideFileTest, SideFileFollowsTheProjectAcrossReopeningAndSavingAs) {
    RecordImportedPset(MakeSet("Pset_Kept", {{"A", IfcValue(IfcLabel("1"))}}), 6, GuidOf(3));
    WritePsetAndGroupsXml();
    FreePsetGlobals();
    ASSERT_TRUE(std::filesystem::exists(SideFilePath()));
    // Kept as the reference text for the comparisons after the project is saved under another
    // name.
    std::string written = ReadText(SideFilePath());

    // The project closes and opens again: the side file is read from beside it.
    PsetXmlFileCommand(0, 0);
    PsetXmlFileCommand(1, 0);
    EXPECT_EQ(SetsOf(6, GuidOf(3)).GetCount(), 1);
    // An export run's end starts a fresh object that still knows the file.
    ReleasePsetXmlIo();
    EXPECT_EQ(SetsOf(6, GuidOf(3)).GetCount(), 1);

    // Saved under another name, the side file goes with it.
    std::filesystem::path renamed = root_ / "projects" / "copy.pln";
    host().SetProjectFile(renamed);
    // The host already reports the new path when command 2 arrives, so the target name comes from
    // there. copy.pln gives copy.xml, and house.xml stays as it was.
    PsetXmlFileCommand(2, 0);
    EXPECT_EQ(ReadText(root_ / "projects" / "copy.xml"), written);
    EXPECT_EQ(ReadText(SideFilePath()), written);

    // An import into an untitled project keeps its records in memory; its first save writes them beside it.
    host().SetProjectFile("");
    PsetXmlFileCommand(0, 0);
    PsetXmlFileCommand(1, 0);
    RecordImportedPset(MakeSet("Pset_New", {{"A", IfcValue(IfcLabel("1"))}}), 6, GuidOf(4));
    WritePsetAndGroupsXml();
    FreePsetGlobals();
    EXPECT_EQ(SetsOf(6, GuidOf(4)).GetCount(), 1);
    // The records have to outlast this release, because the first save below still writes Pset_New
    // from them.
    ReleasePsetXmlIo();
    std::filesystem::path first = root_ / "projects" / "first.pln";
    host().SetProjectFile(first);
    PsetXmlFileCommand(2, 0);
    EXPECT_NE(ReadText(root_ / "projects" / "first.xml").find("Pset_New"), std::string::npos);
    EXPECT_EQ(SetsOf(6, GuidOf(4)).GetCount(), 1);
    // The earlier project's file is unchanged, so the records of the untitled project did not end
    // up in it.
    EXPECT_EQ(ReadText(root_ / "projects" / "copy.xml"), written);
}

TEST_F(SideFileTest, GroupsComeBackAsGroupsOfTheExportedObjects) {
    hostkit::HostGuid member = GuidOf(9);
    IfcGroup_Hnd group = CreateIfcGroup(*file_, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                        context_.ownerHistory, IfcLabel("Wing \"East\""), IfcText(),
                                        IfcLabel("Zone group"));
    // Copied to a string because the group instance is deleted before the id is compared.
    std::string groupId = group.GetGlobalId().GetText();
    CXPagedArray<SideFileGroupMember> members;
    members.Push(SideFileGroupMember{1, member});
    members.Push(SideFileGroupMember{6, GuidOf(10)}); // not exported: contributes nothing
    RecordImportedGroup(group, members);
    // A group without purpose keeps its members too.
    IfcGroup_Hnd plain = CreateIfcGroup(*file_, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                        context_.ownerHistory, IfcLabel("Plain"), IfcText(), IfcLabel());
    RecordImportedGroup(plain, members);
    WritePsetAndGroupsXml();
    FreePsetGlobals();
    // Both instances leave the model here, so the two groups counted after the export can only be
    // ones that the export made from the side file.
    group.DeleteInstance();
    plain.DeleteInstance();

    TheGuidRegistry().ClearAll();
    // Only the first member's guid is tied to an instance, the wall. GuidOf(10) has no entry,
    // which makes it the member that was not exported.
    TheGuidRegistry().AddToTable(member, 1, building_.wall);
    ASSERT_TRUE(LoadPsetAndGroupsXml());
    CXInOutXML* side = GetPsetXmlIo();
    ASSERT_EQ(side->groups.GetCount(), 2);
    PsetXmlReader reader(side->text, &side->measures);
    SideFileGroupRead read, readPlain;
    // Entry 1 is read before entry 0 through the same reader, so ReadGroup must find its place
    // from the index entry and not from where the last read stopped.
    ASSERT_TRUE(reader.ReadGroup(side->groups.At(1), readPlain));
    EXPECT_EQ(readPlain.members.GetCount(), 2);
    EXPECT_STREQ(readPlain.purpose.GetText(), "");
    ASSERT_TRUE(reader.ReadGroup(side->groups.At(0), read));
    EXPECT_STREQ(read.purpose.GetText(), "Zone group");
    EXPECT_STREQ(read.name.GetText(), "Wing \"East\"");
    EXPECT_STREQ(read.globalId.GetText(), groupId.c_str());
    // Reading returns both members, although one has no exported object. The dropping happens
    // later, in the export, where the same group ends up with one related object.
    EXPECT_EQ(read.members.GetCount(), 2);

    ASSERT_TRUE(ExportPsetsFromXml(context_));
    IfcTypedAggregate<IfcGroup_Hnd> groups;
    GetAllIfcGroup(*file_, groups);
    ASSERT_EQ(groups.GetMemberCount(), 2);
    IfcGroup_Hnd made = groups.GetAt(0);
    // The order in which the model lists the groups is not relied on; the GlobalId decides which
    // of the two is the one with the purpose.
    if (std::string(made.GetGlobalId().GetText()) != groupId)
        made = groups.GetAt(1);
    EXPECT_STREQ(made.GetGlobalId().GetText(), groupId.c_str());
    IfcRelAssignsToGroup_Hnd assigns = made.GetIsGroupedBy();
    ASSERT_TRUE(assigns.IsValid());
    EXPECT_EQ(assigns.GetRelatedObjects().GetMemberCount(), 1);
    // The registry is shared by the whole program, so the wall's entry is removed before another
    // test can meet it.
    TheGuidRegistry().ClearAll();
    EXPECT_EQ(WriteAndCheck(root_ / "groups.ifc"), 0);
}

TEST(SideFileCodec, HexGlobalIds) {
    CXString text("0aZ$_");
    ASSERT_TRUE(HexEncode(text));
    // Each character becomes two upper-case hexadecimal digits in place: '0' is 30, 'a' is 61, 'Z'
    // is 5A, '$' is 24 and '_' is 5F.
    EXPECT_STREQ(text.GetText(), "30615A245F");
    ASSERT_TRUE(HexDecode(text));
    EXPECT_STREQ(text.GetText(), "0aZ$_");
    // The pair "6a" gives 6 * 16 + 0 = 0x60, and "41" gives 0x41, which is 'A'. The digit is not
    // rejected, so the result still has both characters.
    CXString lower("6a41");
    HexDecode(lower);
    EXPECT_EQ(lower.CharAt(0), char(0x60)); // a lower-case digit counts 0
    EXPECT_EQ(lower.CharAt(1), 'A');
    EXPECT_EQ(HexDigitValue('f'), 0);
    CXString tooLong(std::string(128, 'x').c_str());
    // A text of 128 characters is refused and keeps its length, where an encoding would have made
    // 256 digits.
    EXPECT_FALSE(HexEncode(tooLong));
    EXPECT_EQ(tooLong.GetLength(), 128);
}

TEST(SideFileCodec, EscapesRoundTrip) {
    // The third text already contains an escape, so it only survives if the ampersand itself is
    // escaped. The empty string must come back empty.
    const char* texts[] = {"plain", "a\"b", "<tag attr='v'>&amp;", "line\nbreak\r", ""};
    for (const char* t : texts) {
        CXString escaped = EscapeAttribute(t);
        EXPECT_EQ(std::string(escaped.GetText()).find('"'), std::string::npos);
        EXPECT_STREQ(UnescapeAttribute(escaped.GetText()).GetText(), t);
    }
    // Decimal 65 is 'A' and hexadecimal 42 is 'B'. An unknown name and a number out of range stay
    // in the text as they were written.
    EXPECT_STREQ(UnescapeAttribute("&#65;&#x42;&bogus;&#99999;").GetText(), "AB&bogus;&#99999;");
}

TEST(SideFileReader, TokensAndTheirLimits) {
    HostedAddOn addOn; // the memory text lives in host memory
    CXMDFile file;
    file.SetOpen(true);
    std::string longToken(199, 'q');
    // Covers spaces around the equals sign, an escaped quote inside a quoted value, and "a1",
    // which splits into a letter token and a digit token.
    std::string text = "  <Name = \"va&quot;lue\" a1 " + longToken + "\n";
    file.Write(text.c_str());
    // Writing leaves the position at the end of the text, so the reader would find no line without
    // going back to the start.
    file.Seek(0);
    CXMDFileXML xml(&file);
    PsetXmlReader reader(xml);
    ASSERT_TRUE(reader.ReadLine());
    int32_t position = 0;
    CXString token;
    // Starts as true so that the first token, which is unquoted, proves that NextToken resets the
    // flag. The position is likewise carried from call to call and moved on by each one.
    bool quoted = true;
    const char* expected[] = {"<", "Name", "=", "va\"lue", "a", "1"};
    for (const char* e : expected) {
        ASSERT_TRUE(reader.NextToken(position, token, &quoted));
        EXPECT_STREQ(token.GetText(), e);
        EXPECT_EQ(quoted, std::string(e) == "va\"lue");
    }
    EXPECT_FALSE(reader.NextToken(position, token)); // 199 characters end the scan
    int32_t negative = -1;
    EXPECT_FALSE(reader.NextToken(negative, token));
    // The text holds a single line, so a second read reports the end.
    EXPECT_FALSE(reader.ReadLine());
}

} // namespace
