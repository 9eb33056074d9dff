// Painters of the play field: marbles, glows and sparks, rings, holes,
// teleports, fire, lightning and the bonus symbols.
#include <algorithm>
#include <cmath>

#include "Art.h"

namespace art {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A sphere lit by the scene light. `pattern` gives the body colour at the
// surface normal (nx, ny, nz); gloss 0..1 sets how glassy the marble is.
struct SphereLook {
  std::function<Col(double nx, double ny, double nz)> pattern;
  double gloss = 0.8;
  double shadow = 0.35;  // strength of the contact shadow below right
};

void PaintSphere(Frame& f, double radiusFraction, const SphereLook& look) {
  const double cx = f.w / 2.0, cy = f.h / 2.0, R = radiusFraction * f.w;
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    // Soft shadow cast down and to the right, away from the light.
    const double sd = std::hypot((x - cx - 0.22 * R) / 1.05, (y - cy - 0.30 * R) / 0.95) / R;
    Col out{0.05, 0.04, 0.03, look.shadow * (1 - Smooth(0.75, 1.35, sd))};
    const double d = std::hypot(x - cx, y - cy);
    const double cover = Cover(d - R);
    if (cover <= 0) return out;
    const double nx = (x - cx) / R, ny = (y - cy) / R;
    const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    // The pattern is sampled four times a pixel, so fine veins stay smooth.
    Col c{0, 0, 0, 0};
    for (int s = 0; s < 4; ++s) {
      const double sx = std::clamp((x + (s % 2 ? 0.25 : -0.25) - cx) / R, -1.0, 1.0);
      const double sy = std::clamp((y + (s / 2 ? 0.25 : -0.25) - cy) / R, -1.0, 1.0);
      const Col one = look.pattern(sx, sy, std::sqrt(std::max(0.0, 1 - sx * sx - sy * sy)));
      c = {c.r + one.r / 4, c.g + one.g / 4, c.b + one.b / 4, 1};
    }
    const double lit = Lit(nx, ny, nz + 0.15);
    c = Scale(c, 0.25 + 0.75 * lit);
    // Light passing through glass gathers on the far side.
    const double bounce = look.gloss * 0.45 * Smooth(0.2, 0.9, -(nx * kLight.x + ny * kLight.y)) * nz;
    c = Mix(c, Scale(c, 1.8), Clamp01(bounce));
    // Rim: a thin dark edge that separates the marble from any floor.
    c = Mix(c, Scale(c, 0.45), Smooth(0.82, 1.0, d / R) * 0.6);
    const double spec = Specular(nx, ny, nz, 60) * look.gloss + Specular(nx, ny, nz, 8) * 0.25 * look.gloss;
    c = Mix(c, Col{1, 1, 0.97, 1}, Clamp01(spec));
    c.a = 1;
    return Over(WithAlpha(c, cover), out);
  });
}

// Coordinates on the sphere that look wrapped around it.
void SphereUv(double nx, double ny, double nz, double* u, double* v) {
  const double k = 1.0 / (0.6 + 0.4 * nz);
  *u = nx * k;
  *v = ny * k;
}

