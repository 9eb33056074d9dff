// The game widgets' world: the drawing tests' display, package and game tables
// (DrawTest), the colour table, and a sound manager on a silent hand-driven
// device so that sounds played outside the game's cap can be counted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/sound/TSound.h"
#include "engine/sound/TSoundManager.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/playdraw/DrawFixture.h"
#include "platform/audio/Audio.h"
#include "support/FilledTexture.h"

class WidgetDrawTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    ASSERT_EQ(audio::SoundDevice::Create(audio::DeviceKind::Manual, &device), audio::kOk);
    audio::OverrideDefaultDevice(device);
    sound = std::make_unique<TSoundManager>();
    TSoundManager::SetCurrent(sound.get());
    ASSERT_TRUE(sound->InitDevice());
    LoadResources();
    InitColorTable();
  }

  void TearDown() override {
    ReleaseGameResources();
    TSoundManager::SetCurrent(nullptr);
    sound.reset();
    audio::OverrideDefaultDevice(nullptr);
    DrawTest::TearDown();
  }

  // How many times the effect went through the game's capped player since the
  // last call.
  static int TakePlays(int effect) {
    const int n = static_cast<int>(gRes.soundPlayLists[effect].size());
    gRes.soundPlayLists[effect].clear();
    return n;
  }

  std::shared_ptr<audio::SoundDevice> device;
  std::unique_ptr<TSoundManager> sound;
};

// Pixels of a frame classed by their strongest channel.
enum class Ink { kNone, kRed, kGreen, kBlue };

inline Ink InkOf(uint32_t argb) {
  const int r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
  if (r > 128 && g < 80 && b < 80) return Ink::kRed;
  if (g > 128 && r < 80 && b < 80) return Ink::kGreen;
  if (b > 128 && r < 80 && g < 80) return Ink::kBlue;
  return Ink::kNone;
}

struct InkStats {
  int count = 0;
  double meanX = 0, meanY = 0;
};

inline InkStats Measure(const gfx::ArgbImage& image, Ink ink) {
  InkStats s;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (InkOf(image.At(x, y)) == ink) {
        ++s.count;
        s.meanX += x;
        s.meanY += y;
      }
  if (s.count) s.meanX /= s.count, s.meanY /= s.count;
  return s;
}
