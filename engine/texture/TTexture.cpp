#include "engine/texture/TTexture.h"

#include "engine/display/TPlatformData.h"
#include "platform/gfx/GfxD3dx.h"
#include "platform/gfx/PixelFormat.h"

std::shared_ptr<TTexture> TTexture::Create(int width, int height, bool alpha) {
  if (width <= 0 || height <= 0) return nullptr;
  auto tex = std::shared_ptr<TTexture>(new TTexture());
  tex->mWidth = width;
  tex->mHeight = height;
  tex->mAlpha = alpha;
  if (!tex->CreateSurface()) return nullptr;
  return tex;
}

bool TTexture::CreateSurface() {
  TPlatformData* pd = TPlatformData::Instance();
  if (!pd || !pd->Device().mDirectDraw || !pd->Device().device) return false;
  gfx::GfxDirectDraw& dd = *pd->Device().mDirectDraw;
  const bool sixteen = dd.DisplayMode().bitsPerPixel == 16;
  gfx::GfxFormat format = sixteen ? (mAlpha ? gfx::GfxFormat::A4R4G4B4 : gfx::GfxFormat::R5G6B5)
                                  : (mAlpha ? gfx::GfxFormat::A8R8G8B8 : gfx::GfxFormat::X8R8G8B8);
  uint32_t w = uint32_t(mWidth), h = uint32_t(mHeight);
  const gfx::GfxResult r = gfx::D3DXCreateTexture(dd, pd->Device().device->Caps(), w, h, format, mSurface);
  if (r == gfx::DDERR_OUTOFVIDEOMEMORY) pd->HandleOutOfVideoMemory();
  return gfx::Succeeded(r);
}

void TTexture::Release() {
  mSurface.reset();
}

void TTexture::Restore() {
  if (!mSurface) CreateSurface();
}

bool TTexture::Lock(uint32_t** pixels, int* pitch) {
  if (!mSurface || gfx::BytesPerPixel(mSurface->Format()) != 4) return false;
  gfx::GfxLockedRect lr;
  if (gfx::Failed(mSurface->Lock(nullptr, lr))) return false;
  *pixels = reinterpret_cast<uint32_t*>(lr.bits);
  *pitch = lr.pitch / 4;
  return true;
}

void TTexture::Unlock() {
  if (mSurface) mSurface->Unlock();
}
