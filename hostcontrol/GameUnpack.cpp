#include "hostcontrol/GameUnpack.h"

#include "hostcontrol/CabinetCheck.h"
#include "hostcontrol/UnpackFolder.h"
#include "platform/cab/Cabinet.h"

namespace vctl {
namespace {

// Writes every entry; false with the reason at the first that fails.
bool WriteEntries(cab::MemoryCabinet* cabinet, const std::vector<std::string>& paths, UnpackFolder* folder,
                  const std::atomic<bool>& cancel, std::string* error) {
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string extractError, writeError;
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
  UnpackFolder folder;
  if (!folder.Create(base, &error)) {
    diagnostics->Add(error);
    return false;
  }
  bool ok = true;
  if (folder.FreeBytes() < total) {
    error = "not enough free space for the game in " + base;
    ok = false;
  }
  cabinet.SetCancel(&cancel);  // seen inside an entry too, between blocks of input
  ok = ok && WriteEntries(&cabinet, paths, &folder, cancel, &error) &&
       folder.MakeRunnable(kGameProgram, &error);
  if (!ok) {
    diagnostics->Add("the game is not unpacked: " + error);
    std::string deleteError;
    if (!DeleteFolderTree(folder.Path(), &deleteError))
      diagnostics->Add("cannot remove " + folder.Path() + ": " + deleteError);
    return false;
  }
  files->folder = folder.Path();
  files->program = folder.Path() + "/" + kGameProgram;
  return true;
}

}  // namespace vctl
