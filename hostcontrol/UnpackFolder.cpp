/*
 * Finds a root folder fit to run programs from, makes a randomly named folder in it, writes files
 * there and deletes such trees again. An UnpackRoot must be open before UnpackFolder::Create, and
 * Create must succeed before anything is written. From then on the work goes through the folder's
 * descriptor, one path part at a time, so renaming a folder higher up does not redirect it.
 * Destroying an UnpackFolder closes its descriptor but leaves the files; removal is a separate
 * call to DeleteFolderTree or DeleteFolderOnce.
 */
#include "hostcontrol/UnpackFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vctl {
namespace {

// O_NOFOLLOW with O_DIRECTORY makes the open fail on a link or a plain file in the folder's place.
constexpr int kDirFlags = O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC;

// Reads errno, so it belongs directly after the call that failed.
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
  // Hands the descriptor to the caller, who must close it; the destructor then does nothing.
  int Release() {
    const int fd = mFd;
    mFd = -1;
    return fd;
  }

 private:
  int mFd;
};

bool WriteAll(int fd, const void* bytes, size_t count) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t n = write(fd, at, count);
    // A signal may interrupt the write before any byte is taken; the same bytes are then tried
    // again. A short write is not an error and goes on from where it stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Where a folder lives: its device and its mount. The device alone does not tell a
// bind mount of the same file system apart; the mount is 0 where the system does
// not report it.
struct Place {
  dev_t device = 0;
  uint64_t mount = 0;
  bool operator==(const Place& other) const { return device == other.device && mount == other.mount; }
};

bool PlaceOf(int fd, Place* place) {
  struct statx sx {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0) return false;
  place->device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  // stx_mnt_id holds a value only when the kernel sets the bit in the mask.
  place->mount = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
  return true;
}

