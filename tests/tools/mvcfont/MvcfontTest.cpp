// The font converter and its render check: the command line, known answers
// taken from FreeType directly, the fonts the build makes, and the agreement
// of our drawing with FreeType's own at 12, 24 and 48 pixels.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FontConvert.h"
#include "engine/core/TRect.h"
#include "platform/gfx/SurfacePng.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TTextLayout.h"
#include "ui/text/TVecFont.h"

namespace {

const std::string kSans = std::string(VANTOREL_FONT_DIR) + "/DejaVuSans.ttf";
// The source of the built-in default font.
const std::string kBuiltInSource = std::string(VANTOREL_FONT_DIR) + "/DejaVuSansCondensed.ttf";
const std::string kPangram = "Sphinx of black quartz, judge my vow! 0123456789";

struct ToolRun {
  int status;
  std::string output;
};

ToolRun RunTool(const std::string& arguments) {
  const std::string command = std::string(VANTOREL_BINARY_DIR) + "/bin/" + arguments + " 2>&1";
  ToolRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class MvcfontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("mvcfont-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_FALSE(FT_Init_FreeType(&library));
    if (FT_New_Face(library, kSans.c_str(), 0, &face)) GTEST_SKIP() << "no " << kSans;
  }
  void TearDown() override {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string Path(const char* name) const { return (dir / name).string(); }

  std::filesystem::path dir;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

// Ink masks: 1 where coverage reaches 40 %, which keeps one-pixel strokes
// at a half-pixel phase on both sides, whatever each side rounds to.
constexpr int kInk = 102;

struct Mask {
  int width = 0, height = 0;
  std::vector<uint8_t> ink;
  TRect Box() const {
    TRect b(width, height, 0, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (ink[size_t(y * width + x)]) {
          b.left = std::min(b.left, x), b.top = std::min(b.top, y);
          b.right = std::max(b.right, x + 1), b.bottom = std::max(b.bottom, y + 1);
        }
    return b;
  }
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && ink[size_t(y * width + x)]; }
};

// Intersection over union after moving b's ink box onto a's; a single pixel
// at the edge of a box can cross the threshold on one side only, so the best
// placement within one pixel of that alignment counts.
double InkIoU(const Mask& a, const Mask& b) {
  const TRect ba = a.Box(), bb = b.Box();
  double best = 0.0;
  for (int ox = -1; ox <= 1; ++ox)
    for (int oy = -1; oy <= 1; ++oy) {
      const int dx = bb.left - ba.left + ox, dy = bb.top - ba.top + oy;
      int both = 0, either = 0;
      for (int y = std::min(ba.top, bb.top - dy); y < std::max(ba.bottom, bb.bottom - dy); ++y)
        for (int x = std::min(ba.left, bb.left - dx); x < std::max(ba.right, bb.right - dx); ++x) {
          const bool pa = a.At(x, y), pb = b.At(x + dx, y + dy);
          both += pa && pb;
          either += pa || pb;
        }
      if (either) best = std::max(best, double(both) / either);
    }
  return best;
}

// FreeType's own drawing of the text: unhinted outlines, anti-aliased, each
// placed at the same fractional pen position and baseline as our layout puts
// it, so that only the shapes are compared.
Mask FreeTypeMask(FT_Face face, const std::string& text, double pixelsPerEm, const std::vector<double>& penX,
                  double baseline, int width, int height) {
  FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(pixelsPerEm * 64)), 72, 72);
  Mask m;
  m.width = width;
  m.height = height;
  m.ink.assign(size_t(m.width * m.height), 0);
  const double baseRow = std::floor(baseline);
  for (size_t i = 0; i < text.size() && i < penX.size(); ++i) {
    const char c = text[i];
    const double pen = penX[i];
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(static_cast<unsigned char>(c)));
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) continue;
    const double whole = std::floor(pen);
    FT_Outline_Translate(&face->glyph->outline, FT_Pos(std::lround((pen - whole) * 64)),
                         -FT_Pos(std::lround((baseline - baseRow) * 64)));
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    for (unsigned y = 0; y < bm.rows; ++y)
      for (unsigned x = 0; x < bm.width; ++x) {
        const int px = int(whole) + face->glyph->bitmap_left + int(x);
        const int py = int(baseRow) - face->glyph->bitmap_top + int(y);
        if (px >= 0 && py >= 0 && px < m.width && py < m.height && bm.buffer[y * unsigned(bm.pitch) + x] >= kInk)
          m.ink[size_t(py * m.width + px)] = 1;
      }
  }
  return m;
}

