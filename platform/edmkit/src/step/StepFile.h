// Whole-file reads: a STEP file from memory or from disk (mapped, with the pages behind the reader dropped
// as it goes, so a read holds little more of the file than the batch it works on).
#pragma once

#include "step/StepError.h"
#include "step/StepParts.h"

#include "core/ReadReport.h"
#include "model/Model.h"

#include <functional>
#include <string>
#include <vector>

namespace edmkit::step {

// Reads the header into `header` (a model of the header schema) and the data into `model`. On failure both
// are emptied. With `lenient`, instances and values that do not fit the schema are skipped or repaired and
// reported there (docs/edmkit-lenient-reading.md); without, the first one fails the read.
bool ReadStepBuffer(const char* data, size_t size, Model& header, Model& model, StepError& err,
                    ReadReport* lenient = nullptr);

// Picks the model to read the data into, once the header is known (null refuses, with err filled).
using ModelChooser = std::function<Model*(const std::vector<std::string>& schemaNames, StepError& err)>;

struct StepReadStats {
    uint64_t instances = 0;
    uint64_t bytes = 0;
    unsigned parts = 0; // the data section's parts read side by side (1: read on one thread)
    PartedReadTimes times; // of a read in parts
};

// Told after each batch of statements how many bytes of the file the reader has passed, and the file's size.
using ReadProgress = std::function<void(uint64_t bytesRead, uint64_t fileSize)>;

// A process run with this variable naming a FIFO holds its first read of a STEP file from disk before it opens
// the file: it opens the FIFO for reading and reads it to its end, so it goes on once a writer has opened the
// FIFO and closed it again. While the writer holds it open, the process is known to stand there (every file
// before the read made, nothing of the read done), and a test can act on it then without depending on timing.
inline constexpr const char* kReadGateVariable = "EDMKIT_READ_GATE";

// Reads a file from disk. On failure the header model and the chosen model are emptied. `lenient` as above;
// `progress` (may be empty) follows the data section. A large data section is read on several threads
// (StepParts.h; `settings` say how many), with the same outcome.
bool ReadStepFile(const std::string& path, Model& header, const ModelChooser& choose, StepError& err,
                  StepReadStats* stats = nullptr, ReadReport* lenient = nullptr,
                  const ReadProgress& progress = {}, const PartedReadSettings& settings = {});

} // namespace edmkit::step
