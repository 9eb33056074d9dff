#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/sys/Sys.h"

namespace sys {
namespace {

// A file-name-safe form of a lock name, never hidden.
std::string LockFileName(const std::string& name) {
  std::string safe;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-' || c == '~';
    safe += plain ? c : '_';
  }
  if (safe.empty() || safe[0] == '.') safe = "_" + safe;
  return safe + ".lock";
}

// The runtime folder when it keeps this user's entries, opened; else -1.
int OpenRuntimeFolder(std::string* path) {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (!runtime) return -1;
  const int folder = OpenKeptFolder(runtime);
  if (folder >= 0) *path = runtime;
  return folder;
}

enum class Take { kTaken, kBusy, kUnusable };

// Takes the lock file `leaf` of the open folder `folder`, made when missing.
// Busy only when a file of this user is locked by another process; a file of
// another user, a link or anything but a plain file makes the folder unusable.
Take TakeIn(int folder, const std::string& leaf, int* taken) {
  // A holder that ends removes the file: a lock taken on a file that was removed
  // (or replaced) meanwhile is taken again on the file the name holds now.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = openat(folder, leaf.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Take::kUnusable;
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != geteuid()) {
      close(fd);
      return Take::kUnusable;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool busy = errno == EWOULDBLOCK;
      close(fd);
      return busy ? Take::kBusy : Take::kUnusable;
    }
    if (fstatat(folder, leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      *taken = fd;
      return Take::kTaken;
    }
    close(fd);
  }
  return Take::kUnusable;
}

}  // namespace

InstanceLock::~InstanceLock() {
  Release();
}

std::string InstanceLock::LockPath(const std::string& name) {
  std::string folder;
  const int runtime = OpenRuntimeFolder(&folder);
  if (runtime >= 0)
    close(runtime);
  else
    folder = UserDataRoot();
  return folder + "/" + LockFileName(name);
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
  const std::string leaf = LockFileName(name);
  std::string runtimePath;
  const int runtime = OpenRuntimeFolder(&runtimePath);
  const std::string dataRoot = UserDataRoot();
  const struct {
    std::string path;
    bool fromRuntime;
  } folders[] = {{runtimePath, true}, {dataRoot, false}};
  for (const auto& f : folders) {
    int folder = -1;
    if (f.fromRuntime) {
      folder = runtime;
    } else {
      MakeFolders(f.path);
      folder = open(f.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (folder < 0) continue;
    int fd = -1;
    const Take take = TakeIn(folder, leaf, &fd);
    if (take == Take::kUnusable) {
      close(folder);
      continue;
    }
    mPath = f.path + "/" + leaf;
    if (take == Take::kBusy) {
      close(folder);
      return false;
    }
    mFd = fd;
    mFolder = folder;
    return true;
  }
  return true;
}

void InstanceLock::Release() {
  const std::string leaf = mPath.substr(mPath.rfind('/') + 1);
  mPath.clear();
  if (mFd < 0) return;
  // The file goes before the lock, so nobody can take a lock on a name that is gone.
  unlinkat(mFolder, leaf.c_str(), 0);
  flock(mFd, LOCK_UN);
  close(mFd);
  close(mFolder);
  mFd = mFolder = -1;
}

}  // namespace sys
