/*
 * Checks the script text helpers byte for byte: expanding escapes, writing quoted forms, packing
 * numbers into binary fields and truncating doubles to integers. The first three tests compare
 * whole output strings, and Bytes spells out expected values that hold zero or non-ASCII bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "script/aux/NumberCast.h"
#include "script/lib/TextCodec.h"

namespace {

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

TEST(TextCodec, ExpandEscapes) {
  struct Case {
    std::string in;
    bool wide;
    std::string want;
  };
  // Number escapes are decimal and take at most three digits, so "\1234" gives byte 123 and then
  // '4'. Narrow output keeps the low byte of 300, which is 44; wide output stores 300 as 44, 1,
  // low byte first.
  const Case cases[] = {
      {"a\\tb", false, "a\tb"},
      {"\\65x", false, "Ax"},
      {"\\x41\\x263A", true, Bytes({0x41, 0, 0x3A, 0x26})},
      {"\\x263A", false, Bytes({0x26, '3', 'A'})},  // two digits at most in 8-bit output
      {"\\xg", false, "xg"},
      {"\\300", false, Bytes({300 & 0xFF})},
      {"\\1234", false, Bytes({123, '4'})},
      {"\\300", true, Bytes({300 & 0xFF, 1})},
      {"\\q\\\\\\\"", false, "q\\\""},
      {"\\a\\b\\f\\n\\r\\t\\v", false, "\a\b\f\n\r\t\v"},
      {"n\\n", true, Bytes({'n', 0, 10, 0})},
      {"end\\", false, "end\\"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(script::ExpandEscapes(c.in.data(), c.in.size(), c.wide), c.want) << c.in;
}

TEST(TextCodec, QuotedForms) {
  std::string out;
  const std::string narrow("a\"b\\\n\x01\xe9", 7);
  script::AppendQuoted(out, narrow.data(), narrow.size());
  EXPECT_EQ(out, "\"a\\\"b\\\\\\n\\x01\\xe9\"");

  out.clear();
  // 0x7F comes out as a four-digit hex escape here, where narrow text uses two digits.
  const uint16_t wide[] = {'a', '"', 'b', 0x263A, 9, 0x7F};
  script::AppendQuotedWide(out, wide, 6);
  EXPECT_EQ(out, "L\"a\\\"b\\x263a\\t\\x007f\"");
}

TEST(TextCodec, BinaryFields) {
  struct Case {
    char letter;
    double value;
    std::string want;
  };
  // 4294967297 is 2^32 + 1, so 'd' keeps the low 32 bits, 1. The 'f' case of 1e300 gives the bytes
  // of float infinity, and the unknown letter 'q' appends nothing.
  const Case cases[] = {
      {'w', 258, Bytes({2, 1})},
      {'w', 1e10, Bytes({0, 0})},  // outside 32 bits gives 0
      {'d', -1, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {'d', 4294967297.0, Bytes({1, 0, 0, 0})},
      {'b', -1.9, Bytes({0xFF})},
      {'F', 1, Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
      {'f', 1, Bytes({0, 0, 0x80, 0x3F})},
      {'f', 1e300, Bytes({0, 0, 0x80, 0x7F})},
      {'q', 1, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    script::AppendBinaryField(out, c.letter, c.value);
    EXPECT_EQ(out, c.want) << c.letter << " " << c.value;
  }
}

TEST(TextCodec, Truncation) {
  EXPECT_EQ(script::TruncateToInt64(-2.7), -2);
  EXPECT_EQ(script::TruncateToInt64(NAN), 0);
  EXPECT_EQ(script::TruncateToInt64(1e30), 0);  // out of range gives 0, never a saturated count
  EXPECT_EQ(script::TruncateToInt64(-9223372036854775808.0), 0);
  // The fraction is dropped before the range is judged, so 2147483647.5 still fits while
  // 2147483648.0 does not.
  EXPECT_EQ(script::TruncateToInt32OrZero(2147483647.5), 2147483647);
  EXPECT_EQ(script::TruncateToInt32OrZero(2147483648.0), 0);
  EXPECT_EQ(script::TruncateToInt32OrZero(-2147483648.9), INT32_MIN);
}

}  // namespace
