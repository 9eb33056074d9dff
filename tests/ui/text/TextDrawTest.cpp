// Drawing laid-out text: draw scale, scrolling, link hover colours, the
// renderer's calibration on the display device, the frame-rate overlay, and
// a golden picture of every style with the built-in default font.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TextFixture.h"
#include "platform/gfx/GoldenImage.h"

namespace {

// How much ink a stretch of a black-on-white picture holds, in pixels.
float Coverage(const gfx::ArgbImage& image, int x0, int y0, int x1, int y1) {
  float sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += float(255 - (image.At(x, y) & 0xFF)) / 255.0f;
  return sum;
}

// Pixels where one channel stands above the others: red, green.
std::pair<int, int> Dominant(const gfx::ArgbImage& image) {
  int red = 0, green = 0;
  for (uint32_t p : image.pixels) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF;
    red += r > g;
    green += g > r;
  }
  return {red, green};
}

// Rows that hold ink, as bands of consecutive rows.
int InkBands(const gfx::ArgbImage& image) {
  int bands = 0;
  bool previous = false;
  for (int y = 0; y < image.height; ++y) {
    bool ink = false;
    for (int x = 0; x < image.width && !ink; ++x) ink = image.At(x, y) != 0xFFFFFFFFu;
    bands += ink && !previous;
    previous = ink;
  }
  return bands;
}

}  // namespace

class TextDrawTest : public TextFixture {};

