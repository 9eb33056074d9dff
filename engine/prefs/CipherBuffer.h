// Whole-buffer enciphering with the engine cipher, for the user files that the
// preference and high-score stores write.
#pragma once

#include <string>

#include "engine/crypto/TCipher.h"

// Enciphers (and pads) `size` bytes; the result's length is a multiple of 8.
inline std::string EncipherBytes(TCipher& cipher, const void* data, int size) {
  const int needed = cipher.Encrypt(data, size, nullptr, 0, false);
  std::string out(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
  if (needed <= 0 || cipher.Encrypt(data, size, out.data(), needed, false) != 0) return std::string();
  out.resize(static_cast<size_t>(cipher.GetLastLength()));
  return out;
}

// Deciphers `size` bytes and strips the padding; empty when nothing remains.
inline std::string DecipherBytes(TCipher& cipher, const void* data, int size) {
  if (size <= 0) return std::string();
  const int needed = cipher.Decrypt(data, size, nullptr, 0, false);
  if (needed <= 0) return std::string();
  std::string out(static_cast<size_t>(needed), '\0');
  if (cipher.Decrypt(data, size, out.data(), needed, false) != 0) return std::string();
  out.resize(static_cast<size_t>(cipher.GetLastLength()));
  return out;
}
