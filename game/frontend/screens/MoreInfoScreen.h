// MoreInfoScreen ("MoreInfoScreen"): the page about the fuller game, with a
// slide show of four pictures of our game cross-fading in turn, a headline,
// the list of what it offers with a bullet at each item, and the download and
// close buttons. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "game/frontend/screens/CScreen.h"

class ImageButton;
class TTexture;
class TTextLayout;

class MoreInfoScreen : public CScreen {
 public:
  // Slide-show states.
  static constexpr int kHolding = 0, kCrossFading = 1, kNextShot = 2;
  static constexpr int kHoldTicks = 300;

  explicit MoreInfoScreen(int argument);
  ~MoreInfoScreen() override;

  void Draw() override;
  void Update() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;

  int GetShowState() const { return mShowState; }
  // 1-4: the shot fading in or shown.
  int GetCurrentShotNumber() const { return mCounter + 1; }
  const std::shared_ptr<TTexture>& GetCurrentShot() const { return mCurrent; }
  const std::shared_ptr<TTexture>& GetPreviousShot() const { return mPrevious; }
  float GetShotFade() const { return mShotFade; }
  ImageButton& DownloadButton() const { return *mDownload; }
  ImageButton& CloseButton() const { return *mClose; }

 private:
  std::shared_ptr<TTexture> mBackground;
  std::shared_ptr<TTexture> mCurrent;
  std::shared_ptr<TTexture> mPrevious;
  int mShowState = kNextShot;
  int mCounter = 0;
  float mShotFade = 0;
  int mHoldTimer = 0;
  std::unique_ptr<ImageButton> mDownload;
  std::unique_ptr<ImageButton> mClose;
};

// Where the upsell list's bullets go: the y offset (pixels, from the top of
// the text box) of the middle of the first line of each item, as `layout` lays the text out
// at `scale`. An item is a line of the text; a long one wraps onto more lines.
std::vector<int> UpsellBulletOffsets(const TTextLayout& layout, float scale);