// Empties the folder `name` of `parent` (never following links, never leaving the
// mount `place`), opening up folders that do not let us remove their entries.
// Stops with an error once `cancel` is set.
bool EmptyFolder(int parent, const char* name, const Place& place, const std::atomic<bool>* cancel,
                 std::string* error) {
  Fd fd(openat(parent, name, kDirFlags));
  // A folder its owner may not read fails with EACCES; its mode is opened up and it is tried once
  // more.
  if (fd.Get() < 0 && errno == EACCES && fchmodat(parent, name, 0700, 0) == 0)
    fd.Reset(openat(parent, name, kDirFlags));
  struct stat st {};
  Place here;
  if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0 || !PlaceOf(fd.Get(), &here)) {
    *error = Errno(std::string("cannot open ") + name);
    return false;
  }
  if (!(here == place)) {
    *error = std::string(name) + " is another mount";
    return false;
  }
  // Removing entries needs write and search permission on the folder. One of mode 0500 opens and
  // lists well, but its entries would stay.
  if ((st.st_mode & 0700) != 0700) fchmod(fd.Get(), 0700);
  // closedir closes the descriptor it was given, so the stream gets a duplicate and fd stays open
  // for the removals below.
  DIR* dir = fdopendir(fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
  if (!dir) {
    *error = Errno(std::string("cannot list ") + name);
    return false;
  }
  // The names are collected first because removing entries during readdir leaves it open which
  // ones are still reported. It also ends the stream before the recursion, so each level holds one
  // descriptor.
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  closedir(dir);
  bool ok = true;
  for (const std::string& n : names) {
    if (cancel && *cancel) {
      *error = "stopped: the launch was cancelled";
      return false;
    }
    struct stat entry {};
    // An entry that is gone already needs no work. One that is still there but cannot be examined
    // makes the later removal of this folder fail.
    if (fstatat(fd.Get(), n.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(entry.st_mode)) {
      // The call stands before `ok` so that it runs even after an earlier failure and as much as
      // possible is removed. The folder's own removal reports an error only while `ok` holds, or
      // "not empty" would replace the reason found inside.
      ok = EmptyFolder(fd.Get(), n.c_str(), place, cancel, error) && ok;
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

// Deletes the entry `leaf` of `parent`, a folder with all it holds, on the
// parent's mount only.
bool DeleteIn(int parent, const std::string& leaf, const std::atomic<bool>* cancel, std::string* error) {
  struct stat st {};
  // An entry that does not exist counts as deleted, so a repeated attempt succeeds when the folder
  // has gone in between.
  if (fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(parent, leaf.c_str(), 0) == 0;
  Place place;
  if (!PlaceOf(parent, &place)) {
    *error = Errno("cannot look at the folder above");
    return false;
  }
  if (!EmptyFolder(parent, leaf.c_str(), place, cancel, error)) return false;
  if (unlinkat(parent, leaf.c_str(), AT_REMOVEDIR) != 0) {
    *error = Errno("cannot remove the folder");
    return false;
  }
  return true;
}

bool DeleteOnce(const std::string& path, std::string* error) {
  const size_t slash = path.find_last_of('/');
  // For "/tmp/x" this opens "/tmp" and the leaf is "x"; for "/x" the part before the slash is
  // empty, so "/" is named outright. The caller has made sure that there is a slash.
  Fd parent(open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
  if (parent.Get() < 0) {
    *error = Errno("cannot open the folder above");
    return false;
  }
  return DeleteIn(parent.Get(), path.substr(slash + 1), nullptr, error);
}

// Creates the file `leaf` of `folder`, fills it and closes it; 0 or the error
// number. Calls only what is safe after a fork in a process with threads.
int WriteNewFile(int folder, const char* leaf, const char* bytes, size_t size) {
  // The run bit is asked for at creation, so the program needs no later change of mode. O_EXCL
  // makes an existing file an error instead of overwriting it.
  const int fd = openat(folder, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) return errno;
  int result = 0;
  // write can stop at 0 bytes without setting errno; EIO keeps a zero errno from being returned as
  // success.
  if (!WriteAll(fd, bytes, size)) result = errno ? errno : EIO;
  // close can report a write error that was held back, so it counts too, but it does not replace
  // an earlier one.
  if (close(fd) != 0 && result == 0) result = errno;
  return result;
}

// The child's side of WriteProgram: writes the file, then reports 0 or the error
// number on `report`, once the file is closed.
[[noreturn]] void WriteInChild(int folder, const char* leaf, const char* bytes, size_t size, int report) {
  const int result = WriteNewFile(folder, leaf, bytes, size);
  if (write(report, &result, sizeof result) != sizeof result) _exit(1);
  // _exit skips the host's exit handlers and the flushing of its stdio buffers, which the child
  // holds as copies and would otherwise write a second time.
  _exit(0);
}

}  // namespace

bool IsPrivateRootPath(const std::string& path) {
  Fd fd(sys::OpenKeptFolder(path));
  return fd.Get() >= 0;
}

UnpackRoot::~UnpackRoot() {
  if (mFd >= 0) close(mFd);
}

bool UnpackRoot::Open(const std::string& path, std::string* error) {
  std::string real;
  Fd fd(sys::OpenKeptFolder(path, error, &real));
  if (fd.Get() < 0) return false;
  struct statvfs vfs {};
  // Making an entry in a folder takes both write and search permission.
  if (faccessat(fd.Get(), ".", W_OK | X_OK, 0) != 0 || fstatvfs(fd.Get(), &vfs) != 0) {
    *error = Errno("cannot write in " + real);
    return false;
  }
  if (vfs.f_flag & ST_NOEXEC) {
    *error = real + " is mounted noexec";
    return false;
  }
  // The old descriptor and path are replaced only after every check has passed, so a failed Open
  // leaves an earlier root in use.
  if (mFd >= 0) close(mFd);
  mFd = fd.Release();
  mPath = real;
  return true;
}

bool ChooseUnpackRoot(UnpackRoot* root) {
  std::string error;
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = getenv(name);
    // An unset variable or an unusable folder just leads to the next candidate; the reason is
    // dropped.
    if (value && root->Open(value, &error)) return true;
  }
  return root->Open("/tmp", &error);
}

std::string ChooseUnpackRoot() {
  UnpackRoot root;
  return ChooseUnpackRoot(&root) ? root.Path() : std::string();
}

bool IsUsableUnpackRoot(const std::string& path) {
  UnpackRoot root;
  std::string error;
  return root.Open(path, &error);
}

std::string RandomSuffix() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint32_t> counter{0};
  unsigned char bytes[6];
  // GRND_NONBLOCK makes the call fail instead of waiting while the system's random source is not
  // ready. The time, process id and counter then stand in; they need not be unguessable for
  // uniqueness, since Create also detects a name already taken.
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32) ^
                   (static_cast<uint64_t>(counter++) * 0x9e3779b97f4a7c15ull);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mix);
      // Rotates the next byte into the low position for the following round.
      mix = (mix >> 8) | (mix << 56);
    }
  }
  std::string suffix;
  // The array's size includes its terminating zero, so the divisor is 62: byte 63 gives index 1,
  // 'B'.
  for (const unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
  return suffix;
}

UnpackFolder::~UnpackFolder() {
  if (mFd >= 0) close(mFd);
}

bool UnpackFolder::Create(const UnpackRoot& root, std::string* error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = kUnpackFolderPrefix + RandomSuffix();
    // mkdirat fails with EEXIST on any existing entry, a link included, so success means that the
    // folder is new. A taken name costs one of the 100 attempts.
    if (mkdirat(root.Descriptor(), name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      *error = Errno("cannot make a folder in " + root.Path());
      return false;
    }
    mPath = root.Path() + (root.Path() == "/" ? "" : "/") + name;
    if (mFd >= 0) close(mFd);
    mFd = openat(root.Descriptor(), name.c_str(), kDirFlags);
    if (mFd < 0) {
      *error = Errno("cannot open " + mPath);
      return false;
    }
    return true;
  }
  *error = "no free folder name in " + root.Path();
  return false;
}

