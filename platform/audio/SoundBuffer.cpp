/*
 * The client's side of a voice: calls check their arguments, take the mixer's lock and read or
 * change the shared Voice that the mixer plays from. Calls that depend on where playback has got
 * to run CatchUp first, because a clock-driven mixer moves only when asked. A buffer without a
 * voice is the primary one and keeps just a format. After a loss, Play and Lock fail until Restore
 * is called.
 */
#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/audio/Mixer.h"

namespace audio {

SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<Voice> voice)
    : mMixer(std::move(mixer)), mVoice(std::move(voice)) {
  mPrimaryFormat.channels = kOutputChannels;
  mPrimaryFormat.samplesPerSec = kOutputRate;
  mPrimaryFormat.bitsPerSample = 16;
  mPrimaryFormat.blockAlign = 4;
  mPrimaryFormat.avgBytesPerSec = kOutputRate * 4;
}

SoundBuffer::~SoundBuffer() {
  if (!mVoice) return;
  // Waits for a mix in progress, so the voice is not taken from the list while it is being walked.
  // The samples are freed with the members, after the lock is released.
  auto lock = mMixer->Acquire();
  mMixer->Remove(mVoice.get());
}

uint32_t SoundBuffer::GetSize() const {
  // Needs no lock, since the size is fixed before the voice reaches the mixer.
  return mVoice ? mVoice->bytes : 0;
}

Result SoundBuffer::Play(uint32_t flags) {
  if (!mVoice) return kErrInvalidCall;
  auto lock = mMixer->Acquire();
  // Time that passed before this call must be used up while the voice is still stopped; otherwise
  // the next catch-up would count it as playback of this buffer.
  mMixer->CatchUp();
  if (mVoice->lost) return kErrBufferLost;
  mVoice->looping = (flags & kPlayLooping) != 0;
  // The position is left alone, so playing a stopped buffer resumes it, and calling this on a
  // playing one only changes whether it loops.
  mVoice->playing = true;
  return kOk;
}

Result SoundBuffer::Stop() {
  if (!mVoice) return kErrInvalidCall;
  auto lock = mMixer->Acquire();
  // Brings the position up to now before playing is cleared, since a stopped voice is no longer
  // advanced.
  mMixer->CatchUp();
  mVoice->playing = false;
  return kOk;
}

Result SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
  if (!mVoice) return kErrInvalidCall;
  auto lock = mMixer->Acquire();
  mMixer->CatchUp();
  const Voice& v = *mVoice;
  // Drops the fraction, so both cursors fall on whole frames.
  const uint32_t frame = static_cast<uint32_t>(v.pos >> 32);
  uint32_t ahead = frame;
  if (v.playing) {
    uint64_t w = uint64_t(frame) + v.lead;
    // With 4-byte frames, frame 1000, a lead of 441 and 1200 frames in the buffer, the sum is
    // 1441: looping wraps it to frame 241 (byte 964), one-shot holds it at 1200 (byte 4800, the
    // buffer's size).
    ahead = v.looping ? static_cast<uint32_t>(w % v.frames)
                      : static_cast<uint32_t>(std::min<uint64_t>(w, v.frames));
  }
  if (play) *play = frame * v.format.blockAlign;
  if (write) *write = ahead * v.format.blockAlign;
  return kOk;
}

Result SoundBuffer::SetCurrentPosition(uint32_t offset) {
  if (!mVoice) return kErrInvalidCall;
  auto lock = mMixer->Acquire();
  if (offset >= mVoice->bytes) return kErrInvalidParam;
  // Rounds down to a whole frame and clears the fraction: byte 4003 with 4-byte frames becomes
  // frame 1000. Whether the voice is playing does not change.
  mVoice->pos = uint64_t(offset / mVoice->format.blockAlign) << 32;
  return kOk;
}

