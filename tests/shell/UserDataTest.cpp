// Blocks in element user data, element-default add-on data and the stream buffer.
#include "ShellSession.h"

#include "foundation/CXStream.h"
#include "hostlayer/HostLayer.h"
#include "shell/UserData.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hostkit;

namespace {

// The shift works on an int, so the old high byte lands above bit 15 and the cast drops it: 0x1234
// gives 0x123412, then 0x3412.
uint16_t Swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
// Each byte is masked out and moved to its mirrored place: 0x11223344 becomes 0x44332211. Swapping
// twice restores the value.
uint32_t Swap32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

// Builds one block: a 16-byte header followed by the data. A length of 0 means "work it out", so
// "ab" gets 18; any other value is written as given, which is how tests forge a wrong length. A
// true zero has to be patched into the finished bytes.
std::string Block(int32_t id, const std::string& data, bool bigEndian = false, uint32_t length = 0) {
    UserDataBlockHeader h{uint16_t(bigEndian ? kPlatformSignMac : kPlatformSignWin), 2, id, 1234,
                          length ? length : uint32_t(16 + data.size())};
    // The header fields are swapped, but not the sign, which tells the reader which order the rest
    // is in. The data bytes also stay as passed.
    if (bigEndian) {
        h.version = int16_t(Swap16(uint16_t(h.version)));
        h.id = int32_t(Swap32(uint32_t(h.id)));
        h.tickCount = Swap32(h.tickCount);
        h.length = Swap32(h.length);
    }
    return std::string(reinterpret_cast<const char*>(&h), sizeof h) + data;
}

struct UserDataFixture : ::testing::Test {
    ShellSession s;
    GUID element{};
    void SetUp() override {
        // A failed assertion here makes gtest skip the test body, so no test runs with the zeroed
        // GUID.
        ASSERT_TRUE(s.Start());
        element = AddElement(s.Host(), kElemWall);
    }
    // Replaces the element's whole area directly in the host, without going through CXUserData, so
    // a test can plant bytes that AddBlock would not write. The element is looked up anew on each
    // call and must exist.
    void SetArea(const std::string& bytes) {
        host::Element* e = s.Host().CurrentProject().FindElement(element);
        e->userData.present = true;
        e->userData.platformSign = kPlatformSignWin;
        e->userData.version = 100;
        e->userData.bytes = bytes;
    }
    std::string Area() { return s.Host().CurrentProject().FindElement(element)->userData.bytes; }
    // Walks the area independently of the code under test, stepping from header to header by the
    // stored length. It converts nothing, so it needs headers in the machine's own byte order and
    // lengths above zero; with a length of 0 the walk would not advance.
    std::vector<int32_t> Ids() {
        std::vector<int32_t> ids;
        std::string area = Area();
        for (size_t at = kElemUserDataHeaderSize; at + 16 <= area.size();) {
            UserDataBlockHeader h;
            std::memcpy(&h, area.data() + at, 16);
            ids.push_back(h.id);
            at += h.length;
        }
        return ids;
    }
};

TEST_F(UserDataFixture, NewBlockReplacesItsIdAndKeepsTheOthersInOrder) {
    CXUserData data(element);
    EXPECT_EQ(data.AddBlock("x", 1, 3, 1), kUserDataOk);
    // The first write starts from a zeroed header of 52 bytes.
    EXPECT_EQ(Area().substr(0, 52), std::string(52, '\0'));
    EXPECT_EQ(data.AddBlock("seven", 5, 7, 1), kUserDataOk);
    EXPECT_EQ(data.AddBlock("nine", 4, 9, 1), kUserDataOk);
    EXPECT_EQ(data.AddBlock("SEVEN", 5, 7, 2), kUserDataOk);
    // Block 7 was written second but stands last: a replacement removes the old block and appends
    // the new one instead of reusing its place.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 9, 7}));
    EXPECT_EQ(s.Host().CurrentProject().FindElement(element)->userData.version, 100);
    CXStream reader;
    ASSERT_TRUE(data.GetBlock(reader, 7));
    EXPECT_EQ(reader.GetDataLength(), 5);
    EXPECT_EQ(reader.GetVersion(), 2);
    EXPECT_EQ(std::memcmp(*reader.GetHandle(), "SEVEN", 5), 0);
    EXPECT_FALSE(data.GetBlock(reader, 8));
}

TEST_F(UserDataFixture, ForeignBlockHeaderIsConverted) {
    SetArea(std::string(52, 'h') + Block(5, "payload", true));
    // Names the element by type and index instead of GUID; the wall added in SetUp answers to
    // index 1.
    CXUserData data(kElemWall, 1);
    std::vector<uint8_t> blocks;
    ASSERT_EQ(data.ReadBlocks(5, &blocks), kUserDataOk);
    // The answer holds the header as well as the data: 16 bytes plus the 7 of "payload".
    ASSERT_EQ(blocks.size(), 16u + 7u);
    UserDataBlockHeader h;
    std::memcpy(&h, blocks.data(), 16);
    EXPECT_EQ(h.id, 5);
    EXPECT_EQ(h.version, 2);
    EXPECT_EQ(h.length, 23u);
    EXPECT_EQ(h.tickCount, 1234u);
    // A foreign block is kept when another block is written, and the header stays as it was.
    EXPECT_EQ(data.AddBlock("n", 1, 6, 1), kUserDataOk);
    EXPECT_EQ(Area().substr(0, 52), std::string(52, 'h'));
    // Id 0 asks for the blocks of all ids: 23 bytes for the converted one and 16 + 1 for the new
    // one.
    EXPECT_EQ(data.ReadBlocks(0, &blocks), kUserDataOk);
    EXPECT_EQ(blocks.size(), 23u + 17u);
}

// Damage is reported by both calls, yet AddBlock still stores its block. Its kUserDataCorrupt
// therefore does not mean that nothing was written.
TEST_F(UserDataFixture, CorruptLengthsEndTheWalk) {
    CXUserData data(element);
    std::vector<uint8_t> blocks;
    struct Case {
        const char* what;
        std::string area;
    };
    // The first three cases break the length field, which must cover at least the 16-byte header
    // and stay inside the area. The zero is patched over bytes 12 to 15 because Block takes 0 as
    // "use the default". The other cases spoil the sign, leave 10 of the 16 header bytes, and end
    // the area before its own 52-byte header does.
    const Case cases[] = {
        {"length below the header", std::string(52, '\0') + Block(1, "ab", false, 8)},
        {"length 0", std::string(52, '\0') + Block(1, "ab", false, 0xFFFFFFFFu) .replace(12, 4, std::string(4, '\0'))},
        {"length past the end", std::string(52, '\0') + Block(1, "ab", false, 400)},
        {"unknown sign", std::string(52, '\0') + "QQ" + Block(1, "ab").substr(2)},
        {"cut header", std::string(52, '\0') + Block(1, "ab").substr(0, 10)},
        {"area shorter than the header", std::string(20, '\0')},
    };
    for (const Case& c : cases) {
        // The area is planted again for every case, since the AddBlock below rewrites it.
        SetArea(c.area);
        EXPECT_EQ(data.ReadBlocks(1, &blocks), kUserDataCorrupt) << c.what;
        EXPECT_EQ(data.AddBlock("z", 1, 2, 1), kUserDataCorrupt) << c.what;
        // The write kept what could be read, and the new block.
        EXPECT_EQ(Ids(), (std::vector<int32_t>{2})) << c.what;
    }
}

TEST_F(UserDataFixture, MissingElementOrRefusedStore) {
    // SetUp adds a single wall, so index 99 finds no element.
    CXUserData nobody(kElemWall, 99);
    EXPECT_EQ(nobody.AddBlock("a", 1, 1, 1), kUserDataMissing);
    CXUserData data(element);
    // Null data with a length of 3 gets the same answer as a missing element, although this
    // element exists.
    EXPECT_EQ(data.AddBlock(nullptr, 3, 1, 1), kUserDataMissing);
    s.Host().FailAllocationsAfter(0);
    EXPECT_EQ(data.AddBlock("a", 1, 1, 1), kUserDataNoMemory);
    s.Host().StopFailingAllocations();
}

TEST(DefaultElemUserData, StreamRoundTripAndLyingHeader) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    CXStream stream;
    for (int32_t i = 0; i < 10; ++i)
        stream << i;
    ASSERT_EQ(stream.GetDataLength(), 40);
    DefaultElemUserData buffer;
    EXPECT_EQ(buffer.GetSize(), 16);
    CXStream out;
    EXPECT_FALSE(buffer.GetData(out));
    buffer.SetData(stream);
    // The 16-byte record header plus the ten 4-byte integers of the stream.
    EXPECT_EQ(buffer.GetSize(), 56);
    ASSERT_TRUE(buffer.GetData(out));
    EXPECT_EQ(out.GetVersion(), 14);
    EXPECT_TRUE(out.IsEqual(stream));
    char first[4];
    // The qualified call selects the base class's raw copy, which answers the number of bytes
    // copied; the damaged record below gives 0.
    EXPECT_EQ(buffer.CXUserDataBuffer::GetData(first, 4), 4);
    // A header whose length runs past the bytes is not believed.
    std::string record(reinterpret_cast<const char*>(*buffer.GetHandle()), 56);
    uint32_t lie = 1000;
    // The record's length field starts at byte 4; it now claims 1000 in a record of 56 bytes.
    std::memcpy(record.data() + 4, &lie, 4);
    DefaultElemUserData damaged;
    damaged.CXUserDataBuffer::SetData(record.data(), int32_t(record.size()));
    EXPECT_FALSE(damaged.GetData(out));
    EXPECT_EQ(damaged.CXUserDataBuffer::GetData(first, 4), 0);
    // Records of 16 bytes or fewer are not taken.
    DefaultElemUserData small;
    small.CXUserDataBuffer::SetData(record.data(), 16);
    EXPECT_EQ(small.GetSize(), 16);
}

