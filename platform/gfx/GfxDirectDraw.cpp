/*
 * Answers DirectDraw-style calls from the simulated adapter in GfxMachine, while the object itself
 * holds just the window, the cooperative flags and the chosen full-screen mode.
 * SetCooperativeLevel has to come first: exclusive mode is required by SetDisplayMode and by flip
 * chains, and surfaces are handed the window known when they are created. DisplayMode then decides
 * the size and format of primary surfaces, CreateSurface reserves video memory and registers the
 * result with the machine, and CreateDevice builds on a surface made with DDSCAPS_3DDEVICE.
 * Failures are returned as result codes, including those queued in the machine through TakeFault.
 */
#include "platform/gfx/GfxDirectDraw.h"

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/PixelFormat.h"

namespace gfx {

std::vector<GfxDeviceInfo> GfxDirectDraw::EnumerateDevices() {
  const GfxAdapterProfile p = GfxMachine::Get().Profile();
  std::vector<GfxDeviceInfo> list;
  // Numbering starts at 1 because Create keeps index 0 for the default device. With a deviceCount
  // of 2 the list holds index 1 without a GUID and index 2 with one; a count of 0 gives an empty
  // list.
  for (int i = 1; i <= p.deviceCount; ++i)
    list.push_back({i, i > 1, i == 1 ? "Primary Display Driver" : "Secondary Display " + std::to_string(i)});
  return list;
}

GfxResult GfxDirectDraw::Create(int deviceIndex, std::shared_ptr<GfxDirectDraw>& out) {
  out.reset();
  // The upper bound is inclusive since enumeration indices are 1-based: with two devices, 0, 1 and
  // 2 pass and 3 is not found. A bad index returns before TakeFault, so it does not use up a
  // queued fault.
  if (deviceIndex < 0 || deviceIndex > GfxMachine::Get().Profile().deviceCount) return DDERR_NOTFOUND;
  if (GfxResult r = GfxMachine::Get().TakeFault(GfxCall::CreateDirectDraw); Failed(r)) return r;
  out = std::make_shared<GfxDirectDraw>();
  return DD_OK;
}

GfxResult GfxDirectDraw::SetCooperativeLevel(uintptr_t window, uint32_t flags) {
  if (GfxResult r = GfxMachine::Get().TakeFault(GfxCall::SetCooperativeLevel); Failed(r)) return r;
  // Exclusive mode needs a window. A refusal here leaves the previous window and flags in place,
  // as both are stored after the checks.
  if ((flags & DDSCL_EXCLUSIVE) && !window) return DDERR_INVALIDPARAMS;
  mWindow = window;
  mCoopFlags = flags;
  // A full-screen mode cannot outlive exclusive access, so dropping to a normal level makes
  // DisplayMode report the desktop again.
  if (!(flags & DDSCL_EXCLUSIVE)) mMode = {};
  return DD_OK;
}

uint64_t GfxDirectDraw::VideoMemoryTotal() const {
  return GfxMachine::Get().VideoMemoryTotal();
}
uint64_t GfxDirectDraw::VideoMemoryFree() const {
  return GfxMachine::Get().VideoMemoryFree();
}

std::vector<GfxDisplayMode> GfxDirectDraw::EnumDisplayModes() const {
  return GfxMachine::Get().Profile().modes;
}

// Accepts a mode when width, height and depth all equal a listed entry; there is no nearest match.
// With the default modes 800x600 at 16 bits is accepted, while 800x600 at 24 bits gives
// DDERR_INVALIDMODE. The current mode stays unchanged on failure.
GfxResult GfxDirectDraw::SetDisplayMode(int width, int height, int bpp) {
  if (!IsExclusive()) return DDERR_INVALIDPARAMS;
  if (GfxResult r = GfxMachine::Get().TakeFault(GfxCall::SetDisplayMode); Failed(r)) return r;
  for (const GfxDisplayMode& m : EnumDisplayModes()) {
    if (m.width == width && m.height == height && m.bitsPerPixel == bpp) {
      mMode = m;
      return DD_OK;
    }
  }
  return DDERR_INVALIDMODE;
}

GfxResult GfxDirectDraw::RestoreDisplayMode() {
  mMode = {};
  return DD_OK;
}

GfxDisplayMode GfxDirectDraw::DisplayMode() const {
  // A zero width is the marker for "no full-screen mode", which is why resetting mMode to {} is
  // enough to return to the desktop.
  if (mMode.width) return mMode;
  const GfxAdapterProfile p = GfxMachine::Get().Profile();
  return {p.desktopWidth, p.desktopHeight, p.desktopBitsPerPixel};
}

GfxFormat GfxDirectDraw::FormatForDepth(int bpp) {
  switch (bpp) {
    case 16:
      return GfxFormat::R5G6B5;
    case 24:
      return GfxFormat::R8G8B8;
    case 15:
      return GfxFormat::X1R5G5B5;
    default:
      return GfxFormat::A8R8G8B8;  // 32-bit buffers keep an alpha channel
  }
}

namespace {

// Decides whether a surface counts against the adapter's memory. An explicit system memory request
// wins over the other caps, so a texture that also carries DDSCAPS_SYSTEMMEMORY costs nothing.
// Caps naming none of the listed uses are not charged either.
bool ChargedToVideoMemory(uint32_t caps, bool windowedPrimary) {
  if (caps & DDSCAPS_SYSTEMMEMORY) return false;
  if (windowedPrimary) return false;  // the desktop already exists
  return (caps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_FLIP | DDSCAPS_ZBUFFER |
                  DDSCAPS_PRIMARYSURFACE)) != 0;
}

}  // namespace

