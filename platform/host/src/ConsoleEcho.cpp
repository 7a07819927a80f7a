// What the command line shows on standard error of the host's dialogs, alerts and progress.
#include "host/ConsoleEcho.h"

#include "host/TextEscape.h"
#include "hostkit/HostApi.h"

#include <algorithm>
#include <utility>

namespace host {

namespace {

constexpr const char* kPrefix = "ifc2x2: ";
constexpr int32_t kBarCells = 20;
// Below this the terminal is too narrow for a bar worth drawing; the line then holds what fits.
constexpr int32_t kNarrowestLine = 20;
// Moves to the start of the line and erases it: the progress line is drawn over itself.
constexpr const char* kEraseLine = "\r\x1b[K";

const char* AlertKindName(int32_t kind) {
    return kind == hostkit::kAlertError     ? "error"
           : kind == hostkit::kAlertWarning ? "warning"
           : kind == hostkit::kAlertQuestion ? "question"
                                             : "note";
}

// What closed a dialog, as the user would name it: the button's text, else the item.
std::string AnswerText(const Dialog& dialog) {
    const int32_t result = dialog.Result();
    if (result == 0)
        return "closed";
    if (dialog.HasItem(result)) {
        const DialogItem& item = dialog.Item(result);
        if (item.description.kind == ItemKind::Button && !item.text.empty())
            return OneLine(item.text);
    }
    return "item " + std::to_string(result);
}

// A progress window titled with the name of one of the add-on's own resources ("IfcTreeParams (ResID:1003)", the
// parse of the model tree's parameters) is the add-on reading what it carries, no step of the user's command:
// only --verbose and the progress log show it.
bool ReadsAResource(const std::string& title) { return title.find(" (ResID:") != std::string::npos; }

} // namespace

ConsoleEcho::ConsoleEcho(EchoConsole console, EchoDetail detail) : console_(console), detail_(detail) {}

void ConsoleEcho::WriteLine(const std::string& text) {
    const bool redraw = lineShown_;
    ClearProgressLine();
    std::fprintf(console_.out, "%s%s\n", kPrefix, text.c_str());
    if (redraw)
        DrawProgressLine(true);
    std::fflush(console_.out);
}

// Every line of the echo stays one line: a line break in a name it quotes is shown, not obeyed.
void ConsoleEcho::Note(const std::string& text) {
    if (detail_ != EchoDetail::Quiet)
        WriteLine(OneLine(text));
}

// A failure leaves the phase that ran last as it was: its end is no longer drawn as done.
void ConsoleEcho::Error(const std::string& text) {
    endPending_ = false;
    WriteLine(OneLine(text));
}

void ConsoleEcho::EndRun() {
    EndPhase();
    ClearProgressLine();
}

void ConsoleEcho::ClearProgressLine() {
    if (!lineShown_)
        return;
    std::fputs(kEraseLine, console_.out);
    std::fflush(console_.out);
    lineShown_ = false;
    drawn_.clear();
}

void ConsoleEcho::DialogOpened(const Dialog& dialog) {
    if (detail_ != EchoDetail::Verbose)
        return;
    // Every item, so that the user sees what the dialog asks and which numbers an answers file uses.
    const std::string text = dialog.Describe();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        WriteLine(text.substr(start, end - start));
        start = end + 1;
    }
}

void ConsoleEcho::DialogClosed(const Dialog& dialog) {
    if (detail_ == EchoDetail::Quiet)
        return;
    WriteLine("dialog \"" + OneLine(dialog.Title()) + "\": " + AnswerText(dialog));
}

void ConsoleEcho::Interaction(const InteractionEvent& e) {
    if (e.kind.compare(0, 9, "progress-") == 0) {
        // A phase that ends is done once the work goes on: the next phase starts (at once), or, for a window that
        // closes, the next window opens or the run ends well. A failure in between leaves it where it stopped.
        if (e.kind == "progress-phase" || (e.kind == "progress-open" && endPending_))
            EndPhase();
        else if (e.kind == "progress-close")
            endPending_ = progressOpen_;
        // The window's state is kept at every level: a line written in between draws it again.
        if (e.kind == "progress-open") {
            progressOpen_ = true;
            title_ = e.text;
            phase_.clear();
            count_.clear();
            maximum_ = 0;
            value_ = 0;
        } else if (e.kind == "progress-phase") {
            phase_ = e.text;
            maximum_ = e.value;
            value_ = 0;
            count_.clear();
        } else if (e.kind == "progress-text") {
            count_ = e.text;
        } else if (e.kind == "progress-value") {
            value_ = e.value;
            count_ = e.text;
        } else if (e.kind == "progress-close") {
            progressOpen_ = false;
        }
        if (detail_ == EchoDetail::Verbose)
            VerboseProgress(e);
        else if (detail_ == EchoDetail::Normal)
            NormalProgress(e);
        return;
    }
    if (e.kind == "alert") {
        if (e.value == hostkit::kAlertError)
            endPending_ = false;
        if (detail_ == EchoDetail::Quiet && e.value != hostkit::kAlertError)
            return;
        WriteLine(std::string(AlertKindName(e.value)) + ": " + JoinedLines(e.text) + " (answered " +
                  std::to_string(e.answer) + ")");
    } else if (e.kind == "folder" || e.kind == "file") {
        if (detail_ != EchoDetail::Quiet)
            WriteLine(e.kind + ": " + OneLine(e.text));
    } else if (e.kind == "step-open") {
        if (detail_ == EchoDetail::Verbose)
            WriteLine(OneLine(e.text));
    }
}

