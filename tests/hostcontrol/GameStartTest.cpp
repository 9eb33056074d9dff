// Starting the unpacked program while other processes hold it: children the host
// forks while the control unpacks, and another process that has it open for
// writing for a moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "hostcontrol/GameProcess.h"
#include "hostcontrol/GameUnpack.h"
#include "hostcontrol/UnpackFolder.h"
#include "tests/hostcontrol/support/CabinetPatch.h"

namespace {

namespace fs = std::filesystem;

// The children the host forked, and the pipe whose closing ends them.
std::vector<pid_t> gChildren;
int gHold[2] = {-1, -1};

// Forks a child that does not run a program and lives until the pipe closes, as
// a browser's helper processes do.
void ForkAHelper() {
  const pid_t pid = fork();
  if (pid == 0) {
    close(gHold[1]);
    char c = 0;
    while (read(gHold[0], &c, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  if (pid > 0) gChildren.push_back(pid);
}

class GameStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cabtest::ReadBytes(FIXTURE_CABINET, &mCabinet));
    mRoot = fs::temp_directory_path() / ("vantorelctl-start-" + std::to_string(getpid()));
    fs::remove_all(mRoot);
    fs::create_directories(mRoot);
    fs::permissions(mRoot, fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override { fs::remove_all(mRoot); }

  bool Unpack(vctl::GameFiles* files) {
    vctl::Diagnostics diagnostics;
    const std::atomic<bool> cancel{false};
    const bool ok =
        vctl::UnpackCabinet(mCabinet.data(), mCabinet.size(), mRoot.string(), files, cancel, &diagnostics);
    for (const std::string& line : diagnostics.Take()) ADD_FAILURE() << line;
    return ok;
  }
  // Starts the program (a script that exits with 0) and waits for its end.
  void StartAndWait(const vctl::GameFiles& files) {
    vctl::GameProcess game;
    std::string error;
    ASSERT_TRUE(game.Start(files.program, {}, files.folder, &error)) << error;
    for (int i = 0; i < 100 && !game.Poll(100); ++i) {
    }
    EXPECT_EQ(game.EndText(), "exited with 0");
  }

  std::string mCabinet;
  fs::path mRoot;
};

// The host forks while the program leaves the cabinet; the children are still
// there when the game starts, and it starts.
TEST_F(GameStart, ChildrenForkedDuringTheUnpackDoNotHoldTheProgram) {
  ASSERT_EQ(pipe2(gHold, O_CLOEXEC), 0);
  vctl::gProgramBlockHook = ForkAHelper;
  vctl::GameFiles files;
  const bool unpacked = Unpack(&files);
  vctl::gProgramBlockHook = nullptr;
  ASSERT_TRUE(unpacked);
  ASSERT_FALSE(gChildren.empty());
  StartAndWait(files);
  for (const pid_t child : gChildren) EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "ended too soon";
  close(gHold[1]);
  for (const pid_t child : gChildren) waitpid(child, nullptr, 0);
  close(gHold[0]);
  gChildren.clear();
}

// Another process of this user has the program open for writing for 100 ms when
// the game is started: the start waits that out.
TEST_F(GameStart, AProgramHeldForWritingForAMomentStillStarts) {
  vctl::GameFiles files;
  ASSERT_TRUE(Unpack(&files));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = open(files.program.c_str(), O_WRONLY | O_CLOEXEC);
    if (write(ready[1], fd >= 0 ? "1" : "0", 1) != 1) _exit(1);
    usleep(100 * 1000);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  StartAndWait(files);
  waitpid(writer, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
