/*
 * Builds scenes as a list of shapes, each with bounds, a signed distance (negative inside) and a
 * colour function, which LayShapes then paints into a frame. The Add functions only append, so
 * later shapes cover earlier ones and walls must come before their windows. The colour functions
 * hold a reference to the CityLook and copies of everything else, so the look must outlive the
 * shapes. Lettering, reliefs and grooves skip the list and draw on the frame at once. Coordinates
 * are pixels within the frame, with y growing downward.
 */
#include "Scene.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "Materials.h"

namespace art {

namespace {

// The clamp matters for AddHills, which adds up to 0.15 to the haze it is given.
Col Hazed(const CityLook& look, const Col& c, double haze) {
  return Mix(c, look.haze, Clamp01(haze));
}

// Distance to an isosceles triangle standing on y = base, apex `h` above it.
double SdGable(double x, double y, double cx, double base, double hw, double h) {
  // Taking |x - cx| lets one slanted line serve both sides, and dividing by its length turns the
  // result into pixels. With hw 3 and h 4, a point on the axis 1 above the base gives side (3 -
  // 12) / 5 = -1.8 and base -1, so the distance is -1.
  const double slope = std::hypot(hw, h);
  const double side = (std::fabs(x - cx) * h + (base - y) * hw - hw * h) / slope;
  return std::max(side, y - base);
}

// Stone in the light: a facade faces the viewer and the light reaches it from
// the upper left, so it is bright with a little grain.
Col Facade(const CityLook& look, double x, double y, uint32_t seed, double light) {
  const Col c = Material("travertine", x / 18.0, y / 18.0, seed, look.stone, Scale(look.stone, 0.85));
  return Scale(c, light);
}

void AddBox(Shapes& s, const CityLook& look, double x0, double y0, double x1, double y1, double haze,
            uint32_t seed, double light) {
  // The bounds reach one pixel past the shape because LayShapes visits only pixels inside them,
  // and a soft edge extends half a pixel outward.
  s.push_back({x0 - 1, y0 - 1, x1 + 1, y1 + 1,
               [=](double x, double y) { return SdBox(x, y, x0, y0, x1, y1); },
               [=, &look](double x, double y) {
                 Col c = Facade(look, x, y, seed, light);
                 // The right-hand side of a block turns from the light.
                 const double side = Smooth(x1 - (x1 - x0) * 0.16, x1 - (x1 - x0) * 0.12, x);
                 // On a block 100 wide the shade starts at 84, is full from 88 on, and leaves 68
                 // percent of the light.
                 c = Scale(c, 1 - 0.32 * side);
                 return Hazed(look, c, haze);
               }});
}

void AddColumn(Shapes& s, const CityLook& look, double cx, double top, double ground, double r, double haze,
               uint32_t seed) {
  s.push_back({cx - r - 1, top - 1, cx + r + 1, ground + 1,
               [=](double x, double y) { return SdBox(x, y, cx - r, top, cx + r, ground); },
               [=, &look](double x, double y) {
                 // n runs from -1 at the left edge to 1 at the right and stands in for the
                 // sideways tilt of a cylinder, so a flat box shades as a round shaft. The floor
                 // of 0.05 keeps some depth in the normal at the rims.
                 const double n = Clamp01(std::fabs(x - cx) / r) * (x < cx ? -1 : 1);
                 Col c = Facade(look, x, y, seed, Lit(n * 0.9, -0.1, std::sqrt(std::max(0.05, 1 - n * n))));
                 // Under the architrave the shaft lies in shadow.
                 c = Scale(c, 1 - 0.3 * Smooth(top + r * 1.5, top, y));
                 return Hazed(look, c, haze);
               }});
}

void AddDome(Shapes& s, const CityLook& look, double cx, double base, double r, double haze, uint32_t seed,
             const Col& skin) {
  s.push_back({cx - r - 1, base - r - 1, cx + r + 1, base + 1,
               [=](double x, double y) { return std::max(std::hypot(x - cx, y - base) - r, y - base); },
               [=, &look](double x, double y) {
                 const double nx = (x - cx) / r, ny = (y - base) / r;
                 // Edge pixels can lie just outside the radius, where the root would otherwise be
                 // taken of a negative number.
                 const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
                 Col c = Scale(MaterialColour("marble", x, y, seed, skin), Lit(nx, ny, nz));
                 c = Mix(c, Hex("fff6e0"), Specular(nx, ny, nz, 30) * 0.5);
                 // Ribs of the dome.
                 const double a = std::atan2(nx, std::max(0.05, nz));
                 // The angle runs round the dome as seen from the front. The cosine peaks every 30
                 // degrees, and the high power narrows each peak to a thin dark line.
                 c = Scale(c, 1 - 0.12 * std::pow(std::fabs(std::cos(a * 6)), 40));
                 return Hazed(look, c, haze);
               }});
}

void AddWindows(Shapes& s, const CityLook& look, double x0, double x1, double y0, double y1, int cols,
                int rows, double haze) {
  const double cw = (x1 - x0) / cols, rh = (y1 - y0) / rows;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // Each window takes 35 to 65 percent of its cell's width and 30 to 75 percent of its height,
      // so a cell 20 wide has its window from 7 to 13.
      const double wx = x0 + cw * (c + 0.35), wy = y0 + rh * (r + 0.3), ww = cw * 0.3, wh = rh * 0.45;
      s.push_back({wx - 1, wy - 1, wx + ww + 1, wy + wh + 1,
                   [=](double x, double y) {
                     return std::max(SdBox(x, y, wx, wy + ww / 2, wx + ww, wy + wh),
                                     std::min(y - (wy + ww / 2), 0.0) +
                                         std::hypot(x - wx - ww / 2, std::min(y - wy - ww / 2, 0.0)) -
                                         ww / 2);
                   },
                   [=, &look](double, double y) {
                     return Hazed(look, Mix(Hex("2a2018"), Hex("4a3a2c"), Smooth(wy, wy + wh, y)), haze);
                   }});
    }
}

void AddRoof(Shapes& s, const CityLook& look, double x0, double x1, double base, double h, double haze,
             uint32_t seed) {
  // The extra 1.5 pixels make the eaves overhang the wall on both sides; the bounds below must
  // stay wider than that.
  const double cx = (x0 + x1) / 2, hw = (x1 - x0) / 2 + 1.5;
  s.push_back({x0 - 3, base - h - 1, x1 + 3, base + 1,
               [=](double x, double y) { return SdGable(x, y, cx, base, hw, h); },
               [=, &look](double x, double y) {
                 Col c = MaterialColour("sandstone", x * 2, y * 4, seed, look.roof);
                 c = Scale(c, x < cx ? 1.05 : 0.75);           // the left slope faces the light
                 // The sine repeats about every 3.9 pixels and moves the brightness between 0.8
                 // and 1.0.
                 c = Scale(c, 0.9 + 0.1 * std::sin(x * 1.6));  // rows of tiles
                 return Hazed(look, c, haze);
               }});
}

void AddTower(Shapes& s, const CityLook& look, double cx, double ground, double w, double h, double haze,
              uint32_t seed) {
  // h is the height of the wall alone; the roof adds 0.9 of the width, so a tower 30 wide and 100
  // high ends 127 above the ground.
  AddBox(s, look, cx - w / 2, ground - h, cx + w / 2, ground, haze, seed, 0.95);
  AddWindows(s, look, cx - w / 2, cx + w / 2, ground - h * 0.9, ground - h * 0.35, 1, 3, haze);
  AddRoof(s, look, cx - w / 2, cx + w / 2, ground - h, w * 0.9, haze, seed + 1);
}

void AddHouse(Shapes& s, const CityLook& look, double x0, double x1, double ground, double h, double haze,
              uint32_t seed) {
  AddBox(s, look, x0, ground - h, x1, ground, haze, seed, 0.9);
  // One window for each 0.6 of the wall height, and at least one: a house 100 wide and 50 high
  // gets int(100 / 30) = 3.
  AddWindows(s, look, x0, x1, ground - h, ground - h * 0.2, std::max(1, int((x1 - x0) / (h * 0.6))), 1, haze);
  AddRoof(s, look, x0, x1, ground - h, h * 0.35, haze, seed + 1);
}

void AddDomedHall(Shapes& s, const CityLook& look, double cx, double ground, double w, double h, double haze,
                  uint32_t seed) {
  AddBox(s, look, cx - w / 2, ground - h, cx + w / 2, ground, haze, seed, 0.95);
  AddWindows(s, look, cx - w / 2, cx + w / 2, ground - h * 0.85, ground - h * 0.2, 4, 1, haze);
  // drumW is half the drum's width, since the box spans it on both sides of cx. A hall 100 wide
  // has a drum 68 wide.
  const double drumW = w * 0.34, drumH = h * 0.35;
  AddBox(s, look, cx - drumW, ground - h - drumH, cx + drumW, ground - h, haze, seed + 2, 1.0);
  AddDome(s, look, cx, ground - h - drumH, drumW * 1.02, haze, seed + 3, Hex("c8d0c4"));
  // The small block on top starts at 0.9 drumW, below the dome's crown at 1.02, so no gap shows
  // between them. Added after the dome, it covers the crown.
  AddBox(s, look, cx - drumW * 0.12, ground - h - drumH - drumW * 1.25, cx + drumW * 0.12,
         ground - h - drumH - drumW * 0.9, haze, seed + 4, 1.0);
}

}  // namespace

