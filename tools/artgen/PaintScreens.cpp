// Painters of the screens and their pieces: the city views, the clouds, the
// menu's frame, the parchment pages, the story bands, the emblems, the
// credits' fades, the arcade's veil and the scaled shots of the game.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "Materials.h"
#include "Output.h"
#include "Scene.h"

namespace art {

namespace {

constexpr double kPi = 3.14159265358979323846;
// --- city views ---------------------------------------------------------------

RegisterPainter cityPainter("cityview", [](Frame& f) {
  // The city on its hills under the sky.  look=day|dawn|dusk horizon= (the hills'
  // line, pixels) scale= (a storey in the nearest row) title= title_y= title_size=
  // (gilded lettering) groove=x,y,w,h (a bar's groove) vignette=
  const CityLook look = LookNamed(f.p.Get("look", "day"));
  const double horizon = f.p.Num("horizon", f.h * 0.55), scale = f.p.Num("scale", f.h / 18.0);
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    Col c = SkyAt(look, x, y, horizon, f.w);
    // Thin high clouds lit from the left.
    const double cl =
        Smooth(0.55, 0.8, Fbm(x / 90.0, y / 14.0, f.seed + 40, 4)) * Smooth(horizon, horizon * 0.3, y);
    return Mix(c, Hex("fffaf0"), cl * 0.5);
  });
  Shapes s;
  AddHills(s, look, 0, f.w, horizon - scale * 0.5, scale * 2.2, 0.7, f.seed + 1, f.h);
  AddCity(s, look, -scale * 2, f.w + scale * 2, horizon + scale * 0.4, scale * 0.45, 0.55, f.seed + 2);
  AddHills(s, look, 0, f.w, horizon + scale * 1.2, scale * 1.0, 0.3, f.seed + 3, f.h);
  AddCity(s, look, -scale * 3, f.w + scale * 3, horizon + scale * 2.4, scale * 0.75, 0.28, f.seed + 4);
  AddTemple(s, look, f.w * f.p.Num("temple", 0.72), horizon + scale * 3.6, scale * 7, scale * 4.2, 0.12,
            f.seed + 5);
  AddCity(s, look, -scale * 4, f.w + scale * 4, horizon + scale * 5.2, scale * 1.1, 0.08, f.seed + 6);
  for (int i = 0; i < 5; ++i)
    AddCypress(s, look, f.w * (0.05 + 0.23 * i + 0.05 * Hash01(i, 1, f.seed)), horizon + scale * 6.4,
               scale * 0.9, scale * (3.4 + Hash01(i, 2, f.seed)), 0.02, f.seed + 10 + uint32_t(i));
  LayShapes(f, s);
  // The light of the morning: warm on the left, a cooler shade on the right and below.
  const double vignette = f.p.Num("vignette", 0.25);
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const Col c = f.image.at(f.x0 + int(x), f.y0 + int(y));
    const double u = x / f.w - 0.3, v = y / f.h - 0.35;
    return Scale(c, 1.08 - vignette * (u * u + v * v) * 1.6);
  });
  if (f.p.Has("title"))
    Title(f, f.p.Get("title", ""), f.w / 2.0, f.p.Num("title_y", f.h * 0.25),
          f.p.Num("title_size", f.h / 7.0), f.p.Num("tracking", 2));
  if (f.p.Has("groove")) Groove(f, ParseBox(f.p.Get("groove", "")));
});

RegisterPainter cloudsPainter("clouds", [](Frame& f) {
  // Soft clouds on nothing, repeating from the bottom edge to the top, lit from
  // the upper left.
  const int period = 4;
  auto density = [&](double x, double y) {
    const double u = x / f.w * period, v = y / f.h * period;
    return Smooth(
        0.42, 0.78,
        Fbm(u, v, f.seed, 5, period, period) * (0.75 + 0.5 * Fbm(u * 0.5, v, f.seed + 3, 2, 0, period)));
  };
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double d = density(x, y);
    const double lit = density(x - 3, y - 3);
    Col c = Mix(Hex("c8ccd8"), Hex("fffaf0"), Clamp01(0.55 + (d - lit) * 2.5 + (1 - d) * 0.3));
    return WithAlpha(c, d * 0.85);
  });
});

// --- the menu's frame ------------------------------------------------------------

