// The game program's entry: hands the game's start-up to the engine.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/TString.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/EngineMain.h"
#include "game/frontend/app/GameMain.h"

namespace {

// The switches the engine reads from the command line; any other word is ignored,
// as a host page may pass its own.
constexpr char kUsage[] =
    "usage: vantorel [SWITCH]...\n"
    "Plays the game in its own window, or inside a host window.\n"
    "  -wnd=HEX           play inside the X window with this (hexadecimal) id, speaking the page channel\n"
    "  -corvex            the first web edition, as a web page runs it (no hall of fame)\n"
    "  -url=ADDRESS       the address the download button opens\n"
    "  -anon N            scores: 0 named, 1 anonymous, 2 anonymous and kept on this computer\n"
    "  -cheat             typed cheat words take effect\n"
    "  -nimbo             the game portal's logo in a corner of the loading screen\n"
    "  -halvo             the second, timed web edition; with -upsell_levels=N and -max_levels=N\n"
    "  -xk=VALUE          the web page's player sets full screen itself\n"
    "  -host=PROGRAM      inside a host window, open links with PROGRAM (default xdg-open)\n"
    "  -wd=FOLDER         run in FOLDER, which holds the game's assets folder (quote it when it has blanks)\n"
    "  --multiple         start even while another copy runs\n"
    "  --axtest           the program's own window stands in for the host window\n"
    "  --cheat=CODE       a developer code, checked against this computer\n"
    "  options=K=V&K=V    settings for this run\n"
    "  -h, --help         print this and exit\n"
    "SDL_VIDEODRIVER=dummy runs it without a window; VANTOREL_AUDIO=null plays silently.\n";

// SDL falls back to drawing into memory when there is no display, and the game
// would run unseen until killed. A driver named in SDL_VIDEODRIVER is the
// user's choice (dummy runs it headless on purpose).
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      fputs(kUsage, stdout);
      return 0;
    }
  }
  if (!HasDisplay()) {
    fputs(
        "vantorel: no display to show the game on (DISPLAY is not set); SDL_VIDEODRIVER=dummy runs it "
        "without a window\n",
        stderr);
    return 1;
  }
  const TString line = JoinArguments(argc, argv);
  return EngineMain(
      line.CStr(), [](TEngine* engine, const char* commandLine) { GameMain(engine, commandLine); }, false);
}
