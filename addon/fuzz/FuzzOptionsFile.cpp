// libFuzzer target of the options file reader: any file either loads or leaves the defaults, without reading
// or allocating beyond the file. Options that loaded save, and the saved file loads to the same block.
#include "AddOnFuzz.h"
#include "shell/CXIfcOptions.h"
#include "shell/RecordUtilities.h"

#include <cstdint>
#include <cstring>
#include <fstream>

using addonfuzz::Check;

namespace {
int RunOne(const uint8_t* data, size_t size) {
    addonfuzz::Hosted();
    static const std::filesystem::path file = [] {
        std::filesystem::path folder;
        Check(Location::ToMakerPrefsFolder(folder), "the preferences folder exists");
        return folder / ifcopt::kFileName;
    }();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    CXIfcOptions options;
    if (!options.Load())
        return 0;
    Check(options.Save(), "loaded options save");
    CXIfcOptions back;
    Check(back.Load(), "saved options load");
    Check(back.Extra() == options.Extra(), "the extra block comes back");
    for (int32_t at = 0; at + 4 <= ifcopt::kBlockSize; at += 4)
        Check(back.GetInt(at) == options.GetInt(at), "the option block comes back");
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int result = RunOne(data, size);
    addonfuzz::EndRun();
    return result;
}
