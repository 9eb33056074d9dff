// The window layer's styles, places and parents as the SDL backend shows them
// on an X display, and the input of a window inside a host window. Needs a
// display (run under xvfb-run); skips without one.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sys/Sys.h"
#include "platform/window/Window.h"
#include "platform/window/XTestDisplay.h"
#include "platform/window/x11/XEventGate.h"
#include "support/XFloodRun.h"
// After Xlib's own headers.
#include <SDL2/SDL_syswm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_TRUE(win::Init(win::Backend::kSdl));
    mDisplay = xtest::OpenDisplay();
    ASSERT_NE(mDisplay, nullptr);
    win::RegisterClass("Test", &win::DefWindowProc);
  }
  void TearDown() override {
    win::Shutdown();
    if (mDisplay) XCloseDisplay(mDisplay);
  }

  uint32_t SdlFlags(win::HWND hwnd) {
    return SDL_GetWindowFlags(static_cast<SDL_Window*>(win::NativeWindow(hwnd)));
  }

  // The X parent of a window and its place in it, once the server agrees with
  // `wantParent` (the backend's requests travel on another connection).
  unsigned long XParent(win::HWND hwnd, unsigned long wantParent) {
    unsigned long parent = 0;
    for (uint32_t start = sys::Ticks(); sys::Ticks() - start < 5000; sys::SleepMs(5)) {
      XSync(mDisplay, False);
      Window root = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(mDisplay, hwnd, &root, &parent, &children, &count)) return 0;
      if (children) XFree(children);
      if (parent == wantParent) break;
    }
    return parent;
  }

  Display* mDisplay = nullptr;
};

