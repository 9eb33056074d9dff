/*
 * Converts bytes to base64 text and back, three bytes against four characters at a time, in
 * buffers the caller provides. The two size functions tell how much to reserve, and the two coding
 * functions return the count really written, which for padded text is smaller than the reserved
 * decoding size.
 */
#include "engine/crypto/Base64.h"

#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The ranges follow the order of kAlphabet, so 'a' gives 26 and '0' gives 52. The '=' sign falls
// through to 0, which lets Base64Decode shift padding like any other character.
uint32_t Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

}  // namespace

size_t Base64EncodedSize(size_t length) {
  return (length + 2) / 3 * 4;
}

size_t Base64DecodedSize(size_t length) {
  return (length + 3) / 4 * 3;
}

size_t Base64Encode(char* output, const void* data, size_t length) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  char* out = output;
  for (size_t i = 0; i < length; i += 3) {
    const size_t left = length - i;
    const uint32_t group = static_cast<uint32_t>(in[i]) << 16 |
                           (left > 1 ? static_cast<uint32_t>(in[i + 1]) << 8 : 0) |
                           (left > 2 ? in[i + 2] : 0);
    *out++ = kAlphabet[group >> 18 & 63];
    *out++ = kAlphabet[group >> 12 & 63];
    *out++ = left > 1 ? kAlphabet[group >> 6 & 63] : '=';
    *out++ = left > 2 ? kAlphabet[group & 63] : '=';
  }
  return static_cast<size_t>(out - output);
}

size_t Base64Decode(void* output, const char* text, size_t length) {
  uint8_t* out = static_cast<uint8_t*>(output);
  size_t written = 0;
  for (size_t i = 0; i < length; i += 4) {
    // A last group cut short is completed with "=".
    char c[4];
    for (size_t k = 0; k < 4; ++k) c[k] = i + k < length ? text[i + k] : '=';
    const uint32_t group = Sextet(c[0]) << 18 | Sextet(c[1]) << 12 | Sextet(c[2]) << 6 | Sextet(c[3]);
    // "TQ==" has two padding signs and gives 3 - 1 - 1 = 1 byte, 77 ('M'); "TWE=" gives 2.
    const size_t bytes = 3 - (c[2] == '=') - (c[3] == '=');
    out[written++] = static_cast<uint8_t>(group >> 16);
    if (bytes > 1) out[written++] = static_cast<uint8_t>(group >> 8);
    if (bytes > 2) out[written++] = static_cast<uint8_t>(group);
  }
  return written;
}
