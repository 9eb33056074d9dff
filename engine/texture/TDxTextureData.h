// Texture pixels in a surface of the software display layer.
#pragma once

#include <memory>
#include <vector>

#include "engine/texture/TTextureData.h"
#include "platform/gfx/GfxSurface.h"

class TDxTextureData : public TTextureData {
 public:
  TDxTextureData() = default;
  ~TDxTextureData() override;

  // Loads a PNG or JPEG file, optionally taking alpha from a mask image.
  // Options after the last '?' of the name: "slow", "simple", "alpha", "mipmap".
  bool Load(const TString& name, const TString& maskName);

  void Release() override;
  void Restore() override;
  bool Upload(int width, int height, const uint8_t* pixels) override;
  bool CreateSurface(int width, int height) override;
  void Blit(int x, int y, const TRect* source, TTexture* target) override;
  void Clear() override;
  bool Lock(uint32_t** pixels, int* pitch) override;
  void Unlock() override;

  gfx::GfxSurface* GetSurface() const { return mSurface.get(); }
  const std::shared_ptr<gfx::GfxSurface>& GetSurfaceRef() const { return mSurface; }

  // Forgets the texture format chosen for alpha plain surfaces; every display
  // set-up calls it.
  static void ClearFormatCache();

  int mMipLevels = 0;
  int mSquarePadX = 0, mSquarePadY = 0;
  bool mUtilityCreated = false;

 private:
  bool LoadFile(const TString& path, const TString& options, const TString& maskName);
  bool CreateTexture(int width, int height);
  bool CreatePlainSurface(int width, int height);
  bool WritePixels(int width, int height, const uint8_t* pixels);
  void ReadPixels(uint8_t* out);

  std::shared_ptr<gfx::GfxSurface> mSurface;
  std::vector<uint32_t> mLockBuffer;  // conversion buffer of a locked non-ARGB surface
  bool mLockedDirect = false;
};
