/*
 * Finds the side by doubling from 1: 300 x 200 gives 512.
 */
#include "engine/image/ImageDecoding.h"

#include <algorithm>

int ImageSide(int width, int height) {
  const int larger = std::max(width, height);
  int side = 1;
  while (side < larger) side <<= 1;
  return side;
}
