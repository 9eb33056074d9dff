// Tokens: UTF-16 sources, wide literals, hex literals, escapes, and errors.
#include "ScriptFixture.h"

namespace {

using LexerTest = ScriptTest;

// A UTF-16LE chunk with the byte-order mark, from ASCII text plus one
// replaced character.
std::string Utf16(const std::string& text, char marker = 0, unsigned unit = 0)
{
  std::string out = "\xFF\xFE";
  for (char c : text) {
    unsigned u = c == marker && marker ? unit : static_cast<unsigned char>(c);
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

TEST_F(LexerTest, Utf16SourceGivesWideAndNarrowLiterals)
{
  // x = L"h?llo" with ? replaced by U+00E9.
  EXPECT_EQ(Out(Utf16("x = L\"h#llo\" out(x)", '#', 0xE9)), "w\"h\\xE9llo\"\n");
  // The same statement in an 8-bit Latin-1 file gives the same units.
  EXPECT_EQ(Out("x = L\"h\xE9llo\" out(x)"), "w\"h\\xE9llo\"\n");
  // An 8-bit literal in a UTF-16 file keeps the low byte of each character.
  EXPECT_EQ(Out(Utf16("s = \"#\" out(s == \"\\xE9\")", '#', 0x1E9)), "true\n");
  // Without the mark a UTF-16 text is read as 8-bit and fails.
  std::string noMark = Utf16("x = 1").substr(2);
  EXPECT_EQ(Run(noMark), LUA_ERRSYNTAX);
  EXPECT_NE(error.find("invalid control char"), std::string::npos) << error;
}

TEST_F(LexerTest, NumbersAndEscapes)
{
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
    {"out(0xFFFFFFFF)", "4294967295\n"},
    {"out(0x10, 0xaB)", "16 171\n"},
    {"out(.5, 5., 1e2, 2E-1)", "0.5 5 100 0.2\n"},
    {"out('\\x41', '\\x4142', '\\x', '\\65\\066')", "A A42 x AB\n"},
    {"out(L\"\\x263A\" == L\"\\x263a\", L\"\\65\")", "true w\"A\"\n"},
    {"out('a\\\nb')", "a\nb\n"},
    {"out([[\nline1\nline2]])", "line1\nline2\n"},
    {"out([[a[[b]]c]])", "a[[b]]c\n"},
    {"local a = 8 out(a<<2, a>>2)", "32 2\n"},
    {"L = 1 L = L + 1 out(L)", "2\n"},
    {"#!first line skipped\nout(1)", "1\n"},
    {"--[[ long\ncomment ]] out(2) -- trailing", "2\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Out(c.code), c.expected) << c.code;
  // A wide escape \x takes up to four digits: one unit 0x263A.
  EXPECT_EQ(Out("local w = L\"\\x263A\" out(w)"), "w\"\\x263A\"\n");
}

TEST_F(LexerTest, Errors)
{
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
    {"x = \xFF", "test:1: invalid wide char near `char(255)'"},
    {"x = \x01", "test:1: invalid control char near `char(1)'"},
    {"x = 0x123456789", "test:1: unexpected symbol near `9'"},
    {"x = '\\300'", "test:1: escape sequence too large near `''"},
    {"x = L\"\\300\"", "test:1: escape sequence too large near `\"'"},
    {"x = 'abc\ny'", "test:1: unfinished string near `'abc'"},
    {"x = 'abc", "test:1: unfinished string near `<eof>'"},
    {"x = 1..2", "test:1: ambiguous syntax (decimal point x string concatenation) near `1..'"},
    {"x = 1e", "test:1: malformed number near `1e'"},
    {"x = [[abc", "test:1: unfinished long string near `<eof>'"},
    {"local continue = 1", "test:1: <name> expected near `continue'"},
    {"x = 1\ny = = 2", "test:2: unexpected symbol near `='"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.code), LUA_ERRSYNTAX) << c.code;
    EXPECT_EQ(error, c.message) << c.code;
  }
}

TEST_F(LexerTest, ChunkNamesInMessages)
{
  EXPECT_EQ(Run("x = =", "@scripts/menu.lua"), LUA_ERRSYNTAX);
  EXPECT_EQ(error, "scripts/menu.lua:1: unexpected symbol near `='");
  EXPECT_EQ(Run("x = =", "x = =\nmore"), LUA_ERRSYNTAX);
  EXPECT_EQ(error, "[string \"x = =...\"]:1: unexpected symbol near `='");
}

} // namespace