void LayShapes(Frame& f, const Shapes& shapes) {
  for (const Shape& sh : shapes) {
    // Clipping to the frame's own size keeps a shape that runs over the edge out of the
    // neighbouring frames of a strip or grid.
    const int x0 = std::max(0, int(std::floor(sh.x0))), x1 = std::min(f.w, int(std::ceil(sh.x1)));
    const int y0 = std::max(0, int(std::floor(sh.y0))), y1 = std::min(f.h, int(std::ceil(sh.y1)));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double d = sh.sd(px, py);
        // Pixels without coverage are dropped before the colour function runs, as that is often
        // the costly part with its noise and materials.
        if (d >= 0.5) continue;
        Col& dst = f.image.at(f.x0 + x, f.y0 + y);
        const Col c = sh.paint(px, py);
        // Coverage scales the colour's own alpha, so edges blend with whatever earlier shapes left
        // in the pixel.
        dst = Over(WithAlpha(c, c.a * Cover(d)), dst);
      }
  }
}

// The colours follow the field order of CityLook: skyTop, skyLow, haze, stone, roof, green. A name
// other than "dawn" or "dusk" gives the day look, without an error.
CityLook LookNamed(const std::string& name) {
  if (name == "dawn")
    return {Hex("4a5a8c"), Hex("f4c490"), Hex("e8b890"), Hex("e6d2b4"), Hex("b0583a"), Hex("3c5030")};
  if (name == "dusk")
    return {Hex("2c2c58"), Hex("e08c5c"), Hex("b87c70"), Hex("d8b89a"), Hex("9a4830"), Hex("2c3a28")};
  return {Hex("5f93cc"), Hex("f1e2c0"), Hex("d8dce0"), Hex("eadfca"), Hex("b4603e"), Hex("4a6236")};
}

