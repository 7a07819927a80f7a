// The usable-area command of the add-on's menu: dialog 32664 chooses one of the four tools.
#pragma once

#include <cstdint>

namespace usable {

// The dialog's description (it is not among the add-on's resources): OK, Cancel, the count text and the four
// tool choices of radio group 1 at items 5 to 8.
extern const char* const kUsableAreaDialog;

void RunUsableAreaCommand();
// The dialog's callback: event code, dialog, item; the choice (5 to 8) is filled on OK.
int32_t UsableAreaDialogCallback(int32_t event, intptr_t dialog, int32_t item, int16_t* choice);

} // namespace usable
