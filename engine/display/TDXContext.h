// TDXContext: the drawing context of the display device. It owns the
// DirectDraw side of one display (CDisplay with its front and back buffers),
// picks the Direct3D device, attaches a z-buffer, creates the device on the
// back buffer and presents frames.
//
// It also draws the software mouse cursor straight onto the screen surfaces,
// keeping the pixels under it in one of two save surfaces, so the cursor moves
// between frames: the mouse-cursor thread calls UpdateMouse about every 16 ms
// and every presented frame draws it into the back buffer before the flip.
// Every cursor operation, Present, PrepareBackBuffer and Create run under the
// context's mutex (recursive: cursor operations call each other); the thread
// waits at most 5 ms for it and otherwise skips its tick.
//
// Main thread, except UpdateMouse(-1, -1, false) from the cursor thread. That
// path reads nothing but atomics before it holds the mutex, never asks the
// window layer anything (it keeps the window bounds the main thread last
// read), and what it draws on the front buffer waits for ShowPendingFrame.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/TTask.h"
#include "engine/render/CDisplay.h"
#include "platform/gfx/GfxDevice.h"

class TTexture;
class TDXContext;

// Engine task that re-creates the cursor image after the display was reset;
// owned by the engine's task list, it lives as long as the program.
class MouseTextureListener : public TTask {
 public:
  explicit MouseTextureListener(TDXContext* context) : mContext(context) {}
  ~MouseTextureListener() override;
  bool Run() override;
  void Detach() { mContext = nullptr; }

 private:
  TDXContext* mContext;
};

// A cursor position in game pixels; (-1, -1) when unknown.
struct TCursorPoint {
  int x = -1, y = -1;
  bool operator==(const TCursorPoint&) const = default;
};

class TDXContext {
 public:
  TDXContext();
  virtual ~TDXContext();
  TDXContext(const TDXContext&) = delete;
  TDXContext& operator=(const TDXContext&) = delete;

  // Sets up the display and the device. False leaves the flags below set for
  // the display device's fallback chain. Called only by SetDisplay.
  bool Create(HWND window, bool fullScreen, int width, int height, int depth, unsigned flags);
  // Releases the device, restores the display mode and destroys the display.
  void ReleaseDevice();
  // Draws the cursor into the back buffer and shows the frame.
  HRESULT Present();
  // Start of a full-screen frame drawn over the last one: the front buffer
  // is copied into the back buffer without the cursor. A window returns true.
  bool PrepareBackBuffer();
  // Restores every lost surface; the cursor thread is kept off the screen
  // surfaces meanwhile.
  HRESULT RestoreAllSurfaces();
  // The rasteriser keeps no depth, so clearing the z-buffer has nothing to do.
  void ClearZBuffer() {}

