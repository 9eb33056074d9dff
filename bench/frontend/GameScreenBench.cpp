// Time to draw one whole frame of the game screen on the software display, as
// the application window draws it: the board of level 0 with a shot under way
// and a floating score, the HUD, the menu and pause buttons, the pointer; with
// argument 1 also the paused screen's papyrus panel with its text. The game
// steps at 100 Hz, so a frame must stay well inside 10 ms (goal: under 5 ms).
#include <benchmark/benchmark.h>

#include "engine/display/TPlatformData.h"
#include "engine/files/LogicalNames.h"
#include "engine/files/Package.h"
#include "engine/render/TRenderer.h"
#include "engine/text/TStringTable.h"
#include "game/frontend/screens/GameScreen.h"
#include "game/frontend/screens/PlayFieldSlot.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/play/PlayField.h"
#include "game/play/PlayRandom.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TZnMiniVecDraw.h"

namespace {

#define ASSETS VANTOREL_BINARY_DIR "/bin/assets/"

bool OpenAssets(TStringTable& strings) {
  if (!OpenPackage("::" ASSETS "assets.znp")) return false;
  SetNameEntry(kGameFontFile, TResolvedName::Disk(ASSETS "fonts/garava_small_caps.mvec"));
  SetNameEntry("strings.xml", TResolvedName::Disk(ASSETS "strings.xml"));
  if (strings.Load("strings.xml")) SetGameStringTable(&strings);
  return true;
}

// Opens the screen and plays a shot: the first marble fired up into the balls.
void PlayAShot(GameScreen& screen) {
  PlayField& field = *GetPlayField();
  for (size_t i = 0; i < field.mBalls.size(); ++i)
    if (field.mBalls[i].mOwner) {
      field.FireShot(static_cast<int>(i), TVec2(0.002f, -0.02f));
      break;
    }
  for (int i = 0; i < 110; ++i) screen.UpdateDialogs();
  field.AddFloatingText(TVec2(0.5f, 0.5f), "+1,000");
  gPlayState.pointerX = 400, gPlayState.pointerY = 420;
}

void BM_GameScreenFrame(benchmark::State& state) {
  TStringTable strings;
  if (!OpenAssets(strings)) {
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
    InitColorTable();
    gGameMode = 1;
    SeedPlayRandom(3);
    GameScreen screen(0);
    PlayAShot(screen);
    if (state.range(0) == 1) screen.KeyChar('P');
    for (auto _ : state) {
      renderer->BeginDraw(false);
      {
        TScoped2d scope(renderer->Begin2d());
        screen.DrawTransition();
        DrawPointer();
      }
      renderer->EndDraw(false);
    }
    state.counters["effects"] = static_cast<double>(GetPlayField()->mEffects.size());
    DropPlayField();
    ReleaseGameResources();
  }
  SetGameStringTable(nullptr);
  TRenderer::Destroy();
}
BENCHMARK(BM_GameScreenFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
