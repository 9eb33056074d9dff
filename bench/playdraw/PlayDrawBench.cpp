// Time to draw one frame of level 0 in play on the software display: the
// board, every ball, the walls, the sparks of a shot and a floating score.
#include <benchmark/benchmark.h>

#include "bench/support/DrawnPlay.h"
#include "engine/render/TRenderer.h"
#include "game/play/GameState.h"
#include "game/play/PlayField.h"
#include "game/play/PlayRandom.h"

namespace {

void BM_DrawFieldFrame(benchmark::State& state) {
  DrawnPlay play(state);
  if (!play.ok) return;
  TRenderer* renderer = TRenderer::Instance();
  gGameMode = 1;
  SeedPlayRandom(3);
  PlayField field(0);
  FireFirstMarble(field);
  for (int i = 0; i < 60; ++i) field.Update();
  field.AddFloatingText(TVec2(0.5f, 0.5f), "+1,000");
  for (auto _ : state) {
    renderer->BeginDraw(false);
    {
      TScoped2d scope(renderer->Begin2d());
      field.Draw();
    }
    renderer->EndDraw(false);
  }
  state.counters["effects"] = static_cast<double>(field.mEffects.size());
  state.counters["balls"] = static_cast<double>(field.mBalls.size());
}
BENCHMARK(BM_DrawFieldFrame)->Unit(benchmark::kMillisecond);

}  // namespace
