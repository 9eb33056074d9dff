// Level files: our ten levels, hand-made bytes, empty and damaged files, and the
// readable source form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PlayFixture.h"
#include "engine/files/TFile.h"
#include "game/play/LevelFile.h"
#include "game/play/LevelText.h"

namespace {

// Writes the lowest byte first by shifting, so the test bytes come out little-endian whatever the
// host order. For example 2 becomes 02 00 00 00.
void PutU32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}
// Copies the bit pattern instead of converting the value, so the reader has to return exactly the
// same float. That is why the tests can compare fields with EXPECT_EQ and need no tolerance.
void PutF32(std::string* s, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(s, v);
}

std::unique_ptr<LevelImage> FromBytes(const std::string& bytes) {
  return ReadLevelBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// One ball, one three-point wall, no hole, one teleport, written byte by byte.
std::string HandMadeLevel() {
  // The header is seven words, 28 bytes: the version 2, the four counts in the order balls, walls,
  // holes, teleports, then two zero words. The records follow in that same order with nothing
  // between them, so changing a count or a record size moves everything behind it.
  std::string s;
  PutU32(&s, 2);
  for (uint32_t w : {1u, 1u, 0u, 1u, 0u, 0u}) PutU32(&s, w);
  // In the file the colour stands before the radius, while the source form gives the radius first.
  PutF32(&s, 0.25f), PutF32(&s, 0.5f), PutU32(&s, 3), PutF32(&s, 0.02f), PutU32(&s, 4);
  s += std::string("\x01\xAA\xBB\xCC", 4);  // side, then padding that must not matter
  PutF32(&s, 9), PutF32(&s, 9);             // anchor, never read
  // Motion, centre, style and point count take 20 bytes. With the 8 anchor bytes before them and
  // room for 32 points of 8 bytes behind them, a wall is 8 + 20 + 256 = 284 bytes, however many
  // points it uses.
  PutU32(&s, 5), PutF32(&s, 0.5f), PutF32(&s, 0.4f), PutU32(&s, 7), PutU32(&s, 3);
  const float pts[6] = {0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.2f};
  for (float p : pts) PutF32(&s, p);
  // Three of the 32 point slots are in use, so 29 are left. They are filled with nonzero bytes so
  // that a reader that ignored the point count would meet conspicuous values instead of harmless
  // zeros.
  s += std::string(29 * 8, '\x7F');  // unused point pairs
  PutF32(&s, 0.7f), PutF32(&s, 0.3f), PutF32(&s, 0.04f), PutU32(&s, 0);
  return s;
}

}  // namespace

TEST(LevelFile, HandMadeBytesReadFieldByField) {
  const std::string bytes = HandMadeLevel();
  ASSERT_EQ(bytes.size(), 28u + 24 + 284 + 16);
  const auto image = FromBytes(bytes);
  const LevelHeader& h = image->header;
  EXPECT_EQ(h.ballCount, 1);
  EXPECT_EQ(h.wallCount, 1);
  EXPECT_EQ(h.holeCount, 0);
  EXPECT_EQ(h.teleportCount, 1);
  EXPECT_EQ(image->balls[0].x, 0.25f);
  EXPECT_EQ(image->balls[0].colour, 3);
  EXPECT_EQ(image->balls[0].motion, 4);
  EXPECT_EQ(image->balls[0].side, 1);
  EXPECT_EQ(image->walls[0].motion, 5);
  EXPECT_EQ(image->walls[0].centreY, 0.4f);
  EXPECT_EQ(image->walls[0].style, 7);
  EXPECT_EQ(image->walls[0].pointCount, 3);
  EXPECT_EQ(image->walls[0].points[2][1], 0.2f);
  EXPECT_EQ(image->teleports[0].size, 0.04f);

  // The source form of the same level compiles to the same records.
  std::string error;
  // The source needs a second teleport because the compiler refuses an odd number of them, while
  // the hand-made bytes hold just one. The two files therefore differ in header and length, and
  // only the matching ball and wall ranges can be compared.
  const auto compiled = CompileLevelText(
      "kind normal\n"
      "ball 0.25 0.5 0.02 colour 3 motion 4\n"
      "wall style 7 motion 5 centre 0.5 0.4 points 0.1 0.1 0.2 0.1 0.1 0.2\n"
      "teleport 0.7 0.3 0.04\nteleport 0.9 0.6 0.04\n",
      &error);
  ASSERT_TRUE(compiled) << error;
  const std::string written = WriteLevelImage(*compiled);
  // Offset 28 + 24 + 8 = 60 skips the header, the ball and the wall's anchor. The 44 bytes
  // compared are the five wall fields and the three used points; the range must stop there, since
  // the hand-made filler follows.
  EXPECT_EQ(written.substr(28 + 24 + 8, 20 + 6 * 4), bytes.substr(28 + 24 + 8, 20 + 6 * 4));  // wall, no anchor
  EXPECT_EQ(written.substr(28, 20), bytes.substr(28, 20));                             // ball without side byte
}