uint64_t UnpackFolder::FreeBytes() const {
  struct statvfs vfs {};
  // A folder not yet created or a failed query reads as no space at all.
  if (mFd < 0 || fstatvfs(mFd, &vfs) != 0) return 0;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 bytes give 4,096,000.
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// Walks down the folders of `relative`, making the missing ones; the descriptor of
// the last one, or -1.
int UnpackFolder::OpenFolderOf(const std::string& relative, std::string* leaf, std::string* error) {
  // Starts from a duplicate, so the loop can close each folder it leaves and the caller can close
  // the result, even when `relative` has no folder part. "data/maps/a.bin" makes or enters "data",
  // then "maps", and gives the leaf "a.bin".
  int current = fcntl(mFd, F_DUPFD_CLOEXEC, 0);
  size_t start = 0;
  for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', start)) {
    const std::string part = relative.substr(start, slash - start);
    // EEXIST may also mean a file or a link of that name; the open below refuses both.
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
    // After one failed write nothing more is written, even if `fill` ignores the answer, so no
    // later block can land after a gap.
    written = written && WriteAll(fd, bytes, count);
    return written;
  });
  const bool closed = close(fd) == 0;
  if (!written || !closed) *error = "cannot write " + relative;
  // When `fill` answers false although every write went well, *error is left as it was. A partly
  // filled file stays in the folder.
  return filled && written && closed;
}

bool UnpackFolder::WriteProgram(const std::string& relative, const std::string& bytes, std::string* error) {
  std::string leaf;
  Fd folder(OpenFolderOf(relative, &leaf, error));
  if (folder.Get() < 0) return false;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *error = Errno("cannot write " + relative);
    return false;
  }
  const pid_t child = fork();
  // The child never returns from this call. The leaf and the bytes were prepared before the fork,
  // so it needs no allocation, which could hang on a lock another thread held.
  if (child == 0) WriteInChild(folder.Get(), leaf.c_str(), bytes.data(), bytes.size(), report[1]);
  // While this process kept its own writing end open, the read below would wait forever for a
  // child that died without reporting.
  close(report[1]);
  int result = EIO;  // the child ended without a word
  if (child < 0) {
    // No child to be had (a process limit, memory that cannot be committed twice):
    // written here, the program can still be started unless the host forks meanwhile.
    result = WriteNewFile(folder.Get(), leaf.c_str(), bytes.data(), bytes.size());
  } else {
    int told = 0;
    ssize_t n;
    while ((n = read(report[0], &told, sizeof told)) < 0 && errno == EINTR) {
    }
    // An int goes through a pipe in one piece. End of file gives n = 0 and leaves EIO in place.
    if (n == sizeof told) result = told;
    // The status is not needed; a host that ignores SIGCHLD makes this fail with ECHILD.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  close(report[0]);
  if (result != 0) {
    *error = "cannot write " + relative + ": " + strerror(result);
    return false;
  }
  return true;
}

bool UnpackFolder::MakeRunnable(const std::string& relative, std::string* error) {
  std::string leaf;
  Fd folder(OpenFolderOf(relative, &leaf, error));
  if (folder.Get() < 0) return false;
  // fchmod works on a read-only descriptor, so the file is not opened for writing here, which
  // could make a start fail with "Text file busy".
  Fd file(openat(folder.Get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.Get() < 0 || fchmod(file.Get(), 0700) != 0) {
    *error = Errno("cannot make " + relative + " runnable");
    return false;
  }
  return true;
}

bool DeleteFolderTree(const std::string& path, std::string* error) {
  constexpr int kRetryMs = 20, kGiveUpMs = 2000;
  // Refuses "/" itself, and a trailing slash, which would leave DeleteOnce an empty leaf.
  if (path.size() < 2 || path[0] != '/' || path.back() == '/') {
    *error = "not an absolute folder path";
    return false;
  }
  // Tries at 0, 20, ... 2000 ms, so 101 times with 100 pauses; the time the deletions take is not
  // counted.
  for (int waited = 0;; waited += kRetryMs) {
    if (DeleteOnce(path, error)) return true;
    if (waited >= kGiveUpMs) return false;
    usleep(kRetryMs * 1000);
  }
}

bool DeleteFolderOnce(int parent, const std::string& name, const std::atomic<bool>& cancel,
                      std::string* error) {
  // Passing `cancel` on lets EmptyFolder stop before each entry, which leaves the rest of the tree
  // in place.
  return DeleteIn(parent, name, &cancel, error);
}

}  // namespace vctl