Col Pattern(const std::string& name, double nx, double ny, double nz, const Col& a, const Col& b, const Col& c,
            uint32_t seed) {
  double u, v;
  SphereUv(nx, ny, nz, &u, &v);
  const double r = std::hypot(u, v), ang = std::atan2(v, u);
  if (name == "swirl") {
    const double s = std::sin(ang * 2 + r * 5 + Fbm(u * 2, v * 2, seed, 3) * 3);
    return Mix(a, b, Smooth(-0.2, 0.3, s));
  }
  if (name == "cateye") {  // clear glass with a twisted coloured vane
    const double vane = std::fabs(std::sin(ang * 2 + r * 2.5)) * r;
    return Mix(Mix(a, c, 0.3 * r), b, Smooth(0.25, 0.05, vane) * Smooth(1.05, 0.6, r));
  }
  if (name == "bands") {  // agate
    const double s = std::sin((v * 7 + Fbm(u * 2 + 3, v * 2, seed, 4) * 4) * kPi);
    return Mix(Mix(a, b, Smooth(-0.4, 0.4, s)), c, Smooth(0.85, 1.0, std::fabs(s)) * 0.6);
  }
  if (name == "spots") {
    const double cell = Fbm(u * 3, v * 3, seed, 2);
    const double spot = Smooth(0.62, 0.68, ValueNoise(u * 6 + 10, v * 6, seed + 5));
    return Mix(Mix(a, c, cell * 0.5), b, spot);
  }
  if (name == "onion") {  // thin coloured skins under clear glass
    const double s = 0.5 + 0.5 * std::sin(ang * 9 + Fbm(u * 3, v * 3, seed, 3) * 5);
    return Mix(a, Mix(b, c, Smooth(0.3, 0.7, r)), Smooth(0.35, 0.75, s));
  }
  if (name == "galaxy") {
    const double stars = Smooth(0.92, 0.97, Hash01(int((u + 2) * 14), int((v + 2) * 14), seed));
    const double cloud = Fbm(u * 2.5, v * 2.5, seed, 4);
    return Mix(Mix(a, b, Smooth(0.45, 0.8, cloud)), c, stars);
  }
  if (name == "pearl") {
    const double t = 0.5 + 0.5 * std::sin(nx * 3 + ny * 2 + Fbm(u * 2, v * 2, seed, 3) * 2);
    return Mix(Mix(a, b, t), c, Smooth(0.5, 1.0, nz) * 0.3);
  }
  if (name == "stripes") {  // candy stripes over the pole
    const double s = std::sin(ang * 3 + r * 1.5);
    return Mix(a, b, Smooth(-0.15, 0.15, s));
  }
  if (name == "flecks") {  // lapis with gold flecks
    const double base = Fbm(u * 3, v * 3, seed, 4);
    const double fleck = Smooth(0.88, 0.93, Hash01(int((u + 2) * 18), int((v + 2) * 18), seed + 9)) *
                         Smooth(0.55, 0.7, ValueNoise(u * 5, v * 5, seed + 3));
    return Mix(Mix(a, b, base), c, fleck);
  }
  if (name == "rings") {  // malachite: concentric bands around an eye
    const double d = std::hypot(u - 0.25, v + 0.2) * 9 + Fbm(u * 3, v * 3, seed, 3) * 3;
    return Mix(a, b, Smooth(-0.3, 0.3, std::sin(d)) * 0.8 + 0.1 * Fbm(u * 9, v * 9, seed, 2));
  }
  if (name == "tiger") {  // chatoyant golden bands
    const double s = std::sin((u * 5 + v * 1.5 + Fbm(u * 1.5, v * 4, seed, 3) * 2.5) * kPi);
    const double sheen = Smooth(0.3, 1, std::cos((u + v) * 2)) * 0.3;
    return Mix(Mix(a, b, Smooth(-0.5, 0.5, s)), c, sheen);
  }
  if (name == "quartz") {  // cloudy rose quartz
    const double cloud = Fbm(u * 2, v * 2, seed, 5);
    return Mix(Mix(a, b, Smooth(0.35, 0.7, cloud)), c, Smooth(0.7, 1.0, Turb(u * 3, v * 3, seed + 1, 3)) * 0.4);
  }
  // "solid": a glossy stone of one colour with a faint cloud.
  return Mix(a, b, Fbm(u * 2.5 + 7, v * 2.5, seed, 3) * 0.6);
}

RegisterPainter ballPainter("ball", [](Frame& f) {
  // A glossy level ball.  colour=  (radius= share of the width, 0.24)
  const Col base = f.p.Colour("colour", "c8402c");
  const Col dark = Scale(base, 0.55);
  SphereLook look{[&](double nx, double ny, double nz) { return Pattern("solid", nx, ny, nz, base, dark, base, f.seed); },
                  0.9, 0.35};
  PaintSphere(f, f.p.Num("radius", 0.24), look);
});

