/*
 * Compares a rendered image with a stored PNG, channel by channel, and stops at the first pixel
 * beyond the tolerance; when the environment asks for an update it writes the PNG instead and
 * compares nothing.
 */
#include "GoldenImage.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gfxtest {

std::string CompareWithGolden(const gfx::ArgbImage& image, const std::string& folder, const std::string& name,
                              int tolerance) {
  const std::string path = folder + "/" + name + ".png";
  const char* update = std::getenv("VANTOREL_UPDATE_GOLDEN");
  // The first character alone decides, so an unset, empty or "0" variable leads to the comparison.
  if (update && *update == '1') {
    if (!gfx::WritePng(path, image)) return "cannot write " + path;
    return {};
  }
  gfx::ArgbImage golden;
  if (!gfx::ReadPng(path, golden)) return "cannot read " + path + " (run with VANTOREL_UPDATE_GOLDEN=1)";
  if (golden.width != image.width || golden.height != image.height) return "size differs from " + path;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t a = image.At(x, y), b = golden.At(x, y);
      for (int ch = 0; ch < 32; ch += 8) {
        // Both channels become signed before the subtraction: 10 against 12 gives -2, which the
        // second half of the test below catches.
        const int d = int((a >> ch) & 255) - int((b >> ch) & 255);
        if (d > tolerance || d < -tolerance) {
          char buf[160];
          std::snprintf(buf, sizeof buf, "%s: pixel (%d, %d) is %08X, golden %08X", name.c_str(), x, y, a, b);
          return buf;
        }
      }
    }
  }
  return {};
}

}  // namespace gfxtest
