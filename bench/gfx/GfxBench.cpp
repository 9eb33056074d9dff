// Rasteriser speed: the fixed 800x600 scene (goal: at most 3 ms a frame on one
// core in a release build), and for scale the cost of only writing the frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gfx/Rasteriser.h"
#include "tools/gfxdemo/DemoScene.h"

static void BM_DemoSceneFrame(benchmark::State& state) {
  DemoScene scene;
  if (!scene.Create()) {
    state.SkipWithError("scene set-up failed");
    return;
  }
  for (auto _ : state) {
    scene.Render();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DemoSceneFrame)->Unit(benchmark::kMillisecond);

// The same frame with each vector unit's span loops: 0 SSE2 (as on
// processors without AVX2), 1 AVX2, 2 AVX-512.
static void BM_DemoSceneFrameWith(benchmark::State& state) {
  const gfx::RasterSimd was = gfx::GetRasterSimd();
  if (!gfx::SetRasterSimd(gfx::RasterSimd(state.range(0)))) {
    state.SkipWithError("no such vector unit on this processor");
    return;
  }
  BM_DemoSceneFrame(state);
  gfx::SetRasterSimd(was);
}
BENCHMARK(BM_DemoSceneFrameWith)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Writing every pixel of an 800x600 32-bit frame once: the floor any
// rasteriser of this frame stands on.
static void BM_WriteFrameOnly(benchmark::State& state) {
  std::vector<uint32_t> frame(800 * 600);
  uint32_t value = 0;
  for (auto _ : state) {
    std::fill(frame.begin(), frame.end(), ++value);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size() * 4));
}
BENCHMARK(BM_WriteFrameOnly)->Unit(benchmark::kMillisecond);
