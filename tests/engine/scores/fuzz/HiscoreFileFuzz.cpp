// Any bytes as a high-score file image. Inputs are read twice: as they are
// (almost always refused by the checksum) and with a fresh valid checksum
// trailer, so the XML reading behind the checksum is reached too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/crypto/TCipher.h"
#include "engine/prefs/CipherBuffer.h"
#include "engine/scores/TZnHiscores.h"
#include "engine/services/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* kKey = "Qm9yZWFsaXM=";
  static TCipher* cipher = [] {
    SetConfig("encryptionkey", kKey);
    auto* c = new TCipher;
    c->SetKey(kKey);
    return c;
  }();
  static TZnHiscores* store = new TZnHiscores(false);

  const char* bytes = reinterpret_cast<const char*>(data);
  store->LoadLocalBytes(bytes, size);

  // The input as the plain text of a well-formed file.
  const std::string text(bytes, size);
  std::string image = EncipherBytes(*cipher, text.c_str(), static_cast<int>(std::strlen(text.c_str()) + 1));
  uint32_t sum = 0;
  for (size_t i = 0; i < image.size(); ++i) sum ^= static_cast<uint32_t>(static_cast<uint8_t>(image[i])) << (8 * (i % 4));
  image += EncipherBytes(*cipher, &sum, 4);
  store->LoadLocalBytes(image.data(), image.size());
  store->GetScoreCount(true);
  return 0;
}
