/*
 * Provides the colour arithmetic, drawing bridge, seeded noise, signed distances and lighting that
 * painters combine. A shape is a function returning a distance; Cover turns that into alpha,
 * LitSlope into brightness, and Image::Layer composites the result over the picture. Colours stay
 * straight (not premultiplied) doubles throughout, except inside Draw, which converts to cairo's
 * premultiplied 8-bit pixels and back. Noise depends only on its arguments, so equal seeds and
 * coordinates repeat the same picture. The one mutable shared state is the map behind Painters(),
 * which RegisterPainter objects fill.
 */
#include "Art.h"

#include <algorithm>
#include <stdexcept>

namespace art {

Col Hex(const std::string& textIn) {
  std::string text = textIn;
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  // The character test has to come before stoi, which would otherwise accept a sign or a space
  // inside a pair. A pair such as "80" becomes 128 / 255, about 0.502.
  if ((text.size() != 6 && text.size() != 8) || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw std::runtime_error("colour '" + textIn + "' is not rrggbb or rrggbbaa");
  auto byte = [&](size_t i) { return std::stoi(text.substr(i, 2), nullptr, 16) / 255.0; };
  return {byte(0), byte(2), byte(4), text.size() == 8 ? byte(6) : 1.0};
}

Col Mix(const Col& a, const Col& b, double t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

Col Scale(const Col& c, double k) {
  return {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k), c.a};
}

Col WithAlpha(const Col& c, double a) {
  return {c.r, c.g, c.b, Clamp01(a)};
}

// Straight colours must be weighted by their alpha and divided by the combined alpha. A
// half-transparent top over an opaque ground gives alpha 1 and the plain average of the two
// colours.
Col Over(const Col& top, const Col& below) {
  const double a = top.a + below.a * (1 - top.a);
  if (a <= 0) return {0, 0, 0, 0};
  auto ch = [&](double t, double b) { return (t * top.a + b * below.a * (1 - top.a)) / a; };
  return {ch(top.r, below.r), ch(top.g, below.g), ch(top.b, below.b), a};
}

double Clamp01(double v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// The edges must differ, as their difference is the divisor. They may be given in descending
// order, which turns the ramp round; DropShadow relies on that.
double Smooth(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

double Lerp(double a, double b, double t) {
  return a + (b - a) * t;
}

// Clips to the picture, yet fn still counts from the unclipped corner, so a rectangle hanging over
// the edge keeps its pattern in place. With x0 = -3 the first pixel drawn is column 0 and fn
// receives 3.5.
void Image::Shade(int x0, int y0, int rw, int rh, const std::function<Col(double, double)>& fn) {
  for (int y = std::max(0, y0); y < std::min(h, y0 + rh); ++y)
    for (int x = std::max(0, x0); x < std::min(w, x0 + rw); ++x) at(x, y) = fn(x - x0 + 0.5, y - y0 + 0.5);
}

void Image::Layer(int x0, int y0, int rw, int rh, const std::function<Col(double, double)>& fn) {
  for (int y = std::max(0, y0); y < std::min(h, y0 + rh); ++y)
    for (int x = std::max(0, x0); x < std::min(w, x0 + rw); ++x) {
      const Col c = fn(x - x0 + 0.5, y - y0 + 0.5);
      if (c.a > 0) at(x, y) = Over(c, at(x, y));
    }
}

void Draw(Image& image, const std::function<void(cairo_t*)>& fn) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.w, image.h);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  auto q = [](double v) { return uint32_t(std::lround(Clamp01(v) * 255.0)); };
  for (int y = 0; y < image.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
    for (int x = 0; x < image.w; ++x) {
      const Col& c = image.at(x, y);
      const double a = Clamp01(c.a);
      // ARGB32 is a native-endian 32-bit word with alpha in the top byte and colour multiplied by
      // alpha, so writing whole uint32_t values is right on either byte order.
      row[x] = (q(a) << 24) | (q(c.r * a) << 16) | (q(c.g * a) << 8) | q(c.b * a);
    }
  }
  // Cairo must be told that the pixels were written directly; likewise the flush after drawing
  // finishes pending work before they are read back.
  cairo_surface_mark_dirty(s);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  fn(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  for (int y = 0; y < image.h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    for (int x = 0; x < image.w; ++x) {
      const uint32_t v = row[x];
      const double a = (v >> 24) / 255.0;
      Col& c = image.at(x, y);
      // No colour can be recovered from a fully transparent pixel, and the division by a further
      // down would be by zero.
      if (a <= 0) {
        c = {0, 0, 0, 0};
        continue;
      }
      // Keep the exact float colour where cairo left the pixel untouched.
      const uint32_t before = (q(c.a) << 24) | (q(c.r * c.a) << 16) | (q(c.g * c.a) << 8) | q(c.b * c.a);
      if (before == v) continue;
      // Undoes the premultiplication: a stored 64 under alpha 128 comes back as 0.5. The clamp
      // holds the quotient at 1.
      c = {Clamp01(((v >> 16) & 255) / 255.0 / a), Clamp01(((v >> 8) & 255) / 255.0 / a),
           Clamp01((v & 255) / 255.0 / a), a};
    }
  }
  cairo_surface_destroy(s);
}

void SetSource(cairo_t* cr, const Col& c) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// --- noise ---------------------------------------------------------------

namespace {

// Each step can be undone (xor with a shift, multiplication by an odd number modulo 2^32), so
// different inputs never collide here.
uint32_t Mix32(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

// The remainder in C++ takes the sign of v, so -1 with period 4 gives -1 and is lifted to 3. A
// period of 0 or less means no repetition.
int Wrap(int v, int period) {
  if (period <= 0) return v;
  v %= period;
  return v < 0 ? v + period : v;
}

// Slope and curvature are both zero at 0 and 1, so neighbouring noise cells join without visible
// creases.
double Fade(double t) {
  return t * t * t * (t * (t * 6 - 15) + 10);
}

}  // namespace

// Hashing seed, y and x in nested steps keeps (1, 2) and (2, 1) apart. The top 24 bits divided by
// 2^24 give a value from 0 up to but not including 1.
double Hash01(int x, int y, uint32_t seed) {
  const uint32_t h = Mix32(uint32_t(x) * 0x9E3779B1U ^ Mix32(uint32_t(y) * 0x85EBCA77U ^ Mix32(seed + 0x165667B1U)));
  return (h >> 8) / 16777216.0;
}

// Blends the hashes of the four surrounding lattice corners. floor keeps cells even below zero: x
// = -0.25 lies in cell -1 at 0.75. Wrapping the corners closes the seam: with period 4, the right
// corner of cell 3 is column 0 again.
double ValueNoise(double x, double y, uint32_t seed, int periodX, int periodY) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  const double tx = Fade(x - fx), ty = Fade(y - fy);
  auto h = [&](int dx, int dy) { return Hash01(Wrap(ix + dx, periodX), Wrap(iy + dy, periodY), seed); };
  return Lerp(Lerp(h(0, 0), h(1, 0), tx), Lerp(h(0, 1), h(1, 1), tx), ty);
}

// The periods double along with the coordinates, so each octave still tiles over the same span,
// and a period of 0 stays 0. Dividing by the summed amplitudes (0.875 for three octaves) keeps the
// result within 0..1. Needs at least one octave.
double Fbm(double x, double y, uint32_t seed, int octaves, int periodX, int periodY) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise(x, y, seed + uint32_t(o) * 1013U, periodX, periodY);
    norm += amp;
    x *= 2;
    y *= 2;
    periodX *= 2;
    periodY *= 2;
    amp *= 0.5;
  }
  return sum / norm;
}

double Turb(double x, double y, uint32_t seed, int octaves, int periodX, int periodY) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Folds the noise around its middle and stretches it back to 0..1: 0.3 becomes 0.4, and values
    // near 0.5 fall to 0 and form the creases.
    sum += amp * std::fabs(ValueNoise(x, y, seed + uint32_t(o) * 7919U, periodX, periodY) - 0.5) * 2;
    norm += amp;
    x *= 2;
    y *= 2;
    periodX *= 2;
    periodY *= 2;
    amp *= 0.5;
  }
  return sum / norm;
}

