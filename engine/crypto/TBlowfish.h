// The Blowfish block cipher (64-bit blocks, 16 rounds, the standard key
// schedule), with ECB enciphering of whole buffers padded to whole blocks.
//
// Padding: n = 8 - (length mod 8) bytes of value n are appended before
// enciphering (a whole block of 8s when the length is a multiple of 8); the last
// byte of a deciphered buffer says how many bytes to drop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TBlowfish {
 public:
  TBlowfish();
  ~TBlowfish();

  void SetKey(const uint8_t* key, size_t length);
  void EncryptBlock(uint32_t* left, uint32_t* right) const;
  void DecryptBlock(uint32_t* left, uint32_t* right) const;

  // Longest input of the two below: the result's length must fit an int.
  // Longer inputs give an empty result.
  static constexpr size_t kMaxLength = 0x7FFFFFF0;

  // Pads and enciphers; the result is length + 1..8 bytes.
  std::vector<uint8_t> EncryptPadded(const uint8_t* data, size_t length);
  // Deciphers and drops the padding. A last byte that is no plausible pad count
  // gives an empty result.
  std::vector<uint8_t> DecryptUnpadded(const uint8_t* data, size_t length);

  // The byte length of the last EncryptPadded or DecryptUnpadded result.
  int GetLastLength() const { return mLastLength; }
  void SetLastLength(int length) { mLastLength = length; }

 private:
  uint32_t F(uint32_t x) const;

  std::unique_ptr<uint32_t[]> mS;  // four S-boxes of 256 words, one after the other
  std::unique_ptr<uint32_t[]> mP;  // 18 words
  int mLastLength = 0;
};
