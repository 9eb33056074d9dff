// Glyphs kept as coverage runs: outlines left open, every vector unit drawing
// the same text, and the cache held to its bytes and glyph count.
#include <gtest/gtest.h>

#include <vector>

#include "FontBuilder.h"
#include "platform/gfx/Rasteriser.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TVecFont.h"
#include "ui/text/TZnMiniVecDraw.h"

using namespace fonttest;

namespace {

constexpr int kW = 64, kH = 48;

std::vector<uint32_t> Draw(const Program& p, float scale) {
  std::vector<uint32_t> px(kW * kH, 0xFFFFFFFFu);
  TZnMiniVecDraw draw;
  draw.SetColor(1, TColor(0, 0, 0, 1), 1.0f);
  draw.SetScale(scale, scale);
  draw.BeginPixels(8, 8, px.data(), kW, kH, kW);
  draw.DrawGlyph(p.bytes.data(), p.bytes.size(), 0, 0);
  draw.EndText();
  return px;
}

int Inked(const std::vector<uint32_t>& px) {
  int n = 0;
  for (uint32_t p : px) n += p != 0xFFFFFFFFu;
  return n;
}

}  // namespace

// Crossings of a row pair up from the left; one left over at the right end
// of a row (an outline not closed) starts nothing.
TEST(GlyphRunsTest, AnOpenOutlineInksOnlyWhatItsCrossingsPairUp) {
  const struct {
    const char* name;
    Program program;
    int inked;
  } cases[] = {
      {"closed square", Program::Rect(0, 0, 4, 4), 16},
      {"open on its left side", Program().Fill(1).Move(0, 0).Line(512, 0).Line(512, 512).Line(0, 512).End(),
       0},
      {"square and a lone edge to its right",
       Program()
           .Fill(1)
           .Move(0, 0)
           .Line(512, 0)
           .Line(512, 512)
           .Line(0, 512)
           .Line(0, 0)
           .Move(1024, 0)
           .Line(1024, 512)
           .End(),
       16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint32_t> px = Draw(c.program, 4.0f);  // a font unit is a pixel
    EXPECT_EQ(Inked(px), c.inked);
    if (c.inked) {
      EXPECT_EQ(px[size_t(9 * kW + 9)], 0xFF000000u);
    }
  }
}

// The text of the built-in font, plain, outlined, bold, slanted and turned,
// blended and copied: every vector unit draws the same pixels.
TEST(GlyphRunsTest, EveryVectorUnitDrawsTheSameText) {
  const gfx::RasterSimd saved = gfx::GetRasterSimd();
  TVecFont font(DefaultFontBytes());
  ASSERT_GT(font.Count(), 0);
  const char text[] = "Wgj@&%Qm, 0189";
  auto drawAll = [&]() {
    std::vector<uint32_t> px(320 * 200, 0xFF336699u);
    TZnMiniVecDraw draw;
    draw.SetColor(1, TColor(0.9f, 0.8f, 0.1f, 0.9f), 1.0f);
    draw.SetColor(254, TColor(0.1f, 0.2f, 0.9f, 1), 1.0f);
    draw.SetColor(255, TColor(0, 0, 0, 1), 0.7f);
    int line = 0;
    for (float size : {7.0f, 16.0f, 33.0f}) {
      for (int style = 0; style < 4; ++style, ++line) {
        draw.SetRenderFlag(line % 2);
        draw.SetStrokes(style == 1 ? 1.5f : 0.0f, style == 2 ? 0.8f : 0.0f);
        draw.SetItalic(style == 3);
        draw.SetRotation(style == 3 ? 0.96f : 1.0f, style == 3 ? 0.28f : 0.0f);
        draw.BeginPixels(-3, float(line * 16 + 12), px.data(), 320, 200, 320);
        float pen = 0;
        const float scale = 0.8f * size * 4.0f / (font.Ascent() + font.Descent());
        for (const char* p = text; *p; ++p) {
          const int g = font.FindGlyph(uint32_t(static_cast<unsigned char>(*p)));
          draw.SetScale(scale, scale * font.FitFactor(g));
          draw.DrawGlyph(font.Program(g), font.ProgramSize(g), int(pen), 0);
          pen += font.Advance(g) * scale;
        }
      }
    }
    draw.EndText();
    return px;
  };
  ASSERT_TRUE(gfx::SetRasterSimd(gfx::RasterSimd::Sse2));
  const std::vector<uint32_t> sse2 = drawAll();
  for (gfx::RasterSimd unit : {gfx::RasterSimd::Avx2, gfx::RasterSimd::Avx512}) {
    if (!gfx::SetRasterSimd(unit)) continue;
    EXPECT_TRUE(drawAll() == sse2) << "unit " << int(unit);
  }
  gfx::SetRasterSimd(saved);
}

// Many small glyph images: the cache starts afresh before it holds more
// glyphs or bytes than it may.
TEST(GlyphRunsTest, CacheStaysWithinItsGlyphsAndBytes) {
  std::vector<uint32_t> px(kW * kH, 0xFFFFFFFFu);
  TZnMiniVecDraw draw;
  draw.SetColor(1, TColor(0, 0, 0, 1), 1.0f);
  draw.BeginPixels(8, 8, px.data(), kW, kH, kW);
  const Program dot = Program::Rect(0, 0, 1, 1);
  for (size_t i = 0; i < TZnMiniVecDraw::kMaxCachedGlyphs + 10; ++i) {
    draw.SetScale(4.0f + float(i) * 1e-3f, 4.0f);
    draw.DrawGlyph(dot.bytes.data(), dot.bytes.size(), 0, 0);
    ASSERT_LE(draw.CachedGlyphs(), TZnMiniVecDraw::kMaxCachedGlyphs);
    ASSERT_LE(draw.CachedBytes(), TZnMiniVecDraw::kMaxCacheBytes);
  }
  EXPECT_GE(draw.GetStats().resets, 1u);
  // A glyph whose runs alone pass the bound is drawn and not kept.
  const Program huge = Program::Rect(-100, -100, 100, 100);  // clipped to 4096 x 4096 pixels
  draw.SetScale(100.0f, 100.0f);
  const size_t before = draw.CachedGlyphs();
  draw.DrawGlyph(huge.bytes.data(), huge.bytes.size(), 0, 0);
  EXPECT_EQ(draw.CachedGlyphs(), before);
  draw.EndText();
  EXPECT_EQ(px[size_t(20 * kW + 20)], 0xFF000000u);
}
