// Project, attribute, file and text utilities.
#include "RecordsFixture.h"

#include "hostlayer/HostLayer.h"
#include "shell/EnvironmentServices.h"
#include "shell/RecordUtilities.h"

#include <cmath>
#include <fstream>
#include <numbers>

using namespace hostkit;
namespace fs = std::filesystem;

namespace {

// Calls the free functions that read and write the project's place, attributes, files and texts,
// and checks their answers or what they left in the simulated host's project and on disk. The
// fixture gives each test a new host and an empty temporary folder, so no test depends on another.
// Inside a test the steps do build on each other: a path, city or fill made by one call is the
// input of the next, so their order has to stay.
constexpr double kPi = std::numbers::pi;

using RecordUtilitiesTest = RecordsTest;

TEST_F(RecordUtilitiesTest, AProjectWithoutLocationSaysSoAndIsNoFailure) {
    int32_t d1 = -1, m1 = -1, s1 = -1, d2 = -1, m2 = -1, s2 = -1;
    // City index 0 means that no location was chosen. ReadGeoLocationValues tells this apart from
    // a host failure, while GetGeoLocationValues has only false for it.
    project().place.city = 0;
    EXPECT_EQ(ReadGeoLocationValues(&d1, &m1, &s1, &d2, &m2, &s2), GeoLocationAnswer::NoLocation);
    EXPECT_FALSE(GetGeoLocationValues(&d1, &m1, &s1, &d2, &m2, &s2));
    // A city index the host has no city for is the host's failure.
    project().place.city = 999;
    EXPECT_EQ(ReadGeoLocationValues(&d1, &m1, &s1, &d2, &m2, &s2), GeoLocationAnswer::HostFailed);
    // The arguments are degrees, minutes and seconds of latitude, then of longitude. The call also
    // replaces the unusable index 999, so the next reading succeeds.
    ASSERT_TRUE(ApplySiteLocation(47, 30, 0, 19, 2, 0, "Budapest"));
    EXPECT_EQ(ReadGeoLocationValues(&d1, &m1, &s1, &d2, &m2, &s2), GeoLocationAnswer::Given);
    EXPECT_EQ(d1, 47);
}

// The count of the 3D window's cutting planes is answered as a magnitude, whatever sign the host gives it.
TEST_F(RecordUtilitiesTest, CuttingPlanesAreCountedWithoutSign) {
    struct Case {
        int32_t planes;
        int32_t expected;
    };
    // INT32_MIN has no positive counterpart in 32 bits, so plain negation would overflow; its
    // magnitude is held at INT32_MAX.
    const Case cases[] = {{0, 0}, {3, 3}, {-3, 3}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planes);
        project().view3D.cutting = true;
        project().view3D.cutPlanes = c.planes;
        bool on = false;
        int32_t count = -1;
        ASSERT_TRUE(Get3DCutInfo(&on, &count));
        EXPECT_TRUE(on);
        EXPECT_EQ(count, c.expected);
    }
}

TEST_F(RecordUtilitiesTest, NorthAndSiteLocation) {
    // The stored angle is brought into one full turn: -pi/2 + 2pi = 3pi/2, and below 5pi - 4pi =
    // pi.
    ASSERT_TRUE(SetProjectNorth(-kPi / 2));
    EXPECT_NEAR(project().place.north, 3 * kPi / 2, 1e-12);
    ASSERT_TRUE(SetProjectNorth(5 * kPi));
    EXPECT_NEAR(project().place.north, kPi, 1e-12);

    // A latitude past the pole is folded back (180 - 95 = 85 degrees), while a longitude past 180
    // wraps round (190 - 360 = -170). Both answers are whole minutes, with seconds rounded: 10
    // degrees 5 minutes 31 seconds gives 606.
    EXPECT_EQ(LatitudeMinutes(95, 0, 0), 85 * 60);
    EXPECT_EQ(LongitudeMinutes(190, 0, 0), -170 * 60);
    EXPECT_EQ(LatitudeMinutes(10, 5, 31), 10 * 60 + 6);
    ASSERT_TRUE(ApplySiteLocation(47, 30, 0, 19, 2, 0, "Budapest"));
    int32_t city = project().place.city;
    ASSERT_GT(city, 0);
    ASSERT_TRUE(ApplySiteLocation(47, 30, 0, 19, 2, 0, "Budapest"));
    EXPECT_EQ(project().place.city, city); // found again, not made twice
    int32_t d1, m1, s1, d2, m2, s2;
    ASSERT_TRUE(GetGeoLocationValues(&d1, &m1, &s1, &d2, &m2, &s2));
    EXPECT_EQ(d1, 47);
    EXPECT_EQ(m1, 30);
    EXPECT_EQ(m2, 2);
}

