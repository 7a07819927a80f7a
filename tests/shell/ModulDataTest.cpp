// Keyed records of the module data and the shared project's side file.
#include "ShellSession.h"

#include "hostlayer/HostFunctions.h"
#include "hostlayer/HostLayer.h"
#include "shell/ModulData.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>

using namespace hostkit;

namespace {

uint32_t Swap32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

std::string Word(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

std::string Record(HostCode key, uint32_t version, const std::string& content, bool bigEndian = false,
                   uint32_t length = 0) {
    uint32_t sign = bigEndian ? kPlatformSignMac : kPlatformSignWin;
    uint32_t len = length ? length : uint32_t(16 + content.size());
    auto w = [&](uint32_t v) { return Word(bigEndian ? Swap32(v) : v); };
    return w(sign) + w(uint32_t(key)) + w(version) + w(len) + content;
}

struct ModulDataFixture : ::testing::Test {
    ShellSession s;
    void SetUp() override { ASSERT_TRUE(s.Start()); }
    host::DataBlock& Block() { return s.Host().CurrentProject().moduleData[{s.Record().developerId, s.Record().localId}]; }
    void SetBlock(const std::string& bytes, uint16_t sign = kPlatformSignWin) {
        Block().bytes = bytes;
        Block().platformSign = sign;
        Block().version = 1;
    }
    std::string Read(HostCode key, int32_t* code, int32_t* version = nullptr) {
        CXStream stream;
        *code = CXModulData::ReadModulData(key, stream);
        if (version)
            *version = stream.GetVersion();
        if (*code != 0 || !stream.GetHandle())
            return "";
        return std::string(*stream.GetHandle(), size_t(stream.GetDataLength()));
    }
};

TEST_F(ModulDataFixture, WritingAKeyTwiceKeepsOneRecord) {
    int32_t code = -1;
    Read(MakeCode("TREE"), &code);
    EXPECT_EQ(code, kModulMissing);
    ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 1, "first", 5), 0);
    ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 2, "second!", 7), 0);
    uint32_t count;
    std::memcpy(&count, Block().bytes.data(), 4);
    EXPECT_EQ(count, 1u);
    int32_t version = 0;
    EXPECT_EQ(Read(MakeCode("TREE"), &code, &version), "second!");
    EXPECT_EQ(version, 2);
    ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TRSP"), 1, "spare", 5), 0);
    std::memcpy(&count, Block().bytes.data(), 4);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Block().bytes.size(), 4u + 23u + 21u);
    // Replacing the first record moves the one behind it.
    ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 3, "x", 1), 0);
    EXPECT_EQ(Read(MakeCode("TRSP"), &code), "spare");
    EXPECT_EQ(Read(MakeCode("TREE"), &code), "x");
    EXPECT_EQ(Block().platformSign, kPlatformSignWin);
    EXPECT_EQ(Block().version, 1);
    // Growing it moves the one behind it the other way; the caller hears the steps of the store.
    int steps = 0;
    const std::string longer(300, 'L');
    ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 4, longer.data(), int32_t(longer.size()), [&] { ++steps; }), 0);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(Read(MakeCode("TRSP"), &code), "spare");
    EXPECT_EQ(Read(MakeCode("TREE"), &code), longer);
    EXPECT_EQ(Block().bytes.size(), 4u + 16u + 300u + 21u);
    std::memcpy(&count, Block().bytes.data(), 4);
    EXPECT_EQ(count, 2u);
    CXStream empty;
    EXPECT_EQ(CXModulData::WriteModulData(MakeCode("TREE"), 1, empty), kModulMissing);
    EXPECT_EQ(GetModulDataSize(), int32_t(Block().bytes.size()));
}

TEST_F(ModulDataFixture, AFailedFinalStoreAnswersWhatTheHostAnswered) {
    ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 1, "first", 5), 0);
    s.Host().ThrowOnNextCall(kSlotStoreModuleData);
    EXPECT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 2, "second", 6), -1);
    int32_t code = -1;
    EXPECT_EQ(Read(MakeCode("TREE"), &code), "first");
}

