// A texture of one ARGB value all over, for tests that draw known colours.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/texture/TTexture.h"

// Null when the texture cannot be made or locked.
inline std::shared_ptr<TTexture> FilledTexture(int width, int height, uint32_t argb) {
  std::shared_ptr<TTexture> t = TTexture::Create(width, height, true);
  uint32_t* pixels = nullptr;
  int pitch = 0;
  if (!t || !t->Lock(&pixels, &pitch)) return nullptr;
  for (int y = 0; y < height; ++y) std::fill_n(pixels + size_t(y) * size_t(pitch), size_t(width), argb);
  t->Unlock();
  return t;
}
