// The utility-library subset: texture creation that fits the device's limits,
// loading pixels of any supported format into a texture, and the left-handed
// off-centre orthographic projection.
#pragma once

#include <memory>

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxDirectDraw.h"
#include "platform/gfx/GfxTypes.h"

namespace gfx {

// Creates a texture surface. Width and height are raised to powers of two (and
// made square when the device wants that), capped at the device's largest
// texture, and written back; a format the layer cannot hold becomes
// A8R8G8B8 and is written back too. Fails with DDERR_OUTOFVIDEOMEMORY when
// the adapter is full.
GfxResult D3DXCreateTexture(GfxDirectDraw& dd, const GfxDeviceCaps& caps, uint32_t& width, uint32_t& height,
                            GfxFormat& format, std::shared_ptr<GfxSurface>& out);

// Copies `srcWidth` x `srcHeight` pixels of `srcFormat` (rows `srcPitch` bytes
// apart) into `dstRect` of `texture` (null: the whole texture), converting the
// format and stretching with nearest texels when the sizes differ.
GfxResult D3DXLoadTextureFromMemory(GfxSurface& texture, const GfxRect* dstRect, const void* src,
                                    GfxFormat srcFormat, uint32_t srcPitch, uint32_t srcWidth,
                                    uint32_t srcHeight);

// D3DXMatrixOrthoOffCenterLH.
GfxMatrix D3DXMatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zn, float zf);

}  // namespace gfx