Col SkyAt(const CityLook& look, double x, double y, double horizon, double width) {
  // Below the horizon t stays at 1, so the low sky colour carries on down. The power of 1.4 holds
  // the top colour longer: halfway down, the mix is only about 0.38.
  const double t = Clamp01(y / std::max(1.0, horizon));
  Col c = Mix(look.skyTop, look.skyLow, std::pow(t, 1.4));
  // The glow is centred at 18 percent of the width and 35 percent of the way to the horizon. Its
  // weight is 0.45 there and falls to about 0.17 at a distance of 0.9 horizon heights.
  const double sun =
      std::exp(-std::pow(std::hypot(x - width * 0.18, y - horizon * 0.35) / (horizon * 0.9), 2));
  return Mix(c, Hex("fff4d8"), sun * 0.45);
}

void AddHills(Shapes& s, const CityLook& look, double x0, double x1, double ground, double amplitude,
              double haze, uint32_t seed, double bottom) {
  auto crest = [=](double x) { return ground - amplitude * Fbm(x / 90.0, 0.5, seed, 3); };
  // The distance is the vertical gap to the crest, not the shortest one. The sides and the bottom
  // are cut by the bounds alone and so have no soft edge. The two pixels of room at the top are
  // enough while Fbm does not exceed 1.
  s.push_back({x0, ground - amplitude - 2, x1, bottom, [=](double x, double y) { return crest(x) - y; },
               [=, &look](double x, double y) {
                 const double slope = crest(x + 1) - crest(x - 1);  // rising to the right faces the light
                 Col c = Mix(look.green, Hex("a89868"), Fbm(x / 40.0, y / 20.0, seed + 1, 3) * 0.7);
                 c = Scale(c, 1.0 + Clamp01(slope) * 0.15 - Clamp01(-slope) * 0.15);
                 // The ridge gets the extra haze in full, and it fades out 20 pixels below, which
                 // sets the hill off from nearer shapes.
                 return Hazed(look, c, haze + 0.15 * Smooth(crest(x) + 20, crest(x), y));
               }});
}

