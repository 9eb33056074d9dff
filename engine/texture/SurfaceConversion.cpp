/*
 * Packs rows of four-byte pixels into a surface's layout and unpacks them again. Each row call
 * builds a Layout from the masks, then switches on the bit count: 15- and 16-bit pixels go through
 * Channel, 24- and 32-bit colour bytes are copied as they stand. Another bit count leaves the
 * output untouched, so CanConvertSurfacePixels has to be asked first.
 */
#include "engine/texture/SurfaceConversion.h"

#include <bit>

namespace {

// Where one channel lives in a packed pixel.
struct Channel {
  uint32_t mask;
  int shift;  // of the mask's lowest bit
  int bits;

  // countr_zero(0) is 32, and shifting a 32-bit value that far is undefined, so an empty mask gets
  // shift 0. Mask 0xF800 gives shift 11 and 5 bits.
  explicit Channel(uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}

  uint32_t Pack(uint8_t value) const {
    if (!mask) return 0;
    // With mask 0xF800, value 200 becomes 200 >> 3 = 25, then 25 << 11 = 0xC800.
    const uint32_t top = bits >= 8 ? uint32_t(value) << (bits - 8) : uint32_t(value) >> (8 - bits);
    return (top << shift) & mask;
  }
  uint8_t Unpack(uint32_t pixel) const {
    if (!mask) return 0;
    const uint32_t field = (pixel & mask) >> shift;
    // The field 25 of a 5-bit channel comes back as 200, but a full field of 31 gives 248, not
    // 255.
    return uint8_t(bits >= 8 ? field >> (bits - 8) : field << (8 - bits));
  }
};

struct Layout {
  Channel red, green, blue, alpha;
  explicit Layout(const gfx::GfxPixelFormat& f) : red(f.redMask), green(f.greenMask), blue(f.blueMask), alpha(f.alphaMask) {}
};

}  // namespace

bool CanConvertSurfacePixels(const gfx::GfxPixelFormat& format) {
  return format.bitCount == 15 || format.bitCount == 16 || format.bitCount == 24 || format.bitCount == 32;
}

void WriteSurfaceRow(const gfx::GfxPixelFormat& format, const uint8_t* bgra, uint8_t* dst, size_t count,
                     bool keepAlpha) {
  const Layout layout(format);
  switch (format.bitCount) {
    case 15:
    case 16:
      for (size_t i = 0; i < count; ++i, bgra += 4, dst += 2) {
        uint32_t v = layout.red.Pack(bgra[2]) | layout.green.Pack(bgra[1]) | layout.blue.Pack(bgra[0]);
        // Setting the whole alpha mask makes the pixel opaque; a layout without alpha has mask 0
        // and gains nothing.
        v |= keepAlpha ? layout.alpha.Pack(bgra[3]) : layout.alpha.mask;
        dst[0] = uint8_t(v);
        dst[1] = uint8_t(v >> 8);
      }
      break;
    case 24:
      for (size_t i = 0; i < count; ++i, bgra += 4, dst += 3) {
        dst[0] = bgra[0];
        dst[1] = bgra[1];
        dst[2] = bgra[2];
      }
      break;
    case 32:
      for (size_t i = 0; i < count; ++i, bgra += 4, dst += 4) {
        dst[0] = bgra[0];
        dst[1] = bgra[1];
        dst[2] = bgra[2];
        dst[3] = keepAlpha ? bgra[3] : 0xFF;
      }
      break;
    default:
      break;
  }
}

void ReadSurfaceRow(const gfx::GfxPixelFormat& format, const uint8_t* src, uint8_t* bgra, size_t count,
                    bool keepAlpha) {
  const Layout layout(format);
  switch (format.bitCount) {
    case 15:
    case 16:
      for (size_t i = 0; i < count; ++i, src += 2, bgra += 4) {
        const uint32_t v = uint32_t(src[0]) | uint32_t(src[1]) << 8;
        bgra[0] = layout.blue.Unpack(v);
        bgra[1] = layout.green.Unpack(v);
        bgra[2] = layout.red.Unpack(v);
        bgra[3] = keepAlpha ? layout.alpha.Unpack(v) : 0xFF;
      }
      break;
    case 24:
      for (size_t i = 0; i < count; ++i, src += 3, bgra += 4) {
        bgra[0] = src[0];
        bgra[1] = src[1];
        bgra[2] = src[2];
        bgra[3] = 0xFF;
      }
      break;
    case 32:
      for (size_t i = 0; i < count; ++i, src += 4, bgra += 4) {
        bgra[0] = src[0];
        bgra[1] = src[1];
        bgra[2] = src[2];
        // Without an alpha mask the fourth byte has no meaning, so the pixel reads as opaque.
        bgra[3] = keepAlpha && format.alphaMask ? src[3] : 0xFF;
      }
      break;
    default:
      break;
  }
}
