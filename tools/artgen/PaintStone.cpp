// Painters of stone and wood: the wall textures and the boards.
#include <algorithm>
#include <cmath>

#include "Art.h"
#include "Materials.h"

namespace art {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A material with its relief lit by the scene light. lx, ly are lattice
// coordinates; `perPixel` is lattice units per pixel (for the slope).
Col LitMaterial(const std::string& kind, double lx, double ly, double perPixel, uint32_t seed, const Col& base,
                const Col& accent, int px, int py, double relief) {
  Col c = Material(kind, lx, ly, seed, base, accent, px, py);
  if (relief > 0 && (kind == "blocks" || kind == "planks" || kind == "mosaic")) {
    const double e = perPixel;
    const double h = MaterialHeight(kind, lx, ly, seed, px, py);
    const double gx = (MaterialHeight(kind, lx + e, ly, seed, px, py) - MaterialHeight(kind, lx - e, ly, seed, px, py)) / 2;
    const double gy = (MaterialHeight(kind, lx, ly + e, seed, px, py) - MaterialHeight(kind, lx, ly - e, seed, px, py)) / 2;
    c = Scale(c, LitSlope(gx, gy, relief * 4) * (0.55 + 0.45 * h));
  }
  return c;
}

RegisterPainter wallPainter("wall", [](Frame& f) {
  // A wall texture that tiles: style= (a material) colour= accent= cells= (repeats
  // of the material's largest feature across the tile) relief=
  const std::string kind = f.p.Get("style", "marble");
  const Col base = f.p.Colour("colour", "d8d0c0"), accent = f.p.Colour("accent", "8a8478");
  const int cells = f.p.Int("cells", 4), rows = f.p.Int("rows", cells);
  const double relief = f.p.Num("relief", 1.0);
  const bool banded = f.p.Has("band");
  const Col band = f.p.Colour("band", "b08a40");
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double lx = x / f.w * cells, ly = y / f.h * rows;
    Col c = LitMaterial(kind, lx, ly, double(cells) / f.w, f.seed, base, accent, cells, rows, relief);
    if (banded) {  // metal straps across the wood, one per tile
      const double d = std::fabs(x - f.w * 0.5) - f.w * 0.06;
      if (d < 0.5) {
        const Col metal = Scale(Material("bronze", lx, ly, f.seed + 5, band, band, cells, rows),
                                LitSlope(std::fabs(d) < 1.2 ? (x < f.w * 0.5 ? 0.6 : -0.6) : 0, 0, 1));
        const bool rivet = std::hypot(std::fmod(y + f.h, f.h / 2.0) - f.h / 4.0, x - f.w * 0.5) < 2.5;
        c = Mix(c, rivet ? Scale(metal, 1.3) : metal, Cover(d));
      }
    }
    return c;
  });
});

// --- boards ------------------------------------------------------------

// Where the play screen puts its parts (screen pixels).
constexpr double kFieldX = 126, kFieldY = 40, kFieldSize = 547;
constexpr double kFrame = 12;                           // the moulding round the field
constexpr double kBarX = 38, kBarY = 396, kBarW = 47, kBarH = 130;  // the power bar's place

