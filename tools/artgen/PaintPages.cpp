// Painters of the parchment pages (arcade, how to play, more info, high
// scores, the story bands), the emblems of the splashes, the credits' fades,
// the arcade's veil and the shots of the game scaled for the more-info page.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

#include "Materials.h"
#include "Output.h"
#include "Scene.h"

namespace art {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A meander (Greek key) band: true where the key's line runs. t along the
// band in periods, k across it 0..1.
bool Meander(double t, double k) {
  t -= std::floor(t);
  return k < 0.15 || k > 0.85 || (t < 0.15 && k < 0.7) || (t > 0.5 && t < 0.65 && k > 0.3) ||
         (k > 0.45 && k < 0.6 && t > 0.15 && t < 0.65);
}

void Panel(Frame& f, const Box& b, uint32_t seed) {
  if (b.kind == "window") {
    // A gilded frame round a dark opening (a picture or the preview shows in it).
    const Box outer{b.x - 5, b.y - 5, b.w + 10, b.h + 10, ""};
    DropShadow(
        f, [&](double x, double y) { return SdRect(x, y, outer, 3); }, 1.5, 2, 2.5, 0.5);
    GoldRelief(
        f, [&](double x, double y) { return std::max(SdRect(x, y, outer, 3), -SdRect(x, y, b, 1)); }, 3);
    f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
      const double d = SdRect(x, y, b, 1);
      if (d > 0.5) return Col{0, 0, 0, 0};
      return WithAlpha(Mix(Hex("1c1814"), Hex("2e2620"), Fbm(x / 20.0, y / 20.0, seed, 3)), Cover(d));
    });
  } else if (b.kind == "band") {
    // A dark stone band with gold rims, for light lettering.
    DropShadow(
        f, [&](double x, double y) { return SdRect(x, y, b, 4); }, 1, 1.5, 2, 0.45);
    Relief(
        f, [&](double x, double y) { return SdRect(x, y, b, 4); }, 3,
        [&](double x, double y) { return MaterialColour("lapis", x, y, seed, Hex("223a64")); }, 1.2);
    f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
      const double d = std::fabs(SdRect(x, y, b, 4) + 2.5);
      return WithAlpha(Hex("d8b050"), Cover(d - 0.7));
    });
  } else if (b.kind == "tablet") {
    // A sunken panel of paler parchment in a bronze rim.
    Relief(
        f,
        [&](double x, double y) {
          return SdRect(x, y, {b.x - 3, b.y - 3, b.w + 6, b.h + 6, ""}, 5);
        },
        2.5, [&](double x, double y) { return MaterialColour("bronze", x, y, seed, Hex("8a6234")); }, 1.3);
    Relief(
        f, [&](double x, double y) { return SdRect(x, y, b, 3); }, 4,
        [&](double x, double y) { return Mix(Parchment(x, y, seed, 160, 160), Hex("f8eed6"), 0.35); }, 1.0,
        true);
  } else if (b.kind == "rule") {
    // A gold meander along the box.
    f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
      if (SdRect(x, y, b) > 0.5) return Col{0, 0, 0, 0};
      const bool on = Meander((x - b.x) / b.h, (y - b.y) / b.h);
      return on ? WithAlpha(Hex("b08a40"), 0.85) : Col{0, 0, 0, 0};
    });
  } else {
    throw std::runtime_error("panel kind '" + b.kind + "' is unknown");
  }
}

