// The platform's protected per-user credential store: secrets (passwords) kept under text keys in one file
// that only its owner can read.
//
// The file "credentials" lives in the credential folder: the folder set by SetCredentialFolder (tests point
// it at a temporary folder), else $IFC2X2_HOME, else $XDG_CONFIG_HOME/ifc2x2, else ~/.config/ifc2x2. The
// folder is created with mode 0700 and the file with mode 0600; a file that others could read or write, or
// that belongs to another user, is not trusted and not used, and neither is a folder that is a symbolic
// link, belongs to another user or that others may write into. A host with a root folder (the command
// line's --home) sets the credential folder to that root. Changes replace the file as a whole (a new file
// renamed over the old one), so a failed write leaves the previous contents.
//
// The protection is the file's and the folder's permissions, nothing more: secrets are stored hex-encoded,
// not encrypted. A key kept beside them would protect nothing the permissions do not, and there is no user
// secret to derive one from; whoever can read the file as its owner (or as root) can read the secrets.
//
// Keys and secrets are arbitrary byte texts; an empty key is refused. Not thread-safe: the add-on calls it from
// its one user-interface thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace win {

// Chooses the credential folder; nullopt gives back the default.
void SetCredentialFolder(std::optional<std::filesystem::path> folder);
// The folder in use; empty when none can be determined.
std::filesystem::path CredentialFolder();

// Stores (or replaces) the secret of a key; false when the store cannot be written.
bool StoreCredential(const std::string& key, const std::string& secret);
// The secret of a key, or nullopt when there is none or the store is not trustworthy.
std::optional<std::string> LoadCredential(const std::string& key);
// Removes a key; true when it is gone afterwards (also when it never was there).
bool DeleteCredential(const std::string& key);

} // namespace win
