// The play-through of the arcade, the rules pages and the more-info screen:
// on a fresh profile the arcade's first level is locked and "previous" leads
// round to the last one; with cheats on, the arcade's word opens every level
// and play starts the chosen one in single mode; Enter turns the rules page
// and Escape closes it; the more-info pictures take turns and wrap round.
#include <string>

#include "e2e/ScreenWatch.h"
#include "game/frontend/screens/ArcadeScreen.h"
#include "support/GameSession.h"
// After Xlib's own headers.
#include <X11/keysym.h>

namespace {

using e2e::Box;
using e2e::GameSession;
using e2e::Shot;
using e2e::kArcadeButtons;
using e2e::kArrowY;
using e2e::kNextX;
using e2e::kPreviousX;

#define SKIP_WITHOUT_DISPLAY(session)                                  \
  if (const std::string why = (session).Unavailable(); !why.empty()) { \
    GTEST_SKIP() << why;                                               \
  }

// ---- The arcade ------------------------------------------------------------------
// The level's title and the player's best there, with the level arrows.
constexpr Box kArcadeTitle{200, 398, 400, 80};
// The board of the preview, inside its frame.
constexpr Box kPreviewBoard{290, 160, 210, 200};
// The second line of the lock's text ("Unlock in Adventure mode"), white.
constexpr Box kLockText{250, 268, 300, 32};
constexpr int kPlayX = 687, kBackX = 117, kSwitchModeX = 405, kArcadeButtonY = 573;

// ---- The game screen -------------------------------------------------------------
// The level-complete dialog's button row: the left button of two, and the one
// centred button of the arcade.
constexpr Box kDialogButtons{250, 420, 300, 40};
constexpr Box kLeftOfTwo{255, 425, 60, 30};
constexpr Box kCentred{345, 425, 110, 30};

// ---- The rules and more-info screens ------------------------------------------------
constexpr Box kRulesTop{250, 0, 450, 170};
constexpr Box kRulesMoreButton{161, 554, 140, 40};
constexpr Box kMoreInfoLogo{0, 0, 800, 150};
constexpr Box kMoreInfoPicture{20, 165, 310, 230};
constexpr int kMoreInfoCloseX = 520, kMoreInfoCloseY = 553;

bool Locked(const Shot& shot) {
  return e2e::Count(shot, kLockText, e2e::IsWhite) > 150;
}

// From the menu to the arcade in single mode, its preview and texts faded in.
::testing::AssertionResult OpenArcadeAtRest(GameSession& game, const Shot& menu, Shot* arcade) {
  if (auto opened = e2e::OpenArcade(game, menu, arcade); !opened) return opened;
  if (!e2e::WaitForRest(game, kArcadeTitle, 30, arcade)) return ::testing::AssertionFailure() << "no title";
  return ::testing::AssertionSuccess();
}

// Presses a level arrow `times` times and waits until the new level's title
// has faded in.
bool StepLevel(GameSession& game, int arrowX, int times, const Shot& before, Shot* after) {
  for (int i = 0; i < times; ++i) e2e::Press(game, arrowX, kArrowY);
  // The game takes a click's place from where the pointer is when it handles
  // the click: the pointer stays on the arrow until the game has run long
  // enough to handle every press, however late a loaded machine lets it.
  game.Pause(300);
  e2e::ParkPointer(game);
  return e2e::WaitForChange(game, before, kArcadeTitle, after, 30);
}

// Plays the chosen level from the arcade and wins it at once with the play
// field's cheat word; the level-complete dialog's default button leads back
// to the arcade. `header` shows the game's level name.
::testing::AssertionResult PlayAndWin(GameSession& game, Shot* header) {
  game.Click(kPlayX, kArcadeButtonY);
  e2e::ParkPointer(game);
  if (!e2e::WaitForGameScreen(game, header)) return ::testing::AssertionFailure() << "no game";
  e2e::Type(game, "zqx");
  Shot dialog;
  const bool shown = game.WaitUntil(
      [&] {
        const Shot shot = game.Capture();
        return e2e::Count(shot, kCentred, e2e::IsLapis) > 1000 ||
               e2e::Count(shot, kLeftOfTwo, e2e::IsLapis) > 500;
      },
      30);
  if (!shown || !e2e::WaitForRest(game, kDialogButtons, 30, &dialog))
    return ::testing::AssertionFailure() << "no level-complete dialog";
  e2e::KeepShot(dialog, "level-complete");
  // Outside the adventure the dialog has one button, in the middle.
  if (e2e::Count(dialog, kLeftOfTwo, e2e::IsLapis) > 50)
    return ::testing::AssertionFailure() << "the adventure's two buttons";
  e2e::Key(game, XK_Return);
  Shot arcade;
  if (!e2e::WaitForHandOver(game, kArcadeButtons, &arcade))
    return ::testing::AssertionFailure() << "not back to the arcade";
  return ::testing::AssertionSuccess();
}

TEST(ArcadeAndRules, AFreshProfileFindsTheFirstLevelLockedAndPreviousLeadsToTheLast) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  ASSERT_TRUE(game.Start());
  Shot menu, level0;
  ASSERT_TRUE(e2e::WaitForFirstMenu(game, &menu)) << game.Log();
  ASSERT_TRUE(OpenArcadeAtRest(game, menu, &level0)) << game.Log();
  e2e::KeepShot(level0, "arcade-level0");
  EXPECT_TRUE(Locked(level0));

