/*
 * Pins down a reference-counted string whose copies share one block until one of them is changed.
 * Reading methods leave the block alone, while writing ones first give the string a block of its
 * own if it is shared, then edit in place or grow. Many tests also check Capacity(), because the
 * growth rules differ between construction, joining, appending and WriteAt. Find, FindChar and
 * Replace share the same flags and start position, so their tables read alike.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/TString.h"

namespace {

TEST(TString, CopiesShareAndWritersUnshare) {
  TString a("Hello");
  TString b = a;
  EXPECT_EQ(a.RefCount(), 2);
  // Equal pointers, not just equal text, show that the copy took no block of its own.
  EXPECT_EQ(a.CStr(), b.CStr());
  b.ToLower();
  EXPECT_STREQ(a.CStr(), "Hello");
  EXPECT_STREQ(b.CStr(), "hello");
  EXPECT_EQ(a.RefCount(), 1);
  EXPECT_EQ(b.RefCount(), 1);

  TString c = a;
  c += TString("!");
  EXPECT_STREQ(a.CStr(), "Hello");
  EXPECT_STREQ(c.CStr(), "Hello!");
  TString d = a;
  d.Replace("l", "L", TString::kAll);
  d.Erase(0, 1);
  EXPECT_STREQ(a.CStr(), "Hello");
  EXPECT_STREQ(d.CStr(), "eLLo");
  EXPECT_EQ(a.RefCount(), 1);
}

TEST(TString, EmptyFormsAgree) {
  // The three forms read alike but differ in storage: the default one holds no block, the one made
  // from "" has room for the terminator alone, and the one made from null gets the 16-byte
  // minimum.
  TString none, blank(""), nullText(static_cast<const char*>(nullptr));
  for (const TString* s : {&none, &blank, &nullText}) {
    EXPECT_EQ(s->Length(), 0);
    EXPECT_STREQ(s->CStr(), "");
    EXPECT_EQ((*s)[0], '\0');
    EXPECT_EQ(s->ToInt(), 0);
  }
  EXPECT_TRUE(none == blank);
  EXPECT_EQ(none.Compare(nullText), 0);
  EXPECT_EQ(none.Capacity(), 0);
  EXPECT_EQ(blank.Capacity(), 1);
  EXPECT_EQ(nullText.Capacity(), 16);
  EXPECT_LT(none.Compare("a"), 0);
}

TEST(TString, CompareIsByteWiseUnsigned) {
  EXPECT_EQ(TString("abc").Compare("abd"), -1);
  EXPECT_EQ(TString("abd").Compare("abc"), 1);
  EXPECT_EQ(TString("ab").Compare("abc"), -1);
  // Where char is signed, 0xE9 would be negative and sort before "z"; compared as unsigned it is
  // 233 against 122. Map order depends on this staying the same everywhere.
  EXPECT_EQ(TString("\xE9").Compare("z"), 1);  // high bytes sort after ASCII
  std::map<TString, int> byName{{"b", 2}, {"a", 1}, {"", 0}};
  EXPECT_EQ(byName.begin()->second, 0);
  EXPECT_EQ(byName.at("b"), 2);
}

TEST(TString, CapacityRules) {
  // Text without a length gets exactly its size plus the terminator, 3 + 1 = 4. A given length or
  // a join has a minimum of 16 and is exact above that: 20 + 1 = 21, and 30 + 1 + 1 = 32.
  EXPECT_EQ(TString("abc").Capacity(), 4);
  EXPECT_EQ(TString("abcdefgh", 3).Capacity(), 16);
  EXPECT_EQ(TString(std::string(20, 'x').c_str(), 20).Capacity(), 21);
  EXPECT_EQ((TString("abc") + TString("de")).Capacity(), 16);
  std::string big(30, 'y');
  EXPECT_EQ((TString(big.c_str()) + TString("z")).Capacity(), 32);
  EXPECT_EQ((TString(big.c_str()) + 'z').Capacity(), 32);
  EXPECT_STREQ((TString("ab") + 'c').CStr(), "abc");
  TString r("abc");
  r.Reserve(100);
  EXPECT_EQ(r.Capacity(), 100);
  EXPECT_STREQ(r.CStr(), "abc");
}

TEST(TString, AppendGrowsExactly) {
  TString s(std::string(20, 'a').c_str());
  s += TString("bcd");
  EXPECT_EQ(s.Capacity(), 24);
  EXPECT_EQ(s.Length(), 23);
  s += s;  // appending itself reads the old text, not freed memory
  EXPECT_EQ(s.Length(), 46);
  // The match crosses the seam: "bcd" ends the old text at 20 to 22 and the "a" at 23 begins the
  // appended copy.
  EXPECT_EQ(s.Find("bcda"), 20);
  TString none;
  // Even appending nothing to a string without a block allocates the minimum one.
  none += TString();
  EXPECT_EQ(none.Capacity(), 16);
}

TEST(TString, FindChar) {
  // The dots sit at 1 and 3. Searching backwards, a start of 0 means from the end, and another
  // start is the last index looked at, so 2 finds the dot at 1. A start equal to the length finds
  // nothing in either direction.
  const TString s("a.b.c");
  struct Case {
    char c;
    unsigned flags, start;
    int want;
  } cases[] = {{'.', 0, 0, 1},
               {'.', 0, 2, 3},
               {'.', TString::kBackwards, 0, 3},
               {'.', TString::kBackwards, 2, 1},
               {'B', 0, 0, -1},
               {'B', TString::kNoCase, 0, 2},
               {'.', 0, 5, -1},
               {'.', TString::kBackwards, 5, -1},
               {'x', 0, 0, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(s.FindChar(c.c, c.flags, c.start), c.want)
        << c.c << " flags " << c.flags << " start " << c.start;
  EXPECT_EQ(TString().FindChar('a'), -1);
}

TEST(TString, Find) {
  // "bc" sits at 1 and 4. Backwards, a start of 2 finds 1, but a start of 5 gives -1: two
  // characters from there would pass the end at 6, and the search does not step back to 4. An
  // empty needle matches at the start, or at the length when searching backwards from the end.
  const TString s("abcabc");
  struct Case {
    const char* sub;
    unsigned flags, start;
    int want;
  } cases[] = {{"bc", 0, 0, 1},
               {"bc", 0, 2, 4},
               {"bc", TString::kBackwards, 0, 4},
               {"bc", TString::kBackwards, 2, 1},
               {"BC", TString::kNoCase, 0, 1},
               {"BC", 0, 0, -1},
               {"", 0, 6, -1},
               {"bc", 0, 6, -1},
               {"", 0, 0, 0},
               {"", TString::kBackwards, 0, 6},
               {"abcabcd", 0, 0, -1},
               {"abcabcd", TString::kBackwards, 0, -1},
               {"c", 0, 5, 5},
               {"bc", TString::kBackwards, 5, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(s.Find(c.sub, c.flags, c.start), c.want)
        << c.sub << " flags " << c.flags << " start " << c.start;
  // Empty text has no valid start position, so even an empty needle is not found, unlike in
  // "abcabc".
  EXPECT_EQ(TString().Find(""), -1);
}

TEST(TString, Mid) {
  const TString s("abcdef");
  EXPECT_STREQ(s.Mid(2, -1).CStr(), "cdef");
  EXPECT_STREQ(s.Mid(2).CStr(), "cdef");
  EXPECT_STREQ(TString("abc").Mid(10, 3).CStr(), "");
  EXPECT_STREQ(TString("abc").Mid(1, 100).CStr(), "bc");
  EXPECT_STREQ(s.Mid(0, 0).CStr(), "");
  EXPECT_STREQ(s.Mid(1, 2).CStr(), "bc");
  EXPECT_STREQ(s.Mid(1, -5).CStr(), "");  // a negative count other than -1 gives nothing
  EXPECT_EQ(s.Mid(1, 2).Capacity(), 16);
  EXPECT_STREQ(TString().Mid(0).CStr(), "");
  // Adding position and count would overflow an int here, so the count must be limited to the two
  // characters left before any sum is made.
  EXPECT_STREQ(s.Mid(4, 0x7FFFFFFF).CStr(), "ef");  // a huge count allocates only what is left
}

TEST(TString, Replace) {
  struct Case {
    const char* text;
    const char* find;
    const char* with;
    unsigned flags, start;
    const char* want;
  };
  // Without kAll only one match is replaced, the first from the start or, with kBackwards, the
  // last. In "abab" with start 1 the match at 0 is passed over and the one at 2 replaced, giving
  // "abx".
  const Case cases[] = {
      {"c:\\a\\b", "\\", "", TString::kAll, 0, "c:ab"},
      {"c:\\a\\b", "\\", "", 0, 0, "c:a\\b"},
      {"aXbXc", "x", "--", TString::kAll | TString::kNoCase, 0, "a--b--c"},
      {"aaa", "a", "aa", TString::kAll, 0, "aaaaaa"},  // replacement is not searched again
      {"abab", "ab", "x", TString::kAll, 1, "abx"},
      {"abab", "ab", "x", TString::kBackwards, 0, "abx"},
      {"ab", "a", "aa", TString::kAll | TString::kBackwards, 0, "aab"},  // ends although "aa" holds "a"
      {"a.b.c", ".", "/", TString::kAll | TString::kBackwards, 0, "a/b/c"},
      {"abc", "zz", "y", TString::kAll, 0, "abc"},
      {"", "a", "b", TString::kAll, 0, ""},
      {"", "", "b", 0, 0, ""},
      {"abc", "", "-", 0, 1, "a-bc"},
      {"abc", "", "-", TString::kAll, 0, "-abc"},  // an empty find replaces once, never loops
  };
  for (const Case& c : cases) {
    TString s(c.text);
    s.Replace(c.find, c.with, c.flags, c.start);
    EXPECT_STREQ(s.CStr(), c.want) << c.text << " / " << c.find << " -> " << c.with;
  }
}

TEST(TString, ReplaceGrowsOncePerNeedAndShrinksInPlace) {
  TString s("a-b-c");  // capacity 6
  // The first replacement makes "a+++b-c", 7 characters and a terminator, which outgrows 6 and
  // moves to 16. The second needs 10 and stays there.
  s.Replace("-", "+++", TString::kAll);
  EXPECT_STREQ(s.CStr(), "a+++b+++c");
  EXPECT_EQ(s.Capacity(), 16);  // 8 needed, minimum 16; second growth fits
  const char* block = s.CStr();
  s.Replace("+++", "", TString::kAll);
  EXPECT_STREQ(s.CStr(), "abc");
  EXPECT_EQ(s.CStr(), block);
  TString self("xyx");
  self.Replace(self, "q");  // arguments that share our block survive the unshare
  EXPECT_STREQ(self.CStr(), "q");
}

TEST(TString, Erase) {
  struct Case {
    const char* text;
    unsigned position;
    int count;
    // A count of -1 erases to the end, one that is too large is limited to what is left, and a
    // position at or past the length changes nothing.
    const char* want;
  } cases[] = {{"abc", 1, -1, "a"}, {"abc", 5, 1, "abc"}, {"abc", 3, 1, "abc"}, {"abcdef", 1, 2, "adef"},
               {"abc", 0, 3, ""},   {"abc", 1, 50, "a"},  {"abc", 1, 0, "abc"}, {"", 0, -1, ""}};
  for (const Case& c : cases) {
    TString s(c.text);
    s.Erase(c.position, c.count);
    EXPECT_STREQ(s.CStr(), c.want) << c.text << " at " << c.position << " count " << c.count;
  }
}

TEST(TString, WriteAt) {
  TString s;
  // Returns the position just after the written bytes, so calls can be chained: 3, then 6, then 6
  // + 33 = 39. With true as the last argument the text ends there; with false the length stays, as
  // the overwrite at 1 shows.
  EXPECT_EQ(s.WriteAt(TString::kAtEnd, "abc", 3, true), 3u);
  EXPECT_EQ(s.Capacity(), 16);
  EXPECT_EQ(s.WriteAt(TString::kAtEnd, "def", 3, true), 6u);
  EXPECT_STREQ(s.CStr(), "abcdef");
  std::string blob(33, 'z');
  EXPECT_EQ(s.WriteAt(6, blob.data(), 33, true), 39u);
  EXPECT_EQ(s.Capacity(), 64);  // 16 doubled until it holds 40
  EXPECT_EQ(s.Length(), 39);
  s.WriteAt(1, "XY", 2, false);
  EXPECT_STREQ(s.Mid(0, 4).CStr(), "aXYd");
  EXPECT_EQ(s.Length(), 39);

  TString shared("keep");
  TString writer = shared;
  writer.WriteAt(0, "K", 1, false);
  EXPECT_STREQ(shared.CStr(), "keep");
  EXPECT_STREQ(writer.CStr(), "Keep");

  TString self("0123456789abcdef");  // writing our own bytes while the block grows
  self.WriteAt(TString::kAtEnd, self.CStr(), 16, true);
  EXPECT_STREQ(self.CStr(), "0123456789abcdef0123456789abcdef");
}

TEST(TString, FormatCutsAt4095) {
  EXPECT_STREQ(TString::Format("%d-%s", 42, "x").CStr(), "42-x");
  // The excess is dropped without a sign to the caller, so text that may be longer has to be put
  // together by appending.
  std::string big(5000, 'q');
  TString cut = TString::Format("%s", big.c_str());
  EXPECT_EQ(cut.Length(), 4095);
  TString s("old");
  s.Sprintf("%03d", 7);
  EXPECT_STREQ(s.CStr(), "007");
}

TEST(TString, ToIntAndToLower) {
  EXPECT_EQ(TString("  -17xyz").ToInt(), -17);
  EXPECT_EQ(TString("abc").ToInt(), 0);
  EXPECT_EQ(TString("99999999999").ToInt(), 2147483647);  // saturates instead of overflowing
  TString s("MiXeD 12");
  s.ToLower();
  EXPECT_STREQ(s.CStr(), "mixed 12");
  TString none;
  // With no block there is nothing to change, and the call must not allocate one.
  none.ToLower();
  EXPECT_EQ(none.Capacity(), 0);
}

TEST(TString, AssignFromOwnText) {
  TString s("abcdef");
  // The source points into the block being replaced, so its text must be copied before that block
  // is let go. The capacity of 5, for 4 characters and the terminator, shows a new block rather
  // than a shift inside the old one of 7.
  s = s.CStr() + 2;
  EXPECT_STREQ(s.CStr(), "cdef");
  EXPECT_EQ(s.Capacity(), 5);
  TString t = s;
  const TString& same = t;
  t = same;  // self-assignment keeps the shared record
  EXPECT_EQ(s.RefCount(), 2);
}

}  // namespace
