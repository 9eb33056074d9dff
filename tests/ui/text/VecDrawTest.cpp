// The scan converter: coverage, strokes, the span cache and its bound, and
// programs that are cut short or far too large.
#include <gtest/gtest.h>

#include <vector>

#include "FontBuilder.h"
#include "ui/text/TZnMiniVecDraw.h"

using namespace fonttest;

namespace {

// A 40 x 30 pixel buffer of opaque white, drawn into by the renderer.
struct Canvas {
  static constexpr int kW = 40, kH = 30;
  std::vector<uint32_t> px = std::vector<uint32_t>(kW * kH, 0xFFFFFFFFu);
  uint32_t At(int x, int y) const { return px[size_t(y * kW + x)]; }
  int Count(uint32_t value) const { return int(std::count(px.begin(), px.end(), value)); }
};

class VecDrawTest : public ::testing::Test {
 protected:
  void Begin(float x, float y) { draw.BeginPixels(x, y, canvas.px.data(), Canvas::kW, Canvas::kH, Canvas::kW); }
  void DrawProgram(const Program& p, int qx = 0, int qy = 0) {
    draw.DrawGlyph(p.bytes.data(), p.bytes.size(), qx, qy);
  }

  TZnMiniVecDraw draw;
  Canvas canvas;
};

}  // namespace

TEST_F(VecDrawTest, FillsASquareWithFullAndPartialCoverage) {
  draw.SetColor(1, TColor(0, 0, 0, 1), 1.0f);
  draw.SetScale(4.0f, 4.0f);  // one font unit is one pixel
  Begin(10, 10);
  // A 4 x 4 unit square, then the same square half a pixel further right.
  DrawProgram(Program::Rect(0, 0, 4, 4));
  DrawProgram(Program::Rect(0, 0, 4, 4), 4 * 10 + 2, 0);
  draw.EndText();
  for (int y = 10; y < 14; ++y)
    for (int x = 10; x < 14; ++x) EXPECT_EQ(canvas.At(x, y), 0xFF000000u) << x << "," << y;
  EXPECT_EQ(canvas.At(9, 10), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.At(14, 10), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.At(10, 14), 0xFFFFFFFFu);
  // The shifted square covers its first and last columns by half: level 8 of 16,
  // alpha 127, black over white.
  EXPECT_EQ(canvas.At(20, 11), 0xFF808080u);
  EXPECT_EQ(canvas.At(21, 11), 0xFF000000u);
  EXPECT_EQ(canvas.At(24, 11), 0xFF808080u);
  EXPECT_EQ(canvas.At(25, 11), 0xFFFFFFFFu);
}

TEST_F(VecDrawTest, SpaceAndEmptyProgramsDrawNothing) {
  Begin(5, 5);
  DrawProgram(Program().End());
  draw.DrawGlyph(nullptr, 0, 0, 0);
  draw.EndText();
  EXPECT_EQ(canvas.Count(0xFFFFFFFFu), Canvas::kW * Canvas::kH);
}

TEST_F(VecDrawTest, CacheHitsAtTheSamePhaseAndMissesAtAnother) {
  draw.SetScale(4.0f, 4.0f);
  const Program square = Program::Rect(0, 0, 3, 3);
  Begin(2, 2);
  DrawProgram(square);
  const struct {
    int qx, qy;
    float scale;
    bool hit;
  } cases[] = {
      {0, 0, 4.0f, true},    // the same place
      {4 * 20, 8, 4.0f, true},  // whole pixels further: the same phase
      {1, 0, 4.0f, false},   // a quarter pixel to the right
      {0, 3, 4.0f, false},   // three quarters down
      {1, 0, 4.0f, true},    // that phase again
      {0, 0, 5.0f, false},   // another size
  };
  for (const auto& c : cases) {
    const auto before = draw.GetStats();
    draw.SetScale(c.scale, c.scale);
    DrawProgram(square, c.qx, c.qy);
    EXPECT_EQ(draw.GetStats().hits - before.hits, c.hit ? 1u : 0u) << c.qx << "," << c.qy << "," << c.scale;
    EXPECT_EQ(draw.GetStats().rasterised - before.rasterised, c.hit ? 0u : 1u);
  }
  draw.EndText();
  // A replayed glyph draws the very pixels of the converted one.
  EXPECT_EQ(canvas.At(2, 2), canvas.At(22, 4));
  EXPECT_EQ(canvas.At(4, 4), canvas.At(24, 6));
}

