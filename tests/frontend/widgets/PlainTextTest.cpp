// Outside texts made safe for the markup layout: whole UTF-8 characters only,
// cut at character boundaries, markup characters escaped.
#include <gtest/gtest.h>

#include <string>

#include "game/frontend/widgets/PlainText.h"

namespace {

std::string S(const TString& t) {
  return t.CStr();
}

TEST(PlainText, CutsOnlyAtCharacterBoundaries) {
  const TString name = "Zo\xC3\xAB\xE2\x82\xAC";  // Z o e-diaeresis euro: 7 bytes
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

TEST(PlainText, MarkupOfAnOutsideText) {
  struct Case {
    const char* in;
    int max;
    const char* out;
  } cases[] = {
      {"<b>x</b> \\n", -1, "\\<b\\>x\\</b\\> \\\\n"},
      // A stray lead byte cannot swallow the escape of the "<" after it.
      {"\xC3<a>", -1, "\xEF\xBF\xBD\\<a\\>"},
      // Cut first, then escaped: the escapes never count against the limit.
      {"ab<<", 3, "ab\\<"},
      // A cut lands before a character it would split, also one made whole.
      {"ab\xC3\xA9", 3, "ab"},
      {"ab\xC3", 3, "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(PlainTextMarkup(c.in, c.max)), c.out) << c.in;
}

}  // namespace
