/*
 * Ends the process by force when a termination signal is not acted on in time. Start wraps the
 * SIGTERM and SIGINT handlers already installed, so it has to run after whoever installs them. The
 * handler stamps the time and wakes a thread, which then judges the main thread by its Pumped and
 * QuitTaken calls. Stop puts the handlers back and joins the thread.
 */
#include "platform/window/sdl/TerminationWatch.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace win::termwatch {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

struct Watch {
  struct sigaction before[2] = {};
  bool chained[2] = {false, false};
  int signalFd = -1;  // written by the handler
  int stopFd = -1;
  std::thread thread;
  std::atomic<int64_t> signalledAt{0};  // ms on the monotonic clock, 0: no signal yet
  std::atomic<uint64_t> pumps{0};
  std::atomic<int64_t> quitTakenAt{0};
};

// Start makes the first call before it installs OnSignal, so the handler never runs the static's
// initialisation.
Watch& W() {
  static Watch watch;
  return watch;
}

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Async-signal-safe: a clock, an atomic store, a write, the chained handler.
void OnSignal(int sig, siginfo_t* info, void* context) {
  Watch& w = W();
  const int64_t now = NowMs();
  int64_t none = 0;
  // Only the first signal sets the time, so repeated ones do not extend the deadline. Stored
  // before the write, it is there when the thread wakes.
  w.signalledAt.compare_exchange_strong(none, now > 0 ? now : 1);
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(w.signalFd, &one, sizeof one);
  const int i = sig == SIGTERM ? 0 : 1;
  const struct sigaction& before = w.before[i];
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
  }
}

// Sleeps until a signal, then watches the main thread's pumps.
void Run() {
  Watch& w = W();
  pollfd fds[2] = {{w.signalFd, POLLIN, 0}, {w.stopFd, POLLIN, 0}};
  while (w.signalledAt.load() == 0) {
    if (poll(fds, 2, -1) > 0 && (fds[1].revents & POLLIN)) return;
  }
  const int64_t signalledAt = w.signalledAt.load();
  uint64_t seen = w.pumps.load();
  // A main thread that never pumps is measured from the signal itself.
  int64_t progressAt = signalledAt;
  for (;;) {
    pollfd stop{w.stopFd, POLLIN, 0};
    if (poll(&stop, 1, 50) > 0) return;
    const int64_t now = NowMs();
    const uint64_t pumps = w.pumps.load();
    if (pumps != seen) {
      seen = pumps;
      progressAt = now;
    }
    const int64_t takenAt = w.quitTakenAt.load();
    // Once the quit is taken, pumps no longer count. Before that, with a signal at 5000 and the
    // last progress at 5200, the limit is the earlier of 5200 + kStuckMs and 5000 + kEndingMs.
    const bool late = takenAt ? now - takenAt >= kEndingMs
                              : now - progressAt >= kStuckMs || now - signalledAt >= kEndingMs;
    if (!late) continue;
    static const char kLine[] =
        "vantorel: the termination request could not be taken in time; ending at once\n";
    [[maybe_unused]] const ssize_t n = write(2, kLine, sizeof kLine - 1);
    // Skips exit handlers and static destructors, which could block as the main thread does.
    _exit(0);
  }
}

}  // namespace

void Start() {
  Watch& w = W();
  if (w.thread.joinable()) return;
  w.signalFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  w.stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (w.signalFd < 0 || w.stopFd < 0) return;
  for (int i = 0; i < 2; ++i) {
    struct sigaction current {};
    sigaction(kSignals[i], nullptr, &current);
    const bool handled = (current.sa_flags & SA_SIGINFO) ||
                         (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
    // A signal left at its default or ignored keeps that behaviour.
    if (!handled) continue;
    // Saved before OnSignal goes in, as it may run at once and reads this.
    w.before[i] = current;
    struct sigaction ours = current;
    ours.sa_flags |= SA_SIGINFO;
    ours.sa_sigaction = OnSignal;
    sigaction(kSignals[i], &ours, nullptr);
    w.chained[i] = true;
  }
  w.thread = std::thread(Run);
}

void Stop() {
  Watch& w = W();
  // Handlers go back before the descriptors close, since OnSignal writes to one.
  for (int i = 0; i < 2; ++i) {
    if (w.chained[i]) sigaction(kSignals[i], &w.before[i], nullptr);
    w.chained[i] = false;
  }
  if (w.thread.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(w.stopFd, &one, sizeof one);
    w.thread.join();
  }
  for (int* fd : {&w.signalFd, &w.stopFd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  // Left set, this would make the next Start's thread skip its wait for a signal.
  w.signalledAt = 0;
  w.quitTakenAt = 0;
}

void Pumped() { W().pumps.fetch_add(1, std::memory_order_relaxed); }

void QuitTaken() {
  int64_t none = 0;
  // A quit that no signal caused starts no countdown.
  if (W().signalledAt.load()) W().quitTakenAt.compare_exchange_strong(none, NowMs());
}

}  // namespace win::termwatch