// Works in stages: settle size and format, reserve memory for the whole chain, then build and
// register the surfaces. `out` is assigned last, so the caller holds null after any failure.
GfxResult GfxDirectDraw::CreateSurface(const GfxSurfaceDesc& desc, std::shared_ptr<GfxSurface>& out) {
  out.reset();
  if (!(desc.flags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
  if (GfxResult r = GfxMachine::Get().TakeFault(GfxCall::CreateSurface); Failed(r)) return r;
  const bool primary = (desc.caps & DDSCAPS_PRIMARYSURFACE) != 0;
  const GfxDisplayMode mode = DisplayMode();
  uint32_t w = desc.width, h = desc.height;
  GfxFormat format = FormatForDepth(mode.bitsPerPixel);
  if (primary) {
    // The requested size and pixel format are ignored for a primary surface, because it has to
    // match the screen.
    w = mode.width;
    h = mode.height;
  } else {
    if (!(desc.flags & DDSD_WIDTH) || !(desc.flags & DDSD_HEIGHT) || w == 0 || h == 0)
      return DDERR_INVALIDPARAMS;
    if (w > 16384 || h > 16384) return DDERR_INVALIDPARAMS;
    if (desc.flags & DDSD_PIXELFORMAT) {
      // An explicit format takes precedence; otherwise it is worked out from the description's
      // other fields.
      format = desc.pixelFormat.format != GfxFormat::Unknown ? desc.pixelFormat.format
                                                             : FormatFromDescription(desc.pixelFormat);
      if (format == GfxFormat::Unknown) return DDERR_INVALIDPIXELFORMAT;
    }
  }
  const bool chain = primary && (desc.caps & DDSCAPS_FLIP) && (desc.flags & DDSD_BACKBUFFERCOUNT) &&
                     desc.backBufferCount > 0;
  // Flipping replaces the whole screen picture, so a chain is refused while the desktop is shared
  // with other windows.
  if (chain && !IsExclusive()) return DDERR_INVALIDPARAMS;
  const bool windowedPrimary = primary && !IsExclusive();
  const bool charged = ChargedToVideoMemory(desc.caps, windowedPrimary);
  // Widening to 64 bits first keeps the product from wrapping. A 640x480 chain at 16 bits needs
  // 640 * 480 * 2 * 2 = 1,228,800 bytes, reserved in one step so that front and back succeed or
  // fail together.
  const uint64_t bytes = uint64_t(w) * h * BytesPerPixel(format) * (chain ? 2 : 1);
  GfxMachine& machine = GfxMachine::Get();
  bool reserved = false;
  if (charged) {
    reserved = machine.ReserveVideoMemory(bytes);
    // Surfaces that did not ask for video memory explicitly fall back to system memory.
    const bool mustBeVideo = desc.caps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP |
                                          DDSCAPS_3DDEVICE | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER);
    if (!reserved && mustBeVideo) return DDERR_OUTOFVIDEOMEMORY;
  }
  // The reservation is split evenly so each surface's destructor returns its own share, 614,400
  // bytes each in a 640x480 16-bit chain. Zero means there is nothing to give back.
  const uint64_t perSurface = reserved ? bytes / (chain ? 2 : 1) : 0;
  uint32_t caps = desc.caps;
  // Uncharged surfaces are tagged as system memory, which exempts them from LoseAllSurfaces. A
  // windowed primary is left out of this tagging: it costs nothing but can still be lost.
  if (!reserved && !windowedPrimary) caps |= DDSCAPS_SYSTEMMEMORY;
  if (chain) caps |= DDSCAPS_FRONTBUFFER;
  auto surface = std::make_shared<GfxSurface>(w, h, format, caps, perSurface);
  if (chain) {
    // The primary bit must be cleared here, since AfterPrimaryWrite shows any surface carrying it
    // and drawing into the back buffer would otherwise reach the screen before the flip.
    const uint32_t backCaps =
        (desc.caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER;
    auto back = std::make_shared<GfxSurface>(w, h, format, backCaps, perSurface);
    back->SetPresentWindow(mWindow);
    // The back buffer gets its own registry entry because Restore clears the flag of one surface
    // only.
    machine.RegisterSurface(back);
    surface->AttachBackBuffer(std::move(back));
  }
  if (desc.flags & DDSD_CKSRCBLT) surface->SetColorKey(&desc.srcColorKey);
  surface->SetPresentWindow(mWindow);
  machine.RegisterSurface(surface);
  out = std::move(surface);
  return DD_OK;
}

GfxDeviceCaps GfxDirectDraw::DeviceCaps() const {
  const GfxAdapterProfile p = GfxMachine::Get().Profile();
  GfxDeviceCaps c;
  c.hardware = p.hardwareDevice;
  c.hardwareTransform = p.hardwareTransform;
  c.separateTextureMemories = p.separateTextureMemories;
  c.specularGouraud = p.specularGouraud;
  c.squareTexturesOnly = p.squareTexturesOnly;
  c.maxTextureWidth = p.maxTextureWidth;
  c.maxTextureHeight = p.maxTextureHeight;
  c.maxTextureAspectRatio = p.maxTextureAspectRatio;
  return c;
}

// Checks the requested kind against the adapter: HardwareTnl needs both hardware and
// hardwareTransform, Hardware needs only the first, and Software passes on any adapter. The kind
// serves this check alone; the device receives the target and the adapter's caps.
GfxResult GfxDirectDraw::CreateDevice(GfxDeviceKind kind, const std::shared_ptr<GfxSurface>& target,
                                      std::shared_ptr<GfxDevice>& out) {
  out.reset();
  if (!target || !(target->Caps() & DDSCAPS_3DDEVICE)) return DDERR_INVALIDPARAMS;
  const GfxDeviceCaps caps = DeviceCaps();
  if ((kind != GfxDeviceKind::Software && !caps.hardware) ||
      (kind == GfxDeviceKind::HardwareTnl && !caps.hardwareTransform))
    return DDERR_NOTFOUND;
  if (GfxResult r = GfxMachine::Get().TakeFault(GfxCall::CreateDevice); Failed(r)) return r;
  out = std::make_shared<GfxDevice>(target, caps);
  return DD_OK;
}

// Although const, this consumes a queued fault from the machine, so polling it advances the skip
// and count of that entry.
GfxResult GfxDirectDraw::TestCooperativeLevel() const {
  return GfxMachine::Get().TakeFault(GfxCall::TestCooperativeLevel);
}

GfxResult GfxDirectDraw::RestoreAllSurfaces() {
  if (GfxResult r = GfxMachine::Get().TakeFault(GfxCall::RestoreAllSurfaces); Failed(r)) return r;
  GfxMachine::Get().RestoreAllSurfaces();
  return DD_OK;
}

}  // namespace gfx
