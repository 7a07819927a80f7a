// libFuzzer target: the import report read back from an arbitrary trace file, fed in pieces whose size the
// first byte chooses; the report of the pieces must equal the report of the whole.
#include "import/ImportReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0] % 64) + 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const bool extended = (data[0] & 0x80) != 0;
    import::ImportReportBuilder whole(extended);
    whole.Feed(text, length);
    import::ImportReportBuilder pieces(extended);
    for (size_t at = 0; at < length; at += piece)
        pieces.Feed(text + at, std::min(piece, length - at));
    if (whole.Finish() != pieces.Finish())
        std::abort();
    return 0;
}
