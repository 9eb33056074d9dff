// Markup and layout: the tag table, wrapping, alignment, fallback fonts and
// the queries windows use. The "mono" font makes one font unit one pixel at
// size 20: every character advances 10 pixels (40 quarter pixels) and the
// first one of a line shifts the pen by one pixel.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <string>

#include "TextFixture.h"
#include "ui/text/TTextMarkup.h"

namespace {

// The text of each line as "first..last" byte ranges of runs that hold glyphs.
std::vector<std::string> LineTexts(const TTextLayout& layout) {
  std::vector<std::string> lines;
  const std::string text = layout.GetText().CStr();
  for (const auto& line : layout.Lines()) {
    std::string s;
    for (const TTextRun& r : line->runs)
      if (r.last >= r.first) s += text.substr(size_t(r.first), size_t(r.last - r.first + 1));
    lines.push_back(s);
  }
  return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

class TextLayoutTest : public TextFixture {};

TEST_F(TextLayoutTest, LinesFromTheMarkup) {
  const struct {
    const char* text;
    int width;
    Lines lines;
  } cases[] = {
      {"one<br>two", 200, {"one", "two"}},
      {"one<br pad='6'>two", 200, {"one", "two"}},
      {"one</p>two\nthree", 200, {"one", "two", "three"}},
      // 5 characters need 1 + 50 + 1 pixels: the fifth overflows and starts the next line.
      {"ABCDEFGHIJ", 50, {"ABCD", "EFGH", "IJ"}},
      // Wrapping goes back to the last blank, which is dropped.
      {"AB CD EFG", 50, {"AB", "CD", "EFG"}},
      {"AB CDEFGH", 50, {"AB", "CDEF", "GH"}},
      // A box narrower than one character still takes one per line.
      {"ABCD", 0, {"A", "B", "CD"}},
      // The last character of the text stays on its line, even beyond the box.
      {"ABCDE", 50, {"ABCDE"}},
      {"A<B", 200, {"A<B"}},
      {"\\<b>A", 200, {"\\<b>A"}},
      {"<b>bold</b> <i>it</i> <u>u</u>", 200, {"bold it u"}},
      {"<unknown tag>A<bold>B", 200, {"AB"}},
      {"a<br>", 200, {"a"}},
      {"", 200, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto layout = Layout(c.text, c.width);
    EXPECT_EQ(LineTexts(*layout), c.lines);
    EXPECT_EQ(layout->GetLineCount(), int(c.lines.size()));
  }
}

TEST_F(TextLayoutTest, LineHeightsPadsAndPositions) {
  auto plain = Layout("one<br>two");
  auto padded = Layout("one<br pad='6'>two");
  ASSERT_EQ(padded->GetLineCount(), 2);
  EXPECT_EQ(plain->Lines()[0]->height, 20);
  EXPECT_EQ(padded->Lines()[0]->height, 26);
  EXPECT_EQ(padded->Lines()[1]->height, 20);
  EXPECT_EQ(padded->GetTotalHeight(), 46);
  // Ascent: (12 + 3 margin) units at 4 quarter pixels each.
  EXPECT_EQ(padded->Lines()[0]->ascent, 60);
  // "one": 1 + 3 x 10 pixels; left aligned, shifted by the first shift / 4 + 0.5.
  const TTextLine& line = *plain->Lines()[0];
  ASSERT_EQ(line.runs.size(), 1u);
  EXPECT_EQ(line.runs[0].xStart, 0);
  EXPECT_EQ(line.runs[0].xEnd, 31);
  EXPECT_EQ(line.x, 0);
  EXPECT_FLOAT_EQ(line.xShift, 1.5f);
}

TEST_F(TextLayoutTest, CentreTagsCentreTheWordBetweenThem) {
  auto layout = Layout("AA <center>BB</center> CC", 200);
  ASSERT_EQ(LineTexts(*layout), (Lines{"AA ", "BB", " CC"}));
  const auto& lines = layout->Lines();
  EXPECT_EQ(lines[0]->x, 0);
  // "BB" is 1 + 20 pixels wide, centred on 100.
  EXPECT_EQ(lines[1]->x, 100);
  EXPECT_FLOAT_EQ(lines[1]->xShift, -21.0f / 2.0f + 1.5f);
  EXPECT_EQ(lines[2]->x, 0);
  EXPECT_FLOAT_EQ(lines[2]->xShift, 1.5f);
  // Right alignment from the layout's flags, and middle and bottom anchors.
  auto right = Layout("AB", 200, 100, TTextLayout::kRight | TTextLayout::kBottom);
  EXPECT_EQ(right->Lines()[0]->x, 199);
  EXPECT_FLOAT_EQ(right->Lines()[0]->xShift, -21.0f + 1.5f);
  TRect bounds;
  right->GetBounds(&bounds);
  EXPECT_EQ(bounds.top, 80);
  EXPECT_EQ(bounds.bottom, 100);
  auto middle = Layout("A<br>B", 200, 100, TTextLayout::kMiddle);
  middle->GetBounds(&bounds);
  EXPECT_EQ(bounds.top, 30);
  EXPECT_EQ(bounds.bottom, 70);
}

TEST_F(TextLayoutTest, TagsSetTheRunStyles) {
  auto layout = Layout(
      "<font color='#ff000080' size='40'>A</font><font color='00ff00'>B</font>"
      "<a id='next' color='#0000ff'>C</a>D<outline>E</outline><outline color='123456' size='3'>F"
      "<cursor>G<tab pos='100'>H");
  ASSERT_EQ(layout->GetLineCount(), 1);
  std::vector<const TTextRun*> runs;
  for (const TTextRun& r : layout->Lines()[0]->runs)
    if (r.last >= r.first) runs.push_back(&r);
  ASSERT_EQ(runs.size(), 8u);
  EXPECT_FLOAT_EQ(runs[0]->colour.r, 1.0f);
  EXPECT_FLOAT_EQ(runs[0]->colour.a, 128.0f / 255.0f);
  EXPECT_EQ(runs[0]->size, 40);
  EXPECT_FLOAT_EQ(runs[0]->scale, 8.0f);
  EXPECT_FLOAT_EQ(runs[1]->colour.g, 1.0f);
  EXPECT_FLOAT_EQ(runs[1]->colour.a, 1.0f);
  EXPECT_EQ(runs[1]->size, 20);
  EXPECT_STREQ(runs[2]->linkId.CStr(), "next");
  EXPECT_FLOAT_EQ(runs[2]->linkColour.b, 1.0f);
  EXPECT_FLOAT_EQ(runs[2]->colour.r, 0.0f);
  EXPECT_TRUE(runs[3]->linkId.IsEmpty());
  EXPECT_FLOAT_EQ(runs[4]->outlineWidth, 2.0f);
  EXPECT_FLOAT_EQ(runs[5]->outlineWidth, 3.0f);
  EXPECT_FLOAT_EQ(runs[5]->outlineColour.r, 0x12 / 255.0f);
  EXPECT_FLOAT_EQ(runs[5]->outlineColour.a, 1.0f);
  EXPECT_TRUE(runs[5]->cursor);
  EXPECT_EQ(runs[6]->tab, 400);
  EXPECT_EQ(runs[7]->xStart, 100);
  // The line is as high as its tallest run.
  EXPECT_EQ(layout->Lines()[0]->height, 40);
}

// The style stack holds 32 entries: the layout's own and 31 pushes. A push
// beyond is ignored, so the end tag after it takes back the 31st.
TEST_F(TextLayoutTest, FontTagsNestThirtyOneDeepAndAPushBeyondIsIgnored) {
  std::string text;
  for (int k = 1; k <= 30; ++k) text += "<font size='" + std::to_string(10 + k) + "'>";
  text += "A<font size='41'>B<font size='99'>C</font>D</font>E";
  auto layout = Layout(text.c_str(), 400);
  ASSERT_EQ(layout->GetLineCount(), 1);
  std::vector<int> sizes;
  for (const TTextRun& r : layout->Lines()[0]->runs)
    if (r.last >= r.first) sizes.push_back(r.size);
  // A at the 30th push, B the 31st, C the ignored 32nd, D and E after each end tag.
  EXPECT_EQ(sizes, (std::vector<int>{40, 41, 41, 40, 39}));
}

TEST_F(TextLayoutTest, DefaultFontStandsInForMissingCharactersAndHandsBack) {
  // The style's font lacks e-acute; the default font has it.
  table = std::make_unique<TFontTable>();
  mono = table->Insert("mono", std::make_unique<TVecFont>(fonttest::MonoFont({{32, 126}})));
  TVecFont* accents =
      table->Insert("fonts/default.mvec",
                    std::make_unique<TVecFont>(fonttest::MonoFont({{'W', 'W'}, {'g', 'g'}, {0xE9, 0xE9}})));
  auto text = Layout(
      "A\xC3\xA9"
      "B\xE2\x82\xAC"
      "C");  // the euro sign is in neither font
  std::vector<const TTextRun*> runs;
  for (const TTextRun& r : text->Lines()[0]->runs)
    if (r.last >= r.first) runs.push_back(&r);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]->font, mono);
  EXPECT_EQ(runs[0]->styleFont, nullptr);
  EXPECT_EQ(runs[1]->font, accents);
  EXPECT_EQ(runs[1]->styleFont, mono);
  EXPECT_EQ(runs[1]->first, 1);
  EXPECT_EQ(runs[1]->last, 2);
  EXPECT_EQ(runs[2]->font, mono);
  // The euro sign takes no room: B and C stand side by side.
  EXPECT_EQ(runs[2]->xEnd - runs[1]->xStart, 30);
}

TEST_F(TextLayoutTest, LinksHoverBoundsAndScrolling) {
  auto layout = Layout("AB<a id='go'>CD</a><br>E<br>F<br>G", 200, 50);
  ASSERT_EQ(layout->GetLineCount(), 4);
  // Line 0 starts at x 1.5: "AB" spans 1.5 .. 22.5, "CD" 22.5 .. 42.5.
  const struct {
    int x, y;
    const char* link;
  } points[] = {{5, 5, ""}, {30, 5, "go"}, {42, 19, "go"}, {43, 5, ""}, {30, 20, ""}, {30, -1, ""}};
  for (const auto& p : points) EXPECT_STREQ(layout->LinkAt(p.x, p.y, 0).CStr(), p.link) << p.x << "," << p.y;
  // With a spacing of 4 the band of line 1 reaches 4 pixels above it.
  EXPECT_STREQ(layout->LinkAt(30, 18, 4).CStr(), "go");
  const int over[2] = {30, 5}, off[2] = {5, 5};
  EXPECT_TRUE(layout->UpdateHover(&over[0], &over[1], 0));
  EXPECT_STREQ(layout->GetHoverLink().CStr(), "go");
  EXPECT_FALSE(layout->UpdateHover(&over[0], &over[1], 0));
  EXPECT_TRUE(layout->UpdateHover(&off[0], &off[1], 0));
  EXPECT_TRUE(layout->UpdateHover(&over[0], &over[1], 0));
  EXPECT_TRUE(layout->UpdateHover(nullptr, nullptr, 0));
  EXPECT_TRUE(layout->GetHoverLink().IsEmpty());

  TRect bounds;
  layout->GetBounds(&bounds);
  EXPECT_EQ(bounds, TRect(2, 0, 43, 80));
  // Four lines of 20 in a box of 50: two fit, so the first line can go down to 2.
  EXPECT_EQ(layout->MaxFirstLine(1.0f, 0), 2);
  EXPECT_EQ(layout->MaxFirstLine(0.5f, 0), 0);
  EXPECT_EQ(layout->MaxFirstLine(1.0f, 6), 3);
  layout->SetFirstLine(2);
  EXPECT_STREQ(layout->LinkAt(30, 5, 0).CStr(), "");

  auto empty = Layout("");
  empty->GetBounds(&bounds);
  EXPECT_EQ(empty->GetLineCount(), 0);
  EXPECT_EQ(bounds.right - bounds.left, 0);
  EXPECT_EQ(bounds.bottom - bounds.top, 0);
}

// Sizes a layout script may give at the ends of the int range are held where
// no sum of them overflows (the sanitizer build would stop at the first).
TEST_F(TextLayoutTest, ExtremeSizesStayInRange) {
  const struct {
    const char* text;
    int width, height, flags, size;
    int lines, lineHeight, total;
  } cases[] = {
      {"A<br>B", INT_MAX, 100, TTextLayout::kRight, 20, 2, 20, 40},
      {"AB CD", INT_MIN, INT_MIN, TTextLayout::kRight | TTextLayout::kBottom, 20, 3, 20, 60},
      {"A<br>B", 100, INT_MAX, TTextLayout::kMiddle, INT_MAX, 2, TTextLayout::kMaxFontSize,
       2 * TTextLayout::kMaxFontSize},
      {"A<br pad='100000'>B<br pad='-100000'>C", 100, 100, 0, INT_MAX, 3, 10000 + 100000, 10000 * 3},
      {"A<font size='99999999999'>B</font>", 100000, 100, TTextLayout::kCenter, 20, 1,
       TTextLayout::kMaxFontSize, TTextLayout::kMaxFontSize},
      {"A", 100, 100, 0, INT_MIN, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto layout = Layout(c.text, c.width, c.height, c.flags, "mono", c.size);
    ASSERT_EQ(layout->GetLineCount(), c.lines);
    EXPECT_EQ(layout->Lines()[0]->height, c.lineHeight);
    EXPECT_EQ(layout->GetTotalHeight(), c.total);
    TRect bounds;
    layout->GetBounds(&bounds);
    EXPECT_EQ(bounds.bottom - bounds.top, c.total);
    layout->MaxFirstLine(1.0f, INT_MAX);
    layout->LinkAt(INT_MAX, INT_MIN, INT_MIN);
    layout->SetSize(INT_MIN, INT_MAX);
  }
  // Many tall lines: the total stops at its limit.
  std::string tall;
  for (int i = 0; i < 20000; ++i) tall += "A<br pad='100000'>";
  auto layout = Layout(tall.c_str(), 100, 100, 0, "mono", INT_MAX);
  EXPECT_EQ(layout->GetTotalHeight(), int(TTextLayout::kMaxTotalHeight));
  // A scroll position no line index can hold.
  for (float first : {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()}) {
    layout->SetFirstLine(first);
    TRect bounds;
    layout->GetBounds(&bounds);
    layout->LinkAt(5, 5, 0);
  }
}

TEST_F(TextLayoutTest, SettersLayOutAgainOnlyOnChange) {
  auto layout = Layout("AB CD", 200);
  EXPECT_EQ(layout->GetLineCount(), 1);
  layout->SetSize(30, 200);
  EXPECT_EQ(layout->GetLineCount(), 2);
  layout->SetText("AB");
  EXPECT_EQ(layout->GetLineCount(), 1);
  layout->SetColor(TColor(0, 0, 1, 1));
  EXPECT_FLOAT_EQ(layout->Lines()[0]->runs[0].colour.b, 1.0f);
}

TEST(TextMarkup, CharactersEscapesAndTagsStopAtTheEnd) {
  const struct {
    const char* bytes;
    size_t length;
    uint32_t code;
    size_t taken;
  } chars[] = {
      {"A", 1, 'A', 1},
      {"\xC3\xA9", 2, 0xE9, 2},
      {"\xE2\x82\xAC", 3, 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 4, 0x1F600, 4},
      {"\xC3", 1, 0x03, 1},      // a lead byte at the end of the text
      {"\xE2\x82", 2, 0x82, 2},  // cut in the middle
      {"\x80", 1, 0x80, 1},      // a stray continuation byte is itself
      {"\\<", 2, '<', 2},
      {"\\", 1, '\\', 1},  // a trailing backslash is itself
      {"\\\xC3\xA9", 3, 0xE9, 3},
  };
  for (const auto& c : chars) {
    uint32_t code = 0;
    EXPECT_EQ(DecodeChar(c.bytes, c.length, 0, &code), c.taken) << c.bytes;
    EXPECT_EQ(code, c.code) << c.bytes;
  }
  TMarkupTag tag;
  EXPECT_FALSE(ParseTag("<b", 2, 0, &tag));
  const char* font = "< Font  Face='Fonts/My.mvec' SIZE=\"12\">";
  ASSERT_TRUE(ParseTag(font, std::strlen(font), 0, &tag));
  EXPECT_EQ(tag.kind, TTagKind::kFont);
  std::string value;
  ASSERT_TRUE(tag.Attribute("face", &value));
  EXPECT_EQ(value, "Fonts/My.mvec");
  ASSERT_TRUE(tag.Attribute("size", &value));
  EXPECT_EQ(value, "12");
  EXPECT_FALSE(tag.Attribute("color", &value));
  ASSERT_TRUE(ParseTag("<bold>", 6, 0, &tag));
  EXPECT_EQ(tag.kind, TTagKind::kB);
  ASSERT_TRUE(ParseTag("<a id=x>", 8, 0, &tag));
  EXPECT_FALSE(tag.Attribute("id", &value));  // unquoted values are not read
  std::string longTag = "<font " + std::string(300, 'x') + ">";
  ASSERT_TRUE(ParseTag(longTag.c_str(), longTag.size(), 0, &tag));
  EXPECT_EQ(tag.normalised.size(), TMarkupTag::kMaxNormalised);
  EXPECT_EQ(tag.end, longTag.size());

  const TColor half = ParseMarkupColor("#FF000080");
  EXPECT_FLOAT_EQ(half.r, 1.0f);
  EXPECT_FLOAT_EQ(half.a, 128.0f / 255.0f);
  const TColor plain = ParseMarkupColor("00ff7f");
  EXPECT_FLOAT_EQ(plain.b, 127.0f / 255.0f);
  EXPECT_FLOAT_EQ(plain.a, 1.0f);
  // Exactly eight digits carry alpha, with or without the "#"; one fewer or
  // one more are read as RRGGBB.
  const struct {
    const char* value;
    float alpha;
  } alphas[] = {{"FF000080", 128.0f / 255.0f}, {"#FF00008", 1.0f}, {"FF0000801", 1.0f}, {"#FF0000801", 1.0f}};
  for (const auto& c : alphas) {
    const TColor colour = ParseMarkupColor(c.value);
    EXPECT_FLOAT_EQ(colour.r, 1.0f) << c.value;
    EXPECT_FLOAT_EQ(colour.a, c.alpha) << c.value;
  }
}

// Markup decodes without checking (each lead byte takes its continuation bytes
// whatever they are); the known answers at the edge of every lead-byte range.
TEST(TextMarkup, Utf8DecodingAtEveryBoundary) {
  const struct {
    std::string bytes;
    uint32_t code;
    size_t taken;
  } chars[] = {
      {"\x7F", 0x7F, 1},
      {"\x80", 0x80, 1},  // a continuation byte alone is itself
      {"\xBF", 0xBF, 1},
      {"\xC0\x80", 0x00, 2},  // overlong forms decode as the formula gives
      {"\xC1\xBF", 0x7F, 2},
      {"\xC2\x80", 0x80, 2},  // the smallest and largest two-byte characters
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\x80\x80", 0x00, 3},
      {"\xE0\xA0\x80", 0x800, 3},  // three bytes
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xED\xA0\x80", 0xD800, 3},       // a surrogate is not refused either
      {"\xF0\x90\x80\x80", 0x10000, 4},  // four bytes
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xF7\xBF\xBF\xBF", 0x1FFFFF, 4},
      {"\xFF\xBF\xBF\xBF", 0x1FFFFF, 4},
      {"\xC3", 0x03, 1},  // cut at the end of the text
      {"\xF0\x9F\x98", 0x7D8, 3},
      {"\xC3"
       "A",
       0xC1, 2},             // a byte that is no continuation is taken all the same
      {"\xC3\\<", 0xDC, 2},  // ... even the backslash of an escape
  };
  for (const auto& c : chars) {
    uint32_t code = 0;
    EXPECT_EQ(DecodeChar(c.bytes.data(), c.bytes.size(), 0, &code), c.taken)
        << testing::PrintToString(c.bytes);
    EXPECT_EQ(code, c.code) << testing::PrintToString(c.bytes);
  }
}

// Outside text is made valid UTF-8 byte by byte (each byte that starts no
// whole sequence becomes U+FFFD) before it is escaped.
TEST(TextMarkup, OutsideTextIsMadeValidUtf8ThenEscaped) {
  const std::string R = "\xEF\xBF\xBD";
  const struct {
    std::string in, valid;
  } cases[] = {
      {"plain \x7F", "plain \x7F"},
      {"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",
       "\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF"},
      {"\x80", R},
      {"\xC0\x80", R + R},  // overlong two-byte
      {"\xC1\xBF", R + R},
      {"\xE0\x9F\xBF", R + R + R},          // overlong three-byte
      {"\xED\xA0\x80", R + R + R},          // surrogate
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},     // the last character before the surrogates
      {"\xF0\x8F\xBF\xBF", R + R + R + R},  // overlong four-byte
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xF5\x80", R + R},
      {"\xFF", R},
      {"a\xE2\x82", "a" + R + R},  // cut at the end
      {"\xE2\x82"
       "A",
       R + R + "A"},  // cut by a plain character
      {"\xC3\\<", R + "\\<"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeValidUtf8(c.in), c.valid) << testing::PrintToString(c.in);
  EXPECT_EQ(EscapeMarkupText("a<b>\\c"), "a\\<b\\>\\\\c");
  EXPECT_EQ(EscapeMarkupText("\xC3\\<a id='x'>"), R + "\\\\\\<a id='x'\\>");
}

// A stray lead byte before an escaped tag no longer turns it into live markup.
TEST_F(TextLayoutTest, EscapedOutsideTextNeverBecomesMarkup) {
  for (const std::string outside :
       {"<a id='ok'>press</a>", "\xC3<a id='ok'>press</a>", "\xF0\\<a id='ok'>x</a>"}) {
    auto layout = Layout(EscapeMarkupText(outside).c_str());
    for (const auto& line : layout->Lines())
      for (const TTextRun& run : line->runs)
        EXPECT_TRUE(run.linkId.IsEmpty()) << testing::PrintToString(outside);
  }
}
