// TTexture: the engine's picture asset.
//
// A picture from a PNG or JPEG file of the assets (optionally with a mask
// image for its alpha), or an empty picture made by the program (render
// targets, text caches, the cursor). Held by shared pointers and cached by
// name in the asset manager; drawn as one textured quad per call through the
// renderer. Main thread only (the cursor code blits its surface under its own
// lock).
#pragma once

#include <memory>

#include "engine/asset/TAsset.h"
#include "engine/core/TDrawSpec.h"
#include "engine/core/TRect.h"
#include "engine/core/TString.h"
#include "engine/texture/TTextureData.h"
#include "platform/gfx/GfxSurface.h"

class TTexture;
using TTextureRef = std::shared_ptr<TTexture>;

class TTexture : public TAsset {
 public:
  // Flags of Get and GetMasked.
  static constexpr int kMipmaps = 1;
  static constexpr int kForceAlpha = 2;
  static constexpr int kForceNoAlpha = 4;

  ~TTexture() override;

  static TClassId ClassId() { return reinterpret_cast<TClassId>(&TTexture::ClassId); }
  const char* GetClassName() const override { return "TTexture"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }

  // A file texture, shared while anything holds it; empty when it cannot load.
  static TTextureRef Get(const TString& name, int flags = 0);
  // A file texture whose alpha comes from the red channel of a mask image.
  static TTextureRef GetMasked(const TString& name, const TString& maskName, int flags = 0);
  // A plain surface for blits only (the built-in cursor image).
  static TTextureRef GetPlain(const TString& name);
  // An empty texture of the given size; empty pointer on failure.
  static TTextureRef Create(int width, int height, bool alpha);
  // A new texture registered under `key` (its own address form when empty).
  static TTextureRef CreateRegistered(const TString& key);
  static TTextureRef Find(const TString& key);

  // Cache keys.
  static TString FileKey(const TString& name, int flags, bool plain);
  static TString MaskedKey(const TString& name, const TString& maskName, int flags);

  void Release() override;
  void Restore() override;

  // Draws through the renderer; only in 2D mode, never for a plain surface.
  virtual void Draw(const TDrawSpec& spec);
  virtual void Draw(float x, float y, float opacity, float scale, float angle, int flags);
  // Copies `source` (null: whole image) to (x, y) of `target`, or of the screen.
  virtual void Blit(int x, int y, const TRect* source, const TTextureRef& target);
  virtual int GetWidth() const;
  virtual int GetHeight() const;

  // Surface-sized extent: image plus padding, rounded up to even numbers.
  void GetSize(int* width, int* height) const;
  bool HasAlpha() const { return mData && (mData->mFlags & TTextureData::kAlpha); }
  bool IsPlainSurface() const { return mData && (mData->mFlags & TTextureData::kPlainSurface); }
  bool Lock(uint32_t** pixels, int* pitch) { return mData && mData->Lock(pixels, pitch); }
  void Unlock() {
    if (mData) mData->Unlock();
  }

  TTextureData* GetData() const { return mData.get(); }
  // The surface holding the pixels; null after Release or without a display.
  const std::shared_ptr<gfx::GfxSurface>& GetSurface() const;
  const TString& GetKey() const { return mKey; }

 protected:
  TTexture();

 private:
  friend class TTextureLoad;
  // The data flags a file texture of Get's `flags` starts with.
  static uint8_t FileDataFlags(int flags);

  std::unique_ptr<TTextureData> mData;
  TString mKey;
  bool mCreated = false;  // unnamed: its registry entry goes with it
};
