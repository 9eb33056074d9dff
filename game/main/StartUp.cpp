#include "game/main/StartUp.h"

#include "engine/platform/TEvent.h"
#include "engine/services/TEngine.h"
#include "ui/script/TWindowScript.h"
#include "ui/window/TWindowManager.h"

// Opens the 800x600 display, starts the interface's main-loop script and runs
// the main loop: every event goes to the window manager; a quit request posts
// the quit, whose arrival ends the loop.
//
// Until the game's front end exists the main-loop script runs only when the
// asset folder has one ("scripts/mainloop.lua"): the function it returns
// becomes the coroutine that drives the interface scripts.
void GameStartUp(TEngine* engine, const char*) {
  engine->SetDisplayMode(800, 600, 0);
  TWindowManager* manager = engine->GetWindowManager();
  if (TWindowScript* script = manager ? manager->GetWindowScript() : nullptr) script->RunScript("scripts/mainloop.lua");
  TEvent event;
  for (;;) {
    engine->GetEvent(&event);
    if (event.type == TEvent::kQuit) break;
    if (event.type == TEvent::kQuitRequest) engine->PostQuit(0);
    if ((manager = engine->GetWindowManager())) manager->HandleEvent(event);
  }
}
