// Message texts from the add-on's string lists and whole resources.
#include "foundation/IFCXString.h"
#include "math/Vec3.h"
#include "hostlayer/HostLayer.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Checks how numbered message entries and whole resources arrive in an IFCXString or a
// CXResourceBlock. Each test that needs the host creates a HostedAddOn first, then reads entries
// through it, and some make a host service or an allocation fail to see what the string holds
// afterwards. The resource tests compare against the schema file read here in binary mode, so that
// line breaks stay as stored and the bytes match those of the resource. The live handle count
// shows whether a read left host memory behind.
std::string ReadSchemaFile() {
    std::ifstream in(IFC2X2_SCHEMA_EXP, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr int32_t kSchemaDataResource = 250;

// Each kind selects its own list. Error and Warning put a prefix before the entry, while Word,
// Name and Label give the bare entry.
TEST(IFCXString, NumberedConstructorsReadTheirLists) {
    HostedAddOn addOn;
    EXPECT_STREQ(IFCXString(MessageKind::Error, 14).GetText(),
                 "Error:   Allocation failed, probably memory full!\r\n");
    EXPECT_STREQ(IFCXString(MessageKind::Warning, 3).GetText(), "Warning: Solid wall length is zero!\r\n");
    EXPECT_STREQ(IFCXString(MessageKind::Word, 2).GetText(), "Warning: ");
    EXPECT_STREQ(IFCXString(MessageKind::Name, 1).GetText(), "IFC_NOMATERIAL");
    EXPECT_STREQ(IFCXString(MessageKind::Label, 1).GetText(), "Name:                ");

    IFCXString s("x");
    // Both appends return the string itself, so they chain, and the "x" in front stays. The Assign
    // calls below replace the whole text instead.
    s.AppendFixText143(6).AppendText134(2);
    EXPECT_STREQ(s.GetText(), "xBuild Number of the Ifc 2x2 interface: IFC_INVALID");
    s.AssignLabel(3);
    EXPECT_STREQ(s.GetText(), "Authors:             ");
    s.AssignWarning(1);
    EXPECT_STREQ(s.GetText(), "Warning: Try to add UserData to an undefined IFC Handle!\r\n");

    // A missing entry reads as the service's warning text.
    EXPECT_STREQ(IFCXString(MessageKind::Label, 9999).GetText(),
                 "Warning at GetLocString: QVAPI_Resource_GetLocStr Failed!\n");
    // The same Name entry that read as IFC_NOMATERIAL above now gives a warning text, so callers
    // get a readable string and no error code.
    SetExtensionInitialised(false);
    EXPECT_STREQ(IFCXString(MessageKind::Name, 1).GetText(),
                 "Warning at GetLocString: Extension is not inited yet/already!\n");
}

// The fixed list goes through the host's fixed-string service, every other list through the localised one: a
// failing service shows only in the lists it serves, and only in the first entry read after it failed.
TEST(IFCXString, FixedAndLocalisedListsUseTheirOwnService) {
    HostedAddOn addOn;
    const char* const kBuildLabel = "Build Number of the Ifc 2x2 interface: ";
    // The armed failure stays pending through the fixed-text read, which uses another service, and
    // is spent by the Name read after it.
    addOn.Host().ThrowOnNextCall(hostkit::kSlotGetLocStr);
    EXPECT_STREQ(IFCXString().AppendFixText143(6).GetText(), kBuildLabel);
    EXPECT_STREQ(IFCXString(MessageKind::Name, 1).GetText(),
                 "Warning at GetLocString: QVAPI_Resource_GetLocStr Failed!\n");
    // An error or a warning fetches its entry before its prefix.
    addOn.Host().ThrowOnNextCall(hostkit::kSlotGetLocStr);
    // The single failure hits the entry, and the prefix read after it succeeds. With the prefix
    // fetched first, the failure text would stand in place of "Error:   ".
    EXPECT_STREQ(IFCXString(MessageKind::Error, 14).GetText(),
                 "Error:   Warning at GetLocString: QVAPI_Resource_GetLocStr Failed!\n");
    addOn.Host().ThrowOnNextCall(hostkit::kSlotGetLocStr);
    EXPECT_STREQ(IFCXString("x").AppendWarning(3).GetText(),
                 "xWarning: Warning at GetLocString: QVAPI_Resource_GetLocStr Failed!\n");

    // Five localised reads pass with the fixed-string failure still armed. The fixed read after
    // the loop is the one that meets it.
    addOn.Host().ThrowOnNextCall(hostkit::kSlotGetFixStr);
    for (MessageKind kind : {MessageKind::Error, MessageKind::Warning, MessageKind::Word, MessageKind::Name,
                             MessageKind::Label})
        EXPECT_EQ(std::string(IFCXString(kind, 1).GetText()).find("Warning at GetFixString"), std::string::npos);
    EXPECT_STREQ(IFCXString().AppendFixText143(6).GetText(),
                 "Warning at GetFixString: QVAPI_Resource_GetFixStr Failed!\n");
}

TEST(IFCXString, OperatorsAndFormattedAppends) {
    IFCXString s("a");
    s += "b";
    s += CXString("c");
    // An integer is appended as decimal text with its sign, not as a character code.
    s += -5;
    s.AppendCharFormatted('!');
    EXPECT_STREQ(s.GetText(), "abc-5!");
    // The reference makes the next line a self-assignment. An operator that emptied its target
    // before copying would lose the text here.
    const IFCXString& same = s;
    s = same;
    EXPECT_STREQ(s.GetText(), "abc-5!");
    IFCXString t;
    t = s;
    EXPECT_STREQ(t.GetText(), "abc-5!");
    t = "q";
    EXPECT_STREQ(t.GetText(), "q");
    t = CXString("r");
    EXPECT_STREQ(t.GetText(), "r");

    IFCXString v;
    // Ten decimals are written for each component, so 1e-11 rounds to 0.0000000000.
    v.AppendVec3(Vec3(1.0, -0.5, 1e-11));
    EXPECT_STREQ(v.GetText(), "1.0000000000, -0.5000000000, 0.0000000000");
    v.Clear();
    v.AppendVec3(Vec3(-1.7976931348623157e308, 1e308, 0)); // long texts are neither cut nor overrun
    // The first number has a sign, 309 integer digits, the point and ten decimals, 321 in all. The
    // second has no sign and takes 320, the zero takes 12, and two separators of 2 bring the sum
    // to 657.
    EXPECT_EQ(v.GetLength(), (1 + 309 + 11) + 2 + (309 + 11) + 2 + 12);
}

TEST(IFCXString, WholeResources) {
    HostedAddOn addOn;
    std::string schema = ReadSchemaFile();
    ASSERT_FALSE(schema.empty());

    IFCXString s("head:");
    s.AppendDataResource(kSchemaDataResource);
    EXPECT_EQ(std::string(s.GetText()), "head:" + schema);
    // The append has given back whatever host handle it used to fetch the resource.
    EXPECT_EQ(addOn.Host().LiveHandleCount(), 0);

    s.Assign("kept");
    // Neither call finds anything under 31999, and both leave the string as it was.
    s.AppendTextResource(31999);
    s.AppendDataResource(31999);
    EXPECT_STREQ(s.GetText(), "kept");
    // The next host allocation fails. The resource that loaded above now cannot be fetched, and
    // the old text must survive whole, with no partial append.
    addOn.Host().FailAllocationsAfter(0);
    s.AppendDataResource(kSchemaDataResource);
    EXPECT_STREQ(s.GetText(), "kept");
    addOn.Host().StopFailingAllocations();
    // Number 0 behaves differently from an unknown number: it empties the string instead of
    // leaving it.
    s.AppendTextResource(0);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(addOn.Host().LiveHandleCount(), 0);
}

TEST(CXResourceBlock, CopiesADataResource) {
    HostedAddOn addOn;
    std::string schema = ReadSchemaFile();
    CXResourceBlock block(kSchemaDataResource);
    // The comparison below reads schema.size() bytes from the block, so a shorter block has to end
    // the test here.
    ASSERT_EQ(block.GetLength(), int32_t(schema.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.GetData()), schema.size()), schema);
    // The block is still alive at this point, so its bytes are its own copy and not held in a
    // counted host handle.
    EXPECT_EQ(addOn.Host().LiveHandleCount(), 0);

    // Zero, negative and unknown numbers all give an empty block with a null data pointer. Callers
    // must check the length before they use the data.
    for (int32_t number : {0, -3, 31999}) {
        CXResourceBlock empty(number);
        EXPECT_EQ(empty.GetLength(), 0);
        EXPECT_EQ(empty.GetData(), nullptr);
    }
    // A failed allocation shows as length 0, the same result as an unknown number.
    addOn.Host().FailAllocationsAfter(0);
    CXResourceBlock failed(kSchemaDataResource);
    EXPECT_EQ(failed.GetLength(), 0);
}

} // namespace
