#include "game/frontend/screens/PlayFieldSlot.h"

#include <memory>

#include "game/play/PlayField.h"
#include "game/playdraw/GameResources.h"

namespace {

std::unique_ptr<PlayField> gField;
int gFieldLevel = -1;

}  // namespace

PlayField* GetPlayField() {
  return gField.get();
}

int GetPlayFieldLevel() {
  return gField ? gFieldLevel : -1;
}

PlayField& BuildPlayField(int level) {
  // A field takes its sound sink when it is built; the game's sink plays the
  // effects the loading task put in the sound slots.
  static GameSoundSink sink;
  if (!GetGameSoundSink()) SetGameSoundSink(&sink);
  gField.reset();
  gField = std::make_unique<PlayField>(level);
  gFieldLevel = level;
  return *gField;
}

void DropPlayField() {
  gField.reset();
  gFieldLevel = -1;
}

void KeepPlayFieldOnlyFor(const TString& nextScreen) {
  if (nextScreen != "GameScreen" && nextScreen != "HowToPlayScreen") DropPlayField();
}
