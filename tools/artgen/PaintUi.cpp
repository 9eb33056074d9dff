// Painters of the interface: buttons, the parchment dialog, sliders, fields,
// bars, plates, the iris and the pointer ring.
#include <algorithm>
#include <cmath>

#include "Art.h"
#include "Materials.h"

namespace art {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ButtonStyle {
  Col face, faceHover, facePressed, rim, rimHover;
  std::string material;
};

ButtonStyle StyleFor(const std::string& name) {
  // lapis: dark enough that a disabled label, drawn only in its pale-blue shadow colour, still shows.
  if (name == "lapis")
    return {Hex("0e2246"), Hex("1e3e70"), Hex("0b1b38"), Hex("c9a24e"), Hex("f4d27a"), "lapis"};
  if (name == "bronze") return {Hex("6e4a26"), Hex("eedcaa"), Hex("d6c08a"), Hex("c9a24e"), Hex("f4d27a"), "bronze"};
  // porphyry: the deep red stone of the main menu
  return {Hex("7a2620"), Hex("963028"), Hex("5e1c18"), Hex("c9a24e"), Hex("f4d27a"), "porphyry"};
}

RegisterPainter buttonPainter("button", [](Frame& f) {
  // An image button, three frames: normal, hover, pressed.  style=porphyry|lapis|bronze
  // shape=rect|round
  const ButtonStyle s = StyleFor(f.p.Get("style", "porphyry"));
  const bool round = f.p.Get("shape", "rect") == "round";
  const int state = f.index % 3;
  const double m = 1.5, w = f.w, h = f.h;
  const double press = state == 2 ? 0.7 : 0.0;
  auto outer = [&](double x, double y) {
    return round ? SdCircle(x, y, w / 2 + press, h / 2 + press, std::min(w, h) / 2 - m)
                 : SdRoundRect(x, y, w / 2 + press, h / 2 + press, w / 2 - m, h / 2 - m, h * 0.32);
  };
  const double rimW = std::max(1.6, h * 0.09);
  auto inner = [&](double x, double y) { return outer(x, y) + rimW; };
  if (state != 2) DropShadow(f, outer, 0.8, 1.2, 1.6, 0.45);
  const Col rim = state == 1 ? s.rimHover : s.rim;
  Relief(f, outer, rimW, [&](double x, double y) {
    return Mix(rim, Scale(rim, 1.25), Fbm(x * 0.3, y * 0.3, f.seed + 2, 2) * 0.4);
  }, 1.3);
  const Col face = state == 0 ? s.face : state == 1 ? s.faceHover : s.facePressed;
  Relief(f, inner, h * 0.28, [&](double x, double y) {
    Col c = MaterialColour(s.material, x + f.index * 0, y, f.seed, face);
    // A soft sheen across the upper half.
    c = Mix(c, Scale(c, 1.25), Smooth(h * 0.6, h * 0.15, y) * 0.5);
    return c;
  }, state == 2 ? 0.6 : 1.0, state == 2);
  if (state == 1) {  // hover: a warm light along the rim
    f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
      const double d = outer(x, y);
      return WithAlpha(Hex("fff0b0"), 0.35 * std::exp(-std::pow((d + rimW * 0.5) / rimW, 2)));
    });
  }
});

