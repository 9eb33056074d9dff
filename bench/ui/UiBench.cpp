// Input routing through a window tree: 100,000 synthetic mouse events (moves,
// presses, releases at spread-out points) through a tree of 200 windows, where
// nothing handles the events, so each one is hit-tested, passes through the
// siblings underneath and climbs to the root screen. Reports events per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

constexpr int kEvents = 100000;

// The root screen, 10 overlapping panels, each with 19 children in rows that
// overlap too: 1 + 10 + 190 = 201 windows, 200 under the root.
void BuildTree(TWindow* root) {
  for (int p = 0; p < 10; ++p) {
    auto* panel = new TWindow();
    root->AddChild(panel, false);
    panel->MoveTo((p % 5) * 150, (p / 5) * 280);
    panel->SetSize(260, 320);
    for (int c = 0; c < 19; ++c) {
      auto* child = new TWindow();
      panel->AddChild(child, false);
      child->MoveTo((c % 4) * 60, (c / 4) * 60);
      child->SetSize(80, 80);
    }
  }
}

std::vector<TEvent> MakeEvents() {
  std::vector<TEvent> events(kEvents);
  uint32_t seed = 12345;
  for (int i = 0; i < kEvents; ++i) {
    seed = seed * 1664525u + 1013904223u;
    TEvent& e = events[static_cast<size_t>(i)];
    const int kind = i % 6;
    e.type = kind == 0 ? TEvent::kLeftDown : kind == 3 ? TEvent::kLeftUp : TEvent::kMouseMove;
    e.x = static_cast<int>((seed >> 8) % 800);
    e.y = static_cast<int>((seed >> 20) % 600);
  }
  return events;
}

void BM_RouteMouseEvents(benchmark::State& state) {
  auto manager = std::make_unique<TWindowManager>();
  TWindowManagerHost& host = manager->Host();
  host.mouseMode = [] { return 0; };
  host.postQuit = [](int) {};
  host.viewport = [] { return TRect(0, 0, 800, 600); };
  manager->SetDrawingSuspended(true);
  auto* root = new TScreen();
  manager->SetMainWindow(root);
  BuildTree(root);
  const std::vector<TEvent> events = MakeEvents();
  for (auto _ : state) {
    for (const TEvent& e : events) manager->HandleEvent(e);
    benchmark::DoNotOptimize(manager->GetHover());
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  state.counters["events_per_second"] =
      benchmark::Counter(double(state.iterations()) * kEvents, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RouteMouseEvents)->Unit(benchmark::kMillisecond);

}  // namespace
