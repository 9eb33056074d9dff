// LoadScreen: the first screen. It shows the numbered splash pictures one
// after another (each fades in, holds and fades out; a click or Escape ends
// one early), then the loading background with a bar that grows while the
// game's resources load (at most one a frame, a large picture over several;
// see LoadScreenTask.h), and asks for the menu once they are in.
//
// The loading task runs from the top modal window's task list; the screen
// only reads its progress, and stops it when the screen goes away first (the
// program ends during loading). Main thread only.
#pragma once

#include <memory>

#include "game/frontend/screens/CScreen.h"

class TTexture;

class LoadScreen : public CScreen {
 public:
  enum Phase : int { kFadingIn = 0, kHolding = 1, kFadingOut = 2, kNextPicture = 3 };

  static constexpr float kAlphaStep = 0.01f;
  static constexpr int kSplashHoldTicks = 200;
  // The bar's top left corner on the display.
  static constexpr int kBarX = 320, kBarY = 556;

  LoadScreen();
  ~LoadScreen() override;

  void Draw() override;
  void Update() override;
  void OnMouseDown(int x, int y) override;
  void OnKeyChar(int key) override;

  Phase GetPhase() const { return mPhase; }
  float GetAlpha() const { return mAlpha; }
  bool IsLoading() const { return mLoading; }
  int GetSplashNumber() const { return mSplashNumber; }

  // The menu is asked for once per run, the first time loading completes.
  // A new run (a test) starts over with this.
  static void ResetMenuRequest();

 private:
  void TakeNextPicture();
  void StartLoading();
  void EndSplash();
  void DrawLoadingBar() const;

  std::shared_ptr<TTexture> mLoadingBar;
  std::shared_ptr<TTexture> mPicture;
  std::shared_ptr<TTexture> mPortalLogo;
  int mSplashNumber = 1;
  float mAlpha = 0;
  Phase mPhase = kNextPicture;
  bool mLoading = false;
  int mHoldCounter = 0;
  // The loading task runs while this lives.
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