Result SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                         uint32_t* secondBytes) {
  if (!mVoice) return kErrInvalidCall;
  if (!first || !firstBytes) return kErrInvalidParam;
  // Held only for this call. The region itself is not reserved, and the mixer keeps running while
  // the client writes to it.
  auto lock = mMixer->Acquire();
  Voice& v = *mVoice;
  if (v.lost) return kErrBufferLost;
  if (offset >= v.bytes || bytes == 0 || bytes > v.bytes) return kErrInvalidParam;
  // In a 4096-byte buffer, 2048 bytes at offset 3072 split into 1024 at the end and 1024 from the
  // start.
  const uint32_t head = std::min(bytes, v.bytes - offset);
  *first = v.Bytes() + offset;
  *firstBytes = head;
  const uint32_t rest = bytes - head;
  if (rest && (!second || !secondBytes)) return kErrInvalidParam;
  if (second) *second = rest ? v.Bytes() : nullptr;
  if (secondBytes) *secondBytes = rest;
  return kOk;
}

// The client wrote straight into the voice's samples, so nothing is copied back; this only checks
// that both regions lie within the buffer. A null region must have size 0, which is what Lock
// hands out for the second one when nothing wraps.
Result SoundBuffer::Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) {
  if (!mVoice) return kErrInvalidCall;
  uint8_t* base = mVoice->Bytes();
  auto inside = [&](void* p, uint32_t n) {
    if (!p) return n == 0;
    uint8_t* b = static_cast<uint8_t*>(p);
    // The size is compared first so that the subtraction cannot wrap below zero.
    return b >= base && n <= mVoice->bytes && size_t(b - base) <= mVoice->bytes - n;
  };
  return inside(first, firstBytes) && inside(second, secondBytes) ? kOk : kErrInvalidParam;
}

Result SoundBuffer::SetVolume(int32_t volume) {
  if (!mVoice) return kErrInvalidCall;
  if (volume < kVolumeMin || volume > kVolumeMax) return kErrInvalidParam;
  auto lock = mMixer->Acquire();
  mVoice->volume = volume;
  // Converted once here so that mixing needs only an integer multiply: -2000 gives 6554 of 65536.
  // Only kVolumeMin gives 0; -9999 still rounds to 1.
  mVoice->gain = static_cast<int32_t>(std::lround(VolumeToGain(volume) * 65536.0f));
  return kOk;
}

Result SoundBuffer::GetVolume(int32_t* volume) const {
  if (!mVoice) return kErrInvalidCall;
  if (!volume) return kErrInvalidParam;
  auto lock = mMixer->Acquire();
  *volume = mVoice->volume;
  return kOk;
}

Result SoundBuffer::GetStatus(uint32_t* status) const {
  if (!status) return kErrInvalidParam;
  if (!mVoice) {
    *status = 0;
    return kOk;
  }
  auto lock = mMixer->Acquire();
  mMixer->CatchUp();
  uint32_t s = 0;
  if (mVoice->playing) s |= kStatusPlaying | (mVoice->looping ? kStatusLooping : 0);
  if (mVoice->lost) s |= kStatusBufferLost;
  *status = s;
  return kOk;
}

Result SoundBuffer::Restore() {
  if (!mVoice) return kOk;
  auto lock = mMixer->Acquire();
  // Losing a buffer also stopped it, and it stays stopped here until Play is called again.
  mVoice->lost = false;
  return kOk;
}

Result SoundBuffer::GetFormat(WaveFormat* format) const {
  if (!format) return kErrInvalidParam;
  *format = mVoice ? mVoice->format : mPrimaryFormat;
  return kOk;
}

Result SoundBuffer::SetFormat(const WaveFormat& format) {
  if (mVoice) return kErrInvalidCall;
  if (format.formatTag != kFormatPcm || format.channels < 1 || format.channels > 2 ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.samplesPerSec == 0)
    return kErrInvalidParam;
  mPrimaryFormat = format;
  return kOk;
}

Result SoundBuffer::SetNotificationPositions(uint32_t count, const PositionNotify* positions) {
  if (!mVoice) return kErrInvalidCall;
  if (count && !positions) return kErrInvalidParam;
  auto lock = mMixer->Acquire();
  if (mVoice->playing) return kErrInvalidCall;
  for (uint32_t i = 0; i < count; ++i)
    if (positions[i].offset != kNotifyOffsetStop && positions[i].offset >= mVoice->bytes)
      return kErrInvalidParam;
  // Reached only after every offset has passed, so a refused list leaves the earlier one in place.
  // A count of 0 clears it.
  mVoice->notify.assign(positions, positions + count);
  return kOk;
}

}  // namespace audio