RegisterPainter marblePainter("marble", [](Frame& f) {
  // A patterned marble of the player.  pattern= colour= colour2= colour3= gloss=
  const std::string pattern = f.p.Get("pattern", "swirl");
  const Col a = f.p.Colour("colour", "e8e0d0"), b = f.p.Colour("colour2", "3060a0"),
            c = f.p.Colour("colour3", "ffffff");
  SphereLook look{[&](double nx, double ny, double nz) { return Pattern(pattern, nx, ny, nz, a, b, c, f.seed); },
                  f.p.Num("gloss", 1.0), 0.35};
  PaintSphere(f, f.p.Num("radius", 0.24), look);
});

// --- lights --------------------------------------------------------------

RegisterPainter glowPainter("glow", [](Frame& f) {
  // A soft light.  colour= (edge colour)  core= (centre colour)  power= falloff
  // rays=N star rays, rayshare= their strength, ring= bright ring at that radius share,
  // radius= share of the half size the light reaches (1), strength= the opacity at its brightest (1)
  const Col edge = f.p.Colour("colour", "ffd080"), core = f.p.Colour("core", "ffffff");
  const double power = f.p.Num("power", 2.0), rays = f.p.Num("rays", 0), rayShare = f.p.Num("rayshare", 0.5);
  const double strength = f.p.Num("strength", 1.0);
  const double ring = f.p.Num("ring", 0), reach = f.p.Num("radius", 1.0);
  const double spin = f.p.Num("spin", 0) + f.T() * 2 * kPi / std::max(1.0, rays);
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double dx = (x - f.w / 2.0) / (f.w / 2.0) / reach, dy = (y - f.h / 2.0) / (f.h / 2.0) / reach;
    const double r = std::hypot(dx, dy);
    double a = std::pow(Clamp01(1 - r), power);
    if (rays > 0) {
      const double ang = std::atan2(dy, dx) + spin;
      const double star = std::pow(std::fabs(std::cos(ang * rays / 2)), 16) * Clamp01(1 - r) * rayShare;
      a = Clamp01(a + star);
    }
    if (ring > 0) a = Clamp01(a + std::exp(-std::pow((r - ring) / 0.08, 2)) * 0.8);
    const Col c = Mix(edge, core, Clamp01(std::pow(Clamp01(1 - r), power * 0.6) * 1.3));
    return WithAlpha(c, a * Smooth(1.0, 0.9, r) * strength);
  });
});

RegisterPainter ringPainter("ring", [](Frame& f) {
  // The selection ring: a bright band with notches, turning when drawn.
  // colour= core=  inner= outer= (shares of the half width)  notches=N
  const Col edge = f.p.Colour("colour", "ffc040"), core = f.p.Colour("core", "fff4c0");
  const double inner = f.p.Num("inner", 0.66), outer = f.p.Num("outer", 0.9);
  const int notches = f.p.Int("notches", 8);
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double dx = (x - f.w / 2.0) / (f.w / 2.0), dy = (y - f.h / 2.0) / (f.h / 2.0);
    const double r = std::hypot(dx, dy), ang = std::atan2(dy, dx);
    const double mid = (inner + outer) / 2, half = (outer - inner) / 2;
    const double px = 2.0 / f.w;  // one pixel in these units
    double band = Clamp01((half - std::fabs(r - mid)) / px + 0.5);
    // Notches cut across the band, arrow-like, pointing along the turn.
    const double seg = std::fmod(ang / (2 * kPi) * notches + 10 + (r - mid) * 2, 1.0);
    band *= Smooth(0.0, 0.06, seg) * Smooth(0.22, 0.16, std::fabs(seg - 0.5) < 0.39 ? 0.0 : 0.3);
    const double glow = std::exp(-std::pow((r - mid) / (half * 2.2), 2)) * 0.45;
    const double bright = Clamp01(1 - std::fabs(r - mid) / half);
    return WithAlpha(Mix(edge, core, bright), Clamp01(band + glow * (1 - band)));
  });
});

