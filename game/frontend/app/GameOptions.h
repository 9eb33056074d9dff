// The game's own command-line options and the game-wide values they set.
//
// gCorvexEdition, gCheatsEnabled and gGameMode live with the play
// (game/play/GameState.h), which reads them too; the front end sets them.
#pragma once

#include "engine/core/TString.h"

// The address the download action opens (-url=).
extern TString gDownloadUrl;
// The load screen shows the portal splash (-nimbo).
extern bool gNimboEdition;

// Reads -url=, "-anon " (with its blank), -corvex, -cheat and -nimbo by a
// case-sensitive search of the whole command line, so an option counts
// wherever it stands, also inside a longer word. "-anon " followed by 0, 1 or
// 2 sets the settings "hiscoreanon" and "hiscorelocal"; any other character
// leaves both as the settings file had them.
void ParseGameOptions(const char* commandLine);
