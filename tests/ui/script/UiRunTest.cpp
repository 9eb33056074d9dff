// uirun: a layout script in the real engine with no window. The dialog of
// tests/ui/script/uirun is opened, clicked and closed; the messages the
// script received come out on standard output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/gfx/SurfacePng.h"
#include "platform/sys/Sys.h"
#include "support/ChildProcess.h"

namespace {

struct ToolRun {
  int status = -1;
  std::string out;
};

ToolRun RunUiRun(const std::string& arguments) {
  const std::string command = VANTOREL_BINARY_DIR "/bin/uirun " + arguments + " 2>/dev/null";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const std::string kData = VANTOREL_SOURCE_DIR "/tests/ui/script/uirun/";

TEST(UiRunTest, ClickOnModalDialogReachesTheScript) {
  const std::string png = (std::filesystem::temp_directory_path() / "uirun-test-frame.png").string();
  std::filesystem::remove(png);
  const ToolRun run =
      RunUiRun("--events '" + kData + "click.events' --frames 2 --out '" + png + "' '" + kData + "main.lua'");
  ASSERT_EQ(run.status, 0) << run.out;
  // The release became "mouse:up"; the script closed its dialog, whose
  // closing message (its id text) it answered with a message of its own.
  const std::string closed = "message 6 ";
  const size_t second = run.out.find('\n') + 1;
  const size_t third = run.out.find('\n', second) + 1;
  EXPECT_EQ(run.out.substr(0, second), "message 4 mouse:up\n");
  EXPECT_EQ(run.out.substr(second, closed.size()), closed);
  EXPECT_EQ(third - second, closed.size() + 9);  // the id text: eight characters
  EXPECT_EQ(run.out.substr(third), "message 3 closed at depth 2\n");
  gfx::ArgbImage frame;
  ASSERT_TRUE(gfx::ReadPng(png, frame));
  EXPECT_EQ(frame.width, 800);
  EXPECT_EQ(frame.height, 600);
  std::filesystem::remove(png);
}

TEST(UiRunTest, UsageAndBadInput) {
  EXPECT_EQ(RunUiRun("--help").status, 0);
  EXPECT_EQ(RunUiRun("").status, 2);
  EXPECT_EQ(RunUiRun("--frames x '" + kData + "main.lua'").status, 2);
  EXPECT_EQ(RunUiRun("/nonexistent/main.lua").status, 1);
  EXPECT_EQ(RunUiRun("--events '" + kData + "dialog.lua' '" + kData + "main.lua'").status, 1);  // not events
  EXPECT_EQ(RunUiRun("'" + kData + "dialog.lua'").status, 0);  // a plain layout chunk simply ends
}

// A script that answers every message with a new one keeps message delivery
// busy for good; SIGTERM still ends the run at once, with status 0.
TEST(UiRunTest, TermEndsARunWhoseScriptNeverStopsPostingMessages) {
  const std::string out = (std::filesystem::temp_directory_path() / "uirun-test-spin.txt").string();
  const pid_t pid = testsupport::StartChild(
      {VANTOREL_BINARY_DIR "/bin/uirun", {kData + "spin.lua"}, {}, out, "/dev/null", "", false, 60});
  ASSERT_GT(pid, 0);
  const auto size = [&] {
    std::error_code ec;
    const auto n = std::filesystem::file_size(out, ec);
    return ec ? 0 : n;
  };
  const uint32_t start = sys::Ticks();
  while (size() < 1000 && sys::Ticks() - start < 60000) sys::SleepMs(10);
  ASSERT_GE(size(), 1000u) << "the script never started spinning";
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                 << " (SIGALRM: it ignored SIGTERM)";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  std::ifstream in(out);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "message 3 spin");
  std::filesystem::remove(out);
}

}  // namespace
