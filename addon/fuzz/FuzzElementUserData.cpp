// libFuzzer target of the element user-data readers: any user-data area either gives its blocks or is found
// corrupt, never read past its bytes; a block added to it is found again. The same bytes as an element
// default's stream buffer give at most what they hold.
#include "AddOnFuzz.h"
#include "foundation/CXStream.h"
#include "hostkit/Elements.h"
#include "shell/UserData.h"

#include <cstdint>
#include <cstring>
#include <vector>

using addonfuzz::Check;

namespace {
int RunOne(const uint8_t* data, size_t size) {
    addonfuzz::Hosted();
    host::Project& project = addonfuzz::CurrentProject();
    static const hostkit::HostGuid guid = [&] {
        host::Element wall;
        wall.Record() = host::BuiltInDefault(hostkit::kElemWall);
        wall.Record().header.typeId = hostkit::kElemWall;
        wall.Record().header.layer = 1;
        return project.AddElement(std::move(wall)).Record().header.guid;
    }();
    host::Element* element = project.FindElement(guid);
    Check(element != nullptr, "the element exists");
    element->userData.present = true;
    element->userData.platformSign = hostkit::kPlatformSignWin;
    element->userData.version = 100;
    element->userData.bytes.assign(reinterpret_cast<const char*>(data), size);

    const int32_t type = element->Record().header.typeId, index = element->Record().header.index;
    CXUserData userData(type, index);
    std::vector<uint8_t> blocks;
    const int32_t read = userData.ReadBlocks(0, &blocks);
    Check(blocks.size() <= size + 16 * (size / 16 + 1), "the blocks are no larger than the area");
    CXStream reader;
    userData.GetBlock(reader, 1);
    if (read == kUserDataOk) {
        Check(userData.AddBlock("fuzz", 4, 0x46555A5A, 2) == kUserDataOk, "a block is added to a good area");
        CXStream back;
        Check(userData.GetBlock(back, 0x46555A5A), "an added block is found");
        Check(back.GetDataLength() == 4, "the added block comes back whole");
    }

    DefaultElemUserData buffer;
    buffer.CXUserDataBuffer::SetData(data, int32_t(size));
    CXStream stream;
    if (buffer.GetData(stream))
        Check(stream.GetDataLength() > 0 && size_t(stream.GetDataLength()) + 16 <= size,
              "a default's stream is no larger than its bytes");
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int result = RunOne(data, size);
    addonfuzz::EndRun();
    return result;
}
