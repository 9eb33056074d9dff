// The play-through of a player's second run, without a profile: level 1 of
// the adventure won, the last life lost on level 2 (a game over in the first
// group of ten), then the hall of fame, which lists the first run's score and
// nothing else and offers nothing to submit; CONTINUE restarts the group with
// a score of 0, and so does a new game confirmed from the start dialog.
#include <string>

#include "e2e/ScreenWatch.h"
#include "support/GameSession.h"
// After Xlib's own headers.
#include <X11/keysym.h>

namespace {

using e2e::Box;
using e2e::GameSession;
using e2e::Shot;

// Dialogs two tiles wide stand at x 180; their buttons are 140 x 40.
// The start dialog's two top buttons, the new-game warning's YES, the
// level-complete dialog's CONTINUE, and the game menu's QUIT.
constexpr int kContinueX = 475, kContinueY = 245;
constexpr int kYesX = 320, kYesY = 363;
constexpr Box kYesButton{255, 348, 130, 30};
constexpr int kLevelContinueX = 475, kLevelContinueY = 440;
constexpr Box kLevelButtons{250, 420, 300, 40};
constexpr int kGameMenuQuitX = 475, kGameMenuQuitY = 363;

// The player's marbles along the foot of the board.
constexpr int kMarbleY = 553;
int MarbleX(int i) {
  return 160 + i * 684 / 10;
}

// The hall of fame's title, list, rows and SUBMIT; its BACK.
constexpr Box kHallTitle{0, 0, 800, 120};
constexpr Box kList{90, 222, 380, 280};
constexpr Box kRows[2] = {{100, 229, 320, 26}, {100, 256, 320, 26}};
constexpr Box kSubmitButton{520, 485, 120, 25};
constexpr int kBackX = 231, kBackY = 576;

bool ClickToScreen(GameSession& game, int x, int y, const Box& box, Shot* out) {
  game.Click(x, y);
  e2e::ParkPointer(game);
  return e2e::WaitForHandOver(game, box, out);
}

// Pixels of the HUD's score number that are bright in one capture and not in
// the other.
int ScoreDifference(const Shot& a, const Shot& b) {
  return e2e::Differing(a, b, e2e::kGameScore, e2e::IsBright);
}

// From the story page's PLAY through the rules page (shown until a level is
// completed) into the first level of the adventure.
::testing::AssertionResult PlayFromTheStory(GameSession& game, Shot* playing) {
  Shot shot;
  if (!ClickToScreen(game, e2e::kStoryPlayX, e2e::kStoryPlayY, e2e::kRulesTop, &shot))
    return ::testing::AssertionFailure() << "no rules page";
  game.Click(e2e::kRulesContinueX, e2e::kRulesContinueY);
  e2e::ParkPointer(game);
  if (!e2e::WaitForGameScreen(game, playing)) return ::testing::AssertionFailure() << "no game";
  return ::testing::AssertionSuccess();
}

// Shoots until the score grows from 0 (a shot that the game did not take,
// its pointer not yet the aiming circle, is tried again).
bool ScoreAShot(GameSession& game, const Shot& playing) {
  const int zero = e2e::Count(playing, e2e::kGameScore, e2e::IsBright);
  for (int attempt = 0; attempt < 3; ++attempt) {
    game.MovePointer(e2e::kAimX, e2e::kAimY);
    game.Pause(400);
    game.Click(e2e::kAimX, e2e::kAimY);
    if (game.WaitUntil([&] { return e2e::Count(game.Capture(), e2e::kGameScore, e2e::IsBright) > zero + 60; },
                       15))
      return true;
  }
  e2e::KeepShot(game.Capture(), "second-run-no-score");
  return false;
}

// Every marble shot straight down, off the board, until the board gives way
// to the next screen (a loaded machine can drop a selection, so the marbles
// still there are shot again).
::testing::AssertionResult LoseTheLevel(GameSession& game) {
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 10; ++i) {
      e2e::Press(game, MarbleX(i), kMarbleY);
      game.Pause(150);
      game.MovePointer(MarbleX(i), 597);
      game.Pause(200);  // the launcher shows the aiming circle, which arms the shot
      game.Click(MarbleX(i), 597);
      game.Pause(300);
    }
    e2e::ParkPointer(game);
    if (game.WaitUntil([&] { return e2e::IrisShut(game.Capture()); }, 20))
      return ::testing::AssertionSuccess();
  }
  e2e::KeepShot(game.Capture(), "second-run-not-lost");
  return ::testing::AssertionFailure() << "the level was not lost";
}

// The menu back after the iris: its top as at the start.
bool WaitForMenu(GameSession& game, const Shot& menu) {
  return game.WaitUntil([&] { return !e2e::IrisShut(game.Capture()); }, 60) &&
         e2e::WaitForSame(game, menu, e2e::kMenuTop, 60);
}

