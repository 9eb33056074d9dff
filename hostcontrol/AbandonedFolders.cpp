#include "hostcontrol/AbandonedFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "hostcontrol/UnpackFolder.h"

namespace vctl {

void (*gOwnerLockMadeHook)() = nullptr;

namespace {

constexpr size_t kFolderSuffix = 6;  // RandomSuffix's letters
constexpr int kDirFlags = O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC;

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

// What a sweep holds while it removes a folder: the folder's own lock file, or
// the one the sweep gave a folder that had none.
struct HeldLock {
  std::unique_ptr<ScopedFd> found;
  std::unique_ptr<OwnerLock> given;
};

bool OldEnough(const struct stat& folder) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - folder.st_mtim.tv_sec >= kLocklessGraceSeconds;
}

// True when the folder `name` of `root` is abandoned: this user's real folder,
// holding this user's lock file, which this call could lock, or holding none and
// old enough to have it given one by this call. The lock is kept in `held` while
// the folder is removed, so that no other control takes it for its own meanwhile.
bool IsAbandoned(int root, const char* name, HeldLock* held) {
  const uid_t user = geteuid();
  struct stat st {};
  if (fstatat(root, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user)
    return false;
  ScopedFd folder(openat(root, name, kDirFlags));
  struct stat opened {};
  if (folder.Get() < 0 || fstat(folder.Get(), &opened) != 0 || opened.st_dev != st.st_dev ||
      opened.st_ino != st.st_ino)
    return false;
  auto lock =
      std::make_unique<ScopedFd>(openat(folder.Get(), kOwnerLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (lock->Get() < 0 && errno == ENOENT) {
    // Its control died before it had a lock, or is making one right now.
    if (!OldEnough(opened)) return false;
    std::string error;
    held->given = OwnerLock::Take(folder.Get(), &error);
    return held->given != nullptr;
  }
  struct stat file {};
  if (lock->Get() < 0 || fstat(lock->Get(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != user)
    return false;
  if (flock(lock->Get(), LOCK_EX | LOCK_NB) != 0) return false;  // its control still runs
  held->found = std::move(lock);
  return true;
}

}  // namespace

std::unique_ptr<OwnerLock> OwnerLock::Take(int folder, std::string* error) {
  std::string made;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    made = std::string(kOwnerLockName) + "-" + RandomSuffix();
    fd = openat(folder, made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = std::string("cannot make a lock file: ") + strerror(errno);
    return nullptr;
  }
  if (gOwnerLockMadeHook) gOwnerLockMadeHook();
  bool linked = false;
  int failure = 0;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    failure = errno;
  } else {
    // A new hard link fails when the name exists: a lock file is never replaced.
    linked = linkat(folder, made.c_str(), folder, kOwnerLockName, 0) == 0;
    failure = errno;
  }
  unlinkat(folder, made.c_str(), 0);
  if (!linked) {
    *error = failure == EEXIST ? std::string("the folder has a lock file already")
                               : std::string("cannot lock the folder: ") + strerror(failure);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<OwnerLock>(new OwnerLock(fd));
}

std::unique_ptr<OwnerLock> OwnerLock::Take(const std::string& folder, std::string* error) {
  ScopedFd fd(open(folder.c_str(), kDirFlags));
  if (fd.Get() < 0) {
    *error = "cannot open " + folder + ": " + strerror(errno);
    return nullptr;
  }
  return Take(fd.Get(), error);
}

OwnerLock::~OwnerLock() {
  close(mFd);
}

bool IsUnpackFolderName(const std::string& name) {
  const size_t prefix = sizeof kUnpackFolderPrefix - 1;
  if (name.size() != prefix + kFolderSuffix || name.compare(0, prefix, kUnpackFolderPrefix) != 0)
    return false;
  for (size_t i = prefix; i < name.size(); ++i) {
    if (!isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

std::vector<std::string> RemoveAbandonedFolders(const UnpackRoot& root, const std::atomic<bool>& cancel,
                                                std::vector<std::string>* failures) {
  std::vector<std::string> removed;
  DIR* dir = fdopendir(openat(root.Descriptor(), ".", O_DIRECTORY | O_RDONLY | O_CLOEXEC));
  if (!dir) return removed;
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    if (IsUnpackFolderName(e->d_name)) names.emplace_back(e->d_name);
  }
  closedir(dir);
  const std::string base = root.Path() == "/" ? "" : root.Path();
  for (const std::string& name : names) {
    if (cancel) break;
    HeldLock lock;
    if (!IsAbandoned(root.Descriptor(), name.c_str(), &lock)) continue;
    const std::string path = base + "/" + name;
    std::string error;
    if (DeleteFolderOnce(root.Descriptor(), name, cancel, &error)) {
      removed.push_back(path);
    } else if (failures && !cancel) {
      failures->push_back(path + ": " + error);
    }
  }
  return removed;
}

}  // namespace vctl
