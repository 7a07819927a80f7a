// Alerts, the folder chooser, command steps and progress: captured, answered by a script.
#include "HostFixture.h"

#include "host/FileSystem.h"
#include "hostkit/Environment.h"

using namespace hostkit;

namespace {

// Drives the user-facing services through the host's slot table, as an add-on would, and then
// reads from the Interaction object what was recorded. A test first queues its answers (an alert
// button, a chosen folder or a cancel, the progress phase to cancel at), then makes the calls and
// compares the events by kind, text, value and order. The fixture builds a new host for each test,
// so neither queued answers nor events carry over from one test to the next.
class InteractionTest : public HostTest {};

TEST_F(InteractionTest, AlertsTakeScriptedAnswersThenTheirDefault) {
    host.UserInteraction().ScriptAlertAnswer(2);
    EXPECT_EQ(Call<AlertFn>(kSlotAlert, kAlertQuestion, "Import IFC 2x properties?", "", static_cast<const char*>(nullptr),
                            static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)),
              2);
    // The first alert used up the one queued answer, so this one falls back to its default, button
    // 1.
    EXPECT_EQ(Call<AlertFn>(kSlotAlert, kAlertError, "Error:   ", "It failed.", "Noticed",
                            static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)),
              1);
    auto alerts = host.UserInteraction().EventsOf("alert");
    ASSERT_EQ(alerts.size(), 2u);
    // The question gave no button labels and is recorded with Yes and No; its empty second text
    // adds nothing to the line.
    EXPECT_EQ(alerts[0].text, "Import IFC 2x properties? [Yes] [No]");
    // The two texts are joined by one space: the three that end "Error:   " and the joining one
    // make four.
    EXPECT_EQ(alerts[1].text, "Error:    It failed. [Noticed]");
    EXPECT_EQ(alerts[1].value, kAlertError);
}

TEST_F(InteractionTest, FolderChooserAcceptsOrCancelsAsScripted) {
    HostFileLocation* location = host::MakeLocation(root);
    EXPECT_EQ(Call<ChooseFolderFn>(kSlotChooseFolder, "Select IFC library path", location), kOk);
    EXPECT_EQ(host::LocationPath(location), root) << "by default the folder it opened at";
    // Scripted answers are taken in the order they were queued, one per call; nullopt stands for
    // the user cancelling.
    host.UserInteraction().ScriptFolderAnswer((root / "lib").string());
    host.UserInteraction().ScriptFolderAnswer(std::nullopt);
    EXPECT_EQ(Call<ChooseFolderFn>(kSlotChooseFolder, "Select IFC library path", location), kOk);
    EXPECT_EQ(host::LocationPath(location), root / "lib");
    EXPECT_EQ(Call<ChooseFolderFn>(kSlotChooseFolder, "Select IFC library path", location), kErrCancel);
    // A cancelled chooser leaves the caller's location as it was, here at the folder the call
    // before it chose.
    EXPECT_EQ(host::LocationPath(location), root / "lib");
    host::DeleteLocation(location);
}

TEST_F(InteractionTest, CommandStepsAndProgressAreRecordedInOrder) {
    // Closing a step when none is open fails and records nothing: the list of kinds below begins
    // with step-open.
    EXPECT_EQ(Call<CloseCommandStepFn>(kSlotCloseCommandStep), kErrGeneral);
    EXPECT_EQ(Call<OpenCommandStepFn>(kSlotOpenCommandStep, "Reading IFC 2x2 File"), kOk);
    // Phases are counted from 1, so the 2 means "Slabs": the cancel query answers 0 during "Walls"
    // and 1 once "Slabs" has begun.
    host.UserInteraction().ScriptCancelProgressAt(2);
    EXPECT_EQ(Call<ProgressOpenFn>(kSlotProgressOpen, "Export", int32_t(2)), kOk);
    EXPECT_EQ(Call<ProgressPhaseFn>(kSlotProgressPhase, "Walls", int32_t(10)), kOk);
    EXPECT_EQ(Call<ProgressValueFn>(kSlotProgressValue, int32_t(5)), kOk);
    EXPECT_EQ(Call<ProgressCancelledFn>(kSlotProgressCancelled), 0);
    EXPECT_EQ(Call<ProgressPhaseFn>(kSlotProgressPhase, "Slabs", int32_t(3)), kOk);
    EXPECT_EQ(Call<ProgressCancelledFn>(kSlotProgressCancelled), 1);
    EXPECT_EQ(Call<ProgressCloseFn>(kSlotProgressClose), kOk);
    EXPECT_EQ(Call<CloseCommandStepFn>(kSlotCloseCommandStep), kOk);
    std::vector<std::string> kinds;
    for (const host::InteractionEvent& e : host.UserInteraction().Events())
        kinds.push_back(e.kind);
    // Asking whether progress was cancelled leaves no event, so the two queries are missing here.
    EXPECT_EQ(kinds, (std::vector<std::string>{"step-open", "progress-open", "progress-phase", "progress-value",
                                               "progress-phase", "progress-close", "step-close"}));
    EXPECT_EQ(host.UserInteraction().OpenCommandSteps(), 0);
}

