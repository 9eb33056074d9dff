/*
 * Runs playback for the streams in mActive and keeps finished ones in mRetired until the main
 * thread destroys them. A stream enters through AddStream, is updated by ServiceStreams on the
 * streaming thread, and moves to mRetired once its Update returns false; the manager's own Update
 * then drops it. One recursive mutex guards both lists, so these methods may call each other, and
 * streams may call back, with the lock already held. Volumes are kept here as a master and
 * per-group factors and pushed to the active streams on change.
 */
#include "engine/sound/TSoundManager.h"

#include <chrono>
#include <vector>

#include "engine/sound/TSoundStream.h"

TSoundManager::TSoundManager() {
  mServiceClock.Start();
}

TSoundManager::~TSoundManager() {
  Lock();
  mStop = true;
  Unlock();
  {
    // Holding mWakeLock closes the gap between the thread testing mStop and going to sleep: it
    // either sees the flag or is already waiting when notified.
    std::lock_guard<std::mutex> wake(mWakeLock);
    mWake.notify_all();
  }
  // Joined without holding mMutex, because the thread may need that lock to finish its tick.
  if (mThread.joinable()) mThread.join();
  mShuttingDown = true;
  Lock();
  // Streams are destroyed here, while the lock still exists; each tells its
  // sound that it ended.
  std::list<std::shared_ptr<TSoundStream>> retired, active;
  // The members are emptied first, so code called back from the stream destructors finds empty
  // lists, not ones being torn down.
  retired.swap(mRetired);
  active.swap(mActive);
  retired.clear();
  active.clear();
  Unlock();
  mPrimary.reset();
  mDevice.reset();
  if (sCurrent == this) sCurrent = nullptr;
}

bool TSoundManager::StartThread() {
  if (mInitialised) return true;
  // After a failed device setup the thread already exists, so a later call only tries the device
  // again.
  if (!mThread.joinable()) {
    Lock();
    mServiceClock.Reset();
    mServiceClock.Start();
    Unlock();
    mThread = std::thread(&TSoundManager::ThreadMain, this);
  }
  return InitDevice();
}

bool TSoundManager::InitDevice() {
  if (mInitialised) return true;
  // Built in locals and stored only when all steps have succeeded; a failure leaves the members
  // untouched and the call can be repeated.
  std::shared_ptr<audio::SoundDevice> device;
  if (audio::Failed(audio::SoundDevice::Create(audio::DeviceKind::Default, &device))) return false;
  audio::DeviceCaps caps;
  device->GetCaps(&caps);
  if (audio::Failed(device->SetCooperativeLevel(0, audio::kCoopPriority))) return false;
  audio::BufferDesc desc;
  desc.flags = audio::kBufPrimary;
  std::shared_ptr<audio::SoundBuffer> primary;
  if (audio::Failed(device->CreateSoundBuffer(desc, &primary))) return false;
  audio::WaveFormat format;
  format.channels = 2;
  format.samplesPerSec = 44100;
  // 44100 frames of 4 bytes, that is 2 channels of 16 bits, give 176400 bytes per second.
  format.avgBytesPerSec = 176400;
  format.blockAlign = 4;
  format.bitsPerSample = 16;
  if (audio::Failed(primary->SetFormat(format))) return false;
  Lock();
  mDevice = std::move(device);
  mPrimary = std::move(primary);
  mInitialised = true;
  Unlock();
  return true;
}

// Wakes every kTickMs; services the streams under the lock unless asked to stop.
void TSoundManager::ThreadMain() {
  while (!mStop) {
    Lock();
    // Tested again because the destructor may have set mStop while this thread was waiting for the
    // lock.
    if (!mStop) ServiceStreams(true);
    Unlock();
    std::unique_lock<std::mutex> wake(mWakeLock);
    mWake.wait_for(wake, std::chrono::milliseconds(kTickMs), [this] { return mStop.load(); });
  }
}

void TSoundManager::Lock() {
  mMutex.lock();
  // Changed only while the mutex is held: raised after locking and lowered before unlocking.
  ++mLockDepth;
}

void TSoundManager::Unlock() {
  --mLockDepth;
  mMutex.unlock();
}

