/*
 * Makes textures and shares them by key through the asset manager. The file getters build a key
 * and a set of data flags, then take the live texture under that key or register a new one and
 * load it. Create skips the search and registers its texture under a key made from its address.
 * The pixels belong to the data object, to which the size, release and restore methods forward.
 */
#include "engine/texture/TTexture.h"

#include <cstdint>

#include "engine/asset/TAssetManager.h"
#include "engine/texture/TDxTextureData.h"

TTexture::TTexture() : mData(std::make_unique<TDxTextureData>()) {}

TTexture::~TTexture() {
  // Only a texture keyed by its address removes its entry: the address can be reused by a later
  // texture, which would then meet the stale key. The manager may already be gone by this time.
  if (mCreated)
    if (TAssetManager* manager = TAssetManager::Get()) manager->Remove(mKey);
}

namespace {

// Unique among live textures, since no two share an address. A texture at address 0x1a2b0 gets
// "1a2b0:tex:r".
TString AddressKey(const TTexture* texture) {
  return TString::Format("%llx:tex:r", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(texture)));
}

TDxTextureData* DataOf(const TTextureRef& texture) {
  return static_cast<TDxTextureData*>(texture->GetData());
}

}  // namespace

TString TTexture::FileKey(const TString& name, int flags, bool plain) {
  TString key = name;
  // Both slash styles must give one key, or the same picture would load twice. With kForceAlpha
  // and kMipmaps, "ui\a" becomes "ui/a:a:m:tex".
  key.Replace("\\", "/", TString::kAll);
  if (flags & kForceAlpha) key += ":a";
  if (flags & kMipmaps) key += ":m";
  if (plain) key += ":s";
  return key + ":tex";
}

TString TTexture::MaskedKey(const TString& name, const TString& maskName, int flags) {
  TString key = name + ":" + maskName;
  if (flags & kMipmaps) key += ":m";
  return key + ":tex";
}

TTextureRef TTexture::Find(const TString& key) {
  TAssetManager* manager = TAssetManager::Get();
  // Without a manager nothing is ever found, so each request loads its own copy.
  return manager ? AssetCast<TTexture>(manager->Find(key)) : nullptr;
}

TTextureRef TTexture::CreateRegistered(const TString& key) {
  // The constructor is protected, so std::make_shared could not reach it.
  TTextureRef texture(new TTexture());
  texture->mCreated = key.IsEmpty();
  texture->mKey = key.IsEmpty() ? AddressKey(texture.get()) : key;
  if (TAssetManager* manager = TAssetManager::Get()) manager->Add(texture->mKey, texture);
  return texture;
}

namespace {

// The live texture under `key`, or a new one with `dataFlags` loaded from the file.
TTextureRef FindOrLoad(const TString& key, uint8_t dataFlags, const TString& name, const TString& maskName) {
  if (TTextureRef live = TTexture::Find(key)) return live;
  TTextureRef texture = TTexture::CreateRegistered(key);
  TDxTextureData* data = DataOf(texture);
  data->mFlags = dataFlags;
  if (!data->Load(name, maskName)) return nullptr;
  return texture;
}

// Get's flags and the data flags number their bits differently: kMipmaps is 1 in the first and
// 0x08 in the second.
uint8_t MipmapFlag(int flags) {
  return (flags & TTexture::kMipmaps) ? TTextureData::kMipmaps : 0;
}

}  // namespace

uint8_t TTexture::FileDataFlags(int flags) {
  // kForceAlpha wins when both alpha flags are given. With kForceAlpha and kMipmaps the result is
  // 0x02 | 0x08 = 0x0A; with no flags it is 0x04.
  uint8_t alpha = TTextureData::kAlphaFromImage;
  if (flags & kForceAlpha)
    alpha = TTextureData::kAlpha;
  else if (flags & kForceNoAlpha)
    alpha = 0;
  return alpha | MipmapFlag(flags);
}

TTextureRef TTexture::Get(const TString& name, int flags) {
  return FindOrLoad(FileKey(name, flags, false), FileDataFlags(flags), name, TString());
}

TTextureRef TTexture::GetMasked(const TString& name, const TString& maskName, int flags) {
  // The mask supplies the alpha, so the surface has an alpha channel whatever the flags say; only
  // kMipmaps is read from them.
  return FindOrLoad(MaskedKey(name, maskName, flags), TTextureData::kAlpha | MipmapFlag(flags), name,
                    maskName);
}

TTextureRef TTexture::GetPlain(const TString& name) {
  // The ":s" in the key keeps this surface apart from the one Get returns for the same name,
  // because a plain surface cannot be drawn.
  return FindOrLoad(FileKey(name, 0, true), TTextureData::kPlainSurface | TTextureData::kAlphaFromImage, name,
                    TString());
}

TTextureRef TTexture::Create(int width, int height, bool alpha) {
  TTextureRef texture = CreateRegistered(TString());
  TDxTextureData* data = DataOf(texture);
  data->mFlags = alpha ? TTextureData::kAlpha : 0;
  if (!data->CreateSurface(width, height)) return nullptr;
  return texture;
}

const std::shared_ptr<gfx::GfxSurface>& TTexture::GetSurface() const {
  return static_cast<TDxTextureData*>(mData.get())->GetSurfaceRef();
}

void TTexture::Release() {
  if (mData) mData->Release();
}

void TTexture::Restore() {
  if (mData) mData->Restore();
}

int TTexture::GetWidth() const {
  return mData ? mData->mWidth : 0;
}

int TTexture::GetHeight() const {
  return mData ? mData->mHeight : 0;
}

// Adding 1 and clearing the lowest bit rounds up to even: width 101 with padding 1 gives 103, then
// 104, while 100 without padding stays 100. Both pointers must be valid.
void TTexture::GetSize(int* width, int* height) const {
  if (!mData) {
    *width = *height = 0;
    return;
  }
  *width = (mData->mWidth + 2 * mData->mPadX + 1) & ~1;
  *height = (mData->mHeight + 2 * mData->mPadY + 1) & ~1;
}
