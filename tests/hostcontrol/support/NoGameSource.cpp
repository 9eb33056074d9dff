// The game source of the tests that link the control's core without a cabinet:
// every launch fails.
#include "hostcontrol/GameSource.h"

namespace vctl {
namespace {

class NoGameSource final : public GameSource {
 public:
  bool Prepare(GameFiles*, const std::atomic<bool>&, Diagnostics* diagnostics) override {
    diagnostics->Add("this build of the control carries no game");
    return false;
  }
  void Discard(const GameFiles&, Diagnostics*) override {}
};

}  // namespace

std::unique_ptr<GameSource> MakeGameSource() {
  return std::make_unique<NoGameSource>();
}

}  // namespace vctl