void AddTemple(Shapes& s, const CityLook& look, double cx, double ground, double width, double height,
               double haze, uint32_t seed) {
  // The parts share out the height: steps 0.18, columns up to 0.72, architrave 0.12 and pediment
  // 0.16, which add up to 1. Changing one share means adjusting the others to keep the temple at
  // the height asked for.
  const double hw = width / 2, step = height * 0.06;
  // Counted from the ground up: the lowest step is the widest, two step heights out on each side,
  // and the darkest at 0.84.
  for (int i = 0; i < 3; ++i)
    AddBox(s, look, cx - hw - (2 - i) * step, ground - step * (i + 1), cx + hw + (2 - i) * step,
           ground - step * i, haze, seed + i, 1.0 - 0.08 * (2 - i));
  const double colTop = ground - height * 0.72, colBottom = ground - step * 3;
  // The wall behind the columns is laid first and kept dark, so the gaps between the shafts read
  // as deep shade.
  AddBox(s, look, cx - hw + width * 0.04, colTop, cx + hw - width * 0.04, colBottom, haze, seed + 5, 0.55);
  // Halving and doubling in integers makes the count even: 100 wide and 40 high gives 100 / 6.4 =
  // 15, then 14. The minimum of 4 also keeps the division by columns - 1 below from being by zero.
  const int columns = std::max(4, int(width / (height * 0.16)) / 2 * 2);
  const double r = width / columns * 0.28;
  for (int i = 0; i < columns; ++i) {
    // The first and last columns stand 1.6 radii in from the ends, and the rest are spread evenly
    // between them.
    const double x = cx - hw + r * 1.6 + (width - r * 3.2) * i / (columns - 1);
    AddColumn(s, look, x, colTop, colBottom, r, haze, seed + 10 + uint32_t(i));
  }
  const double arch = height * 0.12;
  AddBox(s, look, cx - hw - step, colTop - arch, cx + hw + step, colTop, haze, seed + 6, 1.0);
  const double pedH = height * 0.16;
  s.push_back({cx - hw - step * 2, colTop - arch - pedH - 1, cx + hw + step * 2, colTop - arch + 1,
               [=](double x, double y) { return SdGable(x, y, cx, colTop - arch, hw + step * 1.5, pedH); },
               [=, &look](double x, double y) {
                 Col c = Facade(look, x, y, seed + 7, 1.05);
                 // The tympanum sits back in the shade of the cornice.
                 const double inner =
                     SdGable(x, y, cx, colTop - arch - step * 0.6, hw - step, pedH - step * 1.6);
                 c = Scale(c, inner < 0 ? 0.72 : 1.0);
                 return Hazed(look, c, haze);
               }});
}

void AddCypress(Shapes& s, const CityLook& look, double cx, double ground, double width, double height,
                double haze, uint32_t seed) {
  const double top = ground - height;
  // The root widens the crown quickly below the tip, the linear factor tapers it again, and the
  // last 3 percent closes it to zero at the ground. A width of 20 gives a half-width of about 6.7
  // at mid-height.
  auto half = [=](double y) {
    const double t = Clamp01((y - top) / height);
    return width / 2 * std::sqrt(std::max(0.0, t)) * (1.15 - 0.4 * t) * (t > 0.97 ? (1 - t) / 0.03 : 1.0);
  };
  s.push_back({cx - width, top - 1, cx + width, ground + 1,
               [=](double x, double y) {
                 // The shift depends on the height but not on x, so both edges sway together and
                 // the crown keeps its thickness. Using cx in the noise makes trees with the same
                 // seed differ by position.
                 const double wobble = (Fbm(y / 6.0, cx, seed, 2) - 0.5) * width * 0.35;
                 return std::max(std::fabs(x - cx - wobble) - half(y), std::max(top - y, y - ground));
               },
               [=, &look](double x, double y) {
                 // The floor of 1 avoids dividing by zero at the tip and the foot, where the
                 // half-width vanishes.
                 const double n = (x - cx) / std::max(1.0, half(y));
                 Col c = Scale(look.green, 0.75 - 0.35 * n + 0.3 * Fbm(x / 3.0, y / 3.0, seed + 1, 2));
                 return Hazed(look, c, haze);
               }});
}