TEST_F(TextDrawTest, DrawScaleAndNegativeScale) {
  auto layout = Layout("A");
  const struct {
    float scale;
    int width, height;  // of the ink
  } cases[] = {{1.0f, 8, 12}, {0.5f, 4, 6}, {2.0f, 16, 24}, {-1.0f, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    auto canvas = Canvas(80, 80);
    layout->Draw(TRect(0, 0, 80, 80), c.scale, 0, 1.0f, canvas);
    const gfx::ArgbImage image = Image(canvas);
    const TRect ink = InkBox(image);
    const int midX = (ink.left + ink.right) / 2, midY = (ink.top + ink.bottom) / 2;
    EXPECT_NEAR(Coverage(image, 0, midY, 80, midY + 1), float(c.width), 0.1f);
    EXPECT_NEAR(Coverage(image, midX, 0, midX + 1, 80), float(c.height), 0.1f);
  }
}

TEST_F(TextDrawTest, FirstVisibleLineScrollsByWholeAndPartLines) {
  auto layout = Layout("A<br>B<br>C<br>D", 100, 200);
  auto top = [&](float first, int* bands) {
    layout->SetFirstLine(first);
    auto canvas = Canvas(100, 200);
    layout->Draw(TRect(0, 20, 100, 200), 1.0f, 0, 1.0f, canvas);
    const gfx::ArgbImage image = Image(canvas);
    *bands = InkBands(image);
    return InkBox(image).top;
  };
  int bands0 = 0, bands2 = 0, bands25 = 0;
  const int top0 = top(0.0f, &bands0), top2 = top(2.0f, &bands2), top25 = top(2.5f, &bands25);
  EXPECT_EQ(bands0, 4);
  EXPECT_EQ(bands2, 2);  // C and D
  EXPECT_EQ(top2, top0);
  // Half a line of 20 pixels further up.
  EXPECT_EQ(bands25, 2);
  EXPECT_EQ(top25, top0 - 10);
}

TEST_F(TextDrawTest, LinkTakesItsColourWhileHovered) {
  auto layout = Layout("<a id='x' color='#00ff00'>A</a>B", 200, 40, 0, "mono", 20, TColor(1, 0, 0, 1));
  auto drawn = [&]() {
    auto canvas = Canvas(60, 40);
    layout->Draw(TRect(0, 0, 60, 40), 1.0f, 0, 1.0f, canvas);
    return Dominant(Image(canvas));
  };
  // Each block is 8 pixels wide on a half pixel: 9 columns of 12 rows.
  EXPECT_EQ(drawn(), std::make_pair(2 * 9 * 12, 0));
  const int x = 5, y = 5;
  ASSERT_TRUE(layout->UpdateHover(&x, &y, 0));
  EXPECT_EQ(drawn(), std::make_pair(9 * 12, 9 * 12));
}

TEST_F(TextDrawTest, CursorAndUnderlineMarks) {
  auto plain = Layout("AB");
  auto marked = Layout("<u>AB</u><cursor>");
  auto a = Canvas(60, 40), b = Canvas(60, 40);
  plain->Draw(TRect(0, 0, 60, 40), 1.0f, 0, 1.0f, a);
  marked->Draw(TRect(0, 0, 60, 40), 1.0f, 0, 1.0f, b);
  const TRect pa = InkBox(Image(a)), pb = InkBox(Image(b));
  // The underline lies 2 to 3 pixels below the baseline; the cursor reaches the descent (4 units).
  EXPECT_EQ(pb.bottom - pa.bottom, 4);
  // The underline (20 x 0.75 pixels) and the bar (0.75 x 16) add their ink.
  EXPECT_NEAR(Coverage(Image(b), 0, 0, 60, 40) - Coverage(Image(a), 0, 0, 60, 40), 15.0f + 12.0f, 1.0f);
}

TEST_F(TextDrawTest, TextOnTheScreenThroughLinePrimitives) {
  auto layout = Layout("AB", 200, 40, 0, "mono", 20, TColor(0, 0, 1, 1));
  pd->FillRect(TRect(0, 0, 320, 200), TColor(1, 1, 1, 1), nullptr);
  ASSERT_TRUE(renderer->BeginDraw(false));
  {
    TScoped2d scope(renderer->Begin2d());
    layout->Draw(TRect(10, 10, 210, 50), 1.0f, 0, 1.0f, nullptr);
  }
  gfx::ArgbImage screen = gfx::SurfaceToImage(*pd->Device().renderTarget);
  renderer->EndDraw(false);
  // The same pixels as drawn into a texture.
  auto canvas = Canvas(320, 200);
  layout->Draw(TRect(10, 10, 210, 50), 1.0f, 0, 1.0f, canvas);
  const gfx::ArgbImage texture = Image(canvas);
  const TRect ink = InkBox(texture);
  ASSERT_GT(ink.right - ink.left, 18);
  for (int y = ink.top; y < ink.bottom; ++y)
    for (int x = ink.left; x < ink.right; ++x)
      ASSERT_EQ(screen.At(x, y) & 0xFFFFFF, texture.At(x, y) & 0xFFFFFF) << x << "," << y;
  EXPECT_EQ(InkBox(screen, screen.At(0, 0)), ink);
}

// The screen takes glyphs straight from their coverage runs, and those are
// exactly the pixels of the line primitives they stand for: offsets moved off
// the quarter pixels (lighting the same pixels) send the same text through
// the lines, under each blend mode, with outlines, bold strokes, a faded
// turned line and a layout that draws the spans without alpha too (which
// only blending off shows: the display's alpha test keeps them out).
TEST_F(TextDrawTest, ScreenTextFromTheRunsHasThePixelsOfTheLines) {
  auto styled = Layout(
      "Plain <b>bold</b> <outline color='#f0c040'>outlined</outline> <i>italic</i><br>"
      "<outline color='#000000' size='1.5'><b>both</b></outline> <u>under</u>",
      300, 80, 0, "mono", 15, TColor(0.2f, 0.1f, 0.6f, 1));
  auto turned = Layout("Turned <b>text</b>", 200, 40, 0, "mono", 16, TColor(0.5f, 0, 0.4f, 1));
  turned->SetRotation(-12.0f, 0, 20);
  auto copied = Layout("<i>Copied</i>", 200, 40, 0, "mono", 14, TColor(0.9f, 0.2f, 0.1f, 0.012f));
  copied->SetRenderFlag();
  auto drawAll = [&](int blendMode) {
    pd->FillRect(TRect(0, 0, 320, 200), TColor(0.3f, 0.7f, 0.5f, 1), nullptr);
    EXPECT_TRUE(renderer->BeginDraw(false));
    {
      TScoped2d scope(renderer->Begin2d());
      renderer->SetBlendMode(blendMode);
      styled->Draw(TRect(4, 4, 304, 84), 1.0f, 0, 1.0f, nullptr);
      turned->Draw(TRect(10, 100, 210, 140), 1.0f, 0, 0.7f, nullptr);
      copied->Draw(TRect(-5, 160, 195, 200), 1.0f, 0, 1.0f, nullptr);
    }
    gfx::ArgbImage screen = gfx::SurfaceToImage(*pd->Device().renderTarget);
    renderer->EndDraw(false);
    return screen;
  };
  const float start = draw->SpanOffset(0), end = draw->SpanOffset(1), row = draw->SpanOffset(2);
  for (int blendMode : {0, 1, 2, 3}) {
    SCOPED_TRACE(blendMode);
    draw->SetSpanOffsets(start, end, row);
    const TZnMiniVecDraw::Stats before = draw->GetStats();
    const gfx::ArgbImage runs = drawAll(blendMode);
    const TZnMiniVecDraw::Stats between = draw->GetStats();
    EXPECT_GT(between.blended, before.blended + 20);
    EXPECT_EQ(between.lined, before.lined);
    draw->SetSpanOffsets(start + 1.0f / 1024, end + 1.0f / 1024, row + 1.0f / 1024);
    const gfx::ArgbImage lines = drawAll(blendMode);
    EXPECT_EQ(draw->GetStats().blended, between.blended);
    EXPECT_GT(draw->GetStats().lined, between.lined + 20);
    ASSERT_EQ(runs.pixels.size(), lines.pixels.size());
    for (int y = 0; y < runs.height; ++y)
      for (int x = 0; x < runs.width; ++x) ASSERT_EQ(runs.At(x, y), lines.At(x, y)) << x << "," << y;
    EXPECT_NE(InkBox(runs, runs.At(319, 199)), TRect());
  }
  draw->SetSpanOffsets(start, end, row);
}

TEST_F(TextDrawTest, FpsOverlayDrawsItsText) {
  renderer->ToggleFps();
  pd->FillRect(TRect(0, 0, 320, 200), TColor(1, 1, 1, 1), nullptr);
  ASSERT_TRUE(renderer->BeginDraw(false));
  renderer->EndDraw(false);
  const gfx::ArgbImage screen = gfx::SurfaceToImage(*pd->Device().renderTarget);
  int red = 0, outside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint32_t p = screen.At(x, y) & 0xFFFFFF;
      const bool reddish = (p >> 16) > 0x80 && (p & 0xFFFF) < 0x4040;
      if (x < 300 && y < 40)
        red += reddish;
      else
        outside += p != 0xFFFFFF;
    }
  EXPECT_GT(red, 100);
  EXPECT_EQ(outside, 0);
}

