// HowToPlayScreen ("HowToPlayScreen"): the rules on two pages, each
// explanation beside a small looping demonstration drawn from the game's own
// pictures. The argument carries the origin (0 the menu, 1 before the first
// adventure level, 2 the game menu) plus 1000 for the second page; the close
// button leads back where the origin says. Main thread only.
#pragma once

#include <memory>

#include "game/frontend/screens/CScreen.h"

class BlackHole;
class ImageButton;
class Teleport;
class TTexture;
class Wall;

class HowToPlayScreen : public CScreen {
 public:
  static constexpr int kFromMenu = 0, kBeforeFirstLevel = 1, kFromGame = 2;
  static constexpr int kSecondPage = 1000;

  explicit HowToPlayScreen(int argument);
  ~HowToPlayScreen() override;

  void Draw() override;
  void Update() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;

  int GetOrigin() const { return mOrigin; }
  bool IsSecondPage() const { return mPage; }
  float GetSelectPhase() const { return mSelectPhase; }
  float GetPowerPhase() const { return mPowerPhase; }
  float GetShotPhase() const { return mShotPhase; }
  float GetGlowPhase() const { return mGlowPhase; }
  ImageButton& CloseButton() const { return *mClose; }
  ImageButton& MoreButton() const { return *mMore; }

 private:
  void DrawFirstPage() const;
  void DrawSecondPage() const;
  void DrawSelectDemo(float x, float y, float s) const;
  void DrawPowerDemo(float x, float y) const;
  void DrawShotDemo(float x, float y, float s) const;
  void DrawGlowDemo(float x, float y, float s) const;
  void DrawBonusPlate(int kind, float x, float y, float s) const;

  std::shared_ptr<TTexture> mBackground;
  int mOrigin = kFromMenu;
  bool mPage = false;
  float mSelectPhase = 0, mPowerPhase = 0, mShotPhase = 0, mGlowPhase = 0;
  std::unique_ptr<Wall> mWall;
  std::unique_ptr<BlackHole> mBlackHole;
  std::unique_ptr<Teleport> mTeleport;
  std::unique_ptr<ImageButton> mClose;
  std::unique_ptr<ImageButton> mMore;
  bool mClosing = false;  // left by the close button
};
