// Operating-system services of the game program: clock, folders, program path,
// version strings, unique ids, the single-instance lock, libraries, processes
// and links. Plain functions over the C library and POSIX; no engine types.
// Every function may be called from any thread unless its comment says otherwise.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sys {

// Milliseconds from a monotonic clock; wraps after about 49.7 days.
uint32_t Ticks();
void SleepMs(uint32_t ms);

// Process exit code for "-1": the low byte, as the shell reports it.
constexpr int kExitFailure = 255;

// ---- program and version ----------------------------------------------------
// Full path of the running program (from /proc/self/exe); empty on failure.
std::string ProgramPath();
// Folder of the running program with a trailing '/'; "./" when unknown.
std::string ProgramFolder();

struct VersionInfo {
  std::string productName;   // may be empty when the build names none
  std::string fileVersion;   // "major.minor.patch.build"
  std::string internalName;
};
// The build's version constants.
VersionInfo ProgramVersion();

// ---- folders ------------------------------------------------------------------
// Roots without a trailing '/'. User data: $XDG_DATA_HOME, else ~/.local/share.
std::string UserDataRoot();
// A game's all-users folder: `below` (for example "Maker/Game") under the first
// shared system data folder where it was set up for every user of the game (by
// its installer) and this user may read and write it. Empty when there is none;
// it is never made here, so no user makes it private to himself.
std::string SharedGameFolder(const std::string& below,
                             const std::vector<std::string>& roots = {"/var/lib/games", "/var/games"});
// The XDG desktop folder ($XDG_DESKTOP_DIR or user-dirs.dirs), else ~/Desktop.
std::string DesktopFolder();
// Creates a folder and its missing parents (mode 0700 for new ones); true when it exists afterwards.
bool MakeFolders(const std::string& path);
std::string CurrentFolder();
bool SetCurrentFolder(const std::string& path);
// Absolute form of a path (relative ones against the current folder, "." and ".." folded);
// empty for an empty input.
std::string FullPath(const std::string& path);

// ---- folders kept from other users ------------------------------------------------
// True when a folder of this owner and mode lets no user but `user` (and root)
// rename or replace the entries `user` makes in it: it is owned by `user` or by
// root, and when its group or others may write it, it has the sticky bit.
bool FolderKeepsEntriesOf(uid_t owner, mode_t mode, uid_t user);
// The folder `path` (absolute; links in it resolved once) opened as an O_PATH
// descriptor when it and every folder above it keep this user's entries; each
// step is opened below the one checked before it, never through a link. -1 when
// the path fails the rule or cannot be opened, with the reason in `error` when it
// is given; `resolvedPath`, when given, gets the resolved path that was checked.
// The caller closes the descriptor.
int OpenKeptFolder(const std::string& path, std::string* error = nullptr, std::string* resolvedPath = nullptr);

// ---- single instance ------------------------------------------------------------
// A per-user lock held by this process while the object lives: flock on a file
// under $XDG_RUNTIME_DIR when that folder and those above it keep this user's
// entries (OpenKeptFolder), else under the user data root. A lock file this user
// does not own is never taken for a running copy: in a folder others may write
// (a sticky one), another user could have made it, and the data root is tried
// instead. The kernel drops the lock when the process dies; Release (and so a
// clean exit) also removes the file.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Tries to take the lock named `name` (a file-name-safe form is derived from it).
  // Answers false when another process of this user holds it; true when taken, or
  // when no lock file can be made at all (a broken runtime folder must not stop
  // the program).
  bool Acquire(const std::string& name);
  void Release();
  bool Held() const { return mFd >= 0; }
  // The lock file held, or after a refused Acquire the one another copy holds.
  const std::string& Path() const { return mPath; }
  // Path of the lock file for a name in the folder the rule above picks first
  // (exposed for tests).
  static std::string LockPath(const std::string& name);
  // The lock name of a program for the current user: "PRODUCT-USER", the user's
  // login name, else the user id.
  static std::string NameFor(const std::string& product);

 private:
  int mFd = -1;      // the lock file, locked
  int mFolder = -1;  // the folder holding it, for its removal
  std::string mPath;
};

// ---- unique ids -----------------------------------------------------------------------
// 16 random bytes from the kernel (version-4 layout bits set).
void NewGuid(uint8_t out[16]);
// The first non-loopback interface's hardware address (interfaces sorted by name) in
// the first 6 bytes, zeros after; false when there is none.
bool HardwareAddress(uint8_t out[8]);

// ---- libraries ------------------------------------------------------------------------
// A shared library loaded only from the program's own folder by absolute path.
class Library {
 public:
  Library() = default;
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // `fileName` must be a plain file name (no '/'); it is looked up in `folder`
  // (ProgramFolder() when empty) and nowhere else. False when absent or not loadable.
  bool Open(const std::string& fileName, const std::string& folder = std::string());
  void* Symbol(const char* name) const;
  bool IsOpen() const { return mHandle != nullptr; }

 private:
  void* mHandle = nullptr;
};

// ---- processes and links -----------------------------------------------------------------
// Starts `program` with `args` (argv[1..]) without a shell. A program name without '/'
// is looked up on PATH. Answers the process id, or -1 with errno saying why (ENOENT:
// no such program).
int Spawn(const std::string& program, const std::vector<std::string>& args);
// Waits for a spawned process; answers its exit code (-1 when it did not exit normally).
int WaitProcess(int pid);
// True for an "http://" or "https://" address (case-insensitive scheme) with no control
// characters: the only links the program opens.
bool IsWebLink(const std::string& url);
// What became of a link given to OpenLink.
enum class LinkOpen {
  kStarted,     // the opener runs with the link
  kNotWebLink,  // refused: not a link IsWebLink accepts
  kNoOpener,    // the opener is not there, or cannot be run
  kFailed,      // the opener could not be started for another reason
};
// Opens a web link with `program` (xdg-open when empty), the link as its one argument.
LinkOpen OpenLink(const std::string& url, const std::string& program = std::string());

}  // namespace sys
