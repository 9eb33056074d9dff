// Stand-ins for the screens not built yet: each is a plain screen that draws
// nothing and opens and leaves like any screen, so the table links and every
// name builds something. A screen's own file replaces its stand-in here.
#include "game/frontend/screens/CScreen.h"
#include "game/frontend/screens/ScreenFactory.h"

std::unique_ptr<CScreen> MakeArcadeScreen(int) {
  return std::make_unique<CScreen>();
}
std::unique_ptr<CScreen> MakeHiscoreScreen() {
  return std::make_unique<CScreen>();
}
std::unique_ptr<CScreen> MakeHowToPlayScreen(int) {
  return std::make_unique<CScreen>();
}
std::unique_ptr<CScreen> MakeMoreInfoScreen(int) {
  return std::make_unique<CScreen>();
}
