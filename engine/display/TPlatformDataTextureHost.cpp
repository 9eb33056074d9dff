// The display device as seen by textures.
#include "engine/core/EngineTime.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/OutOfVideoMemory.h"
#include "platform/gfx/PixelFormat.h"

// Without a device the caller gets default-constructed capabilities, not an error.
gfx::GfxDeviceCaps TPlatformData::GetDeviceCaps() {
  return mDevice->device ? mDevice->device->Caps() : gfx::GfxDeviceCaps{};
}

int TPlatformData::GetScreenDepth() {
  return mDevice->mDirectDraw ? mDevice->mDirectDraw->DisplayMode().bitsPerPixel : 32;
}

// Before a display exists, textures are told the format is X8R8G8B8, in line with the 32 bits
// GetScreenDepth then returns.
gfx::GfxPixelFormat TPlatformData::GetBackBufferFormat() {
  const gfx::GfxFormat format =
      mDevice->screenSurface ? mDevice->screenSurface->Format() : gfx::GfxFormat::X8R8G8B8;
  return gfx::DescribeFormat(format);
}

void TPlatformData::OnOutOfVideoMemory() {
  ReportOutOfVideoMemory();
}

void TPlatformData::MarkLostThrottled() {
  const unsigned now = unsigned(GetEngineTime());
  // With a last loss at 1000, a call at 1250 changes nothing (1000 < 1000 is false), and one at
  // 1251 marks a new loss.
  if (unsigned(mDevice->lossTime) < now - 250u) {
    mDevice->lost = true;
    mDevice->lossTime = int(now);
  }
}
