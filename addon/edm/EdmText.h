// Texts that the data-manager layer keeps (names, passwords, STEP header texts, listing entries): a CXString
// without buffer stands for a text that was never set and reads as null, apart from a set empty text, because
// the toolkit and the callers tell "no text" from "".
#pragma once

#include "foundation/CXString.h"

#include <cstring>

// The text, or null when it was never set.
inline const char* EdmTextOrNull(const CXString& text) { return text.HasBuffer() ? text.GetText() : nullptr; }

// Sets the text; null unsets it. A copy that cannot be made leaves the text unset.
inline void EdmSetText(CXString& target, const char* text) {
    if (!text) {
        target.FreeBuffer();
        return;
    }
    target.Assign(text);
    if (!target.HasBuffer() || std::strlen(text) != size_t(target.GetLength()))
        target.FreeBuffer();
}
