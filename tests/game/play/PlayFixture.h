// Shared set-up of the play tests: arcade mode, the full-size geometry, a fixed
// seed, a memory profile and a sound sink that records what it hears, plus
// small level images built in code.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/Package.h"
#include "game/play/GameState.h"
#include "game/play/LevelFile.h"
#include "game/play/PlayField.h"
#include "game/play/PlayRandom.h"

class RecordingSink : public SoundSink {
 public:
  void PlaySound(int effect) override { sounds.push_back(effect); }
  int Count(int effect) const {
    int n = 0;
    for (int s : sounds) n += s == effect;
    return n;
  }
  std::vector<int> sounds;
};

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gGameMode = 1;
    gCorvexEdition = false;
    gCheatsEnabled = false;
    gPlayState = GamePlayState{};
    SetFieldGeometry(0);
    SeedPlayRandom(7);
    profile = MemoryPlayProfile{};
    profile.mShowHint = false;
    SetPlayProfile(&profile);
    SetGameSoundSink(&sink);
    image = NewLevelImage();
  }
  void TearDown() override {
    SetPlayProfile(nullptr);
    SetGameSoundSink(nullptr);
  }

  // Records of the image under construction.
  void AddBall(float x, float y, float r, int motion = 0, int side = 0, int colour = 0) {
    LevelBallRecord& b = image->balls[image->header.ballCount++];
    b = LevelBallRecord{};
    b.x = x, b.y = y, b.radius = r, b.motion = motion, b.side = static_cast<uint8_t>(side), b.colour = colour;
  }
  void AddWall(std::initializer_list<float> xy, int motion = 0, float cx = 0, float cy = 0, int style = 0) {
    LevelWallRecord& w = image->walls[image->header.wallCount++];
    w = LevelWallRecord{};
    w.motion = motion, w.centreX = cx, w.centreY = cy, w.style = style;
    int n = 0;
    for (auto it = xy.begin(); it != xy.end(); it += 2, ++n) w.points[n][0] = it[0], w.points[n][1] = it[1];
    w.pointCount = n;
  }
  // An upright rectangle as a four-point strip.
  void AddBox(float x0, float y0, float x1, float y1, int motion = 0) {
    AddWall({x0, y0, x1, y0, x0, y1, x1, y1}, motion, (x0 + x1) / 2, (y0 + y1) / 2);
  }
  void AddHole(float x, float y, float r, int spin = 0) {
    image->holes[image->header.holeCount++] = LevelHoleRecord{x, y, r, spin};
  }
  void AddTeleport(float x, float y, float size) {
    image->teleports[image->header.teleportCount++] = LevelTeleportRecord{x, y, size, 0};
  }
  std::unique_ptr<PlayField> Build(int level = 0) { return std::make_unique<PlayField>(level, *image); }

  MemoryPlayProfile profile;
  RecordingSink sink;
  std::unique_ptr<LevelImage> image;
};

// Opens the build's asset package once, so "levels/%03d.aml" resolves.
inline bool OpenBuiltPackage() {
  static const bool opened = OpenPackage("::" VANTOREL_BINARY_DIR "/bin/assets/assets.znp");
  return opened;
}
