// How long the game takes from its start to the first frame on screen: the
// program is started on a virtual X server of the bench's own (Xvfb) whose
// root is painted magenta; the window shows that colour until the program
// presents its first frame. Fresh per-user folders each run, the window mode
// stored, silent audio. Prints each run and the median (goal: under 500 ms).
// Each run also gives the CPU time the program had spent by its first frame,
// which a loaded machine stretches far less than the wall's time.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ProcessCpu.h"
#include "support/WindowedPreference.h"
// Xlib last: its macros clash with other headers.
#include "support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kUsage[] =
    "usage: bench_startup [--runs N]\n"
    "Starts the game N times (default 5) on a private virtual X server and prints the time from the start\n"
    "to the window's first frame, each run and the median.\n";

constexpr unsigned long kMagenta = 0xFF00FF;

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The process's user plus system time in milliseconds, or a negative number.
double CpuMs(pid_t pid) { return 1000.0 * testsupport::ProcessCpuSeconds(pid); }

// One start: milliseconds to the first frame, or a negative number on
// failure; `windowMs` gets the time to the mapped window, `cpuMs` the
// program's CPU time by the first frame.
double OneRun(Display* x, const std::string& display, double* windowMs, double* cpuMs) {
  std::string folder = (fs::temp_directory_path() / "vantorel-startup-XXXXXX").string();
  if (!mkdtemp(folder.data())) return -1;
  const fs::path root = folder;
  WriteWindowedPreference(root / "data" / "Orvane" / "Vantorel", VANTOREL_PROGRAM);
  testsupport::ChildSpec spec;
  spec.program = VANTOREL_PROGRAM;
  spec.args = {"--multiple"};
  spec.env = {"DISPLAY=" + display, "XDG_DATA_HOME=" + (root / "data").string(), "VANTOREL_AUDIO=null",
              "SDL_VIDEODRIVER="};
  spec.outFile = spec.errFile = "/dev/null";
  spec.folder = fs::path(VANTOREL_PROGRAM).parent_path().string();
  const Clock::time_point start = Clock::now();
  const pid_t pid = testsupport::StartChild(spec);
  double result = -1;
  Window window = 0;
  while (pid > 0 && Ms(start) < 20000) {
    if (!window && (window = xtest::FindWindowOf(x, DefaultRootWindow(x), pid))) *windowMs = Ms(start);
    if (window) {
      XImage* image = XGetImage(x, window, 400, 300, 1, 1, AllPlanes, ZPixmap);
      const bool drawn = image && (XGetPixel(image, 0, 0) & 0xFFFFFF) != kMagenta;
      if (image) XDestroyImage(image);
      if (drawn) {
        result = Ms(start);
        *cpuMs = CpuMs(pid);
        break;
      }
    }
    usleep(1000);
  }
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  fs::remove_all(root);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (!strcmp(argv[i], "--runs") && i + 1 < argc && atoi(argv[i + 1]) > 0) {
      runs = atoi(argv[++i]);
      continue;
    }
    fputs(kUsage, stderr);
    return 2;
  }
  std::string display;
  const pid_t server = xvfb::Start(&display);
  Display* x = server > 0 ? XOpenDisplay(display.c_str()) : nullptr;
  if (!x) {
    fputs("bench_startup: cannot start a virtual X server (is Xvfb installed?)\n", stderr);
    xvfb::Stop(server);
    return 1;
  }
  XSetWindowBackground(x, DefaultRootWindow(x), kMagenta);
  XClearWindow(x, DefaultRootWindow(x));
  // The pointer off the window, so the drawn cursor never stands for a frame.
  XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 2, 2);
  XSync(x, False);
  std::vector<double> times, cpuTimes;
  for (int i = 0; i < runs; ++i) {
    double windowMs = 0, cpuMs = 0;
    const double ms = OneRun(x, display, &windowMs, &cpuMs);
    if (ms < 0) {
      fprintf(stderr, "bench_startup: run %d showed no frame within 20 s\n", i + 1);
      break;
    }
    printf("run %d: window after %.0f ms, first frame after %.0f ms (%.0f ms of CPU)\n", i + 1, windowMs, ms,
           cpuMs);
    times.push_back(ms);
    cpuTimes.push_back(cpuMs);
  }
  XCloseDisplay(x);
  xvfb::Stop(server);
  if (times.size() != static_cast<size_t>(runs)) return 1;
  std::sort(times.begin(), times.end());
  std::sort(cpuTimes.begin(), cpuTimes.end());
  printf("start to first frame: median %.0f ms over %d runs (goal: under 500 ms), %.0f ms of CPU\n",
         times[times.size() / 2], runs, cpuTimes[cpuTimes.size() / 2]);
  return 0;
}
