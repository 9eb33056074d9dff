// Any bytes as a preference record file: reading must stop cleanly at the
// first damaged record, and what was read must write back. The first byte
// picks the form: bit 0 acts as an empty "install.txt"; with bit 1 the rest is
// taken as plain records (4-byte tag, 1-byte length, payload) that are
// enciphered first, so the reading behind the cipher is reached too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/crypto/TCipher.h"
#include "engine/prefs/CipherBuffer.h"
#include "engine/prefs/TPrefs.h"
#include "engine/services/Settings.h"

namespace {

std::string EncipherRecords(TCipher& cipher, const uint8_t* data, size_t size) {
  std::string out;
  for (size_t at = 0; at + 5 <= size;) {
    const std::string tag(reinterpret_cast<const char*>(data + at), 4);
    size_t length = data[at + 4];
    at += 5;
    if (length > size - at) length = size - at;
    std::string payload(reinterpret_cast<const char*>(data + at), length);
    at += length;
    if (tag[0] != 'U') payload = EncipherBytes(cipher, payload.data(), static_cast<int>(payload.size()));
    const uint32_t n = static_cast<uint32_t>(payload.size());
    out += tag;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
    out += payload;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* kKey = "Qm9yZWFsaXM=";
  static TCipher* cipher = [] {
    SetConfig("encryptionkey", kKey);
    auto* c = new TCipher;
    c->SetKey(kKey);
    return c;
  }();
  if (size == 0) return 0;
  const bool installFileEmpty = data[0] & 1;
  const std::string bytes = (data[0] & 2) ? EncipherRecords(*cipher, data + 1, size - 1)
                                          : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  TPrefs prefs(false);
  prefs.LoadRecords(bytes.data(), bytes.size(), installFileEmpty);
  prefs.GetString(0, "name", "");

  // Write-back: what was read, written and read again keeps the current
  // install's users, and writing that once more gives the same bytes (an
  // install without users is not carried over, so the first pass may drop
  // bytes; later passes may not change any).
  const std::string written = prefs.BuildRecords();
  TPrefs reread(false);
  reread.LoadRecords(written.data(), written.size(), true);
  if (reread.GetInstallKey() != prefs.GetInstallKey() || reread.GetUserCount() != prefs.GetUserCount()) std::abort();
  const std::string again = reread.BuildRecords();
  TPrefs third(false);
  third.LoadRecords(again.data(), again.size(), true);
  if (third.BuildRecords() != again) std::abort();
  return 0;
}
