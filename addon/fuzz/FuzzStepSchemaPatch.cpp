// libFuzzer target of the STEP schema patch: any file is answered as it is, as a patched copy, or not at all,
// never read beyond its end; a patched copy differs from the file only in the quoted schema name it replaced.
#include "AddOnFuzz.h"
#include "binding/IfcFileAccess.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

using addonfuzz::Check;

namespace {
int RunOne(const uint8_t* data, size_t size) {
    HostedAddOn& hosted = addonfuzz::Hosted();
    static const std::filesystem::path file = [&hosted] {
        std::filesystem::path folder = *hosted.Host().Files().SpecialLocation(2);
        std::filesystem::create_directories(folder);
        return folder / "source.ifc";
    }();
    std::string source(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(source.data(), std::streamsize(source.size()));
    }
    std::string read = PatchFileSchema(file.string().c_str());
    Check(!read.empty(), "a readable file is always answered");
    if (read == file.string())
        return 0;
    std::string copy;
    {
        std::ifstream in(read, std::ios::binary);
        copy.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Each copy is new: removed here as the file runs remove it once read, so runs leave nothing behind.
    RemovePatchedCopy(file.string().c_str(), read);
    Check(!std::filesystem::exists(read), "the copy is removed once read");
    // The name replaced is FILE_SCHEMA's own, not one that a comment or a description before it mentions.
    size_t first = 0, second = 0;
    const std::string_view head = std::string_view(source).substr(0, size_t(kPatchHeaderWindow));
    Check(FindFileSchemaName(head, first, second), "a copy is made only of a file whose FILE_SCHEMA names a schema");
    Check(source.compare(0, first + 1, copy, 0, first + 1) == 0, "the copy starts as the file");
    Check(copy.compare(first + 1, 12, "IFC2X2_FINAL") == 0, "the copy names IFC2X2_FINAL");
    size_t tail = copy.size() - (first + 13);
    Check(tail <= source.size() && source.compare(source.size() - tail, tail, copy, first + 13, tail) == 0,
          "the copy ends as the file");
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int result = RunOne(data, size);
    addonfuzz::EndRun();
    return result;
}