TEST(SecondRun, AGameOverAndANewGameStartAtZeroAndTheHallOfFameListsNoZero) {
  GameSession game;
  if (const std::string why = game.Unavailable(); !why.empty()) GTEST_SKIP() << why;
  GameSession::Options options;
  options.args = {"-cheat"};
  options.preferences = {{"lives", 0}};  // the next level lost is the last life
  ASSERT_TRUE(game.Start(options));
  Shot menu, shot;
  ASSERT_TRUE(e2e::WaitForFirstMenu(game, &menu)) << game.Log();

  // The first run: NEW GAME, level 1 at 0, a shot that scores and the level
  // won with the cheat word; CONTINUE leads to level 2, which carries the score.
  game.Click(e2e::kMenuX, e2e::kMenuStartY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForChange(game, menu, e2e::kStartAdventureRow, &shot, 30)) << "no start dialog";
  ASSERT_TRUE(ClickToScreen(game, e2e::kNewGameX, e2e::kNewGameY, e2e::kStoryTop, &shot)) << "no story";
  Shot zero;
  ASSERT_TRUE(PlayFromTheStory(game, &zero));
  e2e::KeepShot(zero, "second-run-first-level");
  ASSERT_TRUE(ScoreAShot(game, zero)) << "no shot scored";
  e2e::Type(game, "zqx");
  ASSERT_TRUE(e2e::WaitForRest(game, kLevelButtons, 30, &shot) &&
              e2e::Count(shot, kLevelButtons, e2e::IsLapis) > 500)
      << "no level-complete dialog";
  game.Click(kLevelContinueX, kLevelContinueY);
  e2e::ParkPointer(game);
  Shot carried;
  ASSERT_TRUE(e2e::WaitForGameScreen(game, &carried)) << "no second level";
  e2e::KeepShot(carried, "second-run-second-level");
  const int scoreShown = ScoreDifference(carried, zero);
  ASSERT_GT(scoreShown, 40) << "the second level does not show the first level's score";

  // The last life lost: a game over, back to the menu.
  ASSERT_TRUE(LoseTheLevel(game));
  ASSERT_TRUE(WaitForMenu(game, menu)) << "no menu after the game over";

  // The hall of fame: the first run's row alone, and nothing to submit.
  ASSERT_TRUE(ClickToScreen(game, e2e::kMenuX, e2e::kMenuHallOfFameY, kHallTitle, &shot))
      << "no hall of fame";
  ASSERT_TRUE(e2e::WaitForRest(game, kList, 30, &shot));
  e2e::KeepShot(shot, "second-run-hall-of-fame");
  EXPECT_GT(e2e::Count(shot, kRows[0], e2e::IsBrownText), 30) << "the first run's score is not listed";
  EXPECT_LT(e2e::Count(shot, kRows[1], e2e::IsBrownText), 5) << "a second row (a score of 0) is listed";
  EXPECT_LT(e2e::Count(shot, kSubmitButton, e2e::IsLapis), 50)
      << "a score is offered for submission, where the new run has none";
  ASSERT_TRUE(ClickToScreen(game, kBackX, kBackY, e2e::kMenuTop, &shot)) << "no menu";

  // CONTINUE: the group starts again, at 0.
  game.Click(e2e::kMenuX, e2e::kMenuStartY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForChange(game, menu, e2e::kStartAdventureRow, &shot, 30)) << "no start dialog";
  game.Click(kContinueX, kContinueY);
  e2e::ParkPointer(game);
  Shot restarted;
  ASSERT_TRUE(e2e::WaitForGameScreen(game, &restarted)) << "no game after CONTINUE";
  e2e::KeepShot(restarted, "second-run-continued");
  EXPECT_LT(ScoreDifference(restarted, zero) * 4, scoreShown) << "the group did not start again at 0";

  // QUIT from the game menu, then NEW GAME and YES: a new adventure, at 0.
  e2e::Key(game, XK_Escape);
  game.Pause(1500);  // the menu unrolls
  ASSERT_TRUE(ClickToScreen(game, kGameMenuQuitX, kGameMenuQuitY, e2e::kMenuTop, &shot)) << "no menu";
  game.Click(e2e::kMenuX, e2e::kMenuStartY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForChange(game, menu, e2e::kStartAdventureRow, &shot, 30)) << "no start dialog";
  e2e::Press(game, e2e::kNewGameX, e2e::kNewGameY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(
      game.WaitUntil([&] { return e2e::Count(game.Capture(), kYesButton, e2e::IsLapis) > 500; }, 30) &&
      e2e::WaitForRest(game, kYesButton, 30, &shot))
      << "no new-game warning";
  e2e::KeepShot(shot, "second-run-warning");
  ASSERT_TRUE(ClickToScreen(game, kYesX, kYesY, e2e::kStoryTop, &shot)) << "no story";
  Shot renewed;
  ASSERT_TRUE(PlayFromTheStory(game, &renewed));
  e2e::KeepShot(renewed, "second-run-new-game");
  EXPECT_LT(ScoreDifference(renewed, zero) * 4, scoreShown) << "the new adventure did not start at 0";
  EXPECT_EQ(game.MissingAssetReport(), "");
}

}  // namespace
