// The options file, the unit factors, the layer-side lists and the save scope.
#include "RecordsFixture.h"

#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "shell/RecordUtilities.h"

#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace hostkit;
namespace fs = std::filesystem;

namespace {

// Checks the options block as it is written to and read from its file, and the code that acts on
// its settings: unit factors, layer sides of walls, the save scope and the library folder. The
// file tests save through one object, alter the bytes on disk where needed and load them into
// another, so that nothing is carried over in memory. The save scope and library tests set values
// in the shared object from CXIfcOptions::Get(), because the code they check is not handed an
// options object. The fixture frees that shared object after each test.
class OptionsTest : public RecordsTest {
protected:
    // Runs before the base fixture's destructor, so the shared options are released while the
    // base's members still exist.
    ~OptionsTest() override { FreeIfcOptions(); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; on failure the
    // path is only the file name.
    fs::path OptionsFile() {
        fs::path folder;
        EXPECT_TRUE(Location::ToMakerPrefsFolder(folder));
        return folder / ifcopt::kFileName;
    }

    // Read in binary so that sizes and bytes compare exactly. A file that cannot be opened gives
    // an empty string, not an error.
    std::string FileBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Truncates first, so shorter content leaves no tail of the old file. The stream is closed on
    // return, and a Load that follows sees all the bytes.
    void WriteBytes(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    static CXPagedArray<CXString> Names(std::initializer_list<const char*> names) {
        CXPagedArray<CXString> list;
        for (const char* n : names)
            list.Push(CXString(n));
        return list;
    }

    int16_t AddLayer(const char* name) {
        auto& layers = project().AttributesOf(kAttrLayer);
        host::Attribute layer;
        layer.record.kind = kAttrLayer;
        // Layer indices start at 1 and follow the position in the list: with one layer present,
        // the new one gets 2. Index 0 therefore never names a layer.
        layer.record.index = int16_t(layers.size() + 1);
        std::strcpy(layer.record.name, name);
        layers.push_back(layer);
        return layer.record.index;
    }
};

TEST_F(OptionsTest, TheFileRoundTripsByteForByte) {
    CXIfcOptions options;
    options.SetInt(ifcopt::kOffLengthUnit, 3);
    options.SetInt(ifcopt::kOffSaveScope, 5);
    options.SetByte(1993, 1);
    options.SetReal(ifcopt::kOffSpaceTolerance, 250.5);
    options.SetPath(true, "/psets/config_ifc2x2.xml");
    ASSERT_TRUE(options.SetLibraryPath(CXString("/library")));
    ASSERT_TRUE(options.SetEdmText5("Model 7"));
    options.SetLayerList(true, Names({"Outside", "Facade"}), Names({"Inside"}));
    ASSERT_TRUE(options.Save());

    std::string first = FileBytes(OptionsFile());
    // Each name is followed by a space and each list by one more: "Outside Facade" with its two
    // spaces takes 16 bytes and "Inside" with its two takes 8, so 24 bytes follow the block.
    ASSERT_EQ(first.size(), size_t(ifcopt::kBlockSize) + std::strlen("Outside Facade  Inside  "));
    CXIfcOptions reread;
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(std::memcmp(reread.Block(), options.Block(), ifcopt::kBlockSize), 0);
    // Saving what was loaded must give the same bytes again, so nothing is normalised or lost on
    // the way in.
    ASSERT_TRUE(reread.Save());
    EXPECT_EQ(FileBytes(OptionsFile()), first);

    CXPagedArray<CXString> exterior, interior;
    ASSERT_TRUE(reread.SplitLayerList(exterior, interior));
    ASSERT_EQ(exterior.GetCount(), 2);
    EXPECT_STREQ(exterior.At(1).GetText(), "Facade");
    ASSERT_EQ(interior.GetCount(), 1);
    EXPECT_STREQ(interior.At(0).GetText(), "Inside");
}

TEST_F(OptionsTest, AnEmptyExteriorListKeepsTheInteriorNamesInterior) {
    CXIfcOptions options;
    // An empty exterior list leaves only its closing space in the text. Splitting must still see
    // that list, or the interior names would move to the exterior side.
    options.SetLayerList(true, Names({}), Names({"Core", "Partition"}));
    ASSERT_TRUE(options.Save());
    CXIfcOptions reread;
    ASSERT_TRUE(reread.Load());
    CXPagedArray<CXString> exterior, interior;
    ASSERT_TRUE(reread.SplitLayerList(exterior, interior));
    EXPECT_EQ(exterior.GetCount(), 0);
    EXPECT_EQ(interior.GetCount(), 2);
}

TEST_F(OptionsTest, BadFilesLoadAsDefaults) {
    CXIfcOptions written;
    written.SetInt(ifcopt::kOffSiteExport, 2);
    ASSERT_TRUE(written.Save());
    std::string good = FileBytes(OptionsFile());

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string wrongSize = good;
    wrongSize[0] = 1;
    std::string badUnit = good;
    // Area unit 9 is outside the accepted codes, and a single bad code rejects the whole file.
    badUnit[ifcopt::kOffAreaUnit] = 9;
    for (const Case& c : {Case{"short", good.substr(0, 2000)}, Case{"size word", wrongSize}, Case{"unit", badUnit}}) {
        SCOPED_TRACE(c.what);
        WriteBytes(OptionsFile(), c.bytes);
        CXIfcOptions options;
        // Three different values show where the result comes from: the file holds 2, the object 3,
        // and the 4 read after the failed load is the default. A failed load thus resets the
        // object instead of leaving it as it was.
        options.SetInt(ifcopt::kOffSiteExport, 3);
        EXPECT_FALSE(options.Load());
        EXPECT_EQ(options.GetInt(ifcopt::kOffSiteExport), 4);
    }
    // A truncated extra block is dropped; the options themselves stand.
    CXIfcOptions withList;
    withList.SetLayerList(true, Names({"Outside"}), Names({"Inside"}));
    ASSERT_TRUE(withList.Save());
    std::string cut = FileBytes(OptionsFile());
    // The extra text "Outside  Inside  " has 17 bytes, of which 14 remain, fewer than its stated
    // size.
    WriteBytes(OptionsFile(), cut.substr(0, cut.size() - 3));
    CXIfcOptions reread;
    EXPECT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetByte(ifcopt::kOffExtraPresent), 0);
    EXPECT_TRUE(reread.Extra().empty());
}

// The extra block's stated size is believed only as far as the file reaches: a size near 4 GB in a small
// file must not make the reader allocate (and zero) that much before it finds the file short.
TEST_F(OptionsTest, AnExtraBlockSizeBeyondTheFileAllocatesNothingOfIt) {
    CXIfcOptions withList;
    withList.SetLayerList(true, Names({"Outside"}), Names({"Inside"}));
    ASSERT_TRUE(withList.Save());
    std::string bytes = FileBytes(OptionsFile());
    // The first value would be negative as a signed 32-bit number, the second is just below the
    // signed limit, and the last is 256 MB, a size that could really be allocated.
    for (uint32_t stated : {0xFFFFFFF0u, 0x7FFFFFF0u, 0x10000000u}) {
        SCOPED_TRACE(stated);
        std::memcpy(&bytes[ifcopt::kOffExtraSize], &stated, 4);
        WriteBytes(OptionsFile(), bytes);
        rusage before{};
        // The peak never falls, so the difference shows only growth during the load. The limit of
        // 64 MB is well below the smallest stated size of 256 MB.
        getrusage(RUSAGE_SELF, &before);
        CXIfcOptions options;
        EXPECT_TRUE(options.Load());
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        EXPECT_EQ(options.GetByte(ifcopt::kOffExtraPresent), 0);
        EXPECT_TRUE(options.Extra().empty());
        // ru_maxrss is in kilobytes: the peak may not grow by anything like the stated size.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);
    }
}

TEST_F(OptionsTest, APasswordOfAnOlderFileIsNeitherKeptNorWritten) {
    CXIfcOptions written;
    ASSERT_TRUE(written.Save());
    std::string bytes = FileBytes(OptionsFile());
    // Six bytes replace six, so the file keeps its length and still loads.
    bytes.replace(ifcopt::kOffPassword, 6, "secret");
    WriteBytes(OptionsFile(), bytes);
    CXIfcOptions options;
    ASSERT_TRUE(options.Load());
    EXPECT_EQ(options.GetByte(ifcopt::kOffPassword), 0);
    ASSERT_TRUE(options.Save());
    EXPECT_EQ(FileBytes(OptionsFile()).find("secret"), std::string::npos);
}

TEST_F(OptionsTest, AFileThatCannotBeWrittenIsReportedAsAFailure) {
    fs::create_directories(OptionsFile()); // a folder where the file should be
    CXIfcOptions options;
    EXPECT_FALSE(options.Save());
    // Clears the path again, so that the second failure comes from the emptied write slot and not
    // from the folder.
    fs::remove(OptionsFile());
    addOn.EmptySlot(kSlotWriteFile);
    EXPECT_FALSE(options.Save());
}

TEST_F(OptionsTest, UnitFactorsFollowTheUnitCodes) {
    // The factors are shared state outside the options object. They are reset here so that earlier
    // values cannot show through, and again at the end for the tests that follow.
    GetUnitFactors() = UnitFactors{};
    CXIfcOptions options;
    options.SetInt(ifcopt::kOffLengthUnit, 4); // valid, but names no factor
    options.SetInt(ifcopt::kOffAreaUnit, 2);
    options.SetInt(ifcopt::kOffAngleUnit, 2);
    EXPECT_TRUE(options.IsValid());
    options.UpdateUnitFactors();
    EXPECT_EQ(GetUnitFactors().length, 1000.0);
    // Square feet in a square metre: 1 / 0.3048 squared is about 10.7639.
    EXPECT_NEAR(GetUnitFactors().area, 10.7639104167, 1e-9);
    EXPECT_EQ(GetUnitFactors().angle, 1.0);
    options.SetInt(ifcopt::kOffLengthUnit, 3);
    options.UpdateUnitFactors();
    // Inches in a metre, cut after twelve decimals. The exact 1 / 0.0254 is about 5e-13 larger,
    // which is more than EXPECT_DOUBLE_EQ allows, so replacing the constant by that division would
    // fail here.
    EXPECT_DOUBLE_EQ(GetUnitFactors().length, 39.370078740157);
    GetUnitFactors() = UnitFactors{};
}

TEST_F(OptionsTest, TextsTooLongForTheirFieldAreNotStored) {
    CXIfcOptions options;
    EXPECT_TRUE(options.SetEdmText2("db"));
    EXPECT_FALSE(options.SetEdmText2(std::string(32, 'x').c_str()));
    // A refused text leaves the earlier one in place; the field is neither cleared nor partly
    // overwritten.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(options.Block() + ifcopt::kOffEdmDatabase)), "db");
    EXPECT_FALSE(options.SetLibraryPath(CXString(std::string(512, 'p').c_str())));
    // Unlike the two setters above, this one cuts the text to fit: of 300 characters 255 remain,
    // which with the terminator fill the 256-byte buffer.
    options.SetPath(true, std::string(300, 'q').c_str());
    char path[256];
    ASSERT_TRUE(options.GetPath(path));
    EXPECT_EQ(std::strlen(path), 255u);
    options.SetPath(false, "ignored");
    // Setting with false switches the path off whatever the text, and the query then answers false
    // without needing a buffer.
    EXPECT_FALSE(options.GetPath(nullptr));
}

TEST_F(OptionsTest, LayerSidesOfWalls) {
    int16_t outside = AddLayer("OUTSIDE");
    int16_t inside = AddLayer("Inside");
    int16_t other = AddLayer("Other");
    CXIfcOptions options;
    // The names differ in case from the layers "OUTSIDE" and "Inside", so the match must ignore
    // case.
    options.SetLayerList(true, Names({"outside"}), Names({"inside"}));
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemWall);
    table.SetLayer(kFirstRecord, outside);
    EXPECT_EQ(options.GetElementLayerSide(table, kFirstRecord), 1);
    table.SetLayer(kFirstRecord, inside);
    EXPECT_EQ(options.GetElementLayerSide(table, kFirstRecord), 0);
    table.SetLayer(kFirstRecord, other);
    // The side is 1 for exterior, 0 for interior and 2 for a layer in neither list.
    EXPECT_EQ(options.GetElementLayerSide(table, kFirstRecord), 2);
    int16_t layer = inside;
    // The layer goes in and comes out through the same variable: it starts as the inside layer and
    // is replaced by the outside one, then the next call turns it back.
    EXPECT_TRUE(options.PickSideLayer(true, &layer));
    EXPECT_EQ(layer, outside);
    EXPECT_TRUE(options.PickSideLayer(false, &layer));
    EXPECT_EQ(layer, inside);
}

TEST_F(OptionsTest, SaveScopeFilters) {
    CXIfcOptions* options = CXIfcOptions::Get();
    ASSERT_NE(options, nullptr);
    int16_t hidden = AddLayer("Hidden");
    project().FindAttribute(kAttrLayer, hidden)->record.layer.flags = kLayerHidden;
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemWall);