RegisterPainter arrowButtonPainter("arrowbutton", [](Frame& f) {
  // A round bronze button with an arrow; three frames.  dir=left|right|up|down
  const std::string dir = f.p.Get("dir", "right");
  const int state = f.index % 3;
  const double press = state == 2 ? 0.6 : 0;
  const double r = std::min(f.w, f.h) / 2.0 - 1.2, cx = f.w / 2.0 + press, cy = f.h / 2.0 + press;
  auto disc = [&](double x, double y) { return SdCircle(x, y, cx, cy, r); };
  if (state != 2) DropShadow(f, disc, 0.7, 1.0, 1.4, 0.45);
  const Col rim = state == 1 ? Hex("f4d27a") : Hex("c9a24e");
  Relief(f, disc, std::max(1.5, r * 0.18), [&](double, double) { return rim; }, 1.3);
  const Col face = state == 0 ? Hex("24508c") : state == 1 ? Hex("3468aa") : Hex("1c3e6c");
  Relief(f, [&](double x, double y) { return disc(x, y) + std::max(1.5, r * 0.2); }, r * 0.5,
         [&](double x, double y) { return MaterialColour("lapis", x, y, f.seed, face); }, 1.0, state == 2);
  const double angle = dir == "left" ? kPi : dir == "up" ? -kPi / 2 : dir == "down" ? kPi / 2 : 0;
  Draw(f.image, [&](cairo_t* cr) {
    cairo_translate(cr, f.x0 + cx, f.y0 + cy);
    cairo_rotate(cr, angle);
    const double k = r / 10.0;
    cairo_move_to(cr, 5.5 * k, 0);
    cairo_line_to(cr, -3.5 * k, -5.5 * k);
    cairo_line_to(cr, -3.5 * k, 5.5 * k);
    cairo_close_path(cr);
    SetSource(cr, state == 1 ? Hex("fff4d0") : Hex("f0d890"));
    cairo_fill_preserve(cr);
    SetSource(cr, WithAlpha(Hex("5a3a10"), 0.8));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
  });
});

// --- the parchment dialog ---------------------------------------------------

RegisterPainter parchmentPainter("parchment", [](Frame& f) {
  // One of the nine dialog tiles.  part=tl|t|tr|l|c|r|bl|b|br  centre=WxH of the
  // middle tile (the sheet's repeat)
  const std::string part = f.p.Get("part", "c");
  const int pw = f.p.Int("centre_w", 97), ph = f.p.Int("centre_h", 93);
  const double edge = f.p.Num("inset", 8);  // the sheet's edge inside the side tiles
  const bool left = part == "l", right = part == "r";
  if (part == "c" || left || right) {
    // Place the tile on the endless sheet: the left tile ends where a middle tile starts.
    const double ox = left ? pw - f.w : right ? 0 : 0;
    f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
      Col c = Parchment(x + ox, y, f.seed, pw, ph);
      if (!left && !right) return c;
      const double d = left ? x - edge : (f.w - edge) - x;  // inside distance from the sheet's edge
      const double ragged = (Fbm(y / ph * 8, left ? 1.0 : 7.0, f.seed + 11, 3, 8, 0) - 0.5) * 3.0;
      const double inside = d - ragged;
      // The edge darkens like old paper; outside it only a faint shadow remains.
      c = Mix(c, Hex("a07a48"), Smooth(7, 0, inside) * 0.6);
      if (inside < 0) return Col{0.1, 0.06, 0.02, 0.25 * Smooth(-4, 0, inside) * (right ? 1.0 : 0.6)};
      return WithAlpha(c, Cover(-inside));
    });
    return;
  }
  // The rollers: a wooden rod with the sheet wound round it, gold finials at the ends.
  const bool top = part[0] == 't';
  const bool corner = part.size() == 2;
  const bool onLeft = corner && part[1] == 'l';
  const double cy = f.h * 0.5, rr = f.h * 0.36;
  // The sheet runs from the tile's edge on the sheet's side (the bottom of a
  // top roller, the top of a bottom one) into the rod, so no gap opens
  // between the panel and its rollers; in a corner tile it keeps the side
  // tiles' inset.
  const auto onSheet = [&](double x, double ny) {
    const bool sheetSide = top ? ny > 0 : ny < 0;
    const bool across = !corner || (onLeft ? x >= edge : x <= f.w - edge);
    return sheetSide && across;
  };
  const auto sheet = [&](double x, double y, double ny) {
    const Col c = Parchment(x + (onLeft ? pw - f.w : 0), y, f.seed, pw, ph);
    // The rod's shadow falls on the sheet next to it.
    return Mix(c, Col{0.1, 0.06, 0.02, 1}, 0.3 * Smooth(1.8, 1.0, std::fabs(ny)));
  };
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double ny = (y - cy) / rr;  // -1..1 across the rod
    Col out{0, 0, 0, 0};
    // Shadow of the rod on the sheet below/above it.
    out = Col{0.1, 0.06, 0.02, 0.3 * Smooth(1.5, 0.9, std::fabs(ny - 0.25))};
    if (onSheet(x, ny)) out = sheet(x, y, ny);
    const double rodLen = corner ? (onLeft ? f.w - x : x) : 1e9;  // distance into the tile from the outer end
    const double capStart = f.w * 0.55;
    auto rodShade = [&](double n) { return Lit(0, n, std::sqrt(std::max(0.0, 1 - n * n))); };
    if (std::fabs(ny) < 1) {
      if (corner && rodLen < capStart) {
        // Finial: a gold knob that narrows toward the outer end.
        const double t = rodLen / capStart;  // 0 at the outer end
        const double knobR = rr * (0.55 + 0.45 * std::sin(t * kPi * 0.9 + 0.2));
        const double kn = (y - cy) / knobR;
        if (std::fabs(kn) >= 1) return out;
        Col g = Scale(Hex("c9a24e"), rodShade(kn));
        g = Mix(g, Hex("fff4c8"), Specular(0, kn, std::sqrt(1 - kn * kn), 20));
        return WithAlpha(g, Cover((std::fabs(kn) - 1) * knobR));
      }
      // The rolled sheet over the rod, with a few wound edges. A left corner
      // sits just before a middle tile on the sheet, so the rolls join.
      Col c = Parchment(x + (onLeft ? pw - f.w : 0), y * 0.3, f.seed, pw, ph);
      c = Mix(c, Hex("b89868"), 0.25 + 0.2 * std::sin(ny * 6));
      c = Scale(c, rodShade(ny) * (top ? 1.0 : 0.96));
      return WithAlpha(c, Cover((std::fabs(ny) - 1) * rr));
    }
    return out;
  });
});