// A stream moved into the module data is given up once its bytes are in the block being stored (the model tree
// does not stay in memory three times over); a store refused before that leaves it whole for another try.
TEST_F(ModulDataFixture, AMovedStreamIsEmptiedOnceItsBytesAreCopied) {
    const std::string content(5000, 't');
    auto filled = [&content] {
        CXStream stream;
        stream.WriteBytes(content.data(), int32_t(content.size()));
        return stream;
    };
    int32_t code = -1;
    {
        CXStream stream = filled();
        ASSERT_EQ(CXModulData::MoveModulData(MakeCode("TREE"), 7, stream), 0);
        EXPECT_EQ(stream.GetDataLength(), 0);
        EXPECT_LE(MemHandle::GetSize(stream.GetHandle()), CXStream::kInitialSize);
        int32_t version = 0;
        EXPECT_EQ(Read(MakeCode("TREE"), &code, &version), content);
        EXPECT_EQ(version, 7);
    }
    {
        // The host refuses the store: the record stays as it was, and the bytes had been copied already.
        CXStream stream = filled();
        s.Host().ThrowOnNextCall(kSlotStoreModuleData);
        EXPECT_EQ(CXModulData::MoveModulData(MakeCode("TREE"), 8, stream), -1);
        EXPECT_EQ(stream.GetDataLength(), 0);
        EXPECT_EQ(Read(MakeCode("TREE"), &code), content);
    }
    {
        // Records that cannot be walked are not written over, and the stream keeps its bytes.
        const std::string bad = Word(2) + Record(MakeCode("IFCP"), 1, "abc", false, 300);
        SetBlock(bad);
        CXStream stream = filled();
        EXPECT_EQ(CXModulData::MoveModulData(MakeCode("TREE"), 1, stream), kModulBadData);
        EXPECT_EQ(Block().bytes, bad);
        ASSERT_EQ(stream.GetDataLength(), int32_t(content.size()));
        EXPECT_EQ(std::string(*stream.GetHandle(), content.size()), content);
    }
    CXStream empty;
    EXPECT_EQ(CXModulData::MoveModulData(MakeCode("TREE"), 1, empty), kModulMissing);
}

// What the host's store was handed, seen through a service put in front of it.
struct SeenStore {
    static inline StoreModuleDataFn host = nullptr;
    static inline int calls = 0;
    static inline uint8_t handOver = 0;
    static inline int32_t sizeLeft = -1;
    static inline HostHandle handed = nullptr;
    static HostResult Store(AddOnToken token, const HostModuleDataInfo* info, HostHandle data) {
        ++calls;
        handed = data;
        handOver = info->handOver;
        const HostResult result = host(token, info, data);
        sizeLeft = MemHandle::GetSize(data);
        return result;
    }
};

// Every way of storing gives the block it made up to the host (which takes it instead of copying it when it has
// no memory that fits): the model tree is not held twice while it is stored for the first time.
TEST_F(ModulDataFixture, TheBlockMadeIsGivenUpToTheStore) {
    const int handlesBefore = s.Host().LiveHandleCount();
    SeenStore::host = HostService<StoreModuleDataFn>(kSlotStoreModuleData);
    g_hostFunctionTable.slot[kSlotStoreModuleData] = reinterpret_cast<HostFunction>(&SeenStore::Store);
    const std::string content(3000, 'm');
    struct Case {
        const char* what;
        std::function<int32_t()> store;
        std::string stored;
    };
    const Case cases[] = {
        {"a raw record", [&] { return CXModulData::WriteRaw(MakeCode("TREE"), 1, content.data(), 3000); },
         Word(1) + Record(MakeCode("TREE"), 1, content)},
        {"a moved stream",
         [&] {
             CXStream stream;
             stream.WriteBytes(content.data(), int32_t(content.size()));
             return CXModulData::MoveModulData(MakeCode("TREE"), 2, stream);
         },
         Word(1) + Record(MakeCode("TREE"), 2, content)},
        {"a whole block", [&] { return StoreWholeModulData(content.data(), 3000, 1); }, content},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.Host().CurrentProject().moduleData.clear(); // a first store: the host has no memory that fits
        SeenStore::calls = 0;
        SeenStore::handOver = 0;
        SeenStore::sizeLeft = -1;
        EXPECT_EQ(c.store(), 0);
        EXPECT_EQ(SeenStore::calls, 1);
        EXPECT_EQ(SeenStore::handOver, 1);
        EXPECT_EQ(SeenStore::sizeLeft, 0);
        EXPECT_EQ(Block().bytes, c.stored);
    }
    g_hostFunctionTable.slot[kSlotStoreModuleData] = reinterpret_cast<HostFunction>(SeenStore::host);
    EXPECT_EQ(s.Host().LiveHandleCount(), handlesBefore);
}

