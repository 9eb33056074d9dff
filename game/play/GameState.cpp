/*
 * Holds the single instances of the play's shared state, converts points between screen and board
 * through the current geometry, and hands out the installed profile or sound sink; only the
 * profile has a built-in fallback.
 */
#include "game/play/GameState.h"

FieldGeometry gFieldGeometry;
GamePlayState gPlayState;
int gGameMode = 0;
bool gCorvexEdition = false;
bool gCheatsEnabled = false;

namespace {

MemoryPlayProfile gBuiltInProfile;
PlayProfile* gProfile = nullptr;
SoundSink* gSoundSink = nullptr;

}  // namespace

void SetFieldGeometry(int mode) {
  if (mode == 0) gFieldGeometry = FieldGeometry{126, 40, 547, 547, 0, 0, 800, 600};
  if (mode == 1) gFieldGeometry = FieldGeometry{287, 158, 217, 217, 238, 143, 315, 237};
}

// Inverse of BoardToScreen: in mode 0, pixel x 399.5 gives (399.5 - 126) / 547 = 0.5. Points off
// the board fall outside 0 to 1.
TVec2 ScreenToBoard(float px, float py) {
  const FieldGeometry& g = gFieldGeometry;
  return {(px - g.originX) / g.fieldWidth, (py - g.originY) / g.fieldHeight};
}

TVec2 BoardToScreen(const TVec2& board) {
  const FieldGeometry& g = gFieldGeometry;
  return {g.originX + board.x * g.fieldWidth, g.originY + board.y * g.fieldHeight};
}

PlayProfile& GetPlayProfile() { return gProfile ? *gProfile : gBuiltInProfile; }

void SetPlayProfile(PlayProfile* profile) { gProfile = profile; }

void SetGameSoundSink(SoundSink* sink) { gSoundSink = sink; }

SoundSink* GetGameSoundSink() { return gSoundSink; }
