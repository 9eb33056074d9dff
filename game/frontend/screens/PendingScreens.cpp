// Stand-ins for the screens not built yet: each is a plain black screen that
// opens and leaves like any screen, so the table links and every name builds
// something. A screen's own file replaces its stand-in here.
#include "engine/render/TRenderer.h"
#include "game/frontend/screens/CScreen.h"
#include "game/frontend/screens/ScreenFactory.h"

namespace {

// Nothing of its own: it clears the display, so no picture of the screen
// before stays behind once the iris has opened.
class PendingScreen : public CScreen {
 public:
  void Draw() override {
    TRenderer::Instance()->FillRect(TRect(0, 0, 800, 600), TColor(0, 0, 0, 1), nullptr);
  }
};

}  // namespace

std::unique_ptr<CScreen> MakeArcadeScreen(int) {
  return std::make_unique<PendingScreen>();
}
std::unique_ptr<CScreen> MakeHiscoreScreen() {
  return std::make_unique<PendingScreen>();
}
std::unique_ptr<CScreen> MakeHowToPlayScreen(int) {
  return std::make_unique<PendingScreen>();
}
std::unique_ptr<CScreen> MakeMoreInfoScreen(int) {
  return std::make_unique<PendingScreen>();
}
