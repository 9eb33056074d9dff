/*
 * Sets up DirectDraw for one display in one of two forms and presents frames through it. Full
 * screen walks the devices by calling itself with the next index until all steps succeed or no
 * device has that index; windowed mode makes a single attempt on device 0. Both first tear down
 * what exists, and both set mWindow and mWindowed before UpdateBounds, which reads them to fill
 * mWindowRect. Present copies into that rectangle in windowed mode, so a changed window size takes
 * effect after UpdateBounds has run.
 */
#include "engine/render/CDisplay.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/OutOfVideoMemory.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/window/Window.h"

using namespace gfx;

HRESULT CDisplaySurface::Create(GfxDirectDraw& dd, const GfxSurfaceDesc& desc) {
  Destroy();
  const HRESULT r = dd.CreateSurface(desc, mSurface);
  // The description is read back from the surface, since the request may leave fields such as the
  // pixel format open.
  if (Succeeded(r)) mDesc = mSurface->Desc();
  return r;
}

HRESULT CDisplaySurface::Attach(const std::shared_ptr<GfxSurface>& surface) {
  if (!surface) return E_POINTER;
  // Shares ownership with the caller: Destroy drops this reference and does not end a surface that
  // others still hold.
  mSurface = surface;
  mDesc = surface->Desc();
  return S_OK;
}

void CDisplaySurface::Destroy() {
  mSurface.reset();
}

CDisplay::~CDisplay() {
  // The qualified name spells out that no override in a derived class runs during destruction.
  CDisplay::DestroyObjects();
}

int CDisplay::DestroyObjects() {
  // Surfaces and presenter go before the DirectDraw object they depend on. The cooperative level
  // returns to normal before the release, which gives up exclusive mode. Calling this twice is
  // harmless, as the second call finds only empty pointers.
  mBackBuffer.reset();
  mFrontBuffer.reset();
  mPresenter.reset();
  if (mDirectDraw) {
    mDirectDraw->SetCooperativeLevel(mWindow, DDSCL_NORMAL);
    mDirectDraw.reset();
  }
  return 0;
}

// Out of video memory goes to the engine before anything else.
HRESULT CDisplay::Fail(HRESULT result) {
  // The result comes back unchanged, so callers can report and return in one expression.
  if (result == DDERR_OUTOFVIDEOMEMORY) ReportOutOfVideoMemory();
  return result;
}

