// Starts the game program on an X display, moves the pointer over its window
// and reads the window's pixels back: the drawn arrow follows the pointer and
// leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sys/Sys.h"
#include "support/WindowedPreference.h"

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

// The game program on the display, in private data and runtime folders.
class Game {
 public:
  explicit Game(Display* display) : mDisplay(display) {
    std::string folder = (std::filesystem::temp_directory_path() / "vantorel-cursor-XXXXXX").string();
    if (mkdtemp(folder.data())) mRoot = folder;
    mkdir((mRoot + "/run").c_str(), 0700);
    setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (mRoot + "/run").c_str(), 1);
    // The game's own window, not the full screen it starts in by default.
    WriteWindowedPreference(mRoot + "/data/Orvane/Vantorel", VANTOREL_PROGRAM);
    mPid = sys::Spawn(VANTOREL_PROGRAM, {"--multiple"});
  }
  ~Game() {
    if (mPid > 0) kill(mPid, SIGKILL);
    sys::WaitProcess(mPid);
    if (!mRoot.empty()) std::system(("rm -rf '" + mRoot + "'").c_str());
  }

  // The game's window once it is shown at its full size, or 0.
  Window WaitForWindow() {
    Window game = 0;
    for (int i = 0; i < 1000 && !game && mPid > 0; ++i) {
      game = FindWindow(mDisplay, "Vantorel");  // the title the string table gives
      if (!game) sys::SleepMs(20);
    }
    if (!game) return 0;
    XWindowAttributes attributes;
    for (int i = 0; i < 500; ++i) {
      XGetWindowAttributes(mDisplay, game, &attributes);
      if (attributes.map_state == IsViewable && attributes.width == 800) return game;
      sys::SleepMs(10);
    }
    return 0;
  }

  // Asks the program to close; its exit status.
  int Close() {
    kill(mPid, SIGTERM);
    const int status = sys::WaitProcess(mPid);
    mPid = -1;
    return status;
  }

 private:
  Display* mDisplay;
  std::string mRoot;
  int mPid = -1;
};

TEST(CursorOnScreen, TheArrowFollowsThePointer) {
  Display* display = getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
  if (!display) GTEST_SKIP() << "no X display";
  XSetErrorHandler(IgnoreXError);
  Game program(display);
  const Window game = program.WaitForWindow();
  ASSERT_NE(game, 0u);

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

  EXPECT_EQ(program.Close(), 0);
  XCloseDisplay(display);
}

// The window is made at the desktop's origin and then centred under a pointer
// that does not move: the arrow still starts where the pointer is.
TEST(CursorOnScreen, AtStartTheArrowIsWhereThePointerIs) {
  Display* display = getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
  if (!display) GTEST_SKIP() << "no X display";
  XSetErrorHandler(IgnoreXError);
  const int screen = DefaultScreen(display);
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, DisplayWidth(display, screen) / 2,
               DisplayHeight(display, screen) / 2);
  XSync(display, False);
  Game program(display);
  const Window game = program.WaitForWindow();
  ASSERT_NE(game, 0u);
  // The window is first shown at the desktop's origin, then centred: where it
  // ends up is where it has stayed for half a second.
  int left = -1, top = -1;
  for (int i = 0, still = 0; i < 500 && still < 50; ++i) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, game, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    still = x == left && y == top ? still + 1 : 0;
    left = x;
    top = y;
    sys::SleepMs(10);
  }
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = -1, y = -1;
  unsigned mask = 0;
  XQueryPointer(display, game, &root, &child, &rootX, &rootY, &x, &y, &mask);
  if (x < 0 || y < 0 || x >= 800 || y >= 600) GTEST_SKIP() << "the window did not open under the pointer";
  EXPECT_TRUE(WaitForPixel(display, game, x, y, kOutline, true))
      << "window at " << left << "," << top << ", pointer at " << x << "," << y;
  EXPECT_EQ(program.Close(), 0);
  XCloseDisplay(display);
}

}  // namespace
