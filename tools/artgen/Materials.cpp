/*
 * Computes the colour and relief of surfaces point by point from seeded noise and hashes. Material
 * wraps the point into its tile, takes one broad noise value, then lets the branch for the kind
 * blend base and accent with finer layers, each under its own seed offset. Noise scaled up by a
 * whole factor takes a period scaled by the same factor, or the tile edges would not meet.
 * MaterialHeight repeats the cell sizes used for colour, so a change to one must be made in the
 * other to keep grooves on the colour edges.
 */
#include "Materials.h"

#include <cmath>

namespace art {

namespace {

constexpr double kPi = 3.14159265358979323846;

// fmod keeps the sign of v, so a negative result gets one period added: with period 4, -1 becomes
// 3 and 9 becomes 1. A period of 0 or less means no repeat and leaves v as it is.
double Wrap(double v, int period) {
  if (period <= 0) return v;
  v = std::fmod(v, period);
  return v < 0 ? v + period : v;
}

// Veins: a wave across the surface, bent by turbulence. With periods the wave
// makes whole turns across the tile.
double Veins(double lx, double ly, uint32_t seed, int px, int py, double sharp) {
  // A slope of 1/px advances the wave one whole turn over px cells, so opposite edges meet in
  // phase.
  const double fx = px > 0 ? 1.0 / px : 0.23, fy = py > 0 ? 1.0 / py : 0.11;
  const double phase = 2 * kPi * (lx * fx + ly * fy) + Turb(lx, ly, seed, 5, px, py) * 7.0;
  // The base is 1 where the sine crosses zero, and the power thins that crest to a line: at sharp
  // 10, 0.9 falls to about 0.35 and 0.5 to 0.001.
  return std::pow(1 - std::fabs(std::sin(phase)), sharp);
}

// Running-bond blocks: cell coordinates and the distance to the nearest joint.
struct BlockCell {
  int ix, iy;
  double edge;  // in lattice units
};

BlockCell Blocks(double lx, double ly, double bw, double bh, int px) {
  const double row = std::floor(ly / bh);
  // Testing != 0 also catches negative odd rows, since -1 % 2 is -1.
  const double shift = (int(row) % 2 != 0) ? bw / 2 : 0;
  const double x = lx + shift;
  const double col = std::floor(x / bw);
  const double ex = std::min(x - col * bw, (col + 1) * bw - x);
  const double ey = std::min(ly - row * bh, (row + 1) * bh - ly);
  const int cols = px > 0 ? std::max(1, int(std::lround(px / bw))) : 0;
  int ix = int(col);
  // Folds the column so a block cut by the tile's side keeps one index. With bw 2 and px 4 there
  // are 2 columns: in an odd row lx 3.5 gives column 2, folded to 0, the same as lx 0.5.
  if (cols > 0) ix = ((ix % cols) + cols) % cols;
  return {ix, int(row), std::min(ex, ey)};
}

}  // namespace

Col Material(const std::string& kind, double lx, double ly, uint32_t seed, const Col& base, const Col& accent,
             int px, int py) {
  lx = Wrap(lx, px);
  ly = Wrap(ly, py);
  const double cloud = Fbm(lx, ly, seed, 5, px, py);
  if (kind == "marble") {
    const double v = Veins(lx, ly, seed + 1, px, py, 10);
    const double fine = Veins(lx * 2, ly * 2, seed + 2, px * 2, py * 2, 16);
    Col c = Mix(base, Scale(base, 0.9), Smooth(0.4, 0.8, cloud));
    return Mix(c, accent, Clamp01(v * 0.75 + fine * 0.35));
  }
  if (kind == "serpentine") {
    const double v = Veins(lx, ly, seed + 1, px, py, 6);
    Col c = Mix(base, Scale(base, 0.6), Smooth(0.3, 0.8, cloud));
    c = Mix(c, accent, v * 0.8);
    return Mix(c, Scale(base, 0.4), Smooth(0.55, 0.9, Turb(lx * 2, ly * 2, seed + 4, 3, px * 2, py * 2)) * 0.4);
  }
  if (kind == "porphyry" || kind == "granite" || kind == "basalt") {
    // Crystals: round grains, each in its own cell of a fine grid, set off centre.
    const double n = 20, fx = lx * n, fy = ly * n;
    const int gx = int(std::floor(fx)), gy = int(std::floor(fy));
    const int pgx = px * int(n), pgy = py * int(n);
    // Without a period the modulo must be skipped, as it would divide by zero.
    const int wx = pgx ? ((gx % pgx) + pgx) % pgx : gx, wy = pgy ? ((gy % pgy) + pgy) % pgy : gy;
    const double grain = Hash01(wx, wy, seed + 7);
    // The centre lies 0.3 to 0.7 into the cell and the grain fades out by radius 0.3, so it stays
    // inside its cell and neighbours need not be searched.
    const double ox = 0.3 + 0.4 * Hash01(wx, wy, seed + 8), oy = 0.3 + 0.4 * Hash01(wx, wy, seed + 9);
    const double dot = Smooth(0.3, 0.18, std::hypot(fx - gx - ox, fy - gy - oy));
    Col c = Mix(base, Scale(base, 0.75), Smooth(0.35, 0.75, cloud));
    // Granite colours hashes above 0.72, the others only those above 0.86, so granite shows more
    // accent. Its dark grains use hashes below 0.18, so no grain gets both.
    const double speck = kind == "granite" ? 0.72 : 0.86;
    if (grain > speck) c = Mix(c, accent, 0.75 * dot);
    if (kind == "granite" && grain < 0.18) c = Mix(c, Scale(c, 0.5), dot);
    return c;
  }
  if (kind == "lapis") {
    Col c = Mix(base, Scale(base, 1.35), Smooth(0.45, 0.8, cloud));
    // Round gold flecks of a few sizes.
    const double fx = lx * 24, fy = ly * 24;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const double fleck = Hash01(px ? ((ix % (px * 24)) + px * 24) % (px * 24) : ix, py ? ((iy % (py * 24)) + py * 24) % (py * 24) : iy, seed + 3);
    if (fleck > 0.96) {
      const double d = std::hypot(fx - ix - 0.5, fy - iy - 0.5);
      // The hash that picks a fleck also sizes it: the outer radius grows from 0.12 at 0.96 to
      // 0.36 at 1, still short of the cell border at 0.5.
      c = Mix(c, accent, 0.85 * Smooth(0.12 + (fleck - 0.96) * 6, 0.05, d));
    }
    return c;
  }
  if (kind == "gold" || kind == "bronze") {
    // Low frequency in x and high in y stretches the noise into streaks along x. The period is
    // held at 1 or more because 0 would switch repeating off.
    const double brush = Fbm(lx * 0.5, ly * 6, seed, 3, px > 0 ? std::max(1, px / 2) : 0, py * 6);
    Col c = Mix(base, Scale(base, 1.2), brush * 0.6 + cloud * 0.2);
    if (kind == "bronze") c = Mix(c, Hex("4a6a50"), Smooth(0.68, 0.85, cloud) * 0.35);
    return c;
  }
  if (kind == "travertine") {
    const double bands = 0.5 + 0.5 * std::sin(2 * kPi * ly * (py > 0 ? 3.0 / py : 0.3) + cloud * 4);
    Col c = Mix(base, accent, bands * 0.35 + cloud * 0.2);
    const double pit = ValueNoise(lx * 9, ly * 16, seed + 5, px * 9, py * 16);
    return Mix(c, Scale(base, 0.72), Smooth(0.86, 0.93, pit) * 0.6);
  }
  if (kind == "sandstone") {
    const double layer = 0.5 + 0.5 * std::sin(2 * kPi * ly * (py > 0 ? 4.0 / py : 0.5) + Fbm(lx, ly * 0.5, seed + 2, 3, px, py) * 5);
    Col c = Mix(base, accent, layer * 0.4);
    // The hash takes no period; it repeats because lx and ly were wrapped above.
    const double grain = Hash01(int(std::floor(lx * 24)), int(std::floor(ly * 24)), seed + 9);
    return Scale(c, 0.94 + grain * 0.1);
  }
  if (kind == "wood" || kind == "planks") {
    // Grain runs along x; rings are bands across y bent by noise.
    const double plank = kind == "planks" ? std::floor(ly / 1.0) : 0;
    const double warp = Fbm(lx * 0.25, ly * 2 + plank * 3.1, seed + 3, 3, px > 0 ? std::max(1, px / 4) : 0, py * 2);
    // Five rings per lattice cell, bent by the warp. The plank number shifts the phase by 1.7
    // turns, so neighbouring boards do not continue each other's rings.
    const double rings = 0.5 + 0.5 * std::sin((ly * 5 + warp * 6 + plank * 1.7) * 2 * kPi / (py > 0 ? 1.0 : 1.0));
    Col c = Mix(base, accent, Smooth(0.3, 0.9, rings) * 0.6);
    c = Scale(c, 0.9 + 0.2 * Fbm(lx * 2, ly * 24, seed + 6, 2, px * 2, py * 24));
    if (kind == "planks") c = Scale(c, 0.85 + 0.3 * Hash01(int(plank), 0, seed + 8));
    return c;
  }
  if (kind == "blocks") {
    const BlockCell b = Blocks(lx, ly, 2.0, 1.0, px);
    const double tone = Hash01(b.ix, b.iy, seed + 11);
    Col c = Mix(base, accent, tone * 0.5 + cloud * 0.3);
    return Scale(c, 0.92 + Fbm(lx * 4, ly * 4, seed + 12, 2, px * 4, py * 4) * 0.16);
  }
  if (kind == "mosaic") {
    const double n = 6;
    const int ix = int(std::floor(lx * n)), iy = int(std::floor(ly * n));
    const int pxn = px * int(n), pyn = py * int(n);
    const int wx = pxn ? ((ix % pxn) + pxn) % pxn : ix, wy = pyn ? ((iy % pyn) + pyn) % pyn : iy;
    const double h = Hash01(wx, wy, seed + 13);
    // A meander of accent tiles every few rows, the rest jittered base.
    const bool pattern = (wy % 6 == 1 || wy % 6 == 4) ? (wx % 4 != 3) : (wy % 6 == 2 || wy % 6 == 3) ? (wx % 4 == 0) : false;
    // Rows 1 and 4 of every six are accent except in column 3 of four; rows 2 and 3 are accent in
    // column 0 only.
    Col c = pattern ? accent : base;
    return Scale(c, 0.85 + h * 0.3);
  }
  // An unknown kind is not an error: it gets this plain clouded mix.
  return Mix(base, accent, cloud * 0.3);
}

// One lattice cell spans 24 pixels here and no periods are passed, so the result does not tile.
// Kinds without a fixed accent use a brighter base.
Col MaterialColour(const std::string& kind, double x, double y, uint32_t seed, const Col& base) {
  Col accent = Scale(base, 1.6);
  if (kind == "marble") accent = Hex("8a8478");
  if (kind == "porphyry") accent = Hex("d8b0a0");
  if (kind == "lapis") accent = Hex("f0d070");
  if (kind == "basalt") accent = Hex("6a6870");
  return Material(kind, x / 24.0, y / 24.0, seed, base, accent);
}

double MaterialHeight(const std::string& kind, double lx, double ly, uint32_t seed, int px, int py) {
  lx = Wrap(lx, px);
  ly = Wrap(ly, py);
  if (kind == "blocks") {
    const BlockCell b = Blocks(lx, ly, 2.0, 1.0, px);
    // Height is 0 on the joint and reaches the block's face 0.12 lattice units in, where noise
    // roughens it slightly.
    return Smooth(0.0, 0.12, b.edge) * (0.96 + 0.04 * Fbm(lx * 3, ly * 3, seed, 2, px * 3, py * 3));
  }
  if (kind == "planks") {
    const double f = ly - std::floor(ly);
    return Smooth(0.0, 0.06, std::min(f, 1 - f));
  }
  if (kind == "mosaic") {
    const double n = 6, fx = lx * n - std::floor(lx * n), fy = ly * n - std::floor(ly * n);
    return Smooth(0.0, 0.18, std::min({fx, 1 - fx, fy, 1 - fy}));
  }
  return 1.0;
}

// The parchment colour at a point of the endless sheet; repeats every
// `pw` x `ph` pixels so the middle tiles join without seams.
Col Parchment(double x, double y, uint32_t seed, int pw, int ph) {
  // pw pixels span 4 noise cells, matching the period of 4 below, so x = 0 and x = pw agree.
  // Neither pw nor ph may be 0.
  const double u = x / pw * 4, v = y / ph * 4;
  const double cloud = Fbm(u, v, seed, 5, 4, 4);
  const double fibre = Fbm(u * 4, v * 1, seed + 3, 3, 16, 4);
  Col c = Mix(Hex("efe0bc"), Hex("d9c394"), Smooth(0.3, 0.75, cloud));
  c = Mix(c, Hex("c8ae7c"), Smooth(0.6, 0.8, fibre) * 0.35);
  return c;
}

}  // namespace art
