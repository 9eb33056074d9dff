// Unpack folders whose control is gone. Each launch's folder holds a lock file
// that its control keeps locked (flock) until the folder is removed; the lock
// goes with the control's process, however that process ends. A later control
// removes the folders of its root whose lock can be taken: they belong to nobody.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vctl {

inline constexpr char kOwnerLockName[] = ".owner.lock";

// The lock a control holds on its unpack folder, released when this goes.
class OwnerLock {
 public:
  // Creates the lock file in `folder` (a folder of ours) and locks it; null with
  // the reason when it cannot.
  static std::unique_ptr<OwnerLock> Take(const std::string& folder, std::string* error);
  ~OwnerLock();
  OwnerLock(const OwnerLock&) = delete;
  OwnerLock& operator=(const OwnerLock&) = delete;

 private:
  explicit OwnerLock(int fd) : mFd(fd) {}
  int mFd;
};

// True for a name of the form an unpack folder has: "vantorelctl-" and six
// letters or digits.
bool IsUnpackFolderName(const std::string& name);

// Removes the folders in `root` that have the unpack folders' name, are this
// user's own real folders (no links), and hold a lock file of this user's that
// nobody holds; the deletion follows no link. A folder without the lock file
// is left alone. Answers the folders removed, and in `failures` the ones that
// could not be.
std::vector<std::string> RemoveAbandonedFolders(const std::string& root, std::vector<std::string>* failures);

}  // namespace vctl
