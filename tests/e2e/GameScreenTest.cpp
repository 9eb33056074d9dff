// The play-through in the game: from the story page through the rules pages
// into level 1 of the adventure with its HUD and start hint, the power bar
// dragged and the wheel turned, a shot that scores, help from the game menu
// and back to the same board, the pause, a level won with the cheat word and
// its six result lines counting in, on to level 2; a level lost marble by
// marble, shown as "try again" and replayed with a life fewer; and the
// challenge level, where the computer takes its turn with the menu button
// disabled. The last two start as a player who has completed a level before,
// whom the story page sends straight into the game.
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "support/GameSession.h"

namespace {

using e2e::GameSession;
using e2e::Rgb;
using e2e::Shot;

#define SKIP_WITHOUT_DISPLAY(session)                                  \
  if (const std::string why = (session).Unavailable(); !why.empty()) { \
    GTEST_SKIP() << why;                                               \
  }

struct Area {
  int left, top, right, bottom;  // right and bottom excluded
};

// Places of the game screen, in its 800 x 600 pixels.
constexpr Area kScore{0, 0, 150, 24};
constexpr Area kTitle{200, 0, 600, 24};
constexpr Area kLives{680, 0, 800, 24};
constexpr Area kPowerBar{38, 396, 88, 531};
constexpr Area kStartHint{150, 440, 650, 500};
constexpr Area kPanelText{330, 285, 470, 315};     // the text on the papyrus panel
constexpr Area kThinkingBar{260, 250, 540, 300};   // the computer's thinking bar
constexpr Area kMenuButton{689, 558, 795, 598};    // its label pales while disabled
constexpr Area kMasterBalls{130, 40, 670, 110};    // the computer's row in the challenge
constexpr Area kResultLabels{275, 212, 415, 396};  // the level-complete dialog's labels
constexpr Area kFirstResult{435, 212, 505, 238};   // its score value
constexpr Area kLastResult{435, 372, 505, 396};    // its total value
// All but the two bottom rows and right columns, which the board picture leaves uncovered: the
// light rays add up there frame by frame even while the board stands still.
constexpr Area kWhole{0, 0, 798, 598};
constexpr int kBonusSlotX = 722, kBonusSlotY = 420;  // a dark slot of the bonus panel
// The player's marbles of a normal level, and the power bar's foot.
constexpr int kMarbleY = 553;
int MarbleX(int i) {
  return 160 + i * 684 / 10;
}
constexpr int kBarX = 63, kBarFoot = 525, kAboveBar = 380;
// The help button of the game menu, fully open: its art makes a 440 x 155
// panel centred at (400, 320), the button 140 x 40 at (225, 50) on it.
constexpr int kHelpX = 180 + 225 + 70, kHelpY = 243 + 50 + 20;
// Where the pointer waits while areas are compared: over the board, away from them.
constexpr int kParkX = 600, kParkY = 130;

template <typename F>
int Count(const Shot& shot, const Area& a, F match) {
  int n = 0;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x) n += match(shot.At(x, y));
  return n;
}
int Differences(const Shot& a, const Shot& b, const Area& area) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const Rgb p = a.At(x, y), q = b.At(x, y);
      n += p.r != q.r || p.g != q.g || p.b != q.b;
    }
  return n;
}
bool Gold(const Rgb& c) {
  return c.r > 200 && c.g > 140 && c.b < 100;
}  // the HUD's title
bool Pale(const Rgb& c) {
  return c.r > 215 && c.g > 215 && c.b > 215;
}  // the HUD's texts
bool HintRed(const Rgb& c) {
  return c.r > 140 && c.g < 110 && c.b < 70;
}  // a hint's text
bool Brown(const Rgb& c) {
  return c.r < 150 && c.g < 100 && c.b < 60 && c.r > c.g;
}  // brown text on parchment
bool Blue(const Rgb& c) {
  return c.b > c.r + 40 && c.b > 100;
}

