// Folders left by controls that are gone: only this user's real folders of the
// unpack folders' form whose lock file nobody holds are removed, and links in
// them are not followed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "hostcontrol/AbandonedFolders.h"
#include "hostcontrol/UnpackFolder.h"

namespace {

namespace fs = std::filesystem;

// What the lock-file hook runs, once, for the test under way (the sweep it runs
// may take a lock too).
std::function<void()> gWhileTakingLock;
void RunWhileTakingLock() {
  vctl::gOwnerLockMadeHook = nullptr;
  const std::function<void()> run = std::move(gWhileTakingLock);
  gWhileTakingLock = nullptr;
  if (run) run();
}

// Makes the folder look `seconds` old to the sweep.
void Age(const fs::path& folder, int seconds) {
  timespec then[2] = {};
  clock_gettime(CLOCK_REALTIME, &then[0]);
  then[0].tv_sec -= seconds;
  then[1] = then[0];
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), then, AT_SYMLINK_NOFOLLOW), 0);
}

class AbandonedFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    mRoot = fs::temp_directory_path() / ("vantorelctl-sweep-" + std::to_string(getpid()));
    fs::remove_all(mRoot);
    fs::create_directories(mRoot / "outside");
    fs::permissions(mRoot, fs::perms::owner_all, fs::perm_options::replace);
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
  std::vector<std::string> Sweep(std::vector<std::string>* failures = nullptr,
                                 const std::atomic<bool>& cancel = std::atomic<bool>(false)) {
    vctl::UnpackRoot root;
    std::string error;
    EXPECT_TRUE(root.Open(mRoot.string(), &error)) << error;
    std::vector<std::string> failed;
    auto removed = vctl::RemoveAbandonedFolders(root, cancel, &failed);
    if (failures) {
      *failures = failed;
    } else {
      EXPECT_TRUE(failed.empty()) << failed[0];
    }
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

// A second control's sweep that runs while a control takes its lock finds no
// lock file to take: the lock is held before the file has its name.
TEST_F(AbandonedFolders, ASweepWhileALockIsTakenLeavesTheFolder) {
  const fs::path folder = Folder("vantorelctl-Start1", false);
  std::vector<std::string> removedMeanwhile = {"not run"};
  gWhileTakingLock = [&] { removedMeanwhile = Sweep(); };
  vctl::gOwnerLockMadeHook = RunWhileTakingLock;
  std::string error;
  const auto lock = vctl::OwnerLock::Take(folder.string(), &error);
  vctl::gOwnerLockMadeHook = nullptr;
  gWhileTakingLock = nullptr;
  ASSERT_NE(lock, nullptr) << error;
  EXPECT_TRUE(removedMeanwhile.empty());
  ASSERT_TRUE(fs::exists(folder / "assets" / "a.txt"));
  EXPECT_TRUE(Sweep().empty());
  EXPECT_TRUE(fs::is_regular_file(folder / vctl::kOwnerLockName));
  // Only the lock file is left of the making: no second file of it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// A folder whose control died before it had a lock file goes once it is old; a
// young one may belong to a control that is starting and stays. A control that
// was so slow that a sweep took its folder meanwhile gets no lock on it.
TEST_F(AbandonedFolders, AFolderWithoutALockGoesOnceItIsOld) {
  const fs::path young = Folder("vantorelctl-Young1", false);
  const fs::path old = Folder("vantorelctl-Old001", false);
  Age(young, vctl::kLocklessGraceSeconds - 10);
  Age(old, vctl::kLocklessGraceSeconds + 1);
  EXPECT_EQ(Sweep(), (std::vector<std::string>{old.string()}));
  EXPECT_TRUE(fs::exists(young / "assets" / "a.txt"));

  const fs::path slow = Folder("vantorelctl-Slow01", false);
  std::vector<std::string> removedMeanwhile;
  gWhileTakingLock = [&] {
    Age(slow, vctl::kLocklessGraceSeconds + 1);
    removedMeanwhile = Sweep();
  };
  vctl::gOwnerLockMadeHook = RunWhileTakingLock;
  std::string error;
  const auto lock = vctl::OwnerLock::Take(slow.string(), &error);
  vctl::gOwnerLockMadeHook = nullptr;
  gWhileTakingLock = nullptr;
  EXPECT_EQ(removedMeanwhile, (std::vector<std::string>{slow.string()}));
  EXPECT_EQ(lock, nullptr);
  EXPECT_FALSE(fs::exists(slow));
}

TEST_F(AbandonedFolders, ACancelledSweepStops) {
  const fs::path a = Folder("vantorelctl-Cncl01");
  const fs::path b = Folder("vantorelctl-Cncl02");
  std::vector<std::string> failures;
  const std::atomic<bool> cancel{true};
  EXPECT_TRUE(Sweep(&failures, cancel).empty());
  EXPECT_TRUE(failures.empty());
  EXPECT_TRUE(fs::exists(a / vctl::kOwnerLockName));
  EXPECT_TRUE(fs::exists(b / vctl::kOwnerLockName));
}

// A folder bind-mounted inside an abandoned folder (the same file system, so the
// same device) is not entered: its files stay. The folder that holds the mount
// cannot go; the sweep says so at once, without trying again. Runs in a child with a mount namespace of its
// own.
TEST_F(AbandonedFolders, TheSweepStaysOnItsMount) {
  const fs::path folder = Folder("vantorelctl-Mount1");
  const fs::path mountPoint = folder / "assets" / "mounted";
  fs::create_directories(mountPoint);
  fs::create_directories(mRoot / "shared");
  std::ofstream(mRoot / "shared" / "precious.txt") << "precious";
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const auto say = [&](const std::string& text, int code) {
      if (write(report[1], text.data(), text.size()) < 0) _exit(3);
      _exit(code);
    };
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount((mRoot / "shared").c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
      say(std::string("cannot bind-mount a folder: ") + strerror(errno), 77);
    std::string text;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> failures;
    const std::vector<std::string> removed = Sweep(&failures);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    if (!removed.empty()) text += "removed " + removed[0] + "\n";
    if (failures.size() != 1 || failures[0].find(folder.string()) != 0) text += "no failure reported\n";
    if (ms >= 1000) text += "the sweep took " + std::to_string(ms) + " ms\n";
    if (!fs::exists(mRoot / "shared" / "precious.txt")) text += "the mounted folder was emptied\n";
    umount2(mountPoint.c_str(), MNT_DETACH);
    say(text, text.empty() ? 0 : 1);
  }
  close(report[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << text;
  EXPECT_EQ(WEXITSTATUS(status), 0) << text;
  EXPECT_TRUE(fs::exists(mRoot / "shared" / "precious.txt"));
}

}  // namespace
