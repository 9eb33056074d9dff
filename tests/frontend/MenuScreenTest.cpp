// The menu screen: its buttons in both editions and what each does, Enter,
// the birds' rate and flight, and the download action.
#include <cmath>
#include <numbers>
#include <string>

#include "FrontEndFixture.h"
#include "engine/host/HostChannel.h"
#include "engine/platform/CommandLine.h"
#include "game/frontend/app/GameOptions.h"
#include "game/frontend/dialogs/CDialog.h"
#include "game/frontend/dialogs/StartDialog.h"
#include "game/frontend/screens/MenuScreen.h"
#include "game/frontend/widgets/ImageButton.h"
#include "platform/window/TestHooks.h"

namespace {

// Each test builds a MenuScreen directly, feeds it pointer moves, presses or keys at positions
// read from its own buttons, runs an update where the result needs one, and then checks whether
// the screen is still active, which screen it names next and which dialog it holds. The edition
// flag is a global, so a test sets it before constructing the menu, and TearDown clears it for the
// next test. The bird tests use no input: one counts sprites over many menu updates, the other
// steps a single sprite along its path.
class MenuScreenTest : public FrontEndFixture {
 protected:
  void TearDown() override {
    gCorvexEdition = false;
    FrontEndFixture::TearDown();
  }
  static std::string Name(const TString& text) { return text.CStr(); }
  // The middle of a button on the display.
  static std::pair<int, int> Centre(const ImageButton& b) {
    return {b.x + b.Width() / 2, b.y + b.Height() / 2};
  }
  // The pointer is moved to the spot before the press, as a real click would arrive. No release is
  // sent: the press alone has to trigger the button.
  static void Click(CScreen& screen, std::pair<int, int> at) {
    screen.MouseMove(at.first, at.second);
    screen.MouseDown(at.first, at.second);
  }
};

using B = MenuScreen::Button;

// Rows are 47 pixels apart in both layouts. With the flag set, start moves down 17 to 277 and the
// rows below the hall of fame move up 30, so how to play at 324 follows start directly; the hidden
// button keeps its 307.
TEST_F(MenuScreenTest, ButtonsStandInBothEditions) {
  const struct {
    B button;
    const char* label;
    int y, corvexY;
  } cases[] = {
      {MenuScreen::kStart, "start", 260, 277},           {MenuScreen::kHallOfFame, "hall of fame", 307, 307},
      {MenuScreen::kHowToPlay, "how to play", 354, 324}, {MenuScreen::kOptions, "options", 401, 371},
      {MenuScreen::kDownload, "download", 448, 418},     {MenuScreen::kMoreInfo, "more info", 495, 465},
  };
  for (bool corvex : {false, true}) {
    gCorvexEdition = corvex;
    MenuScreen menu;
    for (const auto& c : cases) {
      const ImageButton& b = menu.GetButton(c.button);
      EXPECT_EQ(b.x, 253) << c.label;
      EXPECT_EQ(b.y, corvex ? c.corvexY : c.y) << c.label << " corvex " << corvex;
      EXPECT_EQ(Name(b.label), Name(GetText(c.label))) << c.label;
      EXPECT_NEAR(b.textScale, c.button == MenuScreen::kStart ? 1.1f : 0.95f, 1e-5) << c.label;
      EXPECT_EQ(b.visible, !(corvex && c.button == MenuScreen::kHallOfFame)) << c.label;
    }
  }
}

TEST_F(MenuScreenTest, EachButtonLeadsOn) {
  const struct {
    B button;
    const char* screen;  // or null
    bool startDialog;
  } cases[] = {
      {MenuScreen::kStart, nullptr, true},
      {MenuScreen::kHallOfFame, "HiscoreScreen", false},
      {MenuScreen::kHowToPlay, "HowToPlayScreen", false},
      {MenuScreen::kOptions, nullptr, false},
      {MenuScreen::kMoreInfo, "MoreInfoScreen", false},
  };
  // Download has no row because it leads to no screen or dialog; it has its own test below.
  for (const auto& c : cases) {
    MenuScreen menu;
    menu.SetFade(0);
    Click(menu, Centre(menu.GetButton(c.button)));
    Tick(menu, 1);
    if (c.screen) {
      EXPECT_FALSE(menu.IsActive()) << c.screen;
      EXPECT_EQ(Name(menu.GetNextScreenName()), c.screen);
      EXPECT_EQ(menu.GetDialog(), nullptr) << c.screen;
    } else {
      EXPECT_TRUE(menu.IsActive());
      ASSERT_NE(menu.GetDialog(), nullptr);
      // For options this expects false: a dialog must be open, but not the start dialog.
      EXPECT_EQ(dynamic_cast<StartDialog*>(menu.GetDialog()) != nullptr, c.startDialog);
    }
  }
}

// In the first web edition the hall of fame is neither drawn nor clickable:
// a click where it would be, clear of the buttons about it, does nothing.
TEST_F(MenuScreenTest, HiddenHallOfFameTakesNoClick) {
  gCorvexEdition = true;
  MenuScreen menu;
  menu.SetFade(0);
  const ImageButton& hall = menu.GetButton(MenuScreen::kHallOfFame);
  const int start = menu.GetButton(MenuScreen::kStart).y + menu.GetButton(MenuScreen::kStart).Height();
  const int next = menu.GetButton(MenuScreen::kHowToPlay).y;
  // At least two rows must lie between the buttons, so the midpoint is past start's bottom edge
  // and above how to play. Were start 40 high, its end would be 317 and the click would land at
  // (317 + 324) / 2 = 320.
  ASSERT_LT(start + 1, next);
  Click(menu, {hall.x + 20, (start + next) / 2});
  Tick(menu, 1);
  EXPECT_TRUE(menu.IsActive());
  EXPECT_EQ(menu.GetDialog(), nullptr);
  // The move before the press must not have highlighted the button either.
  EXPECT_EQ(hall.state, ImageButton::kNormal);
}

// Enter presses start, and only start, even with the pointer resting on
// another button.
TEST_F(MenuScreenTest, EnterOpensOnlyTheStartDialog) {
  for (B hovered :
       {MenuScreen::kStart, MenuScreen::kHowToPlay, MenuScreen::kOptions, MenuScreen::kMoreInfo}) {
    MenuScreen menu;
    menu.SetFade(0);
    const auto at = Centre(menu.GetButton(hovered));
    menu.MouseMove(at.first, at.second);
    menu.KeyChar(13);
    Tick(menu, 1);
    EXPECT_TRUE(menu.IsActive()) << hovered;
    EXPECT_NE(dynamic_cast<StartDialog*>(menu.GetDialog()), nullptr) << hovered;
  }
  MenuScreen menu;
  menu.SetFade(0);
  menu.KeyChar(27);  // no cancel button: Escape does nothing
  Tick(menu, 1);
  EXPECT_TRUE(menu.IsActive());
  EXPECT_EQ(menu.GetDialog(), nullptr);
}

// About one bird in 500 ticks: 200 expected in 100,000, several in flight at once.
TEST_F(MenuScreenTest, BirdsStartAboutOnceInFiveHundredTicks) {
  // A fixed seed makes the count repeatable with a given C library. The standard deviation is
  // about 14, so the limits of 150 and 250 leave some 3.5 deviations each side for another
  // library's sequence.
  srand(20240611);
  MenuScreen menu;
  int started = 0;
  size_t most = 0;
  for (int i = 0; i < 100000; ++i) {
    menu.Update();
    const auto& birds = menu.GetSprites();
    // A new bird is recognised as the last sprite with progress still 0, so each is counted once,
    // in the update that added it.
    if (!birds.empty() && birds.back().progress == 0) ++started;
    most = std::max(most, birds.size());
    for (const MenuSprite& bird : birds) {
      ASSERT_GE(bird.frame, 0);
      ASSERT_LT(bird.frame, MenuSprite::kFrames);
    }
  }
  EXPECT_GE(started, 150);
  EXPECT_LE(started, 250);
  EXPECT_GE(most, 2u);
  EXPECT_GE(menu.GetCloudPhase(), 0.0f);
  EXPECT_LE(menu.GetCloudPhase(), 1.0f);
}

TEST_F(MenuScreenTest, BirdFliesItsPathInFiveHundredTicks) {
  // Both paths have slope 70 / 700 = 0.1, so the arctangent alone cannot tell them apart; the
  // flight to the right adds half a turn.
  const struct {
    int fromX, fromY, toX, toY;
    float angle;
  } cases[] = {
      {750, 300, 50, 230, std::atan(0.1f)},
      {50, 200, 750, 270, std::atan(0.1f) + std::numbers::pi_v<float>},
  };
  for (const auto& c : cases) {
    MenuSprite bird(c.fromX, c.fromY, c.toX, c.toY, nullptr);
    EXPECT_NEAR(bird.angle, c.angle, 1e-5);
    int ticks = 0;
    // The cap ends the loop if the bird never finishes, and the tick count check then fails.
    while (!bird.done && ticks < 1000) {
      bird.Update();
      ++ticks;
      if (ticks == 250) {
        EXPECT_NEAR(bird.x, (c.fromX + c.toX) / 2, 2);
        EXPECT_NEAR(bird.y, (c.fromY + c.toY) / 2, 2);
      }
    }
    EXPECT_NEAR(ticks, 500, 1);
    EXPECT_EQ(bird.x, c.toX);
    EXPECT_EQ(bird.y, c.toY);
  }
}

// The download button: the host page's upsell event in the first web edition
// (and no browser), nothing posted otherwise.
TEST_F(MenuScreenTest, DownloadInTheWebEditionPostsTheHostEvent) {
  // The command line below gives the same handle in hexadecimal, 77 without the prefix.
  constexpr win::HWND kHost = 0x77;
  win::Init(win::Backend::kNull);
  win::TestAddForeignWindow(kHost, 800, 600);
  HostReset();
  SetCommandLine("-wnd=77 -corvex");
  HostSetParentWindow(kHost);
  SetCorvexEdition();
  // Counting also empties the queue, so messages from the first pass cannot be counted in the
  // second.
  auto posted = [&] {
    int n = 0;
    win::Msg m;
    while (win::TestTakeForeignMessage(kHost, &m)) ++n;
    return n;
  };
  for (bool corvex : {true, false}) {
    gCorvexEdition = corvex;
    gDownloadUrl = "https://example.invalid/get";
    MenuScreen menu;
    menu.SetFade(0);
    Click(menu, Centre(menu.GetButton(MenuScreen::kDownload)));
    EXPECT_EQ(posted() > 0, corvex) << corvex;
    EXPECT_TRUE(menu.IsActive());
  }
  // This state outlives the test and the class's own TearDown resets only the edition flag. The
  // checks above are all EXPECTs, so a failed one still reaches this cleanup.
  gDownloadUrl = TString();
  HostReset();
  SetCommandLine(nullptr);
  win::Shutdown();
  win::TestClearForeignWindows();
}

}  // namespace
