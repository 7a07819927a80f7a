// IFCXString and CXResourceBlock.
#include "foundation/IFCXString.h"

#include "math/Vec3.h"
#include "hostlayer/HostLayer.h"
#include "win/Resources.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// One "%0.10f" of the largest double: 309 integer digits, a sign, a point and 10 decimals.
constexpr size_t kCoordinateText = 330;

// List 143 goes to GetFixStr and each other list to GetLocStr. The parameter is a reference to an
// array of exactly kMessageEntryBuffer characters, so a smaller buffer does not compile.
void ReadEntry(int32_t list, int32_t number, char (&buffer)[kMessageEntryBuffer]) {
    if (list == kFixedList)
        GetFixStr(buffer, list, number, kMessageEntryBuffer);
    else
        GetLocStr(buffer, list, number, kMessageEntryBuffer);
    // Ends the text inside the buffer whatever the call left there, so that the Append that
    // follows cannot run past it.
    buffer[kMessageEntryBuffer - 1] = 0;
}

} // namespace

// Each case appends to the newly constructed base string. A kind outside the five matches no case
// and appends nothing.
IFCXString::IFCXString(MessageKind kind, int32_t number) {
    switch (kind) {
    case MessageKind::Error: AppendError(number); break;
    case MessageKind::Warning: AppendWarning(number); break;
    case MessageKind::Word: AppendText133(number); break;
    case MessageKind::Name: AppendText134(number); break;
    case MessageKind::Label: AppendText135(number); break;
    }
}

IFCXString& IFCXString::AppendEntry(int32_t list, int32_t number) {
    char buffer[kMessageEntryBuffer];
    ReadEntry(list, number, buffer);
    Append(buffer);
    return *this;
}

IFCXString& IFCXString::AppendText133(int32_t number) { return AppendEntry(kWordList, number); }
IFCXString& IFCXString::AppendText134(int32_t number) { return AppendEntry(kNameList, number); }
IFCXString& IFCXString::AppendText135(int32_t number) { return AppendEntry(kLabelList, number); }
IFCXString& IFCXString::AppendFixText143(int32_t number) { return AppendEntry(kFixedList, number); }

// The entry is read into its own buffer first; the prefix then goes through AppendText133, which
// reads into a separate one, so the entry is still intact when it is appended behind the prefix.
IFCXString& IFCXString::AppendError(int32_t number) {
    char entry[kMessageEntryBuffer];
    ReadEntry(kErrorList, number, entry);
    AppendText133(kErrorPrefixWord);
    Append(entry);
    return *this;
}

IFCXString& IFCXString::AppendWarning(int32_t number) {
    char entry[kMessageEntryBuffer];
    ReadEntry(kWarningList, number, entry);
    AppendText133(kWarningPrefixWord);
    Append(entry);
    return *this;
}

// Replaces the text, where AppendWarning adds to it; prefix and entry are the same.
IFCXString& IFCXString::AssignWarning(int32_t number) {
    Clear();
    return AppendWarning(number);
}

IFCXString& IFCXString::AssignLabel(int32_t number) {
    Clear();
    return AppendText135(number);
}

// Number 0 is the one case that drops text already held. When the load, the allocation or the lock
// fails, the string keeps what it had.
IFCXString& IFCXString::AppendResource(uint32_t type, int32_t number) {
    if (number == 0) {
        Clear();
        return *this;
    }
    HostHandle handle = nullptr;
    LoadResourceBlock(type, number, &handle);
    // The handle starts as null, so a load that sets nothing ends here, with nothing to release.
    if (!handle)
        return *this;
    int32_t size = MemHandle::GetSize(handle);
    if (size >= 1) {
        // One byte more than the resource, for the terminator: 5 bytes of text need 6, and text[5]
        // becomes 0.
        char* text = new (std::nothrow) char[size_t(size) + 1];
        if (text && MemHandle::Lock(handle)) {
            // The handle is dereferenced only between Lock and Unlock; Append then works on the
            // private copy.
            std::memcpy(text, *handle, size_t(size));
            text[size] = 0;
            MemHandle::Unlock(handle);
            Append(text); // up to a 0 byte inside the resource
        }
        delete[] text;
    }
    // Reached by each path that got a handle, also after an empty resource, a failed allocation or
    // a failed lock.
    MemHandle::Kill(&handle);
    return *this;
}

IFCXString& IFCXString::AppendTextResource(int32_t number) { return AppendResource(win::kResTypeText, number); }
IFCXString& IFCXString::AppendDataResource(int32_t number) { return AppendResource(win::kResTypeData, number); }

IFCXString& IFCXString::AppendCharFormatted(char c) {
    // Holds one character and its terminator. For c equal to 0 the text is empty and nothing is
    // added.
    char text[8];
    std::snprintf(text, sizeof text, "%c", c);
    Append(text);
    return *this;
}

IFCXString& IFCXString::AppendVec3(const Vec3& v) {
    // Room for the worst case: three numbers of 321 characters, two separators of 2 and the
    // terminator make 968 of the 990 bytes. A value of 1.5 is written as 1.5000000000.
    char text[3 * kCoordinateText];
    std::snprintf(text, sizeof text, "%0.10f, %0.10f, %0.10f", v.x, v.y, v.z);
    Append(text);
    return *this;
}

IFCXString& IFCXString::operator+=(const char* text) {
    Append(text);
    return *this;
}

IFCXString& IFCXString::operator+=(const CXString& text) {
    Append(text);
    return *this;
}

IFCXString& IFCXString::operator+=(int32_t value) {
    AppendInt(value);
    return *this;
}

IFCXString& IFCXString::operator=(const char* text) {
    Assign(text);
    return *this;
}

IFCXString& IFCXString::operator=(const CXString& text) {
    Assign(text);
    return *this;
}

IFCXString& IFCXString::operator=(const IFCXString& text) {
    Assign(text); // Assign leaves a string assigned to itself alone
    return *this;
}

CXResourceBlock::CXResourceBlock(int32_t number) {
    // Zero and negative numbers leave the block empty: null data and length 0.
    if (number <= 0)
        return;
    HostHandle handle = nullptr;
    LoadResourceBlock(win::kResTypeData, number, &handle);
    if (!handle)
        return;
    int32_t size = MemHandle::GetSize(handle);
    if (size > 0 && MemHandle::Lock(handle)) {
        data_ = new (std::nothrow) unsigned char[size_t(size)];
        if (data_) {
            std::memcpy(data_, *handle, size_t(size));
            // Set only after the copy, so a length above 0 goes with data that is not null, and a
            // failed allocation leaves both at their empty values.
            length_ = size;
        }
        MemHandle::Unlock(handle);
    }
    MemHandle::Kill(&handle);
}

CXResourceBlock::~CXResourceBlock() {
    // The block is the sole owner, since copying is deleted; a pointer from GetData must not be
    // used after this.
    delete[] data_;
}
