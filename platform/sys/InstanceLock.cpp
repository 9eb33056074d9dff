#include "platform/sys/Sys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace sys {

InstanceLock::~InstanceLock() { Release(); }

std::string InstanceLock::LockPath(const std::string& name) {
  std::string safe;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-' || c == '~';
    safe += plain ? c : '_';
  }
  if (safe.empty() || safe[0] == '.') safe = "_" + safe;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime && runtime[0] == '/' ? std::string(runtime) : UserDataRoot();
  return folder + "/" + safe + ".lock";
}

bool InstanceLock::Acquire(const std::string& name) {
  Release();
  const std::string path = LockPath(name);
  MakeFolders(path.substr(0, path.rfind('/')));
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return !busy;
  }
  mFd = fd;
  return true;
}

void InstanceLock::Release() {
  if (mFd < 0) return;
  flock(mFd, LOCK_UN);
  close(mFd);
  mFd = -1;
}

}  // namespace sys
