// CDisplay: the DirectDraw objects of one display. It finds a working
// DirectDraw device, sets up either an exclusive full-screen mode with a flip
// chain of one back buffer or a window whose front buffer is the desktop,
// presents finished frames and creates plain off-screen surfaces.
//
// Main thread, except that the drawing context's cursor code also blits onto
// the buffers under its own mutex; what it draws on the front buffer reaches
// the window through ShowPendingFrame.
#pragma once

#include <memory>

#include "engine/render/WindowPresenter.h"
#include "platform/gfx/GfxDirectDraw.h"
#include "platform/gfx/GfxSurface.h"

using HRESULT = gfx::GfxResult;
using HWND = uintptr_t;

// One off-screen surface and its description as read back after creation.
class CDisplaySurface {
 public:
  HRESULT Create(gfx::GfxDirectDraw& dd, const gfx::GfxSurfaceDesc& desc);
  HRESULT Attach(const std::shared_ptr<gfx::GfxSurface>& surface);
  void Destroy();

  gfx::GfxSurface* GetSurface() const { return mSurface.get(); }
  const std::shared_ptr<gfx::GfxSurface>& GetSurfacePtr() const { return mSurface; }
  const gfx::GfxSurfaceDesc& GetDesc() const { return mDesc; }
  bool IsColorKeyed() const { return mColorKeyed; }
  void SetColorKeyed(bool keyed) { mColorKeyed = keyed; }

 private:
  std::shared_ptr<gfx::GfxSurface> mSurface;
  gfx::GfxSurfaceDesc mDesc;
  bool mColorKeyed = false;
};

class CDisplay {
 public:
  // Option bit of the flags word: the window is a child window and is neither
  // restyled nor moved. The high 16 bits select the DirectDraw device.
  static constexpr unsigned kChildWindow = 2;

  CDisplay() = default;
  virtual ~CDisplay();
  CDisplay(const CDisplay&) = delete;
  CDisplay& operator=(const CDisplay&) = delete;

  // Releases the buffers and the DirectDraw object; returns 0.
  virtual int DestroyObjects();

  // Exclusive full screen at width x height, trying the enumerated devices
  // from the one the flags name.
  HRESULT Create(HWND window, int width, int height, int depth, unsigned flags);
  // A window with a width x height client area; clipWindow (0: the window)
  // is the window the front buffer is shown in.
  HRESULT CreateWindowedDisplay(HWND window, HWND clipWindow, int width, int height,
                                bool backBufferInVideoMemory, unsigned flags);

  // E_POINTER without a DirectDraw object, E_INVALIDARG without `out`.
  HRESULT CreateSurface(CDisplaySurface** out, int width, int height,
                        const gfx::GfxPixelFormat* format = nullptr, const uint32_t* caps = nullptr);

  // Main thread (it asks the window layer for the client size).
  void UpdateBounds();
  // Main thread: shows in the window what another thread drew on the front
  // buffer. False when nothing waited.
  bool ShowPendingFrame();
  void GetWindowOrigin(int* x, int* y);
  // Flips, or copies the back buffer into the window; a lost surface restores
  // both buffers and answers DDERR_SURFACELOST.
  HRESULT Present();
  void RestoreDisplayMode();

  gfx::GfxDirectDraw* GetDirectDraw() const { return mDirectDraw.get(); }
  const std::shared_ptr<gfx::GfxDirectDraw>& GetDirectDrawPtr() const { return mDirectDraw; }
  const std::shared_ptr<gfx::GfxSurface>& GetFrontBuffer() const { return mFrontBuffer; }
  const std::shared_ptr<gfx::GfxSurface>& GetBackBuffer() const { return mBackBuffer; }
  HWND GetWindow() const { return mWindow; }
  const gfx::GfxRect& GetWindowRect() const { return mWindowRect; }
  bool IsWindowed() const { return mWindowed; }
  bool WasCreatedOnce() const { return mCreatedOnce; }
  WindowPresenter* GetPresenter() const { return mPresenter.get(); }

 private:
  HRESULT Fail(HRESULT result);

  std::shared_ptr<gfx::GfxDirectDraw> mDirectDraw;
  std::shared_ptr<gfx::GfxSurface> mFrontBuffer;
  std::shared_ptr<gfx::GfxSurface> mBackBuffer;
  HWND mWindow = 0;
  gfx::GfxRect mWindowRect;
  bool mWindowed = false;
  bool mCreatedOnce = false;
  std::unique_ptr<WindowPresenter> mPresenter;
};
