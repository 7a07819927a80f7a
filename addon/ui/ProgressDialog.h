// The progress window of long operations (dialog 32530, modeless): the state it draws, its event handler, its
// updates, the message pump that keeps it responsive, and its cancel.
#pragma once

#include "ui/DialogRunner.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ui {

struct ProgressState;

// The progress window's event handler; the state is its user data.
class ProgressDialogHandler final : public DialogHandler {
public:
    explicit ProgressDialogHandler(ProgressState* state) : state_(state) {}
    int32_t HandleEvent(DialogRef dialog, int32_t event, int32_t item) override;

private:
    ProgressState* state_;
};

struct ProgressState {
    ProgressState() = default;
    ProgressState(const ProgressState&) = delete;
    ProgressState& operator=(const ProgressState&) = delete;
    int32_t maximum = 100;            // the value meaning 100 %; below 1 is read as 100
    int32_t value = 0;
    std::optional<std::string> title; // none keeps the resource's title
    std::optional<std::string> phase; // the current phase's text
    int32_t dialog = 0;               // the open window's handle, 0 when none
    bool cancelled = false;           // set by the Cancel button
    ProgressDialogHandler handler{this};
};

inline constexpr int32_t kProgressBarItem = 1;
inline constexpr int32_t kProgressPhaseItem = 3;
inline constexpr int32_t kProgressCounterItem = 4;
inline constexpr int32_t kProgressCancelItem = 5;
inline constexpr int32_t kProgressCounterBuffer = 100;

// The bar value: value × 100 / maximum in 32-bit arithmetic (truncating, not clamped); a maximum below 1 is
// replaced by 100 in the state first.
int32_t ProgressPercent(ProgressState& state);

// Opens the window (clearing dialog and cancelled first); answers its handle, 0 for a null state.
int32_t OpenProgressDialog(ProgressState* state);
// Phase text (with text), bar and counter "value/maximum"; false for a null state or a closed window.
bool UpdateProgressDialog(ProgressState* state, bool withText);
// Lets one waiting user action through to the modeless dialogs; true when one was handled.
bool PumpProgressMessage();
// The cancelled flag after pumping one message; false without an open window (nothing pumped then).
bool IsProgressCancelled(ProgressState* state);
// Closes the window; true when one was open.
bool CloseProgressDialog(ProgressState* state);

// A progress window for one scope: opened with a title and a phase of that text, closed at the end.
class ScopedProgress {
public:
    ScopedProgress(const std::string& title, int32_t maximum);
    ~ScopedProgress();
    ScopedProgress(const ScopedProgress&) = delete;
    ScopedProgress& operator=(const ScopedProgress&) = delete;
    ProgressState& State() { return state_; }

private:
    ProgressState state_;
};

} // namespace ui
