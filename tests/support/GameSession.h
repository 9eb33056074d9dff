// The game program as a player meets it, for the play-through tests: starts
// a virtual X server of its own (Xvfb) and `vantorel` on it with fresh
// per-user folders, silent audio and a windowed preference; moves and
// clicks the real pointer and types keys through XTest; reads the window's
// pixels (XGetImage), its title and the log; closes the window or ends the
// program and reports its exit status.
//
// Waits are bounded: a log line or a pixel condition polled every 20 ms up to
// a time limit counted in the time the game and its X server had the machine
// (support/GameTime.h), so they hold on a loaded machine; pauses are counted
// in that time too, but for steps timed against the game's own timed pictures,
// which pause on the wall's clock (PauseOnWall). Points are in the game's 800 x 600
// coordinates. One session per test; the destructor ends the program and
// removes its folders.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"
#include "support/GameTime.h"
#include "support/WindowedPreference.h"
// Xlib last: its macros clash with other headers.
#include <X11/extensions/XTest.h>

#include "support/VirtualDisplay.h"

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The log lines that mean an asset, a text or a script is missing, or a screen
// or dialog name is wrong: a play-through shows none of them.
inline const std::vector<std::string>& MissingAssetLines() {
  static const std::vector<std::string> lines = {"Texture not found",
                                                 "Sound not found",
                                                 "Music not found",
                                                 "Some font not found",
                                                 "Missing string for label",
                                                 "Failed to run script",
                                                 "Undefined change screen name:",
                                                 "Undefined dialog name:"};
  return lines;
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// One capture of the game window, 800 x 600 (or what the window holds).
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB
  Rgb At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
  }
  // Pixels of the square of side 2r + 1 around (x, y) that differ from `other`'s.
  int Differences(const Shot& other, int x, int y, int r) const {
    int n = 0;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const Rgb a = At(x + dx, y + dy), b = other.At(x + dx, y + dy);
        n += a.r != b.r || a.g != b.g || a.b != b.b;
      }
    return n;
  }
};

struct SessionOptions {
  std::vector<std::string> args;  // after "--multiple"
  fs::path assetFolder;           // empty: the build's asset folder
  bool windowed = true;           // a stored "fullscreen" 0, as a player who chose the window
  // Installation-wide preference keys stored with it (a profile's progress
  // while no player is chosen), e.g. {"advlevelnum", 4}.
  std::vector<std::pair<std::string, int>> preferences;
};

class GameSession {
 public:
  using Options = SessionOptions;

  GameSession() = default;
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;
  ~GameSession() { Stop(); }

  // Why the session cannot run here (no Xvfb, no XTest), or empty. Starts
  // the session's X server.
  std::string Unavailable() {
    if (!StartServer()) return "no virtual X server (Xvfb is missing or does not start)";
    if (!Connect()) return "cannot open the virtual X display";
    int event, error, major, minor;
    if (!XTestQueryExtension(mX, &event, &error, &major, &minor)) return "the X server has no XTest";
    return {};
  }

