// Texture pixels in a surface of the software display layer.
#pragma once

#include <memory>
#include <vector>

#include "engine/texture/TTextureData.h"
#include "platform/gfx/GfxSurface.h"

class TDxTextureData : public TTextureData {
 public:
  TDxTextureData();
  ~TDxTextureData() override;

  // Loads a PNG or JPEG file, optionally taking alpha from a mask image.
  // Options after the last '?' of the name: "slow", "simple", "alpha", "mipmap".
  bool Load(const TString& name, const TString& maskName);

  // Load in slices, for a loader that keeps each frame short: BeginLoad takes
  // Load's name and resolves it as Load does; a PNG is then decoded by
  // ContinueLoad, `rows` rows a call, and the surface is made after the last.
  // Any other picture loads whole in BeginLoad. The result is Load's.
  enum class LoadState { kPending, kLoaded, kFailed };
  LoadState BeginLoad(const TString& name);
  LoadState ContinueLoad(int rows);
  // The width of the picture being decoded and its rows still to decode
  // (passes counted); 0 when no load is pending.
  int PendingRowWidth() const;
  int PendingRowsLeft() const;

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
  struct PendingLoad;

  // Cuts the options off a name and sets the flags they ask for.
  TString TakeOptions(const TString& nameIn, TString* options);
  bool LoadFile(const TString& path, const TString& options, const TString& maskName);
  // The surface from decoded pixels: `*pixels` is a malloc buffer of `side`
  // x `rows` pixels, grown when the surface needs more rows. A texture that
  // takes its alpha from the image has it when the picture carries alpha.
  bool MakeSurface(const TString& path, const TString& options, const TString& maskName, uint8_t** pixels,
                   int width, int height, int side, int rows, bool hasAlpha);
  bool CreateTexture(int width, int height);
  bool CreatePlainSurface(int width, int height);
  bool WritePixels(int width, int height, const uint8_t* pixels);
  void ReadPixels(uint8_t* out);

  std::unique_ptr<PendingLoad> mPending;
  std::shared_ptr<gfx::GfxSurface> mSurface;
  std::vector<uint32_t> mLockBuffer;  // conversion buffer of a locked non-ARGB surface
  bool mLockedDirect = false;
};