// The add-on moves its value to each item's position as the item starts, so the last value a phase gets is
// short of the end (the last item's "12/13"): the phase's end is drawn as its whole count, on the terminal's
// line, which stays until the next window is drawn over it. The count is the add-on's "value/maximum".
void ConsoleEcho::EndPhase() {
    const bool closed = !progressOpen_;
    if (closed && !endPending_)
        return;
    endPending_ = false;
    if (maximum_ <= 0 || detail_ != EchoDetail::Normal || !console_.terminal || ReadsAResource(title_))
        return;
    const size_t slash = count_.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == count_.size() ||
        count_.find_first_not_of("0123456789", slash + 1) != std::string::npos ||
        count_.find_first_not_of("0123456789") != slash)
        return;
    const std::string whole = count_.substr(slash + 1) + "/" + count_.substr(slash + 1);
    if (value_ >= maximum_ && count_ == whole)
        return;
    value_ = maximum_;
    count_ = whole;
    // A closed window's line stays shown until the next one: its end is drawn on it.
    progressOpen_ = true;
    DrawProgressLine(true);
    progressOpen_ = !closed;
}

void ConsoleEcho::VerboseProgress(const InteractionEvent& e) {
    if (e.kind == "progress-open") {
        WriteLine(OneLine(e.text));
    } else if (e.kind == "progress-phase") {
        lastTenth_ = -1;
        WriteLine("  " + OneLine(e.text));
    } else if (e.kind == "progress-value") {
        if (maximum_ <= 0)
            return;
        // One line per tenth of the bar keeps long runs readable; the add-on's own text, when it set one.
        const int32_t tenth = int32_t(int64_t(e.value) * 10 / maximum_);
        if (tenth == lastTenth_)
            return;
        lastTenth_ = tenth;
        if (!e.text.empty())
            WriteLine("  " + OneLine(e.text));
        else
            WriteLine("  " + std::to_string(e.value) + "/" + std::to_string(maximum_));
    }
}

void ConsoleEcho::NormalProgress(const InteractionEvent& e) {
    if (ReadsAResource(title_))
        return;
    if (console_.terminal) {
        // A closed window's line stays until the next one is drawn over it or the run ends: the time between two
        // windows, and the run's last moments after the last one (the add-on letting go of its data), show the
        // phase that ran last instead of an empty line. A new window or phase is drawn at once, and so are the
        // first value that comes with a count and the phase's end, which a redraw skipped for coming too soon
        // after the last would leave unseen. A count set as a text waits for the value that follows it.
        if (e.kind != "progress-close" && e.kind != "progress-text")
            DrawProgressLine(e.kind == "progress-open" || e.kind == "progress-phase" ||
                             (e.kind == "progress-value" &&
                              ((!countShown_ && !count_.empty()) || (maximum_ > 0 && value_ >= maximum_))));
        return;
    }
    // A log gets a line when a phase starts: a run of windows of one title (the export opens one per element kind
    // and story) is one phase, so that a phase that never moves its bar (the file being written) is named too.
    if (e.kind == "progress-open") {
        windowTold_ = title_ == toldTitle_;
    } else if (e.kind == "progress-phase" && !windowTold_) {
        windowTold_ = true;
        toldTitle_ = title_;
        WriteLine(OneLine(title_));
    }
}

std::string ConsoleEcho::ProgressLineText() const {
    std::string line = kPrefix;
    // A bar only with something on it or a count beside it: an empty bar alone would tell nothing.
    if (maximum_ > 0 && (value_ > 0 || !count_.empty())) {
        const int32_t filled = int32_t(std::clamp<int64_t>(int64_t(value_) * kBarCells / maximum_, 0, kBarCells));
        line += "[" + std::string(size_t(filled), '#') + std::string(size_t(kBarCells - filled), '-') + "] ";
    }
    if (!count_.empty())
        line += OneLine(count_) + " ";
    line += OneLine(title_);
    if (!phase_.empty() && phase_ != title_)
        line += ": " + OneLine(phase_);
    // One column short of the width: a line that fills the last column wraps on some terminals.
    const int32_t columns = std::max(console_.width - 1, kNarrowestLine);
    return FitUtf8(line, size_t(columns));
}

void ConsoleEcho::DrawProgressLine(bool force) {
    if (!progressOpen_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && lineShown_ && now - drawnAt_ < console_.redrawInterval)
        return;
    std::string line = ProgressLineText();
    if (lineShown_ && line == drawn_)
        return;
    std::fputs(kEraseLine, console_.out);
    std::fputs(line.c_str(), console_.out);
    std::fflush(console_.out);
    lineShown_ = true;
    countShown_ = !count_.empty();
    drawn_ = std::move(line);
    drawnAt_ = now;
}

} // namespace host