    options->SetInt(ifcopt::kOffSaveScope, 0); // "Restore Default": filters nothing
    CXElementsForSave all;
    table.SetLayer(kFirstRecord, hidden);
    EXPECT_TRUE(all.IsElementSaved(table, kFirstRecord));

    options->SetInt(ifcopt::kOffSaveScope, 2);
    // A new filter is made after each change of scope, so no check depends on whether an existing
    // filter would notice the change.
    CXElementsForSave visible;
    EXPECT_FALSE(visible.IsElementSaved(table, kFirstRecord));
    // Layer 0 names no layer, and under this scope an element without a known layer is left out
    // just like one on a hidden layer.
    table.SetLayer(kFirstRecord, 0);
    EXPECT_FALSE(visible.IsElementSaved(table, kFirstRecord));
    // Layer 1 was in the project before "Hidden" was added, so it is a different layer and not
    // hidden.
    table.SetLayer(kFirstRecord, 1);
    EXPECT_TRUE(visible.IsElementSaved(table, kFirstRecord));

    options->SetInt(ifcopt::kOffSaveScope, 5);
    CXElementsForSave nothingSelected;
    EXPECT_FALSE(nothingSelected.IsElementSaved(table, kFirstRecord));
    host::Element& wall = AddElement(kElemWall, [](host::Element&) {});
    // The selection is set before the filter is made, and the table record then gets the same
    // GUID, by which the filter can recognise the element.
    project().selection = {wall.Record().header.guid};
    CXElementsForSave selected(true);
    table.SetGuid(kFirstRecord, wall.Record().header.guid);
    bool isSelected = false;
    EXPECT_TRUE(selected.IsElementSavedEx(table, kFirstRecord, &isSelected));
    EXPECT_TRUE(isSelected);
}

TEST_F(OptionsTest, TheDefaultLibraryFolderIsMadeInTheDataFolder) {
    fs::path folder;
    ASSERT_TRUE(GetDefaultIfcLibraryFolder(folder));
    EXPECT_EQ(folder.filename(), "DEFAULT_IFC_LIB");
    EXPECT_EQ(folder.parent_path().filename(), "Halvorsten");
    EXPECT_TRUE(fs::is_directory(folder));
    // Once a library path is set it is returned as it stands, with no default folder name
    // appended.
    CXIfcOptions::Get()->SetLibraryPath(CXString("/chosen"));
    ASSERT_TRUE(GetDefaultIfcLibraryFolder(folder));
    EXPECT_EQ(folder, fs::path("/chosen"));
}

} // namespace
