// The first write of a run that the system refused.
#include "shell/FailedWrites.h"

#include <cstring>
#include <optional>
#include <utility>

namespace shell {

namespace {
// One optional at file scope holds the failure for all callers: noting fills it only while it is
// empty, and forgetting reopens it for the next run.
std::optional<FailedWrite> gFirstFailure;
} // namespace

void NoteFailedWrite(std::string what, const std::filesystem::path& folder, int error) {
    if (!gFirstFailure)
        gFirstFailure = FailedWrite{std::move(what), folder, error};
}

// The pointer leads into the static optional itself, so it must not be used after
// ForgetFailedWrites.
const FailedWrite* FirstFailedWrite() { return gFirstFailure ? &*gFirstFailure : nullptr; }

void ForgetFailedWrites() { gFirstFailure.reset(); }

std::string FailedWriteText(const FailedWrite& failure) {
    std::string text = failure.what + " could not be written in " + failure.folder.string() + " (";
    text += failure.error != 0 ? std::strerror(failure.error) : "the system gave no reason";
    return text + ")";
}

} // namespace shell
