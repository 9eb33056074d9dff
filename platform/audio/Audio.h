// The sound output the engine streams into: one device, a primary buffer that
// fixes the output format (44,100 Hz, 16-bit, stereo) and any number of
// secondary buffers of 16-bit PCM at any rate, mixed in software.
//
// The shape is the buffer model the engine's streaming code is written for:
// buffers with a play cursor and a write cursor, regions locked for writing
// while the buffer plays, volumes as attenuation in hundredths of a decibel
// and status bits. Result codes and flag values keep their usual numbers so
// that code and logs read the same as on the original system.
//
// Threads: every call may come from any thread. The mixer has its own lock;
// callers never hold it across calls, so an engine lock may be held while
// calling in here without risk of a lock-order inversion.
#pragma once

#include <cstdint>
#include <memory>

namespace audio {

using Result = int32_t;

// Results.
constexpr Result kOk = 0;
constexpr Result kErrInvalidParam = static_cast<Result>(0x80070057u);
constexpr Result kErrOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kErrInvalidCall = static_cast<Result>(0x88780032u);
constexpr Result kErrBufferLost = static_cast<Result>(0x88780096u);
constexpr Result kErrNoDriver = static_cast<Result>(0x88780078u);
constexpr Result kErrUnsupported = static_cast<Result>(0x80004001u);

inline bool Failed(Result r) {
  return r < 0;
}

// Buffer description flags.
constexpr uint32_t kBufPrimary = 0x00000001;
constexpr uint32_t kBufCtrlVolume = 0x00000080;
constexpr uint32_t kBufCtrlPositionNotify = 0x00000100;
constexpr uint32_t kBufGlobalFocus = 0x00008000;
constexpr uint32_t kBufGetCurrentPosition2 = 0x00010000;

// Play flags.
constexpr uint32_t kPlayLooping = 0x00000001;

// Status bits.
constexpr uint32_t kStatusPlaying = 0x00000001;
constexpr uint32_t kStatusBufferLost = 0x00000002;
constexpr uint32_t kStatusLooping = 0x00000004;

// Volume: attenuation in hundredths of a decibel.
constexpr int32_t kVolumeMin = -10000;  // silence
constexpr int32_t kVolumeMax = 0;       // full level

// Size limits of a secondary buffer, in bytes.
constexpr uint32_t kBufferSizeMin = 4;
constexpr uint32_t kBufferSizeMax = 0x0FFFFFFF;

// Cooperative levels (accepted and remembered; nothing depends on them here).
constexpr uint32_t kCoopNormal = 1;
constexpr uint32_t kCoopPriority = 2;

constexpr uint16_t kFormatPcm = 1;
constexpr uint32_t kNotifyOffsetStop = 0xFFFFFFFF;

// The output format of every device.
constexpr uint32_t kOutputRate = 44100;
constexpr uint16_t kOutputChannels = 2;

struct WaveFormat {
  uint16_t formatTag = kFormatPcm;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};

struct BufferDesc {
  uint32_t flags = 0;
  uint32_t bufferBytes = 0;            // 0 for the primary buffer
  const WaveFormat* format = nullptr;  // null for the primary buffer
};

struct DeviceCaps {
  uint32_t flags = 0;
  uint32_t minSecondaryRate = 0;
  uint32_t maxSecondaryRate = 0;
  uint32_t maxHwMixingBuffers = 0;
};

// A notification position: the offset in the buffer and an opaque event id
// of the caller's. Positions are checked and remembered; nothing is signalled
// (the engine polls the cursors instead of waiting on events).
struct PositionNotify {
  uint32_t offset = 0;
  uintptr_t event = 0;
};

class Mixer;
struct Voice;

// One buffer. The primary buffer only takes and reports a format; every other
// call on it answers kErrInvalidCall.
//
// Cursors are byte offsets. While a buffer plays, the write cursor runs a
// little ahead of the play cursor (the bytes already taken by the mixer);
// stopped, both are equal. A buffer played once stops by itself at its end and
// then reports both cursors at 0, so play >= write and the status shows it
// stopped.
class SoundBuffer {
 public:
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // Starts (or resumes where it stopped); kPlayLooping repeats the buffer.
  Result Play(uint32_t flags);
  // Stops and keeps the position.
  Result Stop();
  Result GetCurrentPosition(uint32_t* play, uint32_t* write) const;
  Result SetCurrentPosition(uint32_t offset);
  // Locks `bytes` at `offset` (wrapping at the end into a second region).
  // Writing to a region the mixer is not reading is safe while the buffer plays.
  Result Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
              uint32_t* secondBytes);
  Result Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);
  // Attenuation in hundredths of a decibel, kVolumeMin .. kVolumeMax.
  Result SetVolume(int32_t volume);
  Result GetVolume(int32_t* volume) const;
  Result GetStatus(uint32_t* status) const;
  // Clears the lost state; the contents are undefined afterwards.
  Result Restore();
  Result GetFormat(WaveFormat* format) const;
  // Primary buffer only: the requested output format (the mixer always
  // produces the device format and converts to it).
  Result SetFormat(const WaveFormat& format);
  Result SetNotificationPositions(uint32_t count, const PositionNotify* positions);

  uint32_t GetSize() const;

 private:
  friend class SoundDevice;
  SoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<Voice> voice);

  std::shared_ptr<Mixer> mMixer;
  std::shared_ptr<Voice> mVoice;  // null for the primary buffer
  WaveFormat mPrimaryFormat;
};

