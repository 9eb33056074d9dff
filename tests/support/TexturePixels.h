// What a texture's surface holds, for tests that check the pixels a load made.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/texture/TTexture.h"

// The surface's pixels as 0xAARRGGBB words, row by row, the padding included;
// empty for no texture or one that cannot be locked.
inline std::vector<uint32_t> SurfacePixels(const TTextureRef& texture) {
  uint32_t* pixels = nullptr;
  int pitch = 0;
  if (!texture || !texture->Lock(&pixels, &pitch)) return {};
  std::vector<uint32_t> out;
  for (int y = 0; y < texture->GetData()->mSurfaceHeight; ++y)
    out.insert(out.end(), pixels + y * pitch, pixels + y * pitch + texture->GetData()->mSurfaceWidth);
  texture->Unlock();
  return out;
}