Mask PngMask(const std::string& path) {
  gfx::ArgbImage image;
  Mask m;
  if (!gfx::ReadPng(path, image)) return m;
  m.width = image.width;
  m.height = image.height;
  for (uint32_t p : image.pixels) m.ink.push_back(255 - int((p >> 8) & 0xFF) >= kInk);
  return m;
}

}  // namespace

TEST_F(MvcfontTest, CommandLine) {
  const std::string font = Path("a.mvec");
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"mvcfont --help", 0},
      {"mvcfont_convert --help", 0},
      {"mvcfont", 2},
      {"mvcfont --bogus in out", 2},
      {"mvcfont --codes 9-1 in out", 2},
      {"mvcfont '" + Path("missing.ttf") + "' '" + font + "'", 1},
      {"mvcfont --codes 0x4E00 '" + kSans + "' '" + font + "'", 1},  // no glyph of those codes
      {"mvcfont --codes 65,32 '" + kSans + "' '" + font + "'", 0},
      {"mvcfont render '" + font + "' huge AB '" + Path("a.png") + "'", 2},
      {"mvcfont render '" + kSans + "' 12 AB '" + Path("a.png") + "'", 1},  // not an MVC4 font
      {"mvcfont render '" + font + "' 12 AB '" + Path("a.png") + "'", 0},
      // Wider or taller than the largest texture: refused, never drawn past its end.
      {"mvcfont render '" + font + "' 1000 AAAAAAAAAAAA '" + Path("wide.png") + "'", 1},
      {"mvcfont render '" + font + "' 1000 'A<br>A<br>A' '" + Path("tall.png") + "'", 1},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
  }
  EXPECT_TRUE(std::filesystem::exists(Path("a.png")));
}

// Advances and ink boxes match FreeType's own figures for the glyph, at 4096
// program units (32 font units of 128) to the em.
TEST_F(MvcfontTest, GlyphRecordsAgreeWithFreeType) {
  std::vector<uint8_t> bytes;
  std::string error;
  mvcfont::ConvertOptions plain, caps;
  ASSERT_TRUE(mvcfont::ParseCodeRanges("32,65-66,97,0x2026", &plain.codes));
  caps.codes = plain.codes;
  caps.smallCaps = true;
  ASSERT_TRUE(mvcfont::ConvertFont(kSans, plain, &bytes, &error)) << error;
  TVecFont font(bytes);
  ASSERT_EQ(font.Count(), 5);
  EXPECT_EQ(font.Code(0), 32u);
  EXPECT_EQ(font.Code(4), 0x2026u);
  const double unit = 32.0 / face->units_per_EM;  // font units per source unit
  for (uint32_t code : {uint32_t('A'), uint32_t('B'), uint32_t('a')}) {
    SCOPED_TRACE(code);
    ASSERT_FALSE(FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING));
    FT_BBox box;
    FT_Outline_Get_BBox(&face->glyph->outline, &box);
    const int g = font.FindGlyph(code);
    ASSERT_GE(g, 0);
    EXPECT_NEAR(font.Advance(g), face->glyph->metrics.horiAdvance * unit, 0.01);
    EXPECT_NEAR(font.XMin(g), box.xMin * unit, 0.05);
    EXPECT_NEAR(font.XMax(g), box.xMax * unit, 0.05);
    EXPECT_NEAR(font.YMin(g), -box.yMax * unit, 0.05);
    EXPECT_NEAR(font.YMax(g), -box.yMin * unit, 0.05);
  }
  // Small capitals: 'a' is 'A' reduced.
  ASSERT_TRUE(mvcfont::ConvertFont(kSans, caps, &bytes, &error)) << error;
  TVecFont small(bytes);
  const int A = small.FindGlyph('A'), a = small.FindGlyph('a');
  EXPECT_NEAR(small.Advance(a), small.Advance(A) * 0.78f, 0.02);
  EXPECT_NEAR(small.YMin(a), small.YMin(A) * 0.78f, 0.05);
}

// Among small capitals the figures stand as tall as capitals: a font whose
// plain figures are old-style (EB Garamond's '1' is as short as an 'x') gives
// its lining ones, the glyphs named "one.lnum" and so on.
TEST_F(MvcfontTest, SmallCapitalsTakeTheFontsLiningFigures) {
  const std::string garamond = "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf";
  if (!std::filesystem::exists(garamond)) GTEST_SKIP() << "no " << garamond;
  mvcfont::ConvertOptions caps;
  caps.smallCaps = true;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(mvcfont::ConvertFont(garamond, caps, &bytes, &error)) << error;
  TVecFont font(bytes);
  const float capital = -font.YMin(font.FindGlyph('H'));
  for (char figure : std::string("0123456789")) {
    SCOPED_TRACE(figure);
    EXPECT_NEAR(-font.YMin(font.FindGlyph(uint32_t(figure))), capital, capital * 0.06);
  }
}

