// The project store: its image in the project's add-on data, the GlobalIds it keeps and damaged data.
#include "RecordsFixture.h"

#include "shell/CXIfcProjectStore.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace hostkit;

namespace {

class ProjectStoreTest : public RecordsTest {
protected:
    ~ProjectStoreTest() override { CXIfcProjectStore::Free(); }

    std::string& Data() { return project().projectData[host::ModuleId{0, 0}]; }

    static void PutInt(std::string& bytes, size_t at, int32_t value) { std::memcpy(&bytes[at], &value, 4); }
    static int32_t GetInt(const std::string& bytes, size_t at) {
        int32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    }
    // Where the tagged records after the record list begin (one record in the list).
    static constexpr size_t kAfterRecords = 4 + 12 + projstore::kRecordSize;
};

// An elevation takes the GlobalId of the first storey stored within the level tolerance of it, in the order the
// storeys were stored (registered by an import, or made by an earlier question), whatever their elevations' order;
// a storey whose elevation is not finite is never one of them.
TEST_F(ProjectStoreTest, AnElevationTakesTheFirstStoreyStoredNearIt) {
    CXIfcProjectStore::GetProjectGlobalId(); // creates the store
    const struct {
        const char* globalId;
        double elevation;
    } stored[] = {{"0NaN000000000000000000", std::nan("")}, {"0Inf000000000000000000", HUGE_VAL},
                  {"0Above0000000000000000", 3.000009},     {"0Below0000000000000000", 2.999995},
                  {"0Exact0000000000000000", 3.0},          {"0Far000000000000000000", 3.00002}};
    for (const auto& s : stored)
        CXIfcProjectStore::AddStorey(s.globalId, "", s.elevation);
    const struct {
        double elevation;
        const char* globalId; // null: a new one, kept for the next question of that elevation
    } cases[] = {{3.0, "0Above0000000000000000"},     {2.99999, "0Below0000000000000000"},
                 {2.999986, "0Below0000000000000000"}, {3.000015, "0Above0000000000000000"},
                 {3.000021, "0Far000000000000000000"}, {3.00004, nullptr},
                 {2.99998, nullptr},                   {std::nan(""), nullptr},
                 {HUGE_VAL, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elevation);
        const std::string found = CXIfcProjectStore::GetStoreyGlobalId(c.elevation).GetText();
        if (c.globalId) {
            EXPECT_EQ(found, c.globalId);
            continue;
        }
        ASSERT_EQ(found.size(), 22u);
        for (const auto& s : stored)
            EXPECT_NE(found, s.globalId);
        const std::string again = CXIfcProjectStore::GetStoreyGlobalId(c.elevation).GetText();
        if (std::isfinite(c.elevation))
            EXPECT_EQ(again, found);
        else
            EXPECT_NE(again, found);
    }
}

TEST_F(ProjectStoreTest, GlobalIdsSurviveSaveAndReadAndTheImageRoundTrips) {
    EXPECT_FALSE(CXIfcProjectStore::Read());
    CXString projectId = CXIfcProjectStore::GetProjectGlobalId(); // creates the store
    ASSERT_EQ(projectId.GetLength(), 22);
    CXString siteId = CXIfcProjectStore::GetSiteGlobalId();
    CXString buildingId = CXIfcProjectStore::GetBuildingGlobalId();
    CXString ground = CXIfcProjectStore::GetStoreyGlobalId(0.0);
    CXString first = CXIfcProjectStore::GetStoreyGlobalId(3.0);
    EXPECT_STREQ(CXIfcProjectStore::GetStoreyGlobalId(3.000005).GetText(), first.GetText());
    EXPECT_STRNE(CXIfcProjectStore::GetStoreyGlobalId(3.0001).GetText(), first.GetText());
    CXIfcProjectStore::SetPsetPath(true, "/psets/project.xml");
    CXIfcProjectStore::SetTreeDialogValue(17);
    CXFileRecord file;
    file.name = "house.ifc";
    file.path = "/exchange/house.ifc";
    file.value1 = 4;
    ASSERT_TRUE(CXIfcProjectStore::Save(&file));

    const std::string image = Data();
    EXPECT_EQ(image.size(), 16 + 1400 + 1132 + 356 + 3 * 32 + 3 * 40);
    CXIfcProjectStore::Free();
    ASSERT_TRUE(CXIfcProjectStore::Read());
    EXPECT_STREQ(CXIfcProjectStore::GetProjectGlobalId().GetText(), projectId.GetText());
    EXPECT_STREQ(CXIfcProjectStore::GetSiteGlobalId().GetText(), siteId.GetText());
    EXPECT_STREQ(CXIfcProjectStore::GetBuildingGlobalId().GetText(), buildingId.GetText());
    EXPECT_STREQ(CXIfcProjectStore::GetStoreyGlobalId(3.0).GetText(), first.GetText());
    EXPECT_STREQ(CXIfcProjectStore::GetStoreyGlobalId(0.0).GetText(), ground.GetText());
    char path[260];
    ASSERT_TRUE(CXIfcProjectStore::GetPsetPath(path));
    EXPECT_STREQ(path, "/psets/project.xml");
    EXPECT_EQ(CXIfcProjectStore::GetTreeDialogValue(), 17);
    CXFileRecord back;
    CXIfcProjectStore::GetFileInfo(back);
    EXPECT_STREQ(back.path.GetText(), "/exchange/house.ifc");
    EXPECT_EQ(back.value1, 4);
    ASSERT_TRUE(CXIfcProjectStore::ApplyFlagsAndSave());
    EXPECT_EQ(Data(), image);

    // A store made when the project is opened takes the GlobalIds along with the records.
    CXIfcProjectStore::Free();
    ASSERT_TRUE(CXIfcProjectStore::InitRecords(false));
    EXPECT_STREQ(CXIfcProjectStore::GetSiteGlobalId().GetText(), siteId.GetText());
}

TEST_F(ProjectStoreTest, WithoutFileNameTheImageHasNoFileRecord) {
    CXIfcProjectStore::InitRecords(true);
    ASSERT_TRUE(CXIfcProjectStore::Save(nullptr));
    EXPECT_EQ(Data().size(), 16 + 1400 + 1132u);
    EXPECT_EQ(GetInt(Data(), kAfterRecords), projstore::kTagCarried);
    // The default record of a new list.
    EXPECT_EQ(GetInt(Data(), 16), 2);
    EXPECT_EQ(GetInt(Data(), 20), 22);
    EXPECT_STREQ(Data().c_str() + 16 + 136, "Building Design");
}

TEST_F(ProjectStoreTest, OnlyTheFirstProjectIdCountsAndABadRecordEndsTheWalk) {
    CXIfcProjectStore::GetProjectGlobalId();
    CXIfcProjectStore::GetSiteGlobalId();
    CXIfcProjectStore::GetStoreyGlobalId(3.0);
    ASSERT_TRUE(CXIfcProjectStore::Save(nullptr));
    std::string image = Data();
    // Layout: records, 103, 104, 106, 107, 108, 110, 111.
    std::string project = image.substr(kAfterRecords, 32);
    std::string twice = image;
    std::string other = project;
    other.replace(8, 22, "AAAAAAAAAAAAAAAAAAAAAA");
    twice.insert(kAfterRecords + 32, other);
    Data() = twice;
    ASSERT_TRUE(CXIfcProjectStore::Read());
    EXPECT_STREQ(CXIfcProjectStore::GetProjectGlobalId().GetText(), project.substr(8, 22).c_str());

    std::string shortId = image;
    shortId[kAfterRecords + 8 + 21] = 0; // a project GlobalId of 21 characters
    Data() = shortId;
    ASSERT_TRUE(CXIfcProjectStore::Read());
    EXPECT_EQ(CXIfcProjectStore::Current()->StoreyCount(), 0);
    // The site after it was not read either: asking makes a new one.
    EXPECT_STRNE(CXIfcProjectStore::GetSiteGlobalId().GetText(), image.substr(kAfterRecords + 40, 22).c_str());
}

TEST_F(ProjectStoreTest, ARecordCountBeyondTheDataIsRefused) {
    CXIfcProjectStore::GetProjectGlobalId();
    ASSERT_TRUE(CXIfcProjectStore::Save(nullptr));
    std::string image = Data();
    for (int32_t count : {2, 1000000, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(count);
        std::string bad = image;
        PutInt(bad, 12, count);
        Data() = bad;
        ASSERT_TRUE(CXIfcProjectStore::Read());
        // Nothing of the damaged image is taken; the default record list stands.
        EXPECT_EQ(CXIfcProjectStore::Current()->RecordCount(), 1);
        EXPECT_EQ(CXIfcProjectStore::Current()->StoreyCount(), 0);
    }
    std::string truncated = image.substr(0, 100);
    Data() = truncated;
    ASSERT_TRUE(CXIfcProjectStore::Read());
    EXPECT_EQ(CXIfcProjectStore::Current()->RecordCount(), 1);
}

TEST_F(ProjectStoreTest, AnImageOfTheOtherByteOrderIsConverted) {
    CXIfcProjectStore::GetProjectGlobalId();
    CXString storey = CXIfcProjectStore::GetStoreyGlobalId(6.5);
    CXIfcProjectStore::SetTreeDialogValue(3);
    ASSERT_TRUE(CXIfcProjectStore::Save(nullptr));
    std::string image = Data();
    // Rewrite the image as a big-endian platform would have written it.
    auto swap = [&](size_t at, size_t n) { std::reverse(image.begin() + long(at), image.begin() + long(at + n)); };
    int16_t mac = int16_t(kPlatformSignMac);
    std::memcpy(&image[0], &mac, 2);
    swap(0, 2);
    swap(2, 2);
    size_t at = 4;
    while (at + 8 <= image.size()) {
        int32_t tag = GetInt(image, at), length = GetInt(image, at + 4);
        swap(at, 4);
        swap(at + 4, 4);
        if (tag == projstore::kTagRecords) {
            swap(at + 8, 4);
            swap(at + 12, 4);
        } else if (tag == projstore::kTagStorey) {
            swap(at + 32, 8);
        } else if (tag == projstore::kTagTreeValue) {
            swap(at + 8, 4);
        }
        if (length <= 0)
            break;
        at += size_t(length);
    }
    Data() = image;
    ASSERT_TRUE(CXIfcProjectStore::Read());
    EXPECT_STREQ(CXIfcProjectStore::GetStoreyGlobalId(6.5).GetText(), storey.GetText());
    EXPECT_EQ(CXIfcProjectStore::GetTreeDialogValue(), 3);
}

TEST_F(ProjectStoreTest, StoriesFromIfcAreAddedOnce) {
    CXIfcProjectStore::AddStorey("2O2Fr$t4X7Zf8NOew3FLOH", "App", 3.0); // no store: nothing
    CXIfcProjectStore::InitRecords(true);
    CXIfcProjectStore::AddStorey("2O2Fr$t4X7Zf8NOew3FLOH", "App", 3.0);
    CXIfcProjectStore::AddStorey("2O2Fr$t4X7Zf8NOew3FLOH", "App", 3.000001);
    CXIfcProjectStore::AddStorey("2o2Fr$t4X7Zf8NOew3FLOH", "App", 3.0);
    EXPECT_EQ(CXIfcProjectStore::Current()->StoreyCount(), 2);
    EXPECT_STREQ(ConcatNames("Ifc", "Site").GetText(), "IfcSite");
}

// A record of the other byte order shorter than its tag needs: the conversion must not swap or clear bytes
// past it (a short record at the end of the image once gave a heap write of up to 512 bytes).
TEST_F(ProjectStoreTest, AShortRecordOfTheOtherByteOrderEndsTheWalkWithoutTouchingBytesPastIt) {
    auto big32 = [](int32_t v) {
        uint32_t u = uint32_t(v);
        return std::string{char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
    };
    auto big16 = [](int16_t v) { return std::string{char(uint16_t(v) >> 8), char(v & 0xFF)}; };
    const std::string projectId = "2O2Fr$t4X7Zf8NOew3FLOH";
    std::string head = big16(int16_t(kPlatformSignMac)) + big16(projstore::kVersion);
    head += big32(projstore::kTagRecords) + big32(12) + big32(0); // an empty record list
    head += big32(projstore::kTagProject) + big32(32) + projectId + std::string(2, '\0');
    const int32_t tags[] = {projstore::kTagRecords, projstore::kTagFile,    projstore::kTagStorey,
                            projstore::kTagCarried, projstore::kTagPsetPath, projstore::kTagTreeValue};
    for (int32_t tag : tags) {
        for (int32_t length : {8, 9, 12, 16}) {
            if (tag == projstore::kTagRecords && length >= 12)
                continue;
            SCOPED_TRACE(testing::Message() << "tag " << tag << " length " << length);
            // The short record is the last bytes of the image: anything written for it lands past the data.
            Data() = head + big32(tag) + big32(length) + std::string(size_t(length - 8), '\x7F');
            ASSERT_TRUE(CXIfcProjectStore::Read());
            EXPECT_STREQ(CXIfcProjectStore::GetProjectGlobalId().GetText(), projectId.c_str());
            CXFileRecord file;
            CXIfcProjectStore::GetFileInfo(file);
            EXPECT_TRUE(file.name.IsEmpty());
            CXIfcProjectStore::Free();
        }
    }
}

// A store made before the project's data was read (as the add-on's start-up reset makes one) must not replace
// that data with its own new GlobalIds; once it has read the data, saving writes it back.
TEST_F(ProjectStoreTest, AStoreThatHasNotReadTheProjectDataDoesNotReplaceIt) {
    CXString stored = CXIfcProjectStore::GetProjectGlobalId();
    CXFileRecord file;
    file.name = "stored.ifc";
    ASSERT_TRUE(CXIfcProjectStore::Save(&file));
    const std::string image = Data();
    CXIfcProjectStore::Free();

    CXIfcProjectStore::InitRecords(true); // a default store, the project's data unread
    CXString fresh = CXIfcProjectStore::GetProjectGlobalId();
    EXPECT_STRNE(fresh.GetText(), stored.GetText());
    EXPECT_TRUE(CXIfcProjectStore::Save(nullptr));
    EXPECT_EQ(Data(), image);
    CXIfcProjectStore::Free();

    CXIfcProjectStore::InitRecords(false); // reads the project's data
    EXPECT_STREQ(CXIfcProjectStore::GetProjectGlobalId().GetText(), stored.GetText());
    CXIfcProjectStore::SetTreeDialogValue(5);
    ASSERT_TRUE(CXIfcProjectStore::Save(nullptr));
    EXPECT_NE(Data(), image);
    CXIfcProjectStore::Free();
    ASSERT_TRUE(CXIfcProjectStore::Read());
    EXPECT_EQ(CXIfcProjectStore::GetTreeDialogValue(), 5);
    CXFileRecord back;
    CXIfcProjectStore::GetFileInfo(back);
    EXPECT_STREQ(back.name.GetText(), "stored.ifc");
}

} // namespace

// A storey GlobalId not used yet by the export is the first stored one within the level tolerance that is not
// among the used, in the order stored; when all are used a new one is stored. Only the storeys near the
// elevation are looked at: a store of many storeys is not walked once per question.
TEST_F(ProjectStoreTest, AnUnusedStoreyGlobalIdIsTheFirstFreeOneNearItsElevation) {
    CXIfcProjectStore::InitRecords(true);
    const int32_t levels = 2000;
    for (int32_t k = 0; k < levels; ++k) {
        char id[32];
        std::snprintf(id, sizeof id, "0Level%016d", k);
        CXIfcProjectStore::AddStorey(id, "", 3.0 * k);
    }
    CXIfcProjectStore::AddStorey("0Second000000000000000", "", 3.000009);
    CXIfcProjectStore::AddStorey("0Third0000000000000000", "", 2.999995);
    CXIfcProjectStore::AddStorey("0Apart0000000000000000", "", 3.00003);
    const std::string first = "0Level" + std::string(15, '0') + "1";
    std::set<std::string> used{first};
    EXPECT_STREQ(CXIfcProjectStore::GetUnusedStoreyGlobalId(3.0, used).GetText(), "0Second000000000000000");
    used.insert("0Second000000000000000");
    EXPECT_STREQ(CXIfcProjectStore::GetUnusedStoreyGlobalId(3.0, used).GetText(), "0Third0000000000000000");
    used.insert("0Third0000000000000000");
    const std::string fresh = CXIfcProjectStore::GetUnusedStoreyGlobalId(3.0, used).GetText();
    ASSERT_EQ(fresh.size(), 22u);
    EXPECT_NE(fresh, "0Apart0000000000000000");
    EXPECT_STREQ(CXIfcProjectStore::GetUnusedStoreyGlobalId(3.0, used).GetText(), fresh.c_str()); // kept
    used.insert(fresh);
    EXPECT_STRNE(CXIfcProjectStore::GetUnusedStoreyGlobalId(3.0, used).GetText(), fresh.c_str());

    // An export of as many stories, two at each level: one question per level, each looking at its level only.
    CXIfcProjectStore* store = CXIfcProjectStore::Current();
    const int64_t before = store->StoreysExamined();
    for (int32_t k = 10; k < levels; ++k) {
        const std::string stored = CXIfcProjectStore::GetStoreyGlobalId(3.0 * k).GetText();
        std::set<std::string> taken{stored};
        EXPECT_STRNE(CXIfcProjectStore::GetUnusedStoreyGlobalId(3.0 * k, taken).GetText(), stored.c_str());
    }
    EXPECT_LE(store->StoreysExamined() - before, int64_t(levels));
}