void TSoundManager::Update() {
  Lock();
  std::list<std::shared_ptr<TSoundStream>> retired;
  retired.swap(mRetired);
  retired.clear();
  Unlock();
}

void TSoundManager::StopSounds(int32_t group) {
  Lock();
  for (auto it = mActive.begin(); it != mActive.end();) {
    // The iterator moves on before Stop, which erases this stream's node from mActive; the local
    // pointer keeps the stream alive during the call.
    std::shared_ptr<TSoundStream> stream = *it++;
    if (group == -1 || stream->GetGroup() == group) stream->Stop(false);
  }
  Unlock();
}

float TSoundManager::GetVolume(int32_t group) {
  Lock();
  float v = mMasterVolume;
  auto it = mGroupVolumes.find(group);
  // A group with no volume set counts as 1. Master 0.8 with group 0.5 gives 0.4.
  if (it != mGroupVolumes.end()) v *= it->second;
  Unlock();
  return v;
}

float TSoundManager::GetMasterVolume() {
  Lock();
  const float v = mMasterVolume;
  Unlock();
  return v;
}

void TSoundManager::SetMasterVolume(float volume) {
  Lock();
  mMasterVolume = volume;
  ApplyVolumes();
  Unlock();
}

void TSoundManager::SetGroupVolume(int32_t group, float volume) {
  Lock();
  mGroupVolumes[group] = volume;
  ApplyVolumes();
  Unlock();
}

void TSoundManager::ApplyVolumes() {
  Lock();
  for (const auto& stream : mActive) ApplyVolume(*stream);
  Unlock();
}

// Each change reaches the buffer as two different values in a row, so that a
// buffer which ignores a repeat of its current value still takes the new one.
void TSoundManager::ApplyVolume(TSoundStream& stream) {
  const float v = GetVolume(stream.GetGroup());
  // The nudge goes toward the middle, so for volumes in 0..1 clamping cannot make both values
  // equal: 0 is sent as 0.05 then 0, and 1 as 0.95 then 1.
  stream.SetVolume(v < 0.5f ? v + 0.05f : v - 0.05f);
  stream.SetVolume(v);
}

void TSoundManager::SetSoundEnabled(bool on) {
  Lock();
  // Must be set before the streams are unmuted: resuming goes through TSoundStream::Play, which
  // checks this flag and would mark them paused again.
  mEnabled = on;
  for (const auto& stream : mActive) stream->SetMuted(!on);
  if (on) ApplyVolumes();
  Unlock();
}

void TSoundManager::AddStream(const std::shared_ptr<TSoundStream>& stream) {
  Lock();
  mActive.push_back(stream);
  Unlock();
}

void TSoundManager::RemoveStream(const std::shared_ptr<TSoundStream>& stream) {
  Lock();
  mActive.remove(stream);
  mRetired.remove(stream);
  Unlock();
}

// The argument must not refer to the element inside mActive, since remove destroys that element
// before push_back reads the argument. Callers pass their own copy.
void TSoundManager::RetireStream(const std::shared_ptr<TSoundStream>& stream) {
  Lock();
  mActive.remove(stream);
  mRetired.push_back(stream);
  Unlock();
}

void TSoundManager::ServiceStreams(bool retire) {
  Lock();
  if (mServiceClock.GetTime() > kServiceIntervalMs) {
    bool again = true;
    while (again) {
      again = false;
      mServiceClock.Reset();
      mServiceClock.Start();
      // Walks from the newest stream to the oldest.
      for (auto it = mActive.rbegin(); it != mActive.rend(); ++it) {
        std::shared_ptr<TSoundStream> stream = *it;
        if (stream->Update(false)) continue;
        if (retire)
          RetireStream(stream);
        else
          RemoveStream(stream);
        // Taking a stream off the list invalidates the iterator, so the walk starts over and ends
        // only after a full pass in which no stream finished.
        again = true;
        break;
      }
    }
  }
  Unlock();
}

size_t TSoundManager::GetActiveCount() {
  Lock();
  const size_t n = mActive.size();
  Unlock();
  return n;
}

size_t TSoundManager::GetRetiredCount() {
  Lock();
  const size_t n = mRetired.size();
  Unlock();
  return n;
}