// A fluted marble pilaster filling the frame: capital above, pedestal below.
void Pilaster(Frame& f, bool leftSide) {
  const double w = f.w, h = f.h;
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    Col c = MarbleAt(x + (leftSide ? 0 : 500), y, f.seed);
    const double shaftL = w * 0.16, shaftR = w * 0.84;
    const double capital = h * 0.12, pedestal = h * 0.78;
    if (y > capital && y < pedestal && x > shaftL && x < shaftR) {
      // Flutes: shallow grooves, each lit on its right wall.
      const double u = (x - shaftL) / (shaftR - shaftL) * 7;
      const double k = u - std::floor(u);
      c = Scale(c, 0.92 + 0.16 * std::sin(k * kPi - kPi / 2) * -1 + 0.05);
    }
    // Mouldings: bands of the capital and the pedestal with their shadows.
    for (double band : {capital * 0.35, capital * 0.7, capital, pedestal, pedestal + h * 0.04, h * 0.95}) {
      const double d = y - band;
      if (d > -2 && d < 0) c = Scale(c, 1.15);
      if (d >= 0 && d < 3) c = Scale(c, 0.72 + d * 0.08);
    }
    if (y > pedestal) c = Scale(c, 0.93);
    // The edges of the pilaster: lit on the left, in shade on the right.
    c = Scale(c, 1 + 0.12 * Smooth(6, 0, x) - 0.3 * Smooth(w - 8, w, x));
    return c;
  });
  // A gold rosette on the pedestal.
  const double cx = w / 2, cy = h * 0.87, r = w * 0.16;
  GoldRelief(
      f, [&](double x, double y) { return SdCircle(x, y, cx, cy, r); }, 2.5);
  GoldRelief(
      f,
      [&](double x, double y) {
        const double a = std::atan2(y - cy, x - cx);
        return SdCircle(x, y, cx, cy, r * (0.55 + 0.15 * std::cos(a * 8)));
      },
      2, true);
}

void MenuTop(Frame& f) {
  // The entablature over the view: a frieze with the game's name, a band of
  // meander and a row of dentils whose shadow falls on the view below.
  const double cornice = f.h - 4;
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    if (y >= cornice) {
      // Below the dentils: only their shadow on the view.
      return Col{0.08, 0.05, 0.03, 0.45 * Smooth(f.h, cornice, y)};
    }
    Col c = MarbleAt(x, y, f.seed);
    c = Scale(c, 0.95 + 0.08 * Smooth(cornice, 0, y));
    // Dentils under the cornice.
    if (y > cornice - 9) {
      const double k = std::fmod(x, 12.0);
      c = Scale(c, k < 8 ? (k < 1.5 ? 1.15 : 1.0) : 0.6);
    }
    // Mouldings round the frieze.
    for (double band : {6.0, 12.0, cornice - 26, cornice - 12}) {
      const double d = y - band;
      if (d > -2 && d < 0) c = Scale(c, 1.15);
      if (d >= 0 && d < 3) c = Scale(c, 0.7 + d * 0.1);
    }
    // A meander band inlaid in gold.
    if (y > cornice - 24 && y < cornice - 14) {
      const double t = std::fmod(x, 20.0), k = (y - (cornice - 24)) / 10;
      const bool on = k < 0.15 || k > 0.85 || (t < 3 && k < 0.7) || (t > 10 && t < 13 && k > 0.3) ||
                      (k > 0.45 && k < 0.6 && t > 3 && t < 13);
      if (on) c = Mix(c, Hex("c9a24e"), 0.85);
    }
    return c;
  });
  // The frieze's sunken panel for the name.
  const Box panel{90, 18, double(f.w) - 180, cornice - 52, ""};
  Relief(
      f, [&](double x, double y) { return SdRect(x, y, panel, 6); }, 4,
      [&](double x, double y) { return Scale(MarbleAt(x, y, f.seed + 1), 0.9); }, 1.0, true);
  Title(f, f.p.Get("title", "VANTOREL"), f.w / 2.0, panel.y + panel.h * 0.72,
        f.p.Num("title_size", panel.h * 0.6), 4);
  // Two gold medallions beside the panel, each with a marble in it.
  for (double cx : {45.0, double(f.w) - 45}) {
    const double cy = panel.y + panel.h / 2, r = panel.h * 0.42;
    DropShadow(
        f, [&](double x, double y) { return SdCircle(x, y, cx, cy, r); }, 1.2, 1.8, 2, 0.5);
    GoldRelief(
        f, [&](double x, double y) { return SdCircle(x, y, cx, cy, r); }, 3);
    f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
      const double rr = r * 0.62, nx = (x - cx) / rr, ny = (y - cy) / rr, q = nx * nx + ny * ny;
      if (q >= 1) return Col{0, 0, 0, 0};
      const double nz = std::sqrt(1 - q);
      Col c = Scale(Mix(Hex("7a2620"), Hex("c04030"), 0.5 + 0.5 * nx), Lit(nx, ny, nz));
      c = Mix(c, Hex("ffffff"), Specular(nx, ny, nz, 40) * 0.8);
      return WithAlpha(c, Cover((std::sqrt(q) - 1) * rr));
    });
  }
}

