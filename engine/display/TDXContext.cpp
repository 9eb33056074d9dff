// The drawing context's display and device set-up and its presents; the
// software cursor is in SoftwareCursor.cpp.
#include "engine/display/TDXContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/display/TDisplayHost.h"
#include "engine/render/OutOfVideoMemory.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/sys/Sys.h"
#include "platform/window/Window.h"

using namespace gfx;

namespace {

constexpr uint32_t kMinTextureSize = 1024;
// The simulated video memory of a running program: surfaces live in main
// memory, so only a runaway program should ever meet this limit.
constexpr uint64_t kRunningVideoMemory = 2ull << 30;

// A program on a real display sees the real desktop: its size and depth
// replace the simulated adapter's, its mode joins the mode list, and video
// memory gets the running budget. Without a display (tests, headless runs)
// the adapter profile stays as it was set.
void TakeRealDesktop() {
  int width = 0, height = 0, bits = 0;
  if (!win::UsesDisplay() || !win::GetDesktopMode(&width, &height, &bits) || width <= 0 || height <= 0) return;
  GfxAdapterProfile p = GfxMachine::Get().Profile();
  p.desktopWidth = width;
  p.desktopHeight = height;
  p.desktopBitsPerPixel = bits;
  p.desktopColors = bits > 0 && bits <= 8 ? 1 << bits : -1;
  for (int depth : {16, 32}) {
    const GfxDisplayMode mode{width, height, depth};
    bool listed = false;
    for (const GfxDisplayMode& m : p.modes)
      listed = listed || (m.width == width && m.height == height && m.bitsPerPixel == depth);
    if (!listed) p.modes.push_back(mode);
  }
  p.videoMemoryTotal = std::max(p.videoMemoryTotal, kRunningVideoMemory);
  GfxMachine::Get().SetProfile(p);
}

bool Embedded() {
  return DisplayHost().isEmbedded();
}

// The four 32-bit words of a fresh GUID.
void GuidWords(uint32_t out[4]) {
  uint8_t g[16];
  sys::NewGuid(g);
  std::memcpy(out, g, sizeof g);
}

}  // namespace

MouseTextureListener::~MouseTextureListener() {
  if (mContext) mContext->ClearListener();
}

bool MouseTextureListener::Run() {
  if (!mContext) return false;
  mContext->RestoreMouseImage();
  return true;
}

TDXContext::TDXContext() : mMainThread(std::this_thread::get_id()) {
  ReadDesktopCaps();
  uint32_t w[4];
  GuidWords(w);
  char name[96];
  std::snprintf(name, sizeof name, "TDXContextMouseMutex:%x:%x:%x:%x", w[0], w[1], w[2], w[3]);
  mMutexName = name;
}

TDXContext::~TDXContext() {
  if (mListener) mListener->Detach();
  ReleaseDevice();
  mCursorTexture.reset();
  mSave[0].Destroy();
  mSave[1].Destroy();
  mCursor.Destroy();
}

void TDXContext::SetDesktopCaps(int width, int height, int colours) {
  std::lock_guard lock(mMutex);
  mDesktopWidth = width;
  mDesktopHeight = height;
  mDesktopColours = colours;
}

void TDXContext::ReadDesktopCaps() {
  TakeRealDesktop();
  const GfxAdapterProfile p = GfxMachine::Get().Profile();
  SetDesktopCaps(p.desktopWidth, p.desktopHeight, p.desktopColors);
}

void TDXContext::ReleaseDevice() {
  std::lock_guard lock(mMutex);
  mDevice.reset();
  mZBuffer.reset();
  mDisplay.RestoreDisplayMode();
  mDisplay.DestroyObjects();
  mPositionKnown = false;
  mDrawn = false;
}

bool TDXContext::Create(HWND window, bool fullScreen, int width, int height, int depth, unsigned flags) {
  // The cursor thread skips its ticks while the display is rebuilt.
  std::lock_guard lock(mMutex);
  if (Embedded()) {
    mLowVideoMemory = false;
    fullScreen = false;
  }
  ReleaseDevice();
  ReadDesktopCaps();
  const bool fits = width < mDesktopWidth && height < mDesktopHeight;
  if (!Embedded() && !fits && !fullScreen) return false;
  if (mDesktopColours != -1) {
    if (mDesktopColours <= 16) {
      mTooFewColours = true;
      return false;
    }
    if (!fullScreen) return false;
  }
  if (!CreateDisplay(window, fullScreen, width, height, depth, flags)) return false;
  mMode = DirectDraw()->DisplayMode();

  GfxDeviceKind kind;
  if (!ChooseDevice(&kind)) return false;
  if (!CreateZBuffer()) return false;
  mColourKey = 0;
  const GfxPixelFormat pf = DescribeFormat(BackBuffer()->Format());
  mColourKey = pf.redMask | pf.blueMask | pf.alphaMask;

  const GfxResult r = DirectDraw()->CreateDevice(kind, BackBuffer(), mDevice);
  if (Failed(r)) {
    if (r == D3DERR_SURFACENOTINVIDMEM) mBackBufferInVideoMemory = true;
    if (r == DDERR_NOPALETTEATTACHED) mDesktopColours = 32;
    if (r == DDERR_OUTOFVIDEOMEMORY) ReportOutOfVideoMemory();
    mDevice.reset();
    return false;
  }
  ResetMouse();
  if (mCaps.maxTextureWidth < kMinTextureSize || mCaps.maxTextureHeight < kMinTextureSize) {
    LogMessage("TDXContext::Create - context does not support 1024x1024 textures! Failing!");
    ReleaseDevice();
    return false;
  }
  LogDeviceIdentifier();
  return true;
}

