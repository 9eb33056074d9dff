// The options dialog and its neighbours as a player meets them from the main
// menu: drag the music volume, tick mute, leave with Escape and watch the
// panel roll up; open the credits and come back; and the new-game question,
// answered "no", when an adventure is under way.
//
// Points are the game's display pixels. The 2 x 2 tile dialogs (options,
// credits, start) cover 180..620 x 165..475; the new-game question, one tile
// high, 180..620 x 243..398. A dialog is seen open where the picture differs
// from the menu's at points the menu never animates.
#include <string>

#include "e2e/ScreenWatch.h"
#include "support/GameSession.h"

namespace {

using e2e::GameSession;
using e2e::Shot;

#define SKIP_WITHOUT_DISPLAY(session)                                  \
  if (const std::string why = (session).Unavailable(); !why.empty()) { \
    GTEST_SKIP() << why;                                               \
  }

// Static points of the menu: the meander band above the picture (inside the
// tall dialogs only), the hall-of-fame button (inside every dialog), the
// download button (inside the tall dialogs only).
constexpr int kBandX = 400, kBandY = 185;
constexpr int kMiddleX = 400, kMiddleY = 330;
constexpr int kLowX = 400, kLowY = 455;
// Menu buttons, and where the pointer rests out of the way.
constexpr int kStartX = 399, kStartY = 281, kOptionsX = 399, kOptionsY = 422;
constexpr int kRestX = 8, kRestY = 590;
// Two places where the menu holds still, for following the pointer sprite.
constexpr int kSpriteAX = 60, kSpriteAY = 560, kSpriteBX = 740, kSpriteBY = 560;
// In the options dialog: the music knob at the default level 0.75 and where a
// level of 0.2 puts it, the mute box, the credits and done buttons; the
// credits' ok.
constexpr int kKnobY = 225, kKnobDefaultX = 452, kKnobLowX = 337;
constexpr int kMuteX = 320, kMuteY = 335, kCreditsX = 320, kCreditsY = 435, kDoneX = 475, kDoneY = 435;
constexpr int kOkX = 400, kOkY = 455;
// In the start dialog and the question.
constexpr int kNewGameX = 320, kNewGameY = 245, kNoX = 475, kNoY = 363;

// The red marbles in the menu's top corners.
constexpr int kMarbleLeftX = 75, kMarbleRightX = 725, kMarbleY = 100;

bool RedMarble(const e2e::Rgb& c) {
  return c.r > 120 && c.g < 90 && c.b < 90;
}

// A dialog button (lapis blue) drawn around the point: what tells a panel
// fully unrolled from one rolling, whose bars pass the same points.
bool BlueButton(const Shot& s, int x, int y) {
  int blue = 0;
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      const e2e::Rgb c = s.At(x + dx, y + dy);
      blue += c.b > 50 && c.b > c.r + 30 && c.b > c.g + 10;
    }
  return blue > 30;
}

bool Differs(const Shot& a, const Shot& b, int x, int y) {
  return a.Differences(b, x, y, 4) > 20;
}

class OptionsPlayThrough : public ::testing::Test {
 protected:
  // Starts the game and waits for the menu, fully open and at rest.
  void StartAtTheMenu(const GameSession::Options& options = GameSession::Options()) {
    ASSERT_TRUE(game.Start(options));
    // A player's first click brings the window forward and does nothing else;
    // made here, where the menu has no button, it leaves every later click to
    // the game.
    game.Click(kRestX, kRestY);
    Shot before = game.Capture();
    // The menu, known by the red marbles in its top corners (the logo and the
    // loading page before it have none), and settled: the static points hold
    // still for half a second.
    ASSERT_TRUE(game.WaitUntil(
        [&] {
          game.Pause(500);
          const Shot now = game.Capture();
          const bool still = !Differs(now, before, kBandX, kBandY) &&
                             !Differs(now, before, kMiddleX, kMiddleY) && !Differs(now, before, kLowX, kLowY);
          before = now;
          return still && RedMarble(now.At(kMarbleLeftX, kMarbleY)) &&
                 RedMarble(now.At(kMarbleRightX, kMarbleY));
        },
        60))
        << game.Log();
    menu = before;
    // The game has the pointer where the X server has it (its sprite is drawn
    // there) before any of its buttons is aimed at.
    ASSERT_TRUE(game.PointerSpriteFollows(kSpriteAX, kSpriteAY, kSpriteBX, kSpriteBY, 30)) << game.Log();
  }
  // Takes a picture with the pointer out of the way.
  Shot Look() {
    game.MovePointer(kRestX, kRestY);
    game.Pause(100);
    return game.Capture();
  }
  bool TallDialogOpen(const Shot& s) const {
    return Differs(s, menu, kBandX, kBandY) && Differs(s, menu, kMiddleX, kMiddleY) &&
           Differs(s, menu, kLowX, kLowY);
  }
  // The options fully unrolled: their "done" button is drawn.
  bool OptionsOpen(const Shot& s) const { return TallDialogOpen(s) && BlueButton(s, kDoneX, kDoneY); }
  bool NoDialog(const Shot& s) const {
    return !Differs(s, menu, kBandX, kBandY) && !Differs(s, menu, kMiddleX, kMiddleY) &&
           !Differs(s, menu, kLowX, kLowY);
  }
  // Waits until a condition holds on two pictures a quarter second apart.
  bool Settles(const std::function<bool(const Shot&)>& condition, double seconds) {
    const bool settled = game.WaitUntil(
        [&] {
          if (!condition(Look())) return false;
          game.Pause(250);
          return condition(Look());
        },
        seconds);
    if (!settled) e2e::KeepShot(Look(), "not-settled");
    return settled;
  }