TEST(LevelFile, OurTenLevelsHaveExactSizesAndWriteBackUnchanged) {
  ASSERT_TRUE(OpenBuiltPackage());
  for (int level = 0; level <= 9; ++level) {
    SCOPED_TRACE(level);
    std::string bytes;
    // Reads the raw bytes next to the parsed image, so the size formula and the writer are checked
    // against the packaged file itself and not against another result of the reader.
    ASSERT_TRUE(FileReadAll(LevelFileName(level), kFileReadBinary, &bytes, 1 << 20));
    const auto image = ReadLevelFile(LevelFileName(level));
    const LevelHeader& h = image->header;
    EXPECT_EQ(bytes.size(), LevelFileSize(h));
    EXPECT_EQ(WriteLevelImage(*image), bytes);
    EXPECT_EQ(h.kind, level == 9 ? 1 : 0);
    EXPECT_EQ(h.reserved, level == 9 ? 2 : 0);
    EXPECT_EQ(h.holeCount > 0, level == 2 || level == 3 || level == 7 || level == 8);
    EXPECT_EQ(ValidateLevelImage(*image), "");
    if (level == 0) {
      EXPECT_EQ(h.ballCount, 24);
    }
    if (level == 9) {
      EXPECT_EQ(h.ballCount, 16);
      EXPECT_EQ(h.wallCount + h.holeCount + h.teleportCount, 0);
      for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(image->balls[i].radius, 0.0311f);
        EXPECT_NEAR(image->balls[i].y, image->balls[i].side ? 0.933f : 0.066f, 0.002f);
      }
    }
  }
}

// A level that cannot be read comes back as an image with zero counts, not as a null pointer; the
// tests dereference the result without checking it.
TEST(LevelFile, EmptyAndDamagedFilesLoadAsEmptyLevels) {
  const std::string good = HandMadeLevel();
  std::string version1 = good;
  version1[0] = 1;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"zero length", ""}, {"version 1", version1}, {"three bytes", good.substr(0, 3)}};
  for (const Case& c : cases) EXPECT_EQ(FromBytes(c.bytes)->header.ballCount, 0) << c.what;
  EXPECT_EQ(ReadLevelFile("levels/nosuch.aml")->header.wallCount, 0);

  // Words 0 to 3 are the four counts, starting at byte 4 behind the version. 256 is one past the
  // largest accepted count and -1 is negative. One bad count must clear the whole header: if a -1
  // were merely kept, the other counts would still leave a sum of 1 or 2, so it cannot cancel out
  // to zero.
  for (int word = 0; word < 4; ++word) {
    for (int32_t bad : {256, -1}) {
      std::string bytes = good;
      std::memcpy(&bytes[4 + 4 * word], &bad, 4);
      const auto image = FromBytes(bytes);
      const LevelHeader& h = image->header;
      EXPECT_EQ(h.ballCount + h.wallCount + h.holeCount + h.teleportCount + h.kind, 0) << word << " " << bad;
    }
  }
  // 255 is accepted; the records the file lacks read as zeros.
  std::string bytes = good;
  // Record 254 would start at byte 28 + 254 * 24 = 6124, far behind the end of this 352-byte file,
  // so its radius can only be the zero fill.
  const int32_t most = 255;
  std::memcpy(&bytes[4], &most, 4);
  const auto image = FromBytes(bytes);
  EXPECT_EQ(image->header.ballCount, 255);
  EXPECT_EQ(image->balls[254].radius, 0.0f);
}

