/*
 * Checks the picture generator from recipe text to finished file. ParseArtRecipe turns the text
 * into PictureRecipe entries, PaintPicture makes an Image from one of them, and EncodePicture or
 * EncodePng turns that image into bytes, which some tests write out and read back with
 * ReadPicture. Faults come back as a false result plus a message in `error`, some from parsing and
 * others only when the picture is painted. The font folder is shared state set outside the
 * recipes, so the lettering test has to put it back after pointing it elsewhere.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Lettering.h"
#include "Output.h"
#include "Recipe.h"

namespace {

TEST(ArtRecipe, FaultsNameTheirLine) {
  const struct {
    const char* text;
    // The number that opens each message is the line in the recipe text. Blank and comment lines
    // count, so the fault after "\n# comment\n" is on 3, and an entry continued with a backslash
    // is reported where it starts, so `b.png` is on 2 although its bad size stands on the next
    // line.
    const char* error;  // the start of the message
  } cases[] = {
      {"a.png nosuch size=4x4\n", "1: unknown painter 'nosuch'"},
      {"\n# comment\na.png\n", "3: 'a.png' names no painter"},
      {"a.gif solid size=4x4\n", "1: 'a.gif' is not .png or .jpg"},
      {"../a.png solid size=4x4\n", "1: '../a.png' leaves the output folder"},
      {"/a.png solid size=4x4\n", "1: '/a.png' leaves the output folder"},
      {"a.png solid\n", "1: 'a.png' needs size=WxH"},
      {"a.png solid size=0x4\n", "1: 'a.png' needs size=WxH"},
      {"a.png solid size=5000x4\n", "1: 'a.png' needs size=WxH"},
      {"a.png solid size=4x4 size=2x2\n", "1: 'size' is given twice"},
      {"a.png solid size=4x4 frames=3\n", "1: frames must divide the width"},
      {"a.png solid size=4x4 grid=3x2\n", "1: grid=CxR must divide the size"},
      {"a.png solid size=4x4 seed=x\n", "1: seed=x is not a number"},
      {"a.png solid size=4x4 oops\n", "1: 'oops' is not key=value"},
      {"a%d.png solid size=4x4 files=0\n", "1: files must be 1 to 1000"},
      {"a.png solid size=4x4 files=2\n", "1: files=N needs one %d in the name"},
      {"a%s.png solid size=4x4 files=2\n", "1: files=N needs one %d in the name"},
      {"ok.png solid size=2x2\nb.png solid \\\n  size=9\n", "2: 'b.png' needs size=WxH"},
  };
  for (const auto& c : cases) {
    std::vector<art::PictureRecipe> pictures;
    std::string error;
    EXPECT_FALSE(art::ParseArtRecipe(c.text, &pictures, &error)) << c.text;
    // rfind with position 0 can match only at the very start, so this is a prefix test; the rest
    // of the message may change freely.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    // A fault discards the whole recipe: in the last case `ok.png` is valid and comes first, yet
    // it must not be handed back.
    EXPECT_TRUE(pictures.empty());
  }
}

TEST(ArtRecipe, FilesBecomeNumberedFramesOfOneLoop) {
  std::vector<art::PictureRecipe> pictures;
  std::string error;
  ASSERT_TRUE(art::ParseArtRecipe("fire/%02d.png fire size=8x8 files=3 \\\n seed=4\n", &pictures, &error)) << error;
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0].name, "fire/00.png");
  EXPECT_EQ(pictures[2].name, "fire/02.png");
  // Numbering starts at 0, so files=3 ends with index 2, which the name pads to 02.
  EXPECT_EQ(pictures[2].params.Get("file_index", ""), "2");
  // The seed stands after the continued line break, so this also shows that the joined line's
  // options reach a numbered frame.
  EXPECT_EQ(pictures[1].params.Get("seed", ""), "4");
  // Frames of a loop differ from each other.
  art::Image a, b;
  ASSERT_TRUE(art::PaintPicture(pictures[0], &a, &error)) << error;
  ASSERT_TRUE(art::PaintPicture(pictures[1], &b, &error)) << error;
  double change = 0;
  // Sums the alpha differences over all 64 pixels; the threshold keeps tiny rounding differences
  // from passing as animation.
  for (size_t i = 0; i < a.px.size(); ++i) change += std::abs(a.px[i].a - b.px[i].a);
  EXPECT_GT(change, 0.5);
}

// Chunk types of a PNG file, in order.
std::vector<std::string> Chunks(const std::vector<unsigned char>& png) {
  std::vector<std::string> types;
  // Starts past the 8-byte PNG signature. The bound keeps the length and type reads inside the
  // data, even for a truncated file.
  for (size_t at = 8; at + 8 <= png.size();) {
    // The length is big-endian. Widening before the shift matters: a byte of 128 or more shifted
    // by 24 would not fit an int.
    const size_t len = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
    types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC, and the length counts the
    // data alone: IHDR with its 13 bytes moves `at` from 8 to 33.
    at += 12 + len;
  }
  return types;
}

TEST(ArtOutput, TheSameRecipeGivesTheSameBytesAndNoTimeStamp) {
  std::vector<art::PictureRecipe> pictures;
  std::string error;
  ASSERT_TRUE(art::ParseArtRecipe("a.png marble size=32x32 pattern=galaxy\nb.jpg wall size=16x16 style=marble\n",
                                  &pictures, &error));
  for (const art::PictureRecipe& r : pictures) {
    std::vector<unsigned char> first, second;
    // Each round paints afresh as well as encoding, so varying output from either step would show
    // up.
    for (auto* out : {&first, &second}) {
      art::Image image;
      ASSERT_TRUE(art::PaintPicture(r, &image, &error)) << error;
      ASSERT_TRUE(art::EncodePicture(r, image, out, &error)) << error;
    }
    EXPECT_EQ(first, second) << r.name;
  }
  art::Image image;
  std::vector<unsigned char> png;
  ASSERT_TRUE(art::PaintPicture(pictures[0], &image, &error));
  ASSERT_TRUE(art::EncodePicture(pictures[0], image, &png, &error));
  // The exact list rules out a tIME or text chunk, and also a second IDAT.
  EXPECT_EQ(Chunks(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(ArtOutput, TransparentPixelsHideNoColour) {
  // A fully transparent pixel is written as black, whatever colour it held.
  art::Image image(2, 1);
  image.at(0, 0) = {0.9, 0.2, 0.1, 0.0};
  image.at(1, 0) = {0.9, 0.2, 0.1, 1.0};
  std::vector<unsigned char> png;
  std::string error;
  ASSERT_TRUE(art::EncodePng(image, true, &png, &error)) << error;
  const std::string path = testing::TempDir() + "artgen-clear.png";
  ASSERT_TRUE(art::WriteFileAtomically(path, png, &error)) << error;
  art::Image back;
  ASSERT_TRUE(art::ReadPicture(path, &back, &error)) << error;
  EXPECT_EQ(back.at(0, 0).a, 0.0);
  // Rounding to 8 bits can shift a value by up to 0.5/255, about 0.002, which the tolerance of
  // 0.003 allows.
  EXPECT_NEAR(back.at(1, 0).r, 0.9, 0.003);
  EXPECT_NEAR(back.at(1, 0).g, 0.2, 0.003);
}

// A photo is the average of the source pixels each output pixel covers: a
// 6 x 4 picture of three colour columns (2 pixels each) and a lighter bottom
// half becomes, at 3 x 2, exactly those six colours; at 4 x 2 the middle
// pixels mix their neighbours by the share they cover.
TEST(ArtPainters, APhotoAveragesTheSourcePixelsItCovers) {
  art::Image source(6, 4);
  const art::Col columns[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const art::Col c = columns[x / 2];
      // The lower half is mixed evenly with white, so blue (0, 0, 1) becomes (0.5, 0.5, 1); that
      // is why the bottom right pixel is expected to have red 0.5 and blue 1.
      source.at(x, y) = y < 2 ? c : art::Col{c.r * 0.5 + 0.5, c.g * 0.5 + 0.5, c.b * 0.5 + 0.5, 1};
    }
  std::vector<unsigned char> png;
  std::string error;
  ASSERT_TRUE(art::EncodePng(source, false, &png, &error)) << error;
  const std::string path = testing::TempDir() + "artgen-photo-source.png";
  ASSERT_TRUE(art::WriteFileAtomically(path, png, &error)) << error;

  std::vector<art::PictureRecipe> pictures;
  ASSERT_TRUE(art::ParseArtRecipe(
      "a.png photo size=3x2 src=" + path + "\nb.png photo size=4x2 src=" + path + "\n", &pictures, &error))
      << error;
  art::Image small, wider;
  ASSERT_TRUE(art::PaintPicture(pictures[0], &small, &error)) << error;
  ASSERT_TRUE(art::PaintPicture(pictures[1], &wider, &error)) << error;
  EXPECT_NEAR(small.at(0, 0).r, 1.0, 0.003);
  EXPECT_NEAR(small.at(1, 0).g, 1.0, 0.003);
  EXPECT_NEAR(small.at(2, 1).b, 1.0, 0.003);
  EXPECT_NEAR(small.at(2, 1).r, 0.5, 0.003);
  // Output pixel 1 of 4 covers source columns 1.5 to 3: half a red, a green and a half.
  EXPECT_NEAR(wider.at(1, 0).r, 0.5 / 1.5, 0.003);
  // Each output pixel is 6/4 = 1.5 source columns wide. This one takes half of red column 1 and
  // all of green column 2, giving red 0.333 and green 0.667.
  EXPECT_NEAR(wider.at(1, 0).g, 1.0 / 1.5, 0.003);

  // A missing source passes parsing and fails only in painting. The parse must replace the old
  // entries, or pictures[0] would still be the readable `a.png`.
  ASSERT_TRUE(art::ParseArtRecipe("c.png photo size=3x2 src=" + path + ".missing\n", &pictures, &error));
  EXPECT_FALSE(art::PaintPicture(pictures[0], &small, &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// Lettering is set centred on its x with its baseline where asked, and a font
// that cannot be read is a clear fault of the picture.
TEST(ArtPainters, LettersStandWhereTheyAreSetAndAMissingFontIsAFault) {
  art::SetFontFolder(VANTOREL_FONT_DIR);
  const art::Mask m = art::Letters(200, 60, "DejaVuSerif-Bold.ttf", "IIII", 40, 100, 45);
  // The extremes start inverted, so any inked pixel narrows them to real bounds.
  int left = 200, right = -1, top = 60, bottom = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (m.At(x, y) > 0.5) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // With no ink at all, right stays -1 and left 200, which stops the test here.
  ASSERT_GE(right, left);
  EXPECT_NEAR((left + right) / 2.0, 100, 3);
  // The baseline is asked for at 45, so the last inked row is the one just above it.
  EXPECT_NEAR(bottom, 44, 1);               // capitals sit on the baseline
  EXPECT_NEAR(bottom - top, 40 * 0.73, 3);  // and rise the face's cap height

  std::vector<art::PictureRecipe> pictures;
  std::string error;
  art::SetFontFolder(testing::TempDir() + "no-fonts-here");
  ASSERT_TRUE(art::ParseArtRecipe("t.png page size=64x64 title=A\n", &pictures, &error)) << error;
  art::Image image;
  EXPECT_FALSE(art::PaintPicture(pictures[0], &image, &error));
  // The recipe gives only a title, so the font's file name in the message has to come from the
  // painter.
  EXPECT_NE(error.find("DejaVuSerif-Bold.ttf"), std::string::npos) << error;
  // The folder setting outlasts this test, so the real one is restored for whatever paints letters
  // next.
  art::SetFontFolder(VANTOREL_FONT_DIR);
  // A panel that is not x,y,w,h names itself.
  ASSERT_TRUE(art::ParseArtRecipe("p.png page size=64x64 panel1=1,2,3\n", &pictures, &error)) << error;
  // Three numbers instead of four get through the parser; the painter is what rejects them,
  // quoting the value as written.
  EXPECT_FALSE(art::PaintPicture(pictures[0], &image, &error));
  EXPECT_NE(error.find("1,2,3"), std::string::npos) << error;
}

}  // namespace
