/*
 * Fits a requested texture size to the device's limits and creates the surface, stretches source
 * pixels into a locked texture by way of 32-bit ARGB rows, and builds an orthographic matrix. The
 * create function writes the final size back only when it succeeds, though a replaced format stays
 * replaced either way.
 */
#include "platform/gfx/GfxD3dx.h"

#include <algorithm>
#include <vector>

#include "platform/gfx/PixelFormat.h"

namespace gfx {
namespace {

// Doubles from 1, so 0 and 1 give 1 and 640 gives 1024. The second test stops at 0x80000000: one
// more shift would make p 0 and the loop would not end.
uint32_t NextPow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

}  // namespace

GfxResult D3DXCreateTexture(GfxDirectDraw& dd, const GfxDeviceCaps& caps, uint32_t& width, uint32_t& height,
                            GfxFormat& format, std::shared_ptr<GfxSurface>& out) {
  out.reset();
  uint32_t w = NextPow2(std::max(width, 1u)), h = NextPow2(std::max(height, 1u));
  if (caps.squareTexturesOnly) w = h = std::max(w, h);
  // A limit of 0 leaves the ratio free. Otherwise the shorter side doubles: 1024 x 64 with a limit
  // of 8 becomes 1024 x 128.
  if (caps.maxTextureAspectRatio) {
    while (w / h > caps.maxTextureAspectRatio) h <<= 1;
    while (h / w > caps.maxTextureAspectRatio) w <<= 1;
  }
  w = std::min(w, caps.maxTextureWidth);
  h = std::min(h, caps.maxTextureHeight);
  if (format == GfxFormat::Unknown) format = GfxFormat::A8R8G8B8;
  GfxSurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.caps = DDSCAPS_TEXTURE;
  desc.width = w;
  desc.height = h;
  desc.pixelFormat = DescribeFormat(format);
  const GfxResult r = dd.CreateSurface(desc, out);
  if (Succeeded(r)) {
    width = w;
    height = h;
  }
  return r;
}

GfxResult D3DXLoadTextureFromMemory(GfxSurface& tex, const GfxRect* dstRect, const void* src,
                                    GfxFormat srcFormat, uint32_t srcPitch, uint32_t srcWidth,
                                    uint32_t srcHeight) {
  const GfxRect d = dstRect ? *dstRect : tex.Bounds();
  if (!src || srcWidth == 0 || srcHeight == 0 || BytesPerPixel(srcFormat) == 0 ||
      srcPitch < srcWidth * BytesPerPixel(srcFormat))
    return DDERR_INVALIDPARAMS;
  GfxLockedRect lr;
  if (GfxResult r = tex.Lock(&d, lr); Failed(r)) return r;
  const auto* bytes = static_cast<const uint8_t*>(src);
  std::vector<uint32_t> srow(srcWidth), drow(size_t(d.Width()));
  for (int y = 0; y < d.Height(); ++y) {
    // Multiplying first, in 64 bits, spreads the rows evenly and stays inside the source: for 4
    // rows stretched to 8, y = 7 reads row 3.
    const uint32_t sy = uint32_t((uint64_t(y) * srcHeight) / uint32_t(d.Height()));
    ConvertRowToArgb(srcFormat, bytes + size_t(sy) * srcPitch, srow.data(), srcWidth);
    for (int x = 0; x < d.Width(); ++x) drow[x] = srow[(uint64_t(x) * srcWidth) / uint32_t(d.Width())];
    ConvertRowFromArgb(tex.Format(), drow.data(), lr.bits + size_t(y) * lr.pitch, drow.size());
  }
  return tex.Unlock();
}

GfxMatrix D3DXMatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf) {
  GfxMatrix m;
  m.m[0][0] = 2.0f / (r - l);
  m.m[1][1] = 2.0f / (t - b);
  m.m[2][2] = 1.0f / (zf - zn);
  m.m[3][0] = (l + r) / (l - r);
  m.m[3][1] = (t + b) / (b - t);
  m.m[3][2] = zn / (zn - zf);
  m.m[3][3] = 1.0f;
  return m;
}

}  // namespace gfx
