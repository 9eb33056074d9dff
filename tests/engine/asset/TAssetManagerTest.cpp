/*
 * Checks that the asset manager finds assets by string key without keeping them alive, and that
 * its release and restore passes reach the live ones. A probe asset logs each pass call to a
 * shared list, which the tests compare with the expected order. Tests own the assets through
 * shared pointers, so dropping the last pointer expires an entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/asset/TAssetManager.h"

namespace {

// Shared by the tests in this process and not reset between them, so a test clears it just before
// the pass it measures.
std::vector<std::string> gCalls;

class TProbeAsset : public TAsset {
 public:
  explicit TProbeAsset(std::string name) : mName(std::move(name)) {}
  // The function's own address serves as the id, distinct per class without a central list of
  // numbers.
  static TClassId ClassId() { return reinterpret_cast<TClassId>(&TProbeAsset::ClassId); }
  const char* GetClassName() const override { return "TProbeAsset"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
  void Release() override { gCalls.push_back("release " + mName); }
  void Restore() override { gCalls.push_back("restore " + mName); }

 private:
  std::string mName;
};

TEST(AssetManager, FindsOnlyWhileHeldAndReleasePassDropsExpiredEntries) {
  TAssetManager manager;
  auto asset = std::make_shared<TProbeAsset>("a");
  manager.Add("a", asset);
  EXPECT_EQ(manager.Find("a"), asset);
  EXPECT_EQ(manager.Find("missing"), nullptr);
  EXPECT_EQ(manager.EntryCount(), 2u);  // a miss leaves an empty entry

  asset.reset();
  EXPECT_EQ(manager.Find("a"), nullptr);
  gCalls.clear();
  manager.ReleaseAll();
  // Both the expired "a" and the empty "missing" entry go, taking the count from 2 to 0.
  EXPECT_EQ(manager.EntryCount(), 0u);
  EXPECT_TRUE(gCalls.empty());
}

TEST(AssetManager, AddReplacesButEarlierAssetLivesWhileHeld) {
  TAssetManager manager;
  auto first = std::make_shared<TProbeAsset>("first");
  auto second = std::make_shared<TProbeAsset>("second");
  manager.Add("k", first);
  manager.Add("k", second);
  EXPECT_EQ(manager.Find("k"), second);
  // The count of 1 is the test's own pointer: the manager holds no share.
  EXPECT_EQ(first.use_count(), 1);
  manager.Remove("k");
  EXPECT_EQ(manager.Find("k"), nullptr);
}

TEST(AssetManager, PassesVisitEachLiveAssetOnceInKeyOrder) {
  TAssetManager manager;
  auto b = std::make_shared<TProbeAsset>("b");
  auto a = std::make_shared<TProbeAsset>("a");
  auto gone = std::make_shared<TProbeAsset>("gone");
  // Added out of key order, so the expected a, b cannot come from insertion order.
  manager.Add("b", b);
  manager.Add("a", a);
  manager.Add("c", gone);
  gone.reset();
  gCalls.clear();
  manager.ReleaseAll();
  manager.RestoreAll();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"release a", "release b", "restore a", "restore b"}));
}

TEST(AssetManager, KindChecksFollowClassIds) {
  TAssetRef asset = std::make_shared<TProbeAsset>("x");
  EXPECT_TRUE(asset->IsKindOf(TAsset::ClassId()));
  EXPECT_TRUE(asset->IsKindOf(TProbeAsset::ClassId()));
  EXPECT_NE(AssetCast<TProbeAsset>(asset), nullptr);
  TAssetRef plain = std::shared_ptr<TAsset>(new TProbeAsset("y"));
  EXPECT_STREQ(plain->GetClassName(), "TProbeAsset");
  EXPECT_EQ(asset->shared_from_this(), asset);
}

TEST(AssetManager, GetReturnsTheCurrentManagerUntilItIsDeleted) {
  EXPECT_EQ(TAssetManager::Get(), nullptr);
  {
    TAssetManager manager;
    TAssetManager::SetCurrent(&manager);
    EXPECT_EQ(TAssetManager::Get(), &manager);
  }
  // The manager's end must clear the current pointer, or Get would return a dangling one.
  EXPECT_EQ(TAssetManager::Get(), nullptr);
}

}  // namespace
