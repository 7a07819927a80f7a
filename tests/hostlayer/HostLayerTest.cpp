// The guarded host layer over the simulated host's foundation services.
#include "hostlayer/HostLayer.h"
#include "support/HostedAddOn.h"
#include "win/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace hostkit;

namespace {

// Runs the guarded host-layer functions against a simulated host. Each test first builds its own
// HostedAddOn, then checks what the functions return or what the host recorded, such as report
// lines and live handles. Failures are injected by service slot: ThrowOnNextCall arms an exception
// and EmptySlot takes the service away. Handles a test obtains are killed before it counts the
// live ones.
TEST(HostLayer, ReportTextsAreCutIntoPiecesOf255) {
    HostedAddOn addOn;
    std::string text(600, 'x');
    WriteReportText(text.c_str(), 0, 1);
    const auto& lines = addOn.Host().ReportLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text.size(), 255u);
    EXPECT_EQ(lines[1].text.size(), 255u);
    // 600 characters less two full pieces of 255 leave 90, and the 1 passed in the call shows up
    // on this last piece, not on the first.
    EXPECT_EQ(lines[2].text.size(), 90u);
    EXPECT_EQ(lines[0].flag, 0);
    EXPECT_EQ(lines[2].flag, 1);
}

TEST(HostLayer, ResourceStringsNeedTheExtensionInitialised) {
    HostedAddOn addOn;
    char buffer[512];
    EXPECT_STREQ(GetLocStr(buffer, 32000, 1, sizeof buffer), "IFC 2x2");
    // A failed lookup hands back a warning text, not null, so a null check does not detect it.
    EXPECT_STREQ(GetLocStr(buffer, 32000, 99, sizeof buffer),
                 "Warning at GetLocString: QVAPI_Resource_GetLocStr Failed!\n");
    char small[8];
    // Eight bytes hold seven characters and the terminator, so the string is cut after "Reads a".
    EXPECT_STREQ(GetLocStr(small, 32000, 2, sizeof small), "Reads a");
    SetExtensionInitialised(false);
    EXPECT_STREQ(GetFixStr(buffer, 32000, 1, sizeof buffer),
                 "Warning at GetFixString: Extension is not inited yet/already!\n");
    EXPECT_EQ(GetLocStr(nullptr, 32000, 1, 10), nullptr);
}

TEST(HostLayer, MissingServicesAndHostExceptionsGiveNeutralResults) {
    HostedAddOn addOn;
    addOn.Host().ThrowOnNextCall(kSlotAllocateHandle);
    EXPECT_EQ(MemHandle::Allocate(10), nullptr);
    addOn.Host().ThrowOnNextCall(kSlotCompareTexts);
    // Equal texts would give 0, so this -1 can only come from the exception. It was armed for one
    // call, and the next comparison gets a real answer.
    EXPECT_EQ(HostCompareTexts("a", "a", true), -1);
    EXPECT_EQ(HostCompareTexts("abc", "ABC", false), 0);
    EXPECT_NE(HostCompareTexts("abc", "ABC", true), 0);
    EXPECT_EQ(HostCompareTexts(nullptr, "a", true), -1);
    addOn.Host().ThrowOnNextCall(kSlotResetResModule);
    EXPECT_EQ(ResetResModule(UseOwnResModule()), 0);

    addOn.EmptySlot(kSlotGetHandleSize);
    HostHandle h = MemHandle::Allocate(10);
    ASSERT_NE(h, nullptr);
    // The block has 10 bytes; 0 is the neutral answer of the emptied slot, so it does not prove an
    // empty block.
    EXPECT_EQ(MemHandle::GetSize(h), 0);
    MemHandle::Kill(&h);
    EXPECT_EQ(h, nullptr);
    addOn.EmptySlot(kSlotWriteReport);
    WriteReportText("nobody listens", 0, 0);
    EXPECT_TRUE(addOn.Host().ReportLines().empty());
}

TEST(HostLayer, MemoryHandlesResizeKeepingContents) {
    HostedAddOn addOn;
    HostHandle h = MemHandle::Allocate(4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::memcmp(*h, "\0\0\0\0", 4), 0);
    std::memcpy(*h, "abcd", 4);
    // Growing gives back the same handle, keeps the first four bytes and zeroes the four added
    // ones.
    ASSERT_EQ(MemHandle::Resize(h, 8), h);
    EXPECT_EQ(MemHandle::GetSize(h), 8);
    EXPECT_EQ(std::memcmp(*h, "abcd\0\0\0\0", 8), 0);
    EXPECT_TRUE(MemHandle::Lock(h));
    EXPECT_TRUE(MemHandle::Unlock(h));
    EXPECT_EQ(MemHandle::Resize(nullptr, 8), nullptr);
    MemHandle::Kill(&h);
    EXPECT_EQ(addOn.Host().LiveHandleCount(), 0);
}