  // Without cheats the arcade's word is only letters, and play is disabled.
  e2e::Type(game, kArcadeCheatWord);
  game.Click(kPlayX, kArcadeButtonY);
  e2e::ParkPointer(game);
  EXPECT_FALSE(game.WaitUntil([&] { return e2e::IrisShut(game.Capture()) || !Locked(game.Capture()); }, 4));

  Shot level8, again;
  ASSERT_TRUE(StepLevel(game, kPreviousX, 1, level0, &level8)) << "previous changed nothing";
  e2e::KeepShot(level8, "arcade-previous");
  EXPECT_TRUE(Locked(level8));
  // The level before the first is the one eight steps after it, and the one
  // after it is the first again.
  ASSERT_TRUE(StepLevel(game, kNextX, 1, level8, &again));
  EXPECT_TRUE(e2e::Same(again, level0, kArcadeTitle));
  ASSERT_TRUE(StepLevel(game, kNextX, 8, level0, &again));
  e2e::KeepShot(again, "arcade-eight-on");
  EXPECT_TRUE(e2e::Same(again, level8, kArcadeTitle));
  EXPECT_EQ(game.MissingAssetReport(), "");
}

TEST(ArcadeAndRules, TheCheatWordOpensEveryLevelAndPlayStartsTheChosenOneInSingleMode) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  GameSession::Options options;
  options.args = {"-cheat"};
  ASSERT_TRUE(game.Start(options));
  Shot menu, level0;
  ASSERT_TRUE(e2e::WaitForFirstMenu(game, &menu)) << game.Log();
  ASSERT_TRUE(OpenArcadeAtRest(game, menu, &level0)) << game.Log();
  ASSERT_TRUE(Locked(level0));
  const double lockedBrightness = e2e::MeanBrightness(level0, kPreviewBoard);

  e2e::Type(game, kArcadeCheatWord);
  Shot open0;
  ASSERT_TRUE(game.WaitUntil([&] { return !Locked(game.Capture()); }, 20)) << "the word opened nothing";
  ASSERT_TRUE(e2e::WaitForRest(game, kArcadeTitle, 30, &open0));
  e2e::KeepShot(open0, "arcade-opened");
  // The dark veil over the locked board is gone.
  EXPECT_GT(e2e::MeanBrightness(open0, kPreviewBoard), lockedBrightness * 1.3);

  // The last level and the challenge are open too.
  Shot level8, challenge, single;
  ASSERT_TRUE(StepLevel(game, kPreviousX, 1, open0, &level8));
  EXPECT_FALSE(Locked(level8));
  game.Click(kSwitchModeX, kArcadeButtonY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForHandOver(game, kArcadeButtons, &challenge));
  ASSERT_TRUE(e2e::WaitForRest(game, kArcadeTitle, 30, &challenge));
  e2e::KeepShot(challenge, "arcade-challenge");
  EXPECT_FALSE(Locked(challenge));
  EXPECT_FALSE(e2e::Same(challenge, level8, kArcadeTitle));  // no arrows, another title
  game.Click(kSwitchModeX, kArcadeButtonY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForHandOver(game, kArcadeButtons, &single));
  ASSERT_TRUE(e2e::WaitForSame(game, level8, kArcadeTitle, 30)) << "single mode lost its level";

  // Play the first level and the fourth: each game shows its own level, and
  // winning it leads back to the arcade in single mode at the same level.
  Shot level3, header0, header3;
  ASSERT_TRUE(StepLevel(game, kNextX, 1, level8, &single));
  ASSERT_TRUE(e2e::Same(single, open0, kArcadeTitle));
  ASSERT_TRUE(PlayAndWin(game, &header0)) << game.Log();
  ASSERT_TRUE(e2e::WaitForSame(game, open0, kArcadeTitle, 30)) << "not back at the first level";
  ASSERT_TRUE(StepLevel(game, kNextX, 3, open0, &level3));
  ASSERT_TRUE(PlayAndWin(game, &header3)) << game.Log();
  ASSERT_TRUE(e2e::WaitForSame(game, level3, kArcadeTitle, 30)) << "not back at the fourth level";
  EXPECT_GT(e2e::Differing(header0, header3, e2e::kGameHeader, e2e::IsHeaderGold), 50);
  EXPECT_EQ(game.MissingAssetReport(), "");
}

