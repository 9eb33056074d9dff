// Shows what the display layer presents in a window of the window layer. The
// presenter keeps its own copy of the area the window shows, as 0x00RRGGBB
// rows; every write to the screen surface updates the changed part of that
// copy and the whole copy goes to win::Present.
//
// The window layer is driven from the main thread (the thread that made the
// presenter) only. Writes from another thread (the mouse-cursor thread drawing
// on the screen) update the copy and mark it pending; the main thread shows it
// with ShowPending.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gfx/GfxMachine.h"

class WindowPresenter : public gfx::GfxPresentTarget {
 public:
  // Registers itself as the present target of `window`; 0 registers nothing.
  explicit WindowPresenter(uintptr_t window);
  ~WindowPresenter() override;
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // The part of the screen surface that the window shows; empty: each write
  // shows just the area it wrote.
  void SetShownArea(const gfx::GfxRect& area);
  // Any thread, with the writer of the surface holding its lock.
  void ShowFrame(const gfx::GfxSurface& surface, const gfx::GfxRect& area) override;
  // Main thread: shows a copy that another thread changed. False when none waited.
  bool ShowPending();
  // The window lost its picture (uncovered, resized): the copy is shown again
  // by the next ShowPending, as unchanged frames are not handed over.
  void ShowAgain() { mPending = true; }
  bool HasPending() const { return mPending; }
  // Pictures handed to the window, and one pixel of the last (0x00RRGGBB,
  // in the shown area's coordinates; 0 outside it).
  int FramesShown() const { return mFrames; }
  uint32_t ShownPixel(int x, int y) const;

 private:
  void Present();

  uintptr_t mWindow;
  std::thread::id mOwnerThread;
  mutable std::mutex mMutex;  // guards everything below
  gfx::GfxRect mShownArea;
  gfx::GfxRect mCopyArea;  // the area the copy holds
  std::vector<uint32_t> mPixels;
  std::vector<uint32_t> mRow;  // a converted row, compared before it is kept
  std::atomic<bool> mPending{false};
  std::atomic<int> mFrames{0};
};
