// The binary stream: growth, value layout, byte order by platform sign, untrusted lengths, copies and the
// in-memory text file.
#include "foundation/CXStream.h"
#include "foundation/CXString.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks how CXStream sizes its handle, lays out values and reports failures, then how CXMDFile
// reads and writes lines in memory. A stream keeps separate read and write positions, so most
// tests write values and take them back from the same object in the same order. Failures arrive as
// ExceptionCXStream, which CodeOf turns into a number to compare, while BytesOf copies out the
// stored data. The fixture's add-on provides the host that counts live handles and can be made to
// refuse allocations; a test that turns refusal on has to turn it off again.
int32_t CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ExceptionCXStream& e) {
        return e.GetCode();
    }
    // Reached when nothing was thrown; an exception of another type is not caught here and fails
    // the test.
    return -1;
}

// Takes the data length, not the handle's size, so two streams with different spare room can still
// compare equal.
std::vector<unsigned char> BytesOf(const CXStream& stream) {
    std::vector<unsigned char> bytes(size_t(stream.GetDataLength()));
    if (!bytes.empty())
        std::memcpy(bytes.data(), *stream.GetHandle(), bytes.size());
    return bytes;
}

// The add-on is a member, so it is built before a test's body and outlives the streams local to
// it.
class CXStreamTest : public ::testing::Test {
protected:
    HostedAddOn addOn;
};

TEST_F(CXStreamTest, GrowsByHalfItsSize) {
    CXStream stream;
    EXPECT_EQ(MemHandle::GetSize(stream.GetHandle()), CXStream::kInitialSize);
    std::vector<char> bytes(200, 'b');
    // Half again on the initial size gives 192, so the needed 200 plus its half is taken instead:
    // 300. The next write needs 301, which half again on 300 covers: 450.
    stream.WriteBytes(bytes.data(), 200); // 192 would not be enough
    EXPECT_EQ(MemHandle::GetSize(stream.GetHandle()), 300);
    stream.WriteBytes(bytes.data(), 101);
    EXPECT_EQ(MemHandle::GetSize(stream.GetHandle()), 450);
    EXPECT_EQ(stream.GetDataLength(), 301);
    stream.WriteBytes(bytes.data(), 0);
    EXPECT_EQ(stream.GetDataLength(), 301);
    // A negative length shares the code of a missing handle.
    EXPECT_EQ(CodeOf([&] { stream.WriteBytes(bytes.data(), -1); }), ExceptionCXStream::kNoHandle);

    // Reset gives the grown handle's room back as well as dropping the data.
    stream.Reset();
    EXPECT_EQ(MemHandle::GetSize(stream.GetHandle()), CXStream::kInitialSize);
    EXPECT_EQ(stream.GetDataLength(), 0);
}

