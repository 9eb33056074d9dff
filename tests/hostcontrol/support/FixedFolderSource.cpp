// The game source of a test build of the control: the program named "vantorel" in
// a folder fixed when the library is built. Nothing is made or removed.
#include <unistd.h>

#include "hostcontrol/GameSource.h"

namespace vctl {
namespace {

class FixedFolderSource final : public GameSource {
 public:
  bool Prepare(GameFiles* files, const std::atomic<bool>&, Diagnostics* diagnostics) override {
    files->folder = VANTORELCTL_TEST_GAME_FOLDER;
    files->program = files->folder + "/vantorel";
    if (access(files->program.c_str(), X_OK) == 0) return true;
    diagnostics->Add("no test game in " + files->folder);
    return false;
  }
  void Discard(const GameFiles&, Diagnostics*) override {}
};

}  // namespace

std::unique_ptr<GameSource> MakeGameSource() {
  return std::make_unique<FixedFolderSource>();
}

}  // namespace vctl
