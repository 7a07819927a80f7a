// Test fixture of the element records: the add-on's code on a simulated host whose file-system root is a
// fresh temporary folder, with helpers that put elements and library parts into the host.
#pragma once

#include "host/Host.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

class RecordsTest : public ::testing::Test {
protected:
    RecordsTest() {
        static int counter = 0;
        root = std::filesystem::temp_directory_path() /
               ("ifc2x2-records-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        host().Files().SetRoot(root);
    }
    ~RecordsTest() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    host::Host& host() { return addOn.Host(); }
    host::Project& project() { return addOn.Host().CurrentProject(); }

    // Adds an element of a type to the project, filled by the caller; answers the stored element.
    template <typename Fill>
    host::Element& AddElement(int32_t type, Fill fill) {
        host::Element e;
        e.Record() = host::BuiltInDefault(type);
        e.Record().header.typeId = type;
        e.Record().header.layer = 1;
        fill(e);
        return project().AddElement(std::move(e));
    }

    // A library part in the host's library: answers its index.
    int32_t AddLibPart(int32_t kind, const std::string& name, const std::string& unId = "",
                       const std::string& parentUnId = "") {
        host::LibPart part;
        part.kind = kind;
        part.name = name;
        if (unId.empty()) {
            part.unId = "{";
            part.unId.append(host::GuidText(host::NewGuidValue())).append("}-{");
            part.unId.append(host::GuidText(host::NewGuidValue())).append("}");
        } else {
            part.unId = unId;
        }
        part.parentUnId = parentUnId;
        return host().Library().Add(part);
    }

    // A numeric or text parameter item.
    static host::StoredParam Param(const char* name, int32_t type, double number, const char16_t* text = nullptr) {
        hostkit::HostLibPartParam item{};
        item.type = type;
        std::strncpy(item.name, name, sizeof item.name - 1);
        if (text)
            std::char_traits<char16_t>::copy(item.text, text, std::char_traits<char16_t>::length(text));
        else
            item.number = number;
        return host::StoredParam(item);
    }

    HostedAddOn addOn;
    std::filesystem::path root;
};
