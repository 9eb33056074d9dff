// The web edition as a player meets it inside a page: pagehost with the
// shipped control, which unpacks the game and runs it inside the page's
// window; real pointer and keys through XTest. The splash ends on a click,
// START GAME lights under the pointer and opens the start dialog, a new game
// reaches level 1 where a shot scores, and Escape opens the game menu while
// the game has the keyboard focus (taken by a click into it), and not while
// the page has taken the focus back. A game over on level 1 leaves the hall
// of fame with no score of 0 and nothing to submit.
#include <cmath>
#include <string>

#include "e2e/ScreenWatch.h"
#include "support/GameSession.h"
// After Xlib's own headers.
#include <X11/keysym.h>

namespace {

using e2e::Box;
using e2e::GameSession;
using e2e::Shot;

// START GAME, the first of the web edition's five menu buttons; the part left
// of the middle, which the pointer's arrow at the middle never covers.
constexpr Box kStartButtonLeft{258, 282, 130, 34};
constexpr int kStartX = 399, kStartY = 298;
using e2e::kAimX, e2e::kAimY, e2e::kGameScore, e2e::kNewGameX, e2e::kNewGameY, e2e::kRulesContinueX,
    e2e::kRulesContinueY, e2e::kRulesTop, e2e::kStartAdventureRow, e2e::kStoryPlayX, e2e::kStoryPlayY,
    e2e::kStoryTop;
// The game menu's panel, 440 x 155 centred on the board.
constexpr Box kGameMenu{180, 243, 440, 155};
// The player's marbles; the hall of fame's title, its list's rows and SUBMIT.
constexpr int kMarbleY = 553;
constexpr Box kHallTitle{0, 0, 800, 120};
constexpr Box kHallList{90, 222, 380, 280};
constexpr Box kSubmitButton{520, 485, 120, 25};

// The standard menu: its six buttons' porphyry bodies and white labels (the
// iris's red ring crosses some of them, never all).
bool StandardMenuShown(const Shot& shot) {
  for (const int top : {260, 307, 354, 401, 448, 495}) {
    const int body = e2e::Count(shot, Box{275, top + 10, 20, 6},
                                [](const e2e::Rgb& c) { return c.r > 90 && c.r > 2 * c.g && c.r > 2 * c.b; });
    if (body <= 80 || e2e::Count(shot, Box{330, top + 12, 140, 18}, e2e::IsBright) <= 15) return false;
  }
  return true;
}

// From the menu's START GAME (at `startY`) through the start dialog, the story
// and the rules into level 1; its picture at rest in `level`.
::testing::AssertionResult NewGameToLevelOne(GameSession& game, const Shot& menu, int startY, Shot* level) {
  Shot shot;
  game.Click(kStartX, startY);
  e2e::ParkPointer(game);
  if (!e2e::WaitForChange(game, menu, kStartAdventureRow, &shot, 30))
    return ::testing::AssertionFailure() << "no start dialog";
  game.Click(kNewGameX, kNewGameY);
  e2e::ParkPointer(game);
  if (!e2e::WaitForHandOver(game, kStoryTop, &shot)) return ::testing::AssertionFailure() << "no story";
  game.Click(kStoryPlayX, kStoryPlayY);
  e2e::ParkPointer(game);
  if (!e2e::WaitForHandOver(game, kRulesTop, &shot)) return ::testing::AssertionFailure() << "no rules";
  game.Click(kRulesContinueX, kRulesContinueY);
  e2e::ParkPointer(game);
  if (!e2e::WaitForGameScreen(game, level)) return ::testing::AssertionFailure() << "no level 1";
  return ::testing::AssertionSuccess();
}

bool GameMenuShown(const Shot& shot) {
  return e2e::Count(shot, kGameMenu, e2e::IsLapis) > 3000;
}

TEST(WebEditionPlay, PointerAndKeysReachTheGameInThePage) {
  GameSession game;
  if (const std::string why = game.Unavailable(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(game.StartInPage(PAGEHOST_PROGRAM, SHIPPED_CONTROL, {"Corvex=yes"}));

  // The first splash, held, fades at once on a click (left alone it holds for
  // two seconds).
  game.MovePointer(5, 5);
  e2e::Look held;
  ASSERT_TRUE(e2e::WaitForHeldSplash(game, nullptr, &held, nullptr, 60)) << game.PageOutput();
  EXPECT_EQ(e2e::ClickSplashAway(game, held), "");

  // START GAME lights under the pointer.
  Shot menu, shot;
  ASSERT_TRUE(e2e::WaitForFirstMenu(game, &menu)) << game.PageOutput();
  game.MovePointer(kStartX, kStartY);
  EXPECT_TRUE(game.WaitUntil([&] { return e2e::Differing(menu, game.Capture(), kStartButtonLeft) > 500; }, 5))
      << "START GAME did not light under the pointer";
  // Its click opens the start dialog; a new game leads into level 1, where a shot scores.
  ASSERT_TRUE(NewGameToLevelOne(game, menu, kStartY, &shot));
  const int zero = e2e::Count(shot, kGameScore, e2e::IsBright);
  bool scored = false;
  for (int attempt = 0; attempt < 3 && !scored; ++attempt) {
    game.MovePointer(kAimX, kAimY);
    game.Pause(400);  // the launcher shows the aiming circle, which arms the shot
    game.Click(kAimX, kAimY);
    scored =
        game.WaitUntil([&] { return e2e::Count(game.Capture(), kGameScore, e2e::IsBright) > zero + 60; }, 15);
  }
  ASSERT_TRUE(scored) << "the shot scored nothing";
  game.Pause(2000);  // the shot comes to rest
  ASSERT_FALSE(GameMenuShown(game.Capture()));

  // The page takes the keyboard back: Escape does not reach the game. A click
  // into the game (on its title) gives it the keyboard again, and Escape opens
  // the game menu.
  game.FocusPage();
  game.PressKey(XK_Escape);
  EXPECT_FALSE(game.WaitUntil([&] { return GameMenuShown(game.Capture()); }, 1.5))
      << "a key reached the game while the page had the focus";
  game.Click(400, 10);
  game.PressKey(XK_Escape);
  EXPECT_TRUE(game.WaitUntil([&] { return GameMenuShown(game.Capture()); }, 5))
      << "Escape opened no game menu";
  e2e::KeepShot(game.Capture(), "web-game-menu");
}

// The page without the first web edition's parameter: the standard menu with
// its hall of fame. Every life lost on level 1 is a game over in the first
// group of ten, which earned nothing: the local table lists no score of 0 and
// offers nothing for submission.
TEST(WebEditionPlay, AGameOverOnTheFirstLevelLeavesNoScoreOfZero) {
  GameSession game;
  if (const std::string why = game.Unavailable(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(game.StartInPage(PAGEHOST_PROGRAM, SHIPPED_CONTROL, {"AnonymousScores=0"}));
  Shot menu, shot;
  ASSERT_TRUE(e2e::WaitForFirstMenu(game, &menu)) << game.PageOutput();
  ASSERT_TRUE(NewGameToLevelOne(game, menu, e2e::kMenuStartY, &shot));
  // Each marble chosen and shot straight down, off the board, level after
  // level, until the last life is lost and the menu is back.
  bool back = false;
  for (int round = 0; round < 8 && !back; ++round) {
    for (int i = 0; i < 8 && !back; ++i) {
      const int x = 160 + i * 684 / 10;
      game.Click(x, kMarbleY);
      game.Pause(150);
      game.MovePointer(x, 597);
      game.Pause(200);  // the aiming circle arms the shot
      game.Click(x, 597);
      e2e::ParkPointer(game);
      game.Pause(500);
      back = StandardMenuShown(game.Capture());
    }
    back = back || game.WaitUntil([&] { return StandardMenuShown(game.Capture()); }, 8);
  }
  ASSERT_TRUE(back) << "the lives were never all lost";
  ASSERT_TRUE(e2e::WaitForRest(game, e2e::kMenuTop, 30, &menu));

  game.Click(e2e::kMenuX, e2e::kMenuHallOfFameY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForHandOver(game, kHallTitle, &shot)) << "no hall of fame";
  ASSERT_TRUE(e2e::WaitForRest(game, kHallList, 30, &shot));
  e2e::KeepShot(shot, "web-hall-after-game-over");
  EXPECT_LT(e2e::Count(shot, kHallList, e2e::IsBrownText), 5) << "a score of 0 is listed";
  EXPECT_LT(e2e::Count(shot, kSubmitButton, e2e::IsLapis), 50) << "a score of 0 is offered for submission";
}

}  // namespace
