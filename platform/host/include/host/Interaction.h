// The host's user interaction, captured and answered by a script: alerts, questions, the folder chooser,
// progress and command steps.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

// One thing the host showed or did, in order: "alert", "folder", "step-open", "step-close", "progress-open",
// "progress-phase", "progress-text", "progress-value", "progress-close". A "progress-value" event carries
// the text shown under the bar at that moment.
struct InteractionEvent {
    std::string kind;
    std::string text;
    int32_t value = 0;
    int32_t answer = 0;
};

class Interaction {
public:
    // Scripted answers, used in order; when none is left, an alert answers its default button (1) and
    // the folder chooser accepts the folder it opened at.
    void ScriptAlertAnswer(int32_t button) { alertAnswers_.push_back(button); }
    // A folder to choose, or nullopt to cancel.
    void ScriptFolderAnswer(std::optional<std::string> folder) { folderAnswers_.push_back(std::move(folder)); }
    void ScriptCancelProgressAt(int32_t phase) { cancelPhase_ = phase; }
    // A file to choose in the next open-file dialog, or nullopt to cancel.
    void ScriptFileAnswer(std::optional<std::string> file) { fileAnswers_.push_back(std::move(file)); }

    int32_t Alert(int32_t kind, const std::string& text, const std::vector<std::string>& buttons);
    // Answers false when cancelled; otherwise the chosen folder replaces the given one.
    bool ChooseFolder(const std::string& title, std::string& folder);
    // The open-file dialog: answers false when cancelled, and when no file was scripted (a user without a
    // file to give cancels); otherwise the chosen file replaces `file`.
    bool ChooseFile(const std::string& title, const std::string& extension, std::string& file);

    void OpenCommandStep(const std::string& name);
    // False when no step is open.
    bool CloseCommandStep();
    int32_t OpenCommandSteps() const { return openSteps_; }

    void ProgressOpen(const std::string& title, int32_t phases);
    void ProgressPhase(const std::string& text, int32_t maximum);
    void ProgressValue(int32_t value);
    // The text under the bar; a new phase or window starts without one.
    void ProgressText(const std::string& text);
    const std::string& CurrentProgressText() const { return progressText_; }
    bool ProgressCancelled() const;
    void ProgressClose();

    const std::vector<InteractionEvent>& Events() const { return events_; }
    // Whether events are kept for Events() (on by default). The command line only echoes them: a long run
    // reports a progress value for every element, and keeping each one would hold memory for the whole run.
    void KeepEvents(bool keep) { keepEvents_ = keep; }
    // Events of one kind, in order.
    std::vector<InteractionEvent> EventsOf(const std::string& kind) const;
    void Clear() { events_.clear(); }

    // Where the command line shows what happens (alerts and progress on stderr); none in tests.
    std::function<void(const InteractionEvent&)> echo;

private:
    void Record(InteractionEvent event);

    std::deque<int32_t> alertAnswers_;
    std::deque<std::optional<std::string>> folderAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::vector<InteractionEvent> events_;
    bool keepEvents_ = true;
    int32_t openSteps_ = 0;
    int32_t phase_ = 0;
    int32_t cancelPhase_ = -1;
    bool progressOpen_ = false;
    std::string progressText_;
};

} // namespace host
