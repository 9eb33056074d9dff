// Speed of the headless play: update steps of a full level with every ball
// moving, and one whole search of the computer opponent.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/TTask.h"
#include "engine/files/Package.h"
#include "game/play/GameState.h"
#include "game/play/Intellect.h"
#include "game/play/PlayField.h"
#include "game/play/PlayRandom.h"

namespace {

// Opens the built asset package once and starts the play's random numbers at a fixed seed in
// the given game mode; false (and the benchmark skipped) when the package is missing.
bool PreparePlay(benchmark::State& state, int gameMode) {
  static const bool opened = OpenPackage("::" VANTOREL_BINARY_DIR "/bin/assets/assets.znp");
  if (!opened) {
    state.SkipWithError("no asset package");
    return false;
  }
  gGameMode = gameMode;
  SeedPlayRandom(3);
  return true;
}

// Every ball gets a push in its own direction.
void KickAll(PlayField& field) {
  for (size_t i = 0; i < field.mBalls.size(); ++i) {
    const float a = static_cast<float>(i) * 2.39996f;
    field.mBalls[i].mVelocity = TVec2(std::cos(a), std::sin(a)) * 0.012f;
    field.mBalls[i].mResting = false;
  }
}

// A simulation copy, as the opponent's trials run it.
void BM_UpdateSteps(benchmark::State& state) {
  if (!PreparePlay(state, 1)) return;
  const PlayField real(static_cast<int>(state.range(0)));
  PlayField field(real);
  field.CopyForSimulation(real);
  KickAll(field);
  int steps = 0;
  for (auto _ : state) {
    field.Update();
    if (++steps % 400 == 0) {
      field.CopyForSimulation(real);  // balls lost off the board come back
      KickAll(field);
    }
  }
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UpdateSteps)->Arg(0)->Arg(9);

// The real field, with everything a game frame does in its update.
void BM_UpdateStepsRealField(benchmark::State& state) {
  if (!PreparePlay(state, 1)) return;
  const PlayField start(static_cast<int>(state.range(0)));
  PlayField field(start);
  KickAll(field);
  int steps = 0;
  for (auto _ : state) {
    field.Update();
    if (++steps % 400 == 0) {
      field = start;
      KickAll(field);
    }
  }
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UpdateStepsRealField)->Arg(0)->Arg(9);

// One whole search of the opponent on level 9 (8 balls, 208 trials).
void BM_OpponentSearch(benchmark::State& state) {
  if (!PreparePlay(state, 2)) return;
  PlayField field(9);
  field.Update();
  int trials = 0;
  for (auto _ : state) {
    Intellect intellect(&field, 0.09f);
    while (!intellect.IsSearchDone()) intellect.Run();
    trials = intellect.mTrials;
  }
  state.counters["trials"] = trials;
}
BENCHMARK(BM_OpponentSearch)->Unit(benchmark::kMillisecond);

}  // namespace
