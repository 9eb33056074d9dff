// Time to draw one frame of level 0 in play on the software display: the
// board, every ball, the walls, the sparks of a shot and a floating score.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/display/TPlatformData.h"
#include "engine/files/Package.h"
#include "engine/render/TRenderer.h"
#include "game/play/GameState.h"
#include "game/play/PlayField.h"
#include "game/play/PlayRandom.h"
#include "game/playdraw/GameResources.h"
#include "platform/gfx/Gfx.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TZnMiniVecDraw.h"

namespace {

void BM_DrawFieldFrame(benchmark::State& state) {
  if (!OpenPackage("::" VANTOREL_BINARY_DIR "/bin/assets/assets.znp")) {
    state.SkipWithError("no asset package");
    return;
  }
  TRenderer* renderer = TRenderer::Instance();
  if (!TPlatformData::Instance()->SetDisplay(800, 600, false, true, true, false)) {
    state.SkipWithError("no display");
    return;
  }
  renderer->PushClipRect(TRect(0, 0, 800, 600));
  {
    TFontTable fonts;
    TZnMiniVecDraw text;
    TGlobalResLoadingTask task;
    while (task.Run()) {
    }
    gGameMode = 1;
    SeedPlayRandom(3);
    PlayField field(0);
    // A shot under way: the first marble fired up into the balls.
    for (size_t i = 0; i < field.mBalls.size(); ++i)
      if (field.mBalls[i].mOwner) {
        field.FireShot(static_cast<int>(i), TVec2(0.002f, -0.02f));
        break;
      }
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
    ReleaseGameResources();
  }
  TRenderer::Destroy();
}
BENCHMARK(BM_DrawFieldFrame)->Unit(benchmark::kMillisecond);

}  // namespace