TEST_F(SdlWindow, StylesShowAsFrameAndLayer) {
  const win::HWND w = win::CreateWindow("Test", "t", 0, 0, 0, 200, 100, 0);
  ASSERT_NE(win::NativeWindow(w), nullptr);
  win::SetWindowLong(w, win::GWL_STYLE, win::WS_POPUP);
  EXPECT_TRUE(SdlFlags(w) & SDL_WINDOW_BORDERLESS);
  win::SetWindowLong(w, win::GWL_STYLE, win::WS_CAPTION | win::WS_SYSMENU | win::WS_THICKFRAME);
  EXPECT_FALSE(SdlFlags(w) & SDL_WINDOW_BORDERLESS);
  EXPECT_FALSE(SdlFlags(w) & SDL_WINDOW_RESIZABLE);  // the program keeps its client size
  win::SetWindowPos(w, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  EXPECT_TRUE(SdlFlags(w) & SDL_WINDOW_ALWAYS_ON_TOP);
  win::SetWindowPos(w, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  EXPECT_FALSE(SdlFlags(w) & SDL_WINDOW_ALWAYS_ON_TOP);
}

TEST_F(SdlWindow, MovesAndParentsReachTheServer) {
  const Window host = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 10, 10, 400, 300, 0, 0, 0);
  XMapWindow(mDisplay, host);
  XSync(mDisplay, False);
  const win::HWND child =
      win::CreateWindow("Test", "c", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 100, 50, host);
  ASSERT_EQ(win::GetParent(child), host);
  EXPECT_EQ(XParent(child, host), host);

  // Out of the page's window and back into it.
  EXPECT_EQ(win::SetParent(child, 0), host);
  EXPECT_EQ(XParent(child, DefaultRootWindow(mDisplay)), DefaultRootWindow(mDisplay));
  EXPECT_EQ(win::SetParent(child, host), 0u);
  EXPECT_EQ(XParent(child, host), host);

  win::SetWindowPos(child, 0, 30, 20, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
  int x = -1, y = -1;
  Window under = 0;
  for (uint32_t start = sys::Ticks(); sys::Ticks() - start < 5000 && (x != 30 || y != 20); sys::SleepMs(5)) {
    XSync(mDisplay, False);
    XTranslateCoordinates(mDisplay, child, host, 0, 0, &x, &y, &under);
  }
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 20);

  // A window that SDL made itself stays where it is.
  const win::HWND top = win::CreateWindow("Test", "t", 0, 0, 0, 100, 50, 0);
  EXPECT_EQ(win::SetParent(top, host), 0u);
  EXPECT_EQ(win::GetParent(top), 0u);
  win::DestroyWindow(child);
  XDestroyWindow(mDisplay, host);
}

// What the window inside the host heard: input messages in order, in short.
std::vector<std::string> gHeard;

win::LRESULT Recorder(win::HWND hwnd, uint32_t message, win::WPARAM wp, win::LPARAM lp) {
  switch (message) {
    case win::WM_MOUSEMOVE:
      gHeard.push_back("move");
      break;
    case win::WM_LBUTTONDOWN:
      gHeard.push_back("down");
      break;
    case win::WM_MOUSEWHEEL:
      gHeard.push_back("wheel");
      break;
    case win::WM_KEYDOWN:
      gHeard.push_back("key " + std::to_string(wp));
      break;
    case win::WM_CHAR:
      gHeard.push_back(std::string("char ") + static_cast<char>(wp));
      break;
    default:
      break;
  }
  return win::DefWindowProc(hwnd, message, wp, lp);
}

bool Heard(const std::string& what) {
  for (const std::string& h : gHeard)
    if (h == what) return true;
  return false;
}

// A window inside a host window (a page) hears the pointer, the wheel, keys and
// typed characters as a window of its own does. It takes the keyboard when
// clicked, and lets it go when the host gives the focus elsewhere.
TEST_F(SdlWindow, AWindowInsideAHostTakesPointerAndKeys) {
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(mDisplay, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTest";
  win::RegisterClass("Recorder", &Recorder);
  const Window host = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 400, 300, 0, 0, 0);
  XMapWindow(mDisplay, host);
  XSync(mDisplay, False);
  const win::HWND child =
      win::CreateWindow("Recorder", "c", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 400, 300, host);
  ASSERT_NE(child, 0u);
  gHeard.clear();
  const auto pumpUntil = [](const std::string& what) {
    for (uint32_t start = sys::Ticks(); sys::Ticks() - start < 5000; sys::SleepMs(5)) {
      win::Msg msg;
      while (win::PeekMessage(&msg, true)) win::DispatchMessage(msg);
      if (Heard(what)) return true;
    }
    return false;
  };
  const auto pump = [](int ms) {
    for (uint32_t start = sys::Ticks(); sys::Ticks() - start < static_cast<uint32_t>(ms); sys::SleepMs(5)) {
      win::Msg msg;
      while (win::PeekMessage(&msg, true)) win::DispatchMessage(msg);
    }
  };
  const auto type = [this](KeySym key) {
    const KeyCode code = XKeysymToKeycode(mDisplay, key);
    XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
    XFlush(mDisplay);
  };
  const auto click = [this] {
    XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
    XFlush(mDisplay);
  };
  // A player types once the click has taken effect: the window has the focus.
  const auto focusTaken = [&] {
    Window focus = 0;
    int revert = 0;
    for (uint32_t start = sys::Ticks(); sys::Ticks() - start < 5000 && focus != child; sys::SleepMs(5)) {
      pump(5);
      XGetInputFocus(mDisplay, &focus, &revert);
    }
    pump(50);
    return focus == child;
  };
  pump(200);  // the window is shown
  XTestFakeMotionEvent(mDisplay, -1, 100, 80, CurrentTime);
  XTestFakeMotionEvent(mDisplay, -1, 120, 90, CurrentTime);
  XFlush(mDisplay);
  EXPECT_TRUE(pumpUntil("move"));
  click();
  EXPECT_TRUE(pumpUntil("down"));
  EXPECT_TRUE(focusTaken());
  XTestFakeButtonEvent(mDisplay, 5, True, CurrentTime);
  XTestFakeButtonEvent(mDisplay, 5, False, CurrentTime);
  XFlush(mDisplay);
  EXPECT_TRUE(pumpUntil("wheel"));
  type(XK_a);
  EXPECT_TRUE(pumpUntil("char a"));
  EXPECT_TRUE(Heard("key 65"));
  type(XK_Escape);
  EXPECT_TRUE(pumpUntil("key 27"));

  // The host takes the keyboard back: nothing typed reaches the window until
  // it is clicked again.
  XSetInputFocus(mDisplay, host, RevertToParent, CurrentTime);
  XSync(mDisplay, False);
  pump(200);
  type(XK_b);
  EXPECT_FALSE(pumpUntil("char b"));
  gHeard.clear();
  click();
  EXPECT_TRUE(pumpUntil("down"));
  EXPECT_TRUE(focusTaken());
  type(XK_c);
  EXPECT_TRUE(pumpUntil("char c"));
  win::DestroyWindow(child);
  XDestroyWindow(mDisplay, host);
}

// Letters beyond ASCII typed on the keyboard (X keysyms, through the input
// method SDL reads them with) reach the window as their 8-bit characters; a
// character the program cannot hold (the euro sign, above 255) is dropped.
TEST_F(SdlWindow, TypedLettersBeyondAsciiArriveAsTheirCharacters) {
  int event, error, major, minor;
  if (!XTestQueryExtension(mDisplay, &event, &error, &major, &minor))
    GTEST_SKIP() << "the X server has no XTest";
  const win::HWND w = win::CreateWindow("Test", "t", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 200, 100, 0);
  ASSERT_NE(win::NativeWindow(w), nullptr);
  // The keyboard's focus on the window, once it is mapped.
  XWindowAttributes attributes{};
  for (uint32_t start = sys::Ticks(); sys::Ticks() - start < 5000; sys::SleepMs(5)) {
    win::Msg msg;
    while (win::PeekMessage(&msg, true)) {
    }
    if (XGetWindowAttributes(mDisplay, w, &attributes) && attributes.map_state == IsViewable) break;
  }
  ASSERT_EQ(attributes.map_state, IsViewable);
  XSetInputFocus(mDisplay, w, RevertToParent, CurrentTime);
  XSync(mDisplay, False);

  // Two spare key codes of the server's keyboard carry the keysyms.
  int lowest = 0, highest = 0;
  XDisplayKeycodes(mDisplay, &lowest, &highest);
  const KeySym typed[] = {XK_eacute, XK_EuroSign, XK_udiaeresis};
  std::vector<KeyCode> codes;
  for (int code = highest; code >= lowest && codes.size() < std::size(typed); --code) {
    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(mDisplay, static_cast<KeyCode>(code), 1, &perCode);
    bool spare = true;
    for (int i = 0; i < perCode; ++i) spare = spare && syms[i] == NoSymbol;
    if (syms) XFree(syms);
    if (!spare) continue;
    KeySym sym = typed[codes.size()];
    XChangeKeyboardMapping(mDisplay, code, 1, &sym, 1);
    codes.push_back(static_cast<KeyCode>(code));
  }
  ASSERT_EQ(codes.size(), std::size(typed)) << "no spare key codes";
  XSync(mDisplay, False);
  sys::SleepMs(300);  // the mapping change reaches SDL's connection
  for (KeyCode code : codes) {
    XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
  }
  XSync(mDisplay, False);

  std::vector<unsigned> chars;
  for (uint32_t start = sys::Ticks(); sys::Ticks() - start < 5000 && chars.size() < 2; sys::SleepMs(5)) {
    win::Msg msg;
    while (win::PeekMessage(&msg, true))
      if (msg.message == win::WM_CHAR) chars.push_back(static_cast<unsigned>(msg.wParam));
  }
  EXPECT_EQ(chars, (std::vector<unsigned>{0xE9, 0xFC}));
  win::DestroyWindow(w);
}

// Another client floods a window with property changes or synthetic events:
// what the program holds of them stays bounded (Xlib's queue, the events held
// back for later batches), repeats take the place of what they repeat, and a
// look at the queue ends while the flood goes on. (Once, a look went on for as
// long as the flood lasted, and the queue grew without bound.)
TEST_F(SdlWindow, AFloodedWindowIsReadInBoundedBatches) {
  for (const char* flood : {"properties", "events"}) {
    const win::HWND w = win::CreateWindow("Test", "t", win::WS_VISIBLE, 0, 0, 200, 100, 0);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(win::NativeWindow(w)), &info));
    Display* sdlDisplay = info.info.x11.display;
    const win::xgate::Counts before = win::xgate::Totals();
    const pid_t flooder = testsupport::StartXFlood(w, flood);
    uint32_t longest = 0;
    size_t mostHeld = 0;
    int mostQueued = 0;
    win::Msg msg;
    for (uint32_t start = sys::Ticks(); sys::Ticks() - start < 3000;) {
      const uint32_t lookStart = sys::Ticks();
      while (win::PeekMessage(&msg, true)) win::DispatchMessage(msg);
      longest = std::max(longest, sys::Ticks() - lookStart);
      mostHeld = std::max(mostHeld, win::xgate::Held());
      mostQueued = std::max(mostQueued, XQLength(sdlDisplay));
      win::WaitMessage(5);
    }
    testsupport::StopXFlood(flooder);
    const win::xgate::Counts after = win::xgate::Totals();
    win::DestroyWindow(w);
    EXPECT_LT(longest, 2000u) << flood;
    EXPECT_LE(mostHeld, win::xgate::kHeldMost) << flood;
    EXPECT_LE(mostQueued, win::xgate::kQueuedMost) << flood;
    EXPECT_GT(after.coalesced + after.dropped, before.coalesced + before.dropped) << flood;
  }
}

}  // namespace
