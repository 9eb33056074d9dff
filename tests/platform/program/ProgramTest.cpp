// Runs the game program: the single-instance lock file is named after the
// product and the user and goes on a clean exit; a "-wd=" folder it cannot
// use ends it with status 1 and says which; a sound device that cannot
// open is one line in the log and nothing on standard error; SIGTERM and a
// closed window end it while a script keeps it busy; a destroyed host
// window ends the embedded program cleanly, whenever it goes.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/Sys.h"
#include "platform/window/x11/XBridge.h"
#include "support/ChildProcess.h"
#include "support/GameTime.h"

// After every other header: Xlib's macros would clash with them.
#include "tests/platform/window/XTestDisplay.h"

namespace {

// A private data and runtime folder; the program's standard error goes to a file.
class Program {
 public:
  Program() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantorel-program-XXXXXX").string();
    mRoot = mkdtemp(tmpl.data());
    mkdir((mRoot + "/run").c_str(), 0700);
  }
  ~Program() {
    if (mPid > 0) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(mRoot, ec);
  }

  // Starts the program with `env` entries "K=V" set ("K=" removes K).
  void Start(const std::vector<std::string>& args, std::vector<std::string> env) {
    env.insert(env.begin(), {"XDG_DATA_HOME=" + mRoot + "/data", "XDG_RUNTIME_DIR=" + mRoot + "/run"});
    // The leak checker's note of the suppressions it used is not the program's output.
    const char* lsan = getenv("LSAN_OPTIONS");
    env.push_back(std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":print_suppressions=0");
    mPid = testsupport::StartChild({VANTOREL_PROGRAM, args, env, "", mRoot + "/stderr.txt", "", false, 0});
    ASSERT_GT(mPid, 0);
  }

  // Waits up to `ms` of the program's time (support/GameTime.h) for it to
  // end; its exit status, or -1 while it runs.
  int WaitForExit(uint32_t ms) {
    const testsupport::GameTime time({mPid});
    do {
      int status = 0;
      if (waitpid(mPid, &status, WNOHANG) == mPid) {
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      sys::SleepMs(10);
    } while (!time.Over(ms / 1000.0));
    return -1;
  }

  bool WaitFor(const std::function<bool()>& done, uint32_t ms) {
    const testsupport::GameTime time({mPid});
    while (!done()) {
      if (time.Over(ms / 1000.0)) return false;
      sys::SleepMs(20);
    }
    return true;
  }

  int Pid() const { return mPid; }
  const std::string& Root() const { return mRoot; }
  std::string Log() const { return Read(mRoot + "/data/Orvane/Vantorel/logfile.txt"); }
  std::string Errors() const { return Read(mRoot + "/stderr.txt"); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string mRoot;
  int mPid = -1;
};

std::string UserName() {
  const passwd* pw = getpwuid(getuid());
  return pw ? pw->pw_name : std::to_string(getuid());
}

const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "VANTOREL_AUDIO=null"};

TEST(Program, TheLockFileIsNamedAfterProductAndUserAndGoesOnExit) {
  Program program;
  program.Start({}, kHeadless);
  const std::string lock = program.Root() + "/run/Vantorel-" + UserName() + ".lock";
  // Once the log has its first line the program answers SIGTERM.
  ASSERT_TRUE(program.WaitFor([&] { return program.Log().find("Vantorel, version") != std::string::npos; }, 30000))
      << program.Errors();
  EXPECT_EQ(access(lock.c_str(), F_OK), 0);
  kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.WaitForExit(30000), 0);
  EXPECT_NE(access(lock.c_str(), F_OK), 0) << "the lock file stayed behind";
}

TEST(Program, NoSoundDeviceIsOneLineInTheLog) {
  Program program;
  // ALSA with a device that does not exist: its library complains on standard error.
  program.Start({}, {"SDL_VIDEODRIVER=dummy", "VANTOREL_AUDIO=", "SDL_AUDIODRIVER=alsa",
                     "AUDIODEV=vantorel-no-such-device"});
  EXPECT_TRUE(program.WaitFor(
      [&] { return program.Log().find("sound off: no output device") != std::string::npos; }, 30000))
      << program.Log();
  kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.WaitForExit(30000), 0);
  EXPECT_EQ(program.Errors(), "");
}

// "-wd=" names the folder the game runs in. One that does not exist, or that
// holds none of the game's data, ends the program at once with status 1,
// naming the folder on standard error; the log records the switch either way.
TEST(Program, AWorkingFolderItCannotUseEndsItWithStatusOne) {
  struct Case {
    const char* name;
    bool made;
    const char* reason;
  } cases[] = {{"no-such-folder", false, "No such file or directory"},
               {"empty", true, "no \"assets\" folder"}};
  for (const Case& c : cases) {
    Program program;
    const std::string folder = program.Root() + "/" + c.name;
    if (c.made) std::filesystem::create_directories(folder);
    program.Start({"-wd=" + folder}, kHeadless);
    EXPECT_EQ(program.WaitForExit(30000), 1) << c.name;
    const std::string errors = program.Errors();
    EXPECT_NE(errors.find("\"" + folder + "\""), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    EXPECT_NE(program.Log().find("Switching current directory to: " + folder), std::string::npos)
        << program.Log();
  }
  // The build's own folder holds the data: the game runs there.
  Program program;
  const std::string own = std::filesystem::path(VANTOREL_PROGRAM).parent_path().string();
  program.Start({"-wd=" + own}, kHeadless);
  ASSERT_TRUE(
      program.WaitFor([&] { return program.Log().find("Vantorel, version") != std::string::npos; }, 30000))
      << program.Errors();
  EXPECT_NE(program.Log().find("Switching current directory to: " + own), std::string::npos) << program.Log();
  kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.WaitForExit(30000), 0);
  EXPECT_EQ(program.Errors(), "");
}

