// The first file failure the toolkit reported since a mark: which file, and the system's reason (a full disk
// among them), for a run's own line about a file it could not write.
#pragma once

#include <string>

// The toolkit's text of the first edmiE_IO failure that EdmLogError logged since EdmForgetFileFailure (its file
// and the system's reason); empty when there was none.
std::string EdmFirstFileFailure();
void EdmForgetFileFailure();