void Balustrade(Frame& f) {
  // A stone balustrade along the bottom with an urn at its left end; above
  // the rail nothing, so the view shows.
  const double rail = f.p.Num("rail", f.h * 0.56), plinth = f.p.Num("plinth", f.h * 0.86);
  const double urnX = f.p.Num("urn", 26);
  DropShadow(
      f, [&](double x, double y) { return SdBox(x, y, 0, rail, f.w, f.h); }, -1, -2, 3, 0.35);
  f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    if (y < rail) return Col{0, 0, 0, 0};
    Col c = MarbleAt(x, y, f.seed);
    if (y < rail + 7) return Scale(c, y < rail + 1.5 ? 1.12 : (y > rail + 5 ? 0.75 : 1.0));  // the rail
    if (y < plinth) {
      // Balusters: turned posts, lit on the left, shadowed gaps between.
      const double period = 14, k = std::fmod(x, period) - period / 2;
      const double t = (y - rail - 7) / (plinth - rail - 7);
      const double r = 3.2 + 2.4 * std::exp(-std::pow((t - 0.65) / 0.2, 2)) -
                       1.2 * std::exp(-std::pow((t - 0.2) / 0.08, 2));
      if (std::fabs(k) > r) return Col{0.12, 0.09, 0.07, 0.92 - 0.4 * t};
      const double n = k / r;
      return WithAlpha(Scale(c, Lit(n, 0, std::sqrt(std::max(0.0, 1 - n * n)))), Cover(std::fabs(k) - r));
    }
    // The plinth: dark dressed stone, where the footer line is written.
    Col p = Material("basalt", x / 30.0, y / 30.0, f.seed + 2, Hex("3a3432"), Hex("5a5450"));
    if (y < plinth + 3) p = Scale(Mix(p, Hex("c9a24e"), 0.7), 1.1);
    return p;
  });
  // The urn on the rail's end.
  const double base = rail + 2, h = rail * 0.72;
  auto urn = [&](double x, double y) {
    const double t = (base - y) / h;  // 0 at its foot, 1 at its lip
    if (t < 0 || t > 1) return std::max(-t, t - 1) * h;
    const double r = t < 0.1    ? 7
                     : t < 0.18 ? 3.5
                     : t < 0.8  ? 4 + 11 * std::sin(kPi * (t - 0.18) / 0.62)
                     : t < 0.9  ? 5
                                : 8;
    return std::fabs(x - urnX) - r;
  };
  DropShadow(f, urn, 2, 2, 2.5, 0.4);
  Relief(
      f, urn, 5, [&](double x, double y) { return MarbleAt(x, y, f.seed + 5); }, 1.3);
  // Laurel leaves spilling from the urn.
  f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double dx = x - urnX, dy = y - (base - h);
    const double r = std::hypot(dx * 0.8, dy + 4);
    if (r > 18 || dy > 2) return Col{0, 0, 0, 0};
    const double leaf = Fbm(x / 3.0, y / 3.0, f.seed + 8, 3);
    if (leaf < 0.42) return Col{0, 0, 0, 0};
    return WithAlpha(Scale(Hex("4a6a30"), 0.7 + 0.6 * (leaf - 0.42) - 0.02 * dx), Smooth(18, 15, r));
  });
}

void CypressGroup(Frame& f) {
  // Two cypresses and a column with a gilded urn, standing before the view.
  const CityLook look = LookNamed(f.p.Get("look", "day"));
  Shapes s;
  AddCypress(s, look, f.w * 0.7, f.h, f.w * 0.34, f.h * 0.98, 0.0, f.seed);
  AddCypress(s, look, f.w * 0.3, f.h, f.w * 0.26, f.h * 0.72, 0.0, f.seed + 1);
  LayShapes(f, s);
  const double cx = f.w * 0.46, top = f.h * 0.42, r = f.w * 0.09;
  DropShadow(
      f, [&](double x, double y) { return SdBox(x, y, cx - r, top, cx + r, f.h); }, 2, 2, 2, 0.35);
  f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double k = std::fabs(x - cx);
    if (y < top || k > r + 1) return Col{0, 0, 0, 0};
    const double n = (x - cx) / r;
    return WithAlpha(Scale(MarbleAt(x, y, f.seed + 3), Lit(n, 0, std::sqrt(std::max(0.0, 1 - n * n)))),
                     Cover(k - r));
  });
  GoldRelief(
      f, [&](double x, double y) { return std::max(SdCircle(x, y, cx, top - r * 1.2, r * 1.3), y - top); },
      2.5);
}

RegisterPainter menuPainter("menupiece", [](Frame& f) {
  // One layer of the menu screen.  part=top|left|right|left_part|right_part
  const std::string part = f.p.Get("part", "top");
  if (part == "top")
    MenuTop(f);
  else if (part == "left")
    Pilaster(f, true);
  else if (part == "right")
    Pilaster(f, false);
  else if (part == "left_part")
    Balustrade(f);
  else if (part == "right_part")
    CypressGroup(f);
  else
    throw std::runtime_error("part=" + part + " is not a menu piece");
});

}  // namespace

}  // namespace art
