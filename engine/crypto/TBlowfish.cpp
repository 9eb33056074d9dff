/*
 * Enciphers and deciphers 8-byte blocks with tables that SetKey mixes with the key, so SetKey has
 * to run before data is processed and again for another key. The buffer functions cut their input
 * into blocks, read each as two big-endian words, pass them through the block functions and write
 * them back in place. They also store the result's length for GetLastLength, which is why they are
 * not const.
 */
#include "engine/crypto/TBlowfish.h"

#include <algorithm>
#include <cstring>

#include "engine/crypto/BlowfishTables.h"

namespace {

uint32_t LoadBigEndian(const uint8_t* p) {
  // The casts come before the shifts because a byte is promoted to a signed int, where a shift by
  // 24 could reach the sign bit.
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void StoreBigEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace

TBlowfish::TBlowfish() : mS(std::make_unique<uint32_t[]>(4 * 256)), mP(std::make_unique<uint32_t[]>(18)) {
  std::memcpy(mP.get(), kBlowfishInitialP, sizeof kBlowfishInitialP);
  std::memcpy(mS.get(), kBlowfishInitialS, sizeof kBlowfishInitialS);
}

TBlowfish::~TBlowfish() = default;

uint32_t TBlowfish::F(uint32_t x) const {
  const uint32_t* s = mS.get();
  // Each byte of x picks a word from its own box, at offsets 0, 256, 512 and 768. The additions
  // rely on unsigned wrap-around.
  return ((s[x >> 24] + s[256 + (x >> 16 & 255)]) ^ s[512 + (x >> 8 & 255)]) + s[768 + (x & 255)];
}

void TBlowfish::SetKey(const uint8_t* key, size_t length) {
  // Starting again from the initial tables keeps an earlier key from leaking into the new one. A
  // null or empty key skips the mixing below, but the schedule still runs.
  std::memcpy(mP.get(), kBlowfishInitialP, sizeof kBlowfishInitialP);
  std::memcpy(mS.get(), kBlowfishInitialS, sizeof kBlowfishInitialS);
  if (key && length > 0) {
    size_t k = 0;
    for (int i = 0; i < 18; ++i) {
      uint32_t word = 0;
      for (int b = 0; b < 4; ++b) {
        word = word << 8 | key[k];
        // The key repeats until all 18 words are filled: with 9 bytes, the third word takes bytes
        // 8, 0, 1 and 2.
        k = (k + 1) % length;
      }
      mP[i] ^= word;
    }
  }
  uint32_t left = 0, right = 0;
  for (int i = 0; i < 18; i += 2) {
    // Each call already uses the entries replaced by the calls before it, so neither the order of
    // the loops nor the running left and right may change.
    EncryptBlock(&left, &right);
    mP[i] = left;
    mP[i + 1] = right;
  }
  for (int i = 0; i < 4 * 256; i += 2) {
    EncryptBlock(&left, &right);
    mS[i] = left;
    mS[i + 1] = right;
  }
}

void TBlowfish::EncryptBlock(uint32_t* left, uint32_t* right) const {
  uint32_t l = *left ^ mP[0], r = *right;
  for (int i = 1; i <= 15; i += 2) {
    r ^= F(l) ^ mP[i];
    l ^= F(r) ^ mP[i + 1];
  }
  r ^= mP[17];
  *left = r;
  *right = l;
}

void TBlowfish::DecryptBlock(uint32_t* left, uint32_t* right) const {
  uint32_t l = *left ^ mP[17], r = *right;
  for (int i = 16; i >= 2; i -= 2) {
    r ^= F(l) ^ mP[i];
    l ^= F(r) ^ mP[i - 1];
  }
  r ^= mP[0];
  *left = r;
  *right = l;
}

std::vector<uint8_t> TBlowfish::EncryptPadded(const uint8_t* data, size_t length) {
  if (length > kMaxLength || (!data && length > 0)) {
    mLastLength = 0;
    return {};
  }
  // A length of 13 gets 3 bytes of value 3, and 16 gets 8 bytes of value 8, so there is at least
  // one count byte to read back.
  const size_t pad = 8 - length % 8;
  std::vector<uint8_t> out(length + pad, static_cast<uint8_t>(pad));
  if (length) std::memcpy(out.data(), data, length);
  for (size_t i = 0; i < out.size(); i += 8) {
    uint32_t l = LoadBigEndian(&out[i]), r = LoadBigEndian(&out[i + 4]);
    EncryptBlock(&l, &r);
    StoreBigEndian(&out[i], l);
    StoreBigEndian(&out[i + 4], r);
  }
  mLastLength = static_cast<int>(out.size());
  return out;
}

std::vector<uint8_t> TBlowfish::DecryptUnpadded(const uint8_t* data, size_t length) {
  if (length == 0 || !data || length > kMaxLength) {
    mLastLength = 0;
    return {};
  }
  std::vector<uint8_t> plain((length + 7) / 8 * 8, 0);
  std::memcpy(plain.data(), data, length);
  for (size_t i = 0; i < plain.size(); i += 8) {
    uint32_t l = LoadBigEndian(&plain[i]), r = LoadBigEndian(&plain[i + 4]);
    DecryptBlock(&l, &r);
    StoreBigEndian(&plain[i], l);
    StoreBigEndian(&plain[i + 4], r);
  }
  // The count is read as signed: 0xFF becomes -1, makes kept larger than length and gives an empty
  // result, as does a count beyond length.
  const int pad = static_cast<int8_t>(plain[length - 1]);
  const long kept = static_cast<long>(length) - pad;
  plain.resize(kept < 0 || kept > static_cast<long>(length) ? 0 : static_cast<size_t>(kept));
  mLastLength = static_cast<int>(plain.size());
  return plain;
}
