// The game's process: started by absolute path without a shell or a search of PATH,
// watched, and signalled through a process descriptor so that a process id the
// system has handed on after the game's end is never hit.
//
// Start and Poll belong to one thread (the launch thread); Signal and Ended may be
// called from any other.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace vctl {

class GameProcess {
 public:
  GameProcess() = default;
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Starts `program` (an absolute path) with `args` in `folder`, which becomes the
  // child's working folder only; standard input from /dev/null, descriptors above 2
  // closed, default signal dispositions and an empty signal mask.
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
             std::string* error);
  // Waits at most `ms` for the end, then asks once without waiting; true once the
  // process has ended and was reaped (or was reaped by someone else).
  bool Poll(int ms);
  bool Ended() const { return mEnded.load(); }
  // Sends `signal` while the process has not been reaped; false when it was not sent.
  bool Signal(int signal);
  // "exited with N", "ended by signal N", after the end.
  std::string EndText() const;
  int Pid() const { return mPid.load(); }

 private:
  std::atomic<int> mPid{-1};
  std::atomic<int> mPidFd{-1};
  std::atomic<bool> mEnded{false};
  int mStatus = 0;
  bool mStatusKnown = false;
};

}  // namespace vctl