enum class DeviceKind {
  Default,  // SDL output unless VANTOREL_AUDIO=null asks for the null device
  Sdl,      // real output through SDL2 audio
  Null,     // no output; cursors advance with the monotonic clock
  Manual,   // no output; cursors advance only through Advance/Render (tests)
};

class Output;

// For a program that must leave no folder of its own making behind (a game in a
// page): unless the environment names a sound server already or the user's own
// server is in place ($XDG_RUNTIME_DIR/pulse/native), names the system-wide one
// for the sound library. Left to look on its own, the library would make its
// per-user runtime folder to look for a server that is not there (and a missing
// $XDG_RUNTIME_DIR with it, or without one a folder under $TMPDIR and a link in
// the user's configuration). Sets the environment: call it before other threads run.
void NameSoundServerForPage();

// A device: the mixer and the output that pulls from it.
class SoundDevice {
 public:
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  Result GetCaps(DeviceCaps* caps) const;
  Result SetCooperativeLevel(uintptr_t window, uint32_t level);
  Result CreateSoundBuffer(const BufferDesc& desc, std::shared_ptr<SoundBuffer>* buffer);

  DeviceKind GetKind() const { return mKind; }

  // Manual devices: moves the clock by `frames` output frames, mixing them
  // into `out` (interleaved stereo) when it is not null. Other kinds ignore it.
  void Render(int16_t* out, uint32_t frames);
  void AdvanceMs(uint32_t ms);
  // Marks every buffer lost, as a device loss would (tests of the restore path).
  void LoseBuffers();

  // Creates a device. Manual devices are made only on request; the default
  // kind can be redirected for a whole process with OverrideDefaultDevice.
  static Result Create(DeviceKind kind, std::shared_ptr<SoundDevice>* device);

 private:
  SoundDevice(DeviceKind kind, std::shared_ptr<Mixer> mixer);

  DeviceKind mKind;
  std::shared_ptr<Mixer> mMixer;
  std::unique_ptr<Output> mOutput;
  uint32_t mCoopLevel = 0;
};

// While set, Create(DeviceKind::Default) hands out `device` (tests put a
// manual device under code that creates its own). Null clears the override.
void OverrideDefaultDevice(std::shared_ptr<SoundDevice> device);

// Attenuation <-> linear gain.
float VolumeToGain(int32_t volume);

}  // namespace audio
