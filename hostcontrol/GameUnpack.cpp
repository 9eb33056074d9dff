#include "hostcontrol/GameUnpack.h"

#include "hostcontrol/AbandonedFolders.h"
#include "hostcontrol/CabinetCheck.h"
#include "hostcontrol/ProgramFileLock.h"
#include "hostcontrol/UnpackFolder.h"
#include "platform/cab/Cabinet.h"

namespace vctl {
namespace {

// Writes every entry; false with the reason at the first that fails.
bool WriteEntries(cab::MemoryCabinet* cabinet, const std::vector<std::string>& paths, UnpackFolder* folder,
                  const std::atomic<bool>& cancel, std::string* error) {
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string extractError, writeError;
    std::unique_lock<std::mutex> programLock;
    if (paths[i] == kGameProgram) programLock = std::unique_lock(ProgramFileLock());
    const bool ok = folder->WriteFile(
        paths[i],
        [&](const UnpackFolder::Writer& write) {
          return cabinet->Extract(
              i, [&](const void* bytes, size_t count) { return !cancel && write(bytes, count); },
              &extractError);
        },
        &writeError);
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
void RemoveFoldersOfGoneControls(const std::string& root, Diagnostics* diagnostics) {
  std::vector<std::string> failures;
  for (const std::string& path : RemoveAbandonedFolders(root, &failures))
    diagnostics->Add("removed " + path + ", left by a control that is gone");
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
  const std::string base = root.empty() ? ChooseUnpackRoot() : root;
  if (base.empty()) {
    diagnostics->Add("no folder to unpack the game into ($XDG_RUNTIME_DIR, $TMPDIR, /tmp)");
    return false;
  }
  RemoveFoldersOfGoneControls(base, diagnostics);
  UnpackFolder folder;
  if (!folder.Create(base, &error)) {
    diagnostics->Add(error);
    return false;
  }
  // A folder that is not unpacked in full goes again, with the reason.
  const auto giveUp = [&] {
    diagnostics->Add("the game is not unpacked: " + error);
    std::string deleteError;
    if (!DeleteFolderTree(folder.Path(), &deleteError))
      diagnostics->Add("cannot remove " + folder.Path() + ": " + deleteError);
    return false;
  };
  std::shared_ptr<OwnerLock> owner = OwnerLock::Take(folder.Path(), &error);
  if (!owner) return giveUp();
  bool ok = true;
  if (folder.FreeBytes() < total) {
    error = "not enough free space for the game in " + base;
    ok = false;
  }
  cabinet.SetCancel(&cancel);  // seen inside an entry too, between blocks of input
  ok = ok && WriteEntries(&cabinet, paths, &folder, cancel, &error) &&
       folder.MakeRunnable(kGameProgram, &error);
  if (!ok) return giveUp();
  files->folder = folder.Path();
  files->ownerLock = std::move(owner);
  files->program = folder.Path() + "/" + kGameProgram;
  return true;
}

}  // namespace vctl
