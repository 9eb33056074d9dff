/*
 * Brings the front end up, feeds it events until the quit arrives, and takes the game down again.
 * The set-up ends with a script that creates the application window, and from then on events reach
 * the game through the window manager. HandleMainLoopEvent passes on each event except the final
 * quit, and the teardown begins only after that quit has ended the loop.
 */
#include "game/frontend/app/GameMain.h"

#include "engine/platform/TEvent.h"
#include "engine/services/TEngine.h"
#include "engine/text/TStringTable.h"
#include "game/frontend/app/GameOptions.h"
#include "game/frontend/app/TAppWindow.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/CustomTextEdit.h"
#include "game/playdraw/GameResources.h"
#include "ui/script/TWindowScript.h"
#include "ui/window/TWindowManager.h"

namespace {

void SetUpFrontEnd(TEngine* engine, const char* commandLine) {
  // Comes first so that the options are in place for all that follows, the start script included.
  ParseGameOptions(commandLine);
  if (TStringTable* strings = engine->GetStringTable())
    engine->SetWindowTitle(strings->GetString("windowtitle"));
  InitColorTable();
  ProfileManager* profiles = CreateProfileManager();
  profiles->ApplyDisplaySettings();
  TWindowManager* manager = engine->GetWindowManager();
  // Without a window manager no type is registered and no script runs, but the event loop still
  // starts.
  if (!manager) return;
  // Registered before the script runs, because the script needs the type to create the window.
  manager->RegisterWindowType(TString("AppWindow"), GetAppWindowFactory());
  manager->RegisterWindowType(TString("CustomTextEdit"), GetCustomTextEditFactory());
  // Creating the application window from this script starts the game.
  if (TWindowScript* script = manager->GetWindowScript()) script->RunScript(TString("scripts/mainloop.lua"));
}

}  // namespace

bool HandleMainLoopEvent(TEngine* engine, const TEvent& event) {
  if (event.type == TEvent::kQuit) return false;
  if (event.type == TEvent::kQuitRequest) engine->PostQuit(0);
  if (event.type == TEvent::kFullScreenSwitch) {
    if (ProfileManager* profiles = GetProfileManager()) profiles->StoreFullScreen();
  }
  if (TWindowManager* manager = engine->GetWindowManager()) manager->HandleEvent(event);
  return true;
}

int GameMain(TEngine* engine, const char* commandLine) {
  SetUpFrontEnd(engine, commandLine);
  TEvent event;
  do {
    engine->GetEvent(&event);
  } while (HandleMainLoopEvent(engine, event));
  DestroyProfileManager();
  ReleaseGameFonts();
  // The rest of the game's tables too, while the display and the asset
  // manager that their pictures and sounds belong to are still there.
  ReleaseGameResources();
  return 0;
}