// A large first write into an empty stream (a stored record read back whole) takes just its room; the stream
// grows by half again from there.
TEST_F(CXStreamTest, ALargeFirstWriteTakesJustItsRoom) {
    CXStream stream;
    std::vector<char> bytes(size_t(1) << 20, 'r');
    // Unlike the 200 bytes of the test above, a write this large gets no spare half: the handle is
    // exactly 1048576 bytes. One byte more then grows it to 1572864.
    stream.WriteBytes(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(MemHandle::GetSize(stream.GetHandle()), int32_t(bytes.size()));
    stream.WriteBytes(bytes.data(), 1);
    EXPECT_EQ(MemHandle::GetSize(stream.GetHandle()), int32_t(bytes.size()) * 3 / 2);
    EXPECT_EQ(stream.GetDataLength(), int32_t(bytes.size()) + 1);
    stream.Reset();
    stream.WriteBytes(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(MemHandle::GetSize(stream.GetHandle()), int32_t(bytes.size()));
}

// A record's bytes counted by a stream that keeps none size the stream that takes it: one growth, to just its room.
TEST_F(CXStreamTest, AMeasuredRecordGoesIntoAStreamSizedOnceForIt) {
    const std::string longText(3000, 'n');
    // The same statements run on the measuring, the unsized and the sized stream, so the measured
    // length cannot drift from what is written.
    auto write = [&](CXStream& stream) {
        stream << int32_t(7) << CXString("a name");
        const int32_t countAt = stream.GetWritePos();
        stream << int32_t(0); // a count written back once known, as the property sets do
        stream.WriteText(longText.data(), int32_t(longText.size()));
        stream << uint16_t(3);
        const int32_t end = stream.GetWritePos();
        // Going back to fill in the count must not shorten the data: the length stays at the
        // furthest byte written, and the position has to return to the end before anything more is
        // appended.
        ASSERT_TRUE(stream.SetWritePos(countAt));
        stream << int32_t(2);
        ASSERT_TRUE(stream.SetWritePos(end));
    };
    CXStream measure{CXStream::MeasureOnly{}};
    write(measure);
    EXPECT_TRUE(measure.IsMeasuring());
    EXPECT_EQ(measure.GetHandle(), nullptr) << "a measure keeps no bytes";
    // Each text is a 4-byte length and its characters, so the sum is 3024; the count written twice
    // is counted once.
    EXPECT_EQ(measure.GetDataLength(), 4 + 4 + 6 + 4 + 4 + int32_t(longText.size()) + 2);
    char byte = 0;
    EXPECT_EQ(CodeOf([&] { measure >> byte; }), ExceptionCXStream::kNoHandle) << "nor anything to read";

    CXStream unsized;
    write(unsized);
    CXStream sized;
    sized.Reserve(measure.GetDataLength());
    EXPECT_EQ(MemHandle::GetSize(sized.GetHandle()), measure.GetDataLength());
    write(sized);
    EXPECT_EQ(MemHandle::GetSize(sized.GetHandle()), measure.GetDataLength()) << "never grown while written";
    EXPECT_GT(MemHandle::GetSize(unsized.GetHandle()), unsized.GetDataLength()) << "grown by half again";
    EXPECT_EQ(BytesOf(sized), BytesOf(unsized));
    sized.Reserve(8); // never shrinks
    EXPECT_EQ(MemHandle::GetSize(sized.GetHandle()), measure.GetDataLength());
}

TEST_F(CXStreamTest, ValuesRoundTripInTheirStoredWidths) {
    CXStream stream;
    GUID guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    std::string longText(700, 'L');
    stream << 'c' << uint8_t(200) << int16_t(-2) << uint16_t(65000) << int32_t(-70000) << uint32_t(4000000000u)
           << uint64_t(0x0102030405060708ull) << guid << CXString("short") << CXString(longText.c_str())
           << CXString() << int32_t(7);
    // A string is stored without a terminating null, and an empty one is just its 4-byte length.
    // The total is 759 bytes.
    EXPECT_EQ(stream.GetDataLength(), 1 + 1 + 2 + 2 + 4 + 4 + 8 + 16 + (4 + 5) + (4 + 700) + 4 + 4);

    char c = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0, last = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    GUID readGuid{};
    // s3 starts with text so that reading an empty string has to clear it.
    CXString s1, s2, s3("not empty");
    stream >> c >> u8 >> i16 >> u16 >> i32 >> u32 >> u64 >> readGuid >> s1 >> s2 >> s3 >> last;
    EXPECT_EQ(c, 'c');
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u16, 65000);
    EXPECT_EQ(i32, -70000);
    EXPECT_EQ(u32, 4000000000u);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(std::memcmp(&readGuid, &guid, sizeof guid), 0);
    EXPECT_STREQ(s1.GetText(), "short");
    EXPECT_EQ(std::string(s2.GetText()), longText);
    EXPECT_EQ(s3.GetLength(), 0);
    EXPECT_EQ(last, 7);
    // Nothing is left over, so the widths read add up to the widths written.
    EXPECT_EQ(CodeOf([&] { stream >> c; }), ExceptionCXStream::kNoMoreData);

    // CXString's own persistence is the same string form.
    CXStream other;
    CXString("abc").Write(other);
    CXString back;
    EXPECT_TRUE(back.Read(other));
    EXPECT_STREQ(back.GetText(), "abc");
    // The length goes first, low byte first.
    EXPECT_EQ(BytesOf(other), (std::vector<unsigned char>{3, 0, 0, 0, 'a', 'b', 'c'}));
}

TEST_F(CXStreamTest, ShortReadsAndTheEndOfData) {
    CXStream stream;
    stream << int16_t(0x1234);
    int32_t value = 0;
    // Only two of the four bytes exist. They fill the low half, and the high half keeps the zero
    // that value was set to.
    stream >> value;
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(stream.GetReadPos(), 2);
    EXPECT_EQ(CodeOf([&] { stream >> value; }), ExceptionCXStream::kNoMoreData);
    // At the end of the data even a read of zero bytes throws; after rewinding, the same call
    // returns 0.
    EXPECT_EQ(CodeOf([&] { stream.ReadBytes(&value, 0); }), ExceptionCXStream::kNoMoreData);
    stream.SetReadPos(0);
    EXPECT_EQ(stream.ReadBytes(&value, 0), 0);
    EXPECT_EQ(CodeOf([&] { stream.ReadBytes(&value, -1); }), ExceptionCXStream::kNoHandle);

    // An empty string written last reads back, rather than failing at the end of the data.
    CXStream tail;
    tail << int32_t(1) << CXString("");
    int32_t one = 0;
    CXString empty("x");
    // Once the zero length is read the position is at the end, where a zero-byte read would throw,
    // so an empty string must finish without one.
    tail >> one >> empty;
    EXPECT_EQ(empty.GetLength(), 0);
}

TEST_F(CXStreamTest, StoredStringLengthsAreChecked) {
    struct Case {
        int32_t storedLength;
        int32_t code;
    } cases[] = {{5, ExceptionCXStream::kLength}, {0x7FFFFFFF, ExceptionCXStream::kLength},
                 {-1, ExceptionCXStream::kNoHandle}, {-2147483647 - 1, ExceptionCXStream::kNoHandle}};
    // Two bytes follow the length, so 5 is too long. For 0x7FFFFFFF, adding the read position of 4
    // would overflow int32_t, so a check made with that sum would wrap. Negative lengths get the
    // other code.
    for (const Case& c : cases) {
        CXStream stream;
        stream << c.storedLength << 'a' << 'b';
        CXString text("kept");
        EXPECT_EQ(CodeOf([&] { stream >> text; }), c.code) << c.storedLength;
        EXPECT_EQ(stream.GetReadPos(), 4); // nothing read after the length
        EXPECT_STREQ(text.GetText(), "kept");
        char a = 0;
        stream >> a; // the stream stays usable
        EXPECT_EQ(a, 'a');
    }
}

TEST_F(CXStreamTest, ForeignByteOrderIsConvertedOnReading) {
    const unsigned char bigEndian[] = {0x12, 0x34,                                     // int16
                                       0x01, 0x02, 0x03, 0x04,                         // int32
                                       0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, // uint64
                                       0xAA, 0xBB, 0xCC, 0xDD, 0x11, 0x22, 0x33, 0x44, // GUID fields
                                       1, 2, 3, 4, 5, 6, 7, 8,                         // GUID bytes
                                       0, 0, 0, 2, 'h', 'i'};                          // string
    // One byte sequence is read under three signs. Only kPlatformSignMac makes the stream swap;
    // the Intel Mac sign reads like this platform's own.
    for (int32_t sign : {kPlatformSignThis, hostkit::kPlatformSignMac, hostkit::kPlatformSignMacIntel}) {
        CXStream stream;
        stream.WriteBytes(bigEndian, sizeof bigEndian);
        // The bytes went in raw, so the sign alone decides how they are read.
        stream.SetPlatformSign(sign);
        int16_t i16 = 0;
        int32_t i32 = 0;
        uint64_t u64 = 0;
        GUID guid{};
        CXString text;
        bool foreign = sign == hostkit::kPlatformSignMac;
        stream >> i16 >> i32 >> u64 >> guid;
        EXPECT_EQ(uint16_t(i16), foreign ? 0x1234 : 0x3412) << sign;
        EXPECT_EQ(uint32_t(i32), foreign ? 0x01020304u : 0x04030201u);
        EXPECT_EQ(u64, foreign ? 0x0102030405060708ull : 0x0807060504030201ull);
        // The GUID is swapped field by field, as one 4-byte and two 2-byte values; data4 is plain
        // bytes and keeps its order under either sign.
        EXPECT_EQ(guid.data1, foreign ? 0xAABBCCDDu : 0xDDCCBBAAu);
        EXPECT_EQ(guid.data2, foreign ? 0x1122 : 0x2211);
        EXPECT_EQ(guid.data3, foreign ? 0x3344 : 0x4433);
        EXPECT_EQ(guid.data4[0], 1);
        EXPECT_EQ(guid.data4[7], 8);
        if (foreign) {
            stream >> text;
            EXPECT_STREQ(text.GetText(), "hi");
        } else {
            // Unswapped, the length bytes 0, 0, 0, 2 read as 0x02000000, far more than the two
            // characters that follow.
            EXPECT_EQ(CodeOf([&] { stream >> text; }), ExceptionCXStream::kLength);
        }
    }
}

TEST_F(CXStreamTest, CopiesAndComparison) {
    CXStream a;
    a << int32_t(1) << CXString("payload");
    a.SetVersion(3);
    CXStream big;
    std::vector<char> filler(1000, 'f');
    big.WriteBytes(filler.data(), 1000);
    big.Assign(a); // keeps its larger handle
    EXPECT_GT(big.GetCapacity(), a.GetCapacity());
    EXPECT_TRUE(a.IsEqual(big)); // equal data, capacities apart
    EXPECT_TRUE(a.IsEqual(a));
    big << 'x';
    EXPECT_FALSE(a.IsEqual(big));
    EXPECT_TRUE(CXStream().IsEqual(CXStream()));

    CXStream copy(a);
    EXPECT_TRUE(copy.IsEqual(a));
    EXPECT_EQ(copy.GetVersion(), 3);
    CXStream assigned;
    std::vector<char> large(500, 'q');
    // Brings a to 515 bytes, more than a new stream holds, so the assignment has to enlarge its
    // target.
    a.WriteBytes(large.data(), 500);
    assigned = a;
    EXPECT_TRUE(assigned.IsEqual(a));
    EXPECT_EQ(assigned.GetWritePos(), a.GetWritePos());
    const CXStream& same = assigned;
    assigned = same;
    EXPECT_TRUE(assigned.IsEqual(a));

    // Refusal lasts until StopFailingAllocations, so both attempts below meet it.
    addOn.Host().FailAllocationsAfter(0);
    EXPECT_EQ(CodeOf([&] { CXStream failed(a); }), ExceptionCXStream::kAllocation);
    // Constructing an empty stream does not throw when its handle is refused; the failure shows
    // when data is assigned. The copy constructor above throws at once.
    CXStream small;
    EXPECT_EQ(CodeOf([&] { small.Assign(a); }), ExceptionCXStream::kAllocation);
    EXPECT_EQ(small.GetDataLength(), 0);
    addOn.Host().StopFailingAllocations();
}

TEST_F(CXStreamTest, FailedGrowthThrowsAndKeepsTheData) {
    CXStream stream;
    stream << int32_t(42);
    addOn.Host().FailAllocationsAfter(0);
    std::vector<char> bytes(500, 'z');
    EXPECT_EQ(CodeOf([&] { stream.WriteBytes(bytes.data(), 500); }), ExceptionCXStream::kAllocation);
    EXPECT_EQ(stream.GetDataLength(), 4);
    std::string text(200, 't');
    // The 4-byte length alone would still fit in the initial handle. Room for length and
    // characters must therefore be secured together first, or a length without its text would be
    // left in the data.
    EXPECT_EQ(CodeOf([&] { stream << CXString(text.c_str()); }), ExceptionCXStream::kAllocation);
    EXPECT_EQ(stream.GetDataLength(), 4); // not even the string's length went in
    addOn.Host().StopFailingAllocations();
    stream << int32_t(43);
    int32_t a = 0, b = 0;
    stream >> a >> b;
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 43);
}

