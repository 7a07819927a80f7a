// The merge cache of a merged file (objects by GlobalId and instance, the merged building's contents marked, the
// file's units, the project's older records) and the "IFC Merge" dialog on the host's dialog kit.
#include "import/ImportFixture.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcBuilding.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcSite.h"
#include "import/CXIfcImporter.h"
#include "services/Services.h"
#include "shell/ModulData.h"
#include "ui/MergeCache.h"
#include "ui/MergeDialog.h"
#include "ui/UiConstants.h"
#include "ui/UiServices.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

using ui::CXCashDataItem;
using ui::CXCashDataTable;
using ui::CXMergeCache;

// Opens the two-building file directly, without running an import, and gives the tests a context
// whose project is the one in that file. The cache is then built by each test itself, with the
// site, building and older records it wants.
class MergeTest : public ImportFixture {
protected:
    // A failed ASSERT here skips the test body but not TearDown, which therefore has to cope with
    // a model that never opened.
    void SetUp() override {
        ImportFixture::SetUp();
        model_ = import::OpenIfcModelFile(Fixture("two_buildings.ifc").c_str(), false);
        ASSERT_TRUE(model_) << LogText();
        IfcTypedAggregate<IfcProject_Hnd> projects;
        GetAllIfcProject(*model_, projects);
        ASSERT_EQ(projects.GetMemberCount(), 1);
        // The scope has to exist before the project is stored through Get(), since that pointer is
        // dereferenced unchecked here and in Context().
        scope_ = std::make_unique<CXIfcImporter::Scope>();
        CXIfcImporter::Get()->project = projects[0];
    }
    void TearDown() override {
        // Reverse order of SetUp: the context holds a project handle from the model, so the scope
        // goes before the model is closed.
        scope_.reset();
        // Null when opening failed or when a test has already closed the model itself, as the
        // cancelled import does.
        if (model_)
            model_->Close();
        model_.reset();
        ImportFixture::TearDown();
    }
    CXIfcImporter& Context() { return *CXIfcImporter::Get(); }
    // The GlobalIds of the items carrying the bits.
    static std::set<std::string> Marked(const CXMergeCache& cache, uint32_t bits) {
        std::set<std::string> out;
        CXCashDataItem item{};
        // Starts at 1 because entry 0 is the placeholder, and ends when GetItem refuses the index
        // after the last entry. Table() must not be null, so a Build has to come first.
        for (int32_t i = 1; cache.Table()->GetItem(i, &item); ++i)
            if (item.flags & bits)
                out.insert(item.globalId);
        return out;
    }
    // Writes one record in the order the reader expects; the fields can't be reordered without
    // changing the reader too.
    static void WriteOlderRecords() {
        CXStream r;
        r << uint16_t(hostkit::kPlatformSignWin) << int32_t(1) << CXString("Wall") << int32_t(7);
        GUID g{};
        // The 64-bit value splits into two 32-bit halves: 0x00000005 is read back as high = 5 and
        // 0x00000003 as low = 3.
        r << g << uint64_t(0x0000000500000003ull);
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_EQ(CXModulData::WriteModulData(hostkit::MakeCode("IFCR"), 1, r), 0);
    }
    host::DialogKit& Kit() { return hosted_->Host().Dialogs(); }

    std::unique_ptr<IfcFile> model_;
    std::unique_ptr<CXIfcImporter::Scope> scope_;
};

