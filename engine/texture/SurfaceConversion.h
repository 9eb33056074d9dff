// Conversion between 32-bit texture pixels (blue, green, red, alpha bytes) and
// the pixel layout of a surface, by the surface's channel masks.
//
// Writing keeps each channel's top bits (as many as its mask holds) at the
// mask's place; reading moves a channel's top bit to bit 7 and leaves the low
// bits zero. 15/16-, 24- and 32-bit layouts are handled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/GfxTypes.h"

// True when the bit count is one the conversions handle.
bool CanConvertSurfacePixels(const gfx::GfxPixelFormat& format);

// `keepAlpha`: copy the alpha byte (32-bit and masked 16-bit layouts); else all alpha bits are set.
void WriteSurfaceRow(const gfx::GfxPixelFormat& format, const uint8_t* bgra, uint8_t* dst, size_t count,
                     bool keepAlpha);

// `keepAlpha`: read the alpha channel; else alpha is 255.
void ReadSurfaceRow(const gfx::GfxPixelFormat& format, const uint8_t* src, uint8_t* bgra, size_t count,
                    bool keepAlpha);