RegisterPainter papyrusPainter("papyrus", [](Frame& f) {
  // A sheet of papyrus with crossed fibres and ragged edges.
  // light= dark= the fibres' two tones, stain= its blotches, edge= its burnt rim
  const Col light = f.p.Colour("light", "eedcae"), dark = f.p.Colour("dark", "cdb07a");
  const Col stain = f.p.Colour("stain", "a8854e"), edge = f.p.Colour("edge", "9a7040");
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double u = x / f.w, v = y / f.h;
    const double strips = Fbm(u * 2, v * 40, f.seed, 3) * 0.6 + Fbm(u * 50, v * 2, f.seed + 1, 3) * 0.4;
    Col c = Mix(light, dark, Smooth(0.35, 0.7, strips));
    c = Mix(c, stain, Smooth(0.62, 0.75, Fbm(u * 5, v * 5, f.seed + 5, 3)) * 0.3);
    const double ragged = (Fbm(u * 12 + v * 12, 3, f.seed + 9, 3) - 0.5) * 3;
    const double d = SdRoundRect(x, y, f.w / 2.0, f.h / 2.0, f.w / 2.0 - 3, f.h / 2.0 - 3, 4) + ragged;
    c = Mix(c, edge, Smooth(-6, 0, d) * 0.6);
    return WithAlpha(c, Cover(d));
  });
});

// --- widgets ---------------------------------------------------------------

RegisterPainter groovePainter("groove", [](Frame& f) {
  // A slider's bar: a groove carved in the parchment, empty or filled.  fill=no|yes
  const bool full = f.p.Get("fill", "no") == "yes";
  const double r = f.h / 2.0 - 1;
  auto sd = [&](double x, double y) { return SdRoundRect(x, y, f.w / 2.0, f.h / 2.0, f.w / 2.0 - 1, r, r); };
  Relief(f, sd, r, [&](double, double) { return Hex("b49a6c"); }, 1.2, true);
  if (!full) return;
  Relief(f, [&](double x, double y) { return sd(x, y) + 2; }, r - 2, [&](double x, double y) {
    return Mix(Hex("b5532f"), Hex("e0a040"), Smooth(0, f.h, f.h - y) * 0.3 + Fbm(x * 0.2, y * 0.2, f.seed, 2) * 0.2);
  }, 1.0);
});