double Motif(const std::string& motif, double u, double v, uint32_t seed) {
  // Inlay strength 0..1 at field point (u, v), 0..1 across the field.
  const double x = u - 0.5, y = v - 0.5, r = std::hypot(x, y), a = std::atan2(y, x);
  auto line = [](double d, double w) { return Clamp01(1 - std::fabs(d) / w); };
  const double w = 0.0035;
  if (motif == "circle") return line(r - 0.30, w) + line(r - 0.32, w * 0.6);
  if (motif == "rings") {
    double s = 0;
    for (int i = 1; i <= 4; ++i) s += line(r - 0.1 * i - 0.02, w) * Smooth(0.52, 0.48, std::fabs(y + 0.25) < 0.6 ? r : 0);
    return s;
  }
  if (motif == "oval") {
    const double d = std::hypot(x / 0.38, y / 0.26) - 1, d2 = std::hypot(x / 0.30, y / 0.17) - 1;
    return line(d * 0.3, w) + line(d2 * 0.25, w) + line(std::fabs(x) < 0.22 ? y : 1, w * 0.8);
  }
  if (motif == "squares") {
    const double sq = std::max(std::fabs(x), std::fabs(y));
    const double dia = (std::fabs(x) + std::fabs(y)) / std::sqrt(2.0);
    return line(r - 0.33, w) + line(sq - 0.23, w) + line(dia - 0.235, w) + line(r - 0.12, w);
  }
  if (motif == "stars") {
    double s = line(r - 0.34, w * 0.8) + line(r - 0.22, w * 0.6);
    s += line(std::fabs(std::sin(a * 6)) * r, w) * Smooth(0.35, 0.3, r) * Smooth(0.2, 0.24, r);
    const int gx = int(u * 40), gy = int(v * 40);
    const double h = Hash01(gx, gy, seed + 21);
    if (h > 0.965) {
      const double cx = (gx + 0.5) / 40, cy = (gy + 0.5) / 40;
      s += Clamp01(1 - std::hypot(u - cx, v - cy) / (0.0045 + (h - 0.965) * 0.12));
    }
    return s;
  }
  if (motif == "rosette") {
    double s = line(r - 0.31, w) + line(r - 0.09, w);
    for (int i = 0; i < 8; ++i) {
      const double ca = i * kPi / 4;
      s += line(std::hypot(x - std::cos(ca) * 0.11, y - std::sin(ca) * 0.11) - 0.11, w * 0.8) * Smooth(0.23, 0.21, r);
    }
    return s;
  }
  if (motif == "meander") {
    // A key pattern running round the field's edge.
    const double e = std::min({u, v, 1 - u, 1 - v});
    if (e < 0.04 || e > 0.1) return 0;
    const double along = (u < v) == (u < 1 - v) ? v : u;  // the coordinate along the nearer side
    const double t = std::fmod(along * 24, 1.0), k = (e - 0.04) / 0.06;
    const bool on = k < 0.15 || k > 0.85 || (t < 0.15 && k < 0.7) || (t > 0.5 && t < 0.65 && k > 0.3) ||
                    (k > 0.45 && k < 0.6 && t > 0.15 && t < 0.65);
    return on ? 0.9 : 0;
  }
  return 0;
}

