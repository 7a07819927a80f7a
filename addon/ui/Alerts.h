// The add-on's alerts: error and warning notices and yes/no questions, in the host's alert box, with their
// titles and buttons from message list 133.
#pragma once

#include "foundation/IFCXString.h"

#include <cstdint>

namespace ui {

// Passes everything to the host's alert box unchanged; answers the number of the button pressed (0 when the
// host could not show it). The host's alert box has no title line: the title goes with the call's record only.
int32_t ShowAlert(int32_t kind, const char* title, const char* text, const char* secondary, const char* button1,
                  const char* button2, const char* button3);

// Error notice of the formatted text (at most 2,047 characters; a longer text is cut). A null format shows nothing.
void AlertPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the format held in a message (1,023 characters); a null or empty message shows nothing.
void AlertPrintfString(const IFCXString* format, ...);
// Error and warning notices of a message's text; an empty message shows an empty text.
void AlertError(const CXString& text);
void AlertWarning(const CXString& text);
// A warning question with "Yes" and "No"; true only when the host answers 1 ("Yes").
bool AskYesNo(const CXString& text);
// The formatted question (511 characters); a null format shows nothing and answers false.
bool AlertPrintfYesNo(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool AskOverwriteLocalModel();
bool AskOverwriteServerModel();

} // namespace ui
