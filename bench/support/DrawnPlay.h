// What the benchmarks of the drawn play share: the software display with the
// build's asset package, the game's tables and fonts loaded, and a shot under
// way on a field.
#pragma once

#include <benchmark/benchmark.h>

#include "engine/display/TPlatformData.h"
#include "engine/files/LogicalNames.h"
#include "engine/files/Package.h"
#include "engine/render/TRenderer.h"
#include "game/play/PlayField.h"
#include "game/playdraw/GameResources.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TZnMiniVecDraw.h"

// The 800 x 600 software display over the asset package, with the font table,
// the vector-font renderer and the game's tables, for the life of the object.
// When it cannot be set up the benchmark is skipped with the reason and ok is false.
class DrawnPlay {
 public:
  explicit DrawnPlay(benchmark::State& state) {
    if (!OpenPackage("::" VANTOREL_BINARY_DIR "/bin/assets/assets.znp")) {
      state.SkipWithError("no asset package");
      return;
    }
    SetNameEntry(kGameFontFile,
                 TResolvedName::Disk(VANTOREL_BINARY_DIR "/bin/assets/fonts/garava_small_caps.mvec"));
    TRenderer* renderer = TRenderer::Instance();  // makes the display's platform data
    if (!TPlatformData::Instance()->SetDisplay(800, 600, false, true, true, false)) {
      state.SkipWithError("no display");
      return;
    }
    renderer->PushClipRect(TRect(0, 0, 800, 600));
    mFonts = std::make_unique<TFontTable>();
    mText = std::make_unique<TZnMiniVecDraw>();
    TGlobalResLoadingTask task;
    while (task.Run()) {
    }
    ok = true;
  }
  ~DrawnPlay() {
    ReleaseGameResources();
    mText.reset();
    mFonts.reset();
    TRenderer::Destroy();
  }
  DrawnPlay(const DrawnPlay&) = delete;
  DrawnPlay& operator=(const DrawnPlay&) = delete;

  bool ok = false;

 private:
  std::unique_ptr<TFontTable> mFonts;
  std::unique_ptr<TZnMiniVecDraw> mText;
};

// The first marble of the player fired up into the balls.
inline void FireFirstMarble(PlayField& field) {
  for (size_t i = 0; i < field.mBalls.size(); ++i)
    if (field.mBalls[i].mOwner) {
      field.FireShot(static_cast<int>(i), TVec2(0.002f, -0.02f));
      return;
    }
}
