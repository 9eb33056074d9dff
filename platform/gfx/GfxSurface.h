// Surfaces in memory: the DirectDraw surface subset the display code uses.
//
// A surface is a block of pixels in one of the formats of PixelFormat.h with a
// lock/unlock cycle, blits (stretch, colour fill, source colour key), a fast
// blit, and for a full-screen primary a flip chain with one back buffer.
// Surfaces are shared (std::shared_ptr); a surface in "video memory" holds its
// share of the adapter's video memory until it is destroyed.
//
// Not internally locked: the caller serialises access to one surface (the
// cursor thread blits under the drawing context's mutex).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxMachine.h"
#include "platform/gfx/GfxTypes.h"

namespace gfx {

// Which fields of a GfxSurfaceDesc are set (DDSD_* bits).
enum GfxSurfaceDescFlags : uint32_t {
  DDSD_CAPS = 0x1,
  DDSD_HEIGHT = 0x2,
  DDSD_WIDTH = 0x4,
  DDSD_PITCH = 0x8,
  DDSD_BACKBUFFERCOUNT = 0x20,
  DDSD_CKSRCBLT = 0x10000,
  DDSD_PIXELFORMAT = 0x1000,
};

struct GfxSurfaceDesc {
  uint32_t flags = 0;
  uint32_t width = 0, height = 0;
  int32_t pitch = 0;
  uint32_t backBufferCount = 0;
  uint32_t caps = 0;
  GfxPixelFormat pixelFormat;
  GfxColorKey srcColorKey;
};

struct GfxBltFx {
  uint32_t fillColor = 0;  // raw value in the destination's format
  uint32_t ddfx = 0;
};

struct GfxLockedRect {
  uint8_t* bits = nullptr;  // first pixel of the locked rectangle
  int32_t pitch = 0;
};

class GfxSurface : public std::enable_shared_from_this<GfxSurface> {
 public:
  // Use GfxDirectDraw::CreateSurface; this is public for make_shared.
  GfxSurface(uint32_t width, uint32_t height, GfxFormat format, uint32_t caps, uint64_t videoBytes);
  ~GfxSurface();
  GfxSurface(const GfxSurface&) = delete;
  GfxSurface& operator=(const GfxSurface&) = delete;

  uint32_t Width() const { return mWidth; }
  uint32_t Height() const { return mHeight; }
  GfxFormat Format() const { return mFormat; }
  uint32_t Caps() const { return mCaps; }
  int32_t Pitch() const { return mPitch; }
  GfxSurfaceDesc Desc() const;
  GfxRect Bounds() const { return {0, 0, int(mWidth), int(mHeight)}; }

  // Lock a rectangle (null = whole surface) for direct access.
  GfxResult Lock(const GfxRect* rect, GfxLockedRect& out);
  GfxResult Unlock();
  bool IsLocked() const { return mLocked; }

  // DirectDraw Blt: colour fill (DDBLT_COLORFILL with fx->fillColor), or a
  // copy from `src` with stretching (nearest texel) and, with DDBLT_KEYSRC,
  // the source's colour key. Null rectangles mean whole surfaces. Source and
  // destination must share bit depth and colour masks.
  GfxResult Blt(const GfxRect* dstRect, GfxSurface* src, const GfxRect* srcRect, uint32_t flags,
                const GfxBltFx* fx);
  // Unstretched copy to (x, y) with DDBLTFAST_SRCCOLORKEY honoured.
  GfxResult BltFast(int x, int y, GfxSurface* src, const GfxRect* srcRect, uint32_t flags);

  GfxResult SetColorKey(const GfxColorKey* key);  // null removes the key
  bool HasColorKey() const { return mHasKey; }
  GfxColorKey ColorKey() const { return mKey; }

  // Flip chain: a full-screen primary owns one back buffer.
  GfxResult GetAttachedSurface(uint32_t caps, std::shared_ptr<GfxSurface>& out) const;
  GfxResult Flip();
  GfxResult GetFlipStatus(uint32_t flags) const;

  // Loss: a lost surface refuses locks, blits and flips until restored.
  bool IsLost() const { return mLost; }
  void MarkLost();
  GfxResult Restore();
  GfxResult IsLostResult() const;

  // The window whose present target shows this primary surface.
  void SetPresentWindow(uintptr_t window) { mWindow = window; }
  uintptr_t PresentWindow() const { return mWindow; }

  // Cursor code writes the front buffer between frames and marks it dirty;
  // the window backend takes the mark on the main thread.
  void MarkDirty() { mDirty = true; }
  bool TakeDirty() {
    const bool d = mDirty;
    mDirty = false;
    return d;
  }

  // Direct pixel access for the rasteriser and tests (no lock cycle).
  uint8_t* Pixels() { return mPixels.data(); }
  const uint8_t* Pixels() const { return mPixels.data(); }
  uint8_t* Row(uint32_t y) { return mPixels.data() + size_t(y) * mPitch; }
  const uint8_t* Row(uint32_t y) const { return mPixels.data() + size_t(y) * mPitch; }

  // One pixel as ARGB (tests, probes); (0) outside the surface.
  uint32_t ReadArgb(int x, int y) const;
  void WriteArgb(int x, int y, uint32_t argb);

  // The whole surface as ARGB words for sampling. A8R8G8B8 surfaces return
  // their memory; others a converted copy refreshed after each change.
  const uint32_t* ArgbView() const;

  // Bumped on every write through this interface or an Unlock.
  uint64_t Version() const { return mVersion; }
  void Touch() { ++mVersion; }

  // Attach the back buffer of a flip chain (used when creating the chain).
  void AttachBackBuffer(std::shared_ptr<GfxSurface> back) { mBack = std::move(back); }

 private:
  GfxResult CheckUsable(GfxCall call);
  void AfterPrimaryWrite(const GfxRect& area);

  uint32_t mWidth, mHeight;
  GfxFormat mFormat;
  uint32_t mCaps;
  int32_t mPitch;
  uint64_t mVideoBytes;
  std::vector<uint8_t> mPixels;
  bool mLocked = false;
  bool mLost = false;
  bool mHasKey = false;
  bool mDirty = false;
  GfxColorKey mKey;
  uintptr_t mWindow = 0;
  std::shared_ptr<GfxSurface> mBack;
  uint64_t mVersion = 1;
  mutable std::vector<uint32_t> mArgbCache;
  mutable uint64_t mArgbCacheVersion = 0;
};

// The GDI copy path (GetDC on both surfaces, StretchBlt with SRCCOPY): copies
// between any two formats, stretching with nearest texels.
GfxResult GdiStretchCopy(GfxSurface& dst, const GfxRect& dstRect, GfxSurface& src, const GfxRect& srcRect);

}  // namespace gfx
