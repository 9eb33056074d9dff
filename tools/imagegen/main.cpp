// imagegen: draws a picture from its recipe and writes it as a PNG.
//
//   imagegen RECIPE.txt OUT.png
//
// The recipe format is described in ImageRecipe.h. The same recipe always
// gives the same bytes.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ImageRecipe.h"
#include "PalettePng.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: imagegen RECIPE OUT.png\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "imagegen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  PalettedImage image;
  std::string error;
  if (!ParseImageRecipe(text.str(), &image, &error)) {
    std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
    return 1;
  }
  std::vector<uint8_t> png;
  if (!EncodePalettePng(image, &png, &error)) {
    std::fprintf(stderr, "imagegen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "imagegen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
