/*
 * Converts levels between their packed file form and a fixed-size image in memory. Both readers
 * check the version word and then share ReadBody, which differs only in the callback that supplies
 * the bytes. The header is checked before any record is copied, because its counts decide how much
 * goes into the fixed arrays. Writing applies the same check and emits the same order, so a
 * written image can be read back.
 */
#include "game/play/LevelFile.h"

#include <algorithm>
#include <cstring>

#include "engine/files/TFile.h"

namespace {

// Indexed by record kind: 0 ball, 1 wall, 2 hole, 3 teleport. Block and Count use the same
// numbering, which is also the order of the blocks in the file, so all three must change together.
constexpr int kRecordSizes[4] = {sizeof(LevelBallRecord), sizeof(LevelWallRecord), sizeof(LevelHoleRecord),
                                 sizeof(LevelTeleportRecord)};

// The upper limit is the capacity of each array in LevelImage; a larger count would make the block
// reads run past its end.
bool CountsValid(const LevelHeader& h) {
  for (int count : {h.ballCount, h.wallCount, h.holeCount, h.teleportCount})
    if (count < 0 || count > kLevelMaxRecords) return false;
  return true;
}

void* Block(LevelImage* image, int kind) {
  switch (kind) {
    case 0: return image->balls;
    case 1: return image->walls;
    case 2: return image->holes;
    default: return image->teleports;
  }
}

int Count(const LevelHeader& h, int kind) {
  const int counts[4] = {h.ballCount, h.wallCount, h.holeCount, h.teleportCount};
  return counts[kind];
}

// Reads the body through `read(buffer, count)` -> bytes read. Whatever the source
// cannot supply stays zero.
template <typename Read>
bool ReadBody(Read read, LevelImage* image) {
  // Cleared first and filled in only after the counts pass, so a failed read leaves an image that
  // claims no records. Records already in a reused image are not cleared.
  image->header = LevelHeader{};
  LevelHeader header;
  if (read(&header, static_cast<int>(sizeof header)) < 0) return false;
  if (!CountsValid(header)) return false;
  image->header = header;
  for (int kind = 0; kind < 4; ++kind) {
    const int count = Count(header, kind);
    if (count <= 0) continue;
    // The result is ignored on purpose: the callbacks zero the buffer before reading, so a block
    // cut short still has defined contents.
    read(Block(image, kind), count * kRecordSizes[kind]);
  }
  return true;
}

}  // namespace

std::unique_ptr<LevelImage> NewLevelImage() {
  // Value-initialised: every record and padding byte starts at zero.
  return std::make_unique<LevelImage>();
}

size_t LevelFileSize(const LevelHeader& h) {
  // 28 is the version word plus the 24-byte header. Two balls and one wall make 28 + 48 + 284 =
  // 360 bytes. Counts must not be negative, as the cast would turn them into huge sizes.
  return 28 + 24 * static_cast<size_t>(h.ballCount) + 284 * static_cast<size_t>(h.wallCount) +
         16 * static_cast<size_t>(h.holeCount) + 16 * static_cast<size_t>(h.teleportCount);
}

bool ReadLevelBody(TFile* file, LevelImage* image) {
  return ReadBody(
      [file](void* buffer, int count) {
        std::memset(buffer, 0, static_cast<size_t>(count));
        return FileRead(file, buffer, count);
      },
      image);
}

std::unique_ptr<LevelImage> ReadLevelFile(const TString& name) {
  auto image = NewLevelImage();
  TFile* file = FileOpen(name, kFileReadBinary);
  if (!file) return image;
  uint32_t version = 0;
  // A file too short for the version word fails the first test. The body's result needs no check,
  // since a rejected header leaves the counts at zero.
  if (FileRead(file, &version, 4) == 4 && version == kLevelVersion) ReadLevelBody(file, image.get());
  FileClose(file);
  return image;
}

std::unique_ptr<LevelImage> ReadLevelBytes(const uint8_t* data, size_t size) {
  auto image = NewLevelImage();
  uint32_t version = 0;
  if (size < 4) return image;
  std::memcpy(&version, data, 4);
  if (version != kLevelVersion) return image;
  size_t at = 4;
  ReadBody(
      [&](void* buffer, int count) {
        std::memset(buffer, 0, static_cast<size_t>(count));
        // Since n never exceeds what is left, `at` cannot pass `size` and the subtraction cannot
        // wrap. With 10 bytes left and 24 wanted, 10 are copied and 14 stay zero.
        const size_t n = std::min(static_cast<size_t>(count), size - at);
        if (n) std::memcpy(buffer, data + at, n);
        at += n;
        return static_cast<int>(n);
      },
      image.get());
  return image;
}

std::string WriteLevelImage(const LevelImage& image) {
  std::string out;
  const LevelHeader& h = image.header;
  // Counts out of range give an empty string, which callers can tell from a level without records:
  // that one still has 28 bytes.
  if (!CountsValid(h)) return out;
  out.reserve(LevelFileSize(h));
  const uint32_t version = kLevelVersion;
  out.append(reinterpret_cast<const char*>(&version), 4);
  out.append(reinterpret_cast<const char*>(&h), sizeof h);
  // Only the leading valid records are written, not the whole array.
  out.append(reinterpret_cast<const char*>(image.balls), sizeof(LevelBallRecord) * h.ballCount);
  out.append(reinterpret_cast<const char*>(image.walls), sizeof(LevelWallRecord) * h.wallCount);
  out.append(reinterpret_cast<const char*>(image.holes), sizeof(LevelHoleRecord) * h.holeCount);
  out.append(reinterpret_cast<const char*>(image.teleports), sizeof(LevelTeleportRecord) * h.teleportCount);
  return out;
}

// Level 7 gives "levels/007.aml"; numbers above 999 simply get longer.
TString LevelFileName(int level) { return TString::Format("levels/%03d.aml", level); }
