// Starts the game program on an X display, moves the pointer over its window
// and reads the window's pixels back: the drawn arrow follows the pointer and
// leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/sys/Sys.h"

// After every other header: Xlib's macros would clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr unsigned long kOutline = 0x1c1a22;  // the arrow's outline colour

// The top-level window titled `title`, or 0.
Window FindWindow(Display* display, const char* title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::string(name) == title) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// A window that went away (the program ended) must fail the test, not end it.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

unsigned long PixelAt(Display* display, Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

// Polls until the pixel has (or, with `is` false, no longer has) the colour.
bool WaitForPixel(Display* display, Window window, int x, int y, unsigned long colour, bool is) {
  for (int i = 0; i < 500; ++i) {
    if ((PixelAt(display, window, x, y) == colour) == is) return true;
    sys::SleepMs(10);
  }
  return false;
}

TEST(CursorOnScreen, TheArrowFollowsThePointer) {
  Display* display = getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
  if (!display) GTEST_SKIP() << "no X display";
  XSetErrorHandler(IgnoreXError);
  char folder[] = "/tmp/vantorel-cursor-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string root = folder;
  mkdir((root + "/run").c_str(), 0700);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);

  const int pid = sys::Spawn(VANTOREL_PROGRAM, {"--multiple"});
  ASSERT_GT(pid, 0);
  Window game = 0;
  for (int i = 0; i < 1000 && !game; ++i) {
    game = FindWindow(display, "Orvane");
    if (!game) sys::SleepMs(20);
  }
  ASSERT_NE(game, 0u);
  XWindowAttributes attributes;
  for (int i = 0; i < 500; ++i) {
    XGetWindowAttributes(display, game, &attributes);
    if (attributes.map_state == IsViewable && attributes.width == 800) break;
    sys::SleepMs(10);
  }
  ASSERT_EQ(attributes.width, 800);

  // The tip of the arrow is its hot spot: it lands on the pointer.
  const struct { int x, y; } places[] = {{200, 150}, {420, 310}, {205, 152}};
  for (const auto& p : places) {
    XWarpPointer(display, None, game, 0, 0, 0, 0, p.x, p.y);
    XSync(display, False);
    EXPECT_TRUE(WaitForPixel(display, game, p.x, p.y, kOutline, true)) << p.x << "," << p.y;
  }
  // Nothing stays where the arrow was.
  EXPECT_TRUE(WaitForPixel(display, game, 420, 310, kOutline, false));
  EXPECT_NE(PixelAt(display, game, 200, 150), kOutline);

  kill(pid, SIGTERM);
  EXPECT_EQ(sys::WaitProcess(pid), 0);
  XCloseDisplay(display);
  std::system(("rm -rf '" + root + "'").c_str());
}

}  // namespace
