/*
 * Reaches assets through weak map entries, locking each one before use so that it cannot die
 * during the call.
 */
#include "engine/asset/TAssetManager.h"

TAssetManager::~TAssetManager() {
  mAssets.clear();
  // A manager already replaced as the current one leaves its successor registered.
  if (sCurrent == this) sCurrent = nullptr;
}

TAssetRef TAssetManager::Find(const TString& key) {
  return mAssets[key].lock();
}

void TAssetManager::Add(const TString& key, const TAssetRef& asset) {
  mAssets[key] = asset;
}

void TAssetManager::Remove(const TString& key) {
  mAssets.erase(key);
}

void TAssetManager::ReleaseAll() {
  for (auto it = mAssets.begin(); it != mAssets.end();) {
    // Hold the asset while it releases: its Release may drop other holders.
    if (TAssetRef asset = it->second.lock()) {
      asset->Release();
      ++it;
    } else {
      // erase gives the next entry, so only the live branch advances the iterator.
      it = mAssets.erase(it);
    }
  }
}

void TAssetManager::RestoreAll() {
  for (auto& entry : mAssets) {
    if (TAssetRef asset = entry.second.lock()) asset->Restore();
  }
}
