// Screens by name: the table the application window builds screens from.
//
// Each screen's own file defines its Make function; a screen that is not built
// yet has a plain stand-in in PendingScreens.cpp until its file lands.
#pragma once

#include <memory>

#include "engine/core/TString.h"

class CScreen;

std::unique_ptr<CScreen> MakeLoadScreen();
std::unique_ptr<CScreen> MakeMenuScreen();
std::unique_ptr<CScreen> MakeGameScreen(int level);
// 0 single level, 1 challenge.
std::unique_ptr<CScreen> MakeArcadeScreen(int mode);
std::unique_ptr<CScreen> MakeHiscoreScreen();
// 0 from the menu, 1 before the first level, 2 from the game; plus 1000 for page 2.
std::unique_ptr<CScreen> MakeHowToPlayScreen(int argument);
std::unique_ptr<CScreen> MakeStoryScreen();
std::unique_ptr<CScreen> MakeMoreInfoScreen(int argument);

// The screen of a name from the screen table, or null for "QuitGame" and for
// names it does not hold (the caller handles those).
std::unique_ptr<CScreen> MakeScreenByName(const TString& name, int argument);
