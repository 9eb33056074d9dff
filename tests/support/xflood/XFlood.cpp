// xflood: another X client on the display flooding one window, for the tests
// that hold the game to its bounds under such a flood. It sends requests as
// fast as the X server takes them until SIGTERM or SIGINT, then prints how many
// it sent. Errors (the window has gone) are ignored: the flood goes on.
//
//   xflood WINDOW properties   property changes on WINDOW (its owner hears of
//                              each one it selected PropertyChangeMask for)
//   xflood WINDOW events       synthetic ClientMessages of an atom nobody knows,
//                              sent with no event mask: they reach the client
//                              that made WINDOW, whatever it selected
//   xflood WINDOW messages     the same with the game's own message atom and a
//                              message the game answers and otherwise ignores
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "usage: xflood WINDOW properties|events|messages\n"
    "Floods the X window WINDOW (hex or decimal id) on $DISPLAY until SIGTERM, then prints the count sent.\n";

volatile sig_atomic_t gStop = 0;

void OnSignal(int) { gStop = 1; }

int IgnoreError(Display*, XErrorEvent*) { return 0; }

enum class Kind { kProperties, kEvents, kMessages };

bool ParseKind(const char* word, Kind* kind) {
  if (strcmp(word, "properties") == 0) {
    *kind = Kind::kProperties;
  } else if (strcmp(word, "events") == 0) {
    *kind = Kind::kEvents;
  } else if (strcmp(word, "messages") == 0) {
    *kind = Kind::kMessages;
  } else {
    return false;
  }
  return true;
}

void SendOne(Display* d, Window w, Kind kind, Atom atom, long n) {
  if (kind == Kind::kProperties) {
    XChangeProperty(d, w, atom, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&n), 1);
    return;
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = atom;
  e.xclient.format = 32;
  // The game's message layout: {message, wParam, lParam, reply window, serial}.
  e.xclient.data.l[0] = kind == Kind::kMessages ? 0x0400 + 100 : n;
  e.xclient.data.l[1] = n;
  XSendEvent(d, w, False, NoEventMask, &e);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(kUsage, stdout);
    return 0;
  }
  Kind kind = Kind::kProperties;
  char* end = nullptr;
  const unsigned long window = argc == 3 ? strtoul(argv[1], &end, 0) : 0;
  if (argc != 3 || !ParseKind(argv[2], &kind)) {
    fputs(kUsage, stderr);
    return 2;
  }
  if (*end != 0 || window == 0) {
    fprintf(stderr, "xflood: not a window id: %s\n", argv[1]);
    return 1;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    fputs("xflood: cannot open the X display\n", stderr);
    return 1;
  }
  XSetErrorHandler(IgnoreError);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  const Atom atom = XInternAtom(d, kind == Kind::kMessages ? "VANTOREL_WM" : "XFLOOD", False);
  long sent = 0;
  while (!gStop) {
    for (int i = 0; i < 512; ++i) SendOne(d, window, kind, atom, sent++);
    XFlush(d);
  }
  printf("sent %ld\n", sent);
  XCloseDisplay(d);
  return 0;
}
