// Style numbers as the standard windows read them.
#pragma once

#include <algorithm>

#include "ui/script/TWindowStyle.h"

// A style number truncated towards zero and kept inside the int range; a
// value that is not a number reads as 0.
inline int StyleInt(const TWindowStyle* style, const char* key, int fallback) {
  const double v = style->GetNumber(key, fallback);
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, -2.0e9, 2.0e9));
}

// A style number as a float; a value that is not a number reads as the fallback.
inline float StyleFloat(const TWindowStyle* style, const char* key, float fallback) {
  const double v = style->GetNumber(key, fallback);
  if (!(v == v)) return fallback;
  return static_cast<float>(std::clamp(v, -1.0e30, 1.0e30));
}
