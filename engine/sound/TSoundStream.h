// One playing instance of a sound: a secondary buffer of two halves that the
// streaming thread refills from the instance's spooler while the other half
// plays. Without a device the stream stays silent and ends after the length
// of its sound, so timing is the same with or without sound.
//
// Every operation takes the sound manager's lock (re-entrant), so the main
// thread and the streaming thread may both call in. A stream is owned by the
// manager's active list from Create on; the main thread destroys it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/TClock.h"
#include "engine/sound/TStreamSpooler.h"
#include "platform/audio/Audio.h"

class TSound;
class TSoundManager;
class TSoundStream;
class TStreamNotify;

// The handle TSound::Play returns. It keeps nothing alive but itself; its
// stream pointer is cleared when the stream is destroyed.
class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
 public:
  explicit TSoundInstance(TSoundStream* stream) : mStream(stream) {}
  virtual ~TSoundInstance() = default;

  TSoundStream* mStream;
  std::weak_ptr<TSound> mSound;
};

class TSoundStream : public std::enable_shared_from_this<TSoundStream> {
 public:
  // Makes a stream and registers it with the manager's active list.
  static std::shared_ptr<TSoundStream> Create(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler,
                                              bool loop, int32_t group, std::weak_ptr<TStreamNotify> notify);
  virtual ~TSoundStream();
  TSoundStream(const TSoundStream&) = delete;
  TSoundStream& operator=(const TSoundStream&) = delete;

  // Creates the buffer (`seconds` long, in two halves) and fills its first
  // half. False leaves the stream silent (no device, or the device refused).
  bool CreateBuffer(int32_t rate, int32_t channels, int32_t bits, float seconds);
  void Play(bool once);
  void Pause(bool pause);
  void SetMuted(bool mute);
  // Stops the buffer and takes the stream off the manager's lists: to the
  // retired list when `retire`, else dropped (destroyed with the last holder).
  void Stop(bool retire);
  // 0..1, mapped to attenuation: 0 is silence, else -(1 - v) x 5000.
  void SetVolume(float volume);
  // Refills the half the play cursor has left. False once the stream has finished.
  bool Update(bool initial);

  int32_t GetGroup() const { return mGroup; }
  const std::weak_ptr<TSoundInstance>& GetInstance() const { return mInstance; }
  void SetInstance(const std::shared_ptr<TSoundInstance>& instance) { mInstance = instance; }
  const std::weak_ptr<TStreamNotify>& GetNotify() const { return mNotify; }
  bool IsPaused() const { return mPaused; }
  bool IsOnce() const { return mOnce; }
  uint32_t GetBufferSize() const { return mBufferSize; }
  float GetBufferLength() const { return mBufferLength; }
  audio::SoundBuffer* GetBuffer() const { return mBuffer.get(); }

 private:
  TSoundStream(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler, bool loop, int32_t group,
               std::weak_ptr<TStreamNotify> notify);
  bool UpdateLocked(bool initial);
  bool FillHalf(uint32_t offset);

  TSoundManager* mManager;
  std::unique_ptr<TStreamSpooler> mSpooler;
  std::weak_ptr<TStreamNotify> mNotify;
  std::shared_ptr<audio::SoundBuffer> mBuffer;  // null: silent stream
  audio::PositionNotify mNotifyPositions[3];
  std::weak_ptr<TSoundInstance> mInstance;
  bool mExhausted = true;
  bool mOnce = false;
  uint32_t mBufferSize = 0;
  float mBufferLength = 0.0f;
  int32_t mRemaining = 0;
  int32_t mGroup;
  bool mLoop;
  bool mPaused = false;
  bool mPausedBySoundOff = false;
  bool mStarted = false;
  TClock mClock;
  int32_t mLastFilledHalf = 0;  // 0 before the first fill, 1 first half, 2 second half
};