// The dark bonus panel and the HUD's gold title and pale lives.
bool GameScreenShown(const Shot& shot) {
  const Rgb slot = shot.At(kBonusSlotX, kBonusSlotY);
  return shot.width == 800 && slot.r < 60 && slot.g < 60 && slot.b < 60 && Count(shot, kTitle, Gold) > 200 &&
         Count(shot, kLives, Pale) > 20;
}
// The rules pages' pale marble frame down the screen's left edge, where the
// game screen has its dark wall, and no HUD title: the iris between the two
// screens is pale at the edges too, but the game screen's gold title shows
// through it.
bool RulesPageShown(const Shot& shot) {
  const Area edge{0, 30, 8, 590};
  const auto pale = [](const Rgb& c) { return std::min({c.r, c.g, c.b}) > 150; };
  return shot.width == 800 &&
         Count(shot, edge, pale) > (edge.right - edge.left) * (edge.bottom - edge.top) * 3 / 4 &&
         Count(shot, kTitle, Gold) < 50;
}
// Relative luminance of a pixel, 0 black to 1 white.
double Luminance(const Rgb& c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
// The contrast of an area's ink (its darkest hundredth) against its ground
// (the brighter half), and the share of its pixels that are pale.
double InkContrast(const Shot& shot, const Area& a, double* pale) {
  std::vector<double> l;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x) l.push_back(Luminance(shot.At(x, y)));
  std::sort(l.begin(), l.end());
  *pale = double(l.end() - std::upper_bound(l.begin(), l.end(), 0.55)) / double(l.size());
  return (l[l.size() * 6 / 10] + 0.05) / (l[l.size() / 100] + 0.05);
}
// "Pause", "try again": the papyrus over the middle of the board (most of the
// area changed from the board as it was), its dark letters reading at more
// than 4.5:1 against the pale sheet.
bool PanelShown(const Shot& shot, const Shot& board) {
  const int area = (kPanelText.right - kPanelText.left) * (kPanelText.bottom - kPanelText.top);
  double pale = 0;
  const double contrast = InkContrast(shot, kPanelText, &pale);
  return Differences(shot, board, kPanelText) > area / 2 && pale > 0.3 && contrast > 4.5;
}
bool Thinking(const Shot& shot) {
  return Count(shot, kThinkingBar, Blue) > 800;
}

// The board's light rays are added over everything, the HUD included, and
// move all the time: the checks below count pixels of a kind (gold letters,
// pale letters, brown ink on papyrus) with margins, and retry, rather than
// compare pictures of the board taken apart in time.

// Pixels of the area that are of the kind in one picture and not in the other.
template <typename F>
int MaskDifferences(const Shot& a, const Shot& b, const Area& area, F match) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) n += match(a.At(x, y)) != match(b.At(x, y));
  return n;
}

// Waits for the game screen to go (the iris closes over it) and for a game
// screen to come, open (its HUD shown again after the iris has opened).
::testing::AssertionResult NextGameScreen(GameSession& game) {
  if (!game.WaitUntil([&] { return !GameScreenShown(game.Capture()); }, 20))
    return ::testing::AssertionFailure() << "the game screen stays";
  if (!game.WaitUntil([&] { return GameScreenShown(game.Capture()); }, 30))
    return ::testing::AssertionFailure() << "no next game screen";
  game.Pause(1200);
  if (!game.WaitUntil([&] { return GameScreenShown(game.Capture()); }, 10))
    return ::testing::AssertionFailure() << "the next game screen does not open";
  return ::testing::AssertionSuccess();
}

// Presses Enter on the menu, the start dialog and the story page until the
// game screen is up, and waits for its iris to open.
::testing::AssertionResult EnterTheGame(GameSession& game) {
  game.MovePointer(400, 300);  // the keys go to the window under the pointer
  const bool shown = game.WaitUntil(
      [&] {
        game.PressKey(XK_Return);
        game.Pause(700);
        return GameScreenShown(game.Capture());
      },
      90);
  if (!shown) return ::testing::AssertionFailure() << "no game screen\n" << game.Log();
  game.MovePointer(kParkX, kParkY);
  game.Pause(1200);
  if (!game.WaitUntil([&] { return GameScreenShown(game.Capture()); }, 10))
    return ::testing::AssertionFailure() << "the game screen does not open";
  return ::testing::AssertionSuccess();
}

int PaleLetters(const Shot& shot, const Area& area) {
  return Count(shot, area, Pale);
}

// Aims at a point and shoots there with the power set.
void ShootAt(GameSession& game, int x, int y) {
  game.MovePointer(x, y);
  game.Pause(200);  // the launcher shows the aiming circle, which arms the shot
  game.Click(x, y);
  game.MovePointer(kParkX, kParkY);
}