TEST(HostLayer, ResourceBlocksOfTheAddOnModule) {
    HostedAddOn addOn;
    HostHandle h = nullptr;
    LoadResourceBlock(0x44415441 /* DATA */, 252, &h);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(*h, 2), "(*");
    MemHandle::Kill(&h);
    // Kill has already set h to null, so this shows only that an unknown id yields no handle.
    LoadResourceBlock(0x44415441, 4711, &h);
    EXPECT_EQ(h, nullptr);
}

TEST(HostLayer, ResourceBlocksTakeOnlyTheLengthTheirFirstWordGives) {
    HostedAddOn addOn;
    // Little-endian length word, then the payload.
    static const unsigned char kThreeBytes[] = {3, 0, 0};
    static const unsigned char kZeroLength[] = {0, 0, 0, 0, 'a'};
    static const unsigned char kTooLong[] = {2, 0, 0, 0, 'a'};
    static const unsigned char kNegative[] = {0xff, 0xff, 0xff, 0xff, 'a'};
    static const unsigned char kExact[] = {2, 0, 0, 0, 'o', 'k'};
    static const unsigned char kShorter[] = {1, 0, 0, 0, 'x', 'y'};
    constexpr win::ResType kData = win::kResTypeData;
    static const win::ResourceEntry kEntries[] = {
        {kData, 1, kThreeBytes, sizeof kThreeBytes}, {kData, 2, kZeroLength, sizeof kZeroLength},
        {kData, 3, kTooLong, sizeof kTooLong},       {kData, 4, kNegative, sizeof kNegative},
        {kData, 5, kExact, sizeof kExact},           {kData, 6, kShorter, sizeof kShorter},
    };
    static const win::ResourceTable kTable{"resource-block-cases", kEntries, sizeof kEntries / sizeof kEntries[0]};
    const win::ModuleHandle module = win::RegisterResourceModule(&kTable);
    ASSERT_NE(module, win::kNoModule);
    struct Case {
        int32_t id;
        const char* payload; // null: no handle
    };
    // Id 1 is too short for a length word, 2 to 4 give zero, too much and -1, and 7 has no entry.
    // Id 6 claims one byte, so its surplus "y" is dropped.
    const Case cases[] = {{1, nullptr}, {2, nullptr}, {3, nullptr}, {4, nullptr}, {5, "ok"}, {6, "x"}, {7, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Starting from a non-null value proves that a refused block sets the output to null and
        // does not merely leave it untouched.
        HostHandle h = reinterpret_cast<HostHandle>(&addOn); // overwritten in every case
        LoadModuleResourceBlock(module, kData, c.id, &h);
        if (!c.payload) {
            EXPECT_EQ(h, nullptr);
            continue;
        }
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(MemHandle::GetSize(h), int32_t(std::strlen(c.payload)));
        EXPECT_EQ(std::string(*h, std::strlen(c.payload)), c.payload);
        MemHandle::Kill(&h);
    }
    win::UnregisterResourceModule(module);
    EXPECT_EQ(addOn.Host().LiveHandleCount(), 0);
}

TEST(HostLayer, ByteOrderFollowsThePlatformSign) {
    HostedAddOn addOn;
    uint32_t v = 0x11223344;
    HostConvertByteOrder(kPlatformSignWin, &v, 4);
    EXPECT_EQ(v, 0x11223344u);
    // The Mac sign reverses the four bytes in place; the Windows sign above leaves them alone.
    HostConvertByteOrder(kPlatformSignMac, &v, 4);
    EXPECT_EQ(v, 0x44332211u);
}

TEST(HostLayer, WideTextConvertsToTheHostCodePage) {
    HostedAddOn addOn;
    const char16_t wide[] = u"Wand \u00e4";
    // A null buffer asks only for the size: five ASCII bytes, two UTF-8 bytes for the last letter
    // and the terminator make 8.
    int32_t needed = HostWideToNarrow(wide, nullptr, 0);
    EXPECT_EQ(needed, 8);
    char buffer[16];
    EXPECT_EQ(HostWideToNarrow(wide, buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "Wand \xc3\xa4");
}

} // namespace
