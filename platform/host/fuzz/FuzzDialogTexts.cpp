// Fuzzes the readers of dialog descriptions and answers files, and runs what they accept.
#include "host/Dialogs.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    host::DialogKit kit;
    std::optional<host::DialogDescription> description = host::ParseDialogDescription(text, error);
    if (description) {
        int32_t id = description->id;
        kit.AddDescription(*description);
        kit.RunModal(id, {});
        (void)kit.LastDialog()->Describe();
    }
    if (std::optional<host::Answers> answers = host::ParseAnswers(text, error)) {
        // Each script runs against a dialog that holds one item of every kind.
        host::DialogDescription all{1, "all", {}};
        for (int k = 0; k <= static_cast<int>(host::ItemKind::Separator); ++k)
            all.items.push_back(host::ItemDescription{static_cast<host::ItemKind>(k), "item", 0, {"a", "b"}});
        for (host::DialogScript script : answers->dialogs) {
            all.id = script.dialogId;
            kit.AddDescription(all);
            kit.Script(std::move(script));
            kit.RunModal(all.id, {});
            (void)kit.LastDialog()->Describe();
        }
    }
    return 0;
}