TEST_F(VecDrawTest, OutlineSurroundsTheBoldStrokes) {
  draw.SetColor(1, TColor(0, 0, 1, 1), 1.0f);    // the glyph
  draw.SetColor(254, TColor(0, 1, 0, 1), 1.0f);  // bold
  draw.SetColor(255, TColor(1, 0, 0, 1), 1.0f);  // outline
  draw.SetScale(4.0f, 4.0f);
  draw.SetStrokes(4.0f, 2.0f);  // the outline is drawn 2 pixels beyond the 2-pixel bold strokes
  Begin(10, 5);
  DrawProgram(Program::Rect(0, 0, 10, 10));
  draw.EndText();
  // Along the middle row, from the left: outline, bold, then the glyph's own fill.
  const int y = 10;
  EXPECT_EQ(canvas.At(6, y), 0xFFFF0000u);
  EXPECT_EQ(canvas.At(7, y), 0xFFFF0000u);
  EXPECT_EQ(canvas.At(8, y), 0xFF00FF00u);
  EXPECT_EQ(canvas.At(9, y), 0xFF00FF00u);
  EXPECT_EQ(canvas.At(10, y), 0xFF0000FFu);
  EXPECT_EQ(canvas.At(19, y), 0xFF0000FFu);
  EXPECT_EQ(canvas.At(20, y), 0xFF00FF00u);
  EXPECT_EQ(canvas.At(22, y), 0xFFFF0000u);
  EXPECT_EQ(canvas.At(5, y), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.At(24, y), 0xFFFFFFFFu);
}

TEST_F(VecDrawTest, BadProgramsEndTheGlyphWithoutReadingOn) {
  draw.SetColor(1, TColor(0, 0, 0, 1), 1.0f);
  draw.SetScale(4.0f, 4.0f);
  Begin(0, 0);
  const Program square = Program::Rect(0, 0, 4, 4);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      // Each vector is exactly as long as the program, so a read past its end
      // is caught by the address checker.
      {"cut in a move", {2, 1, 4, 0}},
      {"cut in a curve", {2, 1, 4, 0, 0, 0, 0, 6, 0, 2, 0}},
      {"cut in a fill slot", {2}},
      {"cut in a colour", {7, 255}},
      {"unknown byte", {2, 1, 4, 0, 0, 0, 0, 9, 5, 0, 2, 0, 2}},
      {"no end", std::vector<uint8_t>(square.bytes.begin(), square.bytes.end() - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto heap = std::make_unique<uint8_t[]>(c.bytes.size());
    std::copy(c.bytes.begin(), c.bytes.end(), heap.get());
    draw.DrawGlyph(heap.get(), c.bytes.size(), 0, 0, false);
  }
  draw.EndText();
  // The square without its end command is still filled as far as it goes.
  EXPECT_EQ(canvas.At(1, 1), 0xFF000000u);
}

TEST_F(VecDrawTest, HugeAndFarGlyphsAreClippedNotWrittenOutOfBounds) {
  draw.SetColor(1, TColor(0, 0, 0, 1), 1.0f);
  const Program square = Program::Rect(-100, -100, 100, 100);
  Begin(20, 15);
  const float scales[] = {4000.0f, 1e7f, -3000.0f};
  for (float s : scales) {
    draw.SetScale(s, s);
    DrawProgram(square);
  }
  draw.SetScale(4.0f, 4.0f);
  DrawProgram(square, 1 << 30, -(1 << 30));
  draw.EndText();
  // The first square covers the whole canvas.
  EXPECT_EQ(canvas.Count(0xFF000000u), Canvas::kW * Canvas::kH);
}

TEST_F(VecDrawTest, CacheIsBounded) {
  // Tall glyphs at ever new sizes: each adds hundreds of spans.
  Begin(0, 0);
  const Program bar = Program::Rect(0, 0, 1, 100);
  for (int i = 0; draw.GetStats().resets == 0 && i < 20000; ++i) {
    const float s = 40.0f + float(i) * 0.01f;
    draw.SetScale(4.0f, s);
    DrawProgram(bar);
    ASSERT_LE(draw.CachedSpans(), TZnMiniVecDraw::kMaxCachedSpans);
  }
  EXPECT_GE(draw.GetStats().resets, 1u);
  EXPECT_LE(draw.CachedSpans(), TZnMiniVecDraw::kMaxCachedSpans);
  draw.EndText();
}