  GameSession game;
  Shot menu;
};

TEST_F(OptionsPlayThrough, MusicSliderMuteEscapeAndTheRollUp) {
  SKIP_WITHOUT_DISPLAY(game);
  StartAtTheMenu();
  game.Click(kOptionsX, kOptionsY);
  ASSERT_TRUE(Settles([&](const Shot& s) { return OptionsOpen(s); }, 10)) << game.Log();
  const Shot opened = Look();

  game.Drag(kKnobDefaultX, kKnobY, kKnobLowX, kKnobY + 30);  // the drag follows x only
  // The knob leaves its place and stands where it was let go.
  Shot dragged;
  EXPECT_TRUE(game.WaitUntil(
      [&] {
        dragged = Look();
        return Differs(dragged, opened, kKnobDefaultX, kKnobY) && Differs(dragged, opened, kKnobLowX, kKnobY);
      },
      5));

  game.Click(kMuteX, kMuteY);
  EXPECT_TRUE(game.WaitUntil([&] { return Differs(Look(), dragged, kMuteX, kMuteY); }, 5))
      << "the box shows its tick";

  // Escape: the panel rolls up towards its middle line, then is gone.
  game.PressKey(XK_Escape);
  bool halfway = false;
  const bool closed = game.WaitUntil(
      [&] {
        const Shot s = game.Capture();
        halfway = halfway || (!Differs(s, menu, kBandX, kBandY) && Differs(s, menu, kMiddleX, kMiddleY));
        return NoDialog(s);
      },
      10);
  EXPECT_TRUE(halfway) << "the rolling panel was seen between open and gone";
  EXPECT_TRUE(closed) << game.Log();
  EXPECT_EQ(game.MissingAssetReport(), "");
}

// "credits" leads to the credits and their "ok" back to the options, which
// show the music level that "done" stored the time before.
TEST_F(OptionsPlayThrough, CreditsAndBackToTheOptions) {
  SKIP_WITHOUT_DISPLAY(game);
  StartAtTheMenu();
  game.Click(kOptionsX, kOptionsY);
  ASSERT_TRUE(Settles([&](const Shot& s) { return OptionsOpen(s); }, 10)) << game.Log();
  const Shot first = Look();
  game.Drag(kKnobDefaultX, kKnobY, kKnobLowX, kKnobY);
  game.PressKey(XK_Return);  // "done"
  ASSERT_TRUE(Settles([&](const Shot& s) { return NoDialog(s); }, 10));

  game.Click(kOptionsX, kOptionsY);
  ASSERT_TRUE(Settles([&](const Shot& s) { return OptionsOpen(s); }, 10));
  const Shot options = Look();
  EXPECT_TRUE(Differs(options, first, kKnobLowX, kKnobY)) << "the stored level is shown";

  game.Click(kCreditsX, kCreditsY);
  // The credits: a tall panel without the slider.
  ASSERT_TRUE(Settles(
      [&](const Shot& s) {
        return TallDialogOpen(s) && BlueButton(s, kOkX, kOkY) && Differs(s, options, kKnobLowX, kKnobY);
      },
      10))
      << game.Log();
  game.Click(kOkX, kOkY);
  EXPECT_TRUE(
      Settles([&](const Shot& s) { return OptionsOpen(s) && !Differs(s, options, kKnobLowX, kKnobY); }, 10))
      << "the options again, as they were";
  game.PressKey(XK_Escape);
  EXPECT_TRUE(Settles([&](const Shot& s) { return NoDialog(s); }, 10));
  EXPECT_EQ(game.MissingAssetReport(), "");
}

// With an adventure under way, "new game" asks first; "no" goes back to the
// start dialog.
TEST_F(OptionsPlayThrough, NewGameQuestionAnsweredNo) {
  SKIP_WITHOUT_DISPLAY(game);
  GameSession::Options options;
  options.preferences = {{"advlevelnum", 4}};
  StartAtTheMenu(options);
  game.Click(kStartX, kStartY);
  ASSERT_TRUE(Settles([&](const Shot& s) { return TallDialogOpen(s) && BlueButton(s, kLowX, kLowY); }, 10))
      << game.Log();
  const Shot start = Look();

  game.Click(kNewGameX, kNewGameY);
  // The question: a low panel (the band and the low point show the menu)
  // with its buttons drawn.
  const auto question = [&](const Shot& s) {
    return !Differs(s, menu, kBandX, kBandY) && !Differs(s, menu, kLowX, kLowY) && BlueButton(s, kNoX, kNoY);
  };
  ASSERT_TRUE(Settles(question, 10)) << game.Log();

  game.Click(kNoX, kNoY);
  EXPECT_TRUE(Settles(
      [&](const Shot& s) {
        return TallDialogOpen(s) && BlueButton(s, kLowX, kLowY) && !Differs(s, start, kLowX, kLowY);
      },
      10))
      << "the start dialog again";
  EXPECT_EQ(game.MissingAssetReport(), "");
}

}  // namespace
