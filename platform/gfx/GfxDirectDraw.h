// The DirectDraw object: cooperative level, display modes, video memory and
// surface creation, and the Direct3D device factory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GfxMachine.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxTypes.h"

namespace gfx {

class GfxDevice;

// One entry of the DirectDraw device enumeration. The primary display is
// reported first and has no GUID; secondary displays have one.
struct GfxDeviceInfo {
  int index = 0;  // 1-based position in the enumeration
  bool hasGuid = false;
  std::string description;
};

// Capabilities of the Direct3D device, as D3DDEVICEDESC7 reports them.
struct GfxDeviceCaps {
  bool hardware = true;
  bool hardwareTransform = true;
  bool separateTextureMemories = false;
  bool specularGouraud = true;
  bool squareTexturesOnly = false;
  uint32_t maxTextureWidth = 2048, maxTextureHeight = 2048;
  uint32_t maxTextureAspectRatio = 0;
};

enum class GfxDeviceKind : uint8_t { HardwareTnl, Hardware, Software };

class GfxDirectDraw : public std::enable_shared_from_this<GfxDirectDraw> {
 public:
  // The DirectDraw device enumeration (DirectDrawEnumerateEx with attached
  // secondary devices).
  static std::vector<GfxDeviceInfo> EnumerateDevices();
  // DirectDrawCreateEx: index 0 is the default device, otherwise a 1-based
  // enumeration index that has a GUID.
  static GfxResult Create(int deviceIndex, std::shared_ptr<GfxDirectDraw>& out);

  GfxResult SetCooperativeLevel(uintptr_t window, uint32_t flags);
  uintptr_t Window() const { return mWindow; }
  bool IsExclusive() const { return (mCoopFlags & DDSCL_EXCLUSIVE) != 0; }

  // Video memory of the adapter (GetCaps / GetAvailableVidMem).
  uint64_t VideoMemoryTotal() const;
  uint64_t VideoMemoryFree() const;

  std::vector<GfxDisplayMode> EnumDisplayModes() const;
  // Only in exclusive mode and only a listed mode.
  GfxResult SetDisplayMode(int width, int height, int bitsPerPixel);
  GfxResult RestoreDisplayMode();
  // The current mode: the set full-screen mode, else the desktop.
  GfxDisplayMode DisplayMode() const;

  // Creates a surface. A primary surface takes the display mode's size and
  // format (with DDSD_BACKBUFFERCOUNT 1 and DDSCAPS_FLIP a flip chain);
  // others need width and height and take the display format unless a
  // pixel format is given. Surfaces in video memory are charged to the
  // adapter and fail with DDERR_OUTOFVIDEOMEMORY when it is full.
  GfxResult CreateSurface(const GfxSurfaceDesc& desc, std::shared_ptr<GfxSurface>& out);

  GfxResult FlipToGDISurface() { return DD_OK; }
  // Whether the display still belongs to this object. The simulated adapter
  // is never taken by another program, so only an injected fault
  // (DDERR_NOEXCLUSIVEMODE, DDERR_WRONGMODE ...) fails it.
  GfxResult TestCooperativeLevel() const;
  // Restores every lost surface of the adapter.
  GfxResult RestoreAllSurfaces();

  // The Direct3D device rendering into `target` (a 3D-capable surface).
  GfxResult CreateDevice(GfxDeviceKind kind, const std::shared_ptr<GfxSurface>& target,
                         std::shared_ptr<GfxDevice>& out);
  // What a device of this adapter can do.
  GfxDeviceCaps DeviceCaps() const;

  static GfxFormat FormatForDepth(int bitsPerPixel);

 private:
  uintptr_t mWindow = 0;
  uint32_t mCoopFlags = 0;
  GfxDisplayMode mMode{};  // zero while no full-screen mode is set
};

}  // namespace gfx
