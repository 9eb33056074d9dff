// Glyphs per second: our scan converter with its span cache empty (cold) and
// full (warm), beside FreeType's FT_Load_Glyph + FT_Render_Glyph of the same
// glyphs from the same source font at the same size, in the same run. After
// the table come the ratios the goals are about: cold and warm against
// FreeType, at 16 and 32 pixels (medians of the repetitions). The warm glyphs
// are also drawn onto the screen of the software display, the game's own path,
// and the last ratios set that path against the pixel target.
//
//   bench_text [benchmark flags]   (by default 15 repetitions of 0.1 s, interleaved)
#include <ft2build.h>
#include FT_FREETYPE_H
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/display/TPlatformData.h"
#include "engine/render/TRenderer.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TVecFont.h"
#include "ui/text/TZnMiniVecDraw.h"

namespace {

const char kText[] = "Sphinx of black quartz, judge my vow! The five boxing wizards jump quickly 0123456789";

// One glyph of the text as the text layer hands it over: its program, its
// pen in quarter pixels along the line and its vertical scale.
struct Placed {
  const uint8_t* program;
  size_t size;
  int pen;
  float yScale;
};

struct Scene {
  TVecFont font{DefaultFontBytes()};
  std::vector<int> glyphs;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(1024 * 256, 0xFFFFFFFFu);
  Scene() {
    for (const char* p = kText; *p; ++p)
      glyphs.push_back(font.FindGlyph(uint32_t(static_cast<unsigned char>(*p))));
  }
  float Scale(int size) const { return 0.8f * float(size) * 4.0f / (font.Ascent() + font.Descent()); }
  // The text laid out on one line, each glyph at its own quarter-pixel pen.
  std::vector<Placed> Line(float scale) const {
    std::vector<Placed> line;
    float pen = 0;
    for (int g : glyphs) {
      if (g < 0) continue;
      line.push_back(
          {font.Program(g), font.ProgramSize(g), int(std::lround(pen)), scale * font.FitFactor(g)});
      pen += font.Advance(g) * scale;
    }
    return line;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void DrawLine(TZnMiniVecDraw& draw, const std::vector<Placed>& line, float scale) {
  for (const Placed& p : line) {
    draw.SetScale(scale, p.yScale);
    draw.DrawGlyph(p.program, p.size, p.pen, 0);
  }
}

// Draws the text over and over; a cold run empties the glyph cache before each pass, so every
// glyph is traced again, while a warm run draws from the cache filled by a first pass.
void RunVecDraw(benchmark::State& state, bool cold) {
  Scene& s = TheScene();
  TZnMiniVecDraw draw;
  draw.SetColor(1, TColor(0, 0, 0, 1), 1.0f);
  const float scale = s.Scale(int(state.range(0)));
  const std::vector<Placed> line = s.Line(scale);
  draw.BeginPixels(4, 100, s.pixels.data(), 1024, 256, 1024);
  if (!cold) DrawLine(draw, line, scale);
  for (auto _ : state) {
    if (cold) draw.ClearCache();
    DrawLine(draw, line, scale);
  }
  draw.EndText();
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}

void BM_VecDrawCold(benchmark::State& state) {
  RunVecDraw(state, true);
}
void BM_VecDrawWarm(benchmark::State& state) {
  RunVecDraw(state, false);
}

// The path the game's screens take: warm glyphs drawn onto the 800 x 600
// frame of the software display in 2D mode, as its buttons and texts are.
void BM_VecDrawScreenWarm(benchmark::State& state) {
  Scene& s = TheScene();
  TRenderer* renderer = TRenderer::Instance();  // makes the display object
  if (!TPlatformData::Instance()->SetDisplay(800, 600, false, true, true, false)) {
    state.SkipWithError("no software display");
    TRenderer::Destroy();
    return;
  }
  renderer->PushClipRect(TRect(0, 0, 800, 600));
  {
    TZnMiniVecDraw draw;
    draw.SetColor(1, TColor(0, 0, 0, 1), 1.0f);
    const float scale = s.Scale(int(state.range(0)));
    const std::vector<Placed> line = s.Line(scale);
    renderer->BeginDraw(false);
    {
      TScoped2d scope(renderer->Begin2d());
      draw.BeginText(4, 100, nullptr);
      DrawLine(draw, line, scale);
      draw.EndText();
      for (auto _ : state) {
        draw.BeginText(4, 100, nullptr);
        DrawLine(draw, line, scale);
        draw.EndText();
      }
    }
    renderer->EndDraw(false);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(line.size()));
  }
  TRenderer::Destroy();
}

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
  for (const char* p = kText; *p; ++p)
    indices.push_back(FT_Get_Char_Index(face, FT_ULong(static_cast<unsigned char>(*p))));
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

// The console table as usual, and each case's glyphs per second kept: the
// median of its repetitions, or its one run.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  // Coloured on a terminal only.
  RateReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("items_per_second");
      if (run.error_occurred || rate == run.counters.end()) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && !mMedian.count(run.run_name.str())))
        mRate[run.run_name.str()] = rate->second.value;
      if (median) mMedian[run.run_name.str()] = true;
    }
  }

  // "-" when a case did not run.
  void PrintRatios() const {
    auto rate = [this](const std::string& name) {
      const auto it = mRate.find(name);
      return it == mRate.end() ? 0.0 : it->second;
    };
    std::printf("\nratio to FreeType (goal: cold at least 1, warm at least 10)\n");
    for (const char* size : {"16", "32"}) {
      const double freeType = rate(std::string("BM_FreeTypeRender/") + size);
      for (const char* kind : {"Cold", "Warm"}) {
        const double ours = rate(std::string("BM_VecDraw") + kind + "/" + size);
        if (ours > 0 && freeType > 0)
          std::printf("%s px %s: %.2f\n", size, kind, ours / freeType);
        else
          std::printf("%s px %s: -\n", size, kind);
      }
    }
    std::printf("\nscreen path to pixel-target path, warm (goal: at least 1)\n");
    for (const char* size : {"16", "32"}) {
      const double screen = rate(std::string("BM_VecDrawScreenWarm/") + size);
      const double pixels = rate(std::string("BM_VecDrawWarm/") + size);
      if (screen > 0 && pixels > 0)
        std::printf("%s px: %.2f\n", size, screen / pixels);
      else
        std::printf("%s px: -\n", size);
    }
  }

 private:
  std::map<std::string, double> mRate;
  std::map<std::string, bool> mMedian;
};

}  // namespace

BENCHMARK(BM_VecDrawCold)->Arg(16)->Arg(32);
BENCHMARK(BM_VecDrawWarm)->Arg(16)->Arg(32);
BENCHMARK(BM_VecDrawScreenWarm)->Arg(16)->Arg(32);
BENCHMARK(BM_FreeTypeRender)->Arg(16)->Arg(32);

int main(int argc, char** argv) {
  // Repetitions in shuffled order, so that a change in the machine's load
  // falls on every case alike; flags given on the command line come after
  // these and win.
  std::vector<char*> args{argv[0]};
  std::string defaults[] = {"--benchmark_repetitions=15", "--benchmark_min_time=0.1",
                            "--benchmark_enable_random_interleaving=true",
                            "--benchmark_report_aggregates_only=true"};
  for (std::string& d : defaults) args.push_back(d.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
