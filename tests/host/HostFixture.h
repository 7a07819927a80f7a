// Test fixture: a host with its root in a fresh temporary folder and a token to call its services with.
#pragma once

#include "host/Host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

class HostTest : public ::testing::Test {
protected:
    HostTest() {
        static int counter = 0;
        root = std::filesystem::temp_directory_path() /
               ("ifc2x2-host-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        host.Files().SetRoot(root);
        token = host.AttachAddOn(win::kNoModule);
    }
    ~HostTest() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Calls a service the way an add-on does: through its slot, with the token first.
    template <typename Fn, typename... Args>
    auto Call(hostkit::HostSlot slot, Args... args) {
        return reinterpret_cast<Fn>(host.FunctionTable().slot[slot])(token, args...);
    }

    host::Project& project() { return host.CurrentProject(); }

    // The host's defaults of an element type, as a new element of it starts.
    hostkit::HostElemRecord Defaults(int32_t type) {
        hostkit::HostElemRecord r{};
        r.header.typeId = type;
        EXPECT_EQ(Call<hostkit::GetElemDefaultsFn>(hostkit::kSlotGetElemDefaults, &r,
                                                   static_cast<hostkit::HostElemMemo*>(nullptr)),
                  hostkit::kOk);
        return r;
    }

    std::filesystem::path root;
    host::Host host;
    hostkit::AddOnToken token = 0;
};
