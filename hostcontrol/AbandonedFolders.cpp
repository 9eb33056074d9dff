#include "hostcontrol/AbandonedFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "hostcontrol/UnpackFolder.h"

namespace vctl {
namespace {

constexpr char kFolderPrefix[] = "vantorelctl-";
constexpr size_t kFolderSuffix = 6;  // mkdtemp's XXXXXX

// Closes a descriptor when it leaves scope.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : mFd(fd) {}
  ~ScopedFd() {
    if (mFd >= 0) close(mFd);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int Get() const { return mFd; }

 private:
  int mFd;
};

// True when the folder `name` of `root` is abandoned: this user's real folder,
// holding this user's lock file, which this call could lock. The lock is kept
// by `held` while the folder is removed, so that no other control takes it for
// its own meanwhile.
bool IsAbandoned(int root, const char* name, std::unique_ptr<ScopedFd>* held) {
  const uid_t user = geteuid();
  struct stat st {};
  if (fstatat(root, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user)
    return false;
  ScopedFd folder(openat(root, name, O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC));
  struct stat opened {};
  if (folder.Get() < 0 || fstat(folder.Get(), &opened) != 0 || opened.st_dev != st.st_dev ||
      opened.st_ino != st.st_ino)
    return false;
  auto lock =
      std::make_unique<ScopedFd>(openat(folder.Get(), kOwnerLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  struct stat file {};
  if (lock->Get() < 0 || fstat(lock->Get(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != user)
    return false;
  if (flock(lock->Get(), LOCK_EX | LOCK_NB) != 0) return false;  // its control still runs
  *held = std::move(lock);
  return true;
}

}  // namespace

std::unique_ptr<OwnerLock> OwnerLock::Take(const std::string& folder, std::string* error) {
  const std::string path = folder + "/" + kOwnerLockName;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot make " + path + ": " + strerror(errno);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = "cannot lock " + path + ": " + strerror(errno);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<OwnerLock>(new OwnerLock(fd));
}

OwnerLock::~OwnerLock() {
  close(mFd);
}

bool IsUnpackFolderName(const std::string& name) {
  const size_t prefix = sizeof kFolderPrefix - 1;
  if (name.size() != prefix + kFolderSuffix || name.compare(0, prefix, kFolderPrefix) != 0) return false;
  for (size_t i = prefix; i < name.size(); ++i) {
    if (!isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

std::vector<std::string> RemoveAbandonedFolders(const std::string& root, std::vector<std::string>* failures) {
  std::vector<std::string> removed;
  ScopedFd rootFd(open(root.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
  if (rootFd.Get() < 0) return removed;
  DIR* dir = fdopendir(fcntl(rootFd.Get(), F_DUPFD_CLOEXEC, 0));
  if (!dir) return removed;
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    if (IsUnpackFolderName(e->d_name)) names.emplace_back(e->d_name);
  }
  closedir(dir);
  const std::string base = root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1) : root;
  for (const std::string& name : names) {
    std::unique_ptr<ScopedFd> lock;
    if (!IsAbandoned(rootFd.Get(), name.c_str(), &lock)) continue;
    const std::string path = base + "/" + name;
    std::string error;
    if (DeleteFolderTree(path, &error)) {
      removed.push_back(path);
    } else if (failures) {
      failures->push_back(path + ": " + error);
    }
  }
  return removed;
}

}  // namespace vctl
