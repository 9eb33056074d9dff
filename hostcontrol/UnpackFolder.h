// The private folder a launch unpacks the game into, and its removal.
//
// The folder is new for every launch (mkdtemp, mode 0700), so no other user can
// place a program or a link in it and two controls never share one. Files are
// created exclusively and never through a link; folders are made by the control.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/sys/Sys.h"

namespace vctl {

// The first usable root of $XDG_RUNTIME_DIR, $TMPDIR and /tmp: an absolute path to a
// folder this user may write, not mounted noexec (the game runs from it), where no
// other user can rename or replace the unpack folder (IsPrivateRootPath). Empty when
// none is.
std::string ChooseUnpackRoot();
bool IsUsableUnpackRoot(const std::string& path);

// The rule for a folder's own owner and mode, shared with the game's lock folder.
using sys::FolderKeepsEntriesOf;
// True when `path` and every folder above it (links resolved) keep this user's
// entries: between unpacking and launch, nobody else can swap the unpack folder
// or a folder on the way to it.
bool IsPrivateRootPath(const std::string& path);

class UnpackFolder {
 public:
  UnpackFolder() = default;
  ~UnpackFolder();
  UnpackFolder(const UnpackFolder&) = delete;
  UnpackFolder& operator=(const UnpackFolder&) = delete;

  // Makes "vantorelctl-XXXXXX" in `root`; false with the reason.
  bool Create(const std::string& root, std::string* error);
  const std::string& Path() const { return mPath; }
  uint64_t FreeBytes() const;

  // Receives the bytes to write in order; answers false when one write failed.
  using Writer = std::function<bool(const void* bytes, size_t count)>;
  // Creates the file at `relative` (a path checked already, parts separated by '/'),
  // with the folders it needs, and fills it through `fill`, which is given the writer.
  bool WriteFile(const std::string& relative, const std::function<bool(const Writer&)>& fill,
                 std::string* error);
  // Gives the file its run bit (0700).
  bool MakeRunnable(const std::string& relative, std::string* error);

 private:
  int OpenFolderOf(const std::string& relative, std::string* leaf, std::string* error);

  std::string mPath;
  int mFd = -1;
};

// Deletes `path` and everything below it, never following a link or entering
// another file system; read-only folders of ours are opened up first. Tries again
// every 20 ms for up to 2,000 ms; false with the reason when something is left.
bool DeleteFolderTree(const std::string& path, std::string* error);

}  // namespace vctl
