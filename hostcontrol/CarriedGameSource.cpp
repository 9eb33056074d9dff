// The game source of a control that carries its game: the cabinet linked into the
// library (see EmbeddedCabinet.S.in), unpacked into a private folder per launch.
#include "hostcontrol/GameSource.h"
#include "hostcontrol/GameUnpack.h"
#include "hostcontrol/UnpackFolder.h"

extern "C" const unsigned char vantorelctl_cabinet_start[];
extern "C" const unsigned char vantorelctl_cabinet_end[];

namespace vctl {
namespace {

class CarriedGameSource final : public GameSource {
 public:
  bool Prepare(GameFiles* files, const std::atomic<bool>& cancel, Diagnostics* diagnostics) override {
    return UnpackCabinet(vantorelctl_cabinet_start,
                         static_cast<size_t>(vantorelctl_cabinet_end - vantorelctl_cabinet_start),
                         std::string(), files, cancel, diagnostics);
  }
  void Discard(const GameFiles& files, Diagnostics* diagnostics) override {
    std::string error;
    if (!DeleteFolderTree(files.folder, &error))
      diagnostics->Add("cannot remove " + files.folder + ": " + error);
  }
};

}  // namespace

std::unique_ptr<GameSource> MakeGameSource() {
  return std::make_unique<CarriedGameSource>();
}

}  // namespace vctl
