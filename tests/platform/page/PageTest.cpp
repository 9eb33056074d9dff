// Starts the game program as a page would: inside a host window, in the first web
// edition, and checks the channel both ways; also the program's exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sys/Sys.h"
#include "platform/window/Window.h"
#include "platform/window/x11/XBridge.h"

// After every other header: Xlib's macros would clash with them.
#include <X11/Xlib.h>

namespace {

// A private data and runtime folder for the program under test.
class ProgramEnv {
 public:
  ProgramEnv() {
    char tmpl[] = "/tmp/vantorel-page-XXXXXX";
    mRoot = mkdtemp(tmpl);
    mkdir((mRoot + "/run").c_str(), 0700);
    setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (mRoot + "/run").c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1", 0);
    setenv("LSAN_OPTIONS", "suppressions=" VANTOREL_SOURCE_DIR "/tests/platform/page/lsan.supp", 1);
  }
  ~ProgramEnv() { std::system(("rm -rf '" + mRoot + "'").c_str()); }
  const std::string& Root() const { return mRoot; }

 private:
  std::string mRoot;
};

int RunProgram(const std::vector<std::string>& args) { return sys::WaitProcess(sys::Spawn(VANTOREL_PROGRAM, args)); }

TEST(Program, ExitCodesAndLog) {
  ProgramEnv env;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_EQ(RunProgram({"-wnd=0"}), 255);
  EXPECT_EQ(RunProgram({"-wnd=1234567"}), 255);  // no such window

  // A first copy holds the lock; a second one leaves at once with 0.
  const int first = sys::Spawn(VANTOREL_PROGRAM, {});
  ASSERT_GT(first, 0);
  const std::string log = env.Root() + "/data/Orvane/Vantorel/logfile.txt";
  for (int i = 0; i < 200 && access(log.c_str(), F_OK) != 0; ++i) sys::SleepMs(20);
  EXPECT_EQ(RunProgram({}), 0);
  kill(first, SIGTERM);  // asks the window to close; the program ends normally
  EXPECT_EQ(sys::WaitProcess(first), 0);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Vantorel, version 1.0.0.0."), std::string::npos) << text.str();
  unsetenv("SDL_VIDEODRIVER");
}

class Page : public ::testing::Test {
 protected:
  void SetUp() override {
    mDisplay = getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!mDisplay) GTEST_SKIP() << "no X display";
    mHost = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(mDisplay, mHost);
    XSync(mDisplay, False);
  }
  void TearDown() override {
    if (!mDisplay) return;
    XDestroyWindow(mDisplay, mHost);
    XCloseDisplay(mDisplay);
  }

  // Collects pieces posted to the host window until a whole text has arrived.
  bool NextText(std::string* text, uint32_t timeoutMs) {
    const uint32_t start = sys::Ticks();
    std::string current;
    while (sys::Ticks() - start < timeoutMs) {
      while (XPending(mDisplay)) {
        XEvent ev;
        XNextEvent(mDisplay, &ev);
        win::xbridge::Packet p;
        if (win::xbridge::Decode(mDisplay, &ev, &p) != 1 || p.message != win::WM_USER) continue;
        char bytes[8];
        memcpy(bytes, &p.wParam, 4);
        memcpy(bytes + 4, &p.lParam, 4);
        const size_t n = strnlen(bytes, 8);
        current.append(bytes, n);
        if (n < 8) {
          *text = current;
          return true;
        }
      }
      sys::SleepMs(5);
    }
    return false;
  }

  void PostToGame(uint32_t message, uint32_t wParam) {
    const unsigned long game = win::xbridge::FirstChild(mDisplay, mHost);
    ASSERT_NE(game, 0u);
    ASSERT_TRUE(win::xbridge::Post(mDisplay, game, {message, wParam, 0, 0, 0}));
    XFlush(mDisplay);
  }

  Display* mDisplay = nullptr;
  unsigned long mHost = 0;
};

TEST_F(Page, SessionReadyThenStartThenQuit) {
  ProgramEnv env;
  char wnd[32];
  snprintf(wnd, sizeof wnd, "-wnd=%lx", mHost);
  const int pid = sys::Spawn(VANTOREL_PROGRAM, {wnd, "-corvex"});
  ASSERT_GT(pid, 0);
  std::string text;
  ASSERT_TRUE(NextText(&text, 20000));
  EXPECT_EQ(text, "SessionReady(\"<data></data>\")");
  EXPECT_EQ(win::xbridge::FirstChild(mDisplay, mHost) != 0, true);
  PostToGame(win::WM_USER, 9);  // session start: the game stops waiting
  PostToGame(win::WM_USER, 7);  // game start
  sys::SleepMs(200);
  PostToGame(win::WM_QUIT, 0);
  EXPECT_EQ(sys::WaitProcess(pid), 0);
  // Embedded without the host flag, the program writes no log.
  EXPECT_NE(access((env.Root() + "/data/Orvane/Vantorel/logfile.txt").c_str(), F_OK), 0);
}

}  // namespace

// A run in which a test skipped (no X display) ends with 77, which CTest
// reports as a skip rather than a pass.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  return result == 0 && run.skipped_test_count() > 0 ? 77 : result;
}
