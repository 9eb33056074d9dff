/*
 * Checks how sound files are named, cached, loaded and read, using files supplied by the fixture
 * or registered in memory. TSound::Get gives a shared sound whose data holds either decoded
 * samples or a decoder, and a TMemSpooler reads that data from a position of its own. The decoded
 * samples serve as the reference against which looping and streamed reads are compared byte by
 * byte. The last tests turn to empty, released and damaged data, where the point is that reads
 * come to an end.
 */
#include <cstring>

#include "engine/files/TFile.h"
#include "engine/sound/SoundFixture.h"
#include "engine/sound/TStreamSpooler.h"

namespace {

using SoundData = SoundFixture;

// The cache key is the name without its options, then the in-memory flag, then the group.
// "?group=7" overrides the 1000 in the spec, while "?volume=3" only disappears from the name and
// leaves the group alone. Letter case is kept, so CLICK.OGG gets an entry of its own.
TEST_F(SoundData, SpecOptionsGroupAndKey) {
  std::vector<uint8_t> click = ReadBytes("short300");
  ASSERT_FALSE(click.empty());
  RegisterMemoryFile("audio/sfx/click.ogg", click.data(), click.size());
  RegisterMemoryFile("audio/sfx/CLICK.OGG", click.data(), click.size());
  struct Case {
    const char* name;
    bool inMemory;
    int32_t group;
    const char* key;  // null: no sound
  } cases[] = {
      {"audio/sfx/click.ogg?group=7", true, 1000, "audio/sfx/click.ogg;1;7"},
      {"audio/sfx/click.ogg?volume=3", false, 1000, "audio/sfx/click.ogg;0;1000"},
      {"audio/sfx/CLICK.OGG", true, 0, "audio/sfx/CLICK.OGG;1;0"},
      {"audio/sfx/click.wav", true, 0, nullptr},
      {"audio/sfx/missing.ogg", true, 0, nullptr},
      {"", true, 0, nullptr},
  };
  for (const Case& c : cases) {
    TSoundSpec spec{c.name, c.inMemory, c.group};
    std::shared_ptr<TSound> sound = TSound::Get(spec);
    if (!c.key) {
      EXPECT_FALSE(sound) << c.name;
      continue;
    }
    ASSERT_TRUE(sound) << c.name;
    EXPECT_EQ(AssetCast<TSound>(mAssets.Find(c.key)), sound) << c.name;
    EXPECT_EQ(TSound::Get(spec), sound) << "cached: " << c.name;
    // The data carries the bare file name, which is the part of the key before the first
    // semicolon.
    EXPECT_EQ(sound->GetData()->mName.CStr(), std::string(c.key).substr(0, std::string(c.key).find(';')));
  }
  EXPECT_EQ(TSound::Get({"audio/sfx/click.ogg?group=7", true, 5})->GetData()->mGroup, 7);
  RegisterMemoryFile("audio/sfx/click.ogg", nullptr, 0);
  RegisterMemoryFile("audio/sfx/CLICK.OGG", nullptr, 0);
}

TEST_F(SoundData, ShortInMemorySoundsAreDecodedAtLoad) {
  auto shortMem = Load("short1500", true);
  ASSERT_TRUE(shortMem);
  const TSoundData& d = *shortMem->GetData();
  EXPECT_EQ(d.mRate, 44100);
  EXPECT_EQ(d.mChannels, 2);
  EXPECT_NEAR(d.mLength, 1.5, 1e-6);
  // 1.5 s of 44100 frames at 4 bytes each is 264600 decoded bytes, and the buffer is 17640 bytes
  // larger. The end of the sound is therefore given by mDecodedBytes and not by mPcmSize.
  EXPECT_EQ(d.mPcmSize, 282240);
  EXPECT_EQ(d.mDecodedBytes, 1.5 * 44100 * 4);
  EXPECT_FALSE(d.mDecoder);
  // This index lies just past the counted size, so the allocation must hold at least one further
  // byte, set to zero.
  EXPECT_EQ(d.mPcm[d.mPcmSize], 0);

  // Asking for a sound in memory does not ensure decoded samples: the longer file keeps a decoder
  // and has no mPcm, so code must check which of the two is there.
  auto longMem = Load("long2500", true);
  ASSERT_TRUE(longMem);
  EXPECT_TRUE(longMem->GetData()->mDecoder);
  EXPECT_FALSE(longMem->GetData()->mPcm);
  auto streamed = Load("short1500", false);
  ASSERT_TRUE(streamed);
  EXPECT_TRUE(streamed->GetData()->mDecoder);
  // The same file loaded with the other flag must be a separate object, as the flag is part of the
  // cache key.
  EXPECT_NE(streamed, shortMem);
}

TEST_F(SoundData, ReadAtTheEndFillsZerosOrLoops) {
  auto sound = Load("short300", true);
  ASSERT_TRUE(sound);
  const TSoundData& d = *sound->GetData();
  for (bool loop : {false, true}) {
    TMemSpooler spooler(sound->GetData());
    // Stops 600 bytes before the end, so the next read of 1000 has to cross it. Looping, it gets
    // those 600 plus the first 400 bytes and stands at position 400; otherwise count is 600, the
    // other 400 bytes are zeros and Read returns false.
    std::vector<uint8_t> head(d.mDecodedBytes - 600);
    TReadRequest first{int32_t(head.size()), head.data(), 0, loop};
    EXPECT_TRUE(spooler.Read(first));
    // The 0xAA fill makes sure that the zeros found later were written by Read and were not there
    // before.
    std::vector<uint8_t> tail(1000, 0xAA);
    TReadRequest r{1000, tail.data(), 0, loop};
    EXPECT_EQ(spooler.Read(r), loop);
    EXPECT_EQ(r.count, loop ? 1000 : 600);
    EXPECT_EQ(std::memcmp(tail.data(), d.mPcm.get() + d.mDecodedBytes - 600, 600), 0);
    if (loop) {
      EXPECT_EQ(std::memcmp(tail.data() + 600, d.mPcm.get(), 400), 0);
      EXPECT_EQ(spooler.GetPosition(), 400);
    } else {
      EXPECT_EQ(std::vector<uint8_t>(tail.begin() + 600, tail.end()), std::vector<uint8_t>(400, 0));
    }
  }
}

// Streamed instances share one decoder; each must still read its own place.
TEST_F(SoundData, StreamedReadsMatchDecodedReads) {
  auto decoded = Load("short1500", true);
  auto streamed = Load("short1500", false);
  ASSERT_TRUE(decoded && streamed);
  const TSoundData& d = *decoded->GetData();
  // Different buffer sizes make the two readers drift apart: after one round they stand at 70000
  // and 50000. A read that went on from where the shared decoder last stopped would return the
  // other reader's bytes.
  TMemSpooler a(streamed->GetData()), b(streamed->GetData());
  std::vector<uint8_t> bufA(70000), bufB(50000);
  int32_t atA = 0, atB = 0;
  bool moreA = true, moreB = true;
  while (moreA || moreB) {
    if (moreA) {
      TReadRequest r{int32_t(bufA.size()), bufA.data(), 0, false};
      moreA = a.Read(r);
      // Checked before the comparison, because a count that is too large would make memcmp run
      // past the decoded samples.
      ASSERT_LE(atA + r.count, d.mDecodedBytes);
      ASSERT_EQ(std::memcmp(bufA.data(), d.mPcm.get() + atA, r.count), 0) << "at " << atA;
      atA += r.count;
    }
    // Each reader stops on its own. For 264600 bytes the first needs four reads and the second
    // six, so the last two rounds run without the first.
    if (moreB) {
      TReadRequest r{int32_t(bufB.size()), bufB.data(), 0, false};
      moreB = b.Read(r);
      ASSERT_EQ(std::memcmp(bufB.data(), d.mPcm.get() + atB, r.count), 0) << "at " << atB;
      atB += r.count;
    }
  }
  EXPECT_EQ(atA, d.mDecodedBytes);
  EXPECT_EQ(atB, d.mDecodedBytes);
}

TEST_F(SoundData, EmptyAndVanishedDataEndLoopingReads) {
  std::vector<uint8_t> out(4096, 0x55);
  for (bool inMemory : {true, false}) {
    auto empty = Load("empty", inMemory);
    ASSERT_TRUE(empty);
    TMemSpooler spooler(empty->GetData());
    // Looping over nothing could go round forever without filling the buffer. Read must return
    // false with count 0 and still overwrite the 0x55 bytes with zeros.
    TReadRequest r{4096, out.data(), 0, true};
    EXPECT_FALSE(spooler.Read(r));
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(out, std::vector<uint8_t>(4096, 0));
  }
  auto sound = Load("short300", true);
  TMemSpooler orphan(sound->GetData());
  // The spooler must not keep the sound alive. Once this handle is gone, its reads behave as on
  // empty data and its length is 0.
  sound.reset();
  TReadRequest r{4096, out.data(), 0, true};
  EXPECT_FALSE(orphan.Read(r));
  EXPECT_EQ(orphan.GetLength(), 0.0f);
}

// Damaged files: not Ogg at all, cut inside the headers, and garbage after a
// valid start. None may crash; the first two fail to load, the third may load
// and then its reads must end.
TEST_F(SoundData, CorruptFilesFailCleanly) {
  std::vector<uint8_t> good = ReadBytes("long2500");
  ASSERT_GT(good.size(), 12000u);
  std::vector<uint8_t> notOgg(2000, 0x41);
  std::vector<uint8_t> cutHeaders(good.begin(), good.begin() + 60);
  std::vector<uint8_t> garbled = good;
  // XOR with a nonzero value changes every byte it touches. The first half stays whole, headers
  // included, so the damage is met while decoding and not while opening: a file of 12000 bytes
  // would have 31 bytes changed between 6000 and 8999.
  for (size_t i = good.size() / 2; i < good.size() * 3 / 4; i += 97) garbled[i] ^= 0x5A;
  struct Case {
    const char* name;
    const std::vector<uint8_t>* bytes;
    int loads;  // 0 no, 1 yes, -1 either
  } cases[] = {
      {"bad/notogg.ogg", &notOgg, 0}, {"bad/cut.ogg", &cutHeaders, 0}, {"bad/garbled.ogg", &garbled, -1}};
  int loaded = 0;
  for (const Case& c : cases) {
    RegisterMemoryFile(c.name, c.bytes->data(), c.bytes->size());
    for (bool inMemory : {true, false}) {
      auto sound = TSound::Get({c.name, inMemory, 0});
      // The garbled file may load or not, so its -1 skips the comparison.
      if (c.loads >= 0) {
        EXPECT_EQ(int(bool(sound)), c.loads) << c.name << " inMemory " << inMemory;
      }
      if (!sound) continue;
      ++loaded;
      TMemSpooler spooler(sound->GetData());
      std::vector<uint8_t> out(8192);
      TReadRequest r{8192, out.data(), 0, true};
      // The result is ignored on purpose, so that reading goes on after a decoder error. The fixed
      // number of calls bounds the loop, and a single Read that never returned would hang the test
      // here.
      for (int i = 0; i < 100; ++i) spooler.Read(r);
      EXPECT_LE(r.count, 8192);
    }
    RegisterMemoryFile(c.name, nullptr, 0);
  }
  // Without this the test could pass with nothing read at all, since the garbled file is also
  // allowed to fail at loading.
  EXPECT_GT(loaded, 0) << "the garbled file should load and exercise decoder errors";
}

}  // namespace
