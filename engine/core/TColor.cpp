/*
 * Turns a float colour channel into a byte; 0.5 becomes 127.
 */
#include "engine/core/TColor.h"

uint32_t ColorByte(float channel) {
  if (!(channel > 0)) return 0;  // also NaN
  if (channel >= 1) return 255;
  return static_cast<uint32_t>(channel * 255);
}
