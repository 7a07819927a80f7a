// The STEP writer: a model (and its header model) as an ISO 10303-21 file.
//
// Instances are written in creation order, numbered #1, #2, ... or, when asked, with the STEP numbers they
// were read with (instances made since get numbers above the highest kept one). Values are written as the
// model holds them: reals as the shortest text that reads back to the same bits, strings with non-ASCII
// characters in \X2\ runs, enumerations as .LITERAL., select values with their type (IFCLABEL('x')), '$'
// for unset attributes and '*' where the schema derives an explicit attribute. Output goes through one
// large buffer into a temporary file that replaces the target only when everything was written.
#pragma once

#include "step/StepError.h"

#include "model/Model.h"

#include <string>

namespace edmkit::step {

struct StepWriteOptions {
    bool keepStepIds = false; // number instances with their kept STEP numbers
};

struct StepWriteStats {
    uint64_t instances = 0;
    uint64_t bytes = 0;
};

// Writes `model` to `path`. The header section comes from `header` (a model of the header schema, may be
// null): its file_description, file_name and file_schema, with '' for texts it leaves unset and the time
// of writing for an unset time stamp; without a header model the header names the model's schema. On
// failure the target file is left as it was.
bool WriteStepFile(const std::string& path, const Model& model, const Model* header, const StepWriteOptions& options,
                   StepError& err, StepWriteStats* stats = nullptr);

} // namespace edmkit::step
