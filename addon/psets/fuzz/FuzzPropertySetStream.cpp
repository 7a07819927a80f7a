// libFuzzer target: a stored property set read back from arbitrary bytes. The first byte chooses the stream
// version (up to two past the newest, so refused versions are covered); a set that reads must write again.
#include "FuzzSupport.h"

#include "foundation/CXStream.h"
#include "psets/CXPropertySet.h"
#include "psets/PsetConstants.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzHost();
    if (size < 1 || size > (1u << 20))
        return 0;
    CXStream stream;
    stream.SetVersion(int32_t(data[0] % (psets::kNewestStreamVersion + 3)));
    stream.WriteBytes(data + 1, int32_t(size - 1));
    CXPropertySet set("Fuzz");
    try {
        set.Read(stream, nullptr);
    } catch (const ExceptionCXStream&) {
        return 0;
    }
    CXStream again;
    again.SetVersion(stream.GetVersion());
    set.Write(again);
    return 0;
}
