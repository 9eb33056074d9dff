#include "game/main/StartUp.h"

#include "engine/platform/TEvent.h"
#include "engine/prefs/TPrefs.h"
#include "engine/services/TEngine.h"
#include "ui/script/TWindowScript.h"
#include "ui/window/TWindowManager.h"

TGameLoop::TGameLoop(TEngine* engine) : mEngine(engine) {}
TGameLoop::~TGameLoop() = default;

bool TGameLoop::Handle(const TEvent& event) {
  if (event.type == TEvent::kQuit) return false;
  if (event.type == TEvent::kQuitRequest) mEngine->PostQuit(0);
  if (event.type == TEvent::kFullScreenSwitch) {
    if (!mPrefs) mPrefs = std::make_unique<TPrefs>(false);
    mPrefs->SetInt(-1, "fullscreen", mEngine->IsFullScreen() ? 1 : 0, true);
  }
  if (TWindowManager* manager = mEngine->GetWindowManager()) manager->HandleEvent(event);
  return true;
}

// Opens the 800x600 display, starts the interface's main-loop script and runs
// the main loop until the quit arrives.
//
// Until the game's front end exists the main-loop script runs only when the
// asset folder has one ("scripts/mainloop.lua"): the function it returns
// becomes the coroutine that drives the interface scripts.
void GameStartUp(TEngine* engine, const char*) {
  engine->SetDisplayMode(800, 600, 0);
  TWindowManager* manager = engine->GetWindowManager();
  if (TWindowScript* script = manager ? manager->GetWindowScript() : nullptr) script->RunScript("scripts/mainloop.lua");
  TGameLoop loop(engine);
  TEvent event;
  do {
    engine->GetEvent(&event);
  } while (loop.Handle(event));
}
