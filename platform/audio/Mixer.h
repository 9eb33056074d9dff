// The software mixer behind every device: the voices (one per secondary
// buffer), their cursors, and the summing of all playing voices into the
// 44,100 Hz 16-bit stereo output.
//
// Invariant: every field of a Voice that changes after creation is read and
// written only under Mixer::mLock; the sample bytes are the exception (the
// client writes regions the mixer is not reading, as the buffer model allows).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/Audio.h"

namespace audio {

struct Voice {
  std::unique_ptr<int16_t[]> samples;  // bytes / 2 samples, interleaved
  uint32_t bytes = 0;
  uint32_t frames = 0;
  WaveFormat format;
  uint64_t pos = 0;   // play position in frames, 32.32 fixed point
  uint64_t step = 0;  // frames of this voice per output frame, 32.32
  uint32_t lead = 0;  // write-cursor lead in frames of this voice
  int32_t volume = kVolumeMax;
  int32_t gain = 1 << 16;  // linear, 16.16
  bool playing = false;
  bool looping = false;
  bool lost = false;
  std::vector<PositionNotify> notify;

  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(samples.get()); }
};

class Mixer {
 public:
  // periodFrames: output frames the device takes per pull; sets the lead of
  // the write cursor. clockDriven: cursors advance with the monotonic clock
  // when read (the null device).
  Mixer(uint32_t periodFrames, bool clockDriven);

  std::unique_lock<std::mutex> Acquire() { return std::unique_lock<std::mutex>(mLock); }

  // All below: the caller holds the lock.
  void Add(const std::shared_ptr<Voice>& voice);
  void Remove(const Voice* voice);
  void SetPeriod(uint32_t periodFrames);
  uint32_t LeadFor(uint32_t rate) const;
  // Clock-driven mixers catch up with the clock; others do nothing.
  void CatchUp();
  // Mixes `frames` output frames into `out` (interleaved stereo), or only
  // advances the voices when `out` is null.
  void Mix(int16_t* out, uint32_t frames);
  void LoseAll();

 private:
  void MixVoice(Voice& v, uint32_t frames);
  void Advance(Voice& v, uint32_t frames);

  std::mutex mLock;
  std::vector<std::shared_ptr<Voice>> mVoices;
  std::vector<int32_t> mAccum;
  uint32_t mPeriod;
  bool mClockDriven;
  std::chrono::steady_clock::time_point mStart;
  uint64_t mFramesDone = 0;
};

}  // namespace audio
