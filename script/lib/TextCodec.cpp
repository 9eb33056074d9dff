/*
 * Turns escaped text into raw bytes, and strings or numbers into quoted text or fixed-size binary
 * fields. ExpandEscapes returns a new string, while the quoting and field functions append to the
 * caller's `out` and keep what it already holds. The two quoted forms share one template and
 * differ in unit type, hex format and the L prefix. Binary fields are first reduced to an unsigned
 * integer and then written byte by byte. Nothing is remembered between calls.
 */
#include "script/lib/TextCodec.h"

#include "script/aux/NumberCast.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace script {

namespace {

// Returns -1 for anything but a hex digit, which ExpandEscapes uses as its stop test before
// consuming a character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int LetterEscape(char c) {
  switch (c) {
    case 'a':
      return 7;
    case 'b':
      return 8;
    case 'f':
      return 12;
    case 'n':
      return 10;
    case 'r':
      return 13;
    case 't':
      return 9;
    case 'v':
      return 11;
    default:
      return -1;
  }
}

// The letter of a C escape for the control codes 7 to 13, or 0.
char ControlLetter(unsigned c) {
  static const char kLetters[] = "abtnvfr";
  return (c >= 7 && c <= 13) ? kLetters[c - 7] : 0;
}

// Higher bits are dropped: 300 is stored as the byte 44 in narrow mode, and as 44 then 1 in wide
// mode.
void PutChar(std::string& out, unsigned value, bool wide) {
  out.push_back(static_cast<char>(value & 0xFF));
  if (wide) out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Shifting makes the byte order independent of the host: 0x01020304 is written as 04 03 02 01. T
// must be unsigned.
template <typename T>
void AppendLittleEndian(std::string& out, T bits) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

}  // namespace

std::string ExpandEscapes(const char* s, size_t len, bool wide) {
  std::string out;
  out.reserve(wide ? len * 2 : len);
  const char* end = s + len;
  while (s < end) {
    const char c = *s++;
    // A backslash with nothing after it is kept as an ordinary character.
    if (c != '\\' || s == end) {
      PutChar(out, static_cast<unsigned char>(c), wide);
      continue;
    }
    const char e = *s++;
    if (const int letter = LetterEscape(e); letter >= 0) {
      PutChar(out, static_cast<unsigned>(letter), wide);
    } else if (e == 'x') {
      const int maxDigits = wide ? 4 : 2;
      unsigned value = 0;
      int digits = 0;
      while (digits < maxDigits && s < end && HexValue(*s) >= 0) {
        value = value * 16 + static_cast<unsigned>(HexValue(*s++));
        digits++;
      }
      // "\x" without a hex digit gives the letter x. Digits past the limit stay text: in narrow
      // mode "\x4142" gives 'A' followed by "42".
      PutChar(out, digits ? value : 'x', wide);
    } else if (std::isdigit(static_cast<unsigned char>(e))) {
      unsigned value = static_cast<unsigned>(e - '0');
      for (int i = 1; i < 3 && s < end && std::isdigit(static_cast<unsigned char>(*s)); ++i)
        value = value * 10 + static_cast<unsigned>(*s++ - '0');
      PutChar(out, value, wide);
    } else {
      // Any other escaped character stands for itself, which covers the quote, the backslash and a
      // line break.
      PutChar(out, static_cast<unsigned char>(e), wide);
    }
  }
  return out;
}

namespace {

// The body of both quoted forms: units of 256 or more, and those the C
// library does not class printable, are written with `hexFormat`.
template <typename Unit>
void AppendQuotedUnits(std::string& out, const Unit* s, size_t len, const char* hexFormat) {
  out.push_back('"');
  for (size_t i = 0; i < len; ++i) {
    // Without the unsigned step a negative char would be sign-extended into a huge value and
    // written as a long hex number.
    const unsigned u = static_cast<unsigned>(static_cast<std::make_unsigned_t<Unit>>(s[i]));
    if (const char letter = ControlLetter(u)) {
      out.push_back('\\');
      out.push_back(letter);
    } else if (u == '"' || u == '\\') {
      out.push_back('\\');
      // The range test must come first, because isprint is defined only for unsigned char values
      // and EOF.
      out.push_back(static_cast<char>(u));
    } else if (u >= 256 || !std::isprint(static_cast<int>(u))) {
      char buf[8];
      std::snprintf(buf, sizeof buf, hexFormat, u);
      out += buf;
    } else {
      out.push_back(static_cast<char>(u));
    }
  }
  out.push_back('"');
}

}  // namespace

void AppendQuoted(std::string& out, const char* s, size_t len) {
  AppendQuotedUnits(out, s, len, "\\x%02x");
}

void AppendQuotedWide(std::string& out, const uint16_t* s, size_t len) {
  out.push_back('L');
  AppendQuotedUnits(out, s, len, "\\x%04x");
}

uint32_t SingleBits(double value) {
  // A finite value beyond the float range becomes an infinity of its sign: 1e39 gives the bits
  // 0x7F800000. Infinities and NaN take the plain conversion.
  const float f = (std::isfinite(value) && std::fabs(value) > FLT_MAX)
                      ? std::copysign(HUGE_VALF, static_cast<float>(value > 0 ? 1 : -1))
                      : static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

void AppendBinaryField(std::string& out, char letter, double value) {
  switch (letter) {
    case 'F': {
      uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      AppendLittleEndian(out, bits);
      break;
    }
    case 'f':
      AppendLittleEndian(out, SingleBits(value));
      break;
    case 'b':
      // Integer fields keep the low bits, so 300 is stored as 44 and -1 as 0xFF.
      out.push_back(static_cast<char>(static_cast<uint64_t>(TruncateToInt64(value)) & 0xFF));
      break;
    case 'd':
      AppendLittleEndian(out, static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64(value))));
      break;
    case 'w':
      AppendLittleEndian(out, static_cast<uint16_t>(static_cast<uint32_t>(TruncateToInt32OrZero(value))));
      break;
    default:
      break;
  }
}

}  // namespace script
