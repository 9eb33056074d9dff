// The first screens on the software display: the CPU time of the 106 steps
// of the resource loading (in all, and the longest single step), the longest
// frame of the load screen with what its loading task does in it, and the
// time of one frame of the load screen with its bar and of the menu.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/display/TPlatformData.h"
#include "engine/files/LogicalNames.h"
#include "engine/files/Package.h"
#include "engine/render/TRenderer.h"
#include "engine/sound/TSoundManager.h"
#include "engine/text/TStringTable.h"
#include "game/frontend/screens/LoadScreen.h"
#include "game/frontend/screens/LoadScreenTask.h"
#include "game/frontend/screens/MenuScreen.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/play/GameHelpers.h"
#include "game/playdraw/GameResources.h"
#include "platform/audio/Audio.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TZnMiniVecDraw.h"

namespace {

constexpr char kAssets[] = VANTOREL_BINARY_DIR "/bin/assets/";

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The package, the game font, the string table, a display, fonts and a silent
// sound device: what the game has up when its load screen runs.
class World {
 public:
  bool Open() {
    const std::string assets = kAssets;
    if (!OpenPackage(TString(("::" + assets + "assets.znp").c_str()))) return false;
    SetNameEntry(kGameFontFile, TResolvedName::Disk((assets + "fonts/garava_small_caps.mvec").c_str()));
    SetNameEntry("strings.xml", TResolvedName::Disk((assets + "strings.xml").c_str()));
    if (!strings.Load("strings.xml")) return false;
    SetGameStringTable(&strings);
    TRenderer::Instance();  // makes the display object
    if (!TPlatformData::Instance()->SetDisplay(800, 600, false, true, true, false)) return false;
    TRenderer::Instance()->PushClipRect(TRect(0, 0, 800, 600));
    fonts = std::make_unique<TFontTable>();
    text = std::make_unique<TZnMiniVecDraw>();
    if (audio::SoundDevice::Create(audio::DeviceKind::Manual, &device) != audio::kOk) return false;
    audio::OverrideDefaultDevice(device);
    sound = std::make_unique<TSoundManager>();
    TSoundManager::SetCurrent(sound.get());
    InitColorTable();
    return sound->InitDevice();
  }
  ~World() {
    ReleaseGameResources();
    TSoundManager::SetCurrent(nullptr);
    sound.reset();
    audio::OverrideDefaultDevice(nullptr);
    text.reset();
    fonts.reset();
    SetGameStringTable(nullptr);
    TRenderer::Destroy();
  }

 private:
  TStringTable strings;
  std::unique_ptr<TFontTable> fonts;
  std::unique_ptr<TZnMiniVecDraw> text;
  std::shared_ptr<audio::SoundDevice> device;
  std::unique_ptr<TSoundManager> sound;
};

void DrawFrame(CScreen& screen) {
  TRenderer* renderer = TRenderer::Instance();
  renderer->BeginDraw(false);
  {
    TScoped2d scope(renderer->Begin2d());
    screen.DrawTransition();
  }
  renderer->EndDraw(false);
}

// Every iteration loads all 106 items afresh (the tables emptied between).
void BM_LoadingSteps(benchmark::State& state) {
  World world;
  if (!world.Open()) {
    state.SkipWithError("no package, display or sound device");
    return;
  }
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ReleaseGameResources();
    state.ResumeTiming();
    TGlobalResLoadingTask task;
    bool more = true;
    while (more) {
      const double before = CpuMs();
      more = task.Run();
      longest = std::max(longest, CpuMs() - before);
    }
  }
  state.counters["longest_step_ms"] = longest;
}
BENCHMARK(BM_LoadingSteps)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The loading background at full opacity with the bar half grown.
void BM_LoadScreenFrame(benchmark::State& state) {
  World world;
  if (!world.Open()) {
    state.SkipWithError("no package, display or sound device");
    return;
  }
  {
    LoadScreen screen;
    while (!(screen.IsLoading() && screen.GetPhase() == LoadScreen::kHolding)) screen.UpdateDialogs();
    gRes.loadProgress = 0.5f;
    for (auto _ : state) DrawFrame(screen);
  }
}
BENCHMARK(BM_LoadScreenFrame)->Unit(benchmark::kMillisecond);

// The load as a player meets it: the load screen's own loading task, and for
// each drawn frame what the task does in it, then the frame itself (the load
// screen at full opacity). Every iteration loads all items afresh (the tables
// emptied between). The figure is the longest such frame of a load (goal:
// under 16 ms): the median of the loads' longest frames, the worst of all and
// the step it ran, and the frames a load took.
void BM_LoadScreenFrameWithStep(benchmark::State& state) {
  World world;
  if (!world.Open()) {
    state.SkipWithError("no package, display or sound device");
    return;
  }
  std::vector<double> longestPerLoad;
  double worst = 0;
  int worstStep = -1, frames = 0;
  {
    LoadScreen screen;
    while (!(screen.IsLoading() && screen.GetPhase() == LoadScreen::kHolding)) screen.UpdateDialogs();
    const auto alive = std::make_shared<bool>(true);
    for (auto _ : state) {
      state.PauseTiming();
      ReleaseGameResources();
      state.ResumeTiming();
      LoadScreenTask task(alive);
      double longest = 0;
      bool more = true;
      frames = 0;
      while (more) {
        ++frames;
        const int step = task.mStep;
        const double before = CpuMs();
        more = task.Run();
        DrawFrame(screen);
        const double frame = CpuMs() - before;
        longest = std::max(longest, frame);
        if (frame > worst) worst = frame, worstStep = step;
      }
      longestPerLoad.push_back(longest);
    }
  }
  std::sort(longestPerLoad.begin(), longestPerLoad.end());
  if (!longestPerLoad.empty()) state.counters["longest_frame_ms"] = longestPerLoad[longestPerLoad.size() / 2];
  state.counters["worst_frame_ms"] = worst;
  state.counters["worst_step"] = worstStep;
  state.counters["frames"] = frames;
}
BENCHMARK(BM_LoadScreenFrameWithStep)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The menu with its clouds, a bird and every button.
void BM_MenuFrame(benchmark::State& state) {
  World world;
  if (!world.Open()) {
    state.SkipWithError("no package, display or sound device");
    return;
  }
  TGlobalResLoadingTask task;
  while (task.Run()) {
  }
  {
    srand(5);
    MenuScreen menu;
    menu.SetFade(0);
    while (menu.GetSprites().empty()) menu.UpdateDialogs();
    for (int i = 0; i < 200; ++i) menu.UpdateDialogs();
    for (auto _ : state) DrawFrame(menu);
  }
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);

}  // namespace
