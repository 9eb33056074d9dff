/*
 * Plays a spooler's PCM through a device buffer used as a ring of two halves. CreateBuffer fills
 * the first half, Play starts the cursor, and later Update calls refill whichever half is free.
 * When the spooler reports its end, silence follows until the last data has played, and then
 * Update returns false so that the manager takes the stream off its active list. With no buffer,
 * the clock started by Play is compared with the spooler's length instead. Public operations hold
 * the manager's lock and nest freely, as Pause calling Play does.
 */
#include "engine/sound/TSoundStream.h"

#include <algorithm>
#include <cmath>

#include "engine/sound/TSoundData.h"
#include "engine/sound/TSoundManager.h"

namespace {

constexpr uint32_t kStreamBufferFlags = audio::kBufCtrlVolume | audio::kBufCtrlPositionNotify |
                                        audio::kBufGlobalFocus | audio::kBufGetCurrentPosition2;

// Bytes for `seconds` of sound: rounded up to a multiple of 8 and kept inside
// what a buffer may hold (4 bytes when the value is 0 or out of range).
uint32_t BufferBytes(uint32_t bytesPerSecond, float seconds) {
  const double want = std::trunc(double(bytesPerSecond) * seconds + 0.5);
  // Written as a negated test so that a NaN also ends up at the minimum size.
  if (!(want >= 1.0) || want > double(audio::kBufferSizeMax)) return audio::kBufferSizeMin;
  // A multiple of 8 makes both halves multiples of 4, which is a whole 16-bit stereo frame. For
  // example, 22050 becomes 22056, with halves of 11028.
  const uint32_t size = (static_cast<uint32_t>(want) + 7u) & ~7u;
  return std::min(size, audio::kBufferSizeMax);
}

}  // namespace

TSoundStream::TSoundStream(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler, bool loop,
                           int32_t group, std::weak_ptr<TStreamNotify> notify)
    : mManager(manager),
      mSpooler(std::move(spooler)),
      mNotify(std::move(notify)),
      mGroup(group),
      mLoop(loop) {}

std::shared_ptr<TSoundStream> TSoundStream::Create(TSoundManager* manager,
                                                   std::unique_ptr<TStreamSpooler> spooler, bool loop,
                                                   int32_t group, std::weak_ptr<TStreamNotify> notify) {
  // The constructor is private, which rules out make_shared. Stop uses shared_from_this, so a
  // stream has to be owned by a shared_ptr.
  std::shared_ptr<TSoundStream> stream(
      new TSoundStream(manager, std::move(spooler), loop, group, std::move(notify)));
  manager->AddStream(stream);
  return stream;
}

TSoundStream::~TSoundStream() {
  mSpooler.reset();
  // Told while mInstance is still set, because the listener uses it to find the handle. The stream
  // can no longer be shared at this point, so a listener must not keep the pointer.
  if (auto notify = mNotify.lock()) notify->OnStreamEnd(this);
  // The listener may just have dropped the last reference to the handle, so it is looked up afresh
  // and cleared only if it survives.
  if (auto instance = mInstance.lock()) instance->mStream = nullptr;
  if (mBuffer) mBuffer->Stop();
  mBuffer.reset();
}

bool TSoundStream::CreateBuffer(int32_t rate, int32_t channels, int32_t bits, float seconds) {
  if (!mManager->IsInitialised() || rate <= 0 || channels <= 0 || bits <= 0) return false;
  TSoundLock lock(mManager);
  audio::WaveFormat format;
  format.channels = static_cast<uint16_t>(channels);
  format.samplesPerSec = static_cast<uint32_t>(rate);
  format.bitsPerSample = static_cast<uint16_t>(bits);
  format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
  mBufferSize = BufferBytes(format.avgBytesPerSec, seconds);
  // Taken from the rounded size, so it may differ slightly from the seconds asked for.
  mBufferLength = format.avgBytesPerSec ? float(mBufferSize) / float(format.avgBytesPerSec) : 0.0f;
  audio::BufferDesc desc;
  desc.flags = kStreamBufferFlags;
  desc.bufferBytes = mBufferSize;
  desc.format = &format;
  if (audio::Failed(mManager->GetDevice()->CreateSoundBuffer(desc, &mBuffer))) {
    mBuffer.reset();
    return false;
  }
  mNotifyPositions[0] = {0, 1};
  mNotifyPositions[1] = {mBufferSize / 2, 2};
  mNotifyPositions[2] = {audio::kNotifyOffsetStop, 3};
  mBuffer->SetNotificationPositions(2, mNotifyPositions);
  // One full buffer still to play out; UpdateLocked counts it down by halves once the data has
  // ended.
  mRemaining = static_cast<int32_t>(mBufferSize);
  mExhausted = false;
  mStarted = true;
  UpdateLocked(true);
  return true;
}

