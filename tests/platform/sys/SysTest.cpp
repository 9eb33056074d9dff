/*
 * Checks the system layer against the real machine: folders, the single-instance lock, ids, links,
 * child processes, libraries and program facts. Tests that depend on the user's folders first
 * build a ScopedHome, which redirects HOME and the XDG variables, then make the folders they need
 * and compare results with paths below its root. The environment and the current folder belong to
 * the whole process, so such a test sets them itself before calling the layer. Cases that need
 * root or particular hardware skip where these are absent.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/sys/Sys.h"

namespace {

// Points the XDG variables into a private temporary folder for one test.
class ScopedHome {
 public:
  // The data, run and config folders are only named here, not made, so a test can also see how the
  // layer acts while they are absent.
  ScopedHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantorel-sys-XXXXXX").string();
    // mkdtemp writes the final name over the six X characters, so it needs the string's own
    // writable buffer.
    mRoot = mkdtemp(tmpl.data());
    setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (mRoot + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (mRoot + "/config").c_str(), 1);
    unsetenv("XDG_DESKTOP_DIR");
    setenv("HOME", mRoot.c_str(), 1);
  }
  ~ScopedHome() { std::system(("rm -rf '" + mRoot + "'").c_str()); }
  const std::string& Root() const { return mRoot; }

 private:
  std::string mRoot;
};

// The shared folder is taken only where the game's folder was set up; it is
// never made (a first user would make it private to himself).
TEST(SysFolders, SharedGameFolderIsUsedOnlyWhenSetUp) {
  ScopedHome home;
  // Only the second root ends in a slash; the expected result below still has a single slash at
  // the join.
  const std::string first = home.Root() + "/games1", second = home.Root() + "/games2/";
  ASSERT_TRUE(sys::MakeFolders(first));
  ASSERT_TRUE(sys::MakeFolders(second));
  EXPECT_EQ(sys::SharedGameFolder("Maker/Game", {first, second}), "");
  struct stat st {};
  EXPECT_NE(stat((first + "/Maker").c_str(), &st), 0) << "nothing is made";
  ASSERT_TRUE(sys::MakeFolders(home.Root() + "/games2/Maker/Game"));
  EXPECT_EQ(sys::SharedGameFolder("Maker/Game", {first, second}), home.Root() + "/games2/Maker/Game");
  // A plain file also passes a bare existence check, so this case needs the entry to be a
  // directory.
  std::ofstream(first + "/Maker") << "a file, not a folder";
  EXPECT_EQ(sys::SharedGameFolder("Maker", {first}), "");
}

TEST(SysFolders, XdgRootsAndFallbacks) {
  ScopedHome home;
  EXPECT_EQ(sys::UserDataRoot(), home.Root() + "/data");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(sys::UserDataRoot(), home.Root() + "/.local/share");
  // The XDG rules have relative paths ignored, so the result is the same as with the variable
  // unset.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(sys::UserDataRoot(), home.Root() + "/.local/share");

  EXPECT_EQ(sys::DesktopFolder(), home.Root() + "/Desktop");
  ASSERT_TRUE(sys::MakeFolders(home.Root() + "/config"));
  std::ofstream(home.Root() + "/config/user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  EXPECT_EQ(sys::DesktopFolder(), home.Root() + "/Schreibtisch");
}

TEST(SysFolders, MakeFoldersAndFullPath) {
  ScopedHome home;
  const std::string deep = home.Root() + "/a/b/c";
  EXPECT_TRUE(sys::MakeFolders(deep));
  struct stat st {};
  ASSERT_EQ(stat(deep.c_str(), &st), 0);
  // The folders are private whatever the umask: a plain mkdir with 0777 under umask 022 would give
  // 0755.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ASSERT_TRUE(sys::SetCurrentFolder(home.Root() + "/a"));
  // Relative inputs are resolved against the current folder set above. "/x//y/./z/.." becomes
  // "/x/y" though the test makes no such folders, ".." at the root stays at the root, and empty
  // input stays empty instead of naming the current folder.
  const struct { const char* in; std::string out; } cases[] = {
      {"b/c", home.Root() + "/a/b/c"}, {"./b/../b", home.Root() + "/a/b"}, {"/x//y/./z/..", "/x/y"},
      {"/..", "/"},                    {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::FullPath(c.in), c.out) << c.in;
}

TEST(SysInstanceLock, SecondHolderIsRefusedUntilRelease) {
  ScopedHome home;
  ASSERT_TRUE(sys::MakeFolders(home.Root() + "/run"));
  sys::InstanceLock first, second;
  EXPECT_EQ(sys::InstanceLock::LockPath("a/b:c"), home.Root() + "/run/a_b_c.lock");
  ASSERT_TRUE(first.Acquire("vantorel_MUTEX"));
  EXPECT_TRUE(first.Held());
  // Both locks live in one process, so the refusal must hold there too; classic fcntl record
  // locks, which belong to the process, would let the second one in.
  EXPECT_FALSE(second.Acquire("vantorel_MUTEX"));
  EXPECT_TRUE(second.Acquire("other_MUTEX"));
  const std::string path = sys::InstanceLock::LockPath("vantorel_MUTEX");
  EXPECT_EQ(access(path.c_str(), F_OK), 0);
  first.Release();
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "a released lock leaves its file behind";
  EXPECT_TRUE(second.Acquire("vantorel_MUTEX"));
}

// The runtime folder holds the lock only where no other user can make, rename
// or replace entries of this user: the folder and every folder above it are
// this user's or root's, and sticky where others may write them. Else the
// lock goes to the data folder.
TEST(SysInstanceLock, LockIsKeptOnlyInAFolderKeptFromOtherUsers) {
  ScopedHome home;
  const std::string run = home.Root() + "/run", data = home.Root() + "/data";
  EXPECT_EQ(sys::InstanceLock::LockPath("x"), data + "/x.lock") << "no runtime folder yet";
  ASSERT_TRUE(sys::MakeFolders(run));
  ASSERT_TRUE(sys::MakeFolders(home.Root() + "/open/run"));
  // The run folder below stays 0700, but write access to its parent without the sticky bit lets
  // others rename it, so that row expects the data folder.
  ASSERT_EQ(chmod((home.Root() + "/open").c_str(), 0777), 0);
  ASSERT_EQ(symlink(run.c_str(), (home.Root() + "/link").c_str()), 0);
  const struct {
    const char* runtime;  // below the root
    mode_t mode;          // given to the runtime folder
    bool kept;
  } cases[] = {
      {"/run", 0700, true},  {"/run", 0777, false}, {"/run", 01777, true},
      {"/run", 0770, false}, {"/link", 0700, true}, {"/open/run", 0700, false},
  };
  // The mode is set anew for each row, and chmod follows the link, so the "/link" row turns the
  // run folder from 0770 back to 0700. Two "/run" rows both lock the same file in the data folder,
  // which works only if the lock's destructor frees it.
  for (const auto& c : cases) {
    const std::string runtime = home.Root() + c.runtime;
    ASSERT_EQ(chmod(runtime.c_str(), c.mode), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(sys::InstanceLock::LockPath("x"), (c.kept ? runtime : data) + "/x.lock") << c.runtime;
    sys::InstanceLock lock;
    EXPECT_TRUE(lock.Acquire("x"));
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(lock.Path(), (c.kept ? runtime : data) + "/x.lock") << c.runtime;
  }
  setenv("XDG_RUNTIME_DIR", "relative/run", 1);
  EXPECT_EQ(sys::InstanceLock::LockPath("x"), data + "/x.lock");
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  // The skip leaves the test here, so the checks above still count for an ordinary user.
  if (geteuid() != 0) GTEST_SKIP() << "a folder of another user needs root to make";
  // Mode 01777 was accepted above for this user's own folder, so the owner alone decides the
  // refusal below.
  ASSERT_EQ(chmod(run.c_str(), 01777), 0);
  ASSERT_EQ(chown(run.c_str(), 65534, 65534), 0);
  EXPECT_EQ(sys::InstanceLock::LockPath("x"), data + "/x.lock");
  sys::InstanceLock lock;
  EXPECT_TRUE(lock.Acquire("x"));
  EXPECT_TRUE(lock.Held());
}

// A lock file another user made (and holds) is no copy of this program for
// this user: the lock goes to the data folder, where a second copy of this
// user still meets the first. The other user's file is left as it is.
TEST(SysInstanceLock, AnotherUsersLockFileIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
  ScopedHome home;
  const std::string run = home.Root() + "/run", data = home.Root() + "/data";
  ASSERT_TRUE(sys::MakeFolders(run));
  // With either mode the folder itself is acceptable, so the fallback comes from the owner of the
  // lock file.
  for (mode_t mode : {01777, 0700}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(run.c_str(), mode), 0);
    const std::string theirs = run + "/x.lock";
    const int fd = open(theirs.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    // The umask may have trimmed the mode given to open; setting it again makes the file writable
    // for everyone, so permissions are not what keeps the lock away.
    ASSERT_EQ(fchmod(fd, 0666), 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

    sys::InstanceLock first, second;
    EXPECT_TRUE(first.Acquire("x")) << "another user's lock file stopped the program";
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(first.Path(), data + "/x.lock");
    EXPECT_FALSE(second.Acquire("x"));
    // The path is reported after a refused attempt too.
    EXPECT_EQ(second.Path(), data + "/x.lock");
    first.Release();
    struct stat st {};
    EXPECT_EQ(stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    close(fd);
    // The next round creates the file with O_EXCL, which fails if this one is still there.
    unlink(theirs.c_str());
  }
}

TEST(SysIds, GuidsDifferAndCarryVersionBits) {
  uint8_t a[16], b[16];
  sys::NewGuid(a);
  sys::NewGuid(b);
  EXPECT_NE(memcmp(a, b, 16), 0);
  // The version sits in the high half of byte 6 in network byte order: 0x4B >> 4 gives 4, a random
  // id.
  EXPECT_EQ(a[6] >> 4, 4);
}

// The address of the first interface by name that is not the loopback and
// has a non-zero address, as the kernel lists them.
TEST(SysIds, HardwareAddressIsTheFirstInterfacesByName) {
  namespace fs = std::filesystem;
  std::string wantName, want;
  std::error_code error;
  // With the error_code form, a missing folder gives an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator("/sys/class/net", error)) {
    const std::string name = entry.path().filename().string();
    std::ifstream type(entry.path() / "type"), address(entry.path() / "address");
    int kind = 0;
    std::string text;
    if (!(type >> kind) || kind != 1 || !(address >> text) || text == "00:00:00:00:00:00") continue;  // 1: Ethernet
    // Directory order is not fixed, so the smallest name is kept. Names compare as text: "ens3"
    // comes before "eth0", and "eth10" before "eth2".
    if (!wantName.empty() && name > wantName) continue;
    wantName = name;
    want = text;
  }
  uint8_t mac[8];
  const bool found = sys::HardwareAddress(mac);
  if (wantName.empty()) {
    EXPECT_FALSE(found);
    GTEST_SKIP() << "this machine has no network interface with a hardware address";
  }
  ASSERT_TRUE(found);
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  EXPECT_EQ(text, want) << wantName;
  // The buffer starts uninitialised, so the call itself must clear the two bytes after the six of
  // the address.
  EXPECT_EQ(mac[6] | mac[7], 0);
}

TEST(SysLinks, OnlyWebLinksAreOpened) {
  // The scheme matches in either case, a host must follow it, and a line break is refused. A
  // leading dash is refused as well, since an opener could read it as an option.
  const struct { const char* url; bool ok; } cases[] = {
      {"http://example.org/x", true}, {"HTTPS://example.org", true}, {"https://", false},
      {"file:///etc/passwd", false},  {"javascript:alert(1)", false}, {"http://a\nb", false},
      {"-rf http://x", false},        {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::IsWebLink(c.url), c.ok) << c.url;
}

// A missing opener is told apart from a refused link, by path and on PATH alike.
TEST(SysLinks, OpenLinkTellsAMissingOpener) {
  // The ftp row names an opener that exists, so the link alone explains its result.
  const struct { const char* url; const char* opener; sys::LinkOpen result; } cases[] = {
      {"http://example.org", "/bin/true", sys::LinkOpen::kStarted},
      {"ftp://example.org", "/bin/true", sys::LinkOpen::kNotWebLink},
      {"http://example.org", "/no/such/opener", sys::LinkOpen::kNoOpener},
      {"http://example.org", "vantorel-no-such-opener", sys::LinkOpen::kNoOpener},
      {"http://example.org", "/etc/passwd", sys::LinkOpen::kNoOpener},  // not a program
  };
  for (const auto& c : cases) EXPECT_EQ(sys::OpenLink(c.url, c.opener), c.result) << c.url << " " << c.opener;
}

TEST(SysProcess, SpawnPassesOneArgumentWithoutAShell) {
  ScopedHome home;
  ASSERT_TRUE(sys::SetCurrentFolder(home.Root()));
  // A shell would split this at the semicolon and create "injected" in the current folder, which
  // is why that folder was set to the root above.
  const std::string odd = home.Root() + "/a b;touch injected";
  const int pid = sys::Spawn("/usr/bin/touch", {odd});
  ASSERT_GT(pid, 0);
  // Waiting comes first, since the file is sure to exist only once the child has ended.
  EXPECT_EQ(sys::WaitProcess(pid), 0);
  EXPECT_EQ(access(odd.c_str(), F_OK), 0);
  EXPECT_EQ(access((home.Root() + "/injected").c_str(), F_OK), -1);
  EXPECT_EQ(sys::WaitProcess(sys::Spawn("/bin/sh", {"-c", "exit 3"})), 3);
  EXPECT_EQ(sys::Spawn("/no/such/program", {}), -1);
}

TEST(SysLibrary, LoadsOnlyPlainNamesFromOneFolder) {
  sys::Library lib;
  EXPECT_FALSE(lib.Open("../libc.so.6", "/lib/x86_64-linux-gnu"));
  EXPECT_FALSE(lib.Open("libm.so.6", "relative/folder"));
  EXPECT_FALSE(lib.Open("znHarness.so"));  // not beside the test program
}

TEST(SysLibrary, LoadsAPlainNameFromAFolder) {
  const char* folder = "/lib/x86_64-linux-gnu";
  if (access((std::string(folder) + "/libm.so.6").c_str(), F_OK) != 0)
    GTEST_SKIP() << "no libm.so.6 in " << folder << " on this machine";
  sys::Library lib;
  ASSERT_TRUE(lib.Open("libm.so.6", folder));
  EXPECT_NE(lib.Symbol("cos"), nullptr);
}

TEST(SysProgram, PathAndVersion) {
  const std::string folder = sys::ProgramFolder();
  EXPECT_EQ(folder.back(), '/');
  // rfind with start 0 can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(sys::ProgramPath().rfind(folder, 0), 0u);
  const sys::VersionInfo v = sys::ProgramVersion();
  // Three dots mean four parts, as in 1.2.3.4.
  EXPECT_EQ(std::count(v.fileVersion.begin(), v.fileVersion.end(), '.'), 3);
  const uint32_t t0 = sys::Ticks();
  sys::SleepMs(2);
  // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFFF to 1 is 2.
  EXPECT_GE(sys::Ticks() - t0, 2u);
}

}  // namespace
