// The share of one core the game takes while it shows an idle screen, with
// its own frame pacing and its presents to the 1024 x 768 full screen of a
// virtual X server: the menu, the rules page, the arcade with its preview,
// and level 1 of the adventure with its start hint. Each figure is the
// program's user and system CPU time over some seconds of wall time.
//
//   bench_idle [--seconds N]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/ScreenWatch.h"
#include "support/GameSession.h"
#include "support/ProcessCpu.h"
// After Xlib's own headers.
#include <X11/keysym.h>

namespace {

using e2e::GameSession;

// Keeps a picture of each screen measured in $VANTOREL_E2E_SHOTS, if set.
bool Measure(GameSession& game, const char* screen, double seconds) {
  e2e::KeepShot(game.Capture(), screen);
  const double before = testsupport::ProcessCpuSeconds(game.Pid());
  const auto start = std::chrono::steady_clock::now();
  // The figure is CPU time over wall time: the wall's clock measures it.
  GameSession::PauseOnWall(int(seconds * 1000));
  const double after = testsupport::ProcessCpuSeconds(game.Pid());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (before < 0 || after < 0) {
    std::printf("%-28s the program is gone\n", screen);
    return false;
  }
  std::printf("%-28s %5.1f %% of a core\n", screen, 100.0 * (after - before) / wall);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: bench_idle [--seconds N]\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
      if (seconds > 0) continue;
    }
    std::fprintf(stderr, "bench_idle: bad usage (see --help)\n");
    return 2;
  }
  GameSession game;
  if (const std::string why = game.Unavailable(); !why.empty()) {
    std::fprintf(stderr, "bench_idle: %s\n", why.c_str());
    return 1;
  }
  GameSession::Options options;
  options.windowed = false;  // full screen, as the game starts by default
  if (!game.Start(options)) {
    std::fprintf(stderr, "bench_idle: the game does not start\n");
    return 1;
  }
  // The splashes are clicked away (beside the menu's buttons) until the
  // loading has ended and the menu is up.
  for (int i = 0; i < 12; ++i) {
    game.Click(60, 300);
    game.Pause(1200);
  }
  e2e::ParkPointer(game);
  game.Pause(2000);
  if (!Measure(game, "menu", seconds)) return 1;

  // The rules page, and back.
  game.Click(e2e::kMenuX, e2e::kMenuHowToPlayY);
  e2e::ParkPointer(game);
  game.Pause(4000);
  if (!Measure(game, "rules page", seconds)) return 1;
  e2e::Key(game, XK_Escape);
  game.Pause(4000);

  // The arcade in single play, with its preview, and back.
  game.Click(e2e::kMenuX, e2e::kMenuStartY);
  e2e::ParkPointer(game);
  game.Pause(2500);
  game.Click(320, 315);  // "single play"
  e2e::ParkPointer(game);
  game.Pause(5000);
  if (!Measure(game, "arcade with its preview", seconds)) return 1;
  game.Click(117, 573);  // "back"
  e2e::ParkPointer(game);
  game.Pause(4000);

  // Level 1 of the adventure: Enter through the menu, the start dialog and
  // the story page, then "continue" on the rules page a fresh profile is
  // shown first; the start hint stays up until the first shot.
  game.MovePointer(400, 300);
  for (int i = 0; i < 3; ++i) {
    game.PressKey(XK_Return);
    game.Pause(2500);
  }
  game.Click(574, 573);
  e2e::ParkPointer(game);
  game.Pause(5000);
  if (!Measure(game, "game screen, level 1, hint", seconds)) return 1;
  return 0;
}
