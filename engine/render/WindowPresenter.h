// Shows what the display layer presents in a window of the window layer: the
// presented area is converted to 0x00RRGGBB rows and handed to win::Present.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/GfxMachine.h"

class WindowPresenter : public gfx::GfxPresentTarget {
 public:
  // Registers itself as the present target of `window`; 0 registers nothing.
  explicit WindowPresenter(uintptr_t window);
  ~WindowPresenter() override;
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  void ShowFrame(const gfx::GfxSurface& surface, const gfx::GfxRect& area) override;
  int FramesShown() const { return mFrames; }

 private:
  uintptr_t mWindow;
  std::vector<uint32_t> mPixels;
  int mFrames = 0;
};
