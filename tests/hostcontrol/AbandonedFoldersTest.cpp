// Folders left by controls that are gone: only this user's real folders of the
// unpack folders' form whose lock file nobody holds are removed, and links in
// them are not followed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "hostcontrol/AbandonedFolders.h"

namespace {

namespace fs = std::filesystem;

class AbandonedFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    mRoot = fs::temp_directory_path() / ("vantorelctl-sweep-" + std::to_string(getpid()));
    fs::remove_all(mRoot);
    fs::create_directories(mRoot / "outside");
    std::ofstream(mRoot / "outside" / "keep.txt") << "keep";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(mRoot, ec);
  }
  // A folder as a control leaves it: a file, and its lock file (unless
  // `withLock` is false), let go at once.
  fs::path Folder(const std::string& name, bool withLock = true) {
    const fs::path folder = mRoot / name;
    fs::create_directories(folder / "assets");
    std::ofstream(folder / "assets" / "a.txt") << "a";
    std::string error;
    if (withLock) {
      EXPECT_NE(vctl::OwnerLock::Take(folder.string(), &error), nullptr) << error;
    }
    return folder;
  }
  std::vector<std::string> Sweep() {
    std::vector<std::string> failures;
    auto removed = vctl::RemoveAbandonedFolders(mRoot.string(), &failures);
    EXPECT_TRUE(failures.empty());
    std::sort(removed.begin(), removed.end());
    return removed;
  }
  fs::path mRoot;
};

TEST_F(AbandonedFolders, OnlyUnlockedFoldersOfTheFormAreRemoved) {
  const fs::path gone = Folder("vantorelctl-AbC123");
  const fs::path gone2 = Folder("vantorelctl-zz9zz9");
  fs::create_directory_symlink(mRoot / "outside", gone2 / "assets" / "link");  // removed, not followed
  std::string error;
  const fs::path live = Folder("vantorelctl-Live01", false);
  const auto held = vctl::OwnerLock::Take(live.string(), &error);
  ASSERT_NE(held, nullptr) << error;
  const fs::path noLock = Folder("vantorelctl-NoLck1", false);
  const fs::path shortName = Folder("vantorelctl-abc");
  const fs::path otherName = Folder("other-AbC123");
  const fs::path dotted = Folder("vantorelctl-a.bc12");
  // A link of the form to a folder with a free lock: neither is touched.
  const fs::path target = Folder("target");
  fs::create_directory_symlink(target, mRoot / "vantorelctl-Link01");

  EXPECT_EQ(Sweep(), (std::vector<std::string>{gone.string(), gone2.string()}));
  for (const fs::path& kept :
       {live, noLock, shortName, otherName, dotted, target, mRoot / "vantorelctl-Link01"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
  EXPECT_TRUE(fs::exists(mRoot / "outside" / "keep.txt"));
  EXPECT_TRUE(fs::exists(target / vctl::kOwnerLockName));
}

// The lock belongs to the process that holds it: a folder is removed only once
// its control has ended, however it ended.
TEST_F(AbandonedFolders, AFolderIsRemovedOnceItsControlIsKilled) {
  const fs::path folder = Folder("vantorelctl-Kill01", false);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t control = fork();
  if (control == 0) {
    std::string error;
    auto lock = vctl::OwnerLock::Take(folder.string(), &error);
    if (write(ready[1], lock ? "1" : "0", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  EXPECT_TRUE(Sweep().empty());
  EXPECT_TRUE(fs::exists(folder));
  kill(control, SIGKILL);
  waitpid(control, nullptr, 0);
  EXPECT_EQ(Sweep(), (std::vector<std::string>{folder.string()}));
  EXPECT_FALSE(fs::exists(folder));
  close(ready[0]);
  close(ready[1]);
}

// Another user's folder of the form, with a free lock, stays (the test needs
// root to make one).
TEST_F(AbandonedFolders, AnotherUsersFolderStays) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  constexpr uid_t kNobody = 65534;
  const fs::path folder = Folder("vantorelctl-Other1");
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  EXPECT_TRUE(Sweep().empty());
  EXPECT_TRUE(fs::exists(folder / vctl::kOwnerLockName));
  // Its lock file another user's, in a folder of ours: it stays as well.
  ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
  ASSERT_EQ(chown((folder / vctl::kOwnerLockName).c_str(), kNobody, kNobody), 0);
  EXPECT_TRUE(Sweep().empty());
  EXPECT_TRUE(fs::exists(folder));
}

}  // namespace
