#include "hostcontrol/UnpackFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vctl {
namespace {

constexpr int kDirFlags = O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC;

std::string Errno(const std::string& what) {
  return what + ": " + strerror(errno);
}

// Closes a descriptor when it leaves scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : mFd(fd) {}
  ~Fd() {
    if (mFd >= 0) close(mFd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return mFd; }
  void Reset(int fd) {
    if (mFd >= 0) close(mFd);
    mFd = fd;
  }

 private:
  int mFd;
};

bool WriteAll(int fd, const void* bytes, size_t count) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t n = write(fd, at, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Empties the folder `name` of `parent` (never following links, never leaving the
// device `device`), opening up folders that do not let us remove their entries.
bool EmptyFolder(int parent, const char* name, dev_t device, std::string* error) {
  Fd fd(openat(parent, name, kDirFlags));
  if (fd.Get() < 0 && errno == EACCES && fchmodat(parent, name, 0700, 0) == 0)
    fd.Reset(openat(parent, name, kDirFlags));
  struct stat st {};
  if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0) {
    *error = Errno(std::string("cannot open ") + name);
    return false;
  }
  if (st.st_dev != device) {
    *error = std::string(name) + " is on another file system";
    return false;
  }
  if ((st.st_mode & 0700) != 0700) fchmod(fd.Get(), 0700);
  DIR* dir = fdopendir(fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
  if (!dir) {
    *error = Errno(std::string("cannot list ") + name);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  closedir(dir);
  bool ok = true;
  for (const std::string& n : names) {
    struct stat entry {};
    if (fstatat(fd.Get(), n.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(entry.st_mode)) {
      ok = EmptyFolder(fd.Get(), n.c_str(), device, error) && ok;
      if (unlinkat(fd.Get(), n.c_str(), AT_REMOVEDIR) != 0 && ok) {
        *error = Errno("cannot remove " + n);
        ok = false;
      }
    } else if (unlinkat(fd.Get(), n.c_str(), 0) != 0) {
      *error = Errno("cannot remove " + n);
      ok = false;
    }
  }
  return ok;
}

bool DeleteOnce(const std::string& path, std::string* error) {
  const size_t slash = path.find_last_of('/');
  const std::string leaf = path.substr(slash + 1);
  Fd parent(open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (parent.Get() < 0) {
    *error = Errno("cannot open the folder above");
    return false;
  }
  if (fstatat(parent.Get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(parent.Get(), leaf.c_str(), 0) == 0;
  if (!EmptyFolder(parent.Get(), leaf.c_str(), st.st_dev, error)) return false;
  if (unlinkat(parent.Get(), leaf.c_str(), AT_REMOVEDIR) != 0) {
    *error = Errno("cannot remove the folder");
    return false;
  }
  return true;
}

}  // namespace

bool IsPrivateRootPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return false;
  const std::string real(resolved);
  free(resolved);
  const uid_t user = geteuid();
  // "/" first, then every folder down to the root itself.
  for (size_t end = 1;; end = real.find('/', end + 1)) {
    const std::string folder = real.substr(0, end == std::string::npos ? real.size() : end);
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        !FolderKeepsEntriesOf(st.st_uid, st.st_mode, user))
      return false;
    if (end == std::string::npos) return true;
  }
}

bool IsUsableUnpackRoot(const std::string& path) {
  struct stat st {};
  struct statvfs vfs {};
  return !path.empty() && path[0] == '/' && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         access(path.c_str(), W_OK | X_OK) == 0 && statvfs(path.c_str(), &vfs) == 0 &&
         !(vfs.f_flag & ST_NOEXEC) && IsPrivateRootPath(path);
}

std::string ChooseUnpackRoot() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = getenv(name);
    if (value && IsUsableUnpackRoot(value)) return value;
  }
  return IsUsableUnpackRoot("/tmp") ? "/tmp" : "";
}

UnpackFolder::~UnpackFolder() {
  if (mFd >= 0) close(mFd);
}

bool UnpackFolder::Create(const std::string& root, std::string* error) {
  std::string pattern = root + (root.size() > 1 && root.back() == '/' ? "" : "/") + "vantorelctl-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *error = Errno("cannot make a folder in " + root);
    return false;
  }
  mPath = pattern;
  mFd = open(mPath.c_str(), kDirFlags);
  if (mFd < 0) {
    *error = Errno("cannot open " + mPath);
    return false;
  }
  return true;
}

uint64_t UnpackFolder::FreeBytes() const {
  struct statvfs vfs {};
  if (mFd < 0 || fstatvfs(mFd, &vfs) != 0) return 0;
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// Walks down the folders of `relative`, making the missing ones; the descriptor of
// the last one, or -1.
int UnpackFolder::OpenFolderOf(const std::string& relative, std::string* leaf, std::string* error) {
  int current = fcntl(mFd, F_DUPFD_CLOEXEC, 0);
  size_t start = 0;
  for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', start)) {
    const std::string part = relative.substr(start, slash - start);
    if (mkdirat(current, part.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = Errno("cannot make the folder " + relative.substr(0, slash));
      close(current);
      return -1;
    }
    const int next = openat(current, part.c_str(), kDirFlags);
    close(current);
    if (next < 0) {
      *error = Errno("cannot open the folder " + relative.substr(0, slash));
      return -1;
    }
    current = next;
    start = slash + 1;
  }
  *leaf = relative.substr(start);
  return current;
}

bool UnpackFolder::WriteFile(const std::string& relative, const std::function<bool(const Writer&)>& fill,
                             std::string* error) {
  std::string leaf;
  Fd folder(OpenFolderOf(relative, &leaf, error));
  if (folder.Get() < 0) return false;
  const int fd =
      openat(folder.Get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = Errno("cannot create " + relative);
    return false;
  }
  bool written = true;
  const bool filled = fill([fd, &written](const void* bytes, size_t count) {
    written = written && WriteAll(fd, bytes, count);
    return written;
  });
  const bool closed = close(fd) == 0;
  if (!written || !closed) *error = "cannot write " + relative;
  return filled && written && closed;
}

bool UnpackFolder::MakeRunnable(const std::string& relative, std::string* error) {
  std::string leaf;
  Fd folder(OpenFolderOf(relative, &leaf, error));
  if (folder.Get() < 0) return false;
  Fd file(openat(folder.Get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.Get() < 0 || fchmod(file.Get(), 0700) != 0) {
    *error = Errno("cannot make " + relative + " runnable");
    return false;
  }
  return true;
}

bool DeleteFolderTree(const std::string& path, std::string* error) {
  constexpr int kRetryMs = 20, kGiveUpMs = 2000;
  if (path.size() < 2 || path[0] != '/' || path.back() == '/') {
    *error = "not an absolute folder path";
    return false;
  }
  for (int waited = 0;; waited += kRetryMs) {
    if (DeleteOnce(path, error)) return true;
    if (waited >= kGiveUpMs) return false;
    usleep(kRetryMs * 1000);
  }
}

}  // namespace vctl
