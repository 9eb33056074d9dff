/*
 * Drives the sound manager and checks what reaches the device buffers and when streams end. Play
 * returns an instance that points to its stream; a stream that has played out is retired in a
 * service pass and destroyed by the manager's next Update, while a stopped one goes at once. Most
 * tests step engine time and the manual device by hand, so their results do not hang on real time;
 * the two thread tests let the manager's own thread make the passes. ServiceStreams skips a pass
 * until enough engine time has gone by, which is why many steps are 510 ms.
 */
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/host/HostChannel.h"
#include "engine/sound/SoundFixture.h"
#include "engine/sound/TStreamSpooler.h"

namespace {

using SoundManager = SoundFixture;

// Null means that there is no instance or that its stream is gone, so the tests use it to see when
// a stream was destroyed. The pointer is not owned and must not be kept past a stop or an Update.
TSoundStream* StreamOf(const std::shared_ptr<TSoundInstance>& instance) {
  return instance ? instance->mStream : nullptr;
}

// 0 means a stopped buffer. The stream must have a buffer, which it lacks when the manager runs
// without a device.
uint32_t Status(TSoundStream* stream) {
  uint32_t s = 0;
  stream->GetBuffer()->GetStatus(&s);
  return s;
}

// The value starts at 1, outside the expected range of -10000 to 0, so a call that writes nothing
// fails the comparison.
int32_t Attenuation(TSoundStream* stream) {
  int32_t v = 1;
  stream->GetBuffer()->GetVolume(&v);
  return v;
}

// Buffers hold two seconds. Mono at 44,100 Hz with 2 bytes a sample is 88,200 bytes a second,
// hence 176,400; music3000 needs double that. The buffer loops in two cases: the caller asked for
// it, or the sound is longer than the buffer and is fed in halves while it plays.
TEST_F(SoundManager, BufferSizesAndPlayModes) {
  StartManager(true);
  struct Case {
    const char* name;
    bool loop;
    uint32_t size;
    uint32_t status;
  } cases[] = {
      {"short300", false, 176400, audio::kStatusPlaying},  // 44,100 Hz mono, shorter than the buffer: once
      {"short300", true, 176400, audio::kStatusPlaying | audio::kStatusLooping},
      {"music3000", false, 352800, audio::kStatusPlaying | audio::kStatusLooping},  // longer than the buffer
      {"long2500", false, 88200, audio::kStatusPlaying | audio::kStatusLooping},    // 22,050 Hz mono
  };
  for (const Case& c : cases) {
    auto sound = Load(c.name, false);
    ASSERT_TRUE(sound);
    auto instance = sound->Play(c.loop);
    TSoundStream* stream = StreamOf(instance);
    ASSERT_TRUE(stream && stream->GetBuffer()) << c.name;
    EXPECT_EQ(stream->GetBufferSize(), c.size) << c.name;
    EXPECT_FLOAT_EQ(stream->GetBufferLength(), 2.0f);
    EXPECT_EQ(Status(stream), c.status) << c.name << " loop " << c.loop;
    // True because the instance was still there to stop. It also keeps one case's stream out of
    // the count checked after the loop.
    EXPECT_TRUE(sound->StopAll());
  }
  EXPECT_EQ(mManager->GetActiveCount(), 0u);
}

TEST_F(SoundManager, OnceFinishesAndIsDestroyedOnTheMainThread) {
  StartManager(true);
  auto sound = Load("short300", true);
  auto instance = sound->Play(false);
  ASSERT_TRUE(StreamOf(instance));
  // Each 510 ms step is long enough for a service pass. The limit of 8 steps, about 4 s, makes a
  // stream that does not end fail the next check instead of hanging the test.
  for (int i = 0; i < 8 && mManager->GetActiveCount(); ++i) Advance(510);
  EXPECT_EQ(mManager->GetActiveCount(), 0u);
  EXPECT_EQ(mManager->GetRetiredCount(), 1u);
  EXPECT_TRUE(StreamOf(instance)) << "a retired stream lives until the main thread's update";
  mManager->Update();
  EXPECT_EQ(mManager->GetRetiredCount(), 0u);
  EXPECT_FALSE(StreamOf(instance));
  // The sound's own list is empty too by now, so StopAll finds nothing to stop and returns false.
  EXPECT_TRUE(sound->GetData()->mInstances.empty());
  EXPECT_FALSE(sound->StopAll());
}

TEST_F(SoundManager, LoopingPlaysOnUntilStoppedByGroup) {
  StartManager(true);
  auto effect = Load("short300", true, kSoundGroupEffects);
  auto music = Load("music3000", false, kSoundGroupMusic);
  auto a = effect->Play(true);
  auto b = music->Play(true);
  // 20 steps make 10.2 s, far beyond the 300 ms effect and the 3 s music, so both are alive only
  // because they loop.
  for (int i = 0; i < 20; ++i) Advance(510);
  EXPECT_EQ(mManager->GetActiveCount(), 2u);
  // A stop by group clears the instance's stream at once, with no Update in between. The -1 below
  // stops what is left, whatever its group.
  mManager->StopSounds(kSoundGroupMusic);
  EXPECT_FALSE(StreamOf(b));
  EXPECT_TRUE(StreamOf(a));
  mManager->StopSounds(-1);
  EXPECT_FALSE(StreamOf(a));
  EXPECT_EQ(mManager->GetActiveCount(), 0u);
}

TEST_F(SoundManager, StopInstanceAndStopAll) {
  StartManager(true);
  auto sound = Load("short300", true);
  auto one = sound->Play(false);
  auto two = sound->Play(true);
  EXPECT_EQ(sound->GetData()->mInstances.size(), 2u);
  EXPECT_TRUE(sound->StopInstance(one));
  EXPECT_FALSE(StreamOf(one));
  EXPECT_FALSE(sound->StopInstance(nullptr));
  // The returned instance is dropped here, so StopAll also has to reach a stream whose handle the
  // caller did not keep.
  sound->Play(false);
  EXPECT_TRUE(sound->StopAll());
  EXPECT_TRUE(sound->GetData()->mInstances.empty());
  EXPECT_FALSE(sound->StopAll());
  EXPECT_EQ(mManager->GetActiveCount(), 0u);
  // Dropping a playing sound stops its instances.
  auto again = sound->Play(true);
  // Holding the instance does not keep the sound alive: this was the last reference, and the
  // stream ends with the sound.
  sound.reset();
  EXPECT_FALSE(StreamOf(again));
  EXPECT_EQ(mManager->GetActiveCount(), 0u);
}

// Above 0 the attenuation is (volume - 1) * 5000, so 0.45 gives -2750. Volume 0 is a case of its
// own at -10000, not -5000. Values outside 0 to 1 are clamped first: -3 is silence and 7 is full
// volume.
TEST_F(SoundManager, VolumeConversionsAndGroups) {
  StartManager(true);
  auto sound = Load("short300", true, kSoundGroupMusic);
  auto instance = sound->Play(true);
  TSoundStream* stream = StreamOf(instance);
  struct Case {
    float volume;
    int32_t attenuation;
  } cases[] = {{0.0f, -10000}, {1.0f, 0}, {0.5f, -2500}, {0.45f, -2750}, {-3.0f, -10000}, {7.0f, 0}};
  for (const Case& c : cases) {
    stream->SetVolume(c.volume);
    EXPECT_EQ(Attenuation(stream), c.attenuation) << c.volume;
  }
  // Master and group volume multiply and are applied to streams already playing: 0.5 * 0.8 = 0.4,
  // and (0.4 - 1) * 5000 = -3000.
  mManager->SetMasterVolume(0.5f);
  mManager->SetGroupVolume(kSoundGroupMusic, 0.8f);
  EXPECT_FLOAT_EQ(mManager->GetVolume(kSoundGroupMusic), 0.4f);
  // A group that was given no volume gets the master volume alone.
  EXPECT_FLOAT_EQ(mManager->GetVolume(42), 0.5f);
  EXPECT_EQ(Attenuation(stream), -3000);
  mManager->SetGroupVolume(kSoundGroupMusic, 1.0f);
  EXPECT_EQ(Attenuation(stream), -2500);
}

TEST_F(SoundManager, SoundOffPausesAndOnResumesOnlyWhatItPaused) {
  StartManager(true);
  auto sound = Load("short300", true);
  auto running = sound->Play(true);
  auto gamePaused = sound->Play(true);
  StreamOf(gamePaused)->Pause(true);
  mManager->SetMasterVolume(0.5f);
  mManager->SetSoundEnabled(false);
  EXPECT_EQ(Status(StreamOf(running)), 0u);
  // Moves the stream's volume away from the master's while sound is off. Without this, the -2500
  // checked below could be left over from SetMasterVolume and would not show that volumes are
  // re-applied.
  StreamOf(running)->SetVolume(1.0f);
  auto late = sound->Play(true);  // started while sound is off: stays stopped
  EXPECT_EQ(Status(StreamOf(late)), 0u);
  mManager->SetSoundEnabled(true);
  EXPECT_TRUE(Status(StreamOf(running)) & audio::kStatusPlaying);
  EXPECT_TRUE(Status(StreamOf(late)) & audio::kStatusPlaying);
  EXPECT_EQ(Status(StreamOf(gamePaused)), 0u);
  EXPECT_EQ(Attenuation(StreamOf(running)), -2500) << "volumes are re-applied";
  StreamOf(gamePaused)->Pause(false);
  EXPECT_TRUE(Status(StreamOf(gamePaused)) & audio::kStatusPlaying);
}

TEST_F(SoundManager, PauseKeepsThePlacePosition) {
  StartManager(true);
  auto sound = Load("music3000", false);
  auto instance = sound->Play(true);
  TSoundStream* stream = StreamOf(instance);
  // Moves the device alone: no service pass runs, and only the play cursor changes.
  mDevice->AdvanceMs(300);
  EXPECT_TRUE(sound->PauseAll(true));
  uint32_t before = 0, after = 0;
  stream->GetBuffer()->GetCurrentPosition(&before, nullptr);
  mDevice->AdvanceMs(300);
  stream->GetBuffer()->GetCurrentPosition(&after, nullptr);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(sound->PauseAll(false));
  mDevice->AdvanceMs(100);
  stream->GetBuffer()->GetCurrentPosition(&after, nullptr);
  // 100 ms at 44,100 Hz is 4,410 frames of 4 bytes, or 17,640 bytes. Only 400 ms have been played
  // in all, so the cursor has not wrapped in the 2 s buffer and plain addition holds.
  EXPECT_EQ(after, before + 4410 * 4);
}

TEST_F(SoundManager, ServicePassesWaitForTheInterval) {
  StartManager(true);
  auto sound = Load("short300", true);
  auto instance = sound->Play(false);
  // Engine time and device move by different amounts, so that the interval alone holds the pass
  // back.
  sNow += 400;
  mDevice->AdvanceMs(3000);  // the buffer has played out, but no pass is due yet
  mManager->ServiceStreams(true);
  EXPECT_EQ(mManager->GetActiveCount(), 1u);
  // 400 + 101 = 501 ms of engine time makes a pass due; the step of 0 ms after it does not.
  Advance(101);
  Advance(0);  // the first pass filled the second half; the next one would find the end
  EXPECT_EQ(mManager->GetActiveCount(), 1u) << "only one pass per interval";
  Advance(501);
  EXPECT_EQ(mManager->GetActiveCount(), 0u);
}

TEST_F(SoundManager, SilentStreamsLastAsLongAsTheirSound) {
  // Without a device there is no play cursor to read, so the stream's end has to come from engine
  // time. mDevice stays null, and Advance then moves only the clock.
  StartManager(false);
  auto sound = Load("music3000", false);
  auto instance = sound->Play(false);
  TSoundStream* stream = StreamOf(instance);
  ASSERT_TRUE(stream);
  EXPECT_FALSE(stream->GetBuffer());
  for (int i = 0; i < 5; ++i) Advance(510);  // 2.55 s
  EXPECT_EQ(mManager->GetActiveCount(), 1u);
  stream->Pause(true);  // paused time does not count
  Advance(2000);
  EXPECT_EQ(mManager->GetActiveCount(), 1u);
  stream->Pause(false);
  // 2,550 ms before the pause and 510 ms after it make 3,060, just past the sound's 3,000. Had the
  // paused 2,000 ms counted, the stream would have ended at the check before.
  Advance(510);  // 3.06 s of play
  EXPECT_EQ(mManager->GetActiveCount(), 0u);
  mManager->Update();
  EXPECT_FALSE(StreamOf(instance));
}

TEST_F(SoundManager, StreamingRefillsEachHalfInTurn) {
  StartManager(true);
  auto reference = Load("music3000", true);  // longer than 2 s: decoded while it plays
  auto sound = Load("music3000", false);
  ASSERT_TRUE(reference && sound);
  // The whole sound, for comparison.
  std::vector<uint8_t> pcm(3 * 176400 + 8192);
  // The request is 8,192 bytes larger than the sound, so the count that comes back is the sound's
  // real length and not the limit of the array.
  TMemSpooler whole(reference->GetData());
  TReadRequest all{int32_t(pcm.size()), pcm.data(), 0, false};
  whole.Read(all);
  ASSERT_EQ(all.count, 3 * 176400);

  auto instance = sound->Play(false);
  TSoundStream* stream = StreamOf(instance);
  ASSERT_TRUE(stream && stream->GetBuffer());
  const uint32_t half = 176400;
  // The ranges asked for start at 0 or at the middle and are half a buffer long. They do not wrap,
  // so the second region that Lock can return is not needed.
  auto halfMatches = [&](uint32_t bufferOffset, uint32_t soundOffset) {
    void* p;
    uint32_t n;
    stream->GetBuffer()->Lock(bufferOffset, half, &p, &n, nullptr, nullptr);
    bool same = std::memcmp(p, pcm.data() + soundOffset, half) == 0;
    stream->GetBuffer()->Unlock(p, n, nullptr, 0);
    return same;
  };
  EXPECT_TRUE(halfMatches(0, 0));
  Advance(510);  // play cursor in the first half: the second half gets the next second
  EXPECT_TRUE(halfMatches(half, half));
  Advance(510);  // play cursor past the middle: the first half gets the third second
  EXPECT_TRUE(halfMatches(0, 2 * half));
  EXPECT_TRUE(halfMatches(half, half));
  // At 1,530 ms the cursor is still in the second half and the first is already refilled. At 2,040
  // ms it has wrapped to 40 ms, so the second half is filled again.
  Advance(510);
  Advance(510);  // the second half: silence after the end
  std::vector<uint8_t> zeros(half, 0);
  // A looping sound would have its first second here again.
  EXPECT_TRUE(halfMatches(half, 0) == false);
  void* p;
  uint32_t n;
  stream->GetBuffer()->Lock(half, half, &p, &n, nullptr, nullptr);
  EXPECT_EQ(std::memcmp(p, zeros.data(), half), 0);
  stream->GetBuffer()->Unlock(p, n, nullptr, 0);
  for (int i = 0; i < 6 && mManager->GetActiveCount(); ++i) Advance(510);
  EXPECT_EQ(mManager->GetActiveCount(), 0u) << "ends two halves after the last data";
}

// Loading needs only the asset manager, so the sound exists; Play returns null because no sound
// manager was started.
TEST_F(SoundManager, PlayWithoutManagerFails) {
  auto sound = Load("short300", true);
  ASSERT_TRUE(sound);
  EXPECT_FALSE(sound->Play(false));
}

// The real thread: it services streams on its own and leaves their
// destruction to the main thread.
TEST_F(SoundManager, ThreadRetiresFinishedStreams) {
  // Set up by hand, because StartManager calls InitDevice and this test calls StartThread in its
  // place.
  ASSERT_EQ(audio::SoundDevice::Create(audio::DeviceKind::Manual, &mDevice), audio::kOk);
  audio::OverrideDefaultDevice(mDevice);
  mManager = std::make_unique<TSoundManager>();
  TSoundManager::SetCurrent(mManager.get());
  ASSERT_TRUE(mManager->StartThread());
  auto sound = Load("short300", true);
  auto instance = sound->Play(false);
  for (int i = 0; i < 400 && mManager->GetActiveCount(); ++i) {
    // Clock and device move as one step under the manager's lock, so a pass that holds the lock
    // cannot see one moved without the other.
    mManager->Lock();
    sNow += 100;
    mDevice->AdvanceMs(100);
    mManager->Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(mManager->GetActiveCount(), 0u);
  EXPECT_TRUE(StreamOf(instance));
  mManager->Update();
  EXPECT_FALSE(StreamOf(instance));
}

// Engine time leaves out the time spent waiting for the host page, and the
// sound thread reads it while the main thread ends such waits (the
// ThreadSanitizer build checks that these reads are safe).
TEST_F(SoundManager, ThreadReadsEngineTimeWhileHostWaitsEnd) {
  HostReset();
  HostSetVolumeHook({[] { return 1.0f; }, [](float) {}});
  SetHalvoEdition();
  SetEngineTimeSource([] { return sNow.load() - uint32_t(HostGetWaitTime()); });
  ASSERT_EQ(audio::SoundDevice::Create(audio::DeviceKind::Manual, &mDevice), audio::kOk);
  audio::OverrideDefaultDevice(mDevice);
  mManager = std::make_unique<TSoundManager>();
  TSoundManager::SetCurrent(mManager.get());
  ASSERT_TRUE(mManager->StartThread());
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  int waits = 0;
  while (std::chrono::steady_clock::now() < end) {
    HostCommand(4);  // the page pauses the game: a wait opens
    // Keeps the wait open for a moment, so the sound thread has a chance to read the time during
    // it.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    HostCommand(5);  // and ends
    ++waits;
  }
  EXPECT_GT(waits, 10);
  EXPECT_GE(HostGetWaitTime(), 0);
  EXPECT_FALSE(HostIsWaiting());
  // The manager goes before the host state is reset, since the time source its thread uses reads
  // that state.
  mManager.reset();
  HostReset();
  HostSetVolumeHook({});
}

}  // namespace