// Lays out default data as sign, GUID at byte 4, then the identifier at byte 12 (older format) or
// 24. In the older layout the identifier overwrites the GUID's last 8 bytes, while data1 and data2
// survive. The size must be at least 2 for the sign.
std::string DefaultData(const std::string& globalId, bool olderFormat, size_t size) {
    std::string data(size, '\0');
    uint16_t sign = kPlatformSignWin;
    std::memcpy(data.data(), &sign, 2);
    GUID g{};
    g.data1 = 0x11223344;
    g.data2 = 0x5566;
    // The test on size keeps size - 4 from wrapping around, as size_t is unsigned; a short record
    // gets only the part of the GUID that fits.
    std::memcpy(data.data() + 4, &g, std::min<size_t>(16, size > 4 ? size - 4 : 0));
    size_t at = olderFormat ? 12 : 24;
    // An identifier that does not fit is left out whole, never cut.
    if (size >= at + globalId.size())
        std::memcpy(data.data() + at, globalId.data(), globalId.size());
    return data;
}

TEST(CXZBUserData, SetGetAndTheGlobalIdOfSiblings) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    host::Project& project = s.Host().CurrentProject();
    ASSERT_TRUE(project.HasDefault(kElemSlab, 1));
    DefaultDataRecord record;
    record.version = 3;
    record.flags = 1;
    record.data = MemHandle::Allocate(4);
    CXZBUserData slab(kElemSlab, 1);
    EXPECT_TRUE(slab.Set(record));
    // Killing the handle before reading back shows that Set does not rely on the caller's handle
    // afterwards. The handle that Get fills is likewise the caller's to kill.
    MemHandle::Kill(&record.data);
    DefaultDataRecord back;
    ASSERT_TRUE(slab.Get(&back, 0));
    EXPECT_EQ(back.version, 3);
    // The flag 1 that was set comes back with bit 8 added: 1 + 8 = 9.
    EXPECT_EQ(back.flags, 9);
    EXPECT_EQ(back.platformSign, kPlatformSignWin);
    EXPECT_EQ(MemHandle::GetSize(back.data), 4);
    MemHandle::Kill(&back.data);
    CXZBUserData lamp(kElemLamp, 1);
    EXPECT_FALSE(lamp.Get(&back, 0));

    // Only the older sibling tagged the default: its compressed identifier is expanded.
    host::DefaultAddOnData older;
    older.owner = {s.Record().developerId, 2200};
    older.bytes = DefaultData("00000000000000000001", true, 40);
    project.Default(kElemWall, 1).addOnData.push_back(older);
    int32_t owner = 0;
    GUID guid{};
    CXString text;
    ASSERT_TRUE(CXZBUserData::GetDefaultsGlobalId(kElemWall, 1, &owner, &guid, &text));
    EXPECT_EQ(owner, 2200);
    // The stored identifier has 20 characters; the expanded one has 22.
    EXPECT_EQ(text.GetLength(), 22);
    EXPECT_EQ(guid.data1, 0x11223344u);

    // A newer sibling's data that stops short of the GlobalId is reported, not read past its end.
    host::DefaultAddOnData shortData;
    shortData.owner = {s.Record().developerId, 2203};
    // The identifier would start at byte 24 and need 22 bytes, up to 46, but the data ends at 30.
    // The lookup then falls back to the older sibling.
    shortData.bytes = DefaultData("", false, 30);
    project.Default(kElemWall, 1).addOnData.push_back(shortData);
    // Clearing first ties the "corrupt" found below to this one lookup.
    s.Host().ClearReport();
    ASSERT_TRUE(CXZBUserData::GetDefaultsGlobalId(kElemWall, 1, &owner, &guid, &text));
    EXPECT_EQ(owner, 2200);
    EXPECT_NE(s.Host().ReportText().find("corrupt"), std::string::npos);
    // This add-on's own GlobalId wins.
    host::DefaultAddOnData own;
    own.owner = {s.Record().developerId, s.Record().localId};
    own.bytes = DefaultData("3vB2YO$MX4xv5uCqZZG05x", false, 60);
    project.Default(kElemWall, 1).addOnData.push_back(own);
    ASSERT_TRUE(CXZBUserData::GetDefaultsGlobalId(kElemWall, 1, &owner, &guid, &text));
    EXPECT_EQ(owner, s.Record().localId);
    EXPECT_STREQ(text.GetText(), "3vB2YO$MX4xv5uCqZZG05x");
    // The slab default has data from the Set above, but its 4 bytes are too few to hold an
    // identifier.
    EXPECT_FALSE(CXZBUserData::GetDefaultsGlobalId(kElemSlab, 1, &owner, &guid, &text));
}

} // namespace
