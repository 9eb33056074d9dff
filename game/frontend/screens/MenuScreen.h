// MenuScreen: the game's main menu, a scene of seven layered pictures with a
// band of drifting clouds and birds that now and then fly across, six buttons
// and a footer line.
//
// The game comes back here after a game over, after quitting a game and on
// the host page's menu and restart requests. In the first web edition the
// hall-of-fame button is gone and the other five move up. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "game/frontend/screens/CScreen.h"
#include "game/frontend/screens/MenuSprite.h"

class ImageButton;
class TTexture;

// The download action, shared with the more-info pages: the host page's
// upsell event in the first web edition, else the download address in the
// system's browser (web addresses only).
void OpenDownloadPage();

class MenuScreen : public CScreen {
 public:
  // The buttons, in the order they are asked about a click.
  enum Button : int { kStart, kHallOfFame, kDownload, kHowToPlay, kOptions, kMoreInfo, kButtonCount };

  // One new bird starts on average every kBirdChance ticks.
  static constexpr int kBirdChance = 500;
  static constexpr float kCloudStep = 0.0005f;

  MenuScreen();
  ~MenuScreen() override;

  void Draw() override;
  void Update() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;

  const ImageButton& GetButton(Button which) const { return *mButtons[which]; }
  const std::vector<MenuSprite>& GetSprites() const { return mSprites; }
  float GetCloudPhase() const { return mCloudPhase; }

 private:
  void PlaceButtons();
  void ActOn(Button which);
  void StartBird();
  void DrawClouds() const;
  void DrawFooter() const;

  std::shared_ptr<TTexture> mBack, mClouds, mLeft, mLeftPart, mRight, mRightPart, mTop;
  float mCloudPhase = 0;
  std::vector<MenuSprite> mSprites;
  std::array<std::unique_ptr<ImageButton>, kButtonCount> mButtons;
};
