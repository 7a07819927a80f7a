// libFuzzer target: a stored model tree ('TREE' body, or with the high bit of the first byte a 'TRSP' body)
// read back from arbitrary bytes. The first byte's low bits choose the stream version (0 to 16, so versions
// above the newest are covered); a tree that reads must write and read again.
#include "foundation/CXStream.h"
#include "host/Host.h"
#include "hostlayer/AddOnModule.h"
#include "hostlayer/HostFunctions.h"
#include "hostlayer/HostLayer.h"
#include "tree/CXIfcTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Brought up once per fuzzing process and kept: the host owns the memory handles and the XML platform.
host::Host& FuzzHost() {
    static std::unique_ptr<host::Host> host = [] {
        auto made = std::make_unique<host::Host>();
        win::ModuleHandle module = RegisterAddOnResources("ifc2x2-fuzz");
        hostkit::AddOnToken token = made->AttachAddOn(module);
        InstallHostFunctionTable(&made->FunctionTable(), token);
        SetExtensionInitialised(true);
        return made;
    }();
    return *host;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzHost();
    if (size < 1 || size > (1u << 20))
        return 0;
    std::unique_ptr<CXIfcBriselTree> tree(CreateBriselTree(nullptr));
    if (!tree)
        std::abort();
    CXStream stream;
    stream.SetVersion(int32_t(data[0] & 0x7F) % 17);
    stream.WriteBytes(data + 1, int32_t(size - 1));
    stream.SetReadPos(0);
    try {
        if (data[0] & 0x80) {
            tree->ReadSpatialRootList(stream);
            return 0;
        }
        int32_t count = 0, read = 0;
        tree->ReadTree(stream, count, read);
    } catch (const ExceptionCXStream&) {
        return 0;
    }
    CXStream again;
    again.SetVersion(14);
    tree->WriteTree(again);
    again.SetReadPos(0);
    std::unique_ptr<CXIfcBriselTree> copy(CreateBriselTree(nullptr));
    int32_t count = 0, read = 0;
    copy->ReadTree(again, count, read); // must not throw: the tree wrote it
    return 0;
}
