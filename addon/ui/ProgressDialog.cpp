// The progress window.
#include "ui/ProgressDialog.h"

#include "ui/UiConstants.h"

#include <cstdio>

namespace ui {

namespace {

// Drives a modeless progress window from a state object, which must outlive the window because the
// handler points to it. Opening puts the window's handle in the state, updates redraw bar, phase
// and counter from it, and a click on Cancel just sets a flag. The long operation learns of that
// flag by polling IsProgressCancelled, which also pumps a waiting message. A handle of 0 means no
// window and makes update, poll and close return false.
constexpr int32_t kPercentScale = 100;
constexpr int32_t kProgressEvent22 = 22;

void SetBar(DialogRef dialog, ProgressState& state) { dialog.SetNumber(kProgressBarItem, ProgressPercent(state)); }

} // namespace

int32_t ProgressPercent(ProgressState& state) {
    // Corrected in the state itself, which rules out a division by zero and gives the counter text
    // the same maximum.
    if (state.maximum < 1)
        state.maximum = kPercentScale;
    // The product is formed in 64 bits: a value of 30,000,000 times 100 would not fit in 32. The
    // division truncates, so 1 of 3 gives 33, and a value above the maximum gives more than 100.
    return static_cast<int32_t>(static_cast<int64_t>(state.value) * kPercentScale / state.maximum);
}

int32_t ProgressDialogHandler::HandleEvent(DialogRef dialog, int32_t event, int32_t item) {
    if (!state_)
        return 0;
    switch (event) {
    case kEventOpen:
        if (state_->title)
            dialog.SetTitle(*state_->title);
        dialog.SetRange(kProgressBarItem, 0, kPercentScale);
        SetBar(dialog, *state_);
        // On opening, the phase is appended to the text the item already has; UpdateProgressDialog
        // replaces the whole text instead.
        if (state_->phase)
            dialog.SetText(kProgressPhaseItem, dialog.GetText(kProgressPhaseItem) + *state_->phase);
        return 0;
    case kEventClick:
        if (item == kProgressCancelItem)
            state_->cancelled = true;
        return 0;
    case kProgressEvent22:
    default:
        return 0;
    }
}

int32_t OpenProgressDialog(ProgressState* state) {
    if (!state)
        return 0;
    // Cleared before opening, so that a reused state carries neither an old handle nor an old
    // cancel into the new window.
    state->dialog = 0;
    state->cancelled = false;
    state->dialog = OpenModelessDialog(kProgressDialog, state->handler);
    return state->dialog;
}

bool UpdateProgressDialog(ProgressState* state, bool withText) {
    if (!state || state->dialog == 0)
        return false;
    DialogRef dialog(state->dialog);
    if (state->maximum < 1)
        state->maximum = kPercentScale;
    if (withText && state->phase)
        dialog.SetText(kProgressPhaseItem, *state->phase);
    SetBar(dialog, *state);
    char counter[kProgressCounterBuffer];
    std::snprintf(counter, sizeof counter, "%d/%d", state->value, state->maximum);
    dialog.SetText(kProgressCounterItem, counter);
    return true;
}

bool PumpProgressMessage() { return hostdlg::PumpOne(); }

bool IsProgressCancelled(ProgressState* state) {
    if (!state || state->dialog == 0)
        return false;
    // Pumping comes first, so a click on Cancel that is still waiting can reach HandleEvent and
    // count in this very answer.
    PumpProgressMessage();
    return state->cancelled;
}

bool CloseProgressDialog(ProgressState* state) {
    if (!state || state->dialog == 0)
        return false;
    int32_t handle = state->dialog;
    // Zeroed before the window is closed, so a second close finds no window and returns false.
    state->dialog = 0;
    return hostdlg::CloseModeless(handle);
}

ScopedProgress::ScopedProgress(const std::string& title, int32_t maximum) {
    state_.title = title;
    state_.phase = title;
    state_.maximum = maximum;
    OpenProgressDialog(&state_);
    // Replaces the phase text that opening appended to the resource's text and fills in the
    // counter, which opening leaves alone.
    UpdateProgressDialog(&state_, true);
}

ScopedProgress::~ScopedProgress() { CloseProgressDialog(&state_); }

} // namespace ui
