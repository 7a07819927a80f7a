// Named parameter arrays of numbers or texts.
#include "shell/CXParamArray.h"

#include <cstring>

// Negative dimensions count as 0, and a zero in either leaves no entries, so every later index
// fails the Inside check. Only the list matching isText is filled; the other stays empty.
void CXParamArray::Set(const char* name, bool isText, int32_t rows, int32_t columns) {
    name_ = name ? name : "";
    isText_ = isText;
    rows_ = rows > 0 ? rows : 0;
    columns_ = columns > 0 ? columns : 0;
    numbers_.Clear();
    texts_.Clear();
    for (int32_t k = 0; k < Size(); ++k) {
        if (isText_)
            texts_.Push(CXString());
        else
            numbers_.Push(0.0);
    }
}

double CXParamArray::GetValue(int32_t r, int32_t c) const {
    if (isText_ || !Inside(r, c))
        return 0.0;
    // With 4 columns, entry (2, 1) is at 2 * 4 + 1 = 9.
    return numbers_.At(r * columns_ + c);
}

bool CXParamArray::SetValue(int32_t r, int32_t c, double value) {
    if (isText_ || !Inside(r, c))
        return false;
    numbers_.At(r * columns_ + c) = value;
    return true;
}

// The pointer refers to the stored entry itself, so a later Set, which clears the list, must not
// be followed by its use.
const CXString* CXParamArray::GetText(int32_t r, int32_t c) const {
    if (!isText_ || !Inside(r, c))
        return nullptr;
    return &texts_.At(r * columns_ + c);
}

bool CXParamArray::SetText(int32_t r, int32_t c, const char* text) {
    if (!isText_ || !Inside(r, c))
        return false;
    texts_.At(r * columns_ + c) = text ? text : "";
    return true;
}

int32_t CXParamArray::GetTextBytes() const {
    if (!isText_)
        return 0;
    int32_t bytes = 0;
    // The texts "ab" and "" need 3 + 1 = 4 bytes.
    for (int32_t k = 0; k < texts_.GetCount(); ++k)
        bytes += texts_.At(k).GetLength() + 1;
    return bytes;
}

void CXParamArray::WriteTexts(char* buffer) const {
    if (!isText_ || !buffer)
        return;
    for (int32_t k = 0; k < texts_.GetCount(); ++k) {
        const CXString& t = texts_.At(k);
        // Copies exactly the length that GetTextBytes counted; the terminator is written
        // separately, so an empty text still takes one byte.
        std::memcpy(buffer, t.GetText(), size_t(t.GetLength()));
        buffer += t.GetLength();
        *buffer++ = 0;
    }
}
