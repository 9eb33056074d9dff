#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ImageRecipe.h"
#include "PalettePng.h"
#include "engine/files/LogicalNames.h"
#include "engine/files/TFile.h"
#include "engine/image/ImageDecoding.h"

namespace {

struct BadRecipe {
  const char* text;
  const char* error;  // the start of the message, line number first
};

// Each recipe is wrong in one way; the message names the line and the fault.
TEST(ImageRecipe, FaultsAreReportedWithTheirLine) {
  const BadRecipe cases[] = {
      {"size 2 1\nshade . 000000\n", "2: unknown word 'shade'"},
      {"size 0 4\n", "1: each side must be"},
      {"size 5000 4\n", "1: each side must be"},
      {"size 2\n", "1: size needs"},
      {"size 2 1\ncolour . 000000\ncolour . ffffff\n", "3: colour '.' is named twice"},
      {"size 2 1\ncolour . 00zz00\n", "2: colour value must be"},
      {"size 2 1\ncolour ab 000000\n", "2: colour needs"},
      {"colour . 000000\npixels\n", "2: pixels before size"},
      {"size 2 1\npixels\n", "2: pixels before any colour"},
      {"size 2 1\ncolour . 000000\npixels\n...\n", "4: row has 3 pixels, not 2"},
      {"size 2 1\ncolour . 000000\npixels\n.x\n", "4: 'x' is not a colour"},
      {"size 2 2\ncolour . 000000\npixels\n..\n", "4: 1 rows, not 2"},
      {"size 2 1\ncolour . 000000\npixels\n..\n..\n", "5: more than 1 rows"},
      {"size 2 1\ncolour . 000000\n", "2: no pixels"},
  };
  for (const BadRecipe& c : cases) {
    PalettedImage image;
    std::string error;
    EXPECT_FALSE(ParseImageRecipe(c.text, &image, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
  }
}

// Decodes PNG bytes through the engine's own reader, as the game loads them.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& png, int* width, int* height, bool* alpha) {
  ClearNameMap();
  RegisterMemoryFile("recipe.png", png.data(), png.size());
  uint8_t* pixels = nullptr;
  int side = 0;
  std::vector<uint8_t> out;
  if (LoadPngImage("recipe.png", &pixels, width, height, &side, alpha)) {
    for (int y = 0; y < *height; ++y)
      out.insert(out.end(), pixels + size_t(y) * side * 4, pixels + (size_t(y) * side + *width) * 4);
  }
  std::free(pixels);
  RegisterMemoryFile("recipe.png", nullptr, 0);
  return out;
}

// Pictures of 3 opaque colours (2-bit indices) and of 5 colours, one of them
// see-through (4-bit indices and a transparency chunk), come back from the
// decoder pixel for pixel, and the same recipe always gives the same bytes.
TEST(ImageRecipe, PicturesDecodeToTheirRecipe) {
  struct Case {
    const char* text;
    bool alpha;
  };
  const Case cases[] = {
      {"# three colours\nsize 3 2\ncolour . ff00ff\ncolour X 102030\ncolour o f0e0d0\npixels\n.Xo\noX.\n",
       false},
      {"size 5 1\ncolour a 000000\ncolour b 111111\ncolour c 222222\ncolour d 333333\ncolour e 44556680\n"
       "pixels\nedcba\n",
       true},
  };
  for (const Case& c : cases) {
    PalettedImage image;
    std::string error;
    ASSERT_TRUE(ParseImageRecipe(c.text, &image, &error)) << error;
    std::vector<uint8_t> png, again;
    ASSERT_TRUE(EncodePalettePng(image, &png, &error)) << error;
    ASSERT_TRUE(EncodePalettePng(image, &again, &error)) << error;
    EXPECT_EQ(png, again);
    int w = 0, h = 0;
    bool alpha = false;
    const std::vector<uint8_t> bgra = Decode(png, &w, &h, &alpha);
    ASSERT_EQ(w, image.width);
    ASSERT_EQ(h, image.height);
    EXPECT_EQ(alpha, c.alpha);
    for (size_t i = 0; i < image.indices.size(); ++i) {
      const PaletteColour& want = image.palette[image.indices[i]];
      EXPECT_EQ(bgra[i * 4 + 0], want.b) << i;
      EXPECT_EQ(bgra[i * 4 + 1], want.g) << i;
      EXPECT_EQ(bgra[i * 4 + 2], want.r) << i;
      EXPECT_EQ(bgra[i * 4 + 3], want.a) << i;
    }
  }
}

}  // namespace
