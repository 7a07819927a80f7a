// The first write of a run that the system refused (a library part, a file of the add-on data folder): what
// was written, in which folder, and the system's reason, kept for the run to end on instead of going on to
// blame each element whose part could not be saved.
#pragma once

#include <filesystem>
#include <string>

namespace shell {

struct FailedWrite {
    std::string what;             // "the library part NAME", "the side file"...
    std::filesystem::path folder; // where it was to be written
    int error = 0;                // the errno value; 0 when the host or the add-on gave no reason
};

// Keeps the first failure since the last ForgetFailedWrites; later ones are dropped (after a full disk every
// write fails alike).
void NoteFailedWrite(std::string what, const std::filesystem::path& folder, int error);
// The failure kept, or null.
const FailedWrite* FirstFailedWrite();
void ForgetFailedWrites();

// "WHAT could not be written in FOLDER (REASON)", the report's line for it (without the "Error:" lead).
std::string FailedWriteText(const FailedWrite& failure);

} // namespace shell