// A stream moved into the module data becomes the block that is stored, the records before and after the one it
// replaces put around it in the stream's own handle: the record is not copied into a block of its own.
TEST_F(ModulDataFixture, AMovedStreamBecomesTheStoredBlock) {
    ASSERT_EQ(CXModulData::WriteRaw(MakeCode("IFCP"), 1, "head", 4), 0);
    ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 1, "old tree", 8), 0);
    ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TRSP"), 1, "tail", 4), 0);
    SeenStore::host = HostService<StoreModuleDataFn>(kSlotStoreModuleData);
    g_hostFunctionTable.slot[kSlotStoreModuleData] = reinterpret_cast<HostFunction>(&SeenStore::Store);
    const std::string content(5000, 'b');
    CXStream stream;
    stream.WriteBytes(content.data(), int32_t(content.size()));
    const HostHandle streamHandle = stream.GetHandle();
    SeenStore::handed = nullptr;
    EXPECT_EQ(CXModulData::MoveModulData(MakeCode("TREE"), 3, stream), 0);
    EXPECT_EQ(SeenStore::handed, streamHandle);
    EXPECT_EQ(stream.GetDataLength(), 0);
    EXPECT_EQ(Block().bytes, Word(3) + Record(MakeCode("IFCP"), 1, "head") + Record(MakeCode("TREE"), 3, content) +
                                 Record(MakeCode("TRSP"), 1, "tail"));
    // A new record follows the records present.
    CXStream more;
    more.WriteBytes("more", 4);
    EXPECT_EQ(CXModulData::MoveModulData(MakeCode("MORE"), 1, more), 0);
    EXPECT_EQ(Block().bytes, Word(4) + Record(MakeCode("IFCP"), 1, "head") + Record(MakeCode("TREE"), 3, content) +
                                 Record(MakeCode("TRSP"), 1, "tail") + Record(MakeCode("MORE"), 1, "more"));
    g_hostFunctionTable.slot[kSlotStoreModuleData] = reinterpret_cast<HostFunction>(SeenStore::host);
}

// A record moved into place tells its steps while it moves, piece by piece: the model tree of a large model takes
// seconds to move. Every byte lands where it belongs whatever the record's length against the pieces, with the
// records before and after it around it.
TEST_F(ModulDataFixture, AMovedStreamTellsItsStepsWhileItsRecordMoves) {
    struct Case {
        const char* what;
        size_t length;
    };
    const Case cases[] = {
        {"a record of many pieces", 100003},
        {"a record of fewer bytes than pieces", 5},
        {"a record of as many bytes as pieces", size_t(CXModulData::kMoveSteps)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.Host().CurrentProject().moduleData.clear();
        ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TRSP"), 1, "list", 4), 0);
        ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 1, "old tree", 8), 0);
        ASSERT_EQ(CXModulData::WriteRaw(MakeCode("IFCP"), 1, "tail", 4), 0);
        std::string content(c.length, '\0');
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = char('a' + (i * 7 + i / 251) % 26);
        CXStream stream;
        stream.WriteBytes(content.data(), int32_t(content.size()));
        int steps = 0;
        ASSERT_EQ(CXModulData::MoveModulData(MakeCode("TREE"), 2, stream, [&] { ++steps; }), 0);
        EXPECT_EQ(steps, CXModulData::kMoveTicks);
        EXPECT_EQ(Block().bytes, Word(3) + Record(MakeCode("TRSP"), 1, "list") + Record(MakeCode("TREE"), 2, content) +
                                     Record(MakeCode("IFCP"), 1, "tail"));
    }
}

TEST_F(ModulDataFixture, AStreamThatCannotTakeTheRecordAnswersFailure) {
    const std::string content(4096, 'r');
    ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 1, content.data(), int32_t(content.size())), 0);
    bool refused = false;
    for (int budget = 0; budget < 4; ++budget) {
        s.Host().FailAllocationsAfter(budget);
        int32_t code = -1;
        std::string read = Read(MakeCode("TREE"), &code);
        s.Host().StopFailingAllocations();
        // Either the whole record or a failure, never a part of it answered as found.
        if (code == kModulFound)
            EXPECT_EQ(read, content) << "budget " << budget;
        else
            refused = true;
    }
    EXPECT_TRUE(refused);
    int32_t code = -1;
    EXPECT_EQ(Read(MakeCode("TREE"), &code), content);
}

TEST_F(ModulDataFixture, ForeignAndSwappedBlocksAreRead) {
    // Written on a big-endian platform: count and headers in its order.
    SetBlock(Word(Swap32(2)) + Record(MakeCode("IFCP"), 4, "pp", true) + Record(MakeCode("TREE"), 5, "tree", true),
             kPlatformSignMac);
    int32_t code = -1;
    int32_t version = 0;
    EXPECT_EQ(Read(MakeCode("TREE"), &code, &version), "tree");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(version, 5);
    // The info record says this platform, but the count is far too large: the block is in the other order.
    SetBlock(Word(Swap32(1)) + Record(MakeCode("TREE"), 6, "swapped", true), kPlatformSignWin);
    EXPECT_EQ(Read(MakeCode("TREE"), &code), "swapped");
    EXPECT_EQ(code, 0);
}

