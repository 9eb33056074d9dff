#include "hostcontrol/GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vctl {
namespace {

// Called through syscall(): the C library's header for them lacks C linkage.
int PidFdOpen(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}
bool PidFdSignal(int fd, int signal) {
  return syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0) == 0;
}

// Spawn settings that last for one call.
class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&mActions);
    posix_spawnattr_init(&mAttributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&mActions);
    posix_spawnattr_destroy(&mAttributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  bool Prepare(const std::string& folder) {
    sigset_t all, none;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    sigemptyset(&none);
    return posix_spawn_file_actions_addopen(&mActions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
           posix_spawn_file_actions_addchdir_np(&mActions, folder.c_str()) == 0 &&
           posix_spawn_file_actions_addclosefrom_np(&mActions, 3) == 0 &&
           posix_spawnattr_setsigdefault(&mAttributes, &all) == 0 &&
           posix_spawnattr_setsigmask(&mAttributes, &none) == 0 &&
           posix_spawnattr_setflags(&mAttributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
  }
  const posix_spawn_file_actions_t* Actions() const { return &mActions; }
  const posix_spawnattr_t* Attributes() const { return &mAttributes; }

 private:
  posix_spawn_file_actions_t mActions;
  posix_spawnattr_t mAttributes;
};

}  // namespace

GameProcess::~GameProcess() {
  const int fd = mPidFd.exchange(-1);
  if (fd >= 0) close(fd);
}

bool GameProcess::Start(const std::string& program, const std::vector<std::string>& args,
                        const std::string& folder, std::string* error) {
  if (program.empty() || program[0] != '/') {
    *error = "the program path is not absolute";
    return false;
  }
  SpawnSettings settings;
  if (!settings.Prepare(folder)) {
    *error = "cannot set the start of the game up";
    return false;
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A program is busy while any process holds it open for writing. The control
  // never does (the program is written by a child of its own that has ended by
  // now), but another process of this user may, briefly: a few short retries ride
  // that out.
  constexpr int kBusyTries = 10, kBusyRetryMs = 20;
  pid_t pid = -1;
  int rc = 0;
  for (int attempt = 1;; ++attempt) {
    rc = posix_spawn(&pid, program.c_str(), settings.Actions(), settings.Attributes(), argv.data(), environ);
    if (rc != ETXTBSY || attempt == kBusyTries) break;
    usleep(kBusyRetryMs * 1000);
  }
  if (rc != 0) {
    *error = std::string("cannot start the game: ") + strerror(rc);
    return false;
  }
  // The child is not reaped before Poll, so its id cannot have been handed on yet.
  mPidFd = PidFdOpen(pid);
  mPid = pid;
  return true;
}

bool GameProcess::Poll(int ms) {
  if (mEnded) return true;
  const int pid = mPid.load();
  if (pid <= 0) return true;
  const int fd = mPidFd.load();
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, ms);
  } else {
    usleep(static_cast<useconds_t>(ms) * 1000);
  }
  int status = 0;
  const pid_t done = waitpid(pid, &status, WNOHANG);
  if (done == pid) {
    mStatus = status;
    mStatusKnown = true;
    mEnded = true;
  } else if (done < 0 && errno == ECHILD) {
    mEnded = true;  // reaped elsewhere (a host that ignores SIGCHLD)
  }
  return mEnded;
}

bool GameProcess::Signal(int signal) {
  const int fd = mPidFd.load();
  if (fd < 0 || mEnded) return false;
  return PidFdSignal(fd, signal);
}

std::string GameProcess::EndText() const {
  if (!mStatusKnown) return "ended (its status was taken by the host)";
  if (WIFEXITED(mStatus)) return "exited with " + std::to_string(WEXITSTATUS(mStatus));
  if (WIFSIGNALED(mStatus)) return "ended by signal " + std::to_string(WTERMSIG(mStatus));
  return "ended";
}

}  // namespace vctl
