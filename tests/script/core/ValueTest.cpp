// Values: number/text conversions, the hash, size hints, wide strings.
#include "ScriptFixture.h"

#include "script/core/Object.h"
#include "script/core/Strings.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {


TEST(ScriptValues, NumberToText)
{
  // The text carries 14 significant digits: 2^53, 9007199254740992, rounds to 9.0071992547410e+15
  // and then loses its trailing zero.
  struct {
    double n;
    const char* text;
  } cases[] = {{0.1, "0.1"}, {3, "3"}, {-0.5, "-0.5"}, {9007199254740992.0, "9.007199254741e+15"}, {1e100, "1e+100"}};
  for (const auto& c : cases) {
    char buff[32];
    script::luaO_number2str(c.n, buff);
    EXPECT_STREQ(buff, c.text);
  }
}

TEST(ScriptValues, TextToNumber)
{
  // Spaces around the number are skipped, but text left over after it fails the conversion, as in
  // "1 2" and "1,5".
  struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
    {"10", true, 10},       {"  -2.5e1  ", true, -25}, {".5", true, 0.5},  {"5.", true, 5},
    {"0x10", false, 0},     {"inf", false, 0},         {"nan", false, 0},  {"1,5", false, 0},
    {"", false, 0},         {"1e", false, 0},          {"- 1", false, 0},  {"1 2", false, 0},
  };
  for (const auto& c : cases) {
    // -1 is no expected value in the table, so a success that stores nothing is caught.
    lua_Number n = -1;
    EXPECT_EQ(script::luaO_str2d(c.text, std::strlen(c.text), &n), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(n, c.value) << c.text;
    }
  }
}

// The wide conversion has its own rules: it takes hexadecimal (0x1.8p1 is 1.5 * 2 = 3) and a
// trailing space, refuses a leading one, and reads "-" and "e5" as zero.
TEST(ScriptValues, WideTextToNumber)
{
  struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
    {"0x10", true, 16}, {"0X10", true, 16}, {"1e2", true, 100},  {" 1", false, 0}, {"1 ", true, 1},
    {"0x1p3", false, 0}, {"0x1.8p1", true, 3}, {"", false, 0},   {"-", true, -0.0}, {"e5", true, 0},
    {"-0x10", false, 0}, {"2.5E-1", true, 0.25},
  };
  for (const auto& c : cases) {
    std::vector<lua_WChar> w(c.text, c.text + std::strlen(c.text));
    lua_Number n = -1;
    EXPECT_EQ(script::luaO_wstr2d(w.data(), w.size(), &n), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(n, c.value) << c.text;
    }
  }
}

TEST(ScriptValues, DoubleToIntegerIsDefinedEverywhere)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // C++ leaves the plain cast of NaN or an out-of-range double undefined, so these inputs need a
  // fixed result, 0.
  EXPECT_EQ(script::luaO_toint64(nan), 0);
  EXPECT_EQ(script::luaO_toint64(1e300), 0);
  EXPECT_EQ(script::luaO_toint64(-1e300), 0);
  EXPECT_EQ(script::luaO_toint64(-2.9), -2);
  // Negative values wrap modulo 2^32, so -1 becomes 2^32 - 1.
  EXPECT_EQ(script::luaO_touint32(-1), 0xFFFFFFFFu);
  EXPECT_EQ(script::luaO_touint32(4294967295.0), 0xFFFFFFFFu);
  EXPECT_EQ(script::luaO_toint(nan), 0);
}

TEST(ScriptValues, HashSamplesFromTheEnd)
{
  // For 100 units the step is 4: only units 100, 96, ..., 4 (from 1) count.
  std::vector<lua_WChar> a(100, 'a');
  std::vector<lua_WChar> b = a;
  b[0] = 'z';  // unit 1: not sampled
  b[98] = 'z'; // unit 99: not sampled
  EXPECT_EQ(script::luaS_hash(a.data(), a.size()), script::luaS_hash(b.data(), b.size()));
  // Index 95 is unit 96, one step of 4 below 100. The two earlier edits stay in b, so this one
  // alone makes the hashes differ.
  b[95] = 'z'; // unit 96: sampled
  EXPECT_NE(script::luaS_hash(a.data(), a.size()), script::luaS_hash(b.data(), b.size()));
}

TEST(ScriptValues, SizeHintEncoding)
{
  // The low three bits hold a value and the bits above them a shift. 100 is halved, rounding up,
  // through 50, 25 and 13 to 7 in four steps, giving 4 * 8 + 7 = 39, which decodes to 7 << 4 =
  // 112.
  EXPECT_EQ(script::luaO_encodehint(100), 39);
  EXPECT_EQ(script::luaO_decodehint(39), 112);
  EXPECT_EQ(script::luaO_encodehint(7), 7);
  EXPECT_EQ(script::luaO_encodehint(2147483647), 236); // rounding up the largest int must not overflow
  EXPECT_EQ(script::luaO_log2(0), -1);
  EXPECT_EQ(script::luaO_log2(16), 4);
  EXPECT_GT(script::luaO_decodehint(511), 1 << 24); // saturates instead of shifting past the int
}

TEST(ScriptValues, ChunkIds)
{
  char out[LUA_IDSIZE];
  script::luaO_chunkid(out, "=stdin", LUA_IDSIZE);
  EXPECT_STREQ(out, "stdin");
  script::luaO_chunkid(out, "@file.lua", LUA_IDSIZE);
  EXPECT_STREQ(out, "file.lua");
  std::string longName = "@" + std::string(100, 'd') + "/end.lua";
  script::luaO_chunkid(out, longName.c_str(), LUA_IDSIZE);
  // A long file name keeps its end: the last 72 characters are 64 of the d's and "/end.lua".
  EXPECT_EQ(std::string(out), "..." + longName.substr(longName.size() - 72));
  script::luaO_chunkid(out, "x = 1\ny = 2", LUA_IDSIZE);
  EXPECT_STREQ(out, "[string \"x = 1...\"]");
}

using WideStringTest = ScriptTest;

TEST_F(WideStringTest, WideAndNarrowStringsAreDistinct)
{
  EXPECT_EQ(Out("out(L\"a\" == 'a', L\"ab\" == L\"a\" .. L\"b\", type(L\"x\"))"), "false true wstring\n");
  // Wide operands convert by the wide rules, so L"0x10" counts as 16.
  EXPECT_EQ(Out("out(L\"2\" + 1, L\"0x10\" * 1)"), "3 16\n");
}

} // namespace
