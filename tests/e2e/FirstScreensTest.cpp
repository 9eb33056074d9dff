// The first screens as a player meets them: the splashes fade in and a click
// ends each; the loading bar grows over the loading background; the menu
// shows its buttons and footer (five buttons, moved up, in the first web
// edition); start opens the start dialog, new game the first story page, and
// play leads on. Download opens the address in the system's browser (here a
// stand-in opener on PATH), and closing the window while loading ends the
// program at once.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "e2e/ScreenWatch.h"
#include "support/GameSession.h"

namespace {

using e2e::GameSession;
using e2e::Rgb;
using e2e::Shot;
namespace fs = std::filesystem;

GameSession::Options WithArgs(std::vector<std::string> args) {
  GameSession::Options options;
  options.args = std::move(args);
  return options;
}

#define SKIP_WITHOUT_DISPLAY(session)                                  \
  if (const std::string why = (session).Unavailable(); !why.empty()) { \
    GTEST_SKIP() << why;                                               \
  }

// The splash pictures the build paints: "splashscreens/splash<n>" lines of the art recipes.
int ShippedSplashes() {
  const std::string prefix = "splashscreens/splash";
  int count = 0;
  for (const auto& entry : fs::directory_iterator(VANTOREL_SOURCE_DIR "/data/art")) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) != 0) continue;
      size_t at = prefix.size();
      while (at < line.size() && isdigit(static_cast<unsigned char>(line[at]))) ++at;
      count += at > prefix.size() && at < line.size() && line[at] == '.';
    }
  }
  return count;
}

// Pixels of a box (inclusive corners) that pass a test.
int Count(const Shot& shot, int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& test) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += test(shot.At(x, y));
  return n;
}

bool White(Rgb c) {
  return c.r > 200 && c.g > 200 && c.b > 200;
}
// A dialog button's label, in its normal colour (209, 240, 253).
bool DialogLabel(Rgb c) {
  return c.r >= 185 && c.r <= 235 && c.g >= 220 && c.b >= 235;
}
bool Porphyry(Rgb c) {
  return c.r > 90 && c.r > 2 * c.g && c.r > 2 * c.b;
}
bool Lapis(Rgb c) {
  return c.b > 50 && c.b > c.r + 30 && c.b > c.g + 10;
}
bool Umber(Rgb c) {
  return c.r < 140 && c.r > c.b + 30 && c.g < 100;
}
// The loading bar's fill: pale blue, whatever the opacity it fades in with.
bool BarFill(Rgb c) {
  return c.b > 60 && c.g * 20 > c.r * 23 && c.b * 10 > c.r * 11;
}

// How far the loading bar reaches: its fill pixels along a row through it.
int BarWidth(const Shot& shot) {
  return Count(shot, 316, 565, 490, 565, BarFill);
}

// Menu buttons: 293 x 43 pixels from x 253; the left part of the body is
// porphyry, the label white.
bool ButtonAt(const Shot& shot, int top) {
  return Count(shot, 275, top + 10, 295, top + 15, Porphyry) > 80;
}
bool LabelAt(const Shot& shot, int top) {
  return Count(shot, 330, top + 12, 470, top + 30, White) > 15;
}

const std::vector<int> kStandardTops = {260, 307, 354, 401, 448, 495};
const std::vector<int> kWebTops = {277, 324, 371, 418, 465};

bool MenuShown(const Shot& shot, const std::vector<int>& tops) {
  for (int top : tops)
    if (!ButtonAt(shot, top) || !LabelAt(shot, top)) return false;
  return true;
}

struct Splashes {
  std::string failedAt;        // empty when the menu was reached
  int ended = 0;               // splashes a click ended
  std::vector<int> rising;     // the first one's brightness, capture by capture, until it held
  int firstHeld = 0;           // and its brightness when it held
  std::vector<int> barWidths;  // the loading bar, capture by capture
  // The first splash was seen on its way up: lit, but darker than it held.
  bool FadedIn() const {
    return std::any_of(rising.begin(), rising.end(), [&](int b) { return b > 4 && b < firstHeld - 3; });
  }
};

