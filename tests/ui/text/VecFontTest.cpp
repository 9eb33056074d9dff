// The MVC4 font object: known-answer loading, damaged files, the line box and
// fit factors.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FontBuilder.h"
#include "TextFixture.h"
#include "engine/files/LogicalNames.h"
#include "ui/text/GlyphLayers.h"
#include "ui/text/TVecFont.h"

using namespace fonttest;

namespace {

// Three glyphs: a space, 'W' (ascent 12) and a tall '|' reaching 30 units up.
std::vector<uint8_t> SmallFont() {
  return BuildFont({
      {' ', 0, 0, 0, 0, 640, Program().End()},
      {'W', -128, 1152, -1536, 0, 1280, Program::Rect(-1, -12, 9, 0)},
      {'|', 0, 256, -3840, 512, 384, Program::Rect(0, -30, 2, 4)},
  });
}

}  // namespace

TEST(VecFont, LoadsRecordsMetricsAndPrograms) {
  const std::vector<uint8_t> bytes = SmallFont();
  TVecFont font(bytes);
  ASSERT_EQ(font.Count(), 3);
  EXPECT_EQ(font.FindGlyph(' '), 0);
  EXPECT_EQ(font.FindGlyph('W'), 1);
  EXPECT_EQ(font.FindGlyph('|'), 2);
  EXPECT_EQ(font.FindGlyph('A'), -1);
  EXPECT_EQ(font.FindGlyph(0x10000 + 'W'), -1);
  EXPECT_FLOAT_EQ(font.XMin(1), -1.0f);
  EXPECT_FLOAT_EQ(font.XMax(1), 9.0f);
  EXPECT_FLOAT_EQ(font.Advance(0), 5.0f);
  EXPECT_FLOAT_EQ(font.Advance(7), 0.0f);
  EXPECT_EQ(font.Program(-1), nullptr);
  // The space's program is the single end command, right after the 54 bytes of records.
  ASSERT_NE(font.Program(0), nullptr);
  EXPECT_EQ(font.Program(0)[0], 8);
  EXPECT_EQ(font.ProgramSize(0), bytes.size() - 66);
  // Ascent from 'W', descent from the deepest ASCII glyph ('|', 4 units).
  EXPECT_FLOAT_EQ(font.Ascent(), 12.0f);
  EXPECT_FLOAT_EQ(font.Descent(), 4.0f);
  EXPECT_FLOAT_EQ(font.Margin(true), 3.0f);
  EXPECT_FLOAT_EQ(font.Margin(false), 1.0f);
  // '|' reaches 30 units up against a top of 12 + 3: squeezed by half.
  EXPECT_FLOAT_EQ(font.FitFactor(2), 0.5f);
  EXPECT_FLOAT_EQ(font.FitFactor(1), 1.0f);
  EXPECT_FLOAT_EQ(font.FitFactor(9), 1.0f);
}

TEST(VecFont, LineBoxIsNeverEmpty) {
  // No 'W': the tallest ASCII glyph gives the ascent.
  TVecFont noW(BuildFont({{'A', 0, 128, -1024, 0, 256, Program::Rect(0, -8, 1, 0)}}));
  EXPECT_FLOAT_EQ(noW.Ascent(), 8.0f);
  // Nothing with height at all: one font unit, so no scale divides by zero.
  TVecFont flat(BuildFont({{' ', 0, 0, 0, 0, 256, Program().End()}}));
  EXPECT_GT(flat.Ascent() + flat.Descent(), 0.0f);
  EXPECT_FLOAT_EQ(flat.FitFactor(0), 1.0f);
}

class DamagedFontTest : public TextFixture {};

