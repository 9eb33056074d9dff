// The tests of the game under a flood from another X client: xflood on a
// window (support/xflood), the memory a process holds, and how soon it ends.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/ChildProcess.h"

namespace testsupport {

// xflood flooding `window` with `kind` (properties, events, messages) on
// `display` (empty: $DISPLAY) until StopXFlood.
inline pid_t StartXFlood(unsigned long window, const std::string& kind, const std::string& display = "") {
  ChildSpec spec;
  spec.program = XFLOOD_PROGRAM;
  char id[32];
  snprintf(id, sizeof id, "0x%lx", window);
  spec.args = {id, kind};
  if (!display.empty()) spec.env = {"DISPLAY=" + display};
  spec.outFile = "/dev/null";
  spec.timeoutSeconds = 300;
  return StartChild(spec);
}

inline void StopXFlood(pid_t flood) {
  if (flood <= 0) return;
  kill(flood, SIGTERM);
  waitpid(flood, nullptr, 0);
}

// The process's resident memory in KiB (VmRSS), -1 when it is gone.
inline long ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// True once `pid` has ended (a zombie counts as ended); polls every 10 ms for
// at most `seconds` on the wall's clock.
inline bool EndsWithin(pid_t pid, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t paren = stat.rfind(')');
    if (kill(pid, 0) != 0 || paren == std::string::npos || stat.compare(paren + 2, 1, "Z") == 0) return true;
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      return false;
    usleep(10 * 1000);
  }
}

}  // namespace testsupport
