/*
 * Puts text keys, optional base64 and caller-owned output buffers around the block cipher. SetKey
 * creates the cipher object, and until then, or after Clear, Encrypt and Decrypt return -1. Both
 * build their whole result in memory and copy it out only if it fits, so a call with a null buffer
 * serves as a size query. The key defaults are shared by the process behind a mutex and read
 * inside SetKey, so changing them leaves ciphers that already have a key as they are.
 */
#include "engine/crypto/TCipher.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/crypto/Base64.h"

namespace {

struct KeyDefaults {
  std::mutex lock;
  std::string fallback = kDefaultCipherFallbackKey;
  std::string suffix = kDefaultCipherKeySuffix;
};

KeyDefaults& Defaults() {
  // Built on the first call, so it is ready even for code that runs during static initialisation.
  static KeyDefaults defaults;
  return defaults;
}

bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

bool SetCipherKeyDefaults(const TString& fallbackKey, const TString& suffix) {
  const std::string fallback = fallbackKey.CStr(), tail = suffix.CStr();
  // SetKey counts on these sizes: 12 characters decode to 9 bytes, and the suffix fills exactly
  // the last 3 places.
  bool good = fallback.size() == 12 && tail.size() == 3;
  for (char c : fallback) good = good && IsBase64Character(c);
  for (char c : tail) good = good && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
  if (!good) {
    LogMessage(
        "Cipher key settings refused: the fallback key needs 12 base64 characters, the suffix 3 capitals or "
        "digits");
    return false;
  }
  std::lock_guard<std::mutex> guard(Defaults().lock);
  Defaults().fallback = fallback;
  Defaults().suffix = tail;
  return true;
}

TString GetCipherFallbackKey() {
  std::lock_guard<std::mutex> guard(Defaults().lock);
  return TString(Defaults().fallback.c_str());
}

TString GetCipherKeySuffix() {
  std::lock_guard<std::mutex> guard(Defaults().lock);
  return TString(Defaults().suffix.c_str());
}

TCipher::TCipher() = default;
TCipher::~TCipher() = default;

void TCipher::SetKey(const TString& keyText) {
  mBlowfish = std::make_unique<TBlowfish>();
  std::string key = keyText.CStr();
  {
    std::lock_guard<std::mutex> guard(Defaults().lock);
    // A key of 5 characters keeps them, gains 7 from the fallback key and then loses the last 3
    // places to the suffix. A key of 20 characters counts only with its first 9.
    if (key.size() != 12) key = (key + Defaults().fallback).substr(0, 12);
    key.replace(9, 3, Defaults().suffix);
  }
  uint8_t bytes[9];
  // Twelve characters make three groups, so at most 9 bytes are written and the buffer cannot
  // overflow.
  const size_t count = Base64Decode(bytes, key.data(), key.size());
  mBlowfish->SetKey(bytes, count);
}

void TCipher::Clear() {
  mBlowfish.reset();
}

int TCipher::GetLastLength() const {
  return mBlowfish ? mBlowfish->GetLastLength() : 0;
}

int TCipher::Encrypt(const void* data, int length, void* out, int outSize, bool encode) {
  if (!mBlowfish || length < 0 || (!data && length > 0)) return -1;
  // EncryptPadded stores its own length, so the old one is put back afterwards. A size query or a
  // buffer that is too small then leaves GetLastLength unchanged.
  const int lastLength = mBlowfish->GetLastLength();
  const std::vector<uint8_t> sealed = mBlowfish->EncryptPadded(static_cast<const uint8_t*>(data), length);
  mBlowfish->SetLastLength(lastLength);
  // For 10 bytes the sealed size is 16, and base64 makes that 24 characters plus the terminating
  // zero, 25 in all.
  const size_t needed = encode ? Base64EncodedSize(sealed.size()) + 1 : sealed.size();
  if (!out || outSize < 0 || static_cast<size_t>(outSize) < needed) return static_cast<int>(needed);
  if (encode) {
    char* text = static_cast<char*>(out);
    text[Base64Encode(text, sealed.data(), sealed.size())] = '\0';
  } else {
    std::memcpy(out, sealed.data(), sealed.size());
  }
  mBlowfish->SetLastLength(static_cast<int>(needed));
  return 0;
}

int TCipher::Decrypt(const void* data, int length, void* out, int outSize, bool decode) {
  if (!mBlowfish || length < 0 || (!data && length > 0)) return -1;
  std::vector<uint8_t> decoded;
  const uint8_t* sealed = static_cast<const uint8_t*>(data);
  size_t sealedLength = static_cast<size_t>(length);
  if (decode) {
    decoded.resize(Base64DecodedSize(sealedLength));
    // The first resize reserves the upper bound; this one decodes into it and cuts it to the bytes
    // really written.
    decoded.resize(Base64Decode(decoded.data(), static_cast<const char*>(data), sealedLength));
    sealed = decoded.data();
    sealedLength = decoded.size();
  }
  const int lastLength = mBlowfish->GetLastLength();
  const std::vector<uint8_t> plain = mBlowfish->DecryptUnpadded(sealed, sealedLength);
  mBlowfish->SetLastLength(lastLength);
  if (!out || outSize < 0 || static_cast<size_t>(outSize) < plain.size())
    return static_cast<int>(plain.size());
  if (!plain.empty()) std::memcpy(out, plain.data(), plain.size());
  mBlowfish->SetLastLength(static_cast<int>(plain.size()));
  return 0;
}

TString TCipher::DecryptText(const TString& base64) {
  const int size = Decrypt(base64.CStr(), base64.Length(), nullptr, 0, true);
  // Covers both the error result -1 and an empty plain text, for which the size query returns 0.
  if (size <= 0) return TString();
  std::vector<char> plain(static_cast<size_t>(size));
  if (Decrypt(base64.CStr(), base64.Length(), plain.data(), size, true) != 0) return TString();
  // The plain text need not contain a zero byte, so the search is bounded by its size.
  const size_t length = strnlen(plain.data(), plain.size());
  return TString(plain.data(), static_cast<unsigned>(length));
}
