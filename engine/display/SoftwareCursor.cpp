// The software cursor of the drawing context. The cursor is blitted straight
// onto the front buffer (from the cursor thread and the window procedure) or
// into the back buffer (from each presented frame), with the pixels beneath
// kept in one of two save surfaces: the new background is saved before the
// old one is put back, so the part of the new save that caught the old cursor
// is then patched from the old save, and a cursor moving over its old place
// leaves no trail.
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/display/TDXContext.h"
#include "engine/display/TDisplayHost.h"
#include "engine/platform/CommandLineOptions.h"
#include "engine/render/OutOfVideoMemory.h"
#include "engine/texture/TTexture.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/window/Window.h"

using namespace gfx;

namespace {

constexpr uint32_t kThrottleMs = 16;
constexpr auto kThreadWait = std::chrono::milliseconds(5);

// Safe from any thread, unlike engine time.
uint32_t NowMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

GfxRect Intersect(const GfxRect& a, const GfxRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

GfxRect Offset(const GfxRect& r, int dx, int dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Main thread only: a nested restore (a restore that resets the display,
// which restores assets, which runs the listener) does nothing.
bool gRestoringMouseImage = false;

// Waits at most `wait` for the lock, trying it in short steps. The C library's timed
// lock (pthread_mutex_clocklock) is invisible to ThreadSanitizer, which would then
// report every access the lock guards as a race.
bool TryLockWithin(std::unique_lock<std::recursive_timed_mutex>& lock, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

}  // namespace

GfxRect TDXContext::ClipArea(bool onBack) {
  if (onBack) {
    const auto& back = BackBuffer();
    return back ? back->Bounds() : GfxRect{};
  }
  return mDisplay.GetWindowRect();
}

// Where the cursor at game position `p` goes on the front or back buffer,
// clipped; false when nothing of it is visible.
bool TDXContext::Place(TCursorPoint p, bool onBack, Placement* out) {
  const GfxRect clip = ClipArea(onBack);
  const int originX = onBack ? 0 : clip.left, originY = onBack ? 0 : clip.top;
  const int x0 = Scaled(p.x) + originX + mHotX, y0 = Scaled(p.y) + originY + mHotY;
  const int w = Scaled(mCursorWidth), h = Scaled(mCursorHeight);
  if (w <= 0 || h <= 0) return false;
  const GfxRect whole{x0, y0, x0 + w, y0 + h};
  out->dst = Intersect(whole, clip);
  if (out->dst.IsEmpty()) return false;
  // The same cut in the save surface (display pixels) and in the image.
  out->src = Offset(out->dst, -x0, -y0);
  return true;
}

TCursorPoint TDXContext::ReadPosition() {
  int x = 0, y = 0;
  DisplayHost().cursorPos(&x, &y);
  const float s = DisplayHost().mouseScale();
  if (s > 0) {
    x = int(float(x) / s);
    y = int(float(y) / s);
  }
  return {x, y};
}

bool TDXContext::InsideWindow(TCursorPoint p) {
  if (!mDisplay.IsWindowed()) return true;
  const GfxRect& r = mDisplay.GetWindowRect();
  const int x = Scaled(p.x) + r.left, y = Scaled(p.y) + r.top;
  return x >= r.left && y >= r.top && x < r.right && y < r.bottom;
}

// A blit of the cursor code: a lost surface marks the cursor lost, out of
// video memory goes to the engine.
bool TDXContext::CursorBlt(GfxSurface* dst, const GfxRect& dstRect, GfxSurface* src, const GfxRect& srcRect,
                           uint32_t flags) {
  if (!dst || !src) return false;
  GfxRect d = dstRect, s = srcRect;
  const GfxResult r = dst->Blt(&d, src, &s, flags | DDBLT_WAIT, nullptr);
  if (r == DDERR_SURFACELOST) {
    mCursorLost = true;
    mDrawn = false;
  } else if (r == DDERR_OUTOFVIDEOMEMORY) {
    ReportOutOfVideoMemory();
  }
  return Succeeded(r);
}

void TDXContext::RestoreBackground(GfxSurface* onto) {
  if (mDrawn && onto)
    CursorBlt(onto, mSaveRect[mSaveIndex], mSave[mSaveIndex].GetSurface(), mSaveSrc[mSaveIndex], 0);
  mDrawn = false;
}

void TDXContext::DrawCursor(TCursorPoint p, bool fromFrame, GfxSurface* target) {
  Placement at;
  if (!Place(p, fromFrame, &at)) {
    // Nothing of it shows at the new place; it still leaves the old one.
    if (mDrawn) RestoreBackground(mDrawnOnBack ? BackBuffer().get() : FrontBuffer().get());
    mLastDrawn = p;
    return;
  }
  const int next = 1 - mSaveIndex;
  // (a) the background at the new place, as the target shows it now
  if (!CursorBlt(mSave[next].GetSurface(), at.src, target, at.dst, 0)) return;
  // (b) the old cursor comes off the surface it was drawn on
  const bool wasDrawn = mDrawn;
  if (wasDrawn) {
    GfxSurface* old = mDrawnOnBack ? BackBuffer().get() : FrontBuffer().get();
    if (!CursorBlt(old, mSaveRect[mSaveIndex], mSave[mSaveIndex].GetSurface(), mSaveSrc[mSaveIndex], 0))
      return;
  }
  mDrawnOnBack = fromFrame;
  // (c) the image, stretched to the scaled size, with its colour key
  GfxRect imageSrc = at.src;
  const float s = DisplayHost().mouseScale();
  if (s > 0 && s != 1.0f) {
    imageSrc = {int(float(at.src.left) / s), int(float(at.src.top) / s),
                int(std::ceil(float(at.src.right) / s)), int(std::ceil(float(at.src.bottom) / s))};
    imageSrc = Intersect(imageSrc, {0, 0, mCursorWidth, mCursorHeight});
  }
  if (!CursorBlt(target, at.dst, mCursor.GetSurface(), imageSrc, DDBLT_KEYSRC)) return;
  // (d) where the new save caught the old cursor, the old save holds the
  // true background
  if (wasDrawn) {
    const GfxRect overlap = Intersect(at.dst, mSaveRect[mSaveIndex]);
    if (!overlap.IsEmpty()) {
      const GfxRect& oldRect = mSaveRect[mSaveIndex];
      const GfxRect& oldSrc = mSaveSrc[mSaveIndex];
      const GfxRect from = Offset(overlap, oldSrc.left - oldRect.left, oldSrc.top - oldRect.top);
      const GfxRect to = Offset(overlap, at.src.left - at.dst.left, at.src.top - at.dst.top);
      CursorBlt(mSave[next].GetSurface(), to, mSave[mSaveIndex].GetSurface(), from, 0);
    }
  }
  mSaveRect[next] = at.dst;
  mSaveSrc[next] = at.src;
  mLastDrawn = p;
  mSaveIndex = next;
  mDrawn = true;
  mLastDrawTime = NowMs();
}

// Main thread only: the window layer is asked for the client size. The cursor
// thread keeps using the bounds read last.
void TDXContext::RefreshBounds() {
  if (std::this_thread::get_id() == mMainThread) mDisplay.UpdateBounds();
}

void TDXContext::GetWindowOrigin(int* x, int* y) {
  std::lock_guard lock(mMutex);
  RefreshBounds();
  const GfxRect& r = mDisplay.GetWindowRect();
  if (x) *x = r.left;
  if (y) *y = r.top;
}

// Under the mutex, not from a frame: true when the cursor is not drawn onto
// the screen now but left to the next frame, which is asked for. That is so
// when part of it would leave the desktop, when the save surfaces are missing,
// and for the window procedure's positions on a composed desktop (a window, or
// a host that manages full screen), which does not show front-buffer writes
// between presents.
bool TDXContext::LeftToFrame(bool poll) {
  if (!HasCursorImage()) return false;
  const GfxRect& origin = mDisplay.GetWindowRect();
  const int left = mPosX + origin.left + mHotX, top = mPosY + origin.top + mHotY;
  // In full screen the desktop is the display mode.
  const int deskW = mDisplay.IsWindowed() ? mDesktopWidth : mMode.width;
  const int deskH = mDisplay.IsWindowed() ? mDesktopHeight : mMode.height;
  const bool offDesktop = left < 0 || top < 0 || left + mCursorWidth > deskW || top + mCursorHeight > deskH;
  const bool composed = !poll && (mDisplay.IsWindowed() || DisplayHost().hasArg(cmdline::kHostFullScreen));
  return offDesktop || composed || mSaveFailed;
}

TCursorPoint TDXContext::UpdateMouse(int x, int y, bool fromFrame) {
  if (mCursorLost || !DisplayHost().isActive()) return StoredPosition();
  const bool poll = x == -1;
  std::unique_lock<std::recursive_timed_mutex> lock(mMutex, std::defer_lock);
  if (fromFrame) {
    lock.lock();
  } else if (poll) {
    // The cursor thread: nothing before the window procedure has seen the
    // pointer, one draw per 16 ms, and no waiting behind a frame.
    if (!mPositionKnown) return {-1, -1};
    if (NowMs() - mLastDrawTime < kThrottleMs) return StoredPosition();
    if (!TryLockWithin(lock, kThreadWait)) return StoredPosition();
  } else {
    // The window procedure's position is the freshest there is; keep it
    // even when the cursor is left to the next frame.
    const float s = DisplayHost().mouseScale();
    mPosX = s > 0 ? int(float(x) / s) : x;
    mPosY = s > 0 ? int(float(y) / s) : y;
    mPositionKnown = true;
    lock.lock();
  }
  if (!fromFrame && LeftToFrame(poll)) {
    DisplayHost().requestRedraw();
    return StoredPosition();
  }

  if (poll) {
    const TCursorPoint p = ReadPosition();
    mPosX = p.x;
    mPosY = p.y;
    mPositionKnown = true;
  }
  if (!HasCursorImage()) return poll ? TCursorPoint{-1, -1} : StoredPosition();
  const TCursorPoint p = StoredPosition();
  GfxSurface* target = fromFrame ? BackBuffer().get() : FrontBuffer().get();
  if (!target) return p;
  if (fromFrame) mDrawn = false;
  if (!fromFrame && !mDisplay.IsWindowed() && BackBuffer() &&
      Failed(BackBuffer()->GetFlipStatus(DDGFS_ISFLIPDONE)))
    return p;
  if (p == mLastDrawn && mDrawn && mPositionKnown && !fromFrame) return p;
  if (!InsideWindow(p)) {
    HideMouse();
    const TCursorPoint again = ReadPosition();
    mPosX = again.x;
    mPosY = again.y;
    return StoredPosition();
  }
  DrawCursor(p, fromFrame, target);
  return p;
}

bool TDXContext::CreateSaveSurfaces() {
  mSave[0].Destroy();
  mSave[1].Destroy();
  if (mSaveFailed) return true;
  GfxDirectDraw* dd = mDisplay.GetDirectDraw();
  if (!dd || !BackBuffer()) return false;
  // Saves hold screen pixels at the scaled cursor size, so they take the
  // screen's format.
  GfxSurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.caps = DDSCAPS_OFFSCREENPLAIN;
  desc.width = uint32_t(std::max(1, Scaled(mCursorWidth)));
  desc.height = uint32_t(std::max(1, Scaled(mCursorHeight)));
  desc.pixelFormat = DescribeFormat(BackBuffer()->Format());
  for (CDisplaySurface& save : mSave) {
    const GfxResult r = save.Create(*dd, desc);
    if (r == DDERR_OUTOFVIDEOMEMORY) {
      ReportOutOfVideoMemory();
      mSaveFailed = true;
      return true;
    }
    if (Failed(r)) return false;
  }
  return true;
}

bool TDXContext::SetCursorImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY) {
  std::lock_guard lock(mMutex);
  HideMouse();
  const bool hadTexture = mCursorTexture != nullptr;
  mCursorTexture = texture;
  if (!PrepareBackBuffer()) return false;
  mCursorWidth = mCursorHeight = 0;
  if (!texture) return true;
  if (!mListener) {
    mListener = new MouseTextureListener(this);
    DisplayHost().addEngineTask(mListener);
  }
  const std::shared_ptr<GfxSurface>& surface = texture->GetSurface();
  if (!surface) {
    LogMessage("Cursor surface missing!");
    return false;
  }
  if (mCursor.GetSurface() != surface.get()) mCursor.Attach(surface);
  mCursorWidth = int(surface->Width());
  mCursorHeight = int(surface->Height());
  if (!CreateSaveSurfaces()) {
    mCursorWidth = mCursorHeight = 0;
    return false;
  }
  // Full opaque magenta, in the image's own format, is transparent.
  const GfxPixelFormat pf = DescribeFormat(surface->Format());
  const uint32_t key = pf.redMask | pf.blueMask | pf.alphaMask;
  const GfxColorKey range{key, key};
  if (Failed(surface->SetColorKey(&range))) {
    mCursorWidth = mCursorHeight = 0;
    return false;
  }
  mCursor.SetColorKeyed(true);
  mHotX = -hotX;
  mHotY = -hotY;
  RefreshBounds();
  if (hadTexture) {
    // Drawn again at once where the pointer is; UpdateMouse takes display
    // pixels, as the window procedure hands them over.
    ResetMouse();
    int x = 0, y = 0;
    DisplayHost().cursorPos(&x, &y);
    UpdateMouse(x, y, false);
  }
  return true;
}

void TDXContext::RestoreMouseImage() {
  if (gRestoringMouseImage) {
    LogMessage("Second concurrent call to RestoreMouseImage");
    return;
  }
  if (!mCursor.GetSurface()) return;
  gRestoringMouseImage = true;
  std::lock_guard lock(mMutex);
  if (DisplayHost().drawingSuspended()) {
    mDrawn = false;
  } else {
    const std::shared_ptr<TTexture> texture = mCursorTexture;
    if (SetCursorImage(texture, -mHotX, -mHotY)) mCursorLost = false;
    if (mCursorTexture) win::ShowSystemCursor(false);
  }
  gRestoringMouseImage = false;
}

void TDXContext::HideMouse() {
  std::lock_guard lock(mMutex);
  if (!mCursorTexture) return;
  if (mDrawn) RestoreBackground(mDrawnOnBack ? BackBuffer().get() : FrontBuffer().get());
  mDrawn = false;
  if (mPositionKnown) ResetMouse();
}

void TDXContext::ResetMouse() {
  std::lock_guard lock(mMutex);
  mPosX = mPosY = -1;
  mLastDrawn = {};
  mPositionKnown = false;
  mDrawn = false;
  mSaveIndex = 0;
  if (mCursorTexture) RefreshBounds();
}

TCursorPoint TDXContext::GetMousePos() {
  return ReadPosition();
}

void TDXContext::OnWindowMoved() {
  std::lock_guard lock(mMutex);
  const GfxRect before = mDisplay.GetWindowRect();
  RefreshBounds();
  if (!(mDisplay.GetWindowRect() == before)) {
    mDrawn = false;
    const TCursorPoint p = ReadPosition();
    mPosX = p.x;
    mPosY = p.y;
  }
}

void TDXContext::EraseCursor() {
  std::lock_guard lock(mMutex);
  if (!HasCursorImage() || !mDrawn) return;
  RestoreBackground(mDrawnOnBack ? BackBuffer().get() : FrontBuffer().get());
}

std::shared_ptr<TTexture> TDXContext::GetCursorTexture() {
  std::lock_guard lock(mMutex);
  return HasCursorImage() ? mCursorTexture : nullptr;
}
