// The progress window over the host's process window.
#include "shell/Progress.h"

#include "foundation/CXMLParser.h"
#include "shell/EnvironmentServices.h"
#include "hostlayer/HostLayer.h"

#include <charconv>
#include <cstdio>

using namespace hostkit;

namespace {

constexpr int32_t kPercent = 100;
constexpr int32_t kDialogPhases = 1;

// The progress windows open now: the host has one process window, which a second one would take over and close.
int32_t gOpenWindows = 0;

// The foundation's progress interface over a CXProgress.
class ParserProgressWindow : public CXProgressWindow {
public:
    explicit ParserProgressWindow(const CXString& title) : progress_(IFCXString(title)) {}
    void Start(const CXString& phase, int32_t maximum) override { progress_.Start(phase, maximum); }
    void SetValue(int32_t value) override { progress_.SetValue(value); }

private:
    CXProgress progress_;
};

} // namespace

std::unique_ptr<CXProgressWindow> MakeParserProgressWindow(const CXString& title) {
    // A parse within a run that shows its progress already (the export reading its configuration) stays in
    // the run's window: its own would end the run's window when it closes, and the user's cancel with it.
    if (gOpenWindows > 0)
        return nullptr;
    return std::make_unique<ParserProgressWindow>(title);
}

CXProgress::CXProgress(const IFCXString& title) {
    interactive_ = IsFullApplication();
    if (!interactive_)
        return;
    maximum_ = kDefaultMaximum;
    value_ = 0;
    title_ = title;
    dialog_ = HostProgressOpen(title_.GetText(), kDialogPhases) == kOk ? 1 : 0;
    gOpenWindows += dialog_;
}

CXProgress::~CXProgress() {
    if (interactive_ && dialog_) {
        HostProgressClose();
        --gOpenWindows;
    }
}

bool CXProgress::IsCancelled() {
    if (!cancelled_ && dialog_ && HostProgressCancelled())
        cancelled_ = true;
    return cancelled_;
}

bool CXProgress::Usable() { return interactive_ && dialog_ && !IsCancelled(); }

// The host's bar runs in percent; the text under it tells the value within the phase's own maximum. The text
// goes first so that the host shows both together. A maximum below 1 becomes 100 in the state itself, as the
// dialog's drawing does, so that the values of such a phase are taken (and checked) against 100.
void CXProgress::Update(bool newPhase) {
    if (maximum_ < 1)
        maximum_ = kDefaultMaximum;
    const int32_t maximum = maximum_;
    if (newPhase)
        HostProgressPhase(phase_.GetText(), kPercent);
    // "value/maximum", written without the formatting machinery: the loops update it for every element.
    char text[32];
    char* end = std::to_chars(text, text + 12, value_).ptr;
    *end++ = '/';
    end = std::to_chars(end, end + 12, maximum).ptr;
    *end = 0;
    HostProgressText(text);
    HostProgressValue(int32_t(int64_t(value_) * kPercent / maximum));
}

int32_t CXProgress::Start(const CXString& phase, int32_t maximum) {
    if (!Usable())
        return 0;
    phase_ = phase;
    value_ = 0;
    maximum_ = maximum;
    Update(true);
    return 1;
}

int32_t CXProgress::SetValue(int32_t value) {
    if (!Usable() || value > maximum_)
        return 0;
    value_ = value;
    Update(false);
    return 1;
}

int32_t CXProgress::Increment(int32_t step) {
    if (!Usable())
        return 0;
    int64_t next = int64_t(value_) + step;
    if (next < 0 || next > maximum_)
        return 0;
    value_ = int32_t(next);
    Update(false);
    return 1;
}



CXProgressSpan::CXProgressSpan(CXProgress* progress, int32_t from, int32_t to, int64_t total)
    : progress_(progress), from_(from), to_(to > from ? to : from), total_(total > 0 ? total : 1),
      next_(progress && to > from ? 0 : INT64_MAX) {}

void CXProgressSpan::Show(int64_t done) {
    if (done > total_)
        done = total_;
    const int64_t width = int64_t(to_) - from_;
    const int64_t value = from_ + width * done / total_;
    if (progress_->GetValue() != int32_t(value))
        progress_->SetValue(int32_t(value));
    // The first count of items that reaches the next value: ceil((value + 1 - from) * total / width).
    next_ = value >= to_ ? INT64_MAX : ((value + 1 - from_) * total_ + width - 1) / width;
}

CXProgressSpan CXProgressSpan::Part(int32_t part, int32_t parts, int64_t total) const {
    const int64_t width = int64_t(to_) - from_;
    const int64_t count = parts > 0 ? parts : 1;
    return CXProgressSpan(progress_, int32_t(from_ + width * part / count), int32_t(from_ + width * (part + 1) / count), total);
}
