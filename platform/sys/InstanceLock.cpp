#include "platform/sys/Sys.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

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
  const std::string folder = runtime && IsOwnFolder(runtime) ? std::string(runtime) : UserDataRoot();
  return folder + "/" + safe + ".lock";
}

bool InstanceLock::IsOwnFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && path[0] == '/' && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == geteuid();
}

std::string InstanceLock::NameFor(const std::string& product) {
  const uid_t uid = getuid();
  passwd entry;
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  std::string user;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
      found->pw_name[0])
    user = found->pw_name;
  else
    user = std::to_string(static_cast<unsigned long>(uid));
  return product + "-" + user;
}

bool InstanceLock::Acquire(const std::string& name) {
  Release();
  const std::string path = LockPath(name);
  MakeFolders(path.substr(0, path.rfind('/')));
  // A holder that ends removes the file: a lock taken on a file that was removed
  // (or replaced) meanwhile is taken again on the file the path names now.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool busy = errno == EWOULDBLOCK;
      close(fd);
      return !busy;
    }
    struct stat held {}, named {};
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      mFd = fd;
      mPath = path;
      return true;
    }
    close(fd);
  }
  return true;
}

void InstanceLock::Release() {
  if (mFd < 0) return;
  // The file goes before the lock, so nobody can take a lock on a name that is gone.
  unlink(mPath.c_str());
  flock(mFd, LOCK_UN);
  close(mFd);
  mFd = -1;
  mPath.clear();
}

}  // namespace sys
