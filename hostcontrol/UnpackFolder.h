// The private folder a launch unpacks the game into, and its removal.
//
// The folder is new for every launch (a fresh name, mode 0700), so no other user
// can place a program or a link in it and two controls never share one. Files are
// created exclusively and never through a link; folders are made by the control.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/sys/Sys.h"

namespace vctl {

// The rule for a folder's own owner and mode, shared with the game's lock folder.
using sys::FolderKeepsEntriesOf;

// The folder unpack folders are made in. Its path is resolved once; the resolved
// path is then opened from "/" one folder at a time, following no link, and each
// folder on the way must keep this user's entries (FolderKeepsEntriesOf). The
// descriptor and the resolved path are what every later step uses, so that a link
// on the given path that someone flips afterwards changes nothing.
class UnpackRoot {
 public:
  UnpackRoot() = default;
  ~UnpackRoot();
  UnpackRoot(const UnpackRoot&) = delete;
  UnpackRoot& operator=(const UnpackRoot&) = delete;

  // False with the reason when `path` is not absolute, not a folder, not private
  // all the way down, not writable, or mounted noexec (the game runs from it).
  bool Open(const std::string& path, std::string* error);
  int Descriptor() const { return mFd; }
  // The resolved path that was checked.
  const std::string& Path() const { return mPath; }

 private:
  int mFd = -1;
  std::string mPath;
};

// Opens the first usable root of $XDG_RUNTIME_DIR, $TMPDIR and /tmp; false when
// none is.
bool ChooseUnpackRoot(UnpackRoot* root);
// The resolved path of that root; empty when there is none.
std::string ChooseUnpackRoot();
bool IsUsableUnpackRoot(const std::string& path);
// True when `path` and every folder above it (links resolved) keep this user's
// entries: between unpacking and launch, nobody else can swap the unpack folder
// or a folder on the way to it.
bool IsPrivateRootPath(const std::string& path);

inline constexpr char kUnpackFolderPrefix[] = "vantorelctl-";

// Six letters and digits, fresh for every call.
std::string RandomSuffix();

class UnpackFolder {
 public:
  UnpackFolder() = default;
  ~UnpackFolder();
  UnpackFolder(const UnpackFolder&) = delete;
  UnpackFolder& operator=(const UnpackFolder&) = delete;

  // Makes "vantorelctl-XXXXXX" in `root`, through its descriptor; false with the reason.
  bool Create(const UnpackRoot& root, std::string* error);
  // The folder's path below the root's resolved path.
  const std::string& Path() const { return mPath; }
  int Descriptor() const { return mFd; }
  uint64_t FreeBytes() const;

  // Receives the bytes to write in order; answers false when one write failed.
  using Writer = std::function<bool(const void* bytes, size_t count)>;
  // Creates the file at `relative` (a path checked already, parts separated by '/'),
  // with the folders it needs, and fills it through `fill`, which is given the writer.
  bool WriteFile(const std::string& relative, const std::function<bool(const Writer&)>& fill,
                 std::string* error);
  // Creates the program file at `relative` holding `bytes`, written by a short-lived
  // child process. No writable descriptor of the file ever exists in this process,
  // so no child the host forks meanwhile holds one, and the program can be started
  // as soon as this returns.
  bool WriteProgram(const std::string& relative, const std::string& bytes, std::string* error);
  // Gives the file its run bit (0700).
  bool MakeRunnable(const std::string& relative, std::string* error);

 private:
  int OpenFolderOf(const std::string& relative, std::string* leaf, std::string* error);

  std::string mPath;
  int mFd = -1;
};

// Deletes `path` and everything below it, never following a link or entering
// another mount; read-only folders of ours are opened up first. Tries again
// every 20 ms for up to 2,000 ms; false with the reason when something is left.
bool DeleteFolderTree(const std::string& path, std::string* error);
// Deletes the folder `name` of the folder `parent` in the same way, once: false
// with the reason when something is left, or when `cancel` was set on the way.
bool DeleteFolderOnce(int parent, const std::string& name, const std::atomic<bool>& cancel,
                      std::string* error);

}  // namespace vctl
