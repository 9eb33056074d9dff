// Stone, wood and metal surfaces, all from our own noise.
#pragma once

#include <string>

#include "Art.h"

namespace art {

// The colour of a material at lattice point (lx, ly): one lattice cell is
// about the size of the material's largest feature. With periods px, py
// (lattice cells, 0 = none) the material repeats and tiles without seams.
// kind: marble, porphyry, lapis, gold, bronze, basalt, granite, travertine,
// sandstone, serpentine, wood, planks, blocks, mosaic.
Col Material(const std::string& kind, double lx, double ly, uint32_t seed, const Col& base, const Col& accent,
             int px = 0, int py = 0);

// Material at pixel (x, y) with a scale suited to small interface pieces.
Col MaterialColour(const std::string& kind, double x, double y, uint32_t seed, const Col& base);

// The relief height (0..1) that a material shows, for lighting: grooves of
// planks, joints of blocks and tesserae. Flat materials answer 1.
double MaterialHeight(const std::string& kind, double lx, double ly, uint32_t seed, int px = 0, int py = 0);

// The parchment of the dialogs at pixel (x, y) of an endless sheet that repeats
// every pw x ph pixels, so tiles cut from it join without seams.
Col Parchment(double x, double y, uint32_t seed, int pw, int ph);

}  // namespace art