TEST_F(ModulDataFixture, BadSignsAndRecordsThatDoNotFit) {
    int32_t code = -1;
    SetBlock(Word(1) + Record(MakeCode("TREE"), 1, "abc"), 1234);
    Read(MakeCode("TREE"), &code);
    EXPECT_EQ(code, kModulBadData);
    EXPECT_NE(s.Host().ReportText().find("Error: Bad Module Data"), std::string::npos);
    const std::string cases[] = {
        Word(2) + Record(MakeCode("IFCP"), 1, "abc", false, 300) + Record(MakeCode("TREE"), 1, "t"),
        Word(2) + Record(MakeCode("IFCP"), 1, "abc", false, 4) + Record(MakeCode("TREE"), 1, "t"),
        Word(2) + Record(MakeCode("IFCP"), 1, "abc").substr(0, 10),
    };
    for (const std::string& bytes : cases) {
        SetBlock(bytes);
        Read(MakeCode("TREE"), &code);
        EXPECT_EQ(code, kModulBadData);
        // Nothing is written over records that cannot be walked.
        EXPECT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 1, "new", 3), kModulBadData);
        EXPECT_EQ(Block().bytes, bytes);
    }
    // A count larger than the records present ends at the block's end; the record written after them is
    // counted with them, even when the stored count was the largest there is.
    for (uint32_t stored : {5u, 0xFFFFFFFFu}) {
        SetBlock(Word(stored) + Record(MakeCode("IFCP"), 1, "abc"));
        Read(MakeCode("TREE"), &code);
        EXPECT_EQ(code, kModulMissing);
        ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 1, "new", 3), 0);
        EXPECT_EQ(Read(MakeCode("TREE"), &code), "new");
        EXPECT_EQ(Read(MakeCode("IFCP"), &code), "abc");
        uint32_t count;
        std::memcpy(&count, Block().bytes.data(), 4);
        EXPECT_EQ(count, 2u);
    }
}

// The merge cache of the model tree, as entries in text.
class MergeCache : public services::LeastModelTree {
public:
    std::vector<std::string> entries;
    void AppendMergeEntry(const CXString& name, int32_t key, const GUID& g, uint32_t lo, uint32_t hi) override {
        entries.push_back(std::string(name.GetText()) + "/" + std::to_string(key) + "/" + std::to_string(g.data1) +
                          "/" + std::to_string(lo) + "/" + std::to_string(hi));
    }
    void AppendMergePropertyEntry(const CXString& name, int32_t key) override {
        entries.push_back(std::string(name.GetText()) + "/" + std::to_string(key));
    }
};

TEST_F(ModulDataFixture, OlderRecordsGoToTheMergeCache) {
    MergeCache cache;
    services::ScopedService<services::ModelTree> installed(cache);
    std::vector<std::string>& entries = cache.entries;
    EXPECT_FALSE(ReadIfcModulData());
    CXStream r;
    r << uint16_t(kPlatformSignWin) << int32_t(1) << CXString("Wall") << int32_t(7);
    GUID g{};
    g.data1 = 9;
    r << g << uint64_t(0x0000000500000003ull);
    CXStream p;
    p << uint16_t(kPlatformSignWin) << int32_t(1) << CXString("Pset") << int32_t(8);
    ASSERT_EQ(CXModulData::WriteModulData(MakeCode("IFCR"), 1, r), 0);
    ASSERT_EQ(CXModulData::WriteModulData(MakeCode("IFCP"), 1, p), 0);
    EXPECT_TRUE(ReadIfcModulData());
    EXPECT_EQ(entries, (std::vector<std::string>{"Wall/7/9/3/5", "Pset/8"}));
    // A count that claims more entries than there are stops at the end of the data.
    CXStream lying;
    lying << uint16_t(kPlatformSignWin) << int32_t(1000000) << CXString("A") << int32_t(1);
    ASSERT_EQ(CXModulData::WriteModulData(MakeCode("IFCR"), 1, lying), 0);
    entries.clear();
    EXPECT_TRUE(ReadIfcModulData());
    EXPECT_TRUE(entries.size() <= 2u);
}

