// Removal of an unpack folder: links inside are removed, never followed; folders
// made read-only inside are opened up; and the choice of where to unpack.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "hostcontrol/UnpackFolder.h"

namespace {

namespace fs = std::filesystem;

class Deletion : public ::testing::Test {
 protected:
  void SetUp() override {
    mBase = fs::temp_directory_path() / ("vantorelctl-del-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mBase);
    fs::create_directories(mBase / "sentinel" / "inner");
    std::ofstream(mBase / "sentinel" / "keep.txt") << "keep";
    std::ofstream(mBase / "sentinel" / "inner" / "keep2.txt") << "keep";
    fs::permissions(mBase, fs::perms::owner_all, fs::perm_options::replace);
    std::string error;
    ASSERT_TRUE(mRoot.Open(mBase.string(), &error)) << error;
    ASSERT_TRUE(mFolder.Create(mRoot, &error)) << error;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(mBase, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(mBase, ec);
  }

  bool Write(const std::string& relative, const std::string& text) {
    std::string error;
    return mFolder.WriteFile(
        relative, [&](const vctl::UnpackFolder::Writer& write) { return write(text.data(), text.size()); },
        &error);
  }

  // Deletes `folder` with a plain user's rights (root may remove entries of any
  // folder, so the opening up would go unseen): run as nobody when the test is root.
  bool DeleteAsAUser(const fs::path& folder) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0) {
      EXPECT_EQ(chown(mBase.c_str(), kNobody, kNobody), 0);
      for (const auto& e : fs::recursive_directory_iterator(folder))
        EXPECT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0);
      EXPECT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    }
    const pid_t pid = fork();
    if (pid == 0) {
      if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
      std::string error;
      _exit(vctl::DeleteFolderTree(folder.string(), &error) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Deletes `folder` with a plain user's rights while the folder above it
  // refuses the removal; from `unblockAfterMs` on (never when negative) it
  // allows it. Answers whether the deletion succeeded, and `took` how long it
  // tried; a deletion still trying after 30 seconds is ended and fails.
  bool DeleteWhileBlocked(const fs::path& folder, int unblockAfterMs, std::chrono::milliseconds* took) {
    constexpr uid_t kNobody = 65534;
    const bool root = geteuid() == 0;
    if (root) {  // the folder is the user's; the folder above stays root's
      for (const auto& e : fs::recursive_directory_iterator(folder))
        EXPECT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0);
      EXPECT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    }
    EXPECT_EQ(chmod(mBase.c_str(), 0555), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      if (root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
      std::string error;
      _exit(vctl::DeleteFolderTree(folder.string(), &error) ? 0 : 1);
    }
    bool unblocked = unblockAfterMs < 0;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
      const auto waited = std::chrono::steady_clock::now() - start;
      if (!unblocked && waited >= std::chrono::milliseconds(unblockAfterMs)) {
        EXPECT_EQ(chmod(mBase.c_str(), root ? 0777 : 0755), 0);
        unblocked = true;
      }
      if (waited > std::chrono::seconds(30)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      usleep(2000);
    }
    *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  fs::path mBase;
  vctl::UnpackRoot mRoot;
  vctl::UnpackFolder mFolder;
};

TEST_F(Deletion, LinksInsideAreRemovedNotFollowed) {
  const fs::path folder = mFolder.Path();
  ASSERT_TRUE(Write("assets/x/file.txt", "x"));
  fs::create_directory_symlink(mBase / "sentinel", folder / "assets" / "to-sentinel");
  fs::create_symlink(mBase / "sentinel" / "keep.txt", folder / "to-file");
  fs::create_directory_symlink(mBase / "sentinel", folder / "assets" / "x" / "deeper");
  std::string error;
  EXPECT_TRUE(vctl::DeleteFolderTree(folder.string(), &error)) << error;
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  EXPECT_TRUE(fs::exists(mBase / "sentinel" / "keep.txt"));
  EXPECT_TRUE(fs::exists(mBase / "sentinel" / "inner" / "keep2.txt"));
}

TEST_F(Deletion, ReadOnlyFoldersAreOpenedUp) {
  const fs::path folder = mFolder.Path();
  ASSERT_TRUE(Write("assets/ro/deep/file.txt", "x"));
  ASSERT_TRUE(Write("assets/ro/file.txt", "y"));
  chmod((folder / "assets" / "ro" / "deep").c_str(), 0500);
  chmod((folder / "assets" / "ro").c_str(), 0500);
  chmod((folder / "assets").c_str(), 0000);
  EXPECT_TRUE(DeleteAsAUser(folder));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(mBase / "sentinel" / "keep.txt"));
}

TEST_F(Deletion, AFolderThatIsGoneIsDeleted) {
  std::string error;
  EXPECT_TRUE(vctl::DeleteFolderTree(mFolder.Path(), &error));
  EXPECT_TRUE(vctl::DeleteFolderTree(mFolder.Path(), &error));
  EXPECT_FALSE(vctl::DeleteFolderTree("relative/path", &error));
}

// A folder that cannot be removed yet (a game still leaving it) is tried
// again until two seconds have been spent waiting: removed once it can be,
// given up on after that.
TEST_F(Deletion, AFolderThatCannotGoYetIsTriedAgainForTwoSeconds) {
  const fs::path folder = mFolder.Path();
  ASSERT_TRUE(Write("assets/file.txt", "x"));
  std::chrono::milliseconds took{};
  EXPECT_TRUE(DeleteWhileBlocked(folder, 300, &took));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_GE(took.count(), 300);

  std::string error;
  ASSERT_TRUE(mFolder.Create(mRoot, &error)) << error;
  const fs::path second = mFolder.Path();
  EXPECT_FALSE(DeleteWhileBlocked(second, -1, &took));
  EXPECT_GE(took.count(), 2000);
  EXPECT_LT(took.count(), 30000);
  EXPECT_TRUE(fs::exists(second));
  EXPECT_TRUE(fs::is_empty(second));  // emptied, only its own entry stayed
}

TEST_F(Deletion, FilesAreNeverWrittenThroughALinkOrTwice) {
  const fs::path folder = mFolder.Path();
  fs::create_directory_symlink(mBase / "sentinel", folder / "assets");
  fs::create_symlink(mBase / "sentinel" / "keep.txt", folder / "vantorel");
  EXPECT_FALSE(Write("assets/evil.txt", "x"));
  EXPECT_FALSE(Write("vantorel", "x"));
  EXPECT_FALSE(fs::exists(mBase / "sentinel" / "evil.txt"));
  std::ifstream in(mBase / "sentinel" / "keep.txt");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
  ASSERT_TRUE(Write("other", "1"));
  EXPECT_FALSE(Write("other", "2"));
}

// The program is written by a child process; where no child can be had (here: a
// process limit of 0, for a plain user), it is written all the same.
TEST_F(Deletion, AProgramIsWrittenWhenNoChildCanBeHad) {
  constexpr uid_t kNobody = 65534;
  const fs::path folder = mFolder.Path();
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(3);
    std::string error;
    _exit(mFolder.WriteProgram("vantorel", "#!/bin/sh\nexit 0\n", &error) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(folder / "vantorel");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "#!/bin/sh\nexit 0\n");
}

TEST(UnpackRoot, FirstUsableOfRuntimeTempAndTmp) {
  const fs::path base = fs::temp_directory_path() / ("vantorelctl-root-" + std::to_string(getpid()));
  fs::create_directories(base / "run");
  chmod(base.c_str(), 0755);  // whatever the umask: folders nobody else may write
  chmod((base / "run").c_str(), 0700);
  const char* oldRun = getenv("XDG_RUNTIME_DIR");
  const char* oldTmp = getenv("TMPDIR");
  const std::string savedRun = oldRun ? oldRun : "", savedTmp = oldTmp ? oldTmp : "";
  setenv("XDG_RUNTIME_DIR", (base / "run").c_str(), 1);
  setenv("TMPDIR", "/nonexistent", 1);
  EXPECT_EQ(vctl::ChooseUnpackRoot(), (base / "run").string());
  setenv("XDG_RUNTIME_DIR", "relative", 1);
  EXPECT_EQ(vctl::ChooseUnpackRoot(), "/tmp");
  setenv("TMPDIR", base.c_str(), 1);
  EXPECT_EQ(vctl::ChooseUnpackRoot(), base.string());
  EXPECT_FALSE(vctl::IsUsableUnpackRoot((base / "missing").string()));
  oldRun ? setenv("XDG_RUNTIME_DIR", savedRun.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
  oldTmp ? setenv("TMPDIR", savedTmp.c_str(), 1) : unsetenv("TMPDIR");
  fs::remove_all(base);
}

// Who may rename entries of a folder: its owner, root, and (without the
// sticky bit) everyone who may write it.
TEST(UnpackRoot, OnlyFoldersNobodyElseCanRenameInKeepEntries) {
  constexpr uid_t kMe = 1000, kOther = 1001;
  const struct {
    uid_t owner;
    mode_t mode;
    bool keeps;
  } cases[] = {
      {kMe, 0700, true},     {kMe, 0755, true},      {0, 0755, true},       {0, 01777, true},
      {kMe, 01777, true},    {kMe, 0777, false},     {kMe, 0770, false},    {0, 0777, false},
      {kOther, 0700, false}, {kOther, 01777, false}, {kOther, 0755, false}, {0, 0775, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vctl::FolderKeepsEntriesOf(c.owner, c.mode, kMe), c.keeps)
        << c.owner << " " << std::oct << c.mode;
}

// A root where someone else could swap the unpack folder is passed over for
// the next one, whichever folder on its path lets them.
TEST(UnpackRoot, RootsOthersCanRenameInAreRefused) {
  const fs::path base = fs::temp_directory_path() / ("vantorelctl-roots-" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directories(base);
  const bool root = geteuid() == 0;
  const uid_t other = 65534;  // nobody
  const struct {
    const char* name;
    mode_t mode;
    bool otherOwner;
    bool usable;
  } cases[] = {
      {"private", 0700, false, true},      {"shared-sticky-mine", 01777, false, true},
      {"open", 0777, false, false},        {"group", 0770, false, false},
      {"open-other", 0777, true, false},   {"sticky-other", 01777, true, false},
      {"closed-other", 0755, true, false},
  };
  const char* oldTmp = getenv("TMPDIR");
  const std::string savedTmp = oldTmp ? oldTmp : "";
  unsetenv("XDG_RUNTIME_DIR");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.otherOwner && !root) continue;  // only root can hand a folder to another user
    const fs::path dir = base / c.name;
    fs::create_directory(dir);
    ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(chown(dir.c_str(), other, other), 0);
    }
    setenv("TMPDIR", dir.c_str(), 1);
    EXPECT_EQ(vctl::ChooseUnpackRoot(), c.usable ? dir.string() : std::string("/tmp"));
    // A private folder below one others may rename in is no better.
    fs::create_directory(dir / "below");
    chmod((dir / "below").c_str(), 0700);
    EXPECT_EQ(vctl::IsPrivateRootPath((dir / "below").string()), c.usable);
  }
  oldTmp ? setenv("TMPDIR", savedTmp.c_str(), 1) : unsetenv("TMPDIR");
  fs::remove_all(base);
  if (!root) GTEST_SKIP() << "folders of another user need root; their cases were not run";
}

// The root is checked through its resolved path and then used as it was checked:
// a link on the given path flipped to another folder after the check does not
// move the unpack folder, its start or its deletion there. A link to a folder
// others may rename in is refused outright.
TEST(UnpackRoot, ALinkFlippedAfterTheCheckChangesNothing) {
  const fs::path base = fs::temp_directory_path() / ("vantorelctl-flip-" + std::to_string(getpid()));
  fs::remove_all(base);
  for (const char* sub : {"checked", "theirs"}) fs::create_directories(base / sub);
  fs::permissions(base, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory_symlink(base / "checked", base / "link");
  vctl::UnpackRoot root;
  std::string error;
  ASSERT_TRUE(root.Open((base / "link").string(), &error)) << error;
  EXPECT_EQ(root.Path(), (base / "checked").string());

  fs::remove(base / "link");
  fs::create_directory_symlink(base / "theirs", base / "link");
  vctl::UnpackFolder folder;
  ASSERT_TRUE(folder.Create(root, &error)) << error;
  EXPECT_EQ(fs::path(folder.Path()).parent_path(), base / "checked");
  EXPECT_TRUE(fs::is_directory(folder.Path()));
  EXPECT_TRUE(fs::is_empty(base / "theirs"));
  EXPECT_TRUE(vctl::DeleteFolderTree(folder.Path(), &error)) << error;
  EXPECT_TRUE(fs::is_empty(base / "checked"));

  fs::permissions(base / "theirs", fs::perms::all, fs::perm_options::replace);
  EXPECT_FALSE(root.Open((base / "link").string(), &error));
  EXPECT_NE(error.find("lets other users rename"), std::string::npos) << error;
  fs::remove_all(base);
}

}  // namespace