TEST(PlayThrough, FromTheStoryLevelOneScoresGoesToHelpAndBackPausesAndIsWon) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  GameSession::Options options;
  options.args = {"-cheat"};
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(EnterTheGame(game));

  // Level 1 of the first place: its title in gold, lives and score, the start hint.
  Shot start;
  EXPECT_TRUE(game.WaitUntil(
      [&] {
        start = game.Capture();
        return Count(start, kTitle, Gold) > 200 && PaleLetters(start, kLives) > 20 &&
               PaleLetters(start, kScore) > 20 && Count(start, kStartHint, HintRed) > 200;
      },
      10))
      << "no title, lives, score or start hint";

  // A drag on the power bar: from its foot (nearly no power) to its top.
  game.Press(kBarX, kBarFoot);
  game.Pause(200);
  const Shot low = game.Capture();
  game.MovePointer(kBarX, 460);
  game.MovePointer(kBarX, kAboveBar);
  game.Pause(200);
  const Shot full = game.Capture();
  game.Release();
  EXPECT_GT(Differences(low, full, kPowerBar), 500);

  // Straight up from the chosen marble into the balls: the score changes.
  ShootAt(game, 365, 200);
  EXPECT_TRUE(game.WaitUntil([&] { return MaskDifferences(game.Capture(), start, kScore, Pale) > 20; }, 20))
      << "the shot scored nothing";

  // The wheel moves the power.
  const Shot beforeWheel = game.Capture();
  for (int i = 0; i < 4; ++i) game.Wheel(false);
  game.Pause(300);
  EXPECT_GT(Differences(beforeWheel, game.Capture(), kPowerBar), 200);

  // Help from the game menu (Escape opens it) and back (Escape closes the
  // rules pages): the same board, with the score of the shot.
  game.Pause(2000);  // the shot comes to rest
  const Shot beforeHelp = game.Capture();
  game.MovePointer(400, 300);
  game.PressKey(XK_Escape);
  game.Pause(1500);  // the menu unrolls
  game.Click(kHelpX, kHelpY);
  game.MovePointer(kParkX, kParkY);
  ASSERT_TRUE(game.WaitUntil([&] { return !GameScreenShown(game.Capture()); }, 10)) << "no help pages";
  bool escaped = false;
  testsupport::GameTime sinceEscape = game.Time();
  ASSERT_TRUE(game.WaitUntil(
      [&] {
        game.Pause(1500);
        const Shot now = game.Capture();
        if (GameScreenShown(now)) return true;
        // Only on a page at rest, and again only when the page stayed: an Escape
        // that reached the game screen as it came back would open its menu there.
        if (RulesPageShown(now) && (!escaped || sinceEscape.Elapsed() > 8)) {
          game.PressKey(XK_Escape);
          escaped = true;
          sinceEscape.Restart();
        }
        return false;
      },
      40))
      << "no way back from the help pages";
  game.Pause(1200);
  EXPECT_TRUE(game.WaitUntil(
      [&] {
        const Shot now = game.Capture();
        return GameScreenShown(now) && MaskDifferences(now, beforeHelp, kScore, Pale) < 5;
      },
      10))
      << "a different board after the help pages";

  // P pauses: the papyrus panel, and the board stands still; P again resumes.
  const Shot running = game.Capture();
  game.PressKey(XK_p);
  ASSERT_TRUE(game.WaitUntil([&] { return PanelShown(game.Capture(), running); }, 5))
      << "no pause panel: " << [&] {
           double pale = 0;
           const double contrast = InkContrast(game.Capture(), kPanelText, &pale);
           return std::to_string(contrast) + " contrast, " + std::to_string(pale) + " pale";
         }();
  const Shot paused = game.Capture();
  game.Pause(500);
  EXPECT_EQ(Differences(paused, game.Capture(), kWhole), 0) << "the board moved while paused";
  game.PressKey(XK_p);
  // The board shows again where the panel was (the board may hold dark text on
  // pale stone there too, so the panel's absence is told by the change).
  const int panelArea = (kPanelText.right - kPanelText.left) * (kPanelText.bottom - kPanelText.top);
  EXPECT_TRUE(
      game.WaitUntil([&] { return Differences(game.Capture(), paused, kPanelText) > panelArea / 2; }, 5))
      << "the pause did not end";

  // The winning word: the level-complete dialog counts its six lines in, the
  // first value shown as text well before the total.
  const int boardInk = Count(game.Capture(), kResultLabels, Brown);
  for (const unsigned long key : {XK_z, XK_q, XK_x}) game.PressKey(key);
  ASSERT_TRUE(
      game.WaitUntil([&] { return Count(game.Capture(), kResultLabels, Brown) > boardInk + 300; }, 10))
      << "no level-complete dialog";
  const testsupport::GameTime opened = game.Time();
  double firstLacking = 0, lastLacking = 0;  // seconds after opening when each value last had no text
  Shot counted;
  game.WaitUntil(
      [&] {
        counted = game.Capture();
        const double t = opened.Elapsed();
        if (Count(counted, kFirstResult, Brown) <= 30) firstLacking = t;
        if (Count(counted, kLastResult, Brown) <= 30) lastLacking = t;
        return t > 6;
      },
      10);
  EXPECT_GT(Count(counted, kLastResult, Brown), 30) << "no total";
  EXPECT_GT(lastLacking - firstLacking, 0.7) << "the lines came in at once";

  // Continue (Enter) leads to level 2: its title differs from level 1's in a number.
  const Shot levelOne = game.Capture();
  game.MovePointer(400, 300);
  game.PressKey(XK_Return);
  game.MovePointer(kParkX, kParkY);
  ASSERT_TRUE(NextGameScreen(game));
  EXPECT_TRUE(
      game.WaitUntil([&] { return MaskDifferences(game.Capture(), levelOne, kTitle, Gold) > 20; }, 10))
      << "the same title as level 1";
  EXPECT_EQ(game.MissingAssetReport(), "");
}