// Clicks each splash away once it holds, each a picture unlike the one
// before; false with `seen->failedAt` set when one does not go.
bool ClickSplashesAway(GameSession& game, Splashes* seen) {
  game.MovePointer(5, 5);
  e2e::Look previous;
  for (int i = 0; i < ShippedSplashes(); ++i) {
    const std::string splash = "splash " + std::to_string(i + 1);
    e2e::Look held;
    if (!e2e::WaitForHeldSplash(game, i > 0 ? &previous : nullptr, &held, i == 0 ? &seen->rising : nullptr,
                                30)) {
      e2e::KeepShot(game.Capture(), "splash-never-held");
      seen->failedAt = splash + " never showed and held";
      return false;
    }
    if (i == 0) seen->firstHeld = held.brightness;
    if (const std::string why = e2e::ClickSplashAway(game, held); !why.empty()) {
      seen->failedAt = splash + ": " + why;
      return false;
    }
    ++seen->ended;
    previous = held;
  }
  return true;
}

// Clicks the splashes away, then follows the loading bar until the menu appears.
Splashes ClickThroughToMenu(GameSession& game, const std::vector<int>& tops) {
  Splashes seen;
  if (!ClickSplashesAway(game, &seen)) return seen;
  const bool menu = game.WaitUntil(
      [&] {
        const Shot shot = game.Capture();
        const int width = BarWidth(shot);
        if (width > 0 && (seen.barWidths.empty() || width != seen.barWidths.back()))
          seen.barWidths.push_back(width);
        return MenuShown(shot, tops);
      },
      30);
  if (!menu) seen.failedAt = "the menu never showed";
  return seen;
}

// A stand-in for the system's link opener: an `xdg-open` that writes down
// what it was given, first on PATH while the game starts.
class FakeOpener {
 public:
  FakeOpener() : mBin(fs::temp_directory_path() / ("vantorel-opener-" + std::to_string(getpid()))) {
    fs::create_directories(mBin);
    std::ofstream script(mBin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << (mBin / "opened.txt").string() << "'\n";
    script.close();
    fs::permissions(mBin / "xdg-open", fs::perms::owner_all);
  }
  ~FakeOpener() {
    std::error_code ec;
    fs::remove_all(mBin, ec);
  }
  // Starts the game with the stand-in first on PATH.
  ::testing::AssertionResult Start(GameSession& game, const GameSession::Options& options) {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (mBin.string() + ":" + path).c_str(), 1);
    auto started = game.Start(options);
    setenv("PATH", path.c_str(), 1);
    return started;
  }
  // The first address opened, or empty.
  std::string Opened() const {
    std::ifstream in(mBin / "opened.txt");
    std::string line;
    std::getline(in, line);
    return line;
  }

 private:
  fs::path mBin;
};

TEST(FirstScreens, SplashesLoadingMenuStartDialogStoryAndPlay) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  ASSERT_TRUE(game.Start());
  const Splashes seen = ClickThroughToMenu(game, kStandardTops);
  ASSERT_EQ(seen.failedAt, "") << game.Log();
  EXPECT_TRUE(seen.FadedIn()) << "held at " << seen.firstHeld
                              << ", seen before: " << testing::PrintToString(seen.rising);
  EXPECT_EQ(seen.ended, ShippedSplashes());
  // The bar grows frame by frame: seen short first, nearly full at the end.
  ASSERT_GE(seen.barWidths.size(), 2u) << game.Log();
  EXPECT_LT(seen.barWidths.front(), 120);
  // (The iris closing over the screen at the end covers it again.)
  const int widest = *std::max_element(seen.barWidths.begin(), seen.barWidths.end());
  EXPECT_GT(widest, seen.barWidths.front());
  EXPECT_GT(widest, 120);
  Shot menu = game.Capture();
  ASSERT_TRUE(MenuShown(menu, kStandardTops)) << game.Log();
  std::cout << "start to the menu, splashes clicked away: " << game.SinceStart().count() << " ms\n";
  EXPECT_GT(Count(menu, 250, 582, 550, 598, [](Rgb c) { return c.r > 180 && c.g > 180 && c.b > 180; }), 10);

  // Start: the start dialog, with continue disabled on a fresh profile.
  game.Click(400, 281);
  // Open once it has unrolled down to its back button, the last thing it shows.
  const auto dialogOpen = [&] {
    const Shot s = game.Capture();
    return Count(s, 335, 435, 465, 465, Lapis) > 1500 && Count(s, 265, 237, 375, 255, DialogLabel) > 30;
  };
  ASSERT_TRUE(game.WaitUntil(dialogOpen, 10)) << game.Log();
  Shot dialog = game.Capture();
  EXPECT_EQ(Count(dialog, 420, 237, 530, 255, DialogLabel),
            0);  // continue: its label in the shadow colour only
  EXPECT_GT(Count(dialog, 410, 230, 540, 260, Lapis), 1000);
  game.Click(475, 245);  // continue does nothing
  game.Pause(700);
  EXPECT_TRUE(dialogOpen());

  // New game: the first story page, at the first place.
  game.Click(320, 245);
  const auto storyShown = [&] {
    const Shot s = game.Capture();
    return Count(s, 335, 555, 465, 585, Lapis) > 1500 && Count(s, 250, 12, 550, 40, Umber) > 150;
  };
  ASSERT_TRUE(game.WaitUntil(storyShown, 10)) << game.Log();
  const Shot story = game.Capture();
  EXPECT_GT(Count(story, 80, 478, 720, 550, Umber), 1000);  // the story text

  // Play leads on: the rules pages come first for a fresh profile.
  game.Click(400, 570);
  EXPECT_TRUE(game.WaitUntil([&] { return Count(game.Capture(), 335, 555, 465, 585, Lapis) < 100; }, 10));
  EXPECT_EQ(game.MissingAssetReport(), "");
}

