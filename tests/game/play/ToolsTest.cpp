// levelc and playsim, run as programs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A status of -1 means the tool could not be started through the pipe or did not exit normally,
// which keeps a crash apart from the exit codes the tests expect.
struct ToolRun {
  int status;
  std::string output;
};

// The command line goes through the shell, so arguments are split at spaces and paths must not
// contain any. Error output is merged into the same text, which lets the tests look for refusal
// messages there.
ToolRun RunTool(const std::string& arguments) {
  const std::string command = std::string(VANTOREL_BINARY_DIR) + "/bin/" + arguments + " 2>&1";
  ToolRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  // The pipe is read to its end first; closing it earlier could break off a tool that is still
  // writing. pclose then waits for the tool and returns its wait status, from which the exit code
  // still has to be extracted.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so the tests of this fixture do not share files, and
    // TearDown can delete the whole directory.
    dir = std::filesystem::temp_directory_path() /
          ("play-tools-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // tool is started on the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::filesystem::path dir;
};

}  // namespace

// Exit codes as checked here: 0 for success and help, 1 for input that is refused or not found, 2
// for a wrong command line.
TEST_F(ToolsTest, LevelcCompilesDumpsAndRefuses) {
  for (const char* tool : {"levelc", "playsim"}) {
    EXPECT_EQ(RunTool(std::string(tool) + " --help").status, 0) << tool;
    EXPECT_EQ(RunTool(tool).status, 2) << tool;
    EXPECT_EQ(RunTool(std::string(tool) + " --bogus x").status, 2) << tool;
  }
  const std::string src = Write("a.txt", "kind normal\nball 0.5 0.5 0.02 colour 2 motion 1\n");
  const std::string out = (dir / "a.aml").string();
  ASSERT_EQ(RunTool("levelc " + src + " " + out).status, 0);
  EXPECT_EQ(std::filesystem::file_size(out), 28u + 24);
  const ToolRun dump = RunTool("levelc --dump " + out);
  EXPECT_EQ(dump.status, 0);
  EXPECT_NE(dump.output.find("ball 0.5 0.5 0.02 colour 2 motion 1"), std::string::npos) << dump.output;

  const std::string bad = Write("b.txt", "kind normal\n# fine\nball 0.5 0.5 0.02 colour 9\n");
  const ToolRun refused = RunTool("levelc " + bad + " " + (dir / "b.aml").string());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("b.txt:3: ball 1 needs a colour"), std::string::npos) << refused.output;
  // A refused source must leave no output file behind, so a failed compile cannot pass for a
  // finished level.
  EXPECT_FALSE(std::filesystem::exists(dir / "b.aml"));
  EXPECT_EQ(RunTool("levelc --dump " + (dir / "none.aml").string()).status, 1);
  EXPECT_EQ(RunTool("playsim " + (dir / "none.aml").string()).status, 1);
  // A level number the package does not hold is named as such.
  const ToolRun missing = RunTool("playsim 45");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "playsim: the package has no level 45 (levels/045.aml)\n");
}

TEST_F(ToolsTest, PlaysimIsDeterministic) {
  // Two given shots and up to two searched ones make shot 4 the last possible. Finding it below
  // proves that the search ran too, so the comparison covers more than the scripted shots.
  const std::string args = "playsim 8 --shot 27 250 0.02 --shot 30 300 0.015 --auto 2 --seed 5 --hints";
  const ToolRun first = RunTool(args);
  const ToolRun second = RunTool(args);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(first.output, second.output);
  EXPECT_NE(first.output.find("shot 4:"), std::string::npos) << first.output;
}

// Either ending counts, a win or running out of marbles; what matters is that the game ends within
// the 40 searched shots. Finding shot 2 as well as a computer line shows that both sides got to
// shoot.
TEST_F(ToolsTest, PlaysimPlaysTheChallengeToItsEndWithBothSidesShooting) {
  const std::string args = "playsim 9 --auto 40 --seed 4";
  const ToolRun first = RunTool(args);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(RunTool(args).output, first.output);
  EXPECT_NE(first.output.find("\nshot 2:"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("\ncomputer: ball"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find(" trials "), std::string::npos) << first.output;
  const bool ended = first.output.find("level complete:") != std::string::npos ||
                     first.output.find("out of marbles:") != std::string::npos;
  EXPECT_TRUE(ended) << first.output;
}