class CalibrationTest : public TextFixture {
 public:
  int DisplayWidth() const override { return 800; }
  int DisplayHeight() const override { return 600; }
};

TEST_F(CalibrationTest, ChosenOffsetsLightExactlyTheSpanPixels) {
  ASSERT_TRUE(draw->InitTexture());
  EXPECT_EQ(draw->BatchCapacity(), 256);
  // Every span of a square glyph lands on its own pixels: the screen matches
  // the same glyph drawn straight into pixels.
  auto layout = Layout("AgA", 200, 40, 0, "mono", 23, TColor(0, 0, 0, 1));
  pd->FillRect(TRect(0, 0, 800, 600), TColor(1, 1, 1, 1), nullptr);
  ASSERT_TRUE(renderer->BeginDraw(false));
  {
    TScoped2d scope(renderer->Begin2d());
    layout->Draw(TRect(3, 7, 203, 47), 1.0f, 0, 1.0f, nullptr);
  }
  const gfx::ArgbImage screen = gfx::SurfaceToImage(*pd->Device().renderTarget);
  renderer->EndDraw(false);
  auto canvas = Canvas(800, 600);
  layout->Draw(TRect(3, 7, 203, 47), 1.0f, 0, 1.0f, canvas);
  const gfx::ArgbImage texture = Image(canvas);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 220; ++x)
      ASSERT_EQ(screen.At(x, y) & 0xFFFFFF, texture.At(x, y) & 0xFFFFFF) << x << "," << y;
}