TEST_F(DamagedFontTest, DamagedFilesLoadEmptyWithOneLogLine) {
  const std::vector<uint8_t> good = SmallFont();
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(n)); };
  std::vector<uint8_t> offsetPastEnd = good;
  offsetPastEnd[12 + 18 * 2 + 14] = 0xFF;  // the last record's program offset
  std::vector<uint8_t> offsetInRecords = good;
  offsetInRecords[12 + 14] = 20;
  offsetInRecords[12 + 15] = offsetInRecords[12 + 16] = offsetInRecords[12 + 17] = 0;
  std::vector<uint8_t> hugeCount = good;
  hugeCount[4] = hugeCount[5] = 0xFF;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool logged;
  } cases[] = {
      {"wrong magic", [&] { auto b = good; b[3] = '3'; return b; }(), false},
      {"empty file", {}, false},
      {"header only", cut(8), true},
      {"records cut", cut(12 + 18 * 2 + 5), true},
      {"offset past the end", offsetPastEnd, true},
      {"offset inside the records", offsetInRecords, true},
      {"count beyond the file", hugeCount, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Log();
    TVecFont font(c.bytes);
    EXPECT_EQ(font.Count(), 0);
    EXPECT_EQ(font.FindGlyph('W'), -1);
    EXPECT_EQ(font.Program(0), nullptr);
    EXPECT_GT(font.Ascent() + font.Descent(), 0.0f);
    const std::string added = Log().substr(before.size());
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), c.logged ? 1 : 0) << added;
  }
}

TEST(VecFont, ProgramSizeStopsAtTheEndOfTheFile) {
  // The last glyph's program is cut after the move command's first operand.
  std::vector<uint8_t> bytes = BuildFont({{'A', 0, 0, 0, 0, 0, Program().Fill(1).Move(100, 100)}});
  bytes.resize(bytes.size() - 2);
  TVecFont font(bytes);
  ASSERT_EQ(font.Count(), 1);
  EXPECT_EQ(font.ProgramSize(0), 5u);
}

// Faces with no file of their own all share the one fallback font (here the
// built-in one, which "__DEFAULT" names too); a face with a file keeps its own.
TEST(FontTable, UnknownFacesShareOneFallback) {
  TFontTable table;
  TVecFont* builtIn = table.Get("__DEFAULT");
  ASSERT_NE(builtIn, nullptr);
  EXPECT_GT(builtIn->Count(), 100);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(table.Get(TString::Format("fonts/none%d.mvec", i)), builtIn) << i;
  EXPECT_EQ(table.Get("fonts/default.mvec"), builtIn);
  EXPECT_EQ(table.Size(), TFontTable::kMaxFaces);  // further faces are answered, not kept
  TVecFont* own = table.Insert("mono", std::make_unique<TVecFont>(fonttest::MonoFont({{32, 126}})));
  EXPECT_NE(own, builtIn);
  EXPECT_EQ(table.Get("mono"), own);
  table.Clear();
  EXPECT_EQ(table.Size(), 0u);
  EXPECT_NE(table.Get("other"), nullptr);
}

// Faces come from markup, which may hold outside text: only a font file among
// the game's assets is read. A raw path, a per-user name, a pipe or a file
// that is no font gets the fallback (and the pipe is never opened, which
// would block for good).
TEST(FontTable, OnlyAssetFontFilesAreRead) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vantorel-faces-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::vector<uint8_t> font = fonttest::MonoFont({{32, 126}});
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream((dir / name).string(), std::ios::binary) << bytes;
    return (dir / name).string();
  };
  const std::string fontFile = write("own.mvec", std::string(font.begin(), font.end()));
  const std::string textFile = write("text.mvec", std::string(4096, 'x'));
  const std::string pipe = (dir / "pipe.mvec").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  SetNameEntry("fonts/own.mvec", TResolvedName::Disk(fontFile.c_str()));
  SetNameEntry("fonts/text.mvec", TResolvedName::Disk(textFile.c_str()));
  SetNameEntry("fonts/pipe.mvec", TResolvedName::Disk(pipe.c_str()));

  TFontTable table;
  TVecFont* builtIn = table.Get("__DEFAULT");
  TVecFont* own = table.Get("fonts/own.mvec");
  EXPECT_NE(own, builtIn);
  EXPECT_EQ(own->Count(), 95);
  for (std::string face : {"::" + fontFile, "::" + pipe, std::string("fonts/text.mvec"),
                           std::string("fonts/pipe.mvec"), "user:" + fontFile, std::string("::/dev/zero")})
    EXPECT_EQ(table.Get(face.c_str()), builtIn) << face;

  for (const char* key : {"fonts/own.mvec", "fonts/text.mvec", "fonts/pipe.mvec"}) RemoveNameEntry(key);
  fs::remove_all(dir);
}