RegisterPainter chevronPainter("chevron", [](Frame& f) {
  // An aim arrow pointing right (+x).  colour= core=
  const Col edge = f.p.Colour("colour", "ffb030"), core = f.p.Colour("core", "fff0b0");
  Draw(f.image, [&](cairo_t* cr) {
    const double w = f.w, h = f.h;
    cairo_translate(cr, f.x0, f.y0);
    cairo_move_to(cr, w * 0.22, h * 0.12);
    cairo_line_to(cr, w * 0.78, h * 0.5);
    cairo_line_to(cr, w * 0.22, h * 0.88);
    cairo_line_to(cr, w * 0.40, h * 0.5);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(w * 0.2, 0, w * 0.8, 0);
    cairo_pattern_add_color_stop_rgba(g, 0, edge.r, edge.g, edge.b, 0.55);
    cairo_pattern_add_color_stop_rgba(g, 1, core.r, core.g, core.b, 1);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    SetSource(cr, WithAlpha(edge, 0.9));
    cairo_set_line_width(cr, 1.2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  });
});

RegisterPainter beamPainter("beam", [](Frame& f) {
  // The aim line: a thin glowing line along x.  colour= core= fade=none|right
  // dashes=N bright beads along it
  const Col edge = f.p.Colour("colour", "ffb030"), core = f.p.Colour("core", "fff6d8");
  const std::string fade = f.p.Get("fade", "none");
  const double dashes = f.p.Num("dashes", 0);
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double v = std::fabs(y - f.h / 2.0) / (f.h / 2.0);
    double a = std::exp(-v * v * 5) * 0.85;
    const double coreA = std::exp(-v * v * 40);
    if (dashes > 0) a *= 0.65 + 0.35 * std::cos(x / f.w * dashes * 2 * kPi);
    if (fade == "right") a *= std::pow(1 - x / f.w, 1.5);
    return WithAlpha(Mix(edge, core, coreA), Clamp01(a + coreA * 0.3));
  });
});

RegisterPainter lightningPainter("lightning", [](Frame& f) {
  // A horizontal lightning band that repeats along x.  colour= core=
  // width= the strokes' width in pixels (1.3), halo= the glow around them (0.35)
  const Col edge = f.p.Colour("colour", "80b0ff"), core = f.p.Colour("core", "ffffff");
  const double width = f.p.Num("width", 1.3), halo = f.p.Num("halo", 0.35);
  const int cells = std::max(2, f.w / 16);
  Image& img = f.image;
  img.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double u = x / f.w;
    // Two jagged paths that meet the picture's ends at the same height.
    double a = 0;
    for (int k = 0; k < 2; ++k) {
      const double path = (Fbm(u * cells, k * 5.0, f.seed + k, 3, cells, 0) - 0.5) * f.h * (0.9 - 0.3 * k) + f.h / 2.0;
      const double d = std::fabs(y - path);
      const double stroke = width * (k ? 0.7 : 1.0);
      a = std::max(a, std::exp(-d * d / (stroke * stroke)) + std::exp(-d / 4.0) * halo);
    }
    return WithAlpha(Mix(edge, core, Clamp01(a - 0.35)), Clamp01(a));
  });
});

RegisterPainter blickPainter("blick", [](Frame& f) {
  // The light a neighbour throws on a ball's rim: a crescent facing +x.  colour=
  const Col c = f.p.Colour("colour", "fff8e8");
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double dx = (x - f.w / 2.0) / (f.w / 2.0), dy = (y - f.h / 2.0) / (f.h / 2.0);
    const double outer = std::hypot(dx + 0.55, dy) - 1.35;  // the ball's rim, seen from inside
    const double band = std::exp(-std::pow(outer / 0.22, 2)) * Smooth(1.0, 0.2, std::fabs(dy));
    return WithAlpha(c, Clamp01(band * Smooth(-0.9, -0.2, dx)));
  });
});

