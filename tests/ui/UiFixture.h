// Test fixture of the user interface: the add-on's code in-process on a simulated host whose file-system root
// is a fresh temporary folder, with the host's dialog kit, alerts and choosers answered by each test's script.
#pragma once

#include "host/Host.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "support/HostedAddOn.h"
#include "win/Credentials.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        static int counter = 0;
        root = std::filesystem::temp_directory_path() /
               ("ifc2x2-ui-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        host().Files().SetRoot(root);
        win::SetCredentialFolder(root / "credentials");
    }
    ~UiTest() override {
        FreeIfcOptions();
        CXIfcProjectStore::Free();
        win::SetCredentialFolder(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    host::Host& host() { return addOn.Host(); }
    host::DialogKit& kit() { return host().Dialogs(); }
    host::Interaction& interaction() { return host().UserInteraction(); }
    // Queues the actions of the next run of a dialog.
    void Script(int32_t dialogId, std::vector<host::DialogAction> actions) {
        kit().Script(host::DialogScript{dialogId, std::move(actions)});
    }
    static host::DialogAction Click(int32_t item) { return {host::DialogAction::Kind::Click, item, {}, 0, 0}; }
    static host::DialogAction Select(int32_t item, int32_t entry) {
        return {host::DialogAction::Kind::Select, item, {}, entry, 0};
    }
    static host::DialogAction Check(int32_t item, bool on) {
        return {host::DialogAction::Kind::Check, item, {}, on ? 1 : 0, 0};
    }
    static host::DialogAction Text(int32_t item, const std::string& text) {
        return {host::DialogAction::Kind::SetText, item, text, 0, 0};
    }
    static host::DialogAction Double(int32_t item, int32_t entry) {
        return {host::DialogAction::Kind::DoubleClick, item, {}, entry, 0};
    }
    // The dialogs of one id that ran, in order.
    std::vector<const host::Dialog*> Runs(int32_t id) {
        std::vector<const host::Dialog*> out;
        for (const auto& d : kit().History())
            if (d->Id() == id)
                out.push_back(d.get());
        return out;
    }

    HostedAddOn addOn;
    std::filesystem::path root;
};
