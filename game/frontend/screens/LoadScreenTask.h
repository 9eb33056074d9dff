// The resource-loading task of one load screen. It loads one item a drawn
// frame (not on the idle passes in between), so the bar grows frame by frame
// over the loading background; and it ends early when the screen has gone, so
// nothing loads on while the program shuts down.
//
// No frame decodes a large picture whole: before a step runs, the textures it
// loads are made a slice at a time, at most kPixelsPerFrame pixels of decoding
// a frame, and the step itself (which then finds them made) runs in the frame
// that finishes the last of them. The items still load in their order, and
// the progress moves as each is complete. Main thread only.
#pragma once

#include <memory>

#include "game/playdraw/GameResources.h"

class LoadScreenTask : public TGlobalResLoadingTask {
 public:
  static constexpr int kFramePhase = 1;
  // About 1 to 2 ms of decoding on the machines the game is made for.
  static constexpr int kPixelsPerFrame = 65536;

  // `screen` lives as long as the load screen.
  explicit LoadScreenTask(std::weak_ptr<bool> screen) : mScreen(std::move(screen)) {
    SetPixelBudget(kPixelsPerFrame);
  }
  bool IsReady(int phase) override { return phase == kFramePhase; }
  bool Run() override { return !mScreen.expired() && TGlobalResLoadingTask::Run(); }

 private:
  std::weak_ptr<bool> mScreen;
};