RegisterPainter knobPainter("knob", [](Frame& f) {
  // A slider's knob: a small gold lozenge.
  auto sd = [&](double x, double y) {
    return SdRoundRect(x, y, f.w / 2.0, f.h / 2.0, f.w / 2.0 - 1.5, f.h / 2.0 - 1, 3);
  };
  DropShadow(f, sd, 0.7, 1.0, 1.2, 0.5);
  Relief(f, sd, 3.5, [&](double x, double y) { return MaterialColour("gold", x, y, f.seed, Hex("c9a24e")); }, 1.4);
  f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double) {
    return WithAlpha(Hex("6a4a18"), 0.5 * Clamp01(1 - std::fabs(x - f.w / 2.0)) * (std::fabs(sd(x, f.h / 2.0)) > 3 ? 1 : 0));
  });
});

RegisterPainter fieldPainter("field", [](Frame& f) {
  // A text field: a pale sunken panel framed in bronze.
  auto sd = [&](double x, double y) { return SdRoundRect(x, y, f.w / 2.0, f.h / 2.0, f.w / 2.0 - 1, f.h / 2.0 - 1, 4); };
  Relief(f, sd, 2.5, [&](double, double) { return Hex("9c7a44"); }, 1.2);
  Relief(f, [&](double x, double y) { return sd(x, y) + 2.5; }, 3, [&](double x, double y) {
    return Mix(Hex("f6ecd2"), Hex("e6d4ac"), Fbm(x * 0.1, y * 0.1, f.seed, 3));
  }, 1.2, true);
});

RegisterPainter checkboxPainter("checkbox", [](Frame& f) {
  // A check box, two frames: empty and checked (a terracotta tick).
  const double m = 2.5;
  auto sd = [&](double x, double y) { return SdRoundRect(x, y, f.w / 2.0, f.h / 2.0, f.w / 2.0 - m, f.h / 2.0 - m, 3); };
  DropShadow(f, sd, 0.7, 1.0, 1.2, 0.35);
  Relief(f, sd, 2.5, [&](double, double) { return Hex("9c7a44"); }, 1.2);
  Relief(f, [&](double x, double y) { return sd(x, y) + 2.5; }, 3, [&](double, double) { return Hex("f2e4c2"); }, 1.2, true);
  if (f.index % 2 == 0) return;
  Draw(f.image, [&](cairo_t* cr) {
    const double s = f.w / 24.0;
    cairo_translate(cr, f.x0, f.y0);
    cairo_scale(cr, s, s);
    cairo_move_to(cr, 6, 12.5);
    cairo_line_to(cr, 10.5, 17);
    cairo_line_to(cr, 19, 6.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetSource(cr, Hex("5a1e10"));
    cairo_set_line_width(cr, 4.2);
    cairo_stroke_preserve(cr);
    SetSource(cr, Hex("c0502c"));
    cairo_set_line_width(cr, 2.6);
    cairo_stroke(cr);
  });
});

RegisterPainter rulePainter("rule", [](Frame& f) {
  // A bronze moulding along the longer side, for the frame about a hint.
  const bool across = f.w >= f.h;
  const double len = across ? f.w : f.h, thick = across ? f.h : f.w;
  auto sd = [&](double x, double y) {
    const double a = across ? x : y, b = across ? y : x;
    return SdRoundRect(a, b, len / 2.0, thick / 2.0, len / 2.0 - 0.5, thick / 2.0 - 1.5, thick / 2.0);
  };
  Relief(f, sd, thick * 0.4, [&](double x, double y) { return MaterialColour("gold", x, y, f.seed, Hex("b08a40")); }, 1.3);
});

RegisterPainter highlightPainter("highlight", [](Frame& f) {
  // A selected row: a warm light band that fades at its ends.
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double u = std::fabs(x / f.w - 0.5) * 2, v = std::fabs(y / f.h - 0.5) * 2;
    const double a = Smooth(1.0, 0.75, u) * Smooth(1.0, 0.6, v);
    const double edge = Smooth(1.0, 0.85, v) * Smooth(0.85, 1.0, v) * Smooth(1.0, 0.8, u);
    return WithAlpha(Mix(Hex("f6d68a"), Hex("c9a24e"), edge), a * 0.55 + edge * 0.3);
  });
});

