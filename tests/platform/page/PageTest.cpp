// Starts the game program as a page would: inside a host window, in the first web
// edition, and checks the channel both ways; also the program's exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sys/Sys.h"
#include "platform/window/Window.h"
#include "platform/window/x11/XBridge.h"
#include "tests/support/GameTime.h"

// After every other header: Xlib's macros would clash with them.
#include <X11/Xlib.h>

namespace {

// A private data and runtime folder for the program under test.
class ProgramEnv {
 public:
  ProgramEnv() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantorel-page-XXXXXX").string();
    mRoot = mkdtemp(tmpl.data());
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

// Two copies of one user at once (--multiple here; or one started with a runtime
// folder and one without): the second writes a log of its own, and the first
// copy's log, lines from before and after the second started, stays whole.
TEST(Program, ASecondCopyWritesALogOfItsOwn) {
  ProgramEnv env;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const std::string folder = env.Root() + "/data/Orvane/Vantorel/";
  auto waitForLog = [&](const std::string& name) {
    for (int i = 0; i < 500 && access((folder + name).c_str(), F_OK) != 0; ++i) sys::SleepMs(20);
    return access((folder + name).c_str(), F_OK) == 0;
  };
  auto read = [&](const std::string& name) {
    std::ifstream in(folder + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const int first = sys::Spawn(VANTOREL_PROGRAM, {});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(waitForLog("logfile.txt"));
  struct stat before {};
  ASSERT_EQ(stat((folder + "logfile.txt").c_str(), &before), 0);
  const int second = sys::Spawn(VANTOREL_PROGRAM, {"--multiple"});
  ASSERT_GT(second, 0);
  EXPECT_TRUE(waitForLog("logfile-2.txt"));
  kill(second, SIGTERM);
  EXPECT_EQ(sys::WaitProcess(second), 0);
  kill(first, SIGTERM);
  EXPECT_EQ(sys::WaitProcess(first), 0);
  struct stat after {};
  ASSERT_EQ(stat((folder + "logfile.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the first copy's log was replaced";
  EXPECT_GE(after.st_size, before.st_size) << "the first copy's log was emptied";
  const std::string firstLog = read("logfile.txt"), secondLog = read("logfile-2.txt");
  EXPECT_NE(firstLog.find("Vantorel, version 1.0.0.0."), std::string::npos) << firstLog;
  EXPECT_NE(secondLog.find("Vantorel, version 1.0.0.0."), std::string::npos) << secondLog;
  unsetenv("SDL_VIDEODRIVER");
}

// A display that is named but cannot be reached ends the start with 1, where
// the game would otherwise run on unseen until killed.
TEST(Program, AnUnreachableDisplayEndsTheStartAtOnce) {
  ProgramEnv env;
  const char* display = getenv("DISPLAY");
  const std::string saved = display ? display : "";
  setenv("DISPLAY", ":4093", 1);  // no X server listens there
  unsetenv("SDL_VIDEODRIVER");
  const int pid = sys::Spawn(VANTOREL_PROGRAM, {"-corvex", "-nimbo", "--multiple"});
  ASSERT_GT(pid, 0);
  int status = -1;
  for (int i = 0; i < 1500 && status == -1; ++i) {
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) == pid)
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
    else
      sys::SleepMs(20);
  }
  if (status == -1) {
    kill(pid, SIGKILL);
    sys::WaitProcess(pid);
  }
  if (display)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
  EXPECT_EQ(status, 1) << "still running after 30 s, or ended otherwise";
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

  // Collects pieces posted to the host window until a whole text has arrived,
  // for at most `timeoutMs` of the game's time (support/GameTime.h).
  bool NextText(std::string* text, uint32_t timeoutMs, pid_t game) {
    const testsupport::GameTime time({game});
    std::string current;
    while (!time.Over(timeoutMs / 1000.0)) {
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
  ASSERT_TRUE(NextText(&text, 20000, pid));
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

// A game in a page leaves no folder of its own making. Its sound start-up (a
// real attempt, as in a page) makes none in a fresh runtime folder, does not
// make a missing one, and without one makes none under $TMPDIR nor in the
// user's configuration.
TEST_F(Page, SoundStartUpLeavesNoFolderBehind) {
  namespace fs = std::filesystem;
  ProgramEnv env;
  const std::string run = env.Root() + "/run", tmp = env.Root() + "/tmp", config = env.Root() + "/config";
  const char* oldTmp = getenv("TMPDIR");
  const char* oldConfig = getenv("XDG_CONFIG_HOME");
  const std::string savedTmp = oldTmp ? oldTmp : "", savedConfig = oldConfig ? oldConfig : "";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
  setenv("TMPDIR", tmp.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  unsetenv("VANTOREL_AUDIO");
  unsetenv("PULSE_SERVER");
  auto entries = [](const std::string& folder) {
    std::string names;
    std::error_code error;
    for (const auto& e : fs::recursive_directory_iterator(folder, error)) names += e.path().string() + " ";
    return names;
  };
  enum class Runtime { kFresh, kMissing, kNone };
  for (const Runtime runtime : {Runtime::kFresh, Runtime::kMissing, Runtime::kNone}) {
    SCOPED_TRACE(runtime == Runtime::kFresh     ? "a fresh runtime folder"
                 : runtime == Runtime::kMissing ? "a missing runtime folder"
                                                : "no runtime folder");
    fs::remove_all(run);
    if (runtime == Runtime::kFresh) {
      ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    }
    if (runtime == Runtime::kNone)
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    char wnd[32];
    snprintf(wnd, sizeof wnd, "-wnd=%lx", mHost);
    const int pid = sys::Spawn(VANTOREL_PROGRAM, {wnd, "-corvex"});
    ASSERT_GT(pid, 0);
    std::string text;
    EXPECT_TRUE(NextText(&text, 20000, pid));  // the sound was started before the page is told
    PostToGame(win::WM_QUIT, 0);
    EXPECT_EQ(sys::WaitProcess(pid), 0);
    EXPECT_EQ(fs::exists(run), runtime == Runtime::kFresh);
    EXPECT_EQ(entries(run), "");
    EXPECT_EQ(entries(tmp), "");
    EXPECT_EQ(entries(config), "");
  }
  oldTmp ? setenv("TMPDIR", savedTmp.c_str(), 1) : unsetenv("TMPDIR");
  oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

// Waits at most `ms` of the process's time for it to end; its exit code, or
// -2 when it still runs (it is then killed).
int WaitAtMost(int pid, uint32_t ms) {
  const testsupport::GameTime time({pid});
  int status = 0;
  while (!time.Over(ms / 1000.0)) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    sys::SleepMs(5);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

// The host window here never answers what the game sends it. Each page message
// that the game relays with a send would wait for that answer; messages that
// arrive meanwhile are queued, not handled inside the wait, and all relays of a
// frame share one time limit.
class StuckHost : public Page {
 protected:
  // Starts the game in the first web edition and lets it open its wait.
  int StartGame() {
    char wnd[32];
    snprintf(wnd, sizeof wnd, "-wnd=%lx", mHost);
    // A runner may start tests with SIGINT ignored, which the program would inherit.
    std::signal(SIGINT, SIG_DFL);
    const int pid = sys::Spawn(VANTOREL_PROGRAM, {wnd, "-corvex"});
    mPid = pid;
    std::string text;
    EXPECT_TRUE(NextText(&text, 20000, pid));
    EXPECT_EQ(text, "SessionReady(\"<data></data>\")");
    mGame = win::xbridge::FirstChild(mDisplay, mHost);
    return pid;
  }
  // Sends `message` to the game as a send (answered to the host window).
  void SendToGame(uint32_t message, uint32_t serial) {
    ASSERT_TRUE(win::xbridge::Post(mDisplay, mGame, {message, serial, 0, mHost, serial}));
    XFlush(mDisplay);
  }
  // Reads the host window's events for `ms` of the game's time: counts
  // relayed messages and reports whether the answer with `serial` came.
  bool Watch(uint32_t ms, uint32_t serial, int* relayed) {
    const testsupport::GameTime time({mPid});
    while (!time.Over(ms / 1000.0)) {
      while (XPending(mDisplay)) {
        XEvent ev;
        XNextEvent(mDisplay, &ev);
        win::xbridge::Packet p;
        const int kind = win::xbridge::Decode(mDisplay, &ev, &p);
        if (kind == 1 && p.message == win::WM_USER + 2) ++*relayed;
        if (kind == 2 && p.serial == serial) return true;
      }
      sys::SleepMs(2);
    }
    return false;
  }

  ProgramEnv mEnv;
  unsigned long mGame = 0;
  pid_t mPid = -1;
};

TEST_F(StuckHost, RelaysShareOneTimeLimitAndNeverNest) {
  const int pid = StartGame();
  ASSERT_NE(mGame, 0u);
  constexpr int kRelays = 20;
  for (uint32_t i = 1; i <= kRelays; ++i) SendToGame(win::WM_USER + 2, i);
  SendToGame(win::WM_USER + 100, 999);  // answered once the relays are through
  int relayed = 0;
  const uint32_t start = sys::Ticks();
  // Nested waits would hold the answer back for 20 x 2 s.
  EXPECT_TRUE(Watch(15000, 999, &relayed));
  std::printf("answered after %u ms\n", static_cast<unsigned>(sys::Ticks() - start));
  Watch(200, 0, &relayed);
  EXPECT_EQ(relayed, kRelays);
  PostToGame(win::WM_QUIT, 0);
  EXPECT_EQ(WaitAtMost(pid, 10000), 0);
}

// A quit request ends the program from the page's wait and from a relay's
// wait for the host, queued relays or not.
TEST_F(StuckHost, QuitEndsEveryWait) {
  const struct {
    const char* what;
    int relays;
    int signal;  // 0: the host asks the window to close
  } cases[] = {
      {"SIGTERM in the page's wait", 0, SIGTERM},
      {"SIGINT in the page's wait", 0, SIGINT},
      {"close in the page's wait", 0, 0},
      {"SIGTERM with relays waiting", 20, SIGTERM},
      {"close with relays waiting", 20, 0},
  };
  for (const auto& c : cases) {
    const int pid = StartGame();
    ASSERT_NE(mGame, 0u) << c.what;
    int relayed = 0;
    for (int i = 1; i <= c.relays; ++i) SendToGame(win::WM_USER + 2, static_cast<uint32_t>(i));
    if (c.relays) Watch(300, 0, &relayed);  // the first relay is now waiting for the host
    const uint32_t start = sys::Ticks();
    if (c.signal) {
      kill(pid, c.signal);
    } else {
      ASSERT_TRUE(win::xbridge::Post(mDisplay, mGame, {win::WM_CLOSE, 0, 0, 0, 0}));
      XFlush(mDisplay);
    }
    // The goal is well under a second; the bound leaves room for a loaded machine.
    EXPECT_EQ(WaitAtMost(pid, 5000), 0) << c.what;
    std::printf("%s: ended after %u ms\n", c.what, static_cast<unsigned>(sys::Ticks() - start));
  }
}

}  // namespace
