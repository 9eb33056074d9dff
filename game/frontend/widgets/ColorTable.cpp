/*
 * Holds the interface colours as floats converted from a byte table, and hands them out by
 * one-based number. InitColorTable must run before a lookup for the lookup to give these colours.
 */
#include "game/frontend/widgets/ColorTable.h"

#include <array>
#include <cstdint>

namespace {

std::array<TColor, kColorTableSize> gColorTable;

// Maps 0 to 0.0 and 255 to 1.0; 150 becomes about 0.588.
TColor FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return TColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

}  // namespace

void InitColorTable() {
  static const uint8_t kBytes[kColorTableSize][4] = {
      {255, 255, 255, 255}, {255, 255, 255, 255}, {116, 0, 0, 255},     {193, 95, 31, 255},
      {192, 66, 23, 255},   {0, 0, 0, 0},         {209, 240, 253, 255}, {255, 255, 255, 255},
      {67, 118, 170, 255},  {115, 54, 15, 255},   {171, 74, 3, 255},    {159, 85, 26, 255},
      {115, 54, 15, 255},   {251, 203, 11, 255},  {255, 255, 255, 255}, {4, 81, 0, 255},
      {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 233, 129, 255}, {188, 58, 0, 255},
      {150, 150, 150, 255}, {0, 0, 0, 0},         {122, 54, 24, 255},   {118, 68, 45, 255},
  };
  for (int i = 0; i < kColorTableSize; ++i) {
    gColorTable[i] = FromBytes(kBytes[i][0], kBytes[i][1], kBytes[i][2], kBytes[i][3]);
  }
}

const TColor& GetColor(int entry) {
  static const TColor kNone(0, 0, 0, 0);
  // Entry 13 reads index 12; 0 and 25 are the nearest numbers outside the table.
  if (entry < 1 || entry > kColorTableSize) return kNone;
  return gColorTable[entry - 1];
}