void AddCity(Shapes& s, const CityLook& look, double x0, double x1, double ground, double scale, double haze,
             uint32_t seed) {
  double x = x0;
  int i = 0;
  // Only the start of a building is tested, so the last one may reach past x1. scale must be
  // positive, or x would not advance and the loop would not end.
  while (x < x1) {
    // Each trait hashes the building's index with its own fixed number, so a seed gives the same
    // street again. Giving two traits the same number would tie them together.
    const double pick = Hash01(i, 3, seed);
    const double size = scale * (0.8 + 0.6 * Hash01(i, 4, seed));
    // Steps of 31 keep the seeds of neighbours apart: the temples built here have ten columns, so
    // their offsets end at 19.
    const uint32_t sseed = seed + uint32_t(i) * 31;
    double w;
    // The thresholds are cumulative: 18 percent temples, 12 halls, 15 towers, 17 cypresses and the
    // remaining 38 houses. A pick of 0.4 gives a tower.
    if (pick < 0.18) {
      w = size * 4.2;
      AddTemple(s, look, x + w / 2, ground, w, size * 2.6, haze, sseed);
    } else if (pick < 0.3) {
      w = size * 4.6;
      AddDomedHall(s, look, x + w / 2, ground, w, size * 1.5, haze, sseed);
    } else if (pick < 0.45) {
      w = size * 0.9;
      AddTower(s, look, x + w / 2, ground, w, size * 3.0, haze, sseed);
    } else if (pick < 0.62) {
      w = size * 0.5;
      AddCypress(s, look, x + w / 2, ground, w, size * 2.2, haze, sseed);
    } else {
      w = size * (1.6 + 1.4 * Hash01(i, 5, seed));
      AddHouse(s, look, x, x + w, ground, size * (0.9 + 0.6 * Hash01(i, 6, seed)), haze, sseed);
    }
    x += w + scale * 0.15 * Hash01(i, 7, seed);
    ++i;
  }
}

void GildLetters(Frame& f, const Mask& mask, const Col& metal, double shadow) {
  // The letters stand out of the surface: a soft shadow to the lower right,
  // then the metal, its height taken from the blurred coverage.
  auto height = [&](double x, double y) {
    // Averaging nine samples turns the sharp edge of the mask into a slope, which the lighting
    // below needs.
    double sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) sum += mask.Sample(x + dx, y + dy);
    return sum / 9;
  };
  f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    // Looking up and to the left for the height moves the shadow down and to the right.
    const double sh = height(x - 1.5, y - 2) * shadow;
    const double cover = mask.Sample(x, y);
    if (cover <= 0) return Col{0.1, 0.06, 0.02, 0.55 * sh};
    const double gx = height(x + 1, y) - height(x - 1, y), gy = height(x, y + 1) - height(x, y - 1);
    Col c = Scale(MaterialColour("gold", x, y, 7, metal), LitSlope(gx * 2.5, gy * 2.5, 1.4));
    c = Mix(c, Hex("fff6d0"), Clamp01(-(gx + gy) * 0.8) * 0.5);
    // The metal goes over the same shadow that is drawn outside the letters, so partly covered
    // edge pixels blend into it without a pale seam.
    return Over(WithAlpha(c, cover), Col{0.1, 0.06, 0.02, 0.55 * sh});
  });
}

void CarveLetters(Frame& f, const Mask& mask, const Col& inside) {
  // Cut into the stone: the upper-left walls of each cut lie in shadow, the
  // lower-right ones catch the light.
  f.image.Layer(f.x0, f.y0, f.w, f.h, [&](double x, double y) {
    const double cover = mask.Sample(x, y);
    if (cover <= 0) return Col{0, 0, 0, 0};
    const double edge = mask.Sample(x - 1.2, y - 1.2);
    const double lit = mask.Sample(x + 1.2, y + 1.2);
    // Deep inside a stroke both samples are 1 and the factor is 0.75. Where only the upper-left
    // sample is empty it drops to 0.40, and where only the lower-right one is empty it rises to
    // 1.20.
    Col c = Scale(inside, 0.75 + 0.45 * (1 - lit) - 0.35 * (1 - edge));
    return WithAlpha(c, cover);
  });
}

