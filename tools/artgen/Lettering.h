// Lettering for the pictures: words set in the DejaVu outline fonts through
// cairo and FreeType, as a coverage mask that painters then gild, carve or
// shade like any other shape. Hinting is off, so the same font file always
// gives the same mask.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace art {

// The folder the font files are read from (default: Debian's DejaVu folder).
void SetFontFolder(const std::string& folder);

// A coverage mask (0..1 per pixel, w * h values, row by row).
struct Mask {
  int w = 0, h = 0;
  std::vector<double> v;
  double At(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.0 : v[size_t(y) * w + x]; }
  // Bilinear coverage at a point in pixel units (pixel centres at +0.5).
  double Sample(double x, double y) const;
};

// A mask drawn with cairo: whatever `draw` fills in opaque black is covered.
Mask DrawMask(int w, int h, const std::function<void(cairo_t*)>& draw);

// Sets `text` in `fontFile` (a file name in the font folder) at `size` pixels,
// centred on `cx` with its baseline at `baseline`; `tracking` adds pixels
// between letters; a `maxWidth` above 0 sets a word wider than that smaller
// until it fits. Throws std::runtime_error when the font cannot be read.
Mask Letters(int w, int h, const std::string& fontFile, const std::string& text, double size, double cx,
             double baseline, double tracking = 0, double maxWidth = 0);

}  // namespace art