TEST_F(RecordUtilitiesTest, GuidTextsAndNames) {
    HostGuid g{0xDEADBEEF, 0x0102, 0xA0B0, {0xC0, 0xD0, 1, 2, 3, 4, 5, 6}};
    char text[kPlainGuidLength + 1];
    FormatGuidPlain(g, text);
    // The last eight bytes are written as two single bytes and then six together, so a dash stands
    // between C0 and D0. The text refused below has braces and joins these two bytes.
    EXPECT_STREQ(text, "DEADBEEF-0102-A0B0-C0-D0-010203040506");
    HostGuid back{};
    ASSERT_TRUE(ParseGuidPlain(text, &back));
    EXPECT_EQ(std::memcmp(&back, &g, sizeof g), 0);
    std::string lower = text;
    for (char& c : lower)
        c = char(std::tolower(c));
    ASSERT_TRUE(ParseGuidPlain(lower.c_str(), &back));
    EXPECT_EQ(std::memcmp(&back, &g, sizeof g), 0);
    EXPECT_FALSE(ParseGuidPlain("{DEADBEEF-0102-A0B0-C0D0-010203040506}", &back));

    CXString name;
    // 255 characters and a suffix of 2 exceed the limit of 255, so the base is cut to 253 and the
    // suffix is kept whole. A suffix that could not fit by itself is dropped instead, as the next
    // case shows.
    MakeAttributeName(name, std::string(255, 'a').c_str(), "_3");
    EXPECT_EQ(name.GetLength(), 255);
    EXPECT_EQ(std::string(name.GetText()).substr(253), "_3");
    MakeAttributeName(name, "short", std::string(300, 's').c_str());
    EXPECT_STREQ(name.GetText(), "short");

    // The path is edited in place, so it needs a writable buffer. The extension matches whatever
    // its case; the second call finds .xml at the end and changes nothing.
    char path[512] = "/projects/House.PLN";
    EXPECT_TRUE(ReplaceExtension(".pln", ".xml", path));
    EXPECT_STREQ(path, "/projects/House.xml");
    EXPECT_FALSE(ReplaceExtension(".pln", ".xml", path));
    EXPECT_STREQ(FileNameFromPath("C:\\a\\b.ifc"), "b.ifc");
    EXPECT_STREQ(FileNameFromPath("/a/b/c.ifc"), "c.ifc");
    // A third argument of 1 compares with case, 0 without.
    EXPECT_TRUE(TextsEqual("Abc", "Abc", 1));
    EXPECT_FALSE(TextsEqual("Abc", "abc", 1));
    EXPECT_TRUE(TextsEqual("Abc", "abc", 0));
    EXPECT_EQ(CompareTexts(nullptr, "a"), -1);
    EXPECT_TRUE(IsKnownPlatformSign(28013));
    EXPECT_FALSE(IsKnownPlatformSign(1));
}

