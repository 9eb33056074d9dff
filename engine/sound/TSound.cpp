/*
 * Finds or loads sounds through the asset cache and starts, pauses and stops their instances. Play
 * gives each instance its own spooler and stream over the shared sound data, and records the
 * instance in that data so that StopAll and PauseAll can reach it. The methods that touch streams
 * hold the sound manager's lock; StopAll calls StopInstance with it held, so the lock must be
 * re-entrant.
 */
#include "engine/sound/TSound.h"

#include <cstdlib>
#include <vector>

#include "engine/asset/TAssetManager.h"
#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "engine/sound/TSoundManager.h"
#include "engine/sound/TSoundStream.h"

namespace {

constexpr float kStreamSeconds = 2.0f;

}  // namespace

TSound::TSound() : mData(std::make_shared<TSoundData>()) {
  mData->mOwner = this;
}

TSound::~TSound() {
  TSoundLock lock(TSoundManager::Get());
  // The data may be held elsewhere for longer than this object lives, so its raw back pointer is
  // cleared first. The instances are stopped while mData is still set, because StopAll needs it.
  mData->mOwner = nullptr;
  StopAll();
  mData.reset();
}

TString TSound::MakeKey(const TString& name, bool inMemory, int32_t group) {
  return TString::Format("%s;%d;%d", name.CStr(), inMemory ? 1 : 0, group);
}

std::shared_ptr<TSound> TSound::Get(const TSoundSpec& spec) {
  if (spec.name.IsEmpty()) return nullptr;
  TString name = spec.name;
  int32_t group = spec.group;
  const int question = name.FindChar('?');
  if (question >= 0) {
    const int option = name.Find("group=", 0, static_cast<unsigned>(question));
    // "a.ogg?group=1001" has its question mark at 5 and the option at 6, so the number is read
    // from 12. It overrides spec.group, and the name becomes "a.ogg".
    if (option >= 0) group = std::atoi(name.CStr() + option + 6);
    name = name.Mid(0, question);
  }
  // The key is made after the options are applied, so a group given in the name and the same group
  // given in the spec share one sound.
  const TString key = MakeKey(name, spec.inMemory, group);
  TAssetManager* assets = TAssetManager::Get();
  if (assets) {
    if (auto cached = AssetCast<TSound>(assets->Find(key))) return cached;
  }
  std::shared_ptr<TSound> sound(new TSound());
  if (assets) assets->Add(key, sound);
  sound->mData->mName = name;
  sound->mData->mGroup = group;
  if (name.Find(".ogg", TString::kNoCase) < 0) return nullptr;
  TFile* file = FileOpen(name, kFileReadBinary);
  if (!file) {
    LogMessage("OGG file not found: %s", name.CStr());
    return nullptr;
  }
  if (!sound->mData->Open(file, !spec.inMemory)) return nullptr;
  return sound;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool loop) {
  if (!mData) {
    LogMessage("Play of uninitialized sound");
    return nullptr;
  }
  TSoundManager* manager = TSoundManager::Get();
  if (!manager) {
    LogMessage("No Sound Manager");
    return nullptr;
  }
  // Held until the return, so a streaming thread that takes the same lock cannot meet the stream
  // before its buffer and instance are set.
  TSoundLock lock(manager);
  auto stream =
      TSoundStream::Create(manager, std::make_unique<TMemSpooler>(mData), loop, mData->mGroup, mData);
  auto instance = std::make_shared<TSoundInstance>(stream.get());
  instance->mSound = std::static_pointer_cast<TSound>(shared_from_this());
  mData->mInstances.insert(instance);
  stream->CreateBuffer(mData->mRate, mData->mChannels, 16, kStreamSeconds);
  // The flag is true only for a one-shot sound shorter than the stream's buffer. The buffer must
  // exist by now, as its length is compared.
  stream->Play(!loop && stream->GetBufferLength() > GetLength());
  stream->SetInstance(instance);
  return instance;
}

bool TSound::StopInstance(const std::shared_ptr<TSoundInstance>& instance) {
  if (!instance) return false;
  TSoundLock lock(TSoundManager::Get());
  mData->mInstances.erase(instance);
  TSoundStream* stream = instance->mStream;
  // The stream is stopped only if it still reports to this sound's data; otherwise the instance is
  // just forgotten.
  if (stream && stream->GetNotify().lock().get() == mData.get()) stream->Stop(false);
  return true;
}

bool TSound::StopAll() {
  TSoundLock lock(TSoundManager::Get());
  if (!mData || mData->mInstances.empty()) return false;
  // Works on a copy, because StopInstance erases from the set and would invalidate an iterator
  // over it.
  std::vector<std::shared_ptr<TSoundInstance>> instances(mData->mInstances.begin(), mData->mInstances.end());
  for (const auto& instance : instances) StopInstance(instance);
  return true;
}

bool TSound::PauseAll(bool pause) {
  TSoundLock lock(TSoundManager::Get());
  if (!mData || mData->mInstances.empty()) return false;
  for (const auto& instance : mData->mInstances)
    if (instance->mStream) instance->mStream->Pause(pause);
  return true;
}

float TSound::GetLength() const {
  return mData ? static_cast<float>(mData->mLength) : 0.0f;
}
