/*
 * Implements surfaces as plain pixel buffers in main memory, with the locking, loss, colour key
 * and flip rules of DirectDraw around them. Calls that touch pixels validate their arguments, go
 * through injected faults and loss, write, then call Touch; Blt and Flip finally hand a primary
 * surface to the window's present target. A front surface owns its back buffer, and Flip swaps
 * their pixels. Blt copies raw pixel values between matching layouts, while GdiStretchCopy and
 * ArgbView convert through ARGB.
 */
#include "platform/gfx/GfxSurface.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/PixelFormat.h"

namespace gfx {

// videoBytes is the share of video memory already reserved for this surface; the constructor only
// records it so the destructor can return it.
GfxSurface::GfxSurface(uint32_t width, uint32_t height, GfxFormat format, uint32_t caps, uint64_t videoBytes)
    : mWidth(width), mHeight(height), mFormat(format), mCaps(caps), mVideoBytes(videoBytes) {
  // Rows are padded to 4 bytes, as DirectDraw pitches are.
  mPitch = static_cast<int32_t>((width * BytesPerPixel(format) + 3) & ~3u);
  // Sized by pitch and not by width, so row padding is part of the buffer. Five 2-byte pixels take
  // 10 bytes and get a pitch of 12.
  mPixels.assign(size_t(mPitch) * height, 0);
}

GfxSurface::~GfxSurface() {
  if (mVideoBytes) GfxMachine::Get().ReleaseVideoMemory(mVideoBytes);
}

GfxSurfaceDesc GfxSurface::Desc() const {
  GfxSurfaceDesc d;
  d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  d.width = mWidth;
  d.height = mHeight;
  d.pitch = mPitch;
  d.caps = mCaps;
  d.pixelFormat = DescribeFormat(mFormat);
  d.backBufferCount = mBack ? 1 : 0;
  if (mHasKey) {
    d.flags |= DDSD_CKSRCBLT;
    d.srcColorKey = mKey;
  }
  return d;
}

GfxResult GfxSurface::IsLostResult() const {
  return mLost ? DDERR_SURFACELOST : DD_OK;
}

// Front and back are lost together, but not the other way round: losing a back buffer directly
// leaves its front usable, and Flip checks for that case.
void GfxSurface::MarkLost() {
  mLost = true;
  if (mBack) mBack->mLost = true;
}

GfxResult GfxSurface::Restore() {
  mLost = false;
  return DD_OK;
}

// Common checks of the calls that touch pixels: an injected fault first (a
// lost-surface fault also loses the surface), then loss.
GfxResult GfxSurface::CheckUsable(GfxCall call) {
  // The fault is taken even when the surface is already lost, so a queued entry advances on each
  // call that gets this far.
  const GfxResult fault = GfxMachine::Get().TakeFault(call);
  if (fault == DDERR_SURFACELOST) MarkLost();
  if (Failed(fault)) return fault;
  return mLost ? DDERR_SURFACELOST : DD_OK;
}

// Hands out a pointer straight into the pixel buffer, valid for the requested rectangle or the
// whole surface when rect is null. One lock at a time is allowed, and Blt refuses to run while it
// is held. On failure `out` is not written.
GfxResult GfxSurface::Lock(const GfxRect* rect, GfxLockedRect& out) {
  if (mLocked) return DDERR_SURFACEBUSY;
  const GfxRect r = rect ? *rect : Bounds();
  if (r.left < 0 || r.top < 0 || r.right > int(mWidth) || r.bottom > int(mHeight) || r.IsEmpty())
    return DDERR_INVALIDRECT;
  if (GfxResult res = CheckUsable(GfxCall::Lock); Failed(res)) return res;
  mLocked = true;
  out.pitch = mPitch;
  // The pointer addresses the rectangle's top left pixel, while the pitch remains that of the full
  // surface. At 2 bytes per pixel a left edge of 10 adds 20 bytes to the row start.
  out.bits = Row(r.top) + r.left * BytesPerPixel(mFormat);
  return DD_OK;
}

GfxResult GfxSurface::Unlock() {
  if (!mLocked) return DDERR_NOTLOCKED;
  mLocked = false;
  Touch();
  return DD_OK;
}

GfxResult GfxSurface::SetColorKey(const GfxColorKey* key) {
  // Null switches keying off. The old mKey value stays behind, so mHasKey has to be tested before
  // mKey is used.
  mHasKey = key != nullptr;
  if (key) mKey = *key;
  return DD_OK;
}

namespace {

bool RectInside(const GfxRect& r, uint32_t w, uint32_t h) {
  return r.left >= 0 && r.top >= 0 && r.right <= int(w) && r.bottom <= int(h) && !r.IsEmpty();
}

// Alpha is left out of the comparison, so formats that differ only there may be blitted to each
// other; the alpha bits are then copied as they are.
bool SameLayout(GfxFormat a, GfxFormat b) {
  const GfxPixelFormat da = DescribeFormat(a), db = DescribeFormat(b);
  return da.bitCount == db.bitCount && da.redMask == db.redMask && da.greenMask == db.greenMask &&
         da.blueMask == db.blueMask;
}

uint32_t ReadRaw(const uint8_t* p, uint32_t bpp) {
  // Starting from zero matters for pixels under 4 bytes: the bytes memcpy does not fill must be 0
  // for the colour key comparison to work.
  uint32_t v = 0;
  std::memcpy(&v, p, bpp);  // little-endian machine
  return v;
}

void WriteRaw(uint8_t* p, uint32_t bpp, uint32_t v) {
  std::memcpy(p, &v, bpp);
}

}  // namespace

// Either fills a rectangle or copies one from src, stretching when the sizes differ. Rectangles
// that leave the surface are rejected, not clipped. Argument, layout and lock errors return before
// CheckUsable, so they do not consume a queued fault.
GfxResult GfxSurface::Blt(const GfxRect* dstRect, GfxSurface* src, const GfxRect* srcRect, uint32_t flags,
                          const GfxBltFx* fx) {
  const GfxRect d = dstRect ? *dstRect : Bounds();
  if (!RectInside(d, mWidth, mHeight)) return DDERR_INVALIDRECT;
  if (mLocked) return DDERR_SURFACEBUSY;
  const uint32_t bpp = BytesPerPixel(mFormat);

  if (flags & DDBLT_COLORFILL) {
    if (!fx) return DDERR_INVALIDPARAMS;
    if (GfxResult res = CheckUsable(GfxCall::Blt); Failed(res)) return res;
    for (int y = d.top; y < d.bottom; ++y) {
      uint8_t* p = Row(y) + d.left * bpp;
      if (bpp == 4) {
        // fillColor is a raw value in this surface's own format, written without conversion.
        // Four-byte pixels can be filled as whole words; narrower ones store its low bytes.
        std::fill_n(reinterpret_cast<uint32_t*>(p), d.Width(), fx->fillColor);
      } else {
        for (int x = d.left; x < d.right; ++x, p += bpp) WriteRaw(p, bpp, fx->fillColor);
      }
    }
    Touch();
    AfterPrimaryWrite(d);
    return DD_OK;
  }

  if (!src) return DDERR_INVALIDPARAMS;
  const GfxRect s = srcRect ? *srcRect : src->Bounds();
  if (!RectInside(s, src->mWidth, src->mHeight)) return DDERR_INVALIDRECT;
  if (!SameLayout(mFormat, src->mFormat)) return DDERR_INVALIDPIXELFORMAT;
  if (src->mLocked) return DDERR_SURFACEBUSY;
  if (GfxResult res = CheckUsable(GfxCall::Blt); Failed(res)) return res;
  // CheckUsable looks only at the destination, so the source's loss needs its own test.
  if (src->mLost) return DDERR_SURFACELOST;

  const bool keyed = (flags & DDBLT_KEYSRC) && src->mHasKey;
  const int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
  const bool stretch = dw != sw || dh != sh;
  // Copy through a temporary when source and destination are the same surface.
  std::vector<uint8_t> tmp;
  const uint8_t* srcBase = src->mPixels.data();
  if (src == this) {
    // Rows are written from the top down, so moving an area downwards over itself would otherwise
    // read rows that had already been overwritten.
    tmp = mPixels;
    srcBase = tmp.data();
  }
  for (int y = 0; y < dh; ++y) {
    // Nearest-row sampling that rounds down: stretching 2 rows to 4 reads source rows 0, 0, 1, 1.
    // The 64-bit product avoids overflow, and dh cannot be 0 because RectInside rejects empty
    // rectangles.
    const int sy = s.top + (stretch ? int((int64_t(y) * sh) / dh) : y);
    const uint8_t* srow = srcBase + size_t(sy) * src->mPitch;
    uint8_t* drow = Row(d.top + y) + d.left * bpp;
    // With no scaling and no key a row is one block, so the per-pixel loop is needed only for the
    // other cases.
    if (!stretch && !keyed) {
      std::memmove(drow, srow + s.left * bpp, size_t(dw) * bpp);
      continue;
    }
    for (int x = 0; x < dw; ++x) {
      const int sx = s.left + (stretch ? int((int64_t(x) * sw) / dw) : x);
      const uint32_t v = ReadRaw(srow + sx * bpp, bpp);
      // The key is an inclusive range of raw values in the source format. Matching pixels are
      // skipped, leaving what the destination already had.
      if (keyed && v >= src->mKey.low && v <= src->mKey.high) continue;
      WriteRaw(drow + x * bpp, bpp, v);
    }
  }
  Touch();
  AfterPrimaryWrite(d);
  return DD_OK;
}

GfxResult GfxSurface::BltFast(int x, int y, GfxSurface* src, const GfxRect* srcRect, uint32_t flags) {
  if (!src) return DDERR_INVALIDPARAMS;
  const GfxRect s = srcRect ? *srcRect : src->Bounds();
  // The destination takes the source's size, so Blt never stretches here. A 64x32 source at (10,
  // 20) covers (10, 20) to (74, 52), and Blt does the bounds check.
  const GfxRect d{x, y, x + s.Width(), y + s.Height()};
  // A BltFast call can meet two faults: one queued for BltFast here and, if that passes, one
  // queued for Blt in the call below.
  if (GfxResult res = GfxMachine::Get().TakeFault(GfxCall::BltFast); Failed(res)) {
    if (res == DDERR_SURFACELOST) MarkLost();
    return res;
  }
  return Blt(&d, src, &s, (flags & DDBLTFAST_SRCCOLORKEY) ? uint32_t(DDBLT_KEYSRC) : 0u, nullptr);
}

// Only the back buffer can be asked for. The caller receives shared ownership, and `out` is
// untouched when nothing matches.
GfxResult GfxSurface::GetAttachedSurface(uint32_t caps, std::shared_ptr<GfxSurface>& out) const {
  if ((caps & DDSCAPS_BACKBUFFER) && mBack) {
    out = mBack;
    return DD_OK;
  }
  return DDERR_NOTFOUND;
}

GfxResult GfxSurface::Flip() {
  if (!mBack) return DDERR_NOTFLIPPABLE;
  if (GfxResult res = CheckUsable(GfxCall::Flip); Failed(res)) return res;
  if (mBack->mLost) return DDERR_SURFACELOST;
  // Swapping the buffers avoids copying and leaves the previous front picture in the back buffer.
  // Both surfaces share size and format, so pitch and layout still fit. A raw pixel pointer taken
  // earlier now refers to the other surface's contents.
  mPixels.swap(mBack->mPixels);
  Touch();
  mBack->Touch();
  AfterPrimaryWrite(Bounds());
  return DD_OK;
}

// Flip completes its swap before returning, so there is never a pending flip to report; the
// argument is ignored and only loss matters.
GfxResult GfxSurface::GetFlipStatus(uint32_t) const {
  return mLost ? DDERR_SURFACELOST : DD_OK;
}

void GfxSurface::AfterPrimaryWrite(const GfxRect& area) {
  // Drawing into other surfaces stays off screen. A window without a registered target is simply
  // not shown.
  if (!(mCaps & DDSCAPS_PRIMARYSURFACE)) return;
  if (GfxPresentTarget* target = GfxMachine::Get().PresentTarget(mWindow)) target->ShowFrame(*this, area);
}

uint32_t GfxSurface::ReadArgb(int x, int y) const {
  // Coordinates outside the surface read as 0, the same value as a fully transparent black pixel.
  if (x < 0 || y < 0 || x >= int(mWidth) || y >= int(mHeight)) return 0;
  const uint32_t bpp = BytesPerPixel(mFormat);
  return UnpackToArgb(mFormat, ReadRaw(Row(y) + x * bpp, bpp));
}

void GfxSurface::WriteArgb(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= int(mWidth) || y >= int(mHeight)) return;
  const uint32_t bpp = BytesPerPixel(mFormat);
  WriteRaw(Row(y) + x * bpp, bpp, PackArgb(mFormat, argb));
  Touch();
}