TEST_F(MergeTest, CacheIndexesEveryRootAndMarksTheFirstBuildingOnly) {
    CXMergeCache cache;
    // Without the project's older records the build says so, but the objects are indexed and marked.
    EXPECT_FALSE(cache.Build(*model_, Context(), Context().project, IfcSite_Hnd(), IfcBuilding_Hnd()));
    ASSERT_NE(cache.Table(), nullptr);
    IfcTypedAggregate<IfcRoot_Hnd> roots;
    GetAllIfcRoot(*model_, roots);
    // One more than the roots in the file, for the placeholder at index 0.
    EXPECT_EQ(cache.Table()->GetCount(), roots.GetMemberCount() + 1);
    CXCashDataItem placeholder{};
    ASSERT_TRUE(cache.Table()->GetItem(0, &placeholder));
    EXPECT_EQ(placeholder.instance, 0);
    // Valid indexes run from 0 to GetCount() - 1.
    EXPECT_FALSE(cache.Table()->GetItem(cache.Table()->GetCount(), &placeholder));

    // 0 means not found, which is why a real object must never sit at index 0.
    const int32_t wall = cache.Table()->FindByGlobalId("3Zr6rTQKD6c8gM6dN6kqJ3");
    ASSERT_GT(wall, 0);
    CXCashDataItem item{};
    ASSERT_TRUE(cache.Table()->GetItem(wall, &item));
    EXPECT_EQ(cache.Table()->FindByInstance(item.instance), wall);
    EXPECT_EQ(item.key, ui::GlobalIdKey(item.globalId));

    // The first building found below the site, its storeys and the wall of its ground floor; not the annex.
    EXPECT_EQ(Marked(cache, ui::kCashVisited),
              (std::set<std::string>{"2FCZDorxHDT8NI01kdXi8P", "0Lz9HJv9PE1eM_3w0oK7rf", "2vw8mj8Ez3tBrpvrrNRa_3",
                                     "3Zr6rTQKD6c8gM6dN6kqJ3"}));
    // The file is in metres and radians.
    EXPECT_DOUBLE_EQ(cache.FileUnits().length, 1.0);
    EXPECT_DOUBLE_EQ(cache.FileUnits().angle, 1.0);
    EXPECT_DOUBLE_EQ(cache.DefaultUnits().length, 1000.0);

    // A given building is marked instead; a second build starts afresh.
    IfcTypedAggregate<IfcBuilding_Hnd> buildings;
    GetAllIfcBuilding(*model_, buildings);
    ASSERT_EQ(buildings.GetMemberCount(), 2);
    // The annex is picked by its GlobalId, so the test doesn't depend on the order of the
    // buildings. The std::string makes this a comparison of text, not of pointers.
    IfcBuilding_Hnd annex = buildings[0].GetGlobalId().GetText() == std::string("0c3EZzJ5P0cQ8NzmRWqA9V")
                                ? buildings[0]
                                : buildings[1];
    cache.Build(*model_, Context(), Context().project, IfcSite_Hnd(), annex);
    // The four objects marked by the first build are gone, so marks don't add up over builds.
    EXPECT_EQ(Marked(cache, ui::kCashVisited),
              (std::set<std::string>{"0c3EZzJ5P0cQ8NzmRWqA9V", "1y4dHkGXT0WvZ1h_8e7p2Q"}));
    cache.Clear();
    EXPECT_EQ(cache.Table(), nullptr);
}

TEST_F(MergeTest, OlderRecordsAreReadAndTheContextKeepsItsUnits) {
    WriteOlderRecords();
    // Differs from the file's own length factor of 1.0, so a Build that left the file's units in
    // the context would show up below.
    Context().lengthFactor = 1000.0;
    CXMergeCache cache;
    EXPECT_TRUE(cache.Build(*model_, Context(), Context().project, IfcSite_Hnd(), IfcBuilding_Hnd()));
    ASSERT_EQ(cache.Records().nodes.size(), 1u);
    EXPECT_STREQ(cache.Records().nodes[0].name.GetText(), "Wall");
    EXPECT_EQ(cache.Records().nodes[0].low, 3u);
    EXPECT_EQ(cache.Records().nodes[0].high, 5u);
    EXPECT_DOUBLE_EQ(Context().lengthFactor, 1000.0);
    // Without a project the build reports false even though the older records are still there.
    EXPECT_FALSE(cache.Build(*model_, Context(), IfcProject_Hnd(), IfcSite_Hnd(), IfcBuilding_Hnd()));
}