TEST_F(MvcfontTest, BuiltFontsCoverTheGamesCharacters) {
  const std::string built[] = {std::string(VANTOREL_BINARY_DIR) + "/generated/fonts/default.mvec",
                               std::string(VANTOREL_BINARY_DIR) + "/bin/assets/fonts/garava_small_caps.mvec"};
  for (const std::string& path : built) {
    SCOPED_TRACE(path);
    TVecFont font(ReadFile(path));
    ASSERT_GT(font.Count(), 0);
    for (uint32_t c = 32; c <= 255; ++c)
      if (c <= 126 || c >= 160) {
        EXPECT_GE(font.FindGlyph(c), 0) << c;
      }
    for (uint32_t c : {0x2013u, 0x2014u, 0x2019u, 0x201Cu, 0x201Du, 0x2026u, 0x20ACu}) EXPECT_GE(font.FindGlyph(c), 0) << c;
    // Every glyph fits the line box or is squeezed into it.
    for (int i = 0; i < font.Count(); ++i) EXPECT_LE(font.FitFactor(i), 1.0f);
  }
}

TEST_F(MvcfontTest, RenderAgreesWithFreeTypeAt12_24And48Pixels) {
  const std::string font = std::string(VANTOREL_BINARY_DIR) + "/generated/fonts/default.mvec";
  TVecFont metrics(ReadFile(font));
  ASSERT_GT(metrics.Count(), 0);
  FT_Face builtInFace = nullptr;
  if (FT_New_Face(library, kBuiltInSource.c_str(), 0, &builtInFace)) GTEST_SKIP() << "no " << kBuiltInSource;
  struct Done {
    FT_Face f;
    ~Done() { FT_Done_Face(f); }
  } done{builtInFace};
  for (int size : {12, 24, 48}) {
    SCOPED_TRACE(size);
    const std::string png = Path("pangram.png");
    const ToolRun run = RunTool("mvcfont render '" + font + "' " + std::to_string(size) + " '" + kPangram + "' '" + png + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const Mask ours = PngMask(png);
    // Our size puts ascent + descent at 80 % of the size; the em is 32 font units.
    const double pixelsPerEm = 0.8 * size / (metrics.Ascent() + metrics.Descent()) * 32.0;
    // Where our layout starts the pen and puts the baseline (the tool draws 2 pixels in).
    TFontTable table;
    table.Insert("f", std::make_unique<TVecFont>(ReadFile(font)));
    const TColor black(0, 0, 0, 1);
    std::unique_ptr<TTextLayout> layout(CreateTextLayout(kPangram.c_str(), 1 << 24, 2 * size, 0, "f", size, &black));
    ASSERT_EQ(layout->GetLineCount(), 1);
    const TTextLine& line = *layout->Lines()[0];
    // Our renderer puts each glyph on the quarter pixel nearest to its pen.
    const double originQ = std::round((2.0 + line.x + line.xShift) * 4.0);
    const double unit = line.runs[0].scale;
    std::vector<double> pens;
    double penQ = 0;
    for (char c : kPangram) {
      pens.push_back((originQ + std::round(penQ)) / 4.0);
      penQ += metrics.Advance(metrics.FindGlyph(uint32_t(static_cast<unsigned char>(c)))) * unit;
    }
    const Mask theirs = FreeTypeMask(builtInFace, kPangram, pixelsPerEm, pens, std::round((2.0 + line.ascent / 4.0) * 4.0) / 4.0,
                                     ours.width, ours.height);
    const double iou = InkIoU(theirs, ours);
    if (const char* dump = std::getenv("MVCFONT_DUMP")) {
      for (const Mask* m : {&theirs, &ours}) {
        gfx::ArgbImage img;
        img.width = m->width;
        img.height = m->height;
        for (uint8_t v : m->ink) img.pixels.push_back(v ? 0xFF000000u : 0xFFFFFFFFu);
        gfx::WritePng(std::string(dump) + (m == &ours ? "/ours" : "/theirs") + std::to_string(size) + ".png", img);
      }
    }
    EXPECT_GE(iou, 0.9);
    RecordProperty("iou_" + std::to_string(size), std::to_string(iou));
    std::printf("ink IoU at %d px: %.3f\n", size, iou);
  }
}
