// Unpack folders whose control is gone. Each launch's folder holds a lock file
// that its control keeps locked (flock) until the folder is removed; the lock
// goes with the control's process, however that process ends. A later control
// removes the folders of its root whose lock can be taken: they belong to nobody.
//
// The lock file is locked before it takes its name, so a sweep never finds it free
// while its control lives. A folder that never got its lock file (its control died
// at once after making it) is removed once it is kLocklessGraceSeconds old; the
// sweep then links a lock file of its own in first, so that a control that was
// merely slow finds the name taken and lets the folder go.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vctl {

class UnpackRoot;

inline constexpr char kOwnerLockName[] = ".owner.lock";
inline constexpr int kLocklessGraceSeconds = 60;

// The lock a control holds on its unpack folder, released when this goes.
class OwnerLock {
 public:
  // Makes and locks a lock file in the folder `folder` (a descriptor of a folder of
  // ours), then gives it the lock file's name; null with the reason when it cannot,
  // or when the folder has a lock file already.
  static std::unique_ptr<OwnerLock> Take(int folder, std::string* error);
  static std::unique_ptr<OwnerLock> Take(const std::string& folder, std::string* error);
  ~OwnerLock();
  OwnerLock(const OwnerLock&) = delete;
  OwnerLock& operator=(const OwnerLock&) = delete;

 private:
  explicit OwnerLock(int fd) : mFd(fd) {}
  int mFd;
};

// For tests: called by Take between making the lock file and locking it.
extern void (*gOwnerLockMadeHook)();

// True for a name of the form an unpack folder has: "vantorelctl-" and six
// letters or digits.
bool IsUnpackFolderName(const std::string& name);

// Removes the folders in `root` that have the unpack folders' name, are this
// user's own real folders (no links), and either hold a lock file of this user's
// that nobody holds or hold none and are old enough; the deletion follows no link
// and stays on the root's mount. Each folder is tried once; one that cannot be
// removed is named in `failures` and skipped. Stops once `cancel` is set. Answers
// the folders removed.
std::vector<std::string> RemoveAbandonedFolders(const UnpackRoot& root, const std::atomic<bool>& cancel,
                                                std::vector<std::string>* failures);

}  // namespace vctl