// The first web edition: no hall of fame, the other five 30 pixels higher
// (start at 277); download posts the host event (here, with no host window,
// the log says it went nowhere) and opens no browser.
TEST(FirstScreens, WebEditionMenu) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  FakeOpener opener;
  ASSERT_TRUE(opener.Start(game, WithArgs({"-corvex", "-url=https://example.invalid/get"})));
  ASSERT_EQ(ClickThroughToMenu(game, kWebTops).failedAt, "") << game.Log();
  const Shot menu = game.Capture();
  ASSERT_TRUE(MenuShown(menu, kWebTops)) << game.Log();
  EXPECT_FALSE(ButtonAt(menu, 260));
  game.Click(400, 418 + 21);
  EXPECT_TRUE(game.WaitForLog("Host event without a host window, not sent: CustomEvent", 5)) << game.Log();
  game.Pause(500);
  EXPECT_EQ(opener.Opened(), "");
  EXPECT_EQ(game.MissingAssetReport(), "");
}

// Download opens the address through the system's link opener.
TEST(FirstScreens, DownloadOpensTheAddress) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  FakeOpener opener;
  ASSERT_TRUE(opener.Start(game, WithArgs({"-url=https://example.invalid/vantorel?from=menu"})));
  ASSERT_EQ(ClickThroughToMenu(game, kStandardTops).failedAt, "") << game.Log();
  game.Click(400, 448 + 21);
  EXPECT_TRUE(game.WaitUntil([&] { return !opener.Opened().empty(); }, 5)) << game.Log();
  EXPECT_EQ(opener.Opened(), "https://example.invalid/vantorel?from=menu");
  // The menu stays.
  game.MovePointer(5, 5);
  EXPECT_TRUE(game.WaitUntil([&] { return MenuShown(game.Capture(), kStandardTops); }, 5));
}

// Closing the window while the resources load ends the program at once.
TEST(FirstScreens, ClosingWhileLoadingEndsAtOnce) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  ASSERT_TRUE(game.Start());
  Splashes seen;
  ASSERT_TRUE(ClickSplashesAway(game, &seen)) << seen.failedAt << "\n" << game.Log();
  ASSERT_TRUE(game.WaitUntil([&] { return BarWidth(game.Capture()) > 0; }, 10)) << game.Log();
  // At once: the program's own exit (in the sanitizer build its leak check)
  // takes about 0.4 s of a quiet machine's time and up to 2.3 s where loaded
  // cores share their units; the loading it cuts short takes about ten seconds.
  game.CloseWindow();
  EXPECT_EQ(game.WaitForExit(3.0), 0) << game.Log();
  EXPECT_EQ(game.MissingAssetReport(), "");
}

}  // namespace
