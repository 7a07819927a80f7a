// libFuzzer target of the library-part file reader: any bytes either read into a part or fail with one line
// that names the file. A part that was read is written and must read back to the same text.
#include "HostFuzz.h"
#include "host/Library.h"

#include <cstdint>
#include <string>

using hostfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    host::LibPart part;
    std::string error;
    if (!host::LibPartFromJson(text, "f.libpart", part, error)) {
        Check(error.rfind("f.libpart: ", 0) == 0, "an error names the file");
        Check(error.find('\n') == std::string::npos, "an error is one line");
        return 0;
    }
    const std::string saved = host::LibPartToJson(part);
    host::LibPart back;
    Check(host::LibPartFromJson(saved, "f.libpart", back, error), "a written part reads again");
    Check(host::LibPartToJson(back) == saved, "a written part writes the same text");
    return 0;
}
