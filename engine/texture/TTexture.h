// TTexture: an image held in a display surface and shared as an asset.
//
// This is the part of the texture asset that the renderer and the display
// device use: created textures, size, the plain-surface flag, locking and the
// surface itself. Loading from files, masks, padding and restore come with
// the full texture code.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/asset/TAsset.h"
#include "platform/gfx/GfxSurface.h"

class TTexture : public TAsset {
 public:
  static TClassId ClassId() { return reinterpret_cast<TClassId>(&TTexture::ClassId); }
  const char* GetClassName() const override { return "TTexture"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }

  // An empty texture of the display's format (with or without alpha); empty
  // when there is no display or the surface cannot be made.
  static std::shared_ptr<TTexture> Create(int width, int height, bool alpha);

  void Release() override;
  void Restore() override;

  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  bool HasAlpha() const { return mAlpha; }
  // A plain surface is used only for blits, never as a Direct3D texture.
  bool IsPlainSurface() const { return mPlain; }

  // 32-bit pixels (blue, green, red, alpha bytes), pitch in pixels. Only
  // 32-bit surfaces can be locked here.
  bool Lock(uint32_t** pixels, int* pitch);
  void Unlock();

  // The surface holding the pixels; null after Release or without a display.
  const std::shared_ptr<gfx::GfxSurface>& GetSurface() const { return mSurface; }

 private:
  bool CreateSurface();

  int mWidth = 0, mHeight = 0;
  bool mAlpha = false;
  bool mPlain = false;
  std::shared_ptr<gfx::GfxSurface> mSurface;
};