  // ---- the software cursor
  TCursorPoint UpdateMouse(int x, int y, bool fromFrame);
  bool SetCursorImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY);
  void RestoreMouseImage();
  void HideMouse();
  void ResetMouse();
  TCursorPoint GetMousePos();
  void OnWindowMoved();
  void EraseCursor();
  // The cursor texture when one is set and has a size, else empty.
  std::shared_ptr<TTexture> GetCursorTexture();
  void GetWindowOrigin(int* x, int* y);
  // Main thread: what the cursor thread drew on the front buffer is shown.
  void ShowPendingFrame() { mDisplay.ShowPendingFrame(); }

  // ---- accessors
  CDisplay& Display() { return mDisplay; }
  const std::shared_ptr<gfx::GfxDirectDraw>& DirectDraw() const { return mDisplay.GetDirectDrawPtr(); }
  const std::shared_ptr<gfx::GfxDevice>& Device() const { return mDevice; }
  const std::shared_ptr<gfx::GfxSurface>& FrontBuffer() const { return mDisplay.GetFrontBuffer(); }
  const std::shared_ptr<gfx::GfxSurface>& BackBuffer() const { return mDisplay.GetBackBuffer(); }
  const gfx::GfxDeviceCaps& DeviceCaps() const { return mCaps; }
  const gfx::GfxDisplayMode& DisplayMode() const { return mMode; }
  void SetOwnerWindow(HWND window) { mOwnerWindow = window; }
  HWND OwnerWindow() const { return mOwnerWindow; }
  bool IsHardware() const { return mHardware; }
  bool TooFewColours() const { return mTooFewColours; }
  bool LowVideoMemory() const { return mLowVideoMemory; }
  bool BackBufferInVideoMemory() const { return mBackBufferInVideoMemory; }
  // Desktop resolution and colour count (-1 above 8 bits per pixel).
  void SetDesktopCaps(int width, int height, int colours);
  // From the real desktop when the program runs on a display (which also
  // updates the simulated adapter), else from the adapter profile.
  void ReadDesktopCaps();
  int DesktopWidth() const { return mDesktopWidth; }
  int DesktopHeight() const { return mDesktopHeight; }
  int DesktopColours() const { return mDesktopColours; }
  void SetDesktopColours(int colours) { mDesktopColours = colours; }
  uint32_t ColourKey() const { return mColourKey; }
  const std::string& MutexName() const { return mMutexName; }
  bool HasCursorImage() const { return mCursorWidth > 0; }
  bool IsCursorDrawn() const { return mDrawn; }
  bool SaveFailed() const { return mSaveFailed; }
  MouseTextureListener* Listener() const { return mListener; }
  void ClearListener() { mListener = nullptr; }

 private:
  bool CreateDisplay(HWND window, bool fullScreen, int width, int height, int depth, unsigned flags);
  bool ChooseDevice(gfx::GfxDeviceKind* kind);
  bool CreateZBuffer();
  void LogDeviceIdentifier() const;

  // Cursor helpers; all run under the mutex.
  struct Placement {
    gfx::GfxRect dst;  // on the target surface, clipped
    gfx::GfxRect src;  // the matching part of the cursor image (and of a save surface)
  };
  bool Place(TCursorPoint p, bool onBack, Placement* out);
  TCursorPoint ReadPosition();
  bool InsideWindow(TCursorPoint p);
  void DrawCursor(TCursorPoint p, bool fromFrame, gfx::GfxSurface* target);
  void RestoreBackground(gfx::GfxSurface* onto);
  bool CursorBlt(gfx::GfxSurface* dst, const gfx::GfxRect& dstRect, gfx::GfxSurface* src,
                 const gfx::GfxRect& srcRect, uint32_t flags);
  bool CreateSaveSurfaces();
  TCursorPoint StoredPosition() const { return {mPosX, mPosY}; }
  bool LeftToFrame(bool poll);
  void RefreshBounds();
  int Scaled(int v) const;
  gfx::GfxRect ClipArea(bool onBack);

  HWND mOwnerWindow = 0;
  CDisplay mDisplay;
  std::shared_ptr<gfx::GfxDevice> mDevice;
  gfx::GfxDeviceCaps mCaps;
  gfx::GfxDisplayMode mMode;
  std::shared_ptr<gfx::GfxSurface> mZBuffer;
  bool mHardware = false;
  bool mTooFewColours = false;
  bool mLowVideoMemory = false;
  bool mBackBufferInVideoMemory = false;
  int mDesktopColours = -1, mDesktopWidth = 0, mDesktopHeight = 0;
  MouseTextureListener* mListener = nullptr;

  // Cursor state. The values the cursor thread reads before taking the
  // mutex are atomic; a stale value only delays or skips one update.
  int mSaveIndex = 0;
  std::atomic<uint32_t> mLastDrawTime{0};
  bool mDrawnOnBack = false;
  CDisplaySurface mSave[2];
  gfx::GfxRect mSaveRect[2];  // where each save was taken from, on its surface
  gfx::GfxRect mSaveSrc[2];   // the part of the save surface that holds it
  CDisplaySurface mCursor;
  bool mDrawn = false;
  std::atomic<bool> mSaveFailed{false};
  std::atomic<bool> mCursorLost{false};
  std::atomic<int> mPosX{-1}, mPosY{-1};
  TCursorPoint mLastDrawn;
  int mHotX = 0, mHotY = 0;  // minus the hot spot
  int mCursorWidth = 0, mCursorHeight = 0;
  std::atomic<bool> mPositionKnown{false};
  uint32_t mColourKey = 0;
  std::shared_ptr<TTexture> mCursorTexture;
  std::string mMutexName;
  std::recursive_timed_mutex mMutex;
  std::thread::id mMainThread;  // the thread that made the context
};
