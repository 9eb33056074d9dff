// Glyphs per second: our scan converter with its span cache empty (cold) and
// full (warm), beside FreeType's FT_Load_Glyph + FT_Render_Glyph of the same
// glyphs from the same source font at the same size, in the same run.
//
//   bench_text            (argument: the font size in pixels, 16 or 32)
#include <ft2build.h>
#include FT_FREETYPE_H
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/text/TFontTable.h"
#include "ui/text/TVecFont.h"
#include "ui/text/TZnMiniVecDraw.h"

namespace {

const char kText[] = "Sphinx of black quartz, judge my vow! The five boxing wizards jump quickly 0123456789";

struct Scene {
  TVecFont font{DefaultFontBytes()};
  std::vector<int> glyphs;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(1024 * 256, 0xFFFFFFFFu);
  Scene() {
    for (const char* p = kText; *p; ++p) glyphs.push_back(font.FindGlyph(uint32_t(static_cast<unsigned char>(*p))));
  }
  float Scale(int size) const { return 0.8f * float(size) * 4.0f / (font.Ascent() + font.Descent()); }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Draws the text once on one line, each glyph at its own quarter-pixel pen.
void DrawText(TZnMiniVecDraw& draw, const Scene& s, float scale) {
  float pen = 0;
  for (int g : s.glyphs) {
    if (g < 0) continue;
    draw.SetScale(scale, scale * s.font.FitFactor(g));
    draw.DrawGlyph(s.font.Program(g), s.font.ProgramSize(g), int(std::lround(pen)), 0);
    pen += s.font.Advance(g) * scale;
  }
}

// Draws the text over and over; a cold run empties the glyph cache before each pass, so every
// glyph is traced again, while a warm run draws from the cache filled by a first pass.
void RunVecDraw(benchmark::State& state, bool cold) {
  Scene& s = TheScene();
  TZnMiniVecDraw draw;
  draw.SetColor(1, TColor(0, 0, 0, 1), 1.0f);
  const float scale = s.Scale(int(state.range(0)));
  draw.BeginPixels(4, 100, s.pixels.data(), 1024, 256, 1024);
  if (!cold) DrawText(draw, s, scale);
  for (auto _ : state) {
    if (cold) draw.ClearCache();
    DrawText(draw, s, scale);
  }
  draw.EndText();
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.glyphs.size()));
}

void BM_VecDrawCold(benchmark::State& state) { RunVecDraw(state, true); }
void BM_VecDrawWarm(benchmark::State& state) { RunVecDraw(state, false); }

void BM_FreeTypeRender(benchmark::State& state) {
  Scene& s = TheScene();
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  const std::string path = std::string(VANTOREL_FONT_DIR) + "/DejaVuSans.ttf";
  if (FT_Init_FreeType(&library) || FT_New_Face(library, path.c_str(), 0, &face)) {
    state.SkipWithError("no FreeType or no DejaVuSans.ttf");
    return;
  }
  // The same size: our fonts have 32 font units to the em.
  const double pixelsPerEm = double(s.Scale(int(state.range(0)))) / 4.0 * 32.0;
  FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(pixelsPerEm * 64)), 72, 72);
  std::vector<FT_UInt> indices;
  for (const char* p = kText; *p; ++p) indices.push_back(FT_Get_Char_Index(face, FT_ULong(static_cast<unsigned char>(*p))));
  for (auto _ : state) {
    for (FT_UInt index : indices) {
      FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(indices.size()));
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace

BENCHMARK(BM_VecDrawCold)->Arg(16)->Arg(32);
BENCHMARK(BM_VecDrawWarm)->Arg(16)->Arg(32);
BENCHMARK(BM_FreeTypeRender)->Arg(16)->Arg(32);
