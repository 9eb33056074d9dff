// The test support itself: a program is reported skipped (77) only when every
// case it ran skipped, and the test runner passes the exit status on, gives a
// test a scratch folder and a display of its own, ends it at its time limit
// and leaves nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() {
    std::string folder = (fs::temp_directory_path() / "vantorel-support-XXXXXX").string();
    if (mkdtemp(folder.data())) mRoot = folder;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(mRoot, ec);
  }
  const fs::path& Root() const { return mRoot; }
  std::string Read(const std::string& name) const {
    std::ifstream in(mRoot / name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  fs::path mRoot;
};

// Runs `program` with `args`, output into the scratch folder; its exit status
// (128 + signal), or -1 when it did not end within a minute.
int RunProgram(const Scratch& scratch, const std::string& program, const std::vector<std::string>& args) {
  testsupport::ChildSpec spec;
  spec.program = program;
  spec.args = args;
  spec.outFile = (scratch.Root() / "out.txt").string();
  spec.errFile = (scratch.Root() / "err.txt").string();
  const pid_t pid = testsupport::StartChild(spec);
  if (pid <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    usleep(10 * 1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Alive(pid_t pid) {
  return pid > 0 && kill(pid, 0) == 0;
}

TEST(SkipRule, ProgramSkipsOnlyWhenEveryCaseItRanSkipped) {
  const struct {
    const char* filter;
    int status;
  } cases[] = {
      {"Probe.Skips", 77},
      {"Probe.Passes:Probe.Skips", 0},
      {"Probe.Skips:Probe.Fails", 1},
      {"Probe.FailsThenSkips", 1},
      {"Probe.Passes", 0},
      {"Probe.Fails", 1},
  };
  for (const auto& c : cases) {
    Scratch scratch;
    EXPECT_EQ(RunProgram(scratch, SKIP_PROBE, {std::string("--gtest_filter=") + c.filter}), c.status)
        << c.filter << "\n"
        << scratch.Read("out.txt");
  }
}

TEST(TestRunner, PassesTheStatusOnAndAnswersUsage) {
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--", "sh", "-c", "exit 0"}, 0},
      {{"sh", "-c", "exit 77"}, 77},
      {{"--", "sh", "-c", "exit 5"}, 5},
      {{"--", "sh", "-c", "kill -INT $$"}, 128 + SIGINT},
      {{"--", "/nonexistent/program"}, 127},
      {{"--help"}, 0},
      {{}, 2},
      {{"--time-limit", "0", "--", "true"}, 2},
      {{"--time-limit", "x", "--", "true"}, 2},
      {{"--unknown", "--", "true"}, 2},
  };
  for (const auto& c : cases) {
    Scratch scratch;
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    EXPECT_EQ(RunProgram(scratch, TEST_RUNNER, c.args), c.status) << line << "\n" << scratch.Read("err.txt");
  }
}

// The test's TMPDIR is a folder of its own, gone afterwards with what the test
// left in it; processes the test left running are ended.
TEST(TestRunner, RemovesTheScratchFolderAndEndsLeftProcesses) {
  Scratch scratch;
  const std::string script = "echo $TMPDIR > " + (scratch.Root() / "tmpdir.txt").string() +
                             "; touch $TMPDIR/left; sleep 60 & echo $! > " +
                             (scratch.Root() / "pid.txt").string();
  EXPECT_EQ(RunProgram(scratch, TEST_RUNNER, {"--", "sh", "-c", script}), 0);
  std::string tmpdir = scratch.Read("tmpdir.txt");
  tmpdir = tmpdir.substr(0, tmpdir.find('\n'));
  EXPECT_EQ(fs::path(tmpdir).parent_path(), fs::temp_directory_path());
  EXPECT_NE(fs::path(tmpdir).filename().string().find("vantorel-test-"), std::string::npos) << tmpdir;
  EXPECT_FALSE(fs::exists(tmpdir));
  const pid_t left = std::atoi(scratch.Read("pid.txt").c_str());
  EXPECT_GT(left, 0);
  EXPECT_FALSE(Alive(left));
  EXPECT_NE(scratch.Read("err.txt").find("ended 1 process"), std::string::npos) << scratch.Read("err.txt");
}

// The scratch folder of a runner that was killed outright goes with the next
// run; one whose runner still runs stays.
TEST(TestRunner, RemovesScratchFoldersOfEndedRunners) {
  Scratch scratch;
  const fs::path ended = fs::temp_directory_path() / "vantorel-test-4194303-AbCdEf";
  const fs::path running =
      fs::temp_directory_path() / ("vantorel-test-" + std::to_string(getpid()) + "-AbCdEf");
  fs::create_directories(ended / "inside");
  fs::create_directories(running);
  EXPECT_EQ(RunProgram(scratch, TEST_RUNNER, {"--", "true"}), 0);
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_TRUE(fs::exists(running));
  std::error_code ec;
  fs::remove_all(ended, ec);
  fs::remove_all(running, ec);
}

TEST(TestRunner, EndsATestAtItsTimeLimit) {
  Scratch scratch;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunProgram(scratch, TEST_RUNNER, {"--time-limit", "1", "--", "sleep", "60"}), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_NE(scratch.Read("err.txt").find("time limit of 1 s"), std::string::npos) << scratch.Read("err.txt");
}

// A display of its own that outlives each client, and the server gone after.
TEST(TestRunner, GivesADisplayThatLastsTheWholeTest) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
  Scratch scratch;
  const std::string script = "echo $VANTOREL_TEST_X_SERVER > " + (scratch.Root() / "server.txt").string() +
                             "; test -n \"$DISPLAY\" && xdpyinfo >/dev/null && xdpyinfo >/dev/null";
  EXPECT_EQ(RunProgram(scratch, TEST_RUNNER, {"--display", "--", "sh", "-c", script}), 0)
      << scratch.Read("err.txt");
  const pid_t server = std::atoi(scratch.Read("server.txt").c_str());
  EXPECT_GT(server, 0);
  EXPECT_FALSE(Alive(server));
}

}  // namespace