namespace {

// The depth set for a full-screen mode: the requested one when the mode list
// has it for this size, else 16 bits, else the first listed; unlisted sizes
// keep the request.
int ChooseDepth(const GfxDirectDraw& dd, int width, int height, int depth) {
  int first = 0;
  bool has16 = false;
  for (const GfxDisplayMode& m : dd.EnumDisplayModes()) {
    // Modes below 15 bits are passed over. For a request of 32, a size listed with 16 and 24 gives
    // 16, one listed with 24 alone gives 24, and an unlisted size stays at 32.
    if (m.width != width || m.height != height || m.bitsPerPixel < 15) continue;
    if (m.bitsPerPixel == depth) return depth;
    if (m.bitsPerPixel == 16) has16 = true;
    if (!first) first = m.bitsPerPixel;
  }
  if (has16) return 16;
  return first ? first : depth;
}

// A display window gets a frame without the popup style, a client area of the
// display's size, leaves the always-on-top layer and keeps its top-left corner
// inside the desktop's work area. A child window keeps what its parent gave it.
void FrameWindow(HWND window, int width, int height) {
  // Clears the popup bit and the frame bits; the frame bits are set again below, while all other
  // style bits of the window survive.
  constexpr uint32_t kKeep = ~(win::WS_POPUP | win::WS_CAPTION | win::WS_THICKFRAME | win::WS_MINIMIZEBOX);
  const uint32_t style = win::GetWindowLong(window, win::GWL_STYLE);
  win::SetWindowLong(window, win::GWL_STYLE,
                     (style & kKeep) | win::WS_CAPTION | win::WS_THICKFRAME | win::WS_MINIMIZEBOX);
  win::SetWindowPos(window, 0, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  win::SetWindowPos(window, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  win::Rect r, work;
  // Only the left and top edges are checked. A window at left -8 with a work area starting at 0
  // moves to 0, but one that reaches past the right edge stays.
  if (win::GetWindowRect(window, &r) && win::GetDesktopWorkArea(&work) && (r.left < work.left || r.top < work.top))
    win::SetWindowPos(window, 0, std::max(r.left, work.left), std::max(r.top, work.top), 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void FillBlack(GfxSurface& s) {
  GfxBltFx fx;
  fx.fillColor = 0;
  s.Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
}

}  // namespace

HRESULT CDisplay::Create(HWND window, int width, int height, int depth, unsigned flags) {
  DestroyObjects();
  // The high half is the device index and the low half the options: 0x00010002 means device 1 with
  // option 2. Index 0 skips the enumeration and goes straight to device 0.
  const int n = int(flags >> 16);
  const unsigned options = flags & 0xFFFF;
  int device = 0;
  if (n > 0) {
    for (const GfxDeviceInfo& info : GfxDirectDraw::EnumerateDevices())
      if (info.index == n && info.hasGuid) device = n;
    // This ends the retries: the first index without a matching device gives up. The message box
    // appears only while no display has ever been created, so a later failed mode switch is just
    // logged and returned.
    if (!device) {
      LogMessage("Failed to create a DirectDraw device after trying all GUIDs");
      if (!mCreatedOnce)
        win::MessageBox(
            0,
            "Sorry, but this product isn't compatible with your display. Try using a different display, "
            "if you have the option.",
            "Error", win::MB_ICONERROR);
      return E_FAIL;
    }
  }
  // Any failed step lands here: report it, drop the half-built objects and start again with the
  // next index. The options are passed on unchanged.
  auto next = [&](HRESULT r) {
    Fail(r);
    DestroyObjects();
    return Create(window, width, height, depth, (unsigned(n + 1) << 16) | options);
  };

  HRESULT r = GfxDirectDraw::Create(device, mDirectDraw);
  if (Failed(r)) return next(r);
  mPresenter = std::make_unique<WindowPresenter>(window);
  r = mDirectDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
  if (Failed(r)) return next(r);
  // Below 16 MB of video memory (0x1000000 bytes) a deeper mode is lowered to 16 bits.
  if (mDirectDraw->VideoMemoryTotal() < 0x1000000 && depth > 16) depth = 16;
  r = mDirectDraw->SetDisplayMode(width, height, ChooseDepth(*mDirectDraw, width, height, depth));
  if (Failed(r)) {
    LogMessage("Failed to create screen at %d bpp.", depth);
    return next(r);
  }
  LogMessage("Created screen at %d bpp.", depth);

  GfxSurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  desc.backBufferCount = 1;
  r = mDirectDraw->CreateSurface(desc, mFrontBuffer);
  if (Failed(r)) {
    Fail(r);
    LogMessage("FAILED to create front buffer with DDSCAPS2_ENABLEALPHACHANNEL");
    r = mDirectDraw->CreateSurface(desc, mFrontBuffer);
    if (Failed(r)) return next(r);
  }
  // The back buffer came into being with the flip chain, so it is fetched from the front buffer
  // and not created.
  r = mFrontBuffer->GetAttachedSurface(DDSCAPS_BACKBUFFER, mBackBuffer);
  if (Failed(r)) return next(r);
  mWindow = window;
  mWindowed = false;
  UpdateBounds();
  // Both buffers are cleared, because a flip shows each of them in turn.
  FillBlack(*mBackBuffer);
  FillBlack(*mFrontBuffer);
  mCreatedOnce = true;
  return S_OK;
}

HRESULT CDisplay::CreateWindowedDisplay(HWND window, HWND clipWindow, int width, int height,
                                        bool backBufferInVideoMemory, unsigned flags) {
  DestroyObjects();
  HRESULT r = GfxDirectDraw::Create(0, mDirectDraw);
  if (Failed(r)) return Fail(r);
  if (Failed(mDirectDraw->SetCooperativeLevel(window, DDSCL_NORMAL))) return E_FAIL;
  // Framing comes before the surfaces and the bounds, so that UpdateBounds measures the resized
  // window.
  if (!(flags & kChildWindow) && window) FrameWindow(window, width, height);

  GfxSurfaceDesc front;
  front.flags = DDSD_CAPS;
  front.caps = DDSCAPS_PRIMARYSURFACE;
  r = mDirectDraw->CreateSurface(front, mFrontBuffer);
  if (Failed(r)) return Fail(r);
  GfxSurfaceDesc back;
  // The front buffer is the desktop itself and cannot be flipped for one window. The back buffer
  // is thus a separate surface of the requested size, which Present copies.
  back.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  back.caps =
      DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | (backBufferInVideoMemory ? DDSCAPS_VIDEOMEMORY : 0u);
  back.width = uint32_t(width);
  back.height = uint32_t(height);
  r = mDirectDraw->CreateSurface(back, mBackBuffer);
  if (Failed(r)) return Fail(r);
  // The front buffer is shown in the clip window.
  const HWND shownIn = clipWindow ? clipWindow : window;
  mFrontBuffer->SetPresentWindow(shownIn);
  mPresenter = std::make_unique<WindowPresenter>(shownIn);
  mWindow = window;
  mWindowed = true;
  // Needs the presenter, the window, the windowed flag and the back buffer set above: it passes
  // the area to the first and uses the last when the client size is unavailable.
  UpdateBounds();
  FillBlack(*mBackBuffer);
  mCreatedOnce = true;
  return S_OK;
}

HRESULT CDisplay::CreateSurface(CDisplaySurface** out, int width, int height, const GfxPixelFormat* format,
                                const uint32_t* caps) {
  if (!mDirectDraw) return E_POINTER;
  if (!out) return E_INVALIDARG;
  GfxSurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.width = uint32_t(width);
  desc.height = uint32_t(height);
  desc.caps = caps ? *caps : uint32_t(DDSCAPS_OFFSCREENPLAIN);
  if (format) {
    desc.flags |= DDSD_PIXELFORMAT;
    desc.pixelFormat = *format;
  }
  // The holder frees the object if creation fails, and *out is then left untouched. On success the
  // caller owns the object and must delete it.
  auto holder = std::make_unique<CDisplaySurface>();
  const HRESULT r = holder->Create(*mDirectDraw, desc);
  if (Failed(r)) return Fail(r);
  *out = holder.release();
  return S_OK;
}

// The window's client area in screen coordinates. Our windows report only
// their size, so the area starts at the origin of the desktop picture; full
// screen covers the whole display mode.
void CDisplay::UpdateBounds() {
  if (mWindowed) {
    int w = 0, h = 0;
    // If the window layer cannot tell the size, the back buffer's size stands in, which makes
    // Present copy without scaling.
    if (!win::GetClientSize(mWindow, &w, &h) && mBackBuffer) {
      w = int(mBackBuffer->Width());
      h = int(mBackBuffer->Height());
    }
    mWindowRect = {0, 0, w, h};
  } else if (mDirectDraw) {
    const GfxDisplayMode m = mDirectDraw->DisplayMode();
    mWindowRect = {0, 0, m.width, m.height};
  }
  if (mPresenter) mPresenter->SetShownArea(mWindowRect);
}

bool CDisplay::ShowPendingFrame() {
  return mPresenter && mPresenter->ShowPending();
}

void CDisplay::GetWindowOrigin(int* x, int* y) {
  // Refreshes the rectangle first, so the answer follows the window; either pointer may be null.
  UpdateBounds();
  if (x) *x = mWindowRect.left;
  if (y) *y = mWindowRect.top;
}

HRESULT CDisplay::Present() {
  if (!mFrontBuffer && !mBackBuffer) return E_POINTER;
  if (!mFrontBuffer || !mBackBuffer) return E_POINTER;
  for (;;) {
    HRESULT r;
    if (mWindowed) {
      // The whole back buffer goes to the window's area; a part of the window
      // beyond the desktop is cut off, with the matching part of the picture.
      GfxRect dst = mWindowRect, src = mBackBuffer->Bounds();
      // Cutting is done only for an unscaled copy, where one picture pixel is one window pixel. An
      // 800x600 window on a 640x480 desktop loses 160 columns and 120 rows from both rectangles,
      // so the scale stays 1:1.
      if (dst.Width() == src.Width() && dst.Height() == src.Height()) {
        const int cutRight = std::max(0, dst.right - int(mFrontBuffer->Width()));
        const int cutBottom = std::max(0, dst.bottom - int(mFrontBuffer->Height()));
        dst.right -= cutRight;
        src.right -= cutRight;
        dst.bottom -= cutBottom;
        src.bottom -= cutBottom;
      }
      GfxBltFx fx;
      fx.ddfx = DDBLTFX_NOTEARING;
      // An empty client area has nothing to show and counts as success.
      r = dst.IsEmpty() ? S_OK
                        : mFrontBuffer->Blt(&dst, mBackBuffer.get(), &src, DDBLT_WAIT | DDBLT_DDFX, &fx);
    } else {
      r = mFrontBuffer->Flip();
    }
    // A busy surface is tried again at once; every other result leaves the loop.
    if (r == DDERR_WASSTILLDRAWING) continue;
    // Restoring brings back the surfaces' memory but not their pictures, so the error is still
    // returned and the frame has to be drawn again.
    if (r == DDERR_SURFACELOST) {
      mFrontBuffer->Restore();
      mBackBuffer->Restore();
    }
    return r;
  }
}

void CDisplay::RestoreDisplayMode() {
  if (mDirectDraw) mDirectDraw->RestoreDisplayMode();
}
