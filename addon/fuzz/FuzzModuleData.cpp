// libFuzzer target of the module data reader: any block (in any byte order) either gives its records or is
// found bad, never read past its bytes. A record written into a good block is found again.
#include "AddOnFuzz.h"
#include "foundation/CXStream.h"
#include "shell/ModulData.h"

#include <cstdint>
#include <cstring>
#include <vector>

using addonfuzz::Check;
using hostkit::HostCode;

namespace {
int RunOne(const uint8_t* data, size_t size) {
    addonfuzz::Hosted();
    if (size < 2)
        return 0;
    // The first two bytes are the writer's sign of the block's info record; the rest is the block.
    uint16_t sign;
    std::memcpy(&sign, data, 2);
    host::DataBlock block;
    block.version = 1;
    block.platformSign = sign;
    block.bytes.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
    auto& all = addonfuzz::CurrentProject().moduleData;
    all[host::ModuleId{0, 0}] = block;

    const bool valid = IsValidModulDataBlock(block.bytes.data(), int32_t(block.bytes.size()));
    for (HostCode key : {kModulKeyTree, kModulKeyTreeSpare, kModulKeyOldRecords, kModulKeyOldProperties}) {
        std::vector<uint8_t> content;
        int32_t version = 0, recordSign = 0;
        int32_t found = CXModulData::FindRecord(key, &content, &version, &recordSign);
        Check(found == kModulFound || content.empty(), "only a found record has content");
        CXStream stream;
        CXModulData::ReadModulData(key, stream);
    }
    std::vector<uint8_t> whole(block.bytes.size());
    GetWholeModulData(whole.data(), int32_t(whole.size()));
    ReadIfcModulData();
    if (valid && (sign == hostkit::kPlatformSignWin || sign == hostkit::kPlatformSignMacIntel)) {
        Check(CXModulData::WriteRaw(hostkit::MakeCode("FUZZ"), 3, "fuzz", 4) == kModulFound,
              "a record is written into a good block");
        std::vector<uint8_t> content;
        int32_t version = 0, recordSign = 0;
        Check(CXModulData::FindRecord(hostkit::MakeCode("FUZZ"), &content, &version, &recordSign) == kModulFound,
              "a written record is found");
        Check(content == std::vector<uint8_t>{'f', 'u', 'z', 'z'} && version == 3, "the record comes back");
    }
    all.clear();
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int result = RunOne(data, size);
    addonfuzz::EndRun();
    return result;
}
