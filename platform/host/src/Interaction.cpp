// Captured user interaction with scripted answers, and the services that reach it.
#include "host/Interaction.h"

#include "host/FileSystem.h"
#include "host/Host.h"
#include "win/DebugOutput.h"

namespace host {

using namespace hostkit;

// Stands in for the user: each prompt takes its next scripted answer from a queue, or a fixed
// default when the queue is empty, and is recorded as an event. Events go to the echo callback
// first and are then stored if they are to be kept; that order matters because storing moves the
// event away. The service functions below turn null texts into empty ones and pass the calls to
// the current host's Interaction. Command steps and progress keep a little state between calls,
// which goes into their events.
void Interaction::Record(InteractionEvent event) {
    if (echo)
        echo(event);
    if (keepEvents_)
        events_.push_back(std::move(event));
}

int32_t Interaction::Alert(int32_t kind, const std::string& text, const std::vector<std::string>& buttons) {
    // Without a scripted answer the alert returns 1. A scripted one is returned as it is, without
    // a check against the buttons.
    int32_t answer = 1;
    if (!alertAnswers_.empty()) {
        answer = alertAnswers_.front();
        alertAnswers_.pop_front();
    }
    std::string shown = text;
    // Only labels that have text are shown: "Delete?" with "Yes", "No" and an empty third label is
    // recorded as "Delete? [Yes] [No]".
    for (const std::string& b : buttons)
        if (!b.empty())
            shown += " [" + b + "]";
    Record(InteractionEvent{"alert", shown, kind, answer});
    return answer;
}

bool Interaction::ChooseFolder(const std::string& title, std::string& folder) {
    // Starts from the caller's folder, so an unscripted prompt accepts it. A scripted answer
    // without a value means cancelled, and the caller's folder then stays unchanged.
    std::optional<std::string> answer = folder;
    if (!folderAnswers_.empty()) {
        answer = folderAnswers_.front();
        folderAnswers_.pop_front();
    }
    Record(InteractionEvent{"folder", title + ": " + (answer ? *answer : std::string("(cancelled)")), 0,
                            answer ? 1 : 0});
    if (!answer)
        return false;
    folder = *answer;
    return true;
}

bool Interaction::ChooseFile(const std::string& title, const std::string& extension, std::string& file) {
    // Starts without a value, so unlike ChooseFolder an unscripted prompt counts as cancelled and
    // leaves `file` alone.
    std::optional<std::string> answer;
    if (!fileAnswers_.empty()) {
        answer = fileAnswers_.front();
        fileAnswers_.pop_front();
    }
    Record(InteractionEvent{"file", title + " (*." + extension + "): " + (answer ? *answer : std::string("(cancelled)")),
                            0, answer ? 1 : 0});
    if (!answer)
        return false;
    file = *answer;
    return true;
}

void Interaction::OpenCommandStep(const std::string& name) {
    // Counted before recording, while CloseCommandStep counts down after it, so both events of a
    // step carry the same depth: 1 for an outer step, 2 for one inside it.
    ++openSteps_;
    Record(InteractionEvent{"step-open", name, openSteps_, 0});
}

bool Interaction::CloseCommandStep() {
    // A close without an open step records nothing and reports failure.
    if (openSteps_ == 0)
        return false;
    Record(InteractionEvent{"step-close", "", openSteps_, 0});
    --openSteps_;
    return true;
}

void Interaction::ProgressOpen(const std::string& title, int32_t phases) {
    progressOpen_ = true;
    // Phases count from 0 here, so the first ProgressPhase records phase 1.
    phase_ = 0;
    progressText_.clear();
    Record(InteractionEvent{"progress-open", title, phases, 0});
}

void Interaction::ProgressPhase(const std::string& text, int32_t maximum) {
    ++phase_;
    // The text belongs to one phase; values reported before the next ProgressText carry an empty
    // text.
    progressText_.clear();
    Record(InteractionEvent{"progress-phase", text, maximum, phase_});
}

void Interaction::ProgressValue(int32_t value) {
    Record(InteractionEvent{"progress-value", progressText_, value, phase_});
}

void Interaction::ProgressText(const std::string& text) {
    progressText_ = text;
    Record(InteractionEvent{"progress-text", text, 0, phase_});
}

// Simulates a user who cancels on reaching a given phase. With cancelPhase_ 2 this is false in
// phase 1 and true from phase 2 until the progress is closed; 0 cancels as soon as it opens, and a
// negative value does not cancel.
bool Interaction::ProgressCancelled() const { return progressOpen_ && cancelPhase_ >= 0 && phase_ >= cancelPhase_; }

void Interaction::ProgressClose() {
    progressOpen_ = false;
    progressText_.clear();
    Record(InteractionEvent{"progress-close", "", 0, 0});
}

// Returns copies in the order recorded. Events that came while keepEvents_ was off are not among
// them.
std::vector<InteractionEvent> Interaction::EventsOf(const std::string& kind) const {
    std::vector<InteractionEvent> out;
    for (const InteractionEvent& e : events_)
        if (e.kind == kind)
            out.push_back(e);
    return out;
}

namespace {

std::string Text(const char* t) { return t ? t : ""; }

int32_t AlertService(AddOnToken, int32_t kind, const char* text, const char* detail, const char* b1, const char* b2,
                     const char* b3) {
    Host& host = Host::Current();
    host.Enter(kSlotAlert);
    std::string message = Text(text);
    // The detail follows the text after a space, or stands alone when the text is empty, so that
    // no message starts with a blank.
    if (detail && *detail)
        message += message.empty() ? Text(detail) : " " + Text(detail);
    std::vector<std::string> buttons{Text(b1), Text(b2), Text(b3)};
    // A question that names neither of its first two buttons is shown with Yes and No; a third
    // label is kept beside them.
    if (kind == kAlertQuestion && buttons[0].empty() && buttons[1].empty()) {
        buttons[0] = "Yes";
        buttons[1] = "No";
    }
    return host.UserInteraction().Alert(kind, message, buttons);
}

// The location serves both ways: its path is the folder offered, and the chosen folder is written
// back to it. On cancel it keeps its old path and the caller gets kErrCancel.
HostResult ChooseFolder(AddOnToken, const char* title, HostFileLocation* location) {
    Host& host = Host::Current();
    host.Enter(kSlotChooseFolder);
    if (!location)
        return kErrBadParameter;
    std::string folder = LocationPath(location).string();
    if (!host.UserInteraction().ChooseFolder(Text(title), folder))
        return kErrCancel;
    SetLocationPath(location, folder);
    return kOk;
}

HostResult OpenCommandStep(AddOnToken, const char* name) {
    Host& host = Host::Current();
    host.Enter(kSlotOpenCommandStep);
    host.UserInteraction().OpenCommandStep(Text(name));
    return kOk;
}

HostResult CloseCommandStep(AddOnToken) {
    Host& host = Host::Current();
    host.Enter(kSlotCloseCommandStep);
    // An unmatched close reaches the add-on as kErrGeneral.
    return host.UserInteraction().CloseCommandStep() ? kOk : kErrGeneral;
}

HostResult ProgressOpen(AddOnToken, const char* title, int32_t phases) {
    Host& host = Host::Current();
    host.Enter(kSlotProgressOpen);
    host.UserInteraction().ProgressOpen(Text(title), phases);
    return kOk;
}

HostResult ProgressPhase(AddOnToken, const char* text, int32_t maximum) {
    Host& host = Host::Current();
    host.Enter(kSlotProgressPhase);
    host.UserInteraction().ProgressPhase(Text(text), maximum);
    return kOk;
}

HostResult ProgressValue(AddOnToken, int32_t value) {
    Host& host = Host::Current();
    host.Enter(kSlotProgressValue);
    host.UserInteraction().ProgressValue(value);
    return kOk;
}

HostResult ProgressText(AddOnToken, const char* text) {
    Host& host = Host::Current();
    host.Enter(kSlotProgressText);
    host.UserInteraction().ProgressText(Text(text));
    return kOk;
}

// Only reports the cancel; nothing is stopped here, so the add-on has to ask and end its own work.
int32_t ProgressCancelled(AddOnToken) {
    Host& host = Host::Current();
    host.Enter(kSlotProgressCancelled);
    return host.UserInteraction().ProgressCancelled() ? 1 : 0;
}

HostResult ProgressClose(AddOnToken) {
    Host& host = Host::Current();
    host.Enter(kSlotProgressClose);
    host.UserInteraction().ProgressClose();
    return kOk;
}

// Goes to the debug output alone and leaves no interaction event.
void WriteDebug(AddOnToken, const char* text) {
    Host::Current().Enter(kSlotWriteDebug);
    win::OutputDebugString(text ? text : "");
}

} // namespace

// Each function must be installed under the same slot it passes to Host::Enter, since the host
// tells calls apart by that slot.
void InstallInteractionServices(HostFunctionTable& table) {
    PutService<AlertFn>(table, kSlotAlert, AlertService);
    PutService<ChooseFolderFn>(table, kSlotChooseFolder, ChooseFolder);
    PutService<OpenCommandStepFn>(table, kSlotOpenCommandStep, OpenCommandStep);
    PutService<CloseCommandStepFn>(table, kSlotCloseCommandStep, CloseCommandStep);
    PutService<ProgressOpenFn>(table, kSlotProgressOpen, ProgressOpen);
    PutService<ProgressPhaseFn>(table, kSlotProgressPhase, ProgressPhase);
    PutService<ProgressValueFn>(table, kSlotProgressValue, ProgressValue);
    PutService<ProgressTextFn>(table, kSlotProgressText, ProgressText);
    PutService<ProgressCancelledFn>(table, kSlotProgressCancelled, ProgressCancelled);
    PutService<ProgressCloseFn>(table, kSlotProgressClose, ProgressClose);
    PutService<WriteDebugFn>(table, kSlotWriteDebug, WriteDebug);
}

} // namespace host
