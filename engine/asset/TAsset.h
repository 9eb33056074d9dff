// TAsset: base of everything the engine loads once and shares (textures,
// sounds, compiled script code).
//
// Assets live in shared pointers and are found again by key through the
// TAssetManager while anything holds them. Before the display device is reset
// every live asset is told to Release its display resources, and to Restore
// them once the device is back.
#pragma once

#include <memory>

// Identity of an asset class: the address of the class's static ClassId.
using TClassId = const void*;

class TAsset : public std::enable_shared_from_this<TAsset> {
 public:
  virtual ~TAsset() = default;

  static TClassId ClassId() { return reinterpret_cast<TClassId>(&TAsset::ClassId); }

  virtual const char* GetClassName() const { return "TAsset"; }
  // True for the class's own id and the ids of all its bases.
  virtual bool IsKindOf(TClassId id) const { return id == ClassId(); }

  // Drops display resources; called before the display device is reset.
  virtual void Release() {}
  // Rebuilds display resources; called once the display device is back.
  virtual void Restore() {}

 protected:
  TAsset() = default;
  TAsset(const TAsset&) = delete;
  TAsset& operator=(const TAsset&) = delete;
};

using TAssetRef = std::shared_ptr<TAsset>;

// Casts an asset to a derived kind when it is one, else gives an empty pointer.
template <class T>
std::shared_ptr<T> AssetCast(const TAssetRef& asset) {
  if (asset && asset->IsKindOf(T::ClassId())) return std::static_pointer_cast<T>(asset);
  return nullptr;
}
