// A stand-in for the game inside the host control's window: it makes a child window
// of one known colour covering its host window, reports SessionReady, sends one
// message that waits for the host's answer (and reports the answer with a
// GameReady event of mode "Answered"), and echoes every command code as
// GameBreak("<data><breakpoint>CODE</breakpoint></data>"). It ends with 0 on a
// quit message or when its host window goes.
//
// Words on its command line change it: "exitearly" exits with 1 before making a
// window; "ignorequit" ignores the quit, the host window's end and SIGTERM;
// "longtext" first sends a text of 2,000 characters; "foreigntext" first sends a
// text of no form the game sends; "everykind" follows SessionReady with one event
// of every other kind, back to back; "slowquit" takes 1.2 s to honour a quit. It
// tells on standard error what ended it.

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/window/x11/XBridge.h"
#include "tests/hostcontrol/testgame/TestGameColour.h"

namespace {

constexpr uint32_t kWmUser = 0x0400, kWmQuit = 0x0012;
constexpr uint32_t kWaitingSerial = 77;

bool gIgnoreQuit = false;

// The texts of the game's events, as the game writes them.
constexpr const char* kEveryKind[] = {
    "ScoreSubmit(\"<game><score>120</score><time>3</time></game>\")",
    "ScoreSubmit(\"<game><score>120</score><time>3</time><level>2</level><sublevel>1</sublevel></game>\")",
    "ScoreBroadcast(\"<game><score>120</score><time>3</time></game>\")",
    "MaxLevelReached",
    "GameBreak(\"<data><breakpoint>1</breakpoint></data>\")",
    "GameReady(\"<data><mode>Adventure</mode></data>\")",
    "GoDeluxe",
    "CustomEvent(\"<gamedata>CustomEvent</gamedata>\")",
    "GamePause(\"<data>true</data>\")",
    "GamePause(\"<data>false</data>\")",
    "GameEnd(\"<gamedata></gamedata>\")",
};

void PostText(Display* d, unsigned long host, const std::string& text) {
  for (size_t at = 0; at <= text.size(); at += 8) {
    uint8_t piece[8] = {};
    memcpy(piece, text.data() + at, std::min<size_t>(8, text.size() + 1 - at));
    uint32_t lo = 0, hi = 0;
    memcpy(&lo, piece, 4);
    memcpy(&hi, piece + 4, 4);
    win::xbridge::Post(d, host, {kWmUser, lo, hi, 0, 0});
  }
  XFlush(d);
}

int OnDisplayLost(Display*) {
  while (gIgnoreQuit) pause();
  _exit(0);
}

bool HasWord(int argc, char** argv, const char* word) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], word) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (HasWord(argc, argv, "exitearly")) return 1;
  gIgnoreQuit = HasWord(argc, argv, "ignorequit");
  const bool slowQuit = HasWord(argc, argv, "slowquit");
  if (gIgnoreQuit) signal(SIGTERM, SIG_IGN);
  unsigned long host = 0;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "-wnd=", 5) == 0) host = strtoul(argv[i] + 5, nullptr, 16);
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d || !win::xbridge::WindowExists(d, host)) return 255;
  XSetIOErrorHandler(OnDisplayLost);
  int width = 0, height = 0;
  win::xbridge::ClientSize(d, host, &width, &height);
  const Window own = XCreateSimpleWindow(d, host, 0, 0, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, 0, kTestGameColour);
  XSelectInput(d, own, StructureNotifyMask);
  XMapWindow(d, own);
  XSync(d, False);

  if (HasWord(argc, argv, "longtext"))
    PostText(d, host, "GameReady(\"<data><mode>" + std::string(2000, 'A') + "</mode></data>\")");
  if (HasWord(argc, argv, "foreigntext")) PostText(d, host, "alert(document.cookie)");
  PostText(d, host, "SessionReady(\"<data></data>\")");
  if (HasWord(argc, argv, "everykind")) {
    for (const char* text : kEveryKind) PostText(d, host, text);
  }
  win::xbridge::Post(d, host, {kWmUser + 2, 0, 0, own, kWaitingSerial});
  XFlush(d);

  for (;;) {
    if (XPending(d) == 0) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 100);
      continue;
    }
    XEvent ev;
    XNextEvent(d, &ev);
    win::xbridge::Packet packet;
    const int kind = win::xbridge::Decode(d, &ev, &packet);
    if (kind == 2 && packet.serial == kWaitingSerial) {
      PostText(d, host, "GameReady(\"<data><mode>Answered</mode></data>\")");
    } else if (kind == 1 && packet.message == kWmUser) {
      PostText(d, host,
               "GameBreak(\"<data><breakpoint>" + std::to_string(packet.wParam) + "</breakpoint></data>\")");
    } else if (kind == 1 && packet.message == kWmQuit && !gIgnoreQuit) {
      fputs("testgame: ended by the quit message\n", stderr);
      break;
    } else if (ev.type == DestroyNotify && ev.xdestroywindow.window == own && !gIgnoreQuit) {
      fputs("testgame: ended as its window went\n", stderr);
      break;
    }
  }
  XCloseDisplay(d);
  if (slowQuit) usleep(1200 * 1000);
  return 0;
}
