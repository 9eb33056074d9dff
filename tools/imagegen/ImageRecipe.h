// A picture recipe: a small text file that names a palette and spells out
// every pixel with one character per pixel.
//
//   # comment (only before "pixels")
//   size 32 32
//   colour . ff00ff        one character, then RRGGBB or RRGGBBAA in hex
//   colour X 202020
//   pixels
//   X...............................   exactly `height` rows of `width` characters
//
// Colours keep the order they are named in, which is the palette order of
// the written picture, so the same recipe always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PaletteColour {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct PalettedImage {
  int width = 0, height = 0;
  std::vector<PaletteColour> palette;  // at most 256 entries
  std::vector<uint8_t> indices;        // width * height palette indices, row by row
};

constexpr int kMaxRecipeSide = 4096;

// Reads a recipe. On failure answers false and sets `error` to
// "<line>: <what is wrong>".
bool ParseImageRecipe(const std::string& text, PalettedImage* image, std::string* error);