TEST(PlayThrough, ALostLevelShowsTryAgainAndCostsALife) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  GameSession::Options options;
  options.preferences = {{"openlevelnum", 1}};
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(EnterTheGame(game));
  const Shot start = game.Capture();

  // Every marble chosen and shot straight down, off the board. A loaded machine
  // can drop a selection, so a marble still there is shot again in a later round.
  bool lost = false;
  for (int round = 0; round < 3 && !lost; ++round) {
    for (int i = 0; i < 8; ++i) {
      game.Click(MarbleX(i), kMarbleY);
      game.Pause(150);
      ShootAt(game, MarbleX(i), 597);
      game.Pause(500);
    }
    // The papyrus with "try again" fades in over the board.
    lost = game.WaitUntil([&] { return PanelShown(game.Capture(), start); }, 15);
  }
  EXPECT_TRUE(lost) << "no game-over panel";
  // The same level again with one life fewer.
  ASSERT_TRUE(NextGameScreen(game));
  EXPECT_TRUE(game.WaitUntil([&] { return MaskDifferences(game.Capture(), start, kLives, Pale) > 10; }, 10))
      << "the lives did not change";
  EXPECT_EQ(game.MissingAssetReport(), "");
}

TEST(PlayThrough, TheComputerTakesItsTurnInTheChallenge) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  GameSession::Options options;
  options.preferences = {{"openlevelnum", 9}, {"advlevelnum", 9}};  // the group's master challenge is next
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(EnterTheGame(game));
  const Shot playerTurn = game.Capture();

  ShootAt(game, 365, 200);
  // The computer's turn disables the menu button: its label is drawn once, in
  // its shadow colour, from the turn's start until its shot is made (at least
  // the second its aim takes). Its thinking panel fades in only while the
  // search runs, a hundredth a tick: on a quick machine the search is over in
  // a few ticks and the panel hardly shows, so the panel is not waited for.
  const int enabledLetters = PaleLetters(playerTurn, kMenuButton);
  Shot thinking;
  ASSERT_TRUE(game.WaitUntil(
      [&] {
        thinking = game.Capture();
        return PaleLetters(thinking, kMenuButton) < enabledLetters * 3 / 4;
      },
      20))
      << "the computer did not take its turn with the menu disabled";
  // It shoots one of its balls, and the player's turn comes back with the menu.
  EXPECT_TRUE(game.WaitUntil(
      [&] {
        const Shot now = game.Capture();
        return !Thinking(now) && PaleLetters(now, kMenuButton) > enabledLetters * 9 / 10;
      },
      60))
      << "the computer's turn did not end";
  EXPECT_TRUE(game.WaitUntil([&] { return Differences(game.Capture(), thinking, kMasterBalls) > 100; }, 20))
      << "none of the computer's balls moved";
  EXPECT_EQ(game.MissingAssetReport(), "");
}

}  // namespace
