// Per-user protection of secrets kept in user files.
//
// A secret is sealed with authenticated encryption under a random key that
// belongs to the user: a 0600 key file in the user's data folder, made on
// first use. A sealed value opens only with that key and only when unchanged;
// anything else fails to open, so a caller can never mistake damaged or
// foreign bytes for a secret. Safe to call from any thread.
#pragma once

#include <string>

namespace sys {

// Folder of the key file. Until set, the user data folder
// ($XDG_DATA_HOME, else ~/.local/share). Setting it forgets a loaded key.
void SetSecretKeyFolder(const std::string& folder);

// Full path of the key file in use.
std::string SecretKeyPath();

// Seals `plain` into `sealed` (binary). False when the key cannot be read or made.
bool ProtectSecret(const std::string& plain, std::string* sealed);

// Opens a value made by ProtectSecret. False, with `plain` untouched, when it
// was sealed under another key, is damaged or was never sealed.
bool UnprotectSecret(const std::string& sealed, std::string* plain);

// The same as text: the sealed bytes in standard base64, for XML attributes.
bool ProtectSecretText(const std::string& plain, std::string* sealedText);
bool UnprotectSecretText(const std::string& sealedText, std::string* plain);

}  // namespace sys