// --- board objects -------------------------------------------------------

RegisterPainter holePainter("hole", [](Frame& f) {
  // A black hole's pit: dark centre fading out to the floor.
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double r = std::hypot(x - f.w / 2.0, y - f.h / 2.0) / (f.w / 2.0);
    return Col{0.03, 0.02, 0.05, Clamp01(std::pow(Clamp01(1 - r), 0.8) * 1.25)};
  });
});

RegisterPainter whirlPainter("whirl", [](Frame& f) {
  // Spiral arms of a black hole, drawn turning.  colour=
  const Col c = f.p.Colour("colour", "6a4a9a");
  const int arms = f.p.Int("arms", 3);
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double dx = (x - f.w / 2.0) / (f.w / 2.0), dy = (y - f.h / 2.0) / (f.h / 2.0);
    const double r = std::hypot(dx, dy), ang = std::atan2(dy, dx);
    const double s = std::sin(arms * ang + std::log(r + 0.05) * 5.0 + Fbm(dx * 3, dy * 3, f.seed, 3) * 1.5);
    const double arm = Smooth(0.1, 0.9, s) * Smooth(1.0, 0.55, r) * Smooth(0.05, 0.3, r);
    return WithAlpha(Mix(Scale(c, 0.3), c, arm), arm * 0.85 + 0.35 * Smooth(0.6, 0.0, r) * Smooth(1.0, 0.5, r));
  });
});

RegisterPainter teleportPainter("teleport", [](Frame& f) {
  // A teleport's ring of light with runes, drawn additive and turning.  colour= core=
  const Col edge = f.p.Colour("colour", "40c0ff"), core = f.p.Colour("core", "e0ffff");
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double dx = (x - f.w / 2.0) / (f.w / 2.0), dy = (y - f.h / 2.0) / (f.h / 2.0);
    const double r = std::hypot(dx, dy), ang = std::atan2(dy, dx);
    const double ring = std::exp(-std::pow((r - 0.72) / 0.07, 2));
    const double runes = std::exp(-std::pow((r - 0.86) / 0.05, 2)) *
                         Smooth(0.3, 0.6, std::fabs(std::sin(ang * 12))) * (0.4 + 0.6 * Hash01(int((ang + kPi) * 12 / kPi), 0, f.seed));
    const double arc = std::exp(-std::pow((r - 0.55) / 0.05, 2)) * Smooth(-0.2, 0.6, std::sin(ang * 3));
    const double a = Clamp01(ring + runes * 0.8 + arc * 0.7 + std::exp(-r * r * 6) * 0.25);
    return WithAlpha(Mix(edge, core, Clamp01(ring * 0.8)), a);
  });
});

RegisterPainter teleholePainter("telehole", [](Frame& f) {
  // The opening under a teleport: a deep blue well with a stone lip.
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double dx = (x - f.w / 2.0) / (f.w / 2.0), dy = (y - f.h / 2.0) / (f.h / 2.0);
    const double r = std::hypot(dx, dy);
    const Col well = Mix(Hex("0a1830"), Hex("1f5a8a"), Smooth(0.0, 0.6, r) * (0.6 - 0.4 * dy));
    const double lipW = 0.12;
    const double lip = Clamp01(1 - std::fabs(r - (0.5 - lipW)) / lipW);
    const Col stone = Scale(Hex("b8ac98"), LitSlope(dx * (r > 0.38 ? -1 : 1), dy * (r > 0.38 ? -1 : 1), 0.8));
    Col c = r < 0.38 ? well : stone;
    c = Mix(c, stone, lip * 0.3);
    return WithAlpha(c, Cover((r - 0.5) * f.w / 2));
  });
});

