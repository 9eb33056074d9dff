// Shared pieces of the picture generator: colours, a float picture, noise,
// signed distances, lighting and the painter registry.
//
// Every picture is lit the same way: one light from the upper left, a little
// in front of the picture plane (kLight). Painters that model relief (bevels,
// spheres, carved grooves) shade with Lit() so the whole game reads as one set.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace art {

struct Col {
  double r = 0, g = 0, b = 0, a = 1;
};

Col Hex(const std::string& text);  // "rrggbb" or "rrggbbaa", '#' optional; throws on bad text
Col Mix(const Col& a, const Col& b, double t);
Col Scale(const Col& c, double k);  // colour times k, alpha kept
Col WithAlpha(const Col& c, double a);
// Porter-Duff "over" of straight colours.
Col Over(const Col& top, const Col& below);

double Clamp01(double v);
double Smooth(double e0, double e1, double x);  // smoothstep
double Lerp(double a, double b, double t);

// A picture of straight (not premultiplied) RGBA doubles.
struct Image {
  int w = 0, h = 0;
  std::vector<Col> px;
  Image() = default;
  Image(int width, int height, Col fill = {0, 0, 0, 0}) : w(width), h(height), px(size_t(width) * height, fill) {}
  Col& at(int x, int y) { return px[size_t(y) * w + x]; }
  const Col& at(int x, int y) const { return px[size_t(y) * w + x]; }
  // Sets every pixel of the rectangle from fn(x + 0.5, y + 0.5) (pixel centres, local to the rectangle).
  void Shade(int x0, int y0, int rw, int rh, const std::function<Col(double, double)>& fn);
  // Like Shade, but lays fn's colour over what is there.
  void Layer(int x0, int y0, int rw, int rh, const std::function<Col(double, double)>& fn);
};

// cairo drawing onto an Image: the image is copied into an ARGB surface, the
// callback draws, and the result is copied back.
void Draw(Image& image, const std::function<void(cairo_t*)>& fn);
void SetSource(cairo_t* cr, const Col& c);

// Deterministic noise from an integer hash; `seed` picks an independent field.
// Periodic variants repeat every `period` lattice cells in x and y, so a
// picture built from them tiles without seams.
double Hash01(int x, int y, uint32_t seed);
double ValueNoise(double x, double y, uint32_t seed, int periodX = 0, int periodY = 0);
double Fbm(double x, double y, uint32_t seed, int octaves, int periodX = 0, int periodY = 0);
// Turbulence: sum of |noise - 0.5|, crisper creases for marble veins.
double Turb(double x, double y, uint32_t seed, int octaves, int periodX = 0, int periodY = 0);

// Signed distances in pixels (negative inside).
double SdRoundRect(double x, double y, double cx, double cy, double hw, double hh, double r);
double SdCircle(double x, double y, double cx, double cy, double r);
double SdSegment(double x, double y, double ax, double ay, double bx, double by);
// Coverage of a pixel from a signed distance (one-pixel anti-aliased edge).
double Cover(double d);

// The scene light (unit vector toward the light).
struct Vec3 {
  double x, y, z;
};
extern const Vec3 kLight;
// Brightness factor for a surface normal, 1.0 for a flat surface facing the viewer.
double Lit(double nx, double ny, double nz);
// Specular highlight strength for a normal (Blinn, viewer along +z).
double Specular(double nx, double ny, double nz, double power);
// Brightness of a height field's slope: gx, gy are the height's change per pixel.
double LitSlope(double gx, double gy, double strength = 1.0);

// Parameters of one picture, from its recipe line.
struct Params {
  std::map<std::string, std::string> values;
  std::string Get(const std::string& key, const std::string& fallback) const;
  double Num(const std::string& key, double fallback) const;
  int Int(const std::string& key, int fallback) const;
  Col Colour(const std::string& key, const std::string& fallback) const;
  bool Has(const std::string& key) const { return values.count(key) != 0; }
};

// What a painter draws into: one frame of the picture.
struct Frame {
  Image& image;
  int x0, y0, w, h;  // the frame's rectangle in the picture
  int index, count;  // frame number and number of frames
  uint32_t seed;
  const Params& p;
  // Phase of the frame in an animation loop, 0 <= t < 1.
  double T() const { return count > 1 ? double(index) / count : 0.0; }
};

using Painter = std::function<void(Frame&)>;
std::map<std::string, Painter>& Painters();

struct RegisterPainter {
  RegisterPainter(const char* name, Painter painter) { Painters()[name] = std::move(painter); }
};

// Shades a raised shape given by its signed distance: the surface colour comes
// from `surface`, the bevel of `bevel` pixels catches the scene light; `sunken`
// lights it as a hollow instead.
void Relief(Frame& f, const std::function<double(double, double)>& sd, double bevel,
            const std::function<Col(double, double)>& surface, double strength = 1.0, bool sunken = false);
// A soft shadow under a shape, cast away from the light.
void DropShadow(Frame& f, const std::function<double(double, double)>& sd, double dx, double dy, double blur,
                double strength);

}  // namespace art