  // Starts the program and waits until its window is mapped at its size.
  ::testing::AssertionResult Start(const Options& options = Options()) {
    if (!Connect()) return ::testing::AssertionFailure() << "no X display";
    std::string folder = (fs::temp_directory_path() / "vantorel-e2e-XXXXXX").string();
    if (!mkdtemp(folder.data())) return ::testing::AssertionFailure() << "no scratch folder";
    mRoot = folder;
    mUserFolder = mRoot / "data" / "Orvane" / "Vantorel";
    fs::create_directories(mUserFolder);
    if (options.windowed) WriteWindowedPreference(mUserFolder, VANTOREL_PROGRAM, options.preferences);
    mUserFilesAtStart = UserFileContents();
    mStarted = Clock::now();
    testsupport::ChildSpec spec;
    spec.program = VANTOREL_PROGRAM;
    spec.args = {"--multiple"};
    if (!options.assetFolder.empty()) spec.args.push_back("-wd=" + options.assetFolder.string());
    spec.args.insert(spec.args.end(), options.args.begin(), options.args.end());
    spec.env = {"DISPLAY=" + mDisplayName, "XDG_DATA_HOME=" + (mRoot / "data").string(),
                "XDG_CONFIG_HOME=" + (mRoot / "config").string(), "VANTOREL_AUDIO=null", "SDL_VIDEODRIVER="};
    // SDL's D-Bus link keeps a buffer of the system library's until exit.
    if (!std::getenv("LSAN_OPTIONS"))
      spec.env.push_back("LSAN_OPTIONS=suppressions=" VANTOREL_SOURCE_DIR "/tests/platform/page/lsan.supp");
    spec.outFile = (mRoot / "stdout.txt").string();
    spec.errFile = (mRoot / "stderr.txt").string();
    spec.folder = options.assetFolder.empty() ? fs::path(VANTOREL_PROGRAM).parent_path().string()
                                              : options.assetFolder.string();
    mPid = testsupport::StartChild(spec);
    if (mPid <= 0) return ::testing::AssertionFailure() << "cannot start " << VANTOREL_PROGRAM;
    if (!WaitUntil([this] { return (mWindow = xtest::FindWindowOf(mX, DefaultRootWindow(mX), mPid)) != 0; },
                   30))
      return ::testing::AssertionFailure() << "no window of the program\n" << Log();
    // The window is made small and takes the game's size once the display is set
    // up; a loaded machine can show the first state for a while.
    if (options.windowed && !WaitUntil([this] { return WindowWidth() == 800; }, 30))
      return ::testing::AssertionFailure() << "the window never took the game's size\n" << Log();
    // It is then placed in the middle of the screen: a click made before it
    // stands there would land where the window was. Once it stands in the
    // middle it stays; elsewhere (full screen, a window manager) it is placed
    // once it has stood still for three looks.
    const int middleLeft = (DisplayWidth(mX, DefaultScreen(mX)) - 800) / 2;
    const int middleTop = (DisplayHeight(mX, DefaultScreen(mX)) - 600) / 2;
    int stillFor = 0, lastLeft = -1, lastTop = -1;
    WaitUntil(
        [&] {
          Window child;
          XTranslateCoordinates(mX, mWindow, DefaultRootWindow(mX), 0, 0, &mLeft, &mTop, &child);
          if (options.windowed && mLeft == middleLeft && mTop == middleTop) return true;
          stillFor = mLeft == lastLeft && mTop == lastTop ? stillFor + 1 : 0;
          lastLeft = mLeft;
          lastTop = mTop;
          Pause(100);
          return stillFor >= 3;
        },
        10);
    return ::testing::AssertionSuccess();
  }

  // Starts the web edition as a page shows it: `pagehost` with the control
  // `control` and the page's parameters ("NAME=VALUE"), answering the game's
  // events as a simple page does, and waits until the game's window inside the
  // page has the game's size. That window is the one the session drives; the
  // page's own output (its events) is PageOutput().
  ::testing::AssertionResult StartInPage(const std::string& pagehost, const std::string& control,
                                         const std::vector<std::string>& params) {
    if (!Connect()) return ::testing::AssertionFailure() << "no X display";
    // The page's windows go when it ends, the game's with them: the session's
    // requests about them then fail quietly.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::string folder = (fs::temp_directory_path() / "vantorel-e2e-XXXXXX").string();
    if (!mkdtemp(folder.data())) return ::testing::AssertionFailure() << "no scratch folder";
    mRoot = folder;
    mUserFolder = mRoot / "data" / "Orvane" / "Vantorel";
    fs::create_directories(mUserFolder);
    // The control unpacks the game into a private folder of the first usable root.
    fs::create_directories(mRoot / "run");
    fs::permissions(mRoot / "run", fs::perms::owner_all, fs::perm_options::replace);
    mUserFilesAtStart = UserFileContents();
    mStarted = Clock::now();
    testsupport::ChildSpec spec;
    spec.program = pagehost;
    spec.args = {"--control", control};
    for (const std::string& p : params) spec.args.insert(spec.args.end(), {"--param", p});
    spec.env = {"DISPLAY=" + mDisplayName,
                "XDG_DATA_HOME=" + (mRoot / "data").string(),
                "XDG_CONFIG_HOME=" + (mRoot / "config").string(),
                "XDG_RUNTIME_DIR=" + (mRoot / "run").string(),
                "TMPDIR=" + (mRoot / "run").string(),
                "VANTOREL_AUDIO=null",
                "SDL_VIDEODRIVER="};
    if (!std::getenv("LSAN_OPTIONS"))
      spec.env.push_back("LSAN_OPTIONS=suppressions=" VANTOREL_SOURCE_DIR "/tests/platform/page/lsan.supp");
    spec.outFile = (mRoot / "stdout.txt").string();
    spec.errFile = (mRoot / "stderr.txt").string();
    mPid = testsupport::StartChild(spec);
    if (mPid <= 0) return ::testing::AssertionFailure() << "cannot start " << pagehost;
    // The page's window, the control's inside it, the game's inside that.
    const auto gameWindow = [this] {
      const Window page = FindNamed(DefaultRootWindow(mX), "pagehost");
      const Window control = page ? FirstChildOf(page) : 0;
      mWindow = control ? FirstChildOf(control) : 0;
      return mWindow != 0 && WindowWidth() == 800;
    };
    if (!WaitUntil(gameWindow, 90))
      return ::testing::AssertionFailure() << "no game window in the page\n" << PageOutput() << Log();
    Window child;
    XTranslateCoordinates(mX, mWindow, DefaultRootWindow(mX), 0, 0, &mLeft, &mTop, &child);
    return ::testing::AssertionSuccess();
  }
  // What pagehost printed: the events the page received, its states; and its
  // standard error (the control's diagnostics).
  std::string PageOutput() const { return ReadAll(mRoot / "stdout.txt") + ReadAll(mRoot / "stderr.txt"); }
  // The page gives the keyboard focus to its own window, as a page does when
  // the player clicks beside the game.
  void FocusPage() {
    const Window page = FindNamed(DefaultRootWindow(mX), "pagehost");
    if (page) XSetInputFocus(mX, page, RevertToParent, CurrentTime);
    XSync(mX, False);
    Pause(50);
  }