TEST(ArcadeAndRules, EnterTurnsTheRulesPageAndEscapeClosesIt) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  ASSERT_TRUE(game.Start());
  Shot menu, page1, page2, again, back;
  ASSERT_TRUE(e2e::WaitForFirstMenu(game, &menu)) << game.Log();
  game.Click(e2e::kMenuX, e2e::kMenuHowToPlayY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForHandOver(game, kRulesTop, &page1)) << "no rules page";
  e2e::KeepShot(page1, "rules-page1");

  e2e::Key(game, XK_Return);
  ASSERT_TRUE(e2e::WaitForHandOver(game, kRulesTop, &page2)) << "Enter turned no page";
  e2e::KeepShot(page2, "rules-page2");
  EXPECT_FALSE(e2e::Same(page2, page1, kRulesTop));
  EXPECT_FALSE(e2e::Same(page2, page1, kRulesMoreButton));  // "more" reads "back"

  e2e::Key(game, XK_Return);
  ASSERT_TRUE(e2e::WaitForHandOver(game, kRulesTop, &again));
  EXPECT_TRUE(e2e::Same(again, page1, kRulesTop));
  EXPECT_TRUE(e2e::Same(again, page1, kRulesMoreButton));

  e2e::Key(game, XK_Escape);
  ASSERT_TRUE(e2e::WaitForHandOver(game, e2e::kMenuTop, &back)) << "Escape closed nothing";
  EXPECT_TRUE(e2e::Same(back, menu, e2e::kMenuTop));
  EXPECT_EQ(game.MissingAssetReport(), "");
}

TEST(ArcadeAndRules, MoreInfoShowsItsFourPicturesInTurnAndCloses) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  ASSERT_TRUE(game.Start());
  Shot menu, screen, back;
  ASSERT_TRUE(e2e::WaitForFirstMenu(game, &menu)) << game.Log();
  game.Click(e2e::kMenuX, e2e::kMenuMoreInfoY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForHandOver(game, kMoreInfoLogo, &screen)) << "no more-info screen";

  // Each picture holds for three seconds between cross-fades: five pictures
  // at rest in a row are four different ones and the first again.
  Shot pictures[5];
  ASSERT_TRUE(e2e::WaitForRest(game, kMoreInfoPicture, 30, &pictures[0]));
  for (int i = 1; i < 5; ++i) {
    ASSERT_TRUE(e2e::WaitForChange(game, pictures[i - 1], kMoreInfoPicture, &pictures[i], 30)) << i;
    e2e::KeepShot(pictures[i], "more-info-" + std::to_string(i));
  }
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      EXPECT_FALSE(e2e::Same(pictures[i], pictures[j], kMoreInfoPicture)) << i << j;
  EXPECT_TRUE(e2e::Same(pictures[4], pictures[0], kMoreInfoPicture));

  game.Click(kMoreInfoCloseX, kMoreInfoCloseY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForHandOver(game, e2e::kMenuTop, &back)) << "close left nothing";
  EXPECT_TRUE(e2e::Same(back, menu, e2e::kMenuTop));
  EXPECT_EQ(game.MissingAssetReport(), "");
}

}  // namespace