RegisterPainter boardPainter("board", [](Frame& f) {
  // The picture behind a level: the floor of the place inside a marble frame,
  // the power bar's housing on the left and the bonus tray on the right.
  // floor= floor_colour= floor_accent= cells= motif= inlay= (colour of the inlay)
  // panel= (the side panels' stone colour)
  const std::string floor = f.p.Get("floor", "marble");
  const Col floorBase = f.p.Colour("floor_colour", "c8bca8"), floorAccent = f.p.Colour("floor_accent", "8a8070");
  const Col inlay = f.p.Colour("inlay", "c9a24e"), panel = f.p.Colour("panel", "3e362e");
  const std::string motif = f.p.Get("motif", "none");
  const double cells = f.p.Num("cells", 6);
  const Col marble = Hex("e4dccc"), gold = Hex("c9a24e");

  auto fieldSd = [&](double x, double y) {
    return SdRoundRect(x, y, kFieldX + kFieldSize / 2, kFieldY + kFieldSize / 2, kFieldSize / 2, kFieldSize / 2, 2);
  };
  auto frameSd = [&](double x, double y) {
    return SdRoundRect(x, y, kFieldX + kFieldSize / 2, kFieldY + kFieldSize / 2, kFieldSize / 2 + kFrame,
                       kFieldSize / 2 + kFrame, 8);
  };
  auto barSd = [&](double x, double y) {
    return SdRoundRect(x, y, kBarX + kBarW / 2, kBarY + kBarH / 2, kBarW / 2, kBarH / 2, kBarW / 2 - 4);
  };
  auto housingSd = [&](double x, double y) {
    return SdRoundRect(x, y, kBarX + kBarW / 2, kBarY + kBarH / 2 - 10, kBarW / 2 + 8, kBarH / 2 + 20, 14);
  };
  auto traySd = [&](double x, double y) { return SdRoundRect(x, y, 738, 446, 50, 96, 12); };
  auto slotSd = [&](double x, double y) {
    double d = 1e9;
    for (int i = 0; i < 5; ++i) d = std::min(d, SdCircle(x, y, 708, 515 - 36.0 * i, 17));
    return d;
  };
  // A raised shape's light: the slope of a bevel `b` pixels wide.
  auto bevelLight = [](const std::function<double(double, double)>& sd, double x, double y, double b, double k) {
    auto h = [&](double px, double py) { return Smooth(0, b, -sd(px, py)); };
    return LitSlope((h(x + 0.5, y) - h(x - 0.5, y)) * b, (h(x, y + 0.5) - h(x, y - 0.5)) * b, k);
  };

  // The floor of the field, with its inlay and the shade the frame casts.
  auto floorAt = [&](double x, double y) {
    const double u = (x - kFieldX) / kFieldSize, v = (y - kFieldY) / kFieldSize;
    Col m = LitMaterial(floor, u * cells, v * cells, cells / kFieldSize, f.seed + 7, floorBase, floorAccent, 0, 0, 0.8);
    const double ink = Clamp01(Motif(motif, u, v, f.seed));
    m = Mix(m, inlay, ink * 0.75);
    // The frame shades the floor's top and left edges; the middle is lit a little more.
    const double shade = 1 - 0.35 * std::exp(-(x - kFieldX) / 9) - 0.35 * std::exp(-(y - kFieldY) / 9);
    const double vignette = 1.06 - 0.22 * std::pow(std::hypot(u - 0.45, v - 0.42) * 1.3, 2);
    return Scale(m, std::max(0.3, shade) * vignette);
  };
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double ld = fieldSd(x, y);
    if (ld < -0.5) return floorAt(x, y);
    // The side panels and the band at the top: dark dressed stone.
    Col c = LitMaterial("blocks", x / 60.0, y / 30.0, 1 / 30.0, f.seed + 1, panel, Scale(panel, 1.25), 0, 0, 0.6);
    // A gold line under the top band.
    if (y < 32) c = Scale(c, 0.8);
    c = Mix(c, gold, Cover(std::fabs(y - 32.5) - 1.0) * Smooth(100, 112, x) * Smooth(700, 688, x));
    // Fluted pilasters above the trays.
    for (double px : {57.0, 742.0}) {
      const double d = SdRoundRect(x, y, px, 190, 34, 140, 6);
      if (d < 0.5) {
        const double flute = std::cos((x - px) / 68.0 * 7 * 2 * kPi);
        Col m = Scale(Material("marble", x / 70.0, y / 70.0, f.seed + 2, marble, Hex("9a9486")), 0.82 + 0.1 * flute);
        m = Scale(m, bevelLight([&](double a, double b) { return SdRoundRect(a, b, px, 190, 34, 140, 6); }, x, y, 4, 1.2));
        m = Scale(m, 0.85 - 0.25 * Smooth(240, 330, y));
        c = Mix(c, m, Cover(d));
      }
    }
    // The power bar's housing: bronze round a dark groove; a gold cap above it.
    const double hd = housingSd(x, y);
    if (hd < 0.5) {
      Col m = Material("bronze", x / 20.0, y / 20.0, f.seed + 3, Hex("6e4a26"), Hex("6e4a26"));
      m = Scale(m, bevelLight(housingSd, x, y, 5, 1.3));
      c = Mix(c, m, Cover(hd));
      const double capD = SdRoundRect(x, y, kBarX + kBarW / 2, 386, kBarW / 2 - 2, 8, 6);
      if (capD < 0.5) {
        Col g = Scale(Material("gold", x / 20.0, y / 20.0, f.seed + 4, gold, gold),
                      bevelLight([&](double a, double b) { return SdRoundRect(a, b, kBarX + kBarW / 2, 386, kBarW / 2 - 2, 8, 6); }, x, y, 4, 1.3));
        c = Mix(c, g, Cover(capD));
      }
      const double bd = barSd(x, y);
      if (bd < 0.5) {
        const Col groove = Scale(Hex("1e1610"), bevelLight(barSd, x, y, 6, -1.2));
        c = Mix(c, groove, Cover(bd));
      }
    }
    // The bonus tray with five sunken places.
    const double td = traySd(x, y);
    if (td < 0.5) {
      Col m = Scale(Material("basalt", x / 30.0, y / 30.0, f.seed + 5, Hex("2c2a2e"), Hex("5a5860")), bevelLight(traySd, x, y, 5, -1.0));
      const double rim = Cover(std::fabs(td + 2) - 2);
      m = Mix(m, Scale(gold, bevelLight(traySd, x, y, 4, 1.3)), rim);
      const double sd = slotSd(x, y);
      if (sd < 0.5) m = Mix(m, Scale(Hex("18161a"), bevelLight(slotSd, x, y, 5, -1.2)), Cover(sd));
      c = Mix(c, m, Cover(td));
    }
    // The field's marble frame.
    const double fd = frameSd(x, y);
    if (fd < 0.5) {
      Col m = Material("marble", x / 90.0, y / 90.0, f.seed + 6, marble, Hex("9a9486"));
      m = Scale(m, bevelLight(frameSd, x, y, 7, 1.3));
      // A gold fillet where the frame meets the floor.
      const double inner = fieldSd(x, y);
      m = Mix(m, Scale(gold, inner < 0 ? 1.0 : 0.85), Cover(std::fabs(inner - 2) - 1.5));
      c = Mix(c, m, Cover(fd));
    }
    if (ld < 0.5) c = Mix(c, floorAt(x, y), Cover(ld));
    return c;
  });
});

}  // namespace

}  // namespace art
