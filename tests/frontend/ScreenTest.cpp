// The screen base: fades and the hold, the iris and the darkening square by
// their values at known fades, dialogs by name and input routing.
#include <cmath>
#include <numbers>

#include "FrontEndFixture.h"
#include "game/frontend/dialogs/CDialog.h"
#include "game/frontend/widgets/ImageButton.h"

namespace {

using ScreenTest = FrontEndFixture;

// Fills the display white and records what reaches it.
class WhiteScreen : public CScreen {
 public:
  void Draw() override {
    TRenderer::Instance()->FillRect(TRect(0, 0, 800, 600), TColor(1, 1, 1, 1), nullptr);
  }
  void Update() override { ++updates; }
  void OnMouseDown(int x, int y) override { downs.push_back({x, y}); }
  void OnKeyChar(int key) override { keys.push_back(key); }
  void OnWheel(bool forward) override { wheels.push_back(forward); }
  void Open() { mFade = 0; }
  void SetButtons(ImageButton* ok, ImageButton* cancel) {
    mDefaultButton = ok;
    mCancelButton = cancel;
  }
  void SetPaused(bool on) { mPaused = on; }

  int updates = 0;
  std::vector<std::pair<int, int>> downs;
  std::vector<int> keys;
  std::vector<bool> wheels;
};

// Asks its two buttons for a press, as the screens do.
class ButtonScreen : public WhiteScreen {
 public:
  void OnMouseDown(int x, int y) override {
    WhiteScreen::OnMouseDown(x, y);
    if (mDefaultButton && mDefaultButton->OnMouseDown()) pressed.push_back("ok");
    if (mCancelButton && mCancelButton->OnMouseDown()) pressed.push_back("cancel");
  }
  void OnMouseMove(int x, int y) override {
    if (mDefaultButton) mDefaultButton->OnMouseMove(x, y);
    if (mCancelButton) mCancelButton->OnMouseMove(x, y);
  }
  std::vector<std::string> pressed;
};

TEST_F(ScreenTest, OpensAtOneHundredthPerTickThenLeavesAfterTheHold) {
  WhiteScreen screen;
  EXPECT_EQ(screen.GetFade(), 1.0f);
  Tick(screen, 50);
  EXPECT_NEAR(screen.GetFade(), 0.5f, 1e-4);
  Tick(screen, 52);
  EXPECT_EQ(screen.GetFade(), 0.0f);
  EXPECT_EQ(screen.updates, 102);

  screen.RequestScreen("MenuScreen", 7);
  EXPECT_FALSE(screen.IsActive());
  EXPECT_EQ(screen.GetNextScreenName().CStr(), std::string("MenuScreen"));
  EXPECT_EQ(screen.GetNextScreenArgument(), 7);
  int ticks = 0;
  while (!screen.IsReady() && ticks < 1000) {
    Tick(screen, 1);
    ++ticks;
  }
  // About 100 ticks of closing, then the hold of 50.
  EXPECT_GE(ticks, 149);
  EXPECT_LE(ticks, 152);
  EXPECT_EQ(screen.GetFade(), 1.0f);
  EXPECT_EQ(screen.updates, 102 + ticks);  // the screen keeps updating while it leaves
}

TEST_F(ScreenTest, PausedScreenIsNotUpdatedButStillFades) {
  WhiteScreen screen;
  screen.SetPaused(true);
  Tick(screen, 10);
  EXPECT_EQ(screen.updates, 0);
  EXPECT_NEAR(screen.GetFade(), 0.9f, 1e-4);
}

// The hold counter is shared and restarts at 50 after each screen.
TEST_F(ScreenTest, HoldRestartsForTheNextScreen) {
  for (int round = 0; round < 2; ++round) {
    WhiteScreen screen;
    screen.RequestScreen("MenuScreen", 0);
    screen.SetFade(1.0f);
    Tick(screen, 49);
    EXPECT_FALSE(screen.IsReady()) << round;
    Tick(screen, 1);
    EXPECT_TRUE(screen.IsReady()) << round;
  }
}

TEST_F(ScreenTest, DarkeningSquareShrinksFromSixHundredToNothing) {
  struct Case {
    float fade;
    int left, top, side;
  };
  for (const Case& c : {Case{0.5f, 100, 0, 600}, Case{0.75f, 250, 150, 300}, Case{0.875f, 325, 225, 150},
                        Case{1.0f, 400, 300, 0}}) {
    const CScreen::SquareGeometry s = CScreen::DarkeningSquare(c.fade);
    EXPECT_EQ(s.side, c.side) << c.fade;
    EXPECT_EQ(s.left, c.left) << c.fade;
    EXPECT_EQ(s.top, c.top) << c.fade;
  }
}

TEST_F(ScreenTest, IrisWedgesByHand) {
  constexpr float kPi = std::numbers::pi_v<float>;
  // "translation/trans" is 512 texels wide: L = (int)(512 * 1.66667) = 853.
  // Fade 0.5: a0 = pi/6, r = 300; wedge 0 has a = pi/6 and t = -pi/6.
  const auto half = CScreen::IrisWedges(0.5f, 512);
  const float t = -kPi / 6;
  EXPECT_NEAR(half[0].points[0].x, 659 + 2 * std::cos(t), 1e-3);
  EXPECT_NEAR(half[0].points[0].y, 450 + 2 * std::sin(t), 1e-3);
  EXPECT_NEAR(half[0].points[1].x, 659 - 853 * std::cos(t), 1e-2);
  EXPECT_NEAR(half[0].points[1].y, 450 - 853 * std::sin(t), 1e-2);
  EXPECT_NEAR(half[0].points[2].x, 659 - 853 * std::cos(t - kPi / 3), 1e-2);
  EXPECT_NEAR(half[0].points[2].y, 450 - 853 * std::sin(t - kPi / 3), 1e-2);
  // Fade 0: tips 600 pixels out; wedge 3 points left (a = pi). The single
  // precision sine of pi is just below 0, so the tip's y truncates to 299.
  const auto open = CScreen::IrisWedges(0.0f, 512);
  EXPECT_NEAR(open[3].points[0].x, -200 + 2 * std::cos(2 * kPi / 3), 1e-3);
  EXPECT_NEAR(open[3].points[0].y, 299 + 2 * std::sin(2 * kPi / 3), 1e-3);
  // Fade 1: every tip at the centre.
  for (const auto& w : CScreen::IrisWedges(1.0f, 512)) {
    EXPECT_NEAR(w.points[0].x, 400, 2.01);
    EXPECT_NEAR(w.points[0].y, 300, 2.01);
  }
}

// What the player sees: open, the centre pixel is the screen's own; at 0.75
// the square halves it; shut, the iris covers everything.
TEST_F(ScreenTest, TransitionOnTheDisplay) {
  WhiteScreen screen;
  screen.SetFade(0.0f);
  const gfx::ArgbImage open = DrawScreen(screen);
  EXPECT_EQ(Rgb(open, 400, 300), 0xFFFFFFu);
  EXPECT_EQ(Rgb(open, 5, 5), 0xFFFFFFu);
  screen.SetFade(0.5f);  // no square at exactly 0.5; the iris leaves the middle open
  EXPECT_EQ(Rgb(DrawScreen(screen), 400, 300), 0xFFFFFFu);
  screen.SetFade(0.75f);
  const gfx::ArgbImage dark = DrawScreen(screen);
  EXPECT_NEAR(Brightness(dark, 400, 300), 128, 3);
  screen.SetFade(1.0f);
  const gfx::ArgbImage shut = DrawScreen(screen);
  int white = 0;
  for (int y = 0; y < 600; y += 25)
    for (int x = 0; x < 800; x += 25) white += Rgb(shut, x, y) == 0xFFFFFFu;
  EXPECT_EQ(white, 0);
  if (HasFailure()) SaveFrame(shut, "shut");
}

TEST_F(ScreenTest, UnknownDialogNameIsLoggedAndNothingOpens) {
  WhiteScreen screen;
  screen.RequestDialog("NoSuchDialog", 0);
  Tick(screen, 1);
  EXPECT_EQ(screen.GetDialog(), nullptr);
  EXPECT_NE(Log().find("Undefined dialog name:"), std::string::npos);
}

// A dialog takes the input; RequestDialog over it rolls it up (silently) and
// the requested one opens one tick after it is gone.
TEST_F(ScreenTest, DialogTakesInputAndIsReplacedByRequest) {
  WhiteScreen screen;
  screen.Open();
  screen.RequestDialog("OptionsDialog", 3);
  EXPECT_EQ(screen.GetDialog(), nullptr);
  Tick(screen, 1);
  CDialog* first = screen.GetDialog();
  ASSERT_NE(first, nullptr);
  screen.MouseDown(10, 10);
  screen.KeyChar('A');
  screen.MouseWheel(true);
  EXPECT_TRUE(screen.downs.empty());
  EXPECT_TRUE(screen.keys.empty());
  EXPECT_TRUE(screen.wheels.empty());

  Tick(screen, 30);
  screen.RequestDialog("CreditsDialog", 1);
  EXPECT_FALSE(first->IsOpen());
  int ticks = 0;
  while (screen.GetDialog() == first && ticks < 200) {
    Tick(screen, 1);
    ++ticks;
  }
  EXPECT_EQ(screen.GetDialog(), nullptr);
  Tick(screen, 1);
  EXPECT_NE(screen.GetDialog(), nullptr);
}

TEST_F(ScreenTest, DialogClosingToAScreenStartsTheFadeOutAtOnce) {
  WhiteScreen screen;
  screen.Open();
  screen.RequestDialog("StartDialog", 0);
  Tick(screen, 70);
  ASSERT_NE(screen.GetDialog(), nullptr);
  screen.GetDialog()->CloseToScreen("StoryScreen", 4);
  while (screen.GetDialog()) Tick(screen, 1);
  EXPECT_FALSE(screen.IsActive());
  EXPECT_EQ(screen.GetNextScreenName().CStr(), std::string("StoryScreen"));
  EXPECT_EQ(screen.GetNextScreenArgument(), 4);
  EXPECT_NEAR(screen.GetFade(), 0.01f, 1e-6);  // the fade-out began in the same tick
}

TEST_F(ScreenTest, KeysWithoutButtonsReachTheScreen) {
  WhiteScreen screen;
  screen.KeyChar(13);
  screen.KeyChar(27);
  screen.KeyChar(80);
  EXPECT_EQ(screen.keys, (std::vector<int>{13, 27, 80}));
  EXPECT_TRUE(screen.downs.empty());
  screen.RequestScreen("MenuScreen", 0);
  screen.KeyChar(65);
  screen.MouseWheel(false);
  EXPECT_EQ(screen.keys.size(), 3u);
  EXPECT_TRUE(screen.wheels.empty());
}

// Enter and Escape press the default and cancel buttons: each is put in its
// hover state and the screen's click handling runs at (0, 0), where it finds
// that button, and only that one, taking the press; the low byte of the code
// is what counts. A button that refuses the press (disabled) is left as it
// was, not armed for a later click.
TEST_F(ScreenTest, EnterAndEscapePressTheButtons) {
  ButtonScreen screen;
  ImageButton ok(10, 10, nullptr, nullptr, "ok", 1), cancel(10, 50, nullptr, nullptr, "cancel", 1);
  screen.SetButtons(&ok, &cancel);
  cancel.state = ImageButton::kHover;  // the pointer rests on it
  screen.KeyChar(0x10D);
  EXPECT_EQ(ok.state, ImageButton::kPressed);
  EXPECT_EQ(cancel.state, ImageButton::kHover);
  screen.KeyChar(27);
  EXPECT_EQ(cancel.state, ImageButton::kPressed);
  ok.state = ImageButton::kNormal;
  ok.enabled = false;
  screen.KeyChar(13);
  EXPECT_EQ(ok.state, ImageButton::kNormal);
  EXPECT_EQ(screen.downs, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 0}}));
  EXPECT_EQ(screen.pressed, (std::vector<std::string>{"ok", "cancel"}));
  EXPECT_TRUE(screen.keys.empty());
}

// Players click a button again and again with the pointer resting on it:
// each press is a click, though no move comes between them. A press beside
// the button, with no move before it, is none.
TEST_F(ScreenTest, AButtonTakesEveryPressWhereThePointerRests) {
  ButtonScreen screen;
  screen.Open();
  ImageButton ok(10, 10, nullptr, nullptr, "ok", 1);
  screen.SetButtons(&ok, nullptr);
  screen.MouseMove(10, 10);
  for (int i = 0; i < 3; ++i) {
    screen.MouseDown(10, 10);
    screen.MouseUp(10, 10);
  }
  EXPECT_EQ(screen.pressed, (std::vector<std::string>(3, "ok")));
  screen.MouseDown(300, 300);
  EXPECT_EQ(screen.pressed.size(), 3u);
}

}  // namespace