RegisterPainter barPainter("bar", [](Frame& f) {
  // The thinking bar: part=empty (a groove) or full (a glowing fill).
  const bool full = f.p.Get("part", "empty") == "full";
  const double r = f.h / 2.0 - 0.5;
  auto sd = [&](double x, double y) { return SdRoundRect(x, y, f.w / 2.0, f.h / 2.0, f.w / 2.0 - 0.5, r, r); };
  if (!full) {
    Relief(f, sd, r, [&](double, double) { return Hex("8a6a40"); }, 1.2, true);
    return;
  }
  Relief(f, [&](double x, double y) { return sd(x, y) + 1; }, r, [&](double x, double y) {
    const double shine = std::exp(-std::pow((y - f.h * 0.35) / (f.h * 0.25), 2));
    return Mix(Mix(Hex("2f6fb0"), Hex("52a8e0"), Fbm(x * 0.1, 0, f.seed, 2)), Hex("d8f0ff"), shine * 0.6);
  }, 0.8);
});

RegisterPainter powerbarPainter("powerbar", [](Frame& f) {
  // The power bar.  part=full|fullhover (the fill, red at the bottom to gold at
  // the top), hover (a light round the bar), frame (the how-to-play housing)
  const std::string part = f.p.Get("part", "full");
  const double r = f.w / 2.0 - 2;
  auto sd = [&](double x, double y) { return SdRoundRect(x, y, f.w / 2.0, f.h / 2.0, f.w / 2.0 - 2, f.h / 2.0 - 2, r); };
  if (part == "hover") {
    f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
      const double d = sd(x, y);
      return WithAlpha(Hex("ffe090"), 0.75 * std::exp(-std::pow(d / 2.5, 2)) + (d < 0 ? 0.12 : 0));
    });
    return;
  }
  if (part == "frame") {
    const double cap = f.p.Num("cap", 9);
    auto outer = [&](double x, double y) { return SdRoundRect(x, y, f.w / 2.0, f.h / 2.0, f.w / 2.0 - 0.5, f.h / 2.0 - 0.5, 5); };
    DropShadow(f, outer, 0.8, 1.2, 1.5, 0.45);
    Relief(f, outer, 3, [&](double x, double y) { return MaterialColour("bronze", x, y, f.seed, Hex("6e4a26")); }, 1.3);
    const double gw = f.w / 2.0 - 2.5, top = cap, bottom = f.h - 2.5;
    Relief(f, [&](double x, double y) { return SdRoundRect(x, y, f.w / 2.0, (top + bottom) / 2, gw, (bottom - top) / 2, gw); },
           gw, [&](double, double) { return Hex("2a1e14"); }, 1.2, true);
    return;
  }
  const bool hover = part == "fullhover";
  Relief(f, sd, r, [&](double x, double y) {
    const double t = 1 - y / f.h;  // 0 at the bottom
    Col c = t < 0.5 ? Mix(Hex("a01c10"), Hex("e05a18"), t * 2) : Mix(Hex("e05a18"), Hex("ffd040"), (t - 0.5) * 2);
    const double shine = std::exp(-std::pow((x - f.w * 0.35) / (f.w * 0.18), 2));
    c = Mix(c, Hex("fff4d0"), shine * 0.45 + Fbm(x * 0.3, y * 0.15, f.seed, 2) * 0.1);
    return hover ? Mix(c, Hex("fff0c0"), 0.25) : c;
  }, 0.9);
});

RegisterPainter platePainter("plate", [](Frame& f) {
  // A round plaque that a bonus symbol is shown on: bronze rim, dark stone face.
  const double R = f.w / 2.0 - 2;
  auto disc = [&](double x, double y) { return SdCircle(x, y, f.w / 2.0, f.h / 2.0, R); };
  DropShadow(f, disc, 1.0, 1.5, 2.0, 0.5);
  Relief(f, disc, R * 0.14, [&](double x, double y) { return MaterialColour("gold", x, y, f.seed, Hex("b08a40")); }, 1.3);
  Relief(f, [&](double x, double y) { return disc(x, y) + R * 0.16; }, R * 0.3,
         [&](double x, double y) { return MaterialColour("basalt", x, y, f.seed, Hex("2c2a2e")); }, 1.0, true);
});

