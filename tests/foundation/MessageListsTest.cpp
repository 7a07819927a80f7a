// The add-on's message lists as the host's resource-string services deliver them.
#include "hostlayer/HostLayer.h"
#include "support/HostedAddOn.h"
#include "win/Resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the numbered message lists, both directly in the resource module and through the services
// that copy an entry into a caller's buffer. The direct reads show whether an entry exists, which
// a delivered text does not tell. The last test goes through the same lists for printf
// placeholders, since a wrong one would make a formatting call read an argument that was not
// passed.
constexpr int32_t kBuffer = 512;

// The returned string is a copy made before the local buffer goes away, so results can be compared
// freely.
std::string Loc(int32_t list, int32_t item) {
    char buffer[kBuffer];
    return GetLocStr(buffer, list, item, kBuffer);
}

TEST(MessageLists, CountsAndGaps) {
    HostedAddOn hosted;
    win::ModuleHandle module = win::FindResourceModule("ifc2x2-test");
    // The counts and reads below need the module, so the test ends here without it.
    ASSERT_NE(module, win::kNoModule);
    // The count is the number of entries present, not the highest item number: list 135 counts 176
    // entries and still has an item 187.
    EXPECT_EQ(win::StringListItemCount(module, 131), 110);
    EXPECT_EQ(win::StringListItemCount(module, 132), 60);
    EXPECT_EQ(win::StringListItemCount(module, 133), 73);
    EXPECT_EQ(win::StringListItemCount(module, 134), 47);
    EXPECT_EQ(win::StringListItemCount(module, 135), 176); // 174 texts and the two empty labels 166, 167
    EXPECT_EQ(win::StringListItemCount(module, 143), 7);

    std::string text;
    EXPECT_TRUE(win::LoadStringListItem(module, 135, 165, text));
    EXPECT_EQ(text, "Transport Elements");
    // An empty entry is still an entry: the load succeeds and gives "". Item 170 below is a gap,
    // so its load fails.
    EXPECT_TRUE(win::LoadStringListItem(module, 135, 166, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(win::LoadStringListItem(module, 135, 170, text)); // gaps keep the numbering
    EXPECT_TRUE(win::LoadStringListItem(module, 135, 177, text));
    EXPECT_EQ(text, "IFC_2x2:GSA Usable Area Calculation");
    EXPECT_TRUE(win::LoadStringListItem(module, 135, 187, text));
    EXPECT_EQ(text, "Cannot import IFC 2x4 properties and hierarchy!");
}

TEST(MessageLists, TextsAsStored) {
    HostedAddOn hosted;
    // The blanks belong to the text. Both prefixes are nine characters long, so the messages after
    // them line up.
    EXPECT_EQ(Loc(133, 1), "Error:   ");
    EXPECT_EQ(Loc(133, 2), "Warning: ");
    EXPECT_EQ(Loc(131, 14), "Allocation failed, probably memory full!\r\n");
    // The entry is delivered with its "%s" unfilled. Putting in the library name is left to the
    // caller.
    EXPECT_EQ(Loc(131, 74), "Error in the parameter list of the object, not all of the parameters can be set. "
                            "Library name:\"%s\"\r\n");
    EXPECT_EQ(Loc(131, 89), "The geometry in the 3D window is not suitable enough for IFC savings.\r\nTerminating "
                            "the export.\r\n\r\n(see the report window for details or you might try to export from "
                            "the plan view)\r\n");
    EXPECT_EQ(Loc(131, 104), "Saving IFC file format is available in floor plan view only!");
    // The blanks on both sides of the line break are part of the stored text.
    EXPECT_EQ(Loc(132, 21), "Do you want to delete the node? \r\n If you select 'Yes', the selected node and all "
                            "subnodes will be deleted!");
    EXPECT_EQ(Loc(134, 44), "XML Parsing");
    EXPECT_EQ(Loc(135, 1), "Name:                ");
    EXPECT_FALSE(Loc(131, 75).empty());
    EXPECT_FALSE(Loc(133, 15).empty());

    char buffer[kBuffer];
    EXPECT_STREQ(GetFixStr(buffer, 143, 6, kBuffer), "Build Number of the Ifc 2x2 interface: ");
    EXPECT_STREQ(GetFixStr(buffer, 143, 1, kBuffer), "Halvorsten QV120");
}

// Entries are used as printf formats: every '%' must start one of the conversions the callers pass.
TEST(MessageLists, PlaceholdersAreKnownConversions) {
    HostedAddOn hosted;
    win::ModuleHandle module = win::FindResourceModule("ifc2x2-test");
    for (int32_t list : {131, 132, 133, 134, 135, 143}) {
        // Item numbers start at 1, and 187 is the highest one read in list 135 above. Numbers that
        // a list does not have fail to load and are skipped.
        for (int32_t item = 1; item <= 187; ++item) {
            std::string text;
            if (!win::LoadStringListItem(module, list, item, text))
                continue;
            // The search resumes two characters on, past the '%' and its letter: after a "%s" at
            // position 5 it goes on at 7.
            for (size_t p = text.find('%'); p != std::string::npos; p = text.find('%', p + 2)) {
                // A '%' at the very end has no conversion letter, so there is nothing to check
                // after it.
                ASSERT_LT(p + 1, text.size()) << list << "/" << item;
                // The letter must follow the '%' directly. A width or precision such as "%5d" or
                // "%.2f" is refused here, and so is "%%".
                EXPECT_NE(std::string("dusfg").find(text[p + 1]), std::string::npos)
                    << list << "/" << item << ": " << text;
            }
        }
    }
}

} // namespace
