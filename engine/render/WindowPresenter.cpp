/*
 * Keeps a copy of the visible part of a drawn surface and sends it to a window when it has
 * changed. ShowFrame may run on any thread: on the owner thread it presents at once, elsewhere it
 * marks the copy pending and wakes the owner, which calls ShowPending. One mutex guards the copy
 * and its area.
 */
#include "engine/render/WindowPresenter.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/window/Window.h"

namespace {

// Rectangles that don't overlap give left past right or top past bottom, so callers test IsEmpty
// before using the result.
gfx::GfxRect Intersect(const gfx::GfxRect& a, const gfx::GfxRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

}  // namespace

// The constructing thread becomes the owner, the one on which ShowFrame presents directly.
WindowPresenter::WindowPresenter(uintptr_t window)
    : mWindow(window), mOwnerThread(std::this_thread::get_id()) {
  if (mWindow) gfx::GfxMachine::Get().SetPresentTarget(mWindow, this);
}

WindowPresenter::~WindowPresenter() {
  // Unregisters only if this presenter is still the window's target, so one that has since
  // replaced it stays registered.
  if (mWindow && gfx::GfxMachine::Get().PresentTarget(mWindow) == this)
    gfx::GfxMachine::Get().SetPresentTarget(mWindow, nullptr);
}

void WindowPresenter::SetShownArea(const gfx::GfxRect& area) {
  std::lock_guard lock(mMutex);
  mShownArea = area;
}

void WindowPresenter::ShowFrame(const gfx::GfxSurface& surface, const gfx::GfxRect& area) {
  std::lock_guard lock(mMutex);
  const gfx::GfxRect shown = Intersect(mShownArea.IsEmpty() ? area : mShownArea, surface.Bounds());
  if (shown.IsEmpty()) return;
  // A new shown area is copied whole; otherwise only what was written.
  gfx::GfxRect changed = Intersect(area, shown);
  // A pending copy counts as different, since the window hasn't received it yet.
  bool differs = mFrames == 0 || mPending;
  if (!(shown == mCopyArea)) {
    mCopyArea = shown;
    mPixels.assign(size_t(shown.Width()) * size_t(shown.Height()), 0);
    changed = shown;
    differs = true;
  }
  if (changed.IsEmpty()) return;
  const uint32_t bpp = gfx::BytesPerPixel(surface.Format());
  const int w = changed.Width();
  // A picture the window shows already is not handed over again (a screen
  // that redraws the same frame).
  mRow.resize(size_t(w));
  for (int y = changed.top; y < changed.bottom; ++y) {
    // The copy starts at the shown area's corner: with shown left 10, top 20 and width 100,
    // surface pixel (15, 22) lands at 2 * 100 + 5 = 205.
    uint32_t* row =
        &mPixels[size_t(y - shown.top) * size_t(shown.Width()) + size_t(changed.left - shown.left)];
    gfx::ConvertRowToArgb(surface.Format(), surface.Row(uint32_t(y)) + size_t(changed.left) * bpp,
                          mRow.data(), size_t(w));
    // Dropping the top byte keeps alpha out of the comparison, so a change in alpha alone presents
    // nothing.
    for (int x = 0; x < w; ++x) mRow[size_t(x)] &= 0xFFFFFFu;
    if (differs || std::memcmp(row, mRow.data(), size_t(w) * 4) != 0) {
      std::memcpy(row, mRow.data(), size_t(w) * 4);
      differs = true;
    }
  }
  if (!differs) return;
  if (std::this_thread::get_id() == mOwnerThread) {
    Present();
  } else {
    mPending = true;
    win::WakeMessageWait();  // the main thread shows it from its next event
  }
}

bool WindowPresenter::ShowPending() {
  if (!mPending) return false;
  std::lock_guard lock(mMutex);
  Present();
  return true;
}

// With mMutex held, on the owner thread.
void WindowPresenter::Present() {
  mPending = false;
  if (mPixels.empty()) return;
  ++mFrames;
  const int w = mCopyArea.Width();
  win::Present(mWindow, mPixels.data(), w, mCopyArea.Height(), w * 4);
}

// Coordinates count from the copied area's corner, not the surface's; outside it the result is 0,
// the same as a black pixel.
uint32_t WindowPresenter::ShownPixel(int x, int y) const {
  std::lock_guard lock(mMutex);
  if (x < 0 || y < 0 || x >= mCopyArea.Width() || y >= mCopyArea.Height()) return 0;
  return mPixels[size_t(y) * size_t(mCopyArea.Width()) + size_t(x)];
}
