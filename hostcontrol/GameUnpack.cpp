/*
 * Unpacks a cabinet held in memory into a new folder and fills in GameFiles for the launch.
 * UnpackCabinet first checks the cabinet and the root, clears away folders of controls that are
 * gone, then creates and locks its own folder and writes the entries. Failures are reported
 * through Diagnostics, and from the locking step on they also delete the folder.
 */
#include "hostcontrol/GameUnpack.h"

#include "hostcontrol/AbandonedFolders.h"
#include "hostcontrol/CabinetCheck.h"
#include "hostcontrol/UnpackFolder.h"
#include "platform/cab/Cabinet.h"

namespace vctl {

// When set, called for each block of the program as it is extracted, before cancel is looked at.
void (*gProgramBlockHook)() = nullptr;

namespace {

// Writes entry `i`: the program through a child process (see WriteProgram), every
// other file directly.
bool WriteEntry(cab::MemoryCabinet* cabinet, size_t i, const std::string& path, UnpackFolder* folder,
                const std::atomic<bool>& cancel, std::string* extractError, std::string* writeError) {
  if (path != kGameProgram) {
    return folder->WriteFile(
        path,
        [&](const UnpackFolder::Writer& write) {
          return cabinet->Extract(
              i, [&](const void* bytes, size_t count) { return !cancel && write(bytes, count); },
              extractError);
        },
        writeError);
  }
  // Gathered whole in memory because WriteProgram takes it in one piece. Starting a file that some
  // process still holds open for writing fails with ETXTBSY, hence the separate path for the
  // program.
  std::string program;
  const bool extracted = cabinet->Extract(
      i,
      [&](const void* bytes, size_t count) {
        if (gProgramBlockHook) gProgramBlockHook();
        program.append(static_cast<const char*>(bytes), count);
        return !cancel;
      },
      extractError);
  return extracted && !cancel && folder->WriteProgram(path, program, writeError);
}

// Writes every entry; false with the reason at the first that fails.
bool WriteEntries(cab::MemoryCabinet* cabinet, const std::vector<std::string>& paths, UnpackFolder* folder,
                  const std::atomic<bool>& cancel, std::string* error) {
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string extractError, writeError;
    const bool ok = WriteEntry(cabinet, i, paths[i], folder, cancel, &extractError, &writeError);
    // Tested before ok, so a stop is reported as a stop and not as the failed entry it causes.
    if (cancel) {
      *error = "stopped: the control is going away";
      return false;
    }
    if (!ok) {
      *error = paths[i] + ": " + (writeError.empty() ? extractError : writeError);
      return false;
    }
  }
  return true;
}

// The folders that killed or crashed controls left in `root`.
void RemoveFoldersOfGoneControls(const UnpackRoot& root, const std::atomic<bool>& cancel,
                                 Diagnostics* diagnostics) {
  std::vector<std::string> failures;
  for (const std::string& path : RemoveAbandonedFolders(root, cancel, &failures))
    diagnostics->Add("removed " + path + ", left by a control that is gone");
  // Failures here are only reported; the unpacking goes on.
  for (const std::string& failure : failures)
    diagnostics->Add("cannot remove a folder left behind: " + failure);
}

}  // namespace

bool UnpackCabinet(const void* data, size_t size, const std::string& root, GameFiles* files,
                   const std::atomic<bool>& cancel, Diagnostics* diagnostics) {
  cab::MemoryCabinet cabinet;
  std::string error;
  std::vector<std::string> paths;
  uint64_t total = 0;
  if (!cabinet.Open(data, size, &error) || !CheckCabinet(cabinet.Entries(), &paths, &total, &error)) {
    diagnostics->Add("the game's cabinet is refused: " + error);
    return false;
  }
  // Everything below goes through the root as it was checked: its descriptor and
  // its resolved path.
  UnpackRoot base;
  if (root.empty() ? !ChooseUnpackRoot(&base) : !base.Open(root, &error)) {
    diagnostics->Add(root.empty() ? "no folder to unpack the game into ($XDG_RUNTIME_DIR, $TMPDIR, /tmp)"
                                  : "cannot unpack the game into " + root + ": " + error);
    return false;
  }
  // Runs before Create, so this launch's own folder cannot be among those examined, and space it
  // frees can count in the check below.
  RemoveFoldersOfGoneControls(base, cancel, diagnostics);
  UnpackFolder folder;
  if (!folder.Create(base, &error)) {
    diagnostics->Add(error);
    return false;
  }
  // A folder that is not unpacked in full goes again, with the reason.
  const auto giveUp = [&] {
    // Reads error by reference, so it must be set before the call. The lock, once taken, is still
    // held during the deletion.
    diagnostics->Add("the game is not unpacked: " + error);
    std::string deleteError;
    if (!DeleteFolderTree(folder.Path(), &deleteError))
      diagnostics->Add("cannot remove " + folder.Path() + ": " + deleteError);
    return false;
  };
  // Taken before the long writing, so that another control's clean-up in the meantime finds the
  // folder in use.
  std::shared_ptr<OwnerLock> owner = OwnerLock::Take(folder.Descriptor(), &error);
  if (!owner) return giveUp();
  bool ok = true;
  if (folder.FreeBytes() < total) {
    error = "not enough free space for the game in " + base.Path();
    ok = false;
  }
  cabinet.SetCancel(&cancel);  // seen inside an entry too, between blocks of input
  // The short circuit keeps entries from being written after a failed space check, and the program
  // is made runnable only once every entry is written.
  ok = ok && WriteEntries(&cabinet, paths, &folder, cancel, &error) &&
       folder.MakeRunnable(kGameProgram, &error);
  if (!ok) return giveUp();
  // Filled in only on full success; moving the lock into files keeps it held after this function
  // returns.
  files->folder = folder.Path();
  files->ownerLock = std::move(owner);
  files->program = folder.Path() + "/" + kGameProgram;
  return true;
}

}  // namespace vctl
