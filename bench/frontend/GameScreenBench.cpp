// Time to draw one whole frame of the game screen on the software display, as
// the application window draws it: the board of level 0 with a shot under way
// and a floating score, the HUD, the menu and pause buttons, the pointer; with
// argument 1 also the paused screen's papyrus panel with its text. The game
// steps at 100 Hz, so a frame must stay well inside 10 ms (goal: under 5 ms).
#include <benchmark/benchmark.h>

#include "bench/support/DrawnPlay.h"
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

namespace {

void BM_GameScreenFrame(benchmark::State& state) {
  DrawnPlay play(state);
  if (!play.ok) return;
  TStringTable strings;
  SetNameEntry("strings.xml", TResolvedName::Disk(VANTOREL_BINARY_DIR "/bin/assets/strings.xml"));
  if (strings.Load("strings.xml")) SetGameStringTable(&strings);
  InitColorTable();
  TRenderer* renderer = TRenderer::Instance();
  gGameMode = 1;
  SeedPlayRandom(3);
  {
    GameScreen screen(0);
    FireFirstMarble(*GetPlayField());
    for (int i = 0; i < 110; ++i) screen.UpdateDialogs();  // open, the shot under way
    GetPlayField()->AddFloatingText(TVec2(0.5f, 0.5f), "+1,000");
    gPlayState.pointerX = 400, gPlayState.pointerY = 420;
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
    screen.RequestScreen("MenuScreen", 0);
  }
  SetGameStringTable(nullptr);
}
BENCHMARK(BM_GameScreenFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
