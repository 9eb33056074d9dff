/*
 * Checks the sound device's buffers: creation, locking, cursors, mixing, loss and notification
 * offsets. Most tests run on a Manual device, whose time stands still until the test moves it, so
 * cursors can be compared to the exact byte. The fixture creates a fresh device for each test;
 * Make builds a 16-bit buffer on it, and Cursors, Playing and Render read back the outcome.
 * Cursors count bytes, so expected values are frames times the frame size. The last two tests
 * create their own devices: one needs a running clock, the other replaces the default device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"

using namespace audio;

namespace {

struct AudioFixture : ::testing::Test {
  void SetUp() override { ASSERT_EQ(SoundDevice::Create(DeviceKind::Manual, &device), kOk); }

  std::shared_ptr<SoundBuffer> Make(uint32_t rate, uint16_t channels, uint32_t bytes, int16_t fill = 0) {
    WaveFormat f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = 16;
    f.blockAlign = channels * 2;
    f.avgBytesPerSec = rate * f.blockAlign;
    BufferDesc d;
    d.flags = kBufCtrlVolume | kBufCtrlPositionNotify | kBufGlobalFocus | kBufGetCurrentPosition2;
    d.bufferBytes = bytes;
    d.format = &f;
    std::shared_ptr<SoundBuffer> b;
    EXPECT_EQ(device->CreateSoundBuffer(d, &b), kOk);
    if (b && fill) {
      void* p1;
      uint32_t n1;
      // A lock of the whole buffer from offset 0 cannot wrap, so no second region is asked for.
      EXPECT_EQ(b->Lock(0, bytes, &p1, &n1, nullptr, nullptr), kOk);
      for (uint32_t i = 0; i < n1 / 2; ++i) static_cast<int16_t*>(p1)[i] = fill;
      b->Unlock(p1, n1, nullptr, 0);
    }
    return b;
  }

  std::pair<uint32_t, uint32_t> Cursors(const std::shared_ptr<SoundBuffer>& b) {
    // Seeded with an odd value so that a cursor left unwritten is not mistaken for 0.
    uint32_t play = 1234, write = 1234;
    EXPECT_EQ(b->GetCurrentPosition(&play, &write), kOk);
    return {play, write};
  }

  bool Playing(const std::shared_ptr<SoundBuffer>& b) {
    uint32_t s = 0;
    b->GetStatus(&s);
    return (s & kStatusPlaying) != 0;
  }

  std::vector<int16_t> Render(uint32_t frames) {
    // Two interleaved samples a frame, left at even indexes; the 99 shows up samples that Render
    // did not write, which zeros would hide.
    std::vector<int16_t> out(frames * 2, 99);
    device->Render(out.data(), frames);
    return out;
  }

  std::shared_ptr<SoundDevice> device;
};

TEST_F(AudioFixture, RejectsBadBufferDescriptions) {
  // The rows in turn: three channels, 8-bit samples, a rate of 0, no bytes, 2 bytes where a stereo
  // frame needs 4, and one byte above the largest size.
  struct Case {
    uint16_t channels, bits;
    uint32_t rate, bytes;
  } cases[] = {{3, 16, 44100, 1000}, {1, 8, 44100, 1000}, {2, 16, 0, 1000},
               {2, 16, 44100, 0},    {2, 16, 44100, 2},   {2, 16, 44100, kBufferSizeMax + 1}};
  for (const Case& c : cases) {
    WaveFormat f;
    f.channels = c.channels;
    f.bitsPerSample = c.bits;
    f.samplesPerSec = c.rate;
    f.blockAlign = c.channels * c.bits / 8;
    BufferDesc d;
    d.bufferBytes = c.bytes;
    d.format = &f;
    std::shared_ptr<SoundBuffer> b;
    EXPECT_EQ(device->CreateSoundBuffer(d, &b), kErrInvalidParam)
        << c.channels << " " << c.bits << " " << c.bytes;
    EXPECT_FALSE(b);
  }
  BufferDesc none;
  std::shared_ptr<SoundBuffer> b;
  EXPECT_EQ(device->CreateSoundBuffer(none, &b), kErrInvalidParam);
}

TEST_F(AudioFixture, PrimaryBufferTakesOnlyAFormat) {
  BufferDesc d;
  d.flags = kBufPrimary;
  std::shared_ptr<SoundBuffer> primary;
  ASSERT_EQ(device->CreateSoundBuffer(d, &primary), kOk);
  WaveFormat f{kFormatPcm, 2, 44100, 176400, 4, 16};
  EXPECT_EQ(primary->SetFormat(f), kOk);
  WaveFormat got;
  primary->GetFormat(&got);
  EXPECT_EQ(got.samplesPerSec, 44100u);
  EXPECT_EQ(primary->Play(0), kErrInvalidCall);
  void* p;
  uint32_t n;
  EXPECT_EQ(primary->Lock(0, 4, &p, &n, nullptr, nullptr), kErrInvalidCall);
}

TEST_F(AudioFixture, OnceStopsAtTheEndWithCursorsAtZero) {
  auto b = Make(44100, 1, 8820);  // 0.1 s
  ASSERT_EQ(b->Play(0), kOk);
  device->AdvanceMs(50);
  auto [play, write] = Cursors(b);
  EXPECT_EQ(play, 2205u * 2);
  EXPECT_GT(write, play);
  EXPECT_TRUE(Playing(b));
  // 110 ms in all, 10 ms past the end.
  device->AdvanceMs(60);
  EXPECT_FALSE(Playing(b));
  std::tie(play, write) = Cursors(b);
  EXPECT_EQ(play, 0u);
  // With play at 0 this holds only if write is 0 too.
  EXPECT_GE(play, write);
}

TEST_F(AudioFixture, LoopingWrapsAndStopKeepsThePosition) {
  auto b = Make(44100, 2, 17640);  // 0.1 s stereo
  ASSERT_EQ(b->Play(kPlayLooping), kOk);
  device->AdvanceMs(250);
  uint32_t status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, kStatusPlaying | kStatusLooping);
  // 250 ms is 11025 frames: two rounds of 4410 and 2205 more, at 4 bytes each.
  EXPECT_EQ(Cursors(b).first, 2205u * 4);
  ASSERT_EQ(b->Stop(), kOk);
  device->AdvanceMs(500);
  auto [play, write] = Cursors(b);
  EXPECT_EQ(play, 2205u * 4);
  EXPECT_EQ(write, play);
  ASSERT_EQ(b->Play(kPlayLooping), kOk);
  device->AdvanceMs(10);
  // Play goes on from where Stop left the cursor; 10 ms adds 441 frames.
  EXPECT_EQ(Cursors(b).first, (2205u + 441u) * 4);
}

TEST_F(AudioFixture, WriteCursorWrapsWhenLoopingAndClampsWhenOnce) {
  auto looped = Make(44100, 1, 1000);
  auto once = Make(44100, 1, 1000);
  // Only 10 bytes, five mono frames, remain before the end, so the write cursor's lead over the
  // play cursor must cross it although no time passes.
  looped->SetCurrentPosition(990);
  once->SetCurrentPosition(990);
  looped->Play(kPlayLooping);
  once->Play(0);
  EXPECT_LT(Cursors(looped).second, 990u);
  EXPECT_EQ(Cursors(once).second, 1000u);
}

TEST_F(AudioFixture, SlowerBuffersAdvanceAtTheirOwnRate) {
  auto b = Make(22050, 1, 44100);
  b->Play(0);
  device->AdvanceMs(100);  // 4410 output frames = 2205 frames at 22,050 Hz
  EXPECT_EQ(Cursors(b).first, 2205u * 2);
}

TEST_F(AudioFixture, LockWrapsIntoASecondRegion) {
  auto b = Make(44100, 2, 400);
  void *p1, *p2;
  uint32_t n1, n2;
  // 8 bytes fit before the end at 400; the other 8 come from the start, so p2 is the buffer's
  // first byte and p1 lies 392 after it.
  ASSERT_EQ(b->Lock(392, 16, &p1, &n1, &p2, &n2), kOk);
  EXPECT_EQ(n1, 8u);
  EXPECT_EQ(n2, 8u);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 392);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), kOk);
  // The same range wraps, so it is refused when there is nowhere to return the second region.
  EXPECT_EQ(b->Lock(392, 16, &p1, &n1, nullptr, nullptr), kErrInvalidParam);
  EXPECT_EQ(b->Lock(400, 4, &p1, &n1, &p2, &n2), kErrInvalidParam);
  EXPECT_EQ(b->Lock(0, 401, &p1, &n1, &p2, &n2), kErrInvalidParam);
  EXPECT_EQ(b->Unlock(static_cast<uint8_t*>(p1) + 1000, 4, nullptr, 0), kErrInvalidParam);
}

TEST_F(AudioFixture, MixAppliesVolumeAndClips) {
  // Volume is in hundredths of a decibel: -600 is -6 dB, a factor of about 0.501, so 10000 becomes
  // 5012; -2000 is a factor of 0.1.
  struct Case {
    int32_t volume;
    int16_t expect;
  } cases[] = {{0, 10000}, {-10000, 0}, {-600, 5012}, {-2000, 1000}};
  for (const Case& c : cases) {
    // The looping buffer of the round before must fall silent once its last handle is dropped, or
    // its 10000 would add to the 0 expected in the second row.
    auto b = Make(44100, 1, 4000, 10000);
    ASSERT_EQ(b->SetVolume(c.volume), kOk);
    b->Play(kPlayLooping);
    auto out = Render(100);
    EXPECT_NEAR(out[10], c.expect, 2) << c.volume;
    EXPECT_EQ(out[10], out[11]) << "mono reaches both sides";
  }
  auto b = Make(44100, 1, 4000);
  EXPECT_EQ(b->SetVolume(1), kErrInvalidParam);
  EXPECT_EQ(b->SetVolume(-10001), kErrInvalidParam);
  auto loud1 = Make(44100, 1, 4000, 30000);
  auto loud2 = Make(44100, 1, 4000, 30000);
  loud1->Play(0);
  loud2->Play(0);
  // The sum of 60000 must be held at the 16-bit maximum, not wrap to a negative sample.
  EXPECT_EQ(Render(10)[4], 32767);
}

TEST_F(AudioFixture, MixKeepsStereoSidesAndInterpolates) {
  auto b = Make(22050, 2, 16);  // four frames: (0,1000) (2000,1000) ...
  void* p;
  uint32_t n;
  b->Lock(0, 16, &p, &n, nullptr, nullptr);
  int16_t frames[8] = {0, -1000, 2000, -1000, 0, -1000, 2000, -1000};
  std::memcpy(p, frames, 16);
  b->Unlock(p, n, nullptr, 0);
  b->Play(0);
  // At half the output rate each source frame spans two output frames, so these four use only the
  // first two source frames. The right side is constant, so swapped or mixed sides would show.
  auto out = Render(4);
  EXPECT_EQ(out[0], 0);
  EXPECT_NEAR(out[2], 1000, 1);  // halfway between frame 0 and 1
  EXPECT_EQ(out[4], 2000);
  for (int i = 1; i < 8; i += 2) EXPECT_EQ(out[i], -1000);
}

TEST_F(AudioFixture, LostBuffersNeedARestore) {
  auto b = Make(44100, 1, 1000);
  b->Play(kPlayLooping);
  device->LoseBuffers();
  uint32_t status = 0;
  b->GetStatus(&status);
  // The loss clears the playing and looping bits as well.
  EXPECT_EQ(status, kStatusBufferLost);
  void* p;
  uint32_t n;
  EXPECT_EQ(b->Lock(0, 4, &p, &n, nullptr, nullptr), kErrBufferLost);
  EXPECT_EQ(b->Play(0), kErrBufferLost);
  EXPECT_EQ(b->Restore(), kOk);
  EXPECT_EQ(b->Lock(0, 4, &p, &n, nullptr, nullptr), kOk);
}

TEST_F(AudioFixture, NotificationPositionsAreChecked) {
  auto b = Make(44100, 2, 1000);
  PositionNotify ok[] = {{0, 1}, {500, 2}, {kNotifyOffsetStop, 3}};
  EXPECT_EQ(b->SetNotificationPositions(3, ok), kOk);
  // An offset equal to the buffer's size is already outside; the stop marker above is accepted as
  // a special value, not as an offset.
  PositionNotify bad[] = {{1000, 1}};
  EXPECT_EQ(b->SetNotificationPositions(1, bad), kErrInvalidParam);
}

TEST(AudioNullDevice, CursorsFollowTheClock) {
  std::shared_ptr<SoundDevice> device;
  ASSERT_EQ(SoundDevice::Create(DeviceKind::Null, &device), kOk);
  WaveFormat f{kFormatPcm, 2, 44100, 176400, 4, 16};
  BufferDesc d;
  d.bufferBytes = 176400;
  d.format = &f;
  std::shared_ptr<SoundBuffer> b;
  ASSERT_EQ(device->CreateSoundBuffer(d, &b), kOk);
  b->Play(kPlayLooping);
  // Nothing advances this device by hand. The buffer lasts a full second, so a short sleep leaves
  // the cursor well before its first wrap to 0.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  uint32_t play = 0;
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_GT(play, 0u);
}

TEST(AudioOverride, DefaultCreateHandsOutTheOverride) {
  std::shared_ptr<SoundDevice> manual, got;
  ASSERT_EQ(SoundDevice::Create(DeviceKind::Manual, &manual), kOk);
  OverrideDefaultDevice(manual);
  ASSERT_EQ(SoundDevice::Create(DeviceKind::Default, &got), kOk);
  EXPECT_EQ(got, manual);
  // The override outlives this test's own pointers, so it is cleared, or later Default devices in
  // this process would be this one.
  OverrideDefaultDevice(nullptr);
}

}  // namespace
