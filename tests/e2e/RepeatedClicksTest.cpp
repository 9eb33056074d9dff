// Clicks as players make them while browsing: the arcade's level arrow
// clicked again and again with the pointer resting on it steps a level each
// time; and the credits, opened from the options, show their text within a
// second.
#include <string>

#include "e2e/ScreenWatch.h"
#include "support/GameSession.h"

namespace {

using e2e::Box;
using e2e::GameSession;
using e2e::Shot;

#define SKIP_WITHOUT_DISPLAY(session)                                  \
  if (const std::string why = (session).Unavailable(); !why.empty()) { \
    GTEST_SKIP() << why;                                               \
  }

// ---- The arcade ------------------------------------------------------------------
// The level's title between the two level arrows, which a resting pointer
// lights or presses.
constexpr Box kLevelTitle{362, 398, 74, 36};
using e2e::kArrowY;
using e2e::kNextX;
using e2e::kPreviousX;

// From the first menu to the arcade, its level's title faded in.
::testing::AssertionResult OpenArcade(GameSession& game, Shot* arcade) {
  Shot menu;
  if (!e2e::WaitForFirstMenu(game, &menu)) return ::testing::AssertionFailure() << "no menu";
  if (auto opened = e2e::OpenArcade(game, menu, arcade); !opened) return opened;
  if (!e2e::WaitForRest(game, kLevelTitle, 30, arcade)) return ::testing::AssertionFailure() << "no title";
  return ::testing::AssertionSuccess();
}

// One click where the pointer already is (no motion reaches the game), and
// the level title after it has faded in anew.
bool ClickInPlace(GameSession& game, int x, int y, const Shot& before, Shot* after) {
  game.Click(x, y);
  return e2e::WaitForChange(game, before, kLevelTitle, after, 30);
}

// Three clicks on "next" without a move between them step three levels, and
// three on "previous" step back to the first: each click counted once.
TEST(RepeatedClicks, ALevelArrowTakesEveryClickWhileThePointerRestsOnIt) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  ASSERT_TRUE(game.Start());
  Shot levels[4];
  ASSERT_TRUE(OpenArcade(game, &levels[0])) << game.Log();
  game.MovePointer(kNextX, kArrowY);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(ClickInPlace(game, kNextX, kArrowY, levels[i - 1], &levels[i])) << "next, click " << i;
    e2e::KeepShot(levels[i], "repeated-next-" + std::to_string(i));
  }
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 4; ++j)
      EXPECT_FALSE(e2e::Same(levels[i], levels[j], kLevelTitle)) << i << " " << j;

  game.MovePointer(kPreviousX, kArrowY);
  Shot back = levels[3];
  for (int i = 2; i >= 0; --i) {
    Shot shot;
    ASSERT_TRUE(ClickInPlace(game, kPreviousX, kArrowY, back, &shot)) << "previous, to level " << i;
    EXPECT_TRUE(e2e::Same(shot, levels[i], kLevelTitle)) << "previous, to level " << i;
    back = shot;
  }
  EXPECT_EQ(game.MissingAssetReport(), "");
}

// ---- The credits -----------------------------------------------------------------
// The menu's options button; in the options, "credits"; the credits' "ok".
constexpr int kOptionsX = 399, kOptionsY = 422;
constexpr int kCreditsX = 320, kCreditsY = 435, kOkX = 400, kOkY = 455;
// The credits' text box between its two decorations (the 2 x 2 dialog stands
// at 180, 165 of the display).
constexpr Box kCreditsText{230, 232, 340, 164};
// Where the pointer rests while the test looks.
constexpr int kRestX = 8, kRestY = 590;

// The lapis of the dialog button around a point: the panel fully unrolled.
bool ButtonAt(const Shot& shot, int x, int y) {
  return e2e::Count(shot, Box{x - 4, y - 4, 9, 9}, e2e::IsLapis) > 30;
}

TEST(RepeatedClicks, TheCreditsShowTheirTextWithinASecond) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  ASSERT_TRUE(game.Start());
  Shot menu;
  ASSERT_TRUE(e2e::WaitForFirstMenu(game, &menu)) << game.Log();
  game.Click(kOptionsX, kOptionsY);
  game.MovePointer(kRestX, kRestY);
  ASSERT_TRUE(game.WaitUntil([&] { return ButtonAt(game.Capture(), kCreditsX, kCreditsY); }, 20))
      << "no options";
  game.Click(kCreditsX, kCreditsY);
  game.MovePointer(kRestX, kRestY);
  // The panel opens in about half a second and its text scrolls in at once.
  Shot credits;
  ASSERT_TRUE(game.WaitUntil(
      [&] {
        credits = game.Capture();
        return ButtonAt(credits, kOkX, kOkY);
      },
      20))
      << "no credits";
  const bool text = game.WaitUntil(
      [&] {
        credits = game.Capture();
        return e2e::Count(credits, kCreditsText, e2e::IsBrownText) > 100;
      },
      1.0);
  e2e::KeepShot(credits, "credits-opened");
  EXPECT_TRUE(text) << "the credits' box stayed empty";
  EXPECT_EQ(game.MissingAssetReport(), "");
}

}  // namespace