RegisterPainter teleflashPainter("teleflash", [](Frame& f) {
  // A flash where a ball enters or leaves a teleport: a ring that opens and fades.
  const Col edge = f.p.Colour("colour", "50c8ff"), core = f.p.Colour("core", "ffffff");
  const double t = f.count > 1 ? double(f.index) / (f.count - 1) : 0;
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double dx = (x - f.w / 2.0) / (f.w / 2.0), dy = (y - f.h / 2.0) / (f.h / 2.0);
    const double r = std::hypot(dx, dy), ang = std::atan2(dy, dx);
    const double radius = 0.15 + 0.75 * std::sqrt(t);
    const double ring = std::exp(-std::pow((r - radius) / (0.06 + 0.1 * t), 2));
    const double flare = std::exp(-r * r / (0.02 + 0.3 * (1 - t))) * (1 - t);
    const double sparks = Smooth(0.75, 0.95, std::cos(ang * 8 + t * 2)) * ring * 0.5;
    const double a = Clamp01((ring + sparks) * (1 - t * 0.85) + flare) * Smooth(1.0, 0.92, r);
    return WithAlpha(Mix(edge, core, Clamp01(flare + ring * 0.5)), a);
  });
});

RegisterPainter slotPainter("slot", [](Frame& f) {
  // A marble's parking place: a shallow cup carved into the floor.
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double dx = (x - f.w / 2.0) / (f.w / 2.0), dy = (y - f.h / 2.0) / (f.h / 2.0);
    const double r = std::hypot(dx, dy);
    if (r > 1) return Col{0, 0, 0, 0};
    // Inside the cup the far wall catches the light: lit from below right.
    const double inside = Smooth(0.78, 0.7, r);
    const double shade = (dx * kLight.x + dy * kLight.y) * 0.5;
    const Col dark{0.05, 0.04, 0.03, 1}, light{1, 0.97, 0.9, 1};
    const double lip = Clamp01(1 - std::fabs(r - 0.8) / 0.12);
    Col c = shade > 0 ? WithAlpha(dark, 0.25 + shade * 0.5) : WithAlpha(light, -shade * 0.35);
    c.a *= inside;
    const Col rim = (dx * kLight.x + dy * kLight.y) > 0 ? WithAlpha(light, 0.45) : WithAlpha(dark, 0.45);
    return Over(WithAlpha(rim, rim.a * lip), c);
  });
});

RegisterPainter firePainter("fire", [](Frame& f) {
  // One frame of the flames round a burning marble; the loop repeats.
  const double t = f.T();
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double dx = (x - f.w / 2.0) / (f.w / 2.0), dy = (y - f.h / 2.0) / (f.h / 2.0);
    // Flames rise: noise scrolls upward through one full period per loop.
    const double n = Fbm(dx * 2.2 + 4, (dy + t * 2) * 2.0, f.seed, 4, 0, 4);
    const double body = std::hypot(dx * 1.1, (dy + 0.15) * (dy < 0 ? 0.75 : 1.2));
    const double heat = Clamp01(1.15 - body * 1.6 + (n - 0.5) * 1.3 - std::max(0.0, -dy) * 0.3);
    const Col c = heat > 0.66 ? Mix(Hex("ffc040"), Hex("fff4c0"), (heat - 0.66) / 0.34)
                              : Mix(Hex("a01800"), Hex("ff7010"), heat / 0.66);
    return WithAlpha(c, Smooth(0.0, 0.35, heat));
  });
});

RegisterPainter energyPainter("energy", [](Frame& f) {
  // One frame of the border wall: a band of light that repeats along x and flows.
  const Col edge = f.p.Colour("colour", "ffa020"), core = f.p.Colour("core", "fff4c0");
  const double t = f.T();
  const int cells = std::max(2, f.w / 16);
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double u = x / f.w, v = (y - f.h / 2.0) / (f.h / 2.0);
    const double wave = (Fbm(u * cells + t * cells, v * 0.5 + 3, f.seed, 3, cells, 0) - 0.5) * 0.8;
    const double d = std::fabs(v - wave);
    const double core_ = std::exp(-d * d * 30), halo = std::exp(-v * v * 2.5) * 0.45;
    const double pulse = 0.8 + 0.2 * std::sin((u - t) * 2 * kPi * 2);
    return WithAlpha(Mix(edge, core, core_), Clamp01((core_ + halo) * pulse));
  });
});

