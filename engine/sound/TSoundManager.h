// The sound manager: the output device, the playing streams, master and group
// volumes, and the streaming thread that keeps every stream's buffer filled.
//
// Locking: one re-entrant lock, local to the process, guards the stream lists,
// the streams with their spoolers and buffers, and the sound data spoolers
// read. The thread takes it once per tick; main-thread operations take it
// around their work. Finished streams are moved to the retired list by the
// thread and destroyed by the main thread's Update, so sound data and
// instances are released on the thread that made them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/TClock.h"
#include "platform/audio/Audio.h"

class TSoundStream;

// Streams are serviced at most this often (ms); the thread wakes every kTickMs.
constexpr uint32_t kServiceIntervalMs = 500;
constexpr uint32_t kTickMs = 50;

class TSoundManager {
 public:
  TSoundManager();
  virtual ~TSoundManager();
  TSoundManager(const TSoundManager&) = delete;
  TSoundManager& operator=(const TSoundManager&) = delete;

  // The engine's sound manager, or null before sound is started.
  static TSoundManager* Get() { return sCurrent; }
  static void SetCurrent(TSoundManager* manager) { sCurrent = manager; }

  // Starts the streaming thread and sets up the device. True once the device
  // is ready; false leaves the thread running with every stream silent.
  bool StartThread();
  // The device half of StartThread (tests drive ServiceStreams themselves).
  bool InitDevice();

  void Lock();
  void Unlock();

  // Main thread: destroys the retired streams.
  void Update();
  // Stops every active stream of `group`, or all of them for -1.
  void StopSounds(int32_t group);
  float GetVolume(int32_t group);
  float GetMasterVolume();
  void SetMasterVolume(float volume);
  void SetGroupVolume(int32_t group, float volume);
  void ApplyVolumes();
  void ApplyVolume(TSoundStream& stream);
  // Off pauses every running stream; on resumes those it paused and
  // re-applies the volumes.
  void SetSoundEnabled(bool on);
  bool IsSoundEnabled() const { return mEnabled; }
  bool IsInitialised() const { return mInitialised; }

  void AddStream(const std::shared_ptr<TSoundStream>& stream);
  void RemoveStream(const std::shared_ptr<TSoundStream>& stream);
  void RetireStream(const std::shared_ptr<TSoundStream>& stream);
  // The streaming thread's work: at most once per kServiceIntervalMs, updates
  // every active stream and retires (or removes) the finished ones.
  void ServiceStreams(bool retire);

  audio::SoundDevice* GetDevice() const { return mDevice.get(); }
  size_t GetActiveCount();
  size_t GetRetiredCount();
  int32_t GetLockDepth() const { return mLockDepth; }

 private:
  void ThreadMain();

  std::shared_ptr<audio::SoundDevice> mDevice;
  std::shared_ptr<audio::SoundBuffer> mPrimary;
  std::list<std::shared_ptr<TSoundStream>> mActive;
  std::list<std::shared_ptr<TSoundStream>> mRetired;
  float mMasterVolume = 1.0f;
  std::map<int32_t, float> mGroupVolumes;
  std::thread mThread;
  std::atomic<bool> mStop{false};  // set under mMutex; the thread also reads it between ticks
  std::mutex mWakeLock;            // only for the thread's sleep
  std::condition_variable mWake;
  std::atomic<int32_t> mLockDepth{0};
  std::recursive_mutex mMutex;
  TClock mServiceClock;
  bool mInitialised = false;
  bool mShuttingDown = false;
  bool mEnabled = true;

  static inline TSoundManager* sCurrent = nullptr;
};

// Holds the manager's lock for a scope; does nothing without a manager.
class TSoundLock {
 public:
  explicit TSoundLock(TSoundManager* manager) : mManager(manager) {
    if (mManager) mManager->Lock();
  }
  ~TSoundLock() {
    if (mManager) mManager->Unlock();
  }
  TSoundLock(const TSoundLock&) = delete;
  TSoundLock& operator=(const TSoundLock&) = delete;

 private:
  TSoundManager* mManager;
};