RegisterPainter pagePainter("page", [](Frame& f) {
  // A page of the game: white marble round a parchment sheet with a gold
  // border, panels on it.  sheet=x,y,w,h  base=Y (a marble step from Y down, where
  // buttons stand)  panel1..panel9=x,y,w,h,kind (window|band|tablet|rule)
  // title=TEXT title_y= title_size=
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) { return MarbleAt(x, y, f.seed); });
  const Box sheet =
      ParseBox(f.p.Get("sheet", "8,8," + std::to_string(f.w - 16) + "," + std::to_string(f.h - 16)));
  DropShadow(
      f, [&](double x, double y) { return SdRect(x, y, sheet, 3); }, 1.5, 2.5, 3, 0.55);
  f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double d = SdRect(x, y, sheet, 3);
    if (d > 0.5) return Col{0, 0, 0, 0};
    // The dialogs' parchment, paler, so long texts read easily on a whole page.
    Col c = Mix(Parchment(x, y, f.seed, 200, 200), Hex("f2e6c8"), 0.4);
    c = Mix(c, Hex("a07a48"), Smooth(-9, 0, d) * 0.45);  // the sheet's edges darken with age
    const double line = std::fabs(d + 5);
    c = Mix(c, Hex("b08a40"), Cover(line - 0.6) * 0.9);  // a gold line inside the edge
    return WithAlpha(c, Cover(d));
  });
  if (f.p.Has("base")) {
    const double base = f.p.Num("base", f.h);
    DropShadow(
        f, [&](double, double y) { return base - y; }, 0, -2, 3, 0.4);
    f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
      if (y < base) return Col{0, 0, 0, 0};
      Col c = MarbleAt(x, y, f.seed + 9);
      if (y < base + 2)
        c = Scale(c, 1.15);
      else if (y < base + 4)
        c = Mix(c, Hex("c9a24e"), 0.8);
      else if (y < base + 6)
        c = Scale(c, 0.8);
      return c;
    });
  }
  for (int i = 1; i <= 9; ++i) {
    const std::string key = "panel" + std::to_string(i);
    if (f.p.Has(key)) Panel(f, ParseBox(f.p.Get(key, "")), f.seed + uint32_t(i));
  }
  if (f.p.Has("title"))
    Title(f, f.p.Get("title", ""), f.p.Num("title_x", f.w / 2.0), f.p.Num("title_y", 40),
          f.p.Num("title_size", 40), f.p.Num("tracking", 3));
});

RegisterPainter panelPainter("panel", [](Frame& f) {
  // One panel of a page on its own, for a screen that shows it only at times:
  // kind= as a page's panels; the panel's box is the frame less `rim` pixels
  // all round, where the rim of a tablet reaches.
  const double rim = f.p.Num("rim", 3);
  Panel(f, {rim, rim, f.w - 2 * rim, f.h - 2 * rim, f.p.Get("kind", "tablet")}, f.seed);
});

// --- emblems ---------------------------------------------------------------------

// A laurel wreath round (cx, cy): two branches of leaves meeting at the bottom.
void Wreath(cairo_t* cr, double cx, double cy, double r, double leaf) {
  for (int side = -1; side <= 1; side += 2)
    for (int i = 0; i < 11; ++i) {
      const double a = kPi / 2 + side * (0.35 + i * 0.23);
      const double x = cx + std::cos(a) * r, y = cy + std::sin(a) * r;
      for (int k = -1; k <= 1; k += 2) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, a + side * kPi / 2 + k * 0.55 * side);
        cairo_translate(cr, leaf * 0.7, 0);
        cairo_scale(cr, leaf, leaf * 0.38);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        cairo_fill(cr);
      }
    }
  cairo_set_line_width(cr, leaf * 0.22);
  cairo_arc(cr, cx, cy, r, kPi / 2 + 0.3, kPi / 2 + 0.3 + 2.5);
  cairo_stroke(cr);
  cairo_arc_negative(cr, cx, cy, r, kPi / 2 - 0.3, kPi / 2 - 0.3 - 2.5);
  cairo_stroke(cr);
}

// A marble ball with its highlight (colours: body and shade).
void Marble(Frame& f, double cx, double cy, double r, const Col& body, const Col& deep) {
  DropShadow(
      f, [&](double x, double y) { return SdCircle(x, y, cx, cy, r); }, r * 0.12, r * 0.18, r * 0.15, 0.5);
  f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double nx = (x - cx) / r, ny = (y - cy) / r, q = nx * nx + ny * ny;
    if (q >= 1.02) return Col{0, 0, 0, 0};
    const double nz = std::sqrt(std::max(0.0, 1 - q));
    const double swirl = std::sin((nx * 3 + ny * 2) + Turb(nx * 2, ny * 2, 5, 3) * 5);
    Col c = Mix(deep, body, 0.55 + 0.45 * swirl);
    c = Scale(c, Lit(nx, ny, nz));
    c = Mix(c, Hex("ffffff"), Specular(nx, ny, nz, 50) * 0.9);
    return WithAlpha(c, Cover((std::sqrt(q) - 1) * r));
  });
}