TEST(MergeCacheTable, SameKeyKeepsTheFirstAndMarksOnce) {
    CXCashDataTable table;
    // Takes index 0, so that real items start at 1 and 0 stays free to mean not found.
    table.Append(CXCashDataItem{});
    // Two words swapped: the same XOR of the six words.
    CXCashDataItem first{}, second{};
    // As four-character words this is AAAA, BBBB, cccc, dddd, eeee, ff; the second id only swaps
    // the first two, and XOR ignores order.
    ui::SetGlobalIdField(first.globalId, "AAAABBBBccccddddeeeeff");
    ui::SetGlobalIdField(second.globalId, "BBBBAAAAccccddddeeeeff");
    first.key = ui::GlobalIdKey(first.globalId);
    second.key = ui::GlobalIdKey(second.globalId);
    ASSERT_EQ(first.key, second.key);
    first.instance = 11;
    second.instance = 12;
    EXPECT_EQ(table.Append(first), 1);
    EXPECT_EQ(table.Append(second), 2);
    EXPECT_EQ(table.FindByGlobalId("AAAABBBBccccddddeeeeff"), 1);
    // The key leads to the first item, but the text differs, so the answer is 0 and not the wrong
    // object. The second item can still be reached by its instance, as the next check shows.
    EXPECT_EQ(table.FindByGlobalId("BBBBAAAAccccddddeeeeff"), 0);
    EXPECT_EQ(table.FindByInstance(12), 2);
    // True only when the mark is newly set: a repeat, an unknown instance and instance 0 all give
    // false.
    EXPECT_TRUE(table.MarkByInstance(12, ui::kCashVisited));
    EXPECT_FALSE(table.MarkByInstance(12, ui::kCashVisited));
    EXPECT_FALSE(table.MarkByInstance(99, ui::kCashVisited));
    EXPECT_FALSE(table.MarkByInstance(0, ui::kCashVisited));
    // A GlobalId longer than the field keeps 23 characters.
    CXCashDataItem longer{};
    ui::SetGlobalIdField(longer.globalId, "0123456789012345678901234567");
    EXPECT_EQ(std::strlen(longer.globalId), 23u);
}

TEST_F(MergeTest, DialogListsTheMergedObjectsAndFiltersByDomain) {
    using host::DialogAction;
    CXMergeCache cache;
    cache.Build(*model_, Context(), Context().project, IfcSite_Hnd(), IfcBuilding_Hnd());
    // The actions run in order: choose entry 2 in item 9, apply it with button 10, then leave with
    // Cancel, which makes the dialog return false.
    Kit().Script({ui::kMergeDialog,
                  {{DialogAction::Kind::Select, 9, {}, 2, 0}, {DialogAction::Kind::Click, 10, {}, 0, 0},
                   {DialogAction::Kind::Click, 2, {}, 0, 0}}});
    // Ends any pending line before the report is cleared, so the LogText check below sees only
    // what the dialog run wrote.
    gMessageLog.EndLine();
    hosted_->Host().ClearReport();
    EXPECT_FALSE(ui::RunIFCMergeDialog(cache));
    const host::Dialog* dialog = Kit().LastDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->Id(), ui::kMergeDialog);
    // After the structural filter only the wall is listed, under its entity.
    ASSERT_EQ(dialog->EntryCount(6), 2);
    EXPECT_EQ(dialog->Entry(6, 1), "IfcWallStandardCase (1)");
    EXPECT_EQ(dialog->Entry(6, 2), "3Zr6rTQKD6c8gM6dN6kqJ3 Wall 1");
    EXPECT_EQ(dialog->TreeParent(6, 2), 1);
    // Nothing of the filter goes to the report window.
    EXPECT_EQ(LogText().find("CXSortedStringContainer"), std::string::npos);

    // Opened and closed with OK: every merged object is listed, by entity.
    EXPECT_TRUE(ui::RunIFCMergeDialog(cache));
    // Fetched again because the second run has its own dialog. The filter of the first run doesn't
    // carry over.
    dialog = Kit().LastDialog();
    EXPECT_EQ(dialog->EntryCount(6), 7);   // 3 entities, 4 objects
    EXPECT_EQ(dialog->Entry(6, 1), "IfcBuilding (1)");
}

TEST_F(MergeTest, MergingImportEndsUnchangedWhenTheDialogIsCancelled) {
    services::ScopedService<services::UserInterface> ui(AddOnUserInterface());
    // The import opens the same file itself, so the fixture's context and model are released
    // first.
    scope_.reset();
    model_->Close();
    model_.reset();
    const std::string before = ProjectText();
    Kit().Script({ui::kMergeDialog, {{host::DialogAction::Kind::Click, 2, {}, 0, 0}}});
    services::ImportRequest request;
    std::strncpy(request.file.path, Fixture("two_buildings.ifc").c_str(), sizeof request.file.path - 1);
    request.mode = services::ImportMode::Merge;
    EXPECT_FALSE(import::Import(request));
    EXPECT_EQ(ProjectText(), before);
    // Shows that the import got as far as the dialog; a failure before it would also return false
    // and leave the project unchanged.
    ASSERT_NE(Kit().LastDialog(), nullptr);
    EXPECT_EQ(Kit().LastDialog()->Id(), ui::kMergeDialog);
}

} // namespace