TEST_F(CXStreamTest, HandlesAreReleased) {
    {
        CXStream a;
        CXStream b(a);
        a << int32_t(1);
        b = a;
        // One handle for each stream: assignment must not leave b's earlier handle behind.
        EXPECT_EQ(addOn.Host().LiveHandleCount(), 2);
    }
    {
        CXMDFile file;
        file.Write("x");
    }
    EXPECT_EQ(addOn.Host().LiveHandleCount(), 0);
}

TEST(ExceptionCXStream, TextsOfCodes) {
    const char* texts[] = {"No more data!", "Allocation error!", "Type error!", "Length error!", "No error!", "No error!"};
    // Fixes the numbers as well as the texts: 0 to 3 have their own, and the other values tried
    // here, -1 included, answer "No error!".
    for (int32_t code = 0; code < 6; ++code)
        EXPECT_STREQ(ExceptionCXStream(code).GetText(), texts[code]) << code;
    EXPECT_STREQ(ExceptionCXStream(-1).what(), "No error!");
}

TEST_F(CXStreamTest, MemoryFileLines) {
    CXMDFile file;
    // Holds the largest read below: a maximum of 10 allows 11 bytes and the terminating null.
    char line[16];
    EXPECT_FALSE(file.ReadLine(line, 10)); // nothing opens a fresh file
    EXPECT_TRUE(file.Write("first\nsecond\r\nthird"));
    EXPECT_FALSE(file.Write(nullptr));
    // 6 + 8 + 5 bytes, with the breaks included.
    EXPECT_EQ(file.Tell(), 19);
    EXPECT_FALSE(file.Seek(20));
    EXPECT_TRUE(file.Seek(0));
    // Writing worked on the closed file, but ReadLine needs it marked open.
    file.SetOpen(true);

    std::vector<std::string> lines;
    while (file.ReadLine(line, 10))
        lines.push_back(line);
    // Either break character ends a line and stays in it, so "\r\n" yields "second\r" and then a
    // line of just "\n". The last line ends with the data.
    EXPECT_EQ(lines, (std::vector<std::string>{"first\n", "second\r", "\n", "third"}));
    EXPECT_EQ(file.Tell(), 19);

    // A long line comes in pieces of maximum + 1 bytes.
    ASSERT_TRUE(file.Seek(0));
    ASSERT_TRUE(file.ReadLine(line, 2));
    EXPECT_STREQ(line, "fir");
    EXPECT_EQ(file.Tell(), 3);
    // Writing continues where reading stopped.
    EXPECT_TRUE(file.Write("X"));
    ASSERT_TRUE(file.Seek(0));
    ASSERT_TRUE(file.ReadLine(line, 10));
    EXPECT_STREQ(line, "firXt\n");

    // Blocking stops ReadLine, while Clear and Flush still succeed.
    file.SetBlocked(true);
    EXPECT_FALSE(file.ReadLine(line, 10));
    EXPECT_TRUE(file.Clear());
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_TRUE(file.Flush());

    addOn.Host().FailAllocationsAfter(0);
    // Without a handle the file has no stream, and its calls answer false or 0 instead of
    // throwing.
    CXMDFile noStream;
    EXPECT_EQ(noStream.GetStream(), nullptr);
    EXPECT_FALSE(noStream.Write("x"));
    EXPECT_FALSE(noStream.Seek(0));
    EXPECT_EQ(noStream.Tell(), 0);
    EXPECT_FALSE(noStream.Clear());
    addOn.Host().StopFailingAllocations();
}

} // namespace