void MakerEmblem(Frame& f) {
  // The maker's splash: dark stone, a marble in a gilded wreath, the name below.
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    Col c = Material("basalt", x / 60.0, y / 60.0, f.seed, Hex("24201e"), Hex("3a3430"));
    const double glow = std::exp(-std::pow(std::hypot(x - f.w * 0.5, y - f.h * 0.42) / (f.h * 0.45), 2));
    return Scale(c, 0.8 + 0.6 * glow);
  });
  const double cx = f.w / 2.0, cy = f.h * 0.4, r = f.h * 0.2;
  const Mask wreath = DrawMask(f.w, f.h, [&](cairo_t* cr) { Wreath(cr, cx, cy, r * 1.25, r * 0.2); });
  GildLetters(f, wreath, Hex("d8b050"));
  Marble(f, cx, cy, r * 0.8, Hex("3a72c0"), Hex("183c78"));
  Title(f, f.p.Get("title", "ORVANE"), cx, f.h * 0.83, f.h * 0.12, 6);
}

void NimboEmblem(Frame& f) {
  // The portal's badge: a cloud on a gold ring, the portal's name across it.
  const double cx = f.h * 0.5, cy = f.h * 0.5, r = f.h * 0.45;
  DropShadow(
      f, [&](double x, double y) { return SdCircle(x, y, cx, cy, r); }, 1.5, 2, 2.5, 0.5);
  GoldRelief(
      f, [&](double x, double y) { return SdCircle(x, y, cx, cy, r); }, 3);
  Relief(
      f, [&](double x, double y) { return SdCircle(x, y, cx, cy, r - 4); }, 4,
      [&](double, double y) { return Mix(Hex("3c78c8"), Hex("8cc0f0"), Clamp01((cy + r - y) / (2 * r))); },
      1.0, true);
  const Mask cloud = DrawMask(f.w, f.h, [&](cairo_t* cr) {
    for (const auto& [dx, dy, rr] : {std::tuple{-0.3, 0.12, 0.28}, {0.02, -0.05, 0.36}, {0.32, 0.1, 0.26}})
      cairo_arc(cr, cx + dx * r, cy + dy * r, rr * r, 0, 2 * kPi), cairo_fill(cr);
    cairo_rectangle(cr, cx - 0.3 * r, cy + 0.05 * r, 0.62 * r, 0.33 * r);
    cairo_fill(cr);
  });
  f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double c = cloud.Sample(x, y);
    if (c <= 0) return Col{0, 0, 0, 0};
    const double lit = cloud.Sample(x - 2, y - 2);
    return WithAlpha(Mix(Hex("c8d4e4"), Hex("ffffff"), 0.4 + 0.6 * lit), c);
  });
  // The name fills the room right of the ring, with room for its gilding at either side.
  const double room = f.w - cx - r;
  const Mask name = Letters(f.w, f.h, kSerif, f.p.Get("title", "NIMBO"), f.h * 0.26, cx + r + room / 2,
                            cy + f.h * 0.09, 0.5, room - 14);
  GildLetters(f, name, Hex("e0c060"));
}

void MemberEmblem(Frame& f) {
  // A member's mark beside a name: a small gold disc with a laurel sprig.
  const double cx = f.w / 2.0, cy = f.h / 2.0, r = std::min(f.w, f.h) / 2.0 - 0.5;
  GoldRelief(
      f, [&](double x, double y) { return SdCircle(x, y, cx, cy, r); }, r * 0.35);
  f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double d = std::fabs(std::hypot(x - cx, y - cy) - r * 0.45);  // a ring of leaves, open at the top
    return WithAlpha(Hex("2e5a20"), Cover(d - r * 0.16) * (y > cy - r * 0.5 ? 1.0 : 0.0));
  });
}

