// Fuzz target: any bytes as a level file, then a thousand steps of play on it.
#include <cstdint>

#include "engine/files/TFile.h"
#include "game/play/GameState.h"
#include "game/play/LevelFile.h"
#include "game/play/PlayField.h"
#include "game/play/PlayRandom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kEmpty = 0;
  SeedPlayRandom(static_cast<uint32_t>(size));
  gGameMode = 1;
  RegisterMemoryFile("levels/050.aml", size ? data : &kEmpty, size);
  {
    PlayField field(50);
    if (!field.mBalls.empty()) field.FireShot(field.mLauncher.mSelected, TVec2(0.003f, -0.019f));
    for (int i = 0; i < 1000; ++i) field.Update();
    field.CountBalls();
  }
  RegisterMemoryFile("levels/050.aml", nullptr, 0);
  return 0;
}
