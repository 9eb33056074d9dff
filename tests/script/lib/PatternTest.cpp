/*
 * Runs the pattern matcher over small subject and pattern pairs and compares the outcome as text.
 * Find tries a PatternMatcher at successive start positions and renders the span and captures;
 * ErrorOf wraps Find and turns a thrown PatternError into its message. The table tests go through
 * these two helpers, while the capture and plain-search tests call PatternMatcher directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/lib/Pattern.h"

using script::PatternError;
using script::PatternMatcher;

namespace {

// Unanchored search as `find` does it: the first start position that
// matches, rendered as "start-end" (1-based, inclusive) plus the captures,
// or "nil".
std::string Find(const std::string& s, const std::string& p) {
  PatternMatcher m(s.data(), s.size(), p.data(), p.size());
  // Only the first caret is an anchor and is skipped before matching, so "^^x" still finds the
  // literal "^x" at 1-2.
  const bool anchor = !p.empty() && p[0] == '^';
  const char* pat = p.data() + (anchor ? 1 : 0);
  const char* s1 = s.data();
  do {
    // Match returns the position just past the last matched byte, which as an offset equals the
    // 1-based inclusive end. An empty match at the start therefore reads "1-0".
    if (const char* e = m.Match(s1, pat)) {
      std::string out = std::to_string(s1 - s.data() + 1) + "-" + std::to_string(e - s.data());
      for (int i = 0; i < m.Level(); ++i) {
        const auto& c = m.CaptureAt(i);
        out += " ";
        // A position capture holds a marker instead of a length, so it has to be told apart before
        // len is used as a byte count.
        if (c.len == PatternMatcher::kPosition) {
          out += '@';
          out += std::to_string(c.init - s.data() + 1);
        } else {
          out += '[';
          out.append(c.init, static_cast<size_t>(c.len));
          out += ']';
        }
      }
      return out;
    }
  } while (s1++ < s.data() + s.size() && !anchor);
  return "nil";
}

std::string ErrorOf(const std::string& s, const std::string& p) {
  try {
    Find(s, p);
  } catch (const PatternError& e) {
    return e.what();
  }
  return "";
}

TEST(Pattern, MatchesLikeTheLanguage) {
  struct Case {
    // A std::string with an explicit length keeps the zero byte that the "%z" case looks for.
    std::string s;
    const char* p;
    const char* want;
  };
  const Case cases[] = {
      {"hello world", "o w", "5-7"},
      {"hello", "l+", "3-4"},
      {"hello", "l*", "1-0"},
      {"hello", "x*$", "6-5"},
      {"aaab", "a-b", "1-4"},
      {"aaab", "^a-$", "nil"},
      {"  key = value  ", "(%w+)%s*=%s*(%w+)", "3-13 [key] [value]"},
      {"abc", "()b()", "2-2 @2 @3"},
      {"f(a(b)c)d", "%b()", "2-8"},
      {"THE (quick) fox", "%f[%a]%a+", "1-3"},
      {"the quick", "%f[%l]q%a*", "5-9"},
      {"x = 'a' .. \"b\"", "([\"'])(.-)%1", "5-7 ['] [a]"},
      {"a]b", "[]]", "2-2"},
      {"a-b", "[a%-]+", "1-2"},
      {"0x1F", "%x+$", "3-4"},
      {"abc", "[^%a]", "nil"},
      {std::string("a\0b", 3), "%z", "2-2"},
      {"ab12", "[%d]+", "3-4"},
      {"k9", "[a-z][0-9]?", "1-2"},
      {"^x", "^^x", "1-2"},
      {"a$b", "$b", "2-3"},
      {"", "", "1-0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.s, c.p), c.want) << c.s << " / " << c.p;
}

TEST(Pattern, MalformedPatternsRaise) {
  struct Case {
    const char* p;
    const char* error;
  };
  const Case cases[] = {
      {"a%", "malformed pattern (ends with `%')"}, {"[a-", "malformed pattern (missing `]')"},
      {"%f", "missing `[' after `%f' in pattern"}, {"%b", "unbalanced pattern"},
      {"a)", "invalid pattern capture"},           {"(a)%2", "invalid capture index"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf("aaaa", c.p), c.error) << c.p;

  // Each "()" matches nothing, so the four-byte subject cannot run out before the captures do.
  std::string many;
  for (int i = 0; i < 33; ++i) many += "()";
  EXPECT_EQ(ErrorOf("aaaa", many), "too many captures");
}

TEST(Pattern, LongPatternsHitTheDepthLimitInsteadOfTheStack) {
  std::string pat;
  for (int i = 0; i < 5000; ++i) pat += "a?";
  const std::string subject(5000, 'a');
  EXPECT_EQ(ErrorOf(subject, pat), "pattern too complex");
  // Plain items advance without recursion, so a long literal still matches.
  EXPECT_EQ(Find(subject, subject), "1-5000");
}

TEST(Pattern, CapturesAreCheckedBeforeTheyArePushed) {
  const std::string s = "ab";
  const std::string p = "(a";
  PatternMatcher m(s.data(), s.size(), p.data(), p.size());
  // The match succeeds although the capture was never closed; the error comes only when the
  // capture is asked for.
  ASSERT_NE(m.Match(s.data(), p.data()), nullptr);
  EXPECT_THROW(m.CheckCaptureForPush(0), PatternError);  // still open
  EXPECT_THROW(m.CheckCaptureForPush(1), PatternError);  // no such capture
}

TEST(Pattern, PlainSearch) {
  EXPECT_TRUE(PatternMatcher::IsPlain("abc def", 7));
  EXPECT_FALSE(PatternMatcher::IsPlain("a.c", 3));
  EXPECT_TRUE(PatternMatcher::IsPlain("ab\0.", 4));  // stops at the zero byte
  const std::string hay = "one two two";
  // The offset here is 0-based, unlike the positions Find renders.
  EXPECT_EQ(PatternMatcher::FindPlain(hay.data(), hay.size(), "two", 3) - hay.data(), 4);
  EXPECT_EQ(PatternMatcher::FindPlain(hay.data(), hay.size(), "three", 5), nullptr);
  EXPECT_EQ(PatternMatcher::FindPlain(hay.data(), hay.size(), "", 0), hay.data());
}

}  // namespace
