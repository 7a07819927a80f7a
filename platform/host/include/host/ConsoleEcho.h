// What the command line shows on standard error of the host's dialogs, alerts and progress, at three levels
// of detail, with the progress redrawn in place on a terminal.
#pragma once

#include "host/Dialogs.h"
#include "host/Interaction.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// How much the command line tells.
enum class EchoDetail {
    Quiet,   // errors only
    Normal,  // one line per answered dialog, alert and warning; progress as one line (a terminal) or a line per phase
    Verbose  // every dialog with all its items, and every tenth of every progress bar
};

// Where the echo goes: a terminal gets the progress as one line drawn over itself, anything else whole lines.
struct EchoConsole {
    std::FILE* out = stderr;
    bool terminal = false;
    int32_t width = 80;  // columns of the terminal; the progress line never wraps
    // Redraws of the progress line closer together than this are skipped (a large run reports a value per
    // element); a new window or phase is always drawn.
    std::chrono::milliseconds redrawInterval{50};
};

class ConsoleEcho {
public:
    ConsoleEcho(EchoConsole console, EchoDetail detail);

    // The hooks of Interaction::echo, DialogKit::echo and DialogKit::echoClosed.
    void Interaction(const InteractionEvent& event);
    void DialogOpened(const Dialog& dialog);
    void DialogClosed(const Dialog& dialog);

    // A line of the command line's own, "ifc2x2: " and the text: a note or warning (left out when quiet) or an
    // error (always shown). A progress line on the terminal is taken away first and drawn again below it.
    void Note(const std::string& text);
    void Error(const std::string& text);

    // Takes a progress line off the terminal (the run ends, or something else is about to be written).
    void ClearProgressLine();
    // The run ends: the phase of the window closed last is drawn done unless an error came after it, then the
    // progress line is taken off the terminal.
    void EndRun();

    EchoDetail Detail() const { return detail_; }

private:
    void WriteLine(const std::string& text);
    void VerboseProgress(const InteractionEvent& event);
    void NormalProgress(const InteractionEvent& event);
    void EndPhase();
    void DrawProgressLine(bool force);
    std::string ProgressLineText() const;

    EchoConsole console_;
    EchoDetail detail_;

    // The progress window as the user would see it.
    bool progressOpen_ = false;
    std::string title_;
    std::string phase_;
    std::string count_;  // the add-on's text under the bar ("3/13"), or none
    int32_t maximum_ = 0;
    int32_t value_ = 0;

    // On a terminal: what the line shows now and when it was drawn.
    bool lineShown_ = false;
    std::string drawn_;
    std::chrono::steady_clock::time_point drawnAt_{};
    bool countShown_ = false;  // the line drawn last shows the phase's count
    bool endPending_ = false;  // the window closed last is drawn done when the work goes on

    // Whole lines: the phase (a run of windows of one title) last told, and whether the open window was told.
    std::string toldTitle_;
    bool windowTold_ = false;

    // Verbose: the tenth of the bar last shown.
    int32_t lastTenth_ = -1;
};

} // namespace host