RegisterPainter irisPainter("iris", [](Frame& f) {
  // One blade of the iris that closes over a changing screen. The picture is
  // used as a triangle with its tip at the top centre; six blades meet at the
  // screen centre, where the rings about the tip join into a rosette.
  const double tipX = f.w / 2.0;
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double r = std::hypot(x - tipX, y) / f.h;
    Col c = Material("marble", x / 170.0, y / 170.0, f.seed, Hex("e8e0d2"), Hex("9a9486"));
    // Inlaid bands round the tip: gold, porphyry, gold.
    auto band = [&](double at, double w) { return Clamp01(1 - std::fabs(r - at) / w); };
    const double gold = Smooth(0.2, 0.8, band(0.16, 0.012) + band(0.26, 0.012) + band(0.62, 0.01));
    const double red = Smooth(0.3, 0.7, band(0.21, 0.035));
    c = Mix(c, MaterialColour("porphyry", x, y, f.seed + 1, Hex("7a2620")), red);
    c = Mix(c, Hex("c9a24e"), gold);
    if (r < 0.1) c = Mix(MaterialColour("porphyry", x, y, f.seed + 2, Hex("7a2620")), Hex("c9a24e"), Smooth(0.085, 0.1, r));
    // The blade's two sides carry a carved groove so the blades read apart.
    const double side = std::fabs(x - tipX) - (y / f.h) * f.w / 2.0;  // 0 on the triangle's sides
    c = Scale(c, 1 - 0.35 * std::exp(-std::pow((side + 5) / 3, 2)) + 0.15 * std::exp(-std::pow((side + 10) / 3, 2)));
    // Shade toward the base so the centre reads brightest.
    return Scale(c, 1.05 - 0.25 * (y / f.h));
  });
});

RegisterPainter solidPainter("solid", [](Frame& f) {
  // One flat colour.  colour=
  const Col c = f.p.Colour("colour", "000000");
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double, double) { return c; });
});

RegisterPainter aimPainter("aimcursor", [](Frame& f) {
  // The aiming pointer: a ring with four ticks round the hot spot's pixel.
  const double cx = f.p.Num("hot_x", 16) + 0.5, cy = f.p.Num("hot_y", 16) + 0.5;
  Draw(f.image, [&](cairo_t* cr) {
    cairo_translate(cr, f.x0, f.y0);
    auto shape = [&] {
      cairo_new_sub_path(cr);
      cairo_arc(cr, cx, cy, 9, 0, 2 * kPi);
      for (int i = 0; i < 4; ++i) {
        const double a = i * kPi / 2;
        cairo_move_to(cr, cx + std::cos(a) * 5, cy + std::sin(a) * 5);
        cairo_line_to(cr, cx + std::cos(a) * 13.5, cy + std::sin(a) * 13.5);
      }
    };
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    shape();
    SetSource(cr, WithAlpha(Hex("1c1a22"), 0.9));
    cairo_set_line_width(cr, 3.4);
    cairo_stroke(cr);
    shape();
    SetSource(cr, Hex("ffd870"));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_rectangle(cr, cx - 1, cy - 1, 2, 2);
    SetSource(cr, Hex("ffd870"));
    cairo_fill(cr);
  });
});

RegisterPainter edgePainter("edge", [](Frame& f) {
  // A wall's edging along x: part=center (stretched), cap (the left end; the
  // right end is drawn mirrored), small (a whole short edge).
  const std::string part = f.p.Get("part", "center");
  const double h = f.h;
  auto sd = [&](double x, double y) {
    if (part == "center") return std::fabs(y - h / 2) - (h / 2 - 0.5);
    if (part == "cap") return SdRoundRect(x, y, f.w + h, h / 2, f.w + h - 0.5, h / 2 - 0.5, h / 2 - 0.5);
    return SdRoundRect(x, y, f.w / 2.0, h / 2, f.w / 2.0 - 0.5, h / 2 - 0.5, h / 2 - 0.5);
  };
  Relief(f, sd, h * 0.45, [&](double x, double y) {
    return MaterialColour("gold", part == "center" ? 0 : x, y, f.seed, Hex("b08a40"));
  }, 1.4);
});

}  // namespace

}  // namespace art