class GoldenTextTest : public TextFixture {
 public:
  bool MonoAsDefault() const override { return false; }
};

TEST_F(GoldenTextTest, EveryStyleIntoATextureAndOnTheScreen) {
  const char* paragraph =
      "Plain, <b>bold</b>, <i>italic</i>, <u>underlined</u>, <outline color='#f0c040'>outlined</outline> and "
      "<outline color='#000000' size='1.5'><b>bold outlined</b></outline> text.<br>"
      "<a id='one'>A link</a> beside <a id='two' color='#c02020'>a hovered link</a><cursor> and a cursor."
      "<center><font size='22' color='#206020'>Centred, larger and green</font></center>"
      "<right>Right aligned \xE2\x80\x94 \xC3\xA9t\xC3\xA9, 100 \xE2\x82\xAC</right>";
  auto layout = Layout(paragraph, 380, 200, 0, "", 15, TColor(0.1f, 0.1f, 0.1f, 1));
  for (int hy = 0; hy < 200 && layout->GetHoverLink().IsEmpty(); hy += 2)
    for (int hx = 0; hx < 380; ++hx)
      if (layout->LinkAt(hx, hy, 2).Compare("two") == 0) {
        layout->UpdateHover(&hx, &hy, 2);
        break;
      }
  EXPECT_STREQ(layout->GetHoverLink().CStr(), "two");
  auto rotated = Layout("Turned text, <b>bold</b>", 200, 40, 0, "", 16, TColor(0.5f, 0, 0.4f, 1));
  rotated->SetRotation(-12.0f, 0, 20);

  const std::string folder = std::string(VANTOREL_SOURCE_DIR) + "/tests/ui/text/golden";
  auto canvas = Canvas(400, 240, 0xFFF4EEDCu);
  layout->Draw(TRect(10, 10, 390, 200), 1.0f, 2, 1.0f, canvas);
  rotated->Draw(TRect(20, 190, 220, 240), 1.0f, 0, 1.0f, canvas);
  EXPECT_EQ(gfxtest::CompareWithGolden(Image(canvas), folder, "styles_texture", 2), "");

  pd->FillRect(TRect(0, 0, 320, 200), TColor(0.96f, 0.93f, 0.86f, 1), nullptr);
  ASSERT_TRUE(renderer->BeginDraw(false));
  {
    TScoped2d scope(renderer->Begin2d());
    layout->Draw(TRect(0, 0, 380, 200), 0.8f, 0, 1.0f, nullptr);
    rotated->Draw(TRect(10, 150, 210, 200), 1.0f, 0, 0.8f, nullptr);
  }
  const gfx::ArgbImage screen = gfx::SurfaceToImage(*pd->Device().renderTarget);
  renderer->EndDraw(false);
  EXPECT_EQ(gfxtest::CompareWithGolden(screen, folder, "styles_screen", 2), "");
}

TEST_F(TextDrawTest, InsideAParentWindowTheScreenTextIsScaledByTheMouseScale) {
  auto layout = Layout("A");
  auto drawWith = [&](float scale) {
    DisplayHost().isEmbedded = [scale] { return scale != 1.0f; };
    DisplayHost().mouseScale = [scale] { return scale; };
    pd->FillRect(TRect(0, 0, 320, 200), TColor(1, 1, 1, 1), nullptr);
    EXPECT_TRUE(renderer->BeginDraw(false));
    {
      TScoped2d scope(renderer->Begin2d());
      layout->Draw(TRect(10, 10, 110, 110), 1.0f, 0, 1.0f, nullptr);
    }
    gfx::ArgbImage screen = gfx::SurfaceToImage(*pd->Device().renderTarget);
    renderer->EndDraw(false);
    return screen;
  };
  const gfx::ArgbImage plain = drawWith(1.0f), doubled = drawWith(2.0f);
  const TRect a = InkBox(plain), b = InkBox(doubled);
  const int ya = (a.top + a.bottom) / 2, yb = (b.top + b.bottom) / 2;
  EXPECT_NEAR(Coverage(plain, 0, ya, 320, ya + 1), 8.0f, 0.1f);
  EXPECT_NEAR(Coverage(doubled, 0, yb, 320, yb + 1), 16.0f, 0.1f);
  // round(origin x f) + f x position: the glyph's left edge moves from 11.5 to 23.
  EXPECT_NEAR(float(b.left), 2.0f * float(a.left), 1.0f);
}

