/*
 * Keeps one heap-allocated field and the level it was built for in step: building replaces both,
 * dropping clears both.
 */
#include "game/frontend/screens/PlayFieldSlot.h"

#include <memory>

#include "game/play/PlayField.h"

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
  // Destroys the old field before the new constructor runs, so the slot never owns two.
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
