// Sounds: shared assets named by an Ogg Vorbis file. Each Play starts an
// independent instance (its own spooler and stream) and returns its handle.
//
// Main thread: Get, Play, StopInstance, StopAll, PauseAll and the destructor.
// Stopping and destroying take the sound manager's lock, so a sound's data is
// never stopped or freed while the streaming thread reads it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/asset/TAsset.h"
#include "engine/core/TString.h"
#include "engine/sound/TSoundData.h"

class TSoundInstance;

struct TSoundSpec {
  TString name;           // logical file name, optionally "?group=N"
  bool inMemory = false;  // read the whole file into memory
  int32_t group = 0;
};

// Groups the game uses.
constexpr int32_t kSoundGroupWindow = 0;
constexpr int32_t kSoundGroupEffects = 1000;
constexpr int32_t kSoundGroupMusic = 1001;

class TSound : public TAsset {
 public:
  ~TSound() override;

  static TClassId ClassId() { return reinterpret_cast<TClassId>(&TSound::ClassId); }
  const char* GetClassName() const override { return "TSound"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }

  // The sound for `spec`, shared with every holder of the same name, memory
  // mode and group; empty when the file is missing, not Ogg Vorbis or broken.
  static std::shared_ptr<TSound> Get(const TSoundSpec& spec);
  // The cache key of a spec after its options are applied.
  static TString MakeKey(const TString& name, bool inMemory, int32_t group);

  // Starts a new instance, once or looping. Empty without a sound manager.
  std::shared_ptr<TSoundInstance> Play(bool loop);
  bool StopInstance(const std::shared_ptr<TSoundInstance>& instance);
  // True when at least one instance was stopped.
  bool StopAll();
  // True when the sound has playing instances.
  bool PauseAll(bool pause);
  float GetLength() const;

  const std::shared_ptr<TSoundData>& GetData() const { return mData; }

 private:
  TSound();

  std::shared_ptr<TSoundData> mData;
};
