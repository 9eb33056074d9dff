// Stand-ins for the screens not built yet: each is a plain black screen that
// opens and leaves like any screen, so the table links and every name builds
// something. A screen's own file replaces its stand-in here.
#include "engine/render/TRenderer.h"
#include "engine/services/TEngine.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/screens/CScreen.h"
#include "game/frontend/screens/ScreenFactory.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"

namespace {

// Nothing of its own: it clears the display, so no picture of the screen
// before stays behind once the iris has opened.
class PendingScreen : public CScreen {
 public:
  void Draw() override {
    TRenderer::Instance()->FillRect(TRect(0, 0, 800, 600), TColor(0, 0, 0, 1), nullptr);
  }
};

// Until the load screen exists: loads the game's tables one item a tick, then
// shows the arrow pointer and asks for the menu.
class PendingLoadScreen : public PendingScreen {
 public:
  PendingLoadScreen() {
    mFade = 0;
    LoadMusic();
  }
  void Update() override {
    if (!mActive || mLoader.Run()) return;
    if (TEngine* engine = TEngine::Instance()) engine->ShowCursor(false);
    SetPointerSprite(GlobalTexture(kPointerArrow), TVec2(3, 2), 1);
    RequestScreen(TString("MenuScreen"), 0);
  }

 private:
  TGlobalResLoadingTask mLoader;
};

}  // namespace

std::unique_ptr<CScreen> MakeLoadScreen() {
  return std::make_unique<PendingLoadScreen>();
}
std::unique_ptr<CScreen> MakeMenuScreen() {
  return std::make_unique<PendingScreen>();
}
std::unique_ptr<CScreen> MakeGameScreen(int) {
  return std::make_unique<PendingScreen>();
}
std::unique_ptr<CScreen> MakeArcadeScreen(int) {
  return std::make_unique<PendingScreen>();
}
std::unique_ptr<CScreen> MakeHiscoreScreen() {
  return std::make_unique<PendingScreen>();
}
std::unique_ptr<CScreen> MakeHowToPlayScreen(int) {
  return std::make_unique<PendingScreen>();
}
std::unique_ptr<CScreen> MakeStoryScreen() {
  return std::make_unique<PendingScreen>();
}
std::unique_ptr<CScreen> MakeMoreInfoScreen(int) {
  return std::make_unique<PendingScreen>();
}
