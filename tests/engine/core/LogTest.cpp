#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace {

// Each test logs into its own fresh folder and silences the log afterwards.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vantorel-log-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
  }
  void TearDown() override {
    SetLogFolder(nullptr);
    fs::remove_all(folder_);
  }
  std::string Read() const {
    std::ifstream in(folder_ / "logfile.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A line's length on disk: 24 characters of time, ": ", the message, "\n".
  static size_t LineLength(size_t messageLength) { return 24 + 2 + messageLength + 1; }

  fs::path folder_;
};

TEST_F(LogTest, CreatesFolderReplacesOldFileAndWritesLines) {
  fs::create_directory(folder_);
  std::ofstream(folder_ / "logfile.txt") << "stale text from the last run\n";
  SetLogFolder(folder_.c_str());
  EXPECT_STREQ(GetLogPath().CStr(), (folder_.string() + "/logfile.txt").c_str());
  EXPECT_FALSE(fs::exists(folder_ / "logfile.txt"));

  LogMessage("first %d", 1);
  LogMessage("%s", "100% literal");
  const std::string text = Read();
  ASSERT_EQ(text.size(), LineLength(7) + LineLength(12));
  EXPECT_EQ(text.substr(24, 9), ": first 1");
  EXPECT_EQ(text[LineLength(7) - 1], '\n');
  EXPECT_EQ(text.substr(LineLength(7) + 24), ": 100% literal\n");
  EXPECT_EQ(text.find("stale"), std::string::npos);
}

TEST_F(LogTest, MakesTheMissingFolder) {
  SetLogFolder(folder_.c_str());
  EXPECT_TRUE(fs::is_directory(folder_));
  LogMessage("hello");
  EXPECT_EQ(Read().size(), LineLength(5));
}

TEST_F(LogTest, SilentWithoutFolder) {
  SetLogFolder(nullptr);
  EXPECT_EQ(GetLogPath().Length(), 0);
  testing::internal::CaptureStderr();
  LogMessage("nowhere");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogTest, LongMessageIsCut) {
  SetLogFolder(folder_.c_str());
  const std::string big(40000, 'm');
  LogMessage("%s", big.c_str());
  const std::string text = Read();
  ASSERT_EQ(text.size(), LineLength(29999));
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text[text.size() - 2], 'm');
}

TEST_F(LogTest, WrapsPast102400WithBanner) {
  SetLogFolder(folder_.c_str());
  // Three full lines and one sized to end exactly at 102,400.
  const std::string full(29999, 'a');
  for (int i = 0; i < 3; ++i) LogMessage("%s", full.c_str());
  const size_t filler = 102400 - 3 * LineLength(29999) - LineLength(0);
  LogMessage("%s", std::string(filler, 'b').c_str());
  ASSERT_EQ(Read().size(), 102400u);

  LogMessage("at-limit");  // an offset of exactly 102,400 still appends
  std::string text = Read();
  ASSERT_EQ(text.size(), 102400u + LineLength(8));
  EXPECT_EQ(text.substr(102400 + 24, 10), ": at-limit");

  LogMessage("wrapped");  // now past the limit: back to 51,200 behind the banner
  text = Read();
  EXPECT_EQ(text.size(), 102400u + LineLength(8));  // old bytes stay behind the newest line
  const std::string banner = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
  EXPECT_EQ(text.substr(51200, banner.size()), banner);
  EXPECT_EQ(text.substr(51200 + banner.size() + 24, 10), ": wrapped\n");

  LogMessage("next");  // continues after the wrapped line, no second banner
  text = Read();
  EXPECT_EQ(text.substr(51200 + banner.size() + LineLength(7) + 24, 7), ": next\n");
}

TEST_F(LogTest, UnwritableFileFallsBackToStandardError) {
  SetLogFolder(folder_.c_str());
  fs::create_directory(folder_ / "logfile.txt");  // a folder where the file should be
  testing::internal::CaptureStderr();
  LogMessage("lost %s", "line");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(": lost line\n"), std::string::npos);
}

// A link put at the log's name, before the first line or while the program
// runs, never leads a line into the file it names.
TEST_F(LogTest, LinksAtTheLogsNameAreNeverFollowed) {
  const fs::path target = fs::temp_directory_path() / ("vantorel-log-target-" + std::to_string(::getpid()));
  for (bool beforeFirstLine : {true, false}) {
    SCOPED_TRACE(beforeFirstLine ? "before the first line" : "while running");
    std::ofstream(target) << "theirs\n";
    SetLogFolder(folder_.c_str());
    if (!beforeFirstLine) LogMessage("first");
    fs::remove(folder_ / "logfile.txt");
    fs::create_symlink(target, folder_ / "logfile.txt");
    testing::internal::CaptureStderr();
    LogMessage("second");
    const std::string err = testing::internal::GetCapturedStderr();
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs\n");
    // Before the first line there is no log file to keep: the line goes to
    // standard error; later it goes on into the file the log opened.
    EXPECT_EQ(err.find(": second\n") != std::string::npos, beforeFirstLine);
    SetLogFolder(nullptr);
    fs::remove_all(folder_);
  }
  fs::remove(target);
}

// Two copies of the program logging into one folder at once (--multiple, or
// one started with a runtime folder and one without): the later one neither
// removes nor empties the log the running one writes, but writes one of its
// own, which the next copy after it replaces in turn.
TEST_F(LogTest, ASecondCopyKeepsOffTheRunningCopysLog) {
  SetLogFolder(folder_.c_str());
  LogMessage("first copy, line 1");
  // The second copy is a child process: it starts as the program does.
  auto runSecondCopy = [this](const char* line) {
    const pid_t pid = fork();
    if (pid == 0) {
      SetLogFolder(folder_.c_str());
      LogMessage("%s", line);
      _exit(GetLogPath() == TString((folder_.string() + "/logfile-2.txt").c_str()) ? 0 : 3);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  auto readFile = [this](const char* name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(runSecondCopy("second copy, run 1"), 0) << "the second copy's log is not logfile-2.txt";
  LogMessage("first copy, line 2");
  EXPECT_EQ(runSecondCopy("second copy, run 2"), 0);
  LogMessage("first copy, line 3");

  const std::string first = Read();
  ASSERT_EQ(first.size(), 3 * LineLength(18)) << first;
  for (const char* line : {": first copy, line 1\n", ": first copy, line 2\n", ": first copy, line 3\n"})
    EXPECT_NE(first.find(line), std::string::npos) << line;
  const std::string second = readFile("logfile-2.txt");
  EXPECT_EQ(second.size(), LineLength(18)) << second;
  EXPECT_NE(second.find(": second copy, run 2\n"), std::string::npos) << second;
}

}  // namespace