// The game folder of a program whose main-loop script answers every message
// with a new one, so its message delivery never runs dry.
std::string SpinningGame(const Program& program) {
  const std::string game = program.Root() + "/game";
  std::filesystem::create_directories(game + "/assets/scripts");
  std::filesystem::copy_file(VANTOREL_SOURCE_DIR "/tests/ui/script/uirun/spin.lua",
                             game + "/assets/scripts/mainloop.lua");
  return "-wd=" + game;
}

bool Spinning(const Program& program) {
  return program.Log().find("spin test: spinning") != std::string::npos;
}

TEST(Program, TermEndsItWhileAScriptKeepsPostingMessages) {
  Program program;
  program.Start({SpinningGame(program)}, kHeadless);
  ASSERT_TRUE(program.WaitFor([&] { return Spinning(program); }, 30000)) << program.Log();
  sys::SleepMs(300);
  kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.WaitForExit(20000), 0) << "-1: still running";
}

TEST(Program, ClosingItsWindowEndsItWhileAScriptKeepsPostingMessages) {
  Display* display = getenv("DISPLAY") ? xtest::OpenDisplay() : nullptr;
  if (!display) GTEST_SKIP() << "no X display";
  Program program;
  program.Start({SpinningGame(program)}, {"VANTOREL_AUDIO=null"});
  ASSERT_TRUE(program.WaitFor([&] { return Spinning(program); }, 30000)) << program.Log();
  Window window = 0;
  program.WaitFor(
      [&] { return (window = xtest::FindWindowOf(display, DefaultRootWindow(display), program.Pid())); },
      10000);
  ASSERT_NE(window, 0u) << "no window of the program";
  // What a window manager sends for the close box.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &close);
  XFlush(display);
  EXPECT_EQ(program.WaitForExit(20000), 0) << "-1: still running";
  XCloseDisplay(display);
}

class HostWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    mDisplay = getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!mDisplay) GTEST_SKIP() << "no X display";
  }
  void TearDown() override {
    if (!mDisplay) return;
    DestroyHost();
    XCloseDisplay(mDisplay);
  }

  // Makes a new host window; the program's argument naming it.
  std::string NewHost() {
    DestroyHost();
    mHost = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(mDisplay, mHost);
    XSync(mDisplay, False);
    char wnd[32];
    snprintf(wnd, sizeof wnd, "-wnd=%lx", mHost);
    return wnd;
  }
  void DestroyHost() {
    if (!mHost) return;
    XDestroyWindow(mDisplay, mHost);
    XSync(mDisplay, False);
    mHost = 0;
  }
  // Waits (closely) for the program's window to appear inside the host.
  bool WaitForChild(uint32_t ms) {
    const uint32_t start = sys::Ticks();
    while (win::xbridge::FirstChild(mDisplay, mHost) == 0) {
      if (sys::Ticks() - start >= ms) return false;
      sys::SleepMs(1);
    }
    return true;
  }

  Display* mDisplay = nullptr;
  unsigned long mHost = 0;
};

TEST_F(HostWindow, DestroyingItEndsTheEmbeddedProgramCleanly) {
  // Plainly embedded, and waiting for a host page that never answers.
  for (const char* edition : {"", "-corvex"}) {
    SCOPED_TRACE(*edition ? edition : "no edition");
    Program program;
    std::vector<std::string> args{NewHost()};
    if (*edition) args.push_back(edition);
    program.Start(args, {"VANTOREL_AUDIO=null"});
    ASSERT_TRUE(WaitForChild(30000));
    // The program has finished starting and draws into its window.
    sys::SleepMs(3000);
    DestroyHost();
    const int status = program.WaitForExit(20000);
    EXPECT_EQ(status, 0) << "status -1: still running";
    EXPECT_EQ(program.Errors(), "");
  }
}

// The host window may go at any moment of the program's start: before the
// program finds it (the program says it does not exist), while the display set-up
// moves, sizes and asks about both windows (it finds the parent gone and ends with
// its failure status, saying nothing where no log is kept), or after, when the
// destruction of the program's window is its quit. It never hangs or meets an X error.
TEST_F(HostWindow, DestroyingItWhileTheProgramStartsEndsItCleanly) {
  const struct {
    bool afterWindow;  // counted from the program's window appearing inside the host, else from the start
    int ms;
  } moments[] = {{false, 0}, {false, 100}, {false, 300}, {true, 0}, {true, 50}, {true, 200}, {true, 500}};
  for (const auto& moment : moments) {
    SCOPED_TRACE("destroyed " + std::to_string(moment.ms) + " ms after " +
                 (moment.afterWindow ? "the window appeared" : "the start"));
    Program program;
    program.Start({NewHost()}, {"VANTOREL_AUDIO=null"});
    if (moment.afterWindow) {
      ASSERT_TRUE(WaitForChild(30000));
    }
    sys::SleepMs(moment.ms);
    DestroyHost();
    const int status = program.WaitForExit(20000);
    const std::string errors = program.Errors();
    EXPECT_TRUE(status == 0 || status == sys::kExitFailure) << "status " << status << " (-1: still running)";
    if (!errors.empty()) {
      EXPECT_EQ(status, sys::kExitFailure);
      EXPECT_NE(errors.find("does not exist"), std::string::npos) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
  }
}

}  // namespace
