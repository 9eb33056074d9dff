/*
 * Turns words, or whatever a callback draws, into coverage masks by painting on an 8-bit alpha
 * cairo surface and copying its bytes into doubles. Letters opens the font in the current folder,
 * measures the text, shrinks it if it is too wide, then centres and fills it. The folder is shared
 * state read on each call, so SetFontFolder affects only later ones. The FreeType library is
 * shared too and starts with the first font.
 */
#include "Lettering.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace art {

namespace {

std::string gFontFolder = "/usr/share/fonts/truetype/dejavu";

// cairo may keep a font face past our last use of it, so the FreeType face is
// released by cairo when the face goes, and the library lives for the run.
FT_Library Library() {
  // Runs once, on first use; if it throws, the next call tries again.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l)) throw std::runtime_error("FreeType does not start");
    return l;
  }();
  return library;
}

// Cairo tells user data apart by the key's address, not its content, so the key must be one object
// that outlives its uses.
const cairo_user_data_key_t kFaceKey{};

void ReleaseFace(void* face) {
  FT_Done_Face(static_cast<FT_Face>(face));
}

// One glyph run of the text, laid out letter by letter so tracking can be added.
double SetRun(cairo_t* cr, const std::string& text, double tracking, bool draw) {
  double pen = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t n = 1;  // one UTF-8 character
    // The lead byte gives the length of the character: 0xC3, the first byte of an accented e,
    // means two bytes. The text must be valid UTF-8.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0)
      n = 4;
    else if (c >= 0xE0)
      n = 3;
    else if (c >= 0xC0)
      n = 2;
    const std::string ch = text.substr(i, n);
    cairo_text_extents_t e;
    cairo_text_extents(cr, ch.c_str(), &e);
    if (draw) {
      cairo_move_to(cr, pen, 0);
      cairo_text_path(cr, ch.c_str());
    }
    // Tracking goes between letters only: three letters advancing 10 each with tracking 2 give 34,
    // not 36.
    pen += e.x_advance + (i + n < text.size() ? tracking : 0);
    i += n;
  }
  return pen;
}

}  // namespace

void SetFontFolder(const std::string& folder) {
  gFontFolder = folder;
}

double Mask::Sample(double x, double y) const {
  // Pixel centres lie at +0.5, so x = 2.5 reads column 2 alone and x = 3 mixes columns 2 and 3
  // equally. At returns 0 outside the mask, so coverage fades out at the border.
  const double fx = x - 0.5, fy = y - 0.5;
  const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  const double tx = fx - x0, ty = fy - y0;
  return (At(x0, y0) * (1 - tx) + At(x0 + 1, y0) * tx) * (1 - ty) +
         (At(x0, y0 + 1) * (1 - tx) + At(x0 + 1, y0 + 1) * tx) * ty;
}

namespace {

Mask MaskOf(cairo_surface_t* surface, int w, int h) {
  cairo_surface_flush(surface);
  Mask mask;
  mask.w = w;
  mask.h = h;
  mask.v.resize(size_t(w) * h);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Expects an A8 surface, one byte per pixel. Cairo may pad its rows, hence the step by stride
  // rather than by w.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) mask.v[size_t(y) * w + x] = data[size_t(y) * stride + x] / 255.0;
  return mask;
}

}  // namespace

Mask DrawMask(int w, int h, const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  draw(cr);
  cairo_destroy(cr);
  Mask mask = MaskOf(surface, w, h);
  cairo_surface_destroy(surface);
  return mask;
}

Mask Letters(int w, int h, const std::string& fontFile, const std::string& text, double size, double cx,
             double baseline, double tracking, double maxWidth) {
  FT_Face face = nullptr;
  const std::string path = gFontFolder + "/" + fontFile;
  if (FT_New_Face(Library(), path.c_str(), 0, &face))
    throw std::runtime_error("cannot read the font " + path);
  cairo_font_face_t* cface = cairo_ft_font_face_create_for_ft_face(face, 0);
  // On success cairo owns the FreeType face and frees it through ReleaseFace. On failure it does
  // not, so the face is freed by hand, after the cairo face that uses it.
  if (cairo_font_face_set_user_data(cface, &kFaceKey, face, ReleaseFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cface);
    FT_Done_Face(face);
    throw std::runtime_error("cannot use the font " + path);
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_font_options_t* options = cairo_font_options_create();
  // Without hinting the advances grow in proportion to the size, which the fitting to maxWidth
  // depends on.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_set_font_face(cr, cface);
  cairo_set_font_size(cr, size);
  double width = SetRun(cr, text, tracking, false);
  if (maxWidth > 0 && width > maxWidth) {
    // The letters scale with the size, the tracking does not.
    const double gaps = tracking * double(text.size() > 0 ? text.size() - 1 : 0);
    // With width 220, four gaps of 5 and maxWidth 120, the factor is (120 - 20) / (220 - 20) =
    // 0.5, and the word becomes 100 + 20 wide. The floor of 0.1 keeps the size positive when the
    // gaps alone use up maxWidth.
    cairo_set_font_size(cr, size * std::max(0.1, (maxWidth - gaps) / std::max(1e-6, width - gaps)));
    width = SetRun(cr, text, tracking, false);
  }
  // Must follow the final measurement, as the centring uses that width, and precede the drawing
  // run, whose path starts at the moved origin.
  cairo_translate(cr, cx - width / 2, baseline);
  SetRun(cr, text, tracking, true);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_fill(cr);
  Mask mask = MaskOf(surface, w, h);
  cairo_font_options_destroy(options);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(cface);
  return mask;
}

}  // namespace art
