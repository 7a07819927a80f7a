// The first file failure the toolkit reported since a mark: which file, and the system's reason (a full disk
// among them), for a run's own line about a file it could not write.
#pragma once

#include <string>

// The toolkit's text of the first edmiE_IO failure that EdmLogError met since EdmForgetFileFailure (its file
// and the system's reason); empty when there was none.
std::string EdmFirstFileFailure();
void EdmForgetFileFailure();

// While alive, a file failure of the toolkit is noted for EdmFirstFileFailure without a line in the report: for a
// store that is tried again after the same store failed and was reported, whose failure would repeat those lines.
class EdmRepeatedFileFailureScope {
public:
    explicit EdmRepeatedFileFailureScope(bool quiet);
    ~EdmRepeatedFileFailureScope();
    EdmRepeatedFileFailureScope(const EdmRepeatedFileFailureScope&) = delete;
    EdmRepeatedFileFailureScope& operator=(const EdmRepeatedFileFailureScope&) = delete;

private:
    bool before_;
};
