// The engine's text cipher: Blowfish in ECB mode with block padding, optionally
// followed by base64. It keeps stored files from casual reading and editing.
//
// The key text is completed or cut to 12 characters with the fallback key, its
// last three characters are replaced by the key suffix, and the 12 characters
// are base64-decoded into the 9 key bytes. The fallback key and the suffix are
// settings of the engine (SetCipherKeyDefaults), the same for every file.
#pragma once

#include <memory>

#include "engine/core/TString.h"
#include "engine/crypto/TBlowfish.h"

inline constexpr char kDefaultCipherFallbackKey[] = "Vt7qLm2XoRk9";  // 12 base64 characters
inline constexpr char kDefaultCipherKeySuffix[] = "Q4Z";             // 3 upper-case letters or digits

// Replaces the fallback key and the suffix. Values of the wrong form (12 base64
// characters; 3 upper-case letters or digits) are refused with a logged line.
bool SetCipherKeyDefaults(const TString& fallbackKey, const TString& suffix);
TString GetCipherFallbackKey();
TString GetCipherKeySuffix();

class TCipher {
 public:
  TCipher();
  ~TCipher();

  void SetKey(const TString& keyText);
  void Clear();

  // Pads, enciphers and, with `encode`, base64-encodes with a terminating zero.
  // Returns 0 on success, else the output size needed (-1 as for Encrypt).(when `out` is null or
  // `outSize` too small). Without a key (or with a negative length) nothing is
  // written and the result is -1.
  int Encrypt(const void* data, int length, void* out, int outSize, bool encode);
  // Deciphers (after base64-decoding when `decode`) and drops the padding.
  // Returns 0 on success, else the output size needed (-1 as for Encrypt).
  int Decrypt(const void* data, int length, void* out, int outSize, bool decode);
  // The bytes written by the last successful Encrypt or Decrypt.
  int GetLastLength() const;
  // Deciphers a base64 text and returns it up to its first zero byte.
  TString DecryptText(const TString& base64);

 private:
  std::unique_ptr<TBlowfish> mBlowfish;
};