TEST_F(RecordUtilitiesTest, ReplacingAFileIsOneStep) {
    fs::path folder = root / "files";
    fs::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is replaced.
    auto write = [](const fs::path& p, const char* text) { std::ofstream(p) << text; };
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    write(folder / "new.tmp", "new");
    write(folder / "data.dat", "old");
    ASSERT_TRUE(ReplaceFile(folder / "new.tmp", folder / "data.dat"));
    EXPECT_EQ(read(folder / "data.dat"), "new");
    EXPECT_FALSE(fs::exists(folder / "new.tmp"));
    // A source that is not there leaves the target as it was.
    EXPECT_FALSE(ReplaceFile(folder / "missing.tmp", folder / "data.dat"));
    EXPECT_EQ(read(folder / "data.dat"), "new");
}

TEST_F(RecordUtilitiesTest, FoldersFilesAndResources) {
    fs::path data;
    ASSERT_TRUE(Location::ToAddOnDataFolder(data));
    EXPECT_EQ(data.filename(), "Halvorsten");
    fs::path prefs;
    ASSERT_TRUE(Location::ToMakerPrefsFolder(prefs));
    EXPECT_TRUE(fs::is_directory(prefs));
    EXPECT_EQ(ValidateFolderPath(fs::path(), false), 2);
    EXPECT_EQ(ValidateFolderPath(root / "nowhere", false), 2);
    EXPECT_EQ(ValidateFolderPath(prefs, true), 0);
    ASSERT_TRUE(EnsureFolder(root / "a" / "b"));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    HostFile* file = nullptr;
    ASSERT_EQ(OpenFileAtPath(root / "a" / "f.bin", &file, true), kOk);
    EXPECT_EQ(WriteFileBytes(file, "abc", 3), kOk);
    // The file is closed before its size is checked, since bytes still buffered would not be
    // counted.
    EXPECT_EQ(CloseFile(file), kOk);
    EXPECT_EQ(WriteFileBytes(nullptr, "abc", 3), -1);
    EXPECT_EQ(fs::file_size(root / "a" / "f.bin"), 3u);
}

TEST_F(RecordUtilitiesTest, AttributesMadeByTheAddOn) {
    int16_t index = 0;
    ASSERT_TRUE(CreateLayer("Imported", &index));
    EXPECT_GT(index, 1);
    int32_t fill = FindOrCreateFill("Hatch");
    ASSERT_GT(fill, 0);
    EXPECT_EQ(FindOrCreateFill("Hatch"), fill);
    EXPECT_EQ(project().FindAttribute(kAttrFill, fill)->record.fill.fillKind, 7);
    int16_t dark = 0, light = 0;
    ASSERT_TRUE(FindDarkestAndLightestPens(&dark, &light));
    EXPECT_EQ(dark, 1);
    EXPECT_EQ(light, 2);
    // Fills and thicknesses are paired by position: fill 1 is 0.1 thick and the new hatch 0.2.
    int16_t fills[2] = {1, int16_t(fill)};
    double thicknesses[2] = {0.1, 0.2};
    ASSERT_TRUE(CreateCompositeAttribute("Layered", 2, fills, thicknesses, 0));
    EXPECT_FALSE(CreateCompositeAttribute("Layered", 2, fills, thicknesses, 0));
    // The name of an existing fill is refused too, not only that of another composite.
    EXPECT_FALSE(CreateCompositeAttribute("Hatch", 2, fills, thicknesses, 0));
    // A composite of the name is no fill: the fill is made beside it, and the composite stays the name's first.
    const int32_t layeredFill = FindOrCreateFill("Layered");
    EXPECT_GT(layeredFill, 0);
    EXPECT_EQ(FindFillByName("Layered"), layeredFill);
    EXPECT_EQ(FindOrCreateFill("Layered"), layeredFill);
    EXPECT_EQ(FindFillOrCompositeIndex("Layered"), -1);
    // Checked last, so that it covers the handles taken by all the calls above, the refused ones
    // included.
    EXPECT_EQ(host().LiveHandleCount(), 0);
}

} // namespace