TEST(LevelFile, TruncatedFileThroughTheFileLayerReadsZeros) {
  // The 12 bytes kept of the ball are x, y and colour. The cut falls right before the radius, so y
  // must survive while the radius reads as zero.
  const std::string bytes = HandMadeLevel().substr(0, 28 + 12);  // half a ball record
  RegisterMemoryFile("levels/cut.aml", bytes.data(), bytes.size());
  const auto image = ReadLevelFile("levels/cut.aml");
  RegisterMemoryFile("levels/cut.aml", nullptr, 0);
  EXPECT_EQ(image->header.ballCount, 1);
  EXPECT_EQ(image->balls[0].y, 0.5f);
  EXPECT_EQ(image->balls[0].radius, 0.0f);
  EXPECT_EQ(image->walls[0].pointCount, 0);
}

// Each message starts with the source line, counting blank lines too, or with 0 when the fault
// belongs to the level as a whole, such as a missing kind or an unpaired teleport. Balls, walls
// and holes are numbered from 1 in the messages.
TEST(LevelText, BadSourcesAreRefusedWithTheirLine) {
  struct Case {
    const char* source;
    const char* expected;  // start of the message
  } cases[] = {
      {"ball 0.5 0.5 0.02\n", "0: no 'kind'"},
      {"kind normal\n\nball 0.5 0.5\n", "3: missing radius"},
      {"kind normal\nball 0.5 0.5 0.02 colour 8\n", "2: ball 1 needs a colour"},
      {"kind normal\nball 0.5 0.5 0\n", "2: ball 1 needs a radius"},
      {"kind normal\nball 0.5 nan 0.02\n", "2: bad y"},
      {"kind normal\nball 0.5 0.5 0.02\nwall style 10 points 0.1 0.1 0.2 0.1 0.1 0.2\n", "3: wall 1 needs a style"},
      {"kind normal\nball 0.5 0.5 0.02\nwall points 0.1 0.1 0.2 0.1\n", "3: wall 1 needs 3 to 32"},
      {"kind normal\nball 0.5 0.5 0.02\nball 0.52 0.5 0.02\n", "3: ball 2 overlaps ball 1"},
      {"kind normal\nball 0.5 0.92 0.02\n", "2: ball 1 reaches into the marble row"},
      {"kind normal\nball 0.5 0.5 0.02\nteleport 0.2 0.2 0.03\n", "0: teleports come in pairs"},
      {"kind normal\nball 0.15 0.15 0.02\nwall points 0.1 0.1 0.2 0.1 0.1 0.2\n", "2: ball 1 overlaps wall 1"},
      {"kind normal\nball 0.5 0.5 0.02\nhole 0.55 0.5 0.07\n", "3: hole 1 overlaps ball 1"},
      {"kind normal\nball 0.5 0.5 0.02 spin 3\n", "2: unknown ball field"},
      {"kind sideways\n", "1: kind is normal or challenge"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(CompileLevelText(c.source, &error)) << c.source;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test; the rest of the message may change freely.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.source << " -> " << error;
  }
}

// The dump has to print floats with enough digits to give the same bits again, and each of our
// levels has to pass the compiler's own checks. Both sides go through the writer, so a field the
// text form dropped would show up as a byte difference.
TEST(LevelText, DumpCompilesBackToTheSameBytes) {
  ASSERT_TRUE(OpenBuiltPackage());
  for (int level = 0; level <= 9; ++level) {
    const auto image = ReadLevelFile(LevelFileName(level));
    std::string error;
    const auto again = CompileLevelText(DumpLevelImage(*image), &error);
    ASSERT_TRUE(again) << level << ": " << error;
    EXPECT_EQ(WriteLevelImage(*again), WriteLevelImage(*image)) << level;
  }
}
