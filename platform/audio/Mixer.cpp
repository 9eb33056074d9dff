/*
 * Moves the voices along and turns them into output blocks. Mix does both jobs: given a
 * destination it sums the playing voices into a 32-bit accumulator and clamps the result, given
 * none it only moves positions through Advance. A clock-driven mixer has no puller, so CatchUp
 * works out how many frames are due and runs Mix without a destination.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio {

float VolumeToGain(int32_t volume) {
  if (volume <= kVolumeMin) return 0.0f;
  if (volume >= kVolumeMax) return 1.0f;
  // 2000 hundredths of a decibel make a factor of ten in amplitude: -2000 gives 0.1 and -600 about
  // 0.5.
  return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

Mixer::Mixer(uint32_t periodFrames, bool clockDriven)
    : mPeriod(periodFrames ? periodFrames : 1),
      mClockDriven(clockDriven),
      mStart(std::chrono::steady_clock::now()) {}

void Mixer::Add(const std::shared_ptr<Voice>& voice) {
  mVoices.push_back(voice);
}

void Mixer::Remove(const Voice* voice) {
  std::erase_if(mVoices, [voice](const std::shared_ptr<Voice>& v) { return v.get() == voice; });
}

void Mixer::SetPeriod(uint32_t periodFrames) {
  mPeriod = periodFrames ? periodFrames : 1;
}

uint32_t Mixer::LeadFor(uint32_t rate) const {
  // Rounds up so the write cursor never understates what a pull takes: a period of 441 at 22,050
  // Hz is 220.5 frames and gives 221.
  return static_cast<uint32_t>((uint64_t(mPeriod) * rate + kOutputRate - 1) / kOutputRate);
}

void Mixer::CatchUp() {
  if (!mClockDriven) return;
  auto elapsed = std::chrono::steady_clock::now() - mStart;
  uint64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  // Derived from the total time since construction, not from the last call, so rounding does not
  // build up; 10 ms gives 441 frames.
  uint64_t due = ns / 1000 * kOutputRate / 1000000;
  while (due > mFramesDone) {
    uint32_t n =
        static_cast<uint32_t>(std::min<uint64_t>(due - mFramesDone, 1u << 30));  // Advance splits further
    Mix(nullptr, n);
    mFramesDone += n;
  }
}

void Mixer::LoseAll() {
  for (auto& v : mVoices) {
    v->lost = true;
    v->playing = false;
  }
}

// Moves a voice on without producing samples: a one-shot voice that passes
// its end stops and rewinds, as it does when mixed.
void Mixer::Advance(Voice& v, uint32_t frames) {
  const uint64_t end = uint64_t(v.frames) << 32;
  while (frames && v.playing) {
    const uint32_t n = std::min<uint32_t>(frames, 1u << 24);  // keeps step * n inside 64 bits
    frames -= n;
    v.pos += v.step * n;
    if (v.pos < end) continue;
    if (v.looping) {
      v.pos %= end;
    } else {
      v.playing = false;
      v.pos = 0;
    }
  }
}

namespace {

// Sums one voice into the accumulator with linear interpolation between
// neighbouring frames. Returns the frames produced; fewer than asked when a
// one-shot voice reaches its end.
template <int C>
uint32_t Resample(const int16_t* s, uint32_t frames, bool looping, uint64_t& pos, uint64_t step, int32_t gain,
                  int32_t* acc, uint32_t n) {
  const uint64_t end = uint64_t(frames) << 32;
  const uint32_t last = frames - 1;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t idx = static_cast<uint32_t>(pos >> 32);
    // With 15 bits the product below still fits a signed 32-bit integer: the widest step between
    // samples, 65,535, times 32,767 is 2,147,385,345.
    const int32_t frac = static_cast<int32_t>(static_cast<uint32_t>(pos) >> 17);  // 15 bits
    // A looping voice blends its last frame into its first, so the seam has no jump; a one-shot
    // voice holds its last frame.
    const uint32_t nx = idx < last ? idx + 1 : (looping ? 0 : idx);
    const int16_t* a = s + size_t(idx) * C;
    const int16_t* b = s + size_t(nx) * C;
    const int32_t l = a[0] + (((b[0] - a[0]) * frac) >> 15);
    const int32_t r = C == 2 ? a[1] + (((b[1] - a[1]) * frac) >> 15) : l;
    acc[2 * i] += (l * gain) >> 16;
    acc[2 * i + 1] += (r * gain) >> 16;
    pos += step;
    if (pos >= end) {
      if (!looping) return i + 1;
      pos -= end;
    }
  }
  return n;
}

}  // namespace

void Mixer::MixVoice(Voice& v, uint32_t frames) {
  // A silent voice must still move, or its cursors would freeze while it is muted.
  if (v.gain == 0) {
    Advance(v, frames);
    return;
  }
  uint32_t done =
      v.format.channels == 2
          ? Resample<2>(v.samples.get(), v.frames, v.looping, v.pos, v.step, v.gain, mAccum.data(), frames)
          : Resample<1>(v.samples.get(), v.frames, v.looping, v.pos, v.step, v.gain, mAccum.data(), frames);
  if (done < frames) {
    v.playing = false;
    v.pos = 0;
  }
}

void Mixer::Mix(int16_t* out, uint32_t frames) {
  if (!out) {
    for (auto& v : mVoices)
      if (v->playing) Advance(*v, frames);
    return;
  }
  if (mAccum.size() < size_t(frames) * 2) mAccum.resize(size_t(frames) * 2);
  std::memset(mAccum.data(), 0, size_t(frames) * 2 * sizeof(int32_t));
  for (auto& v : mVoices)
    if (v->playing) MixVoice(*v, frames);
  // Clamping waits until all voices are summed: 20000 + 20000 - 10000 comes out as 30000, where
  // clamping after each addition would give 22767.
  for (size_t i = 0, n = size_t(frames) * 2; i < n; ++i)
    out[i] = static_cast<int16_t>(std::clamp(mAccum[i], -32768, 32767));
}

}  // namespace audio