// --- shapes and light ----------------------------------------------------

double SdRoundRect(double x, double y, double cx, double cy, double hw, double hh, double r) {
  r = std::min({r, hw, hh});
  // Measures against the rectangle shrunk by r, then subtracts r to round the corners. With hw 10,
  // hh 5, r 2 and a point 11 to the right of the centre, qx is 3 and qy is -3, giving 3 - 2 = 1
  // pixel outside.
  const double qx = std::fabs(x - cx) - (hw - r), qy = std::fabs(y - cy) - (hh - r);
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

double SdCircle(double x, double y, double cx, double cy, double r) {
  return std::hypot(x - cx, y - cy) - r;
}

// Never negative, as a line has no inside; subtract a half-width to get a stroke. Clamping t
// rounds the ends, and a zero-length segment acts as the point (ax, ay).
double SdSegment(double x, double y, double ax, double ay, double bx, double by) {
  const double px = x - ax, py = y - ay, vx = bx - ax, vy = by - ay;
  const double len2 = vx * vx + vy * vy;
  const double t = len2 > 0 ? Clamp01((px * vx + py * vy) / len2) : 0;
  return std::hypot(px - vx * t, py - vy * t);
}

// An edge through the pixel centre (d = 0) gives one half; full and zero coverage are reached half
// a pixel to either side.
double Cover(double d) {
  return Clamp01(0.5 - d);
}

// Picture rows grow downwards, so the negative y points up.
const Vec3 kLight = [] {
  const double x = -0.50, y = -0.62, z = 0.60;
  const double n = std::sqrt(x * x + y * y + z * z);
  return Vec3{x / n, y / n, z / n};
}();

double Lit(double nx, double ny, double nz) {
  const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
  const double d = (nx * kLight.x + ny * kLight.y + nz * kLight.z) / n;
  const double ambient = 0.45, diffuse = 0.75;
  // The divisor is the brightness of the normal (0, 0, 1), which makes flat surfaces exactly 1.
  // Normals turned away from the light get about 0.5, those facing it about 1.33.
  return (ambient + diffuse * std::max(0.0, d)) / (ambient + diffuse * kLight.z);
}

double Specular(double nx, double ny, double nz, double power) {
  const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Adding 1 to z adds the viewer's direction (0, 0, 1), which gives the half-way vector once
  // normalised.
  double hx = kLight.x, hy = kLight.y, hz = kLight.z + 1;
  const double hn = std::sqrt(hx * hx + hy * hy + hz * hz);
  hx /= hn, hy /= hn, hz /= hn;
  const double d = std::max(0.0, (nx * hx + ny * hy + nz * hz) / n);
  return std::pow(d, power);
}

double LitSlope(double gx, double gy, double strength) {
  return Lit(-gx * strength, -gy * strength, 1.0);
}

// --- parameters ----------------------------------------------------------

std::string Params::Get(const std::string& key, const std::string& fallback) const {
  auto it = values.find(key);
  return it == values.end() ? fallback : it->second;
}

double Params::Num(const std::string& key, double fallback) const {
  auto it = values.find(key);
  if (it == values.end()) return fallback;
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(it->second, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Trailing text is refused: "12px" stops after two of four characters. isfinite refuses "inf"
  // and "nan", which stod accepts.
  if (used != it->second.size() || !std::isfinite(v)) throw std::runtime_error(key + "=" + it->second + " is not a number");
  return v;
}

int Params::Int(const std::string& key, int fallback) const {
  return int(std::lround(Num(key, fallback)));
}

Col Params::Colour(const std::string& key, const std::string& fallback) const {
  return Hex(Get(key, fallback));
}

// A static inside the function exists from the first call, so registrations made during static
// initialisation work in whatever order the source files start.
std::map<std::string, Painter>& Painters() {
  static std::map<std::string, Painter> painters;
  return painters;
}

// Shades a raised shape given by its signed distance: the surface colour comes
// from `surface`, the bevel of `bevel` pixels catches the scene light.
void Relief(Frame& f, const std::function<double(double, double)>& sd, double bevel,
            const std::function<Col(double, double)>& surface, double strength, bool sunken) {
  f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double d = sd(x, y);
    const double cover = Cover(d);
    if (cover <= 0) return Col{0, 0, 0, 0};
    auto height = [&](double px, double py) { return Smooth(0, bevel, -sd(px, py)); };
    // Central difference across one pixel. Multiplying by bevel cancels the ramp's own 1 / bevel,
    // so wide bevels are as steep as narrower ones, near 1.5 at mid-ramp.
    const double gx = (height(x + 0.5, y) - height(x - 0.5, y)) * bevel;
    const double gy = (height(x, y + 0.5) - height(x, y - 0.5)) * bevel;
    const double k = sunken ? -strength : strength;
    const Col c = Scale(surface(x, y), LitSlope(gx * k, gy * k, 1.0));
    return WithAlpha(c, c.a * cover);
  });
}

// A soft shadow under a shape, cast away from the light.
void DropShadow(Frame& f, const std::function<double(double, double)>& sd, double dx, double dy, double blur,
                double strength) {
  f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double d = sd(x - dx, y - dy);
    // Descending edges make the shadow fade outwards: with blur 10 it has full strength from 3
    // pixels inside the shape, half at 3.5 outside and none at 10. blur must not be 0.
    return Col{0.08, 0.05, 0.03, strength * Smooth(blur, -blur * 0.3, d)};
  });
}

}  // namespace art