  // Starts a window manager (openbox) on the session's display and waits until
  // it manages the screen; false when none is installed or it does not come up.
  bool StartWindowManager() {
    const std::string program = FindOnPath("openbox");
    if (program.empty() || !Connect()) return false;
    // Its settings and caches go to a folder of its own, removed with the session.
    std::string home = (fs::temp_directory_path() / "vantorel-wm-XXXXXX").string();
    if (!mkdtemp(home.data())) return false;
    mWindowManagerHome = home;
    testsupport::ChildSpec spec;
    spec.program = program;
    spec.env = {"DISPLAY=" + mDisplayName, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                "XDG_CACHE_HOME=" + home + "/cache", "XDG_DATA_HOME=" + home + "/data"};
    spec.outFile = spec.errFile = "/dev/null";
    mWindowManager = testsupport::StartChild(spec);
    return mWindowManager > 0 && WaitUntil([this] { return WindowManagerRuns(); }, 10);
  }

  // ---- Input -----------------------------------------------------------------
  // Points are the game's: a window of another size (full screen) shows the
  // picture scaled to it.
  void MovePointer(int x, int y) {
    int left = mLeft, top = mTop, width = 800, height = 600;
    XWindowAttributes a;
    Window child;
    if (mWindow && XGetWindowAttributes(mX, mWindow, &a) &&
        XTranslateCoordinates(mX, mWindow, DefaultRootWindow(mX), 0, 0, &left, &top, &child)) {
      width = a.width;
      height = a.height;
    }
    XTestFakeMotionEvent(mX, -1, left + x * width / 800, top + y * height / 600, CurrentTime);
    XFlush(mX);
    Pause(30);
  }
  void Click(int x, int y) {
    MovePointer(x, y);
    XTestFakeButtonEvent(mX, 1, True, CurrentTime);
    XFlush(mX);
    Pause(80);
    XTestFakeButtonEvent(mX, 1, False, CurrentTime);
    XFlush(mX);
    Pause(30);
  }
  // Presses the left button at the first point, moves to the second in a few
  // steps and releases it there.
  void Drag(int x0, int y0, int x1, int y1) {
    Press(x0, y0);
    Pause(30);
    for (int i = 1; i <= 5; ++i) MovePointer(x0 + (x1 - x0) * i / 5, y0 + (y1 - y0) * i / 5);
    Release();
  }
  // The left button held down at a point, and let go wherever the pointer is.
  void Press(int x, int y) {
    MovePointer(x, y);
    XTestFakeButtonEvent(mX, 1, True, CurrentTime);
    XFlush(mX);
    Pause(50);
  }
  void Release() {
    XTestFakeButtonEvent(mX, 1, False, CurrentTime);
    XFlush(mX);
    Pause(30);
  }
  // One step of the wheel, forward (away from the player) or back.
  void Wheel(bool forward) {
    const unsigned button = forward ? 4 : 5;
    XTestFakeButtonEvent(mX, button, True, CurrentTime);
    XTestFakeButtonEvent(mX, button, False, CurrentTime);
    XFlush(mX);
    Pause(40);
  }
  // A key by its X keysym (XK_Return, XK_Escape, 'a', ...).
  void PressKey(unsigned long keysym) {
    const KeyCode code = XKeysymToKeycode(mX, keysym);
    XTestFakeKeyEvent(mX, code, True, CurrentTime);
    XFlush(mX);
    Pause(40);
    XTestFakeKeyEvent(mX, code, False, CurrentTime);
    XFlush(mX);
    Pause(30);
  }
  // What the window manager's close button does.
  void CloseWindow() {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = mWindow;
    e.xclient.message_type = XInternAtom(mX, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(mX, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(mX, mWindow, False, NoEventMask, &e);
    XFlush(mX);
  }

  // What a session manager or `kill` sends.
  void Terminate() {
    if (mPid > 0) kill(mPid, SIGTERM);
  }

  // ---- Output ----------------------------------------------------------------
  Shot Capture() {
    Shot shot;
    XWindowAttributes a;
    if (!mWindow || !XGetWindowAttributes(mX, mWindow, &a)) return shot;
    XImage* image = XGetImage(mX, mWindow, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = a.width;
    shot.height = a.height;
    shot.pixels.resize(static_cast<size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        shot.pixels[static_cast<size_t>(y) * a.width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return shot;
  }
  std::string Title() {
    char* name = nullptr;
    std::string title;
    if (mWindow && XFetchName(mX, mWindow, &name) && name) title = name;
    if (name) XFree(name);
    return title;
  }
  int WindowWidth() {
    XWindowAttributes a;
    return mWindow && XGetWindowAttributes(mX, mWindow, &a) ? a.width : 0;
  }
  int WindowHeight() {
    XWindowAttributes a;
    return mWindow && XGetWindowAttributes(mX, mWindow, &a) ? a.height : 0;
  }
  std::string Log() const { return ReadAll(mUserFolder / "logfile.txt"); }
  // The missing-asset lines the log holds, one per line.
  std::string MissingAssetReport() const {
    std::string found;
    const std::string log = Log();
    for (const std::string& line : MissingAssetLines())
      if (log.find(line) != std::string::npos) found += line + "\n";
    return found;
  }
  // Files of the per-user data folder that the program made or changed, the
  // log and the single-instance lock aside.
  std::vector<std::string> ChangedUserFiles() const {
    std::vector<std::string> changed;
    for (const auto& [path, bytes] : UserFileContents()) {
      const auto before = mUserFilesAtStart.find(path);
      if (before == mUserFilesAtStart.end() || before->second != bytes) changed.push_back(path);
    }
    return changed;
  }
  const fs::path& UserFolder() const { return mUserFolder; }
  pid_t Pid() const { return mPid; }
  // The X id of the window the session drives.
  unsigned long WindowId() const { return mWindow; }
  const std::string& DisplayName() const { return mDisplayName; }
  std::chrono::milliseconds SinceStart() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mStarted);
  }

  // ---- Waits -------------------------------------------------------------------
  // `seconds` are the game's (see above).
  bool WaitUntil(const std::function<bool()>& condition, double seconds) {
    const testsupport::GameTime time(Programs());
    do {
      if (condition()) return true;
      Sleep(20);
    } while (!time.Over(seconds));
    return false;
  }
  bool WaitForLog(const std::string& text, double seconds) {
    return WaitUntil([&] { return Log().find(text) != std::string::npos; }, seconds);
  }
  // The exit status, 128 + signal when killed, or -1 while it still runs after `seconds`.
  int WaitForExit(double seconds) {
    int result = -1;
    WaitUntil(
        [&] {
          int status = 0;
          if (mPid <= 0 || waitpid(mPid, &status, WNOHANG) != mPid) return false;
          mPid = -1;
          result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          return true;
        },
        seconds);
    return result;
  }

  // Moves the pointer between two points until the picture under it follows:
  // the region at each point differs between the two captures. It also tells
  // that the game places the pointer where the X server has it.
  bool PointerSpriteFollows(int ax, int ay, int bx, int by, double seconds) {
    return WaitUntil(
        [&] {
          MovePointer(ax, ay);
          Pause(60);
          const Shot atA = Capture();
          MovePointer(bx, by);
          Pause(60);
          const Shot atB = Capture();
          // The arrow's body lies right of and below its hot spot.
          return atA.Differences(atB, ax + 6, ay + 8, 5) > 10 && atB.Differences(atA, bx + 6, by + 8, 5) > 10;
        },
        seconds);
  }

  // Ends the program (SIGTERM, then SIGKILL) and removes the folders.
  void Stop() {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      if (WaitForExit(5) < 0 && mPid > 0) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
      }
      mPid = -1;
    }
    if (mWindowManager > 0) {
      kill(mWindowManager, SIGTERM);
      waitpid(mWindowManager, nullptr, 0);
      mWindowManager = -1;
    }
    if (mX) XCloseDisplay(mX);
    mX = nullptr;
    xvfb::Stop(mServer);
    mServer = -1;
    std::error_code ec;
    if (!mRoot.empty() && !std::getenv("VANTOREL_E2E_KEEP")) fs::remove_all(mRoot, ec);
    mRoot.clear();
    if (!mWindowManagerHome.empty()) fs::remove_all(mWindowManagerHome, ec);
    mWindowManagerHome.clear();
  }

  // A stopwatch of the game's time, from now.
  testsupport::GameTime Time() const { return testsupport::GameTime(Programs()); }
  // Lets `ms` of the game's time pass (see support/GameTime.h): on a loaded
  // machine a pause lasts until the game and its X server had that much of it.
  void Pause(int ms) const {
    const testsupport::GameTime time(Programs());
    const double seconds = ms / 1000.0;
    do {
      Sleep(std::min(ms, 20));
    } while (time.Elapsed() < seconds && time.WallElapsed() < seconds * testsupport::GameTime::kMostStretch);
  }
  // Lets `ms` pass on the wall's clock, which the game's own timed pictures
  // follow (a splash fades in for a second and holds for two, however seldom
  // the game draws them): for a step timed against such a picture.
  static void PauseOnWall(int ms) { Sleep(ms); }

 private:
  static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::vector<pid_t> Programs() const { return {mPid, mServer}; }

  bool StartServer() {
    if (mServer <= 0) mServer = xvfb::Start(&mDisplayName);
    return mServer > 0;
  }

  bool Connect() {
    for (int i = 0; !mX && i < 10; ++i) {
      mX = XOpenDisplay(mDisplayName.c_str());
      if (!mX) Sleep(20);
    }
    return mX != nullptr;
  }

  static std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (size_t start = 0; start <= folders.size();) {
      const size_t end = std::min(folders.find(':', start), folders.size());
      const std::string candidate = folders.substr(start, end - start) + "/" + name;
      if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return {};
  }

  // An EWMH window manager names its check window on the root window.
  bool WindowManagerRuns() {
    const Atom check = XInternAtom(mX, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = check != None &&
                       XGetWindowProperty(mX, DefaultRootWindow(mX), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
  }

  // The first window named `name` from `w` down, 0 when none.
  Window FindNamed(Window w, const char* name) {
    char* title = nullptr;
    const bool match = XFetchName(mX, w, &title) && title && std::string(title) == name;
    if (title) XFree(title);
    if (match) return w;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(mX, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = FindNamed(children[i], name);
    if (children) XFree(children);
    return found;
  }
  Window FirstChildOf(Window w) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(mX, w, &root, &parent, &children, &n)) return 0;
    const Window first = n > 0 ? children[0] : 0;
    if (children) XFree(children);
    return first;
  }

  std::map<std::string, std::string> UserFileContents() const {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(mRoot / "data", ec)) {
      const std::string name = e.path().filename().string();
      if (e.is_regular_file() && name != "logfile.txt" && name.find(".lock") == std::string::npos)
        files[e.path().string()] = ReadAll(e.path());
    }
    return files;
  }

  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  pid_t mServer = -1;
  std::string mDisplayName;
  Display* mX = nullptr;
  Window mWindow = 0;
  int mLeft = 0, mTop = 0;
  pid_t mPid = -1;
  pid_t mWindowManager = -1;
  fs::path mWindowManagerHome;
  fs::path mRoot, mUserFolder;
  Clock::time_point mStarted;
  std::map<std::string, std::string> mUserFilesAtStart;
};

}  // namespace e2e