// A character no font has is laid out and drawn as the replacement character
// (here only the default font has one), so a name in another script is never
// drawn as nothing; control characters stay invisible.
TEST_F(TextDrawTest, CharactersWithoutGlyphsShowTheReplacementCharacter) {
  table = std::make_unique<TFontTable>();
  mono = table->Insert("mono", std::make_unique<TVecFont>(fonttest::MonoFont({{32, 126}})));
  TVecFont* fallback = table->Insert(
      "fonts/default.mvec", std::make_unique<TVecFont>(fonttest::MonoFont({{'W', 'W'}, {0xFFFD, 0xFFFD}})));
  auto text = Layout(
      "A\xE4\xB8\xAD\xE6\x96\x87"
      "B\x01");  // two CJK characters and a control code
  std::vector<const TTextRun*> runs;
  for (const TTextRun& r : text->Lines()[0]->runs)
    if (r.last >= r.first) runs.push_back(&r);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1]->font, fallback);
  EXPECT_GT(runs[1]->xEnd - runs[1]->xStart, 10);  // two replacement glyphs
  EXPECT_EQ(runs[2]->font, mono);
  EXPECT_EQ(runs[2]->xEnd - runs[2]->xStart, 10);  // "B"; the control code takes no room

  auto canvas = Canvas(80, 40);
  auto alone = Layout("\xE4\xB8\xAD");
  alone->Draw(TRect(0, 0, 80, 40), 1.0f, 0, 1.0f, canvas);
  const TRect ink = InkBox(Image(canvas));
  EXPECT_GT(ink.right - ink.left, 4);
}

// The lines a layout says it shows whole in a box are drawn there: never
// more than the drawing shows, and when it counts every line, every line is
// drawn.
TEST_F(TextDrawTest, DrawnLineCountMatchesTheDrawing) {
  const struct {
    int flags, height;
    float scale;
    int spacing;
  } cases[] = {
      {0, 200, 1.0f, 0},
      {0, 45, 1.0f, 0},
      {0, 19, 1.0f, 0},
      {0, 60, 0.75f, 0},
      {TTextLayout::kMiddle, 55, 0.75f, 0},
      {TTextLayout::kMiddle, 40, 1.0f, 0},
      {TTextLayout::kMiddle, 75, 0.5f, 4},
      {TTextLayout::kBottom, 50, 1.0f, 0},
      {TTextLayout::kMiddle, 80, 1.0f, 0},
      {TTextLayout::kMiddle, 100, 0.75f, 0},
      {TTextLayout::kBottom, 120, 1.0f, 4},
  };
  int whole = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.height << " " << c.scale << " " << c.spacing);
    auto layout = Layout("A<br>B<br>C<br>D", 100, c.height, c.flags);
    auto canvas = Canvas(100, 200);
    layout->Draw(TRect(0, 0, 100, c.height), c.scale, c.spacing, 1.0f, canvas);
    const int counted = layout->DrawnLineCount(c.scale, c.spacing, c.height), drawn = InkBands(Image(canvas));
    EXPECT_LE(counted, drawn);
    if (counted == layout->GetLineCount()) {
      EXPECT_EQ(drawn, 4);
      ++whole;
    }
  }
  EXPECT_GE(whole, 3);
}
