// The game program's entry: hands the game's start-up to the engine.
#include "engine/core/TString.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/EngineMain.h"
#include "game/main/StartUp.h"

int main(int argc, char** argv) {
  const TString line = JoinArguments(argc, argv);
  return EngineMain(line.CStr(), &GameStartUp, false);
}