RegisterPainter emblemPainter("emblem", [](Frame& f) {
  // kind=maker (the maker's splash) | portal (the portal's badge) | member (a
  // member's mark)  title=
  const std::string kind = f.p.Get("kind", "maker");
  if (kind == "maker")
    MakerEmblem(f);
  else if (kind == "portal")
    NimboEmblem(f);
  else if (kind == "member")
    MemberEmblem(f);
  else
    throw std::runtime_error("kind=" + kind + " is not an emblem");
});

RegisterPainter fadePainter("fade", [](Frame& f) {
  // A strip of the dialog's parchment that fades out toward the text it covers
  // (fade=down: solid at the top, up: solid at the bottom), with a gold meander.
  // sheet_x, sheet_y: where the strip lies on the dialog's endless sheet.
  const bool down = f.p.Get("fade", "down") == "down";
  const double sx = f.p.Num("sheet_x", 0), sy = f.p.Num("sheet_y", 0);
  const double solid = f.p.Num("solid", f.h * 0.55);
  const double band = f.p.Num("band", 8), bandAt = down ? 3 : f.h - 3 - band;
  const double inset = f.p.Num("band_inset", 6);  // the meander's distance from each side
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    Col c = Parchment(x + sx, y + sy, f.seed, 97, 93);
    const double from = down ? y : f.h - y;  // distance from the solid edge
    const double a = Smooth(f.h, solid, from);
    if (y >= bandAt && y < bandAt + band && x > inset && x < f.w - inset &&
        Meander((x - inset) / band, (y - bandAt) / band))
      c = Mix(c, Hex("b08a40"), 0.9);
    return WithAlpha(c, a);
  });
});

RegisterPainter veilPainter("veil", [](Frame& f) {
  // The arcade's curtain over the preview: a marble slab with a gilded frame
  // and a rosette, drawn opaque and faded out by the game.
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    return Scale(MarbleAt(x, y, f.seed), 1.0 - 0.12 * (x / f.w + y / f.h) / 2);
  });
  const Box inner{8, 8, double(f.w) - 16, double(f.h) - 16, ""};
  GoldRelief(
      f, [&](double x, double y) { return std::fabs(SdRect(x, y, inner, 4)) - 1.5; }, 1.5);
  const double cx = f.w / 2.0, cy = f.h / 2.0, r = f.h * 0.24;
  GoldRelief(
      f,
      [&](double x, double y) {
        const double a = std::atan2(y - cy, x - cx);
        return std::max(SdCircle(x, y, cx, cy, r * (0.8 + 0.2 * std::cos(a * 8))),
                        -SdCircle(x, y, cx, cy, r * 0.35));
      },
      3);
  Marble(f, cx, cy, r * 0.3, Hex("c04030"), Hex("6a1810"));
});

RegisterPainter photoPainter("photo", [](Frame& f) {
  // A picture read from src= (a path from where artgen runs), scaled to the
  // frame by averaging the source pixels each output pixel covers.
  Image src;
  std::string error;
  if (!ReadPicture(f.p.Get("src", ""), &src, &error)) throw std::runtime_error(error);
  const double kx = double(src.w) / f.w, ky = double(src.h) / f.h;
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double ax = (x - 0.5) * kx, ay = (y - 0.5) * ky;
    double r = 0, g = 0, b = 0, weight = 0;
    for (int sy = int(ay); sy < std::min(src.h, int(std::ceil(ay + ky))); ++sy)
      for (int sx = int(ax); sx < std::min(src.w, int(std::ceil(ax + kx))); ++sx) {
        const double wx = std::min(sx + 1.0, ax + kx) - std::max(double(sx), ax);
        const double wy = std::min(sy + 1.0, ay + ky) - std::max(double(sy), ay);
        const double w = std::max(0.0, wx) * std::max(0.0, wy);
        const Col& c = src.at(sx, sy);
        r += c.r * w, g += c.g * w, b += c.b * w, weight += w;
      }
    return weight > 0 ? Col{r / weight, g / weight, b / weight, 1} : Col{0, 0, 0, 1};
  });
});

}  // namespace

}  // namespace art