// Full screen, or a window (scaled inside a parent window) whose lack of
// video memory forces full screen on the next attempt.
bool TDXContext::CreateDisplay(HWND window, bool fullScreen, int width, int height, int depth,
                               unsigned flags) {
  if (fullScreen) return Succeeded(mDisplay.Create(window, width, height, depth, flags));
  if (mLowVideoMemory) return false;
  if (Embedded()) {
    width = Scaled(width);
    height = Scaled(height);
  }
  const HRESULT r =
      mDisplay.CreateWindowedDisplay(window, mOwnerWindow, width, height, mBackBufferInVideoMemory, flags);
  if (r == DDERR_OUTOFVIDEOMEMORY) {
    // The display already reported it to the engine.
    mLowVideoMemory = true;
    return false;
  }
  return Succeeded(r);
}

// Candidates in the order Direct3D lists its devices (emulation, hardware,
// hardware with transform and lighting); each replaces the one before, and
// hardware transform and lighting ends the search. Emulation counts only
// inside a parent window.
bool TDXContext::ChooseDevice(GfxDeviceKind* kind) {
  const GfxDeviceCaps caps = DirectDraw()->DeviceCaps();
  bool found = false;
  mHardware = false;
  auto consider = [&](GfxDeviceKind k, bool hardware) {
    if (!hardware && !Embedded()) return;
    *kind = k;
    mHardware = hardware;
    found = true;
  };
  consider(GfxDeviceKind::Software, false);
  if (caps.hardware) consider(GfxDeviceKind::Hardware, true);
  if (caps.hardware && caps.hardwareTransform) consider(GfxDeviceKind::HardwareTnl, true);
  mCaps = caps;
  if (!mHardware && !Embedded()) {
    LogMessage("TDXContext::Create failed! Could not find a hardware renderer.");
    return false;
  }
  return found;
}

bool TDXContext::CreateZBuffer() {
  GfxSurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.width = BackBuffer()->Width();
  desc.height = BackBuffer()->Height();
  desc.caps = DDSCAPS_ZBUFFER | (mHardware ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
  const GfxResult r = DirectDraw()->CreateSurface(desc, mZBuffer);
  if (r == DDERR_OUTOFVIDEOMEMORY) {
    ReportOutOfVideoMemory();
    if (mDisplay.IsWindowed()) mLowVideoMemory = true;
  }
  return Succeeded(r);
}

void TDXContext::LogDeviceIdentifier() const {
  const GfxAdapterProfile p = GfxMachine::Get().Profile();
  uint32_t g[4];
  GuidWords(g);
  char text[1024];
  std::snprintf(
      text, sizeof text,
      "Device identifier:  \n  Driver: '%s'\n  Description: '%s'\n  Version: %x:%x\n  Vendor ID: %x "
      "(%d)\n  Device ID: %x (%d)\n  SubSys:  : %x (%d)\n  Revision:  %x (%d)\n  GUID:      "
      "%x:%x:%x:%x\n",
      "vantorel-gfx", p.deviceDescription.c_str(), 1u, 0u, 0u, 0, 0u, 0, 0u, 0, 0u, 0, g[0], g[1], g[2],
      g[3]);
  LogMessage("%s", text);
}

int TDXContext::Scaled(int v) const {
  return int(std::lround(double(v) * DisplayHost().mouseScale()));
}

HRESULT TDXContext::Present() {
  std::lock_guard lock(mMutex);
  mDisplay.UpdateBounds();
  if (mCursorLost) {
    RestoreMouseImage();
    mCursorLost = false;
  }
  mDrawn = false;
  UpdateMouse(-1, -1, true);
  const HRESULT r = mDisplay.Present();
  if (mDisplay.IsWindowed()) {
    // The back buffer was copied: take the cursor out of it again while the
    // window keeps showing it.
    if (mDrawn && mDrawnOnBack) {
      RestoreBackground(BackBuffer().get());
      mDrawn = true;
    }
  }
  mDrawnOnBack = false;
  return r;
}

HRESULT TDXContext::RestoreAllSurfaces() {
  std::lock_guard lock(mMutex);
  return DirectDraw() ? DirectDraw()->RestoreAllSurfaces() : E_POINTER;
}

bool TDXContext::PrepareBackBuffer() {
  std::lock_guard lock(mMutex);
  if (mDisplay.IsWindowed() || !FrontBuffer() || !BackBuffer()) return true;
  if (Failed(BackBuffer()->BltFast(0, 0, FrontBuffer().get(), nullptr, DDBLTFAST_WAIT))) return false;
  if (mDrawn) {
    // The copy holds the cursor: put the saved background over it there.
    RestoreBackground(BackBuffer().get());
    mDrawn = true;
  }
  return true;
}
