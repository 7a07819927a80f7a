// libFuzzer target of the project-store image reader, in both byte orders: any project data either reads
// into a store or into nothing, never past its bytes. The image of a store that was read reads back to the
// same image.
#include "AddOnFuzz.h"
#include "shell/CXIfcProjectStore.h"
#include "hostlayer/HostLayer.h"

#include <cstdint>
#include <cstring>

using addonfuzz::Check;

namespace {

std::string Image() {
    hostkit::HostHandle image = nullptr;
    if (!CXIfcProjectStore::BuildImage(&image))
        return {};
    std::string bytes(*image, size_t(MemHandle::GetSize(image)));
    MemHandle::Kill(&image);
    return bytes;
}

} // namespace

namespace {
int RunOne(const uint8_t* data, size_t size) {
    addonfuzz::Hosted();
    std::string& stored = addonfuzz::CurrentProject().projectData[host::ModuleId{0, 0}];
    stored.assign(reinterpret_cast<const char*>(data), size);
    // The start-up path (a fresh store takes the whole image) and the reload path.
    CXIfcProjectStore::Free();
    CXIfcProjectStore::InitRecords(false);
    CXIfcProjectStore::Free();
    Check(CXIfcProjectStore::Read(), "project data reads into a store");
    const std::string image = Image();
    if (!image.empty()) {
        stored = image;
        CXIfcProjectStore::Free();
        Check(CXIfcProjectStore::Read(), "a store's image reads");
        Check(Image() == image, "a store's image reads back to the same image");
    }
    CXIfcProjectStore::Free();
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int result = RunOne(data, size);
    addonfuzz::EndRun();
    return result;
}
