// A new player starts full screen: the window covers the screen (1024 x 768
// here) and shows the 800 x 600 picture scaled to it, and the pointer reaches
// the game there. The menu's start button lights up under the pointer and a
// click on it opens the start dialog. Once on a bare X server, where the
// program places its window itself, and once under a window manager
// (openbox, skipped where it is not installed).
#include <cstdlib>
#include <string>

#include "support/GameSession.h"

namespace {

using e2e::GameSession;
using e2e::Rgb;
using e2e::Shot;

// A game point of a capture of any size: the picture is scaled to the window.
Rgb AtPoint(const Shot& shot, int x, int y) {
  return shot.At(x * shot.width / 800, y * shot.height / 600);
}

// Summed red along the upper band of the start button, right of where the
// pointer rests on it: the lit button is clearly brighter there.
int StartButtonRed(const Shot& shot) {
  int red = 0;
  for (int x = 460; x < 530; x += 2) red += AtPoint(shot, x, 268).r;
  return red;
}

// The start dialog's parchment where the menu shows its buttons.
bool StartDialogShown(const Shot& shot) {
  for (const auto& [x, y] : {std::pair{300, 275}, {500, 390}}) {
    const Rgb c = AtPoint(shot, x, y);
    if (!(c.r > 200 && c.g > 180 && c.b > 140)) return false;
  }
  return true;
}

constexpr int kStartX = 330, kStartY = 281;  // on the start button, left of its middle

void PlayFullScreen(GameSession& game) {
  GameSession::Options options;
  options.windowed = false;
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(game.WaitUntil([&] { return game.WindowWidth() == 1024 && game.WindowHeight() == 768; }, 10))
      << "the window is " << game.WindowWidth() << " x " << game.WindowHeight() << "\n"
      << game.Log();
  // The menu follows the load screen; its buttons answer once its opening
  // ends. The button is lit with the pointer on it only: dark before and
  // after, which no animation of the screen passes for.
  const auto redWithPointerAt = [&](int x, int y) {
    game.MovePointer(x, y);
    game.Pause(100);
    return StartButtonRed(game.Capture());
  };
  const bool lit = game.WaitUntil(
      [&] {
        const int before = redWithPointerAt(120, 120);
        const int on = redWithPointerAt(kStartX, kStartY);
        const int after = redWithPointerAt(120, 120);
        return std::abs(before - after) < 100 && on > before + 350 && on > after + 350;
      },
      60);
  ASSERT_TRUE(lit) << game.Log();
  EXPECT_FALSE(StartDialogShown(game.Capture()));
  game.Click(kStartX, kStartY);
  EXPECT_TRUE(game.WaitUntil([&] { return StartDialogShown(game.Capture()); }, 10)) << game.Log();
  EXPECT_EQ(game.MissingAssetReport(), "");
}

TEST(PlayThroughFullScreen, PointerReachesTheMenuWithoutAWindowManager) {
  GameSession game;
  if (const std::string why = game.Unavailable(); !why.empty()) GTEST_SKIP() << why;
  PlayFullScreen(game);
}

TEST(PlayThroughFullScreen, PointerReachesTheMenuUnderAWindowManager) {
  GameSession game;
  if (const std::string why = game.Unavailable(); !why.empty()) GTEST_SKIP() << why;
  if (!game.StartWindowManager())
    GTEST_SKIP() << "no window manager (openbox is not installed or does not start)";
  PlayFullScreen(game);
}

}  // namespace