// Gives a tightly packed picture of mWidth pixels per row. A8R8G8B8 surfaces return their own
// pixels; other formats return a cached conversion, which a later call may overwrite once the
// surface has changed.
const uint32_t* GfxSurface::ArgbView() const {
  if (mFormat == GfxFormat::A8R8G8B8 && mPitch == int32_t(mWidth * 4))
    return reinterpret_cast<const uint32_t*>(mPixels.data());
  // The size test forces the first conversion, when the cache is still empty, whatever the version
  // numbers say.
  if (mArgbCacheVersion != mVersion || mArgbCache.size() != size_t(mWidth) * mHeight) {
    mArgbCache.resize(size_t(mWidth) * mHeight);
    for (uint32_t y = 0; y < mHeight; ++y)
      ConvertRowToArgb(mFormat, Row(y), &mArgbCache[size_t(y) * mWidth], mWidth);
    mArgbCacheVersion = mVersion;
  }
  return mArgbCache.data();
}

// Copies between any two formats by way of ARGB, with the same rounding-down sampling as Blt and
// no colour key. Both rectangles must be inside their surfaces and not empty, which also keeps the
// divisions below from dividing by zero.
GfxResult GdiStretchCopy(GfxSurface& dst, const GfxRect& d, GfxSurface& src, const GfxRect& s) {
  if (!RectInside(d, dst.Width(), dst.Height()) || !RectInside(s, src.Width(), src.Height()))
    return DDERR_INVALIDRECT;
  if (GfxResult res = GfxMachine::Get().TakeFault(GfxCall::GetDC); Failed(res)) return res;
  if (dst.IsLost() || src.IsLost()) return DDERR_SURFACELOST;
  std::vector<uint32_t> srow(src.Width()), drow(d.Width());
  const uint32_t dbpp = BytesPerPixel(dst.Format());
  for (int y = 0; y < d.Height(); ++y) {
    const int sy = s.top + int((int64_t(y) * s.Height()) / d.Height());
    // The full source row is converted, not just the part inside s, so that srow can be indexed by
    // surface column.
    ConvertRowToArgb(src.Format(), src.Row(sy), srow.data(), src.Width());
    for (int x = 0; x < d.Width(); ++x) drow[x] = srow[s.left + int((int64_t(x) * s.Width()) / d.Width())];
    ConvertRowFromArgb(dst.Format(), drow.data(), dst.Row(d.top + y) + d.left * dbpp, drow.size());
  }
  dst.Touch();
  return DD_OK;
}

}  // namespace gfx