struct SharedFixture : ModulDataFixture {
    std::filesystem::path project;
    std::filesystem::path side;
    void SetUp() override {
        ModulDataFixture::SetUp();
        project = s.Root() / "shared.pln";
        side = s.Root() / "shared.pln.ifc2x2";
        host::ProjectInfo& info = s.Host().CurrentProject().info;
        info.shared = true;
        info.userId = 4;
        info.sharedLocation = project.string();
    }
    void WriteSide(int16_t user, int16_t count, const std::string& block) {
        std::string bytes(72, '\0');
        std::memcpy(bytes.data(), &user, 2);
        std::memcpy(bytes.data() + 2, &count, 2);
        int64_t time = 86400;
        std::memcpy(bytes.data() + 4, &time, 8);
        HostModuleDataInfo info{};
        info.version = 1;
        info.platformSign = kPlatformSignWin;
        std::memcpy(bytes.data() + 16, &info, sizeof info);
        std::ofstream(side, std::ios::binary) << bytes + block;
    }
};

TEST_F(SharedFixture, SideFileOfHeaderOnlyHoldsNothing) {
    int32_t size = -1;
    EXPECT_EQ(GetWholeModulDataSize(&size), kErrNoModuleData);
    WriteSide(1, 1, "");
    EXPECT_EQ(GetWholeModulDataSize(&size), kOk);
    EXPECT_EQ(size, 0);
    int32_t code = -1;
    Read(MakeCode("TREE"), &code);
    EXPECT_EQ(code, kModulMissing);
}

// A pipe in place of the side file is not read (reading it would wait for a writer that never comes).
TEST_F(SharedFixture, ASideFileThatIsNoRegularFileHoldsNothing) {
    ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0);
    int32_t size = -1;
    EXPECT_EQ(GetWholeModulDataSize(&size), kErrNoModuleData);
    int32_t code = -1;
    Read(MakeCode("TREE"), &code);
    EXPECT_EQ(code, kModulMissing);
}

TEST_F(SharedFixture, StoreWritesTheStampAndANewerWriterIsReported) {
    ASSERT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 1, "mine", 4), 0);
    std::ifstream in(side, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 72u + 4u + 20u);
    int16_t user = 0;
    int16_t count = 0;
    std::memcpy(&user, bytes.data(), 2);
    std::memcpy(&count, bytes.data() + 2, 2);
    EXPECT_EQ(user, 4);
    EXPECT_EQ(count, 1);
    // The info record in the file is the block's own: its version and sign, the rest zeros (how the bytes were
    // handed to the host is no part of it).
    HostModuleDataInfo info{};
    info.version = 1;
    info.platformSign = kPlatformSignWin;
    EXPECT_EQ(bytes.substr(16, sizeof info), std::string(reinterpret_cast<const char*>(&info), sizeof info));
    // The host got the same block.
    EXPECT_EQ(Block().bytes, bytes.substr(72));
    int32_t code = -1;
    EXPECT_EQ(Read(MakeCode("TREE"), &code), "mine");

    // Another user wrote since: the comparison goes to the report, and the read goes on.
    WriteSide(9, 5, bytes.substr(72));
    s.Host().ClearReport();
    EXPECT_EQ(Read(MakeCode("TREE"), &code), "mine");
    std::string report = s.Host().ReportText();
    EXPECT_NE(report.find("CoshareModulData has changed! <XJ_ModulData_Get>"), std::string::npos) << report;
    EXPECT_NE(report.find("My time stamp:"), std::string::npos);
    EXPECT_NE(report.find("Current id:"), std::string::npos);
    EXPECT_EQ(s.Host().ReportLines().size(), 7u); // the lead line and the six comparison lines
    // Forgetting the stamp (project closed) starts afresh.
    ForgetCoshareStamp();
    s.Host().ClearReport();
    Read(MakeCode("TREE"), &code);
    EXPECT_TRUE(s.Host().ReportLines().empty());
}

} // namespace

// A link planted under the side file's name is never written through; the module data still reaches the host.
TEST_F(SharedFixture, AStoreNeverWritesThroughALinkedSideFile) {
    std::filesystem::path victim = s.Root() / "victim.txt";
    std::ofstream(victim) << "keep me";
    std::filesystem::create_symlink(victim, side);
    EXPECT_EQ(CXModulData::WriteRaw(MakeCode("TREE"), 1, "mine", 4), 0);
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(side));
    EXPECT_EQ(Block().bytes.size(), 4u + 20u);
    // No temporary file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(s.Root()))
        EXPECT_EQ(entry.path().filename().string().find("shared.pln.ifc2x2."), std::string::npos) << entry.path();
}
