#include "game/main/StartUp.h"

#include "engine/platform/TEvent.h"
#include "engine/services/TEngine.h"
#include "ui/window/TWindowManager.h"

// Opens the 800x600 display and runs the main loop: every event goes to the window
// manager; a quit request posts the quit, whose arrival ends the loop.
void GameStartUp(TEngine* engine, const char*) {
  engine->SetDisplayMode(800, 600, 0);
  TEvent event;
  for (;;) {
    engine->GetEvent(&event);
    if (event.type == TEvent::kQuit) break;
    if (event.type == TEvent::kQuitRequest) engine->PostQuit(0);
    if (TWindowManager* manager = engine->GetWindowManager()) manager->HandleEvent(event);
  }
}
