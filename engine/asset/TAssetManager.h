// TAssetManager: the one registry of live assets, key -> weak reference.
//
// It never keeps an asset alive: an entry expires with the last holder, and
// the next release pass drops it. Main thread only.
#pragma once

#include <map>
#include <memory>

#include "engine/asset/TAsset.h"
#include "engine/core/TString.h"

class TAssetManager {
 public:
  TAssetManager() = default;
  virtual ~TAssetManager();
  TAssetManager(const TAssetManager&) = delete;
  TAssetManager& operator=(const TAssetManager&) = delete;

  // The engine's asset manager, or null while no engine exists.
  static TAssetManager* Get() { return sCurrent; }
  // Set by the platform object when it creates and deletes its manager.
  static void SetCurrent(TAssetManager* manager) { sCurrent = manager; }

  // The live asset under `key`, or empty. A miss leaves an empty entry behind
  // (the next ReleaseAll removes it).
  TAssetRef Find(const TString& key);
  // The entry under `key` now refers (weakly) to `asset`, replacing any other.
  void Add(const TString& key, const TAssetRef& asset);
  void Remove(const TString& key);

  // Visits entries in key order: expired entries are erased, live assets
  // get Release.
  void ReleaseAll();
  // Visits entries in key order: live assets get Restore.
  void RestoreAll();

  // Number of entries, expired ones included (for tests and diagnostics).
  size_t EntryCount() const { return mAssets.size(); }

 private:
  std::map<TString, std::weak_ptr<TAsset>> mAssets;
  static inline TAssetManager* sCurrent = nullptr;
};
