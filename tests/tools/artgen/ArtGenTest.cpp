#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Output.h"
#include "Recipe.h"

namespace {

TEST(ArtRecipe, FaultsNameTheirLine) {
  const struct {
    const char* text;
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
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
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
  EXPECT_EQ(pictures[2].params.Get("file_index", ""), "2");
  EXPECT_EQ(pictures[1].params.Get("seed", ""), "4");
  // Frames of a loop differ from each other.
  art::Image a, b;
  ASSERT_TRUE(art::PaintPicture(pictures[0], &a, &error)) << error;
  ASSERT_TRUE(art::PaintPicture(pictures[1], &b, &error)) << error;
  double change = 0;
  for (size_t i = 0; i < a.px.size(); ++i) change += std::abs(a.px[i].a - b.px[i].a);
  EXPECT_GT(change, 0.5);
}

// Chunk types of a PNG file, in order.
std::vector<std::string> Chunks(const std::vector<unsigned char>& png) {
  std::vector<std::string> types;
  for (size_t at = 8; at + 8 <= png.size();) {
    const size_t len = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
    types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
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
  EXPECT_NEAR(back.at(1, 0).r, 0.9, 0.003);
  EXPECT_NEAR(back.at(1, 0).g, 0.2, 0.003);
}

}  // namespace
