/*
 * Converts pixels between the stored surface formats and 0xAARRGGBB words, singly or a row at a
 * time. DescribeFormat holds the one table of bit layouts, from which the reverse lookup, the
 * pixel size and the alpha test are derived. The conversions don't read that table: their shifts
 * are written out, so a change to a layout has to be made in both places. The row functions copy
 * 32-bit pixels whole, move 24-bit pixels bytewise and send 16-bit ones through UnpackToArgb and
 * PackArgb. Nothing here keeps state between calls.
 */
#include "platform/gfx/PixelFormat.h"

#include <cstring>

namespace gfx {

GfxPixelFormat DescribeFormat(GfxFormat format) {
  switch (format) {
    case GfxFormat::A8R8G8B8:
      return {format, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    case GfxFormat::X8R8G8B8:
      return {format, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    case GfxFormat::R8G8B8:
      return {format, 24, 0xFF0000, 0xFF00, 0xFF, 0};
    case GfxFormat::R5G6B5:
      return {format, 16, 0xF800, 0x7E0, 0x1F, 0};
    case GfxFormat::X1R5G5B5:
      return {format, 16, 0x7C00, 0x3E0, 0x1F, 0};
    case GfxFormat::A4R4G4B4:
      return {format, 16, 0xF00, 0xF0, 0xF, 0xF000};
    case GfxFormat::Unknown:
      break;
  }
  return {};
}

// Ignores desc.format and compares only the bit count and the four masks, all exactly. A8R8G8B8
// and X8R8G8B8 differ in the alpha mask alone, so that comparison is what separates them.
GfxFormat FormatFromDescription(const GfxPixelFormat& desc) {
  static const GfxFormat kAll[] = {GfxFormat::A8R8G8B8, GfxFormat::X8R8G8B8, GfxFormat::R8G8B8,
                                   GfxFormat::R5G6B5,   GfxFormat::X1R5G5B5, GfxFormat::A4R4G4B4};
  for (GfxFormat f : kAll) {
    const GfxPixelFormat d = DescribeFormat(f);
    if (d.bitCount == desc.bitCount && d.redMask == desc.redMask && d.greenMask == desc.greenMask &&
        d.blueMask == desc.blueMask && d.alphaMask == desc.alphaMask)
      return f;
  }
  return GfxFormat::Unknown;
}

uint32_t BytesPerPixel(GfxFormat format) {
  return DescribeFormat(format).bitCount / 8;
}

bool HasAlpha(GfxFormat format) {
  return DescribeFormat(format).alphaMask != 0;
}

namespace {

// Copying the top bits into the vacated low ones makes full intensity reach 255: 31 gives 248 | 7
// = 255, and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
inline uint32_t Widen5(uint32_t v) {
  return (v << 3) | (v >> 2);
}
inline uint32_t Widen6(uint32_t v) {
  return (v << 2) | (v >> 4);
}
// Multiplying by 17 equals (v << 4) | v, so 15 becomes 255 and 8 becomes 136.
inline uint32_t Widen4(uint32_t v) {
  return v * 17;
}

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

uint32_t UnpackToArgb(GfxFormat format, uint32_t v) {
  switch (format) {
    case GfxFormat::A8R8G8B8:
      return v;
    case GfxFormat::X8R8G8B8:
    case GfxFormat::R8G8B8:
      return v | 0xFF000000u;
    case GfxFormat::R5G6B5:
      return Argb(255, Widen5((v >> 11) & 31), Widen6((v >> 5) & 63), Widen5(v & 31));
    case GfxFormat::X1R5G5B5:
      // Bit 15 is masked out, so its value never affects the result.
      return Argb(255, Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31));
    case GfxFormat::A4R4G4B4:
      return Argb(Widen4((v >> 12) & 15), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15));
    case GfxFormat::Unknown:
      break;
  }
  return 0;
}

uint32_t PackArgb(GfxFormat format, uint32_t c) {
  const uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  switch (format) {
    case GfxFormat::A8R8G8B8:
      return c;
    case GfxFormat::X8R8G8B8:
      return c & 0xFFFFFFu;
    case GfxFormat::R8G8B8:
      return c & 0xFFFFFFu;
    case GfxFormat::R5G6B5:
      // For 0xFF8040C0 the channels become 16, 16 and 24, which pack to 0x8218; UnpackToArgb turns
      // that into 0xFF8441C6.
      return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case GfxFormat::X1R5G5B5:
      return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case GfxFormat::A4R4G4B4:
      return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    case GfxFormat::Unknown:
      break;
  }
  return 0;
}

void ConvertRowToArgb(GfxFormat format, const uint8_t* src, uint32_t* dst, size_t count) {
  switch (format) {
    case GfxFormat::A8R8G8B8:
      std::memcpy(dst, src, count * 4);
      return;
    case GfxFormat::X8R8G8B8:
      std::memcpy(dst, src, count * 4);
      // The unused top byte may hold anything, so it is forced to 255.
      for (size_t i = 0; i < count; ++i) dst[i] |= 0xFF000000u;
      return;
    case GfxFormat::R8G8B8:
      // The bytes lie in memory as blue, green, red.
      for (size_t i = 0; i < count; ++i, src += 3) dst[i] = Argb(255, src[2], src[1], src[0]);
      return;
    case GfxFormat::R5G6B5:
    case GfxFormat::X1R5G5B5:
    case GfxFormat::A4R4G4B4:
      for (size_t i = 0; i < count; ++i) {
        uint16_t v;
        // memcpy avoids requiring src to be aligned for 16-bit reads.
        std::memcpy(&v, src + 2 * i, 2);
        dst[i] = UnpackToArgb(format, v);
      }
      return;
    case GfxFormat::Unknown:
      break;
  }
  // An Unknown format yields transparent black, so dst is always fully written.
  std::memset(dst, 0, count * 4);
}

void ConvertRowFromArgb(GfxFormat format, const uint32_t* src, uint8_t* dst, size_t count) {
  switch (format) {
    case GfxFormat::A8R8G8B8:
    case GfxFormat::X8R8G8B8:
      // For X8R8G8B8 the source alpha lands in the unused byte, whereas PackArgb clears it.
      std::memcpy(dst, src, count * 4);
      return;
    case GfxFormat::R8G8B8:
      for (size_t i = 0; i < count; ++i, dst += 3) {
        dst[0] = static_cast<uint8_t>(src[i]);
        dst[1] = static_cast<uint8_t>(src[i] >> 8);
        dst[2] = static_cast<uint8_t>(src[i] >> 16);
      }
      return;
    case GfxFormat::R5G6B5:
    case GfxFormat::X1R5G5B5:
    case GfxFormat::A4R4G4B4:
      for (size_t i = 0; i < count; ++i) {
        const uint16_t v = static_cast<uint16_t>(PackArgb(format, src[i]));
        std::memcpy(dst + 2 * i, &v, 2);
      }
      return;
    // dst is left untouched, since an Unknown format has no pixel size to write.
    case GfxFormat::Unknown:
      break;
  }
}

}  // namespace gfx
