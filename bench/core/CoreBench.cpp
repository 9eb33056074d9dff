// Costs of the core values: string sharing, memory-file style appends, task
// passes and quad filling.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/EngineTime.h"
#include "engine/core/TAnimTask.h"
#include "engine/core/TString.h"
#include "engine/core/TTask.h"
#include "engine/core/TVertexArray.h"

namespace {

// Copying shares: the cost must not depend on the text's length.
void StringCopy(benchmark::State& state) {
  const TString text(std::string(static_cast<size_t>(state.range(0)), 'x').c_str());
  for (auto _ : state) {
    TString copy = text;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(StringCopy)->Arg(16)->Arg(64 << 10);

// Appending small pieces at a tracked position, as a memory file does, grows
// by doubling: linear in the total size. (kAtEnd would add a scan for the end.)
void StringWriteAtAppend(benchmark::State& state) {
  const char piece[16] = "0123456789abcde";
  for (auto _ : state) {
    TString file;
    unsigned at = 0;
    for (int64_t i = 0; i < state.range(0); ++i) at = file.WriteAt(at, piece, 16, true);
    benchmark::DoNotOptimize(file.CStr());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(StringWriteAtAppend)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity(benchmark::oN);

struct Idle : TAnimTask {
  bool OnTimer() override { return true; }
};

// A pass over animation tasks of which none is due: the per-frame floor.
void TaskPassNothingDue(benchmark::State& state) {
  SetEngineTimeSource([] { return 1000u; });
  TTaskList list;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* task = new Idle;
    task->SetTimer(100000, true, true, false);
    list.Add(task);
  }
  for (auto _ : state) list.Run(0);
  SetEngineTimeSource(nullptr);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TaskPassNothingDue)->Arg(100)->Arg(1000);

void FillQuad(benchmark::State& state) {
  TLitVertex out[4];
  const TVec2 uv[2] = {{0, 0}, {1, 1}};
  TMat3 transform;
  transform.Rotate(0.3f);
  for (auto _ : state) {
    TVec2 corners[4] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
    FillQuadVertices({1, 1}, out, corners, uv, transform, 0.8f, TColor(1, 0.5f, 0.25f, 1));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(FillQuad);

}  // namespace
