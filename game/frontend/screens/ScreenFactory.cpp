/*
 * Turns a screen name into a new screen by comparing it with each known name in turn, passing the
 * argument on where the maker takes one.
 */
#include "game/frontend/screens/ScreenFactory.h"

#include <cstring>

#include "game/frontend/screens/CScreen.h"

// Names match exactly, case included; MakeLoadScreen has no entry here.
std::unique_ptr<CScreen> MakeScreenByName(const TString& name, int argument) {
  const char* n = name.CStr();
  if (strcmp(n, "MenuScreen") == 0) return MakeMenuScreen();
  if (strcmp(n, "GameScreen") == 0) return MakeGameScreen(argument);
  if (strcmp(n, "ArcadeScreen") == 0) return MakeArcadeScreen(argument);
  if (strcmp(n, "HiscoreScreen") == 0) return MakeHiscoreScreen();
  if (strcmp(n, "HowToPlayScreen") == 0) return MakeHowToPlayScreen(argument);
  if (strcmp(n, "StoryScreen") == 0) return MakeStoryScreen();
  if (strcmp(n, "MoreInfoScreen") == 0) return MakeMoreInfoScreen(argument);
  return nullptr;
}
