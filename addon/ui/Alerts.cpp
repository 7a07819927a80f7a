// The add-on's alerts.
#include "ui/Alerts.h"

#include "hostlayer/HostLayer.h"
#include "ui/UiConstants.h"

#include <cstdarg>
#include <cstdio>

namespace ui {

namespace {

// One-button notice: "Noticed" in the second slot, the first and third empty.
void Notice(int32_t kind, int32_t titleWord, const char* text) {
    IFCXString title(MessageKind::Word, titleWord);
    IFCXString noticed(MessageKind::Word, kWordNoticed);
    // The word strings are locals that live through the call, so their text pointers stay valid
    // while the box is up. The pressed button is ignored.
    ShowAlert(kind, title.GetText(), text ? text : "", "", "", noticed.GetText(), "");
}

bool Question(const char* text) {
    IFCXString title(MessageKind::Word, kWordWarningTitle);
    IFCXString yes(MessageKind::Word, kWordYes);
    IFCXString no(MessageKind::Word, kWordNo);
    // "Yes" is button 1 and "No" button 2. An answer of 0, when the box could not be shown,
    // therefore counts as "No", and neither overwrite question is confirmed without a press.
    return ShowAlert(hostkit::kAlertWarning, title.GetText(), text ? text : "", "", yes.GetText(), no.GetText(),
                     "") == 1;
}

} // namespace

int32_t ShowAlert(int32_t kind, const char* /*title*/, const char* text, const char* secondary, const char* button1,
                  const char* button2, const char* button3) {
    return HostAlert(kind, text, secondary, button1, button2, button3);
}

void AlertPrintf(const char* format, ...) {
    if (!format)
        return;
    char buffer[kAlertPrintfBuffer];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts at the buffer size and still ends the text with a zero, so Notice gets a
    // complete string.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Notice(hostkit::kAlertError, kWordErrorTitle, buffer);
}

// The format comes as a pointer because va_start may not be used on a reference parameter.
void AlertPrintfString(const IFCXString* format, ...) {
    if (!format || !format->GetText() || format->GetLength() == 0)
        return;
    char buffer[kStringAlertPrintfBuffer];
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format is known only at run time, so the compiler cannot check the arguments; the caller
    // must match them to the message's placeholders.
    std::vsnprintf(buffer, sizeof buffer, format->GetText(), args);
#pragma GCC diagnostic pop
    va_end(args);
    Notice(hostkit::kAlertError, kWordErrorTitle, buffer);
}

void AlertError(const CXString& text) { Notice(hostkit::kAlertError, kWordErrorTitle, text.GetText()); }

void AlertWarning(const CXString& text) { Notice(hostkit::kAlertWarning, kWordWarningTitle, text.GetText()); }

bool AskYesNo(const CXString& text) { return Question(text.GetText()); }

bool AlertPrintfYesNo(const char* format, ...) {
    // To the caller, a null format looks the same as the user answering "No".
    if (!format)
        return false;
    char buffer[kAlertYesNoBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return Question(buffer);
}

bool AskOverwriteLocalModel() { return Question("EDM Local Model already exist! Overwrite it?"); }

bool AskOverwriteServerModel() { return Question("EDM Server Model already exist! Overwrite it?"); }

} // namespace ui