void TSoundStream::Play(bool once) {
  TSoundLock lock(mManager);
  // Only ever switched on, so a later Play(false) does not turn a play-once stream back into a
  // looping one.
  if (once) mOnce = true;
  if (mBuffer) {
    SetVolume(mManager->GetVolume(mGroup));
    if (mManager->IsSoundEnabled()) {
      // Looping here concerns the buffer, not the sound: the cursor must wrap round for the halves
      // to be reused.
      mBuffer->Play(mOnce ? 0 : audio::kPlayLooping);
    } else {
      // Sound is off, so the start is recorded as a pause that SetMuted(false) will undo.
      mPaused = true;
      mPausedBySoundOff = true;
    }
  }
  mClock.Reset();
  mClock.Start();
}

void TSoundStream::Pause(bool pause) {
  TSoundLock lock(mManager);
  mPaused = pause;
  if (mBuffer) {
    if (pause) {
      mBuffer->Stop();
      // An explicit pause must outlast sound being switched off and on, so it drops the mark that
      // would let SetMuted resume it.
      mPausedBySoundOff = false;
      mClock.Pause();
    } else {
      // Comes after mPaused is written, because Play sets it again when sound is off.
      Play(mOnce);
      mClock.Start();
    }
  } else if (pause) {
    mClock.Pause();
  } else {
    mClock.Start();
  }
}

void TSoundStream::SetMuted(bool mute) {
  TSoundLock lock(mManager);
  if (mute) {
    if (!mPaused) {
      Pause(true);
      // Set after Pause, which clears it. A stream that was already paused is not marked and so
      // stays paused when sound returns.
      mPausedBySoundOff = true;
    }
  } else if (mPausedBySoundOff) {
    Pause(false);
    mPausedBySoundOff = false;
  }
}

void TSoundStream::Stop(bool retire) {
  TSoundLock lock(mManager);
  if (mBuffer) mBuffer->Stop();
  // Keeps the stream alive while the manager drops its references. Declared after the lock, it is
  // released first, so if it is the last holder the destructor still runs under the lock.
  std::shared_ptr<TSoundStream> self = shared_from_this();
  if (retire)
    mManager->RetireStream(self);
  else
    mManager->RemoveStream(self);
}

void TSoundStream::SetVolume(float volume) {
  TSoundLock lock(mManager);
  const float v = std::clamp(volume, 0.0f, 1.0f);
  if (!mBuffer) return;
  // Zero needs its own case because the formula only reaches -5000 there. A volume of 0.5 gives
  // -2500 and 1 gives 0.
  const int32_t attenuation = v == 0.0f ? audio::kVolumeMin : static_cast<int32_t>(-(1.0f - v) * 5000.0f);
  uint32_t status = 0;
  if (!audio::Failed(mBuffer->GetStatus(&status)) && (status & audio::kStatusBufferLost)) mBuffer->Restore();
  mBuffer->SetVolume(attenuation);
}

bool TSoundStream::Update(bool initial) {
  TSoundLock lock(mManager);
  return UpdateLocked(initial);
}

bool TSoundStream::UpdateLocked(bool initial) {
  if (!mBuffer) return !(mSpooler && mSpooler->GetLength() < float(mClock.GetTime()) / 1000.0f);
  uint32_t play = 0, write = 0;
  mBuffer->GetCurrentPosition(&play, &write);
  const uint32_t half = mBufferSize / 2;
  int32_t chosen = 1;
  // With a buffer of 1000 bytes: play 100, write 150 picks the second half; play 480, write 520
  // waits, as the first half is still playing; play 600, write 650 picks the first half.
  if (!initial) {
    if (write < half)
      chosen = 2;
    else if (play <= half)
      return true;
  }
  // This half is already filled. A play-once stream counts as finished here when its play cursor
  // is not behind the write cursor.
  if (chosen == mLastFilledHalf) return !(mOnce && play >= write);
  mLastFilledHalf = chosen;
  if (mExhausted) {
    // With 1000 bytes, the first refill after the end leaves 500 and writes silence behind the
    // last data; the next leaves 0 and stops, by which time that data has been heard.
    mRemaining -= static_cast<int32_t>(half);
    if (mRemaining < 1) {
      mBuffer->Stop();
      mSpooler.reset();
      return false;
    }
  }
  return FillHalf(chosen == 1 ? 0 : half);
}

bool TSoundStream::FillHalf(uint32_t offset) {
  void* bytes = nullptr;
  uint32_t count = 0;
  // A failed lock is reported like the end of the sound, so a regular Update then gets the stream
  // taken off the active list.
  if (audio::Failed(mBuffer->Lock(offset, mBufferSize / 2, &bytes, &count, nullptr, nullptr))) return false;
  TReadRequest request;
  request.size = static_cast<int32_t>(count);
  request.buffer = static_cast<uint8_t*>(bytes);
  request.loop = mLoop;
  if (mSpooler) {
    // Read fills the rest of the request with zeros after the data, so no old sound is left in
    // this half.
    mExhausted = !mSpooler->Read(request);
  } else {
    std::fill_n(request.buffer, count, uint8_t(0));
    mExhausted = true;
  }
  mBuffer->Unlock(bytes, count, nullptr, 0);
  return true;
}
