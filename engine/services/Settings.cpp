/*
 * Keeps named text settings in one map and derives the cheat mode, the machine id and the cipher's
 * default keys. SetConfig runs the cheat check itself, so the order of storing matters: the cheat
 * code, the computer id and the decipher function must be in place before the encryption key is
 * stored.
 */
#include "engine/services/Settings.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/crypto/TCipher.h"
#include "platform/sys/Sys.h"

namespace {

// Built on first use, so settings can be stored even while other static objects are still being
// constructed.
std::map<TString, TString>& Map() {
  static std::map<TString, TString> settings;
  return settings;
}

TCheatDecipher& Decipher() {
  static TCheatDecipher decipher;
  return decipher;
}

}  // namespace

void SetConfig(const TString& name, const TString& value) {
  Map()[name] = value;
  if (strcmp(name.CStr(), "encryptionkey") != 0) return;
  const TString code = Map()["cheatcode"];
  if (code.IsEmpty()) return;
  const TString plain = Decipher() ? Decipher()(code, value) : TString();
  // An empty plain text never matches, even when no computer id is stored and both sides would be
  // equal.
  const bool match = !plain.IsEmpty() && plain.Compare(GetConfig("computerid")) == 0;
  Map()["cheatmode"] = match ? "1" : "0";
}

TString GetConfig(const TString& name) {
  const auto it = Map().find(name);
  return it == Map().end() ? TString() : it->second;
}

// Text such as "true" reads as 0 and counts as off, as does an absent name; "2" and "-1" count as
// on.
bool IsEnabled(const TString& name) { return atoi(GetConfig(name).CStr()) != 0; }
bool HasConfig(const TString& name) { return Map().count(name) != 0; }
void ClearSettings() { Map().clear(); }
void SetCheatDecipher(TCheatDecipher decipher) { Decipher() = std::move(decipher); }

TString MakeComputerId(const uint8_t bytes[8]) {
  static const char kDigits[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";  // 34 unambiguous characters
  char id[17] = {};
  for (int i = 0; i < 8; ++i) {
    const unsigned next = bytes[(i + 1) % 8];
    // The mask keeps 0 to 1023. With byte 0 = 1 and byte 1 = 2, mixed is 31 + 16 = 47: 47 % 34 =
    // 13 gives D, and (1 + 1) % 34 = 2 gives 2.
    const unsigned mixed = (bytes[i] * 31u + ((next << 3) | (next >> 5)) + static_cast<unsigned>(i) * 0x9Du) & 0x3FFu;
    id[2 * i] = kDigits[mixed % 34];
    id[2 * i + 1] = kDigits[(mixed / 34 + bytes[i]) % 34];
  }
  return TString(id);
}

TString GetComputerId() {
  uint8_t address[8] = {};
  if (!sys::HardwareAddress(address)) {
    // Without a hardware address the id comes from half of a new GUID, so each such call gives a
    // different id.
    uint8_t guid[16];
    sys::NewGuid(guid);
    memcpy(address, guid, 8);
  }
  return MakeComputerId(address);
}

bool IsStringTableFileName(const TString& fileName) {
  const char* name = fileName.CStr();
  return strncmp(name, "string", 6) == 0 && strstr(name, ".xml") != nullptr && !strchr(name, '/');
}

void ApplyCipherKeySettings() {
  const bool fallback = HasConfig("cipherfallbackkey"), suffix = HasConfig("cipherkeysuffix");
  if (!fallback && !suffix) return;
  SetCipherKeyDefaults(fallback ? GetConfig("cipherfallbackkey") : GetCipherFallbackKey(),
                       suffix ? GetConfig("cipherkeysuffix") : GetCipherKeySuffix());
}
