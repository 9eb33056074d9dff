// Time as the programs under test live it, for the bounds of tests that wait
// on a game, a window or an X server: wall time less the time those programs
// waited for a processor (the kernel's run-queue wait, /proc/PID/schedstat).
// On a quiet machine the two agree; on a loaded one a bound of "5 s" lasts
// until the programs have had 5 s of the machine, so a wait follows their
// progress and not the clock on the wall alone. A hard cap keeps a hung
// program from stretching a wait forever.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

// Nanoseconds the thread `tid` of process `pid` (its main thread when 0) has
// waited on a run queue; 0 when it is gone or the kernel does not say.
inline int64_t RunQueueWaitNs(pid_t pid, pid_t tid = 0) {
  if (pid <= 0) return 0;
  const std::string path =
      "/proc/" + std::to_string(pid) + (tid > 0 ? "/task/" + std::to_string(tid) : "") + "/schedstat";
  std::ifstream in(path);
  int64_t running = 0, waiting = 0;
  return in >> running >> waiting ? waiting : 0;
}

// How much slower than the sanitizer build on a quiet machine this build runs
// its waits: VANTOREL_TEST_TIME_SCALE when set (a slow machine), else by build.
inline double BuildTimeScale() {
  if (const char* scale = std::getenv("VANTOREL_TEST_TIME_SCALE")) {
    const double value = std::atof(scale);
    if (value > 0) return value;
  }
#if defined(VANTOREL_TSAN)
  return 2.0;
#else
  return 1.0;
#endif
}

// A stopwatch that runs in the programs' time (see above).
class GameTime {
 public:
  using Clock = std::chrono::steady_clock;
  // A program's time may run this many times slower than the wall's at most.
  static constexpr double kMostStretch = 6.0;

  // The programs to follow; the test runner's X server (its pid in
  // VANTOREL_TEST_X_SERVER) is followed too.
  explicit GameTime(std::vector<pid_t> programs) : mPrograms(std::move(programs)) {
    if (const char* server = std::getenv("VANTOREL_TEST_X_SERVER")) mPrograms.push_back(std::atoi(server));
    mLastSeen.assign(mPrograms.size(), 0);
    Restart();
  }

  void Restart() {
    mStart = Clock::now();
    mStarvedAtStart = Starved();
  }
  // Seconds of the programs' time since the start.
  double Elapsed() const {
    const double wall = std::chrono::duration<double>(Clock::now() - mStart).count();
    const double starved = static_cast<double>(Starved() - mStarvedAtStart) / 1e9;
    return std::max(0.0, wall - starved);
  }
  double WallElapsed() const { return std::chrono::duration<double>(Clock::now() - mStart).count(); }
  // True once `seconds` (scaled by the build) of the programs' time have gone,
  // or kMostStretch times as many on the wall.
  bool Over(double seconds) const {
    const double bound = seconds * BuildTimeScale();
    return Elapsed() >= bound || WallElapsed() >= bound * kMostStretch;
  }

 private:
  // A program that has ended keeps the wait it had.
  int64_t Starved() const {
    int64_t sum = 0;
    for (size_t i = 0; i < mPrograms.size(); ++i) {
      mLastSeen[i] = std::max(mLastSeen[i], RunQueueWaitNs(mPrograms[i]));
      sum += mLastSeen[i];
    }
    return sum;
  }

  std::vector<pid_t> mPrograms;
  mutable std::vector<int64_t> mLastSeen;
  Clock::time_point mStart;
  int64_t mStarvedAtStart = 0;
};

}  // namespace testsupport
