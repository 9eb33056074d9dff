/*
 * Builds devices and their buffers. Create picks the kind, makes a mixer and, for SDL, an output
 * that pulls from it; CreateSoundBuffer then prepares a voice, adds it to that mixer and wraps it
 * in a SoundBuffer. Buffers share ownership of the mixer, so they stay usable after the device is
 * gone, though nothing pulls from it any more.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/audio/Audio.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Output.h"

namespace audio {
namespace {

// Output frames a clock-driven or manual device moves per step (10 ms); it
// sets how far the write cursor runs ahead of the play cursor.
constexpr uint32_t kSoftPeriod = kOutputRate / 100;

// Guards gOverride, which Create may read while another thread replaces it.
std::mutex gOverrideLock;
std::shared_ptr<SoundDevice> gOverride;

// The mixer reads 16-bit samples and cursors count in blockAlign units, so both must agree with
// the channel count. avgBytesPerSec is not checked because CreateSoundBuffer computes its own.
bool ValidSecondaryFormat(const WaveFormat* f) {
  return f && f->formatTag == kFormatPcm && (f->channels == 1 || f->channels == 2) &&
         f->bitsPerSample == 16 && f->blockAlign == f->channels * 2 && f->samplesPerSec >= 100 &&
         f->samplesPerSec <= 200000;
}

}  // namespace

void OverrideDefaultDevice(std::shared_ptr<SoundDevice> device) {
  std::lock_guard<std::mutex> lock(gOverrideLock);
  gOverride = std::move(device);
}

SoundDevice::SoundDevice(DeviceKind kind, std::shared_ptr<Mixer> mixer)
    : mKind(kind), mMixer(std::move(mixer)) {}

SoundDevice::~SoundDevice() {
  // Ends the pulls before this device lets go of the mixer.
  mOutput.reset();
}

Result SoundDevice::Create(DeviceKind kind, std::shared_ptr<SoundDevice>* device) {
  if (!device) return kErrInvalidParam;
  // Cleared first, so a caller that gets an error holds no device.
  device->reset();
  if (kind == DeviceKind::Default) {
    {
      std::lock_guard<std::mutex> lock(gOverrideLock);
      // Consulted for the default kind alone; asking for a specific kind always makes a new
      // device.
      if (gOverride) {
        *device = gOverride;
        return kOk;
      }
    }
    const char* want = std::getenv("VANTOREL_AUDIO");
    kind = want && std::strcmp(want, "null") == 0 ? DeviceKind::Null : DeviceKind::Sdl;
  }
  auto mixer = std::make_shared<Mixer>(kSoftPeriod, kind == DeviceKind::Null);
  std::shared_ptr<SoundDevice> made(new SoundDevice(kind, mixer));
  if (kind == DeviceKind::Sdl) {
    Result r = kOk;
    // Opening replaces the mixer's period with the block size granted, before any buffer can
    // exist. That order matters because a voice's lead is computed once, at creation.
    made->mOutput = OpenSdlOutput(mixer, &r);
    if (Failed(r)) return r;
  }
  *device = std::move(made);
  return kOk;
}

Result SoundDevice::GetCaps(DeviceCaps* caps) const {
  if (!caps) return kErrInvalidParam;
  *caps = DeviceCaps{};
  caps->minSecondaryRate = 100;
  caps->maxSecondaryRate = 200000;
  return kOk;
}

Result SoundDevice::SetCooperativeLevel(uintptr_t, uint32_t level) {
  if (level < kCoopNormal || level > 4) return kErrInvalidParam;
  mCoopLevel = level;
  return kOk;
}

Result SoundDevice::CreateSoundBuffer(const BufferDesc& desc, std::shared_ptr<SoundBuffer>* buffer) {
  if (!buffer) return kErrInvalidParam;
  buffer->reset();
  if (desc.flags & kBufPrimary) {
    if (desc.bufferBytes != 0 || desc.format) return kErrInvalidParam;
    buffer->reset(new SoundBuffer(mMixer, nullptr));
    return kOk;
  }
  if (!ValidSecondaryFormat(desc.format) || desc.bufferBytes < kBufferSizeMin ||
      desc.bufferBytes > kBufferSizeMax)
    return kErrInvalidParam;
  auto voice = std::make_shared<Voice>();
  // The trailing parentheses zero the samples, so a new buffer is silent. An odd size rounds up: 5
  // bytes take 3 samples.
  voice->samples.reset(new (std::nothrow) int16_t[(desc.bufferBytes + 1) / 2]());
  if (!voice->samples) return kErrOutOfMemory;
  voice->bytes = desc.bufferBytes;
  voice->format = *desc.format;
  voice->format.avgBytesPerSec = voice->format.samplesPerSec * voice->format.blockAlign;
  voice->frames = desc.bufferBytes / voice->format.blockAlign;
  // A 22,050 Hz voice moves half a frame per output frame (0x80000000), a 44,100 Hz one exactly
  // one (1 << 32).
  voice->step = (uint64_t(voice->format.samplesPerSec) << 32) / kOutputRate;
  {
    auto lock = mMixer->Acquire();
    voice->lead = mMixer->LeadFor(voice->format.samplesPerSec);
    // Added last, since the output thread may mix the voice as soon as the lock is released.
    mMixer->Add(voice);
  }
  buffer->reset(new SoundBuffer(mMixer, std::move(voice)));
  return kOk;
}

void SoundDevice::Render(int16_t* out, uint32_t frames) {
  if (mKind != DeviceKind::Manual) return;
  auto lock = mMixer->Acquire();
  mMixer->Mix(out, frames);
}

void SoundDevice::AdvanceMs(uint32_t ms) {
  // Part frames are dropped on each call: 10 ms moves 441 frames, but ten calls of 1 ms move 440.
  Render(nullptr, static_cast<uint32_t>(uint64_t(ms) * kOutputRate / 1000));
}

void SoundDevice::LoseBuffers() {
  auto lock = mMixer->Acquire();
  mMixer->LoseAll();
}

}  // namespace audio