TEST_F(InteractionTest, ProgressTextRidesWithTheValuesUntilTheNextPhase) {
    host::Interaction& ui = host.UserInteraction();
    ASSERT_EQ(Call<ProgressOpenFn>(kSlotProgressOpen, "Export", int32_t(2)), kOk);
    ASSERT_EQ(Call<ProgressPhaseFn>(kSlotProgressPhase, "Walls", int32_t(100)), kOk);
    ASSERT_EQ(Call<ProgressTextFn>(kSlotProgressText, "3/7"), kOk);
    ASSERT_EQ(Call<ProgressValueFn>(kSlotProgressValue, int32_t(42)), kOk);
    ASSERT_EQ(Call<ProgressValueFn>(kSlotProgressValue, int32_t(43)), kOk);
    ASSERT_EQ(Call<ProgressPhaseFn>(kSlotProgressPhase, "Slabs", int32_t(100)), kOk);
    // A new phase drops the text by itself, before any value of that phase arrives.
    EXPECT_EQ(ui.CurrentProgressText(), "");
    ASSERT_EQ(Call<ProgressValueFn>(kSlotProgressValue, int32_t(0)), kOk);
    ASSERT_EQ(Call<ProgressTextFn>(kSlotProgressText, static_cast<const char*>(nullptr)), kOk);
    ASSERT_EQ(Call<ProgressCloseFn>(kSlotProgressClose), kOk);
    std::vector<std::string> texts;
    for (const host::InteractionEvent& e : ui.EventsOf("progress-value"))
        texts.push_back(e.text);
    // Values 42 and 43 carry the text set before them; value 0 comes after the phase change and
    // carries none.
    EXPECT_EQ(texts, (std::vector<std::string>{"3/7", "3/7", ""}));
    auto set = ui.EventsOf("progress-text");
    // Only the two explicit calls count as text events, the null one with an empty text; the reset
    // by the phase is not recorded.
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].text, "3/7");
    EXPECT_EQ(set[1].text, "");
}

// The command line shows events as they come and keeps none: a long run's progress values would otherwise be
// held until the end. Cancelling at a phase still works without them.
TEST_F(InteractionTest, EventsNotKeptAreStillShownInOrder) {
    host::Interaction& ui = host.UserInteraction();
    std::vector<std::string> shown;
    ui.echo = [&shown](const host::InteractionEvent& e) { shown.push_back(e.kind); };
    ui.KeepEvents(false);
    ui.ScriptCancelProgressAt(2);
    ASSERT_EQ(Call<ProgressOpenFn>(kSlotProgressOpen, "Export", int32_t(2)), kOk);
    ASSERT_EQ(Call<ProgressPhaseFn>(kSlotProgressPhase, "Walls", int32_t(10)), kOk);
    for (int32_t value = 1; value <= 10; ++value)
        ASSERT_EQ(Call<ProgressValueFn>(kSlotProgressValue, value), kOk);
    EXPECT_EQ(Call<ProgressCancelledFn>(kSlotProgressCancelled), 0);
    ASSERT_EQ(Call<ProgressPhaseFn>(kSlotProgressPhase, "Slabs", int32_t(3)), kOk);
    EXPECT_EQ(Call<ProgressCancelledFn>(kSlotProgressCancelled), 1);
    ASSERT_EQ(Call<ProgressCloseFn>(kSlotProgressClose), kOk);
    EXPECT_TRUE(ui.Events().empty());
    // One open, two phases, ten values and one close make 14: the values take indices 2 to 11, the
    // second phase 12 and the close 13.
    ASSERT_EQ(shown.size(), 14u);
    EXPECT_EQ(shown.front(), "progress-open");
    EXPECT_EQ(shown[11], "progress-value");
    EXPECT_EQ(shown[12], "progress-phase");
    EXPECT_EQ(shown.back(), "progress-close");
}

} // namespace
