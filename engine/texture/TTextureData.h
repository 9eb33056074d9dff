// The pixels of a texture: a surface of the display in a format it can use,
// filled from 32-bit pixels, lockable for pixel access, rebuilt after the
// display device was reset.
#pragma once

#include <cstdint>

#include "engine/core/TRect.h"
#include "engine/core/TString.h"

class TTexture;

class TTextureData {
 public:
  // Flags.
  static constexpr uint8_t kAlpha = 0x02;          // the surface has an alpha channel
  static constexpr uint8_t kAlphaFromImage = 0x04;  // alpha follows the image
  static constexpr uint8_t kMipmaps = 0x08;
  static constexpr uint8_t kPlainSurface = 0x10;  // for blits only, never a Direct3D texture
  static constexpr uint8_t kNoSizeLimit = 0x20;   // no 1024 limit; plain surfaces in system memory

  virtual ~TTextureData() = default;

  // Drops the surface (before a display reset).
  virtual void Release() = 0;
  // Rebuilds the surface after a display reset: reloads the file, or leaves a
  // created texture empty.
  virtual void Restore() = 0;
  // Converts `width` x `height` pixels (blue, green, red, alpha; rows of
  // `width` pixels) into the surface.
  virtual bool Upload(int width, int height, const uint8_t* pixels) = 0;
  virtual bool CreateSurface(int width, int height) = 0;
  // Copies `source` (null: whole image) to (x, y) of `target`'s surface, or
  // of the screen when `target` is null.
  virtual void Blit(int x, int y, const TRect* source, TTexture* target) = 0;
  // Fills the surface with zero.
  virtual void Clear() = 0;
  // Gives the pixels as blue, green, red, alpha words; `pitch` in pixels.
  virtual bool Lock(uint32_t** pixels, int* pitch) = 0;
  virtual void Unlock() = 0;

  TString mName;      // file name as asked for, options included; empty for a created texture
  TString mMaskName;  // empty when none
  int mWidth = 0, mHeight = 0;                // the image
  int mSurfaceWidth = 0, mSurfaceHeight = 0;  // the surface
  int mPadX = 0, mPadY = 0;
  uint8_t mFlags = 0;
};
