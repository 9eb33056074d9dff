// Runs pagehost as a user would, with a folder of its own for the run: the unpack
// root ($XDG_RUNTIME_DIR, $TMPDIR) and the data folder ($XDG_DATA_HOME), so that
// a test sees whatever a control leaves behind.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace pagetest {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> Matching(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

struct PageRun {
  int status = -1;
  std::string out, err;
};

// True once `pid` has ended (a zombie that nobody reaps counts as ended).
inline bool ProcessGone(int pid) {
  if (pid <= 0 || kill(pid, 0) != 0) return true;
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren == std::string::npos || stat.compare(paren + 2, 1, "Z") == 0;
}

// Every process id that the control reported starting, in order.
inline std::vector<int> GamePids(const std::string& err) {
  static const std::string kStarted = "the game started as process ";
  std::vector<int> pids;
  for (size_t at = err.find(kStarted); at != std::string::npos; at = err.find(kStarted, at + 1))
    pids.push_back(atoi(err.c_str() + at + kStarted.size()));
  return pids;
}

// Processes whose program lies in an unpack folder of a control below `root`
// (the test's own unpack roots: another game on the machine does not count).
inline int ProcessesRunFromUnpackFolders(const fs::path& root) {
  const std::string prefix = root.string() + "/";
  int count = 0;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::error_code ec;
    const std::string exe = fs::read_symlink(e.path() / "exe", ec).string();
    if (!ec && exe.rfind(prefix, 0) == 0 && exe.find("/vantorelctl-") != std::string::npos) ++count;
  }
  return count;
}

class PageHostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    mFolder = fs::temp_directory_path() / ("pagehost-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mFolder);
    for (const char* sub : {"run", "tmp", "data"}) fs::create_directories(mFolder / sub);
    fs::permissions(mFolder / "run", fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override {
    if (!mFolder.empty()) fs::remove_all(mFolder);
  }

  // Starts pagehost with `control`, `args` and the steps; its output goes to files.
  pid_t StartPage(const std::string& control, const std::vector<std::string>& args,
                  const std::string& steps) {
    std::ofstream(mFolder / "steps.txt") << steps;
    testsupport::ChildSpec spec;
    spec.program = PAGEHOST_PROGRAM;
    spec.args = {"--control", control, "--steps", (mFolder / "steps.txt").string(), "--timeout", "150000"};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    spec.env = {"XDG_RUNTIME_DIR=" + (mFolder / "run").string(), "TMPDIR=" + (mFolder / "tmp").string(),
                "XDG_DATA_HOME=" + (mFolder / "data").string(), "VANTOREL_AUDIO=null",
                "LSAN_OPTIONS=suppressions=" VANTOREL_SOURCE_DIR "/tests/platform/page/lsan.supp"};
    spec.env.insert(spec.env.end(), mExtraEnv.begin(), mExtraEnv.end());
    spec.outFile = (mFolder / "out.txt").string();
    spec.errFile = (mFolder / "err.txt").string();
    spec.timeoutSeconds = 200;
    return testsupport::StartChild(spec);
  }

  PageRun Finish(pid_t pid) {
    PageRun run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(mFolder / "out.txt");
    run.err = ReadAll(mFolder / "err.txt");
    return run;
  }

  PageRun RunPage(const std::string& control, const std::vector<std::string>& args,
                  const std::string& steps) {
    return Finish(StartPage(control, args, steps));
  }

  // What is left in the unpack roots.
  std::vector<std::string> LeftBehind() const {
    std::vector<std::string> left;
    for (const char* sub : {"run", "tmp"}) {
      for (const auto& e : fs::directory_iterator(mFolder / sub)) left.push_back(e.path().string());
    }
    return left;
  }

  // Milliseconds the release took, from pagehost's "released in N ms"; -1 when absent.
  static int ReleaseMs(const std::string& out) {
    const auto lines = Matching(out, "released in ");
    return lines.empty() ? -1 : std::stoi(lines[0].substr(12));
  }

  fs::path mFolder;
  std::vector<std::string> mExtraEnv;  // more "K=V" for the pages a test starts
};

}  // namespace pagetest
