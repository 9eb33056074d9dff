// imagegen: draws a picture from its recipe and writes it as a PNG.
//
//   imagegen RECIPE.txt OUT.png
//
// The recipe format is described in ImageRecipe.h. The same recipe always
// gives the same bytes.
#include <cstdio>
#include <fstream>

#include "ImageRecipe.h"
#include "PalettePng.h"
#include "tools/common/ToolFile.h"

namespace {

const char kUsage[] =
    "usage: imagegen RECIPE.txt OUT.png\n"
    "A recipe's lines: size W H; colour C RRGGBB or colour C RRGGBBAA (C one character,\n"
    "a line per colour, in palette order); pixels, then H rows of W such characters.\n"
    "Lines starting with # before pixels are comments.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && tool::IsHelp(argv[1])) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string text, error;
  if (!tool::ReadFile(argv[1], &text, &error)) {
    std::fprintf(stderr, "imagegen: %s\n", error.c_str());
    return 1;
  }
  PalettedImage image;
  if (!ParseImageRecipe(text, &image, &error)) {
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