double SdBox(double x, double y, double x0, double y0, double x1, double y1) {
  // Both values are negative inside, where the larger one is the distance to the nearest side.
  // Past a corner both are positive and the straight line counts: for a box from 0 to 10, the
  // point (13, 14) gives 3 and 4, hence 5.
  const double dx = std::max(x0 - x, x - x1), dy = std::max(y0 - y, y - y1);
  return dx > 0 && dy > 0 ? std::hypot(dx, dy) : std::max(dx, dy);
}

// The extern declaration in Scene.h gives this array external linkage; a const at namespace scope
// would otherwise be local to this source.
const char kSerif[] = "DejaVuSerif-Bold.ttf";

Col MarbleAt(double x, double y, uint32_t seed) {
  return Material("marble", x / 80.0, y / 80.0, seed, Hex("e8e0d0"), Hex("9a9486"));
}

// A bevelled marble surface over the shape `sd`.
void MarbleRelief(Frame& f, const std::function<double(double, double)>& sd, double bevel, uint32_t seed,
                  double light) {
  Relief(
      f, sd, bevel, [&](double x, double y) { return Scale(MarbleAt(x, y, seed), light); }, 1.2);
}

void GoldRelief(Frame& f, const std::function<double(double, double)>& sd, double bevel, bool sunken) {
  // The gold has a fixed seed, so equal positions show equal grain in every gold relief.
  Relief(
      f, sd, bevel, [&](double x, double y) { return MaterialColour("gold", x, y, 5, Hex("c9a24e")); }, 1.3,
      sunken);
}

Box ParseBox(const std::string& text) {
  Box b;
  std::string t = text;
  // With the commas turned into spaces, stream extraction can split the numbers and the kind.
  std::replace(t.begin(), t.end(), ',', ' ');
  std::istringstream in(t);
  // A box without area is refused along with missing numbers, so callers can count on a positive
  // width and height. The kind is optional and stays empty when absent.
  if (!(in >> b.x >> b.y >> b.w >> b.h) || b.w <= 0 || b.h <= 0)
    throw std::runtime_error("'" + text + "' is not x,y,w,h");
  in >> b.kind;
  return b;
}

double SdRect(double x, double y, const Box& b, double r) {
  // Converts the corner and size of the box to the centre and half sizes that SdRoundRect takes.
  return SdRoundRect(x, y, b.x + b.w / 2, b.y + b.h / 2, b.w / 2, b.h / 2, r);
}

// A groove for a bar: bronze rim round a dark channel.
void Groove(Frame& f, const Box& b) {
  // A radius of half the height rounds the ends into half circles. The order matters: shadow, then
  // rim, then the channel over the rim's middle.
  DropShadow(
      f, [&](double x, double y) { return SdRect(x, y, b, b.h / 2); }, -0.6, -0.8, 1.5, 0.35);
  Relief(
      f,
      [&](double x, double y) {
        // The rim grows by 3 pixels on each side and its radius by 3 as well, so it stays equally
        // wide round the ends.
        return SdRect(x, y, {b.x - 3, b.y - 3, b.w + 6, b.h + 6, ""}, b.h / 2 + 3);
      },
      2.5, [&](double x, double y) { return MaterialColour("bronze", x, y, 3, Hex("6e4a26")); }, 1.3);
  // Drawn sunken, with a bevel of half the height so that the slopes from both sides meet in the
  // middle.
  Relief(
      f, [&](double x, double y) { return SdRect(x, y, b, b.h / 2); }, b.h / 2,
      [&](double, double) { return Hex("2a1e14"); }, 1.2, true);
}

// Lettering with a gilded finish, centred on cx.
void Title(Frame& f, const std::string& text, double cx, double baseline, double size, double tracking) {
  // The mask is made at the frame's size, so its coordinates match those GildLetters samples with.
  const Mask m = Letters(f.w, f.h, kSerif, text, size, cx, baseline, tracking);
  GildLetters(f, m, Hex("d8b050"));
}

}  // namespace art
