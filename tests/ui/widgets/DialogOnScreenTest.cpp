// The game program on a test asset folder whose main-loop script shows the
// settings dialog in a real window; the test moves the pointer onto OK and
// clicks it through the X server (XTest), and the program's log says that OK
// closed the dialog, after which the program ends by itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "DialogArt.h"
#include "support/WindowedPreference.h"
// Xlib last: its macros clash with other headers.
#include "tests/platform/window/XTestDisplay.h"
#include <X11/extensions/XTest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kData = VANTOREL_SOURCE_DIR "/tests/ui/widgets/dialog";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WaitForText(const fs::path& path, const std::string& text, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ReadAll(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

class DialogOnScreenTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
    }
    if (mDisplay) XCloseDisplay(mDisplay);
    if (!mDir.empty()) fs::remove_all(mDir);
  }
  // Exit status of the program, or -1 when it has not ended within the limit.
  int WaitForExit(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(mPid, &status, WNOHANG) == mPid) {
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

  Display* mDisplay = nullptr;
  fs::path mDir;
  pid_t mPid = -1;
};

TEST_F(DialogOnScreenTest, ClickingOkClosesTheDialog) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  mDisplay = xtest::OpenDisplay();
  if (!mDisplay) GTEST_SKIP() << "cannot open the X display";
  int event, error, major, minor;
  if (!XTestQueryExtension(mDisplay, &event, &error, &major, &minor)) GTEST_SKIP() << "the X server has no XTest";

  std::string folder = (fs::temp_directory_path() / "vantorel-onscreen-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  mDir = folder;
  const fs::path assets = mDir / "assets";
  fs::create_directories(assets / "scripts");
  fs::copy_file(kData / "dialog.lua", assets / "dialog.lua");
  fs::copy_file(kData / "mainloop.lua", assets / "scripts" / "mainloop.lua");
  ASSERT_TRUE(dialogart::WriteDialogArt(assets));
  const fs::path log = mDir / "user" / "Orvane" / "Vantorel" / "logfile.txt";
  WriteWindowedPreference(log.parent_path(), VANTOREL_PROGRAM);

  mPid = fork();
  ASSERT_GE(mPid, 0);
  if (mPid == 0) {
    setenv("XDG_DATA_HOME", (mDir / "user").c_str(), 1);
    setenv("VANTOREL_AUDIO", "null", 1);
    const std::string wd = "-wd=" + mDir.string();
    execl(VANTOREL_PROGRAM, "vantorel", wd.c_str(), "--multiple", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(WaitForText(log, "dialog test: shown", 60s)) << ReadAll(log);

  Window window = 0;
  for (int i = 0; i < 100 && !window; ++i) {
    window = xtest::FindWindowOf(mDisplay, DefaultRootWindow(mDisplay), mPid);
    if (!window) std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(window, 0u) << "no window of the program";
  int left = 0, top = 0;
  Window child;
  XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), 0, 0, &left, &top, &child);
  // OK is 120 x 40 at (340, 400) of the 800 x 600 game.
  const int x = left + 400, y = top + 420;
  for (int i = 0; i < 5; ++i) {
    XTestFakeMotionEvent(mDisplay, -1, x - 4 + 2 * i, y, CurrentTime);
    XFlush(mDisplay);
    std::this_thread::sleep_for(100ms);
  }
  XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
  XFlush(mDisplay);
  std::this_thread::sleep_for(150ms);
  XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
  XFlush(mDisplay);

  EXPECT_TRUE(WaitForText(log, "dialog test: closed by ok", 30s)) << ReadAll(log);
  EXPECT_EQ(WaitForExit(30s), 0) << ReadAll(log);
}

}  // namespace
