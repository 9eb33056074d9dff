// Keeps, within the process, the writing of a game's program file apart from the
// start of any game. A child started while another control of the process holds
// its freshly written program open for writing inherits that descriptor until it
// runs its own program, and that other program cannot be started meanwhile
// ("Text file busy"). Every descriptor is close-on-exec as well; this closes the
// moment between the child's start and its exec.
#pragma once

#include <mutex>

namespace vctl {

inline std::mutex& ProgramFileLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace vctl
