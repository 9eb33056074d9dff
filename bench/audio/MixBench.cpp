// Cost of the software mixer: 32 playing voices at mixed rates, mono and
// stereo, at varied volumes, mixed into 44,100 Hz stereo in 1,024-frame blocks
// as the SDL output pulls them. The counter core% is the share of one core
// that one second of output costs (goal: at most 2%).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/Audio.h"

namespace {

struct VoiceSetup {
  uint32_t rate;
  uint16_t channels;
};

std::shared_ptr<audio::SoundBuffer> MakeVoice(audio::SoundDevice& device, const VoiceSetup& v, int index) {
  audio::WaveFormat f;
  f.channels = v.channels;
  f.samplesPerSec = v.rate;
  f.bitsPerSample = 16;
  f.blockAlign = v.channels * 2;
  f.avgBytesPerSec = v.rate * f.blockAlign;
  audio::BufferDesc d;
  d.flags = audio::kBufCtrlVolume;
  d.bufferBytes = f.avgBytesPerSec * 2;
  d.format = &f;
  std::shared_ptr<audio::SoundBuffer> b;
  if (audio::Failed(device.CreateSoundBuffer(d, &b))) return nullptr;
  void* p;
  uint32_t n;
  b->Lock(0, d.bufferBytes, &p, &n, nullptr, nullptr);
  auto* s = static_cast<int16_t*>(p);
  for (uint32_t i = 0; i < n / 2; ++i) s[i] = static_cast<int16_t>(8000.0 * std::sin(0.01 * (index + 1) * i));
  b->Unlock(p, n, nullptr, 0);
  b->SetVolume(-(index % 8) * 300);
  b->Play(audio::kPlayLooping);
  return b;
}

void BM_Mix32Voices(benchmark::State& state) {
  std::shared_ptr<audio::SoundDevice> device;
  audio::SoundDevice::Create(audio::DeviceKind::Manual, &device);
  const VoiceSetup kinds[] = {{44100, 2}, {22050, 1}, {44100, 1}, {22050, 2},
                              {11025, 1}, {48000, 2}, {32000, 1}, {8000, 1}};
  std::vector<std::shared_ptr<audio::SoundBuffer>> voices;
  for (int i = 0; i < 32; ++i) voices.push_back(MakeVoice(*device, kinds[i % 8], i));
  std::vector<int16_t> out(1024 * 2);
  constexpr uint32_t kSecond = audio::kOutputRate;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t done = 0; done < kSecond; done += 1024) {
      device->Render(out.data(), std::min<uint32_t>(1024, kSecond - done));
      benchmark::DoNotOptimize(out.data());
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // One iteration is one second of output: its time over one second is the core share.
  state.counters["core%"] = 100.0 * seconds / double(state.iterations());
}
BENCHMARK(BM_Mix32Voices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
