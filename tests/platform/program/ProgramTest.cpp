// Runs the game program: the single-instance lock file is named after the
// product and the user and goes on a clean exit; a sound device that cannot
// open is one line in the log and nothing on standard error; a destroyed host
// window ends the embedded program cleanly.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// After every other header: Xlib's macros would clash with them.
#include <X11/Xlib.h>

namespace {

// A private data and runtime folder; the program's standard error goes to a file.
class Program {
 public:
  Program() {
    char tmpl[] = "/tmp/vantorel-program-XXXXXX";
    mRoot = mkdtemp(tmpl);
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

  // Waits up to `ms` for the program to end; its exit status, or -1 while it runs.
  int WaitForExit(uint32_t ms) {
    const uint32_t start = sys::Ticks();
    do {
      int status = 0;
      if (waitpid(mPid, &status, WNOHANG) == mPid) {
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      sys::SleepMs(10);
    } while (sys::Ticks() - start < ms);
    return -1;
  }

  bool WaitFor(const std::function<bool()>& done, uint32_t ms) {
    const uint32_t start = sys::Ticks();
    while (!done()) {
      if (sys::Ticks() - start >= ms) return false;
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
  EXPECT_TRUE(program.WaitFor([&] { return program.Log().find("sound off: no output device") != std::string::npos; },
                              30000))
      << program.Log();
  kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.WaitForExit(30000), 0);
  EXPECT_EQ(program.Errors(), "");
}

class HostWindow : public ::testing::Test {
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
    if (mHost) XDestroyWindow(mDisplay, mHost);
    XCloseDisplay(mDisplay);
  }

  Display* mDisplay = nullptr;
  unsigned long mHost = 0;
};

TEST_F(HostWindow, DestroyingItEndsTheEmbeddedProgramCleanly) {
  // Plainly embedded, and waiting for a host page that never answers.
  for (const char* edition : {"", "-corvex"}) {
    SCOPED_TRACE(*edition ? edition : "no edition");
    if (!mHost) {
      mHost = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 800, 600, 0, 0, 0);
      XMapWindow(mDisplay, mHost);
      XSync(mDisplay, False);
    }
    Program program;
    char wnd[32];
    snprintf(wnd, sizeof wnd, "-wnd=%lx", mHost);
    std::vector<std::string> args{wnd};
    if (*edition) args.push_back(edition);
    program.Start(args, {"VANTOREL_AUDIO=null"});
    ASSERT_TRUE(program.WaitFor([&] { return win::xbridge::FirstChild(mDisplay, mHost) != 0; }, 30000));
    // The program has finished starting and draws into its window. (A host that
    // goes away during the display set-up can still meet SDL mid-request.)
    sys::SleepMs(3000);
    XDestroyWindow(mDisplay, mHost);
    XSync(mDisplay, False);
    mHost = 0;
    const int status = program.WaitForExit(10000);
    EXPECT_EQ(status, 0) << "status -1: still running";
    EXPECT_EQ(program.Errors(), "");
  }
}

}  // namespace
