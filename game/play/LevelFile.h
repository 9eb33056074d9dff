// Level files: one little-endian binary file per level, "levels/%03d.aml".
//
//   u32 version (2), six i32 header words (ball, wall, hole and teleport counts,
//   level kind, reserved), then the records of each kind in that order, packed.
//   The size is exactly 28 + 24 B + 284 W + 16 H + 16 T bytes.
//
// A level file is outside input. The reader only copies records; it never uses
// a record's value as an index or divisor. Whoever builds objects from them
// (the play field) checks each value.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/TString.h"

static_assert(std::endian::native == std::endian::little, "level records are read in place");

inline constexpr uint32_t kLevelVersion = 2;
inline constexpr int kLevelMaxRecords = 255;
inline constexpr int kLevelMaxWallPoints = 32;
inline constexpr int kLevelKindChallenge = 1;
// The ranges levelc accepts; the play field leaves out a record beyond them.
// Positions and wall points lie on the board, 0 to 1.
inline constexpr float kLevelMinBallRadius = 0.01f, kLevelMaxBallRadius = 0.05f;
inline constexpr float kLevelMaxHoleRadius = 0.2f;    // above 0
inline constexpr float kLevelMaxTeleportSize = 0.1f;  // above 0

struct LevelBallRecord {
  float x, y;
  int32_t colour;  // ball texture 0-7 (normal levels)
  float radius;
  int32_t motion;  // 0-6 (normal levels)
  uint8_t side;    // challenge levels: 1 the player's, 0 the opponent's
  uint8_t padding[3];
};

struct LevelWallRecord {
  float anchorX, anchorY;  // an editor's value; never read by the play
  int32_t motion;
  float centreX, centreY;
  int32_t style;       // wall texture 0-9
  int32_t pointCount;  // 3-32
  float points[kLevelMaxWallPoints][2];
};

struct LevelHoleRecord {
  float x, y, radius;
  int32_t spin;  // 1: the swirl turns with growing angle
};

struct LevelTeleportRecord {
  float x, y, size;
  int32_t reserved;
};

static_assert(sizeof(LevelBallRecord) == 24);
static_assert(sizeof(LevelWallRecord) == 284);
static_assert(sizeof(LevelHoleRecord) == 16);
static_assert(sizeof(LevelTeleportRecord) == 16);

struct LevelHeader {
  int32_t ballCount = 0, wallCount = 0, holeCount = 0, teleportCount = 0;
  int32_t kind = 0;
  int32_t reserved = 0;
};
static_assert(sizeof(LevelHeader) == 24);

// Room for 255 records of each kind, then the header; the counts say how many
// leading slots are valid. About 85 KB: always allocate it, never put it on the stack.
struct LevelImage {
  LevelBallRecord balls[kLevelMaxRecords];
  LevelWallRecord walls[kLevelMaxRecords];
  LevelHoleRecord holes[kLevelMaxRecords];
  LevelTeleportRecord teleports[kLevelMaxRecords];
  LevelHeader header;
};

// A zero-filled image on the heap.
std::unique_ptr<LevelImage> NewLevelImage();

// The size a file with these counts has.
size_t LevelFileSize(const LevelHeader& header);

class TFile;

// Reads a level by logical name. A missing, short or other-version file, and one
// whose counts are negative or above 255, gives an empty image (all counts 0).
// Never null.
std::unique_ptr<LevelImage> ReadLevelFile(const TString& name);

// Reads the header and the four blocks from an open file into `image`, after
// the version word. Bytes missing at the end of the file read as zeros. False
// (and an all-zero header) when a count is out of range.
bool ReadLevelBody(TFile* file, LevelImage* image);

// The same from bytes in memory (the whole file, version word included).
std::unique_ptr<LevelImage> ReadLevelBytes(const uint8_t* data, size_t size);

// The file form of an image: version 2, the header, the valid records.
std::string WriteLevelImage(const LevelImage& image);

// "levels/%03d.aml"
TString LevelFileName(int level);