// Once the table is full, a face it does not hold gets the fallback without
// its file being opened (a font file may be 16 MB, and markup may name a new
// face on every line).
TEST(FontTable, AFullTableReadsNoFurtherFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vantorel-full-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::vector<uint8_t> font = fonttest::MonoFont({{32, 126}});
  const std::string file = (dir / "late.mvec").string();
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  SetNameEntry("fonts/late.mvec", TResolvedName::Disk(file.c_str()));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, file.c_str(), IN_OPEN), 0);

  TFontTable table;
  TVecFont* fallback = table.Get("__DEFAULT");
  for (size_t i = 1; table.Size() < TFontTable::kMaxFaces; ++i) table.Get(TString::Format("face%zu", i));
  EXPECT_EQ(table.Get("fonts/late.mvec"), fallback);
  char events[4096];
  EXPECT_LT(read(watch, events, sizeof events), 0) << "the 65th face's file was opened";
  EXPECT_EQ(table.Size(), TFontTable::kMaxFaces);
  // With room in the table, the same face is read and kept.
  table.Clear();
  EXPECT_NE(table.Get("fonts/late.mvec"), table.Get("__DEFAULT"));
  EXPECT_GT(read(watch, events, sizeof events), 0) << "the watch sees no open at all";

  close(watch);
  RemoveNameEntry("fonts/late.mvec");
  fs::remove_all(dir);
}

// A glyph of many layers costs time with the square of its layer count to
// fill: fonts whose glyphs hold more than the bound are refused at once (an
// empty font, one log line); a glyph at the bound, programs overlapping or
// cut short, and commands whose operand bytes are 1 count right.
class GlyphLayersTest : public TextFixture {};

TEST_F(GlyphLayersTest, FontsWithTooManyLayersInAGlyphAreRefused) {
  const auto layered = [](int layers, bool end) {
    fonttest::Program p;
    for (int i = 0; i < layers; ++i) p.Op(1).Fill(1).Move(128, 128).Line(1, 1).Line(128, 1);
    if (end) p.End();
    return p;
  };
  const struct {
    int layers;
    bool end;
    int counted;
  } cases[] = {{0, true, 0},
               {1, true, 1},
               {kMaxGlyphLayers, true, kMaxGlyphLayers},
               {kMaxGlyphLayers + 1, true, kMaxGlyphLayers + 1},
               {5000, false, kMaxGlyphLayers + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layers);
    const std::vector<uint8_t> bytes =
        fonttest::BuildFont({{'A', 0, 1024, -1024, 0, 1280, fonttest::Program::Rect(0, -8, 8, 0)},
                             {'B', 0, 1024, -1024, 0, 1280, layered(c.layers, c.end)}});
    EXPECT_EQ(MostGlyphLayers(TVecFont(bytes)), c.counted);
    const std::string face = "layers" + std::to_string(c.layers);
    TVecFont* font = table->Insert(face.c_str(), std::make_unique<TVecFont>(bytes));
    const bool refused = c.layers > kMaxGlyphLayers;
    EXPECT_EQ(font->Count(), refused ? 0 : 2);
    EXPECT_EQ(Log().find("Font " + face + " has a glyph of more than") != std::string::npos, refused)
        << Log();
  }
}