RegisterPainter rayPainter("ray", [](Frame& f) {
  // A beam of sunlight along +x, widening and fading with distance.  colour=
  // strength= the opacity where it is brightest (0.7)
  const Col c = f.p.Colour("colour", "fff0c8");
  const double strength = f.p.Num("strength", 0.7);
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double u = x / f.w, v = (y - f.h / 2.0) / (f.h / 2.0);
    const double width = 0.25 + 0.75 * u;
    const double a =
        std::exp(-std::pow(v / width, 2) * 3) * Smooth(0.0, 0.12, u) * std::pow(1 - u, 1.3) * strength;
    return WithAlpha(c, a);
  });
});

RegisterPainter birdPainter("bird", [](Frame& f) {
  // A bird flying left, one frame of its wing beat.  colour=
  const Col c = f.p.Colour("colour", "2c2620");
  const double beat = std::sin(f.T() * 2 * kPi);
  Draw(f.image, [&](cairo_t* cr) {
    const double w = f.w, h = f.h;
    cairo_translate(cr, f.x0 + w / 2, f.y0 + h / 2);
    SetSource(cr, c);
    // Body: a slim teardrop with the head on the left.
    cairo_save(cr);
    cairo_scale(cr, w * 0.24, h * 0.1);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_fill(cr);
    cairo_arc(cr, -w * 0.24, -h * 0.04, h * 0.09, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_move_to(cr, -w * 0.32, -h * 0.06);
    cairo_line_to(cr, -w * 0.42, h * 0.0);
    cairo_line_to(cr, -w * 0.31, h * 0.02);
    cairo_fill(cr);
    // Tail.
    cairo_move_to(cr, w * 0.18, 0);
    cairo_line_to(cr, w * 0.42, -h * 0.12);
    cairo_line_to(cr, w * 0.38, h * 0.06);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Wings, one near and one far, bending with the beat.
    for (int side = 0; side < 2; ++side) {
      const double tip = -beat * h * 0.45 * (side ? 0.8 : 1.0);
      const double elbow = tip * 0.55;
      SetSource(cr, side ? Scale(c, 1.5) : c);
      // A broad wing: its leading edge curves out to the tip, its trailing edge sweeps back.
      cairo_move_to(cr, -w * 0.14, -h * 0.02);
      cairo_curve_to(cr, -w * 0.12, elbow, -w * 0.06, tip * 0.95, w * 0.02 - side * w * 0.04, tip);
      cairo_curve_to(cr, w * 0.06, tip * 0.7, w * 0.12, elbow * 0.5, w * 0.11, h * 0.02);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  });
});

// --- bonus symbols -------------------------------------------------------

void Glowing(cairo_t* cr, const Col& c, double width, const std::function<void()>& path) {
  // Stroke the path three times: a wide dim halo, a middle glow and a bright core.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double widths[] = {width * 3.2, width * 1.8, width * 0.8};
  const Col cols[] = {WithAlpha(c, 0.18), WithAlpha(c, 0.5), Mix(c, Col{1, 1, 1, 1}, 0.65)};
  for (int i = 0; i < 3; ++i) {
    path();
    SetSource(cr, cols[i]);
    cairo_set_line_width(cr, widths[i]);
    cairo_stroke(cr);
  }
}

RegisterPainter bonusPainter("bonus", [](Frame& f) {
  // The symbol of a bonus kind, drawn additive: kind=0..6  colour=
  const int kind = f.p.Int("kind", 0);
  const Col c = f.p.Colour("colour", "ffc040");
  // A soft disc behind every symbol, so each reads as a token.
  f.image.Shade(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double r = std::hypot(x - f.w / 2.0, y - f.h / 2.0) / (f.w / 2.0);
    return WithAlpha(Scale(c, 0.6), 0.35 * std::pow(Clamp01(1 - r), 1.5) + 0.5 * std::exp(-std::pow((r - 0.86) / 0.05, 2)));
  });
  Draw(f.image, [&](cairo_t* cr) {
    const double s = f.w / 64.0;
    cairo_translate(cr, f.x0, f.y0);
    cairo_scale(cr, s, s);
    const double lw = 3.0;
    switch (kind) {
      case 0:  // border: a square frame
        Glowing(cr, c, lw, [&] { cairo_rectangle(cr, 17, 17, 30, 30); });
        break;
      case 1:  // fire: a flame
        Glowing(cr, c, lw, [&] {
          cairo_move_to(cr, 32, 13);
          cairo_curve_to(cr, 40, 24, 46, 30, 44, 40);
          cairo_curve_to(cr, 42, 50, 22, 50, 20, 40);
          cairo_curve_to(cr, 19, 32, 26, 30, 27, 22);
          cairo_curve_to(cr, 31, 27, 30, 32, 33, 35);
          cairo_curve_to(cr, 35, 28, 33, 20, 32, 13);
        });
        break;
      case 2:  // aim: a sight
        Glowing(cr, c, lw, [&] {
          cairo_new_sub_path(cr);
          cairo_arc(cr, 32, 32, 12, 0, 2 * kPi);
          cairo_move_to(cr, 32, 12);
          cairo_line_to(cr, 32, 22);
          cairo_move_to(cr, 32, 42);
          cairo_line_to(cr, 32, 52);
          cairo_move_to(cr, 12, 32);
          cairo_line_to(cr, 22, 32);
          cairo_move_to(cr, 42, 32);
          cairo_line_to(cr, 52, 32);
        });
        break;
      case 3:  // extra marble: a marble and a plus
        Glowing(cr, c, lw, [&] {
          cairo_new_sub_path(cr);
          cairo_arc(cr, 27, 36, 10, 0, 2 * kPi);
          cairo_move_to(cr, 44, 16);
          cairo_line_to(cr, 44, 30);
          cairo_move_to(cr, 37, 23);
          cairo_line_to(cr, 51, 23);
        });
        break;
      case 4:  // no walls: a broken wall
        Glowing(cr, c, lw, [&] {
          cairo_move_to(cr, 16, 20);
          cairo_line_to(cr, 28, 20);
          cairo_line_to(cr, 25, 30);
          cairo_line_to(cr, 30, 36);
          cairo_line_to(cr, 27, 46);
          cairo_line_to(cr, 16, 46);
          cairo_move_to(cr, 48, 20);
          cairo_line_to(cr, 36, 20);
          cairo_line_to(cr, 39, 29);
          cairo_line_to(cr, 34, 36);
          cairo_line_to(cr, 38, 46);
          cairo_line_to(cr, 48, 46);
        });
        break;
      case 5:  // extra life: a heart
        Glowing(cr, c, lw, [&] {
          cairo_move_to(cr, 32, 48);
          cairo_curve_to(cr, 16, 38, 14, 26, 20, 20);
          cairo_curve_to(cr, 25, 15, 31, 18, 32, 24);
          cairo_curve_to(cr, 33, 18, 39, 15, 44, 20);
          cairo_curve_to(cr, 50, 26, 48, 38, 32, 48);
        });
        break;
      default:  // flash: a lightning bolt
        Glowing(cr, c, lw, [&] {
          cairo_move_to(cr, 36, 12);
          cairo_line_to(cr, 24, 34);
          cairo_line_to(cr, 33, 34);
          cairo_line_to(cr, 27, 52);
          cairo_line_to(cr, 41, 28);
          cairo_line_to(cr, 32, 28);
          cairo_close_path(cr);
        });
        break;
    }
  });
});

}  // namespace

}  // namespace art
