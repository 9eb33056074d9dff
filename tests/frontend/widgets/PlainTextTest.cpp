// Outside texts made safe for the markup layout: whole UTF-8 characters only,
// cut at character boundaries, "<" and "\" escaped.
#include <gtest/gtest.h>

#include <string>

#include "game/frontend/widgets/PlainText.h"

namespace {

std::string S(const TString& t) {
  return t.CStr();
}

TEST(PlainText, BytesThatBeginNoWholeCharacterBecomeQuestionMarks) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"\x7F", "\x7F"},
      {"\xC2\x80|\xDF\xBF", "\xC2\x80|\xDF\xBF"},                  // two bytes, smallest and largest
      {"\xE0\xA0\x80|\xEF\xBF\xBF", "\xE0\xA0\x80|\xEF\xBF\xBF"},  // three bytes
      {"\xF0\x90\x80\x80|\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80|\xF4\x8F\xBF\xBF"},  // four bytes
      {"\x80", "?"},                                                               // a lone continuation byte
      {"\xC0\x80", "??"},                                                          // overlong two-byte NUL
      {"\xC1\xBF", "??"},                                                          // overlong
      {"\xE0\x9F\xBF", "???"},                                                     // overlong three bytes
      {"\xF0\x8F\xBF\xBF", "????"},                                                // overlong four bytes
      {"\xED\xA0\x80", "???"},                                                     // a surrogate
      {"\xF4\x90\x80\x80", "????"},                                                // above U+10FFFF
      {"\xF5\x80\x80\x80", "????"},                                                // no such lead byte
      {"\xC3", "?"},                                                               // cut at the end
      {"\xE2\x82<",
       "?"
       "?<"},  // cut before a markup character
      {"a\xC3\xA9z", "a\xC3\xA9z"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(MakeValidUtf8(c.in)), c.out) << c.in;
}

TEST(PlainText, CutsOnlyAtCharacterBoundaries) {
  const TString name = "Zo\xC3\xAB\xE2\x82\xAC";  // Z o ë €: 7 bytes
  struct Case {
    int max;
    const char* out;
  } cases[] = {{-1, "Zo\xC3\xAB\xE2\x82\xAC"},
               {0, ""},
               {2, "Zo"},
               {3, "Zo"},
               {4, "Zo\xC3\xAB"},
               {6, "Zo\xC3\xAB"},
               {7, "Zo\xC3\xAB\xE2\x82\xAC"},
               {50, "Zo\xC3\xAB\xE2\x82\xAC"}};
  for (const Case& c : cases) EXPECT_EQ(S(CutUtf8(name, c.max)), c.out) << c.max;
}

TEST(PlainText, EscapesTheMarkupCharacters) {
  EXPECT_EQ(S(EscapeMarkup("<b>x</b> \\n >")), "\\<b>x\\</b> \\\\n >");
  EXPECT_EQ(S(PlainTextMarkup("\xC3<a>", -1)), "?\\<a>");
  // Cut first, then escaped: the escape never counts against the limit.
  EXPECT_EQ(S(PlainTextMarkup("ab<<", 3)), "ab\\<");
}

}  // namespace
