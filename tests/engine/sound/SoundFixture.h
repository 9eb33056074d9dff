// Shared set-up of the sound tests: sounds made by sndgen at build time, a
// manual engine clock, an asset manager, and a sound manager on the
// manual-clock audio device.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset/TAssetManager.h"
#include "engine/core/EngineTime.h"
#include "engine/sound/TSound.h"
#include "engine/sound/TSoundManager.h"
#include "engine/sound/TSoundStream.h"
#include "platform/audio/Audio.h"

inline TString SoundPath(const char* name) {
  return TString::Format("::testdata/sound/%s.ogg", name);
}

inline std::vector<uint8_t> ReadBytes(const char* name) {
  std::string path = std::string("testdata/sound/") + name + ".ogg";
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

class SoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    sNow = 1000;
    SetEngineTimeSource([] { return sNow.load(); });
    TAssetManager::SetCurrent(&mAssets);
  }

  void TearDown() override {
    mManager.reset();
    audio::OverrideDefaultDevice(nullptr);
    TAssetManager::SetCurrent(nullptr);
    SetEngineTimeSource(nullptr);
  }

  // A manager on a manual device (withDevice) or with no device at all.
  void StartManager(bool withDevice) {
    if (withDevice) {
      ASSERT_EQ(audio::SoundDevice::Create(audio::DeviceKind::Manual, &mDevice), audio::kOk);
      audio::OverrideDefaultDevice(mDevice);
    }
    mManager = std::make_unique<TSoundManager>();
    TSoundManager::SetCurrent(mManager.get());
    if (withDevice) {
      ASSERT_TRUE(mManager->InitDevice());
    }
  }

  // Moves engine time and the device together, then gives the streams a pass.
  void Advance(uint32_t ms) {
    sNow += ms;
    if (mDevice) mDevice->AdvanceMs(ms);
    mManager->ServiceStreams(true);
  }

  std::shared_ptr<TSound> Load(const char* name, bool inMemory, int32_t group = kSoundGroupEffects) {
    TSoundSpec spec;
    spec.name = SoundPath(name);
    spec.inMemory = inMemory;
    spec.group = group;
    return TSound::Get(spec);
  }

  static inline std::atomic<uint32_t> sNow{0};
  TAssetManager mAssets;
  std::shared_ptr<audio::SoundDevice> mDevice;
  std::unique_ptr<TSoundManager> mManager;
};
