// Alerts, the progress window and the choosers.
#include "UiFixture.h"

#include "shell/ElemTable.h"
#include "ui/Alerts.h"
#include "ui/Choosers.h"
#include "ui/ProgressDialog.h"
#include "ui/UiConstants.h"

#include <cstring>

namespace {

class AlertsTest : public UiTest {
protected:
    // Picks the alerts out of the recorded interaction, in the order they were raised. The result
    // is a copy, so it has to be fetched after the calls under test.
    std::vector<host::InteractionEvent> Alerts() { return interaction().EventsOf("alert"); }
};

TEST_F(AlertsTest, NoticesAndQuestionsUseTheirKindsAndButtons) {
    ui::AlertError(CXString("Broken"));
    ui::AlertWarning(CXString("Careful"));
    // The answer is scripted before the call that asks for it. Button 2 comes back as false,
    // button 1 as true.
    interaction().ScriptAlertAnswer(2);
    EXPECT_FALSE(ui::AskYesNo(CXString("Go on?")));
    interaction().ScriptAlertAnswer(1);
    EXPECT_TRUE(ui::AlertPrintfYesNo("Delete %d models?", 3));
    auto alerts = Alerts();
    // The two notices are recorded beside the two questions, so indexes 0 to 3 follow the order of
    // the four calls.
    ASSERT_EQ(alerts.size(), 4u);
    EXPECT_EQ(alerts[0].value, hostkit::kAlertError);
    EXPECT_EQ(alerts[1].value, hostkit::kAlertWarning);
    EXPECT_NE(alerts[0].text.find("Broken"), std::string::npos);
    EXPECT_NE(alerts[2].text.find("Go on?"), std::string::npos);
    EXPECT_NE(alerts[3].text.find("Delete 3 models?"), std::string::npos);
}

TEST_F(AlertsTest, NullFormatsShowNothingAndLongTextsAreCutToTheirBuffer) {
    // A null format, an empty string object and a null one end the call before an alert is raised,
    // and the question then answers false. The list is still empty after them, so the three alerts
    // counted further down come from the long texts.
    ui::AlertPrintf(nullptr);
    EXPECT_FALSE(ui::AlertPrintfYesNo(nullptr));
    IFCXString empty;
    ui::AlertPrintfString(&empty);
    ui::AlertPrintfString(nullptr);
    EXPECT_TRUE(Alerts().empty());

    // 5000 characters are more than any of the three buffers holds. What arrives is the buffer
    // size less one, as the last place goes to the terminating zero.
    std::string longText(5000, 'x');
    ui::AlertPrintf("%s", longText.c_str());
    interaction().ScriptAlertAnswer(2);
    ui::AlertPrintfYesNo("%s", longText.c_str());
    IFCXString format("%s");
    ui::AlertPrintfString(&format, longText.c_str());
    auto alerts = Alerts();
    ASSERT_EQ(alerts.size(), 3u);
    // Counts the letter x instead of taking the length, because the recorded text can hold more
    // than the message itself.
    auto xs = [](const std::string& text) { return std::count(text.begin(), text.end(), 'x'); };
    EXPECT_EQ(xs(alerts[0].text), ui::kAlertPrintfBuffer - 1);
    EXPECT_EQ(xs(alerts[1].text), ui::kAlertYesNoBuffer - 1);
    EXPECT_EQ(xs(alerts[2].text), ui::kStringAlertPrintfBuffer - 1);
}

// ---- the progress window ----------------------------------------------------------------------------------------

class ProgressTest : public UiTest {};

struct PercentCase {
    int32_t value, maximum;
    int32_t percent;
    const char* counter;
    int32_t maximumAfter;
};

TEST_F(ProgressTest, TheBarAndCounterFollowValueAndMaximum) {
    // The percent is value * 100 / maximum: 3 of 10 gives 30 and 15 of 10 gives 150. For -5 the
    // maximum becomes 100, so 7 gives 7 and the counter reads 7/100.
    const PercentCase cases[] = {
        {3, 10, 30, "3/10", 10},
        {15, 10, 150, "15/10", 10},   // not clamped
        {40, 0, 40, "40/100", 100},   // a maximum below 1 reads as 100 and stays so
        {7, -5, 7, "7/100", 100},
    };
    for (const PercentCase& c : cases) {
        ui::ProgressState state;
        state.value = c.value;
        state.maximum = c.maximum;
        EXPECT_EQ(ui::ProgressPercent(state), c.percent) << c.counter;
        // Puts the case's own maximum back, so that opening and updating meet the raw value even
        // if the percent call has replaced it.
        state.maximum = c.maximum;
        ASSERT_GT(ui::OpenProgressDialog(&state), 0);
        EXPECT_TRUE(ui::UpdateProgressDialog(&state, true));
        const host::Dialog* shown = kit().LastDialog();
        EXPECT_EQ(shown->GetText(ui::kProgressCounterItem), c.counter);
        EXPECT_EQ(state.maximum, c.maximumAfter);
        EXPECT_TRUE(ui::CloseProgressDialog(&state));
        // Closing resets the handle to 0, the value that stands for no window.
        EXPECT_EQ(state.dialog, 0);
    }
}

TEST_F(ProgressTest, OpeningShowsTitleAndPhaseAndUpdatesWithTextReplaceThePhase) {
    ui::ProgressState state;
    state.title = "Reading the STEP file";
    state.phase = "Walls";
    ui::OpenProgressDialog(&state);
    const host::Dialog* shown = kit().LastDialog();
    EXPECT_EQ(shown->Title(), "Reading the STEP file");
    EXPECT_EQ(shown->GetText(ui::kProgressPhaseItem), "Walls");
    state.phase = "Slabs";
    // With false the phase text stays as it was, so the window still reads Walls although the
    // state already says Slabs.
    ui::UpdateProgressDialog(&state, false);
    EXPECT_EQ(shown->GetText(ui::kProgressPhaseItem), "Walls");
    ui::UpdateProgressDialog(&state, true);
    EXPECT_EQ(shown->GetText(ui::kProgressPhaseItem), "Slabs");
    ui::CloseProgressDialog(&state);
    // A closed state has no window to write to, and a null state is refused in the same way: false
    // from the update, 0 from the open.
    EXPECT_FALSE(ui::UpdateProgressDialog(&state, true));
    EXPECT_FALSE(ui::UpdateProgressDialog(nullptr, true));
    EXPECT_EQ(ui::OpenProgressDialog(nullptr), 0);
}

TEST_F(ProgressTest, CancelKeepsTheWindowOpenAndEveryLaterAskAnswersTrue) {
    // One click is queued. It waits through the open and is taken by the first ask for
    // cancellation.
    Script(ui::kProgressDialog, {Click(ui::kProgressCancelItem)});
    ui::ProgressState state;
    ui::OpenProgressDialog(&state);
    EXPECT_TRUE(ui::IsProgressCancelled(&state));
    EXPECT_NE(state.dialog, 0);
    EXPECT_TRUE(kit().LastDialog()->IsOpen());
    // The one click is used up by now, so this answer comes from what the state remembers.
    EXPECT_TRUE(ui::IsProgressCancelled(&state));
    EXPECT_TRUE(ui::CloseProgressDialog(&state));
    EXPECT_FALSE(ui::IsProgressCancelled(&state));
}

TEST_F(ProgressTest, AskingWithoutAWindowLeavesTheQueueAlone) {
    // Another modeless dialog has an action waiting; a closed progress window must not take it.
    Script(ui::kProgressDialog, {Click(ui::kProgressCancelItem)});
    ui::ProgressState other;
    ui::OpenProgressDialog(&other);
    ui::ProgressState closed;
    EXPECT_FALSE(ui::IsProgressCancelled(&closed));
    EXPECT_TRUE(kit().HasPendingActions());
    EXPECT_TRUE(ui::IsProgressCancelled(&other));
    ui::CloseProgressDialog(&other);
}

// ---- the choosers -------------------------------------------------------------------------------------------

class ChoosersTest : public UiTest {};

TEST_F(ChoosersTest, TheFileChooserFiltersOnThePathsExtensionAndStartsInItsFolder) {
    struct Case {
        const char* path;
        const char* filter;
    };
    for (const Case& c : {Case{"/data/project/model.xml", "(*.xml)"}, Case{"/data/project/model", "(*.ifc)"}}) {
        // Clearing keeps the count of file events at one in the second pass too. That pass has a
        // path without an extension, for which the filter falls back to ifc.
        interaction().Clear();
        interaction().ScriptFileAnswer(std::string("/data/chosen.") + (c.filter + 3));
        char buffer[ui::kChooserPathBuffer];
        std::strcpy(buffer, c.path);
        ui::FileRequest request{buffer, nullptr};
        EXPECT_TRUE(ui::ChooseFileDialog(request, "Pick", "XML files"));
        auto files = interaction().EventsOf("file");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_NE(files[0].text.find(c.filter), std::string::npos) << files[0].text;
        // rfind with position 0 looks at the start of the string alone, so this is a starts-with
        // test.
        EXPECT_EQ(std::string(buffer).rfind("/data/chosen.", 0), 0u);
    }
    ui::FileRequest none{nullptr, nullptr};
    EXPECT_FALSE(ui::ChooseFileDialog(none, "Pick", "XML files"));
}

TEST_F(ChoosersTest, ACancelledChooserLeavesThePathAndALongChoiceIsCut) {
    // An empty answer plays the user's cancel. The chooser then returns false and must not touch
    // the path it was given.
    interaction().ScriptFileAnswer(std::nullopt);
    CXString path("/data/config_ifc2x2.xml");
    EXPECT_FALSE(ui::ChooseFileForPath(path, IFCXString("t"), IFCXString("d")));
    EXPECT_STREQ(path.GetText(), "/data/config_ifc2x2.xml");

    // The answer is 1 + 400 + 4 = 405 characters long, more than the path buffer takes.
    interaction().ScriptFileAnswer("/" + std::string(400, 'a') + ".ifc");
    char buffer[ui::kChooserPathBuffer] = "/x.ifc";
    ui::FileRequest request{buffer, nullptr};
    EXPECT_TRUE(ui::ChooseFileDialog(request, "t", "d"));
    EXPECT_EQ(std::strlen(buffer), size_t(ui::kChooserPathBuffer - 1));
}

TEST_F(ChoosersTest, TheFolderChooserStartsAtTheLibraryFolderForAnUnusablePath) {
    CXString libraryFolder;
    ASSERT_TRUE(GetIfcLibObjFolder(libraryFolder));
    // Without a scripted answer the chooser accepts the folder it opened at.
    CXString path("");
    EXPECT_TRUE(ui::ChooseFolderDialog(path, ui::kWordLibraryPathTitle));
    // Compared as paths, so a doubled separator does not count as a difference.
    EXPECT_EQ(std::filesystem::path(path.GetText()), std::filesystem::path(libraryFolder.GetText()));
    auto folders = interaction().EventsOf("folder");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].text.rfind("Select IFC library path", 0), 0u);

    // An existing folder is kept as the starting point, so the unscripted chooser hands the same
    // path back.
    CXString usable(root.string().c_str());
    EXPECT_TRUE(ui::ChooseFolderDialog(usable, ui::kWordDatabasePathTitle));
    EXPECT_EQ(std::string(usable.GetText()), root.string());

    // On cancel the string stays empty: the library folder is where the chooser opens, not a value
    // written back beforehand.
    interaction().ScriptFolderAnswer(std::nullopt);
    CXString kept("");
    EXPECT_FALSE(ui::ChooseFolderDialog(kept, ui::kWordLibraryPathTitle));
    EXPECT_STREQ(kept.GetText(), "");
}

} // namespace
