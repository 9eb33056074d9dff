// pagehost with a test build of the control that starts the test game: the page's
// methods reach the game in order, the game's events reach the page, the game's
// window covers the control's, and the control's refusals show.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/SurfacePng.h"
#include "support/ChildProcess.h"
#include "tests/hostcontrol/testgame/TestGameColour.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct PageRun {
  int status = -1;
  std::string out, err;
  std::vector<std::string> lines;
};

class PageHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    mFolder = fs::temp_directory_path() / ("pagehost-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mFolder);
    fs::create_directories(mFolder);
  }
  void TearDown() override {
    if (!mFolder.empty()) fs::remove_all(mFolder);
  }

  // Runs pagehost with the test control, `args` and the steps; waits for its end.
  PageRun RunPage(const std::vector<std::string>& args, const std::string& steps,
                  const std::string& control = TEST_CONTROL) {
    std::ofstream(mFolder / "steps.txt") << steps;
    testsupport::ChildSpec spec;
    spec.program = PAGEHOST_PROGRAM;
    spec.args = {"--control", control, "--steps", (mFolder / "steps.txt").string(), "--timeout", "120000"};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    spec.outFile = (mFolder / "out.txt").string();
    spec.errFile = (mFolder / "err.txt").string();
    spec.timeoutSeconds = 150;
    const pid_t pid = testsupport::StartChild(spec);
    PageRun run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(mFolder / "out.txt");
    run.err = ReadAll(mFolder / "err.txt");
    run.lines = Lines(run.out);
    return run;
  }

  fs::path mFolder;
};

std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& l : lines) {
    if (l.rfind(prefix, 0) == 0) found.push_back(l);
  }
  return found;
}

TEST_F(PageHost, MethodsReachTheGameInOrderAndEventsComeBack) {
  const std::string shot = (mFolder / "page.png").string();
  std::string steps =
      "call GameMenu\n"  // no game window yet: nothing is posted
      "wait-state running 30000\n"
      "wait-event SessionReady 30000\n"
      "wait-event GameReady 10000\n";
  for (const char* call : {"GameContinue x", "GameMenu", "MuteOn", "MuteOff", "PauseOn", "PauseOff",
                           "GameStart", "RestartGame", "SessionStart", "LoadGame", "CustomReturn x"})
    steps += std::string("call ") + call + "\n";
  for (int i = 0; i < 10; ++i) steps += "wait-event GameBreak 10000\n";
  steps += "sleep 300\nshot " + shot + "\nrelease\n";
  const PageRun run = RunPage({"--size", "640x480"}, steps);
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  const std::vector<std::string> results = Matching(run.lines, "result ");
  ASSERT_EQ(results.size(), 13u) << run.out;
  for (const std::string& r : results) EXPECT_NE(r.find(" 0x00000000"), std::string::npos) << r;
  EXPECT_EQ(Matching(run.lines, "event "),
            (std::vector<std::string>{
                "event SessionReady(\"<data></data>\")",
                "event GameReady(\"<data><mode>Answered</mode></data>\")",
                "event GameBreak(\"<data><breakpoint>6</breakpoint></data>\")",
                "event GameBreak(\"<data><breakpoint>1</breakpoint></data>\")",
                "event GameBreak(\"<data><breakpoint>2</breakpoint></data>\")",
                "event GameBreak(\"<data><breakpoint>3</breakpoint></data>\")",
                "event GameBreak(\"<data><breakpoint>4</breakpoint></data>\")",
                "event GameBreak(\"<data><breakpoint>5</breakpoint></data>\")",
                "event GameBreak(\"<data><breakpoint>7</breakpoint></data>\")",
                "event GameBreak(\"<data><breakpoint>8</breakpoint></data>\")",
                "event GameBreak(\"<data><breakpoint>9</breakpoint></data>\")",
                "event GameBreak(\"<data><breakpoint>10</breakpoint></data>\")",
            }))
      << run.out;
  const std::vector<std::string> states = Matching(run.lines, "state ");
  EXPECT_EQ(states,
            (std::vector<std::string>{"state loading \"Loading Vantorel...\"", "state running \"\""}));
  EXPECT_NE(run.err.find("the game exited with 0"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("x-errors 0"), std::string::npos) << run.out;

  gfx::ArgbImage image;
  ASSERT_TRUE(gfx::ReadPng(shot, image));
  ASSERT_EQ(image.width, 640);
  for (const auto& [x, y] : {std::pair{1, 1}, {320, 240}, {638, 478}})
    EXPECT_EQ(image.At(x, y) & 0xffffff, kTestGameColour) << x << "," << y;
}

TEST_F(PageHost, AnOverlongTextIsDroppedAndTheNextArrivesWhole) {
  const PageRun run = RunPage({"--param", "GameData=longtext"},
                              "wait-event SessionReady 30000\nwait-event GameReady 10000\nrelease\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<std::string> events = Matching(run.lines, "event ");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], "event SessionReady(\"<data></data>\")");
  EXPECT_NE(run.err.find("longer than 1,023 characters was dropped"), std::string::npos) << run.err;
}

TEST_F(PageHost, AHostileParameterIsRefused) {
  const std::string shot = (mFolder / "sorry.png").string();
  const PageRun run =
      RunPage({"--param", "Options=a=1&options=cheatmode", "--param", "Corvex=yes", "--size", "400x200"},
              "wait-state failed 5000\n"
              "sleep 100\n"
              "shot " +
                  shot +
                  "\n"
                  "call GameMenu\n"
                  "names gamemenu Fullscreen xml\n"
                  "invoke 1 object\n"
                  "invoke 2 text:x\n"
                  "typeinfo 1\n"
                  "typeinfo 0\n"
                  "release\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("state failed \"Sorry, the game cannot run.\""), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("the page parameter Options is not in its form"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("the game started"), std::string::npos) << run.err;
  for (const char* line :
       {"result GameMenu 0x00000000", "result names 0x80020006", "ids 2 -1 -2", "result 1 0x80020005 arg 0",
        "result 2 0x8002000e", "result typeinfo 0x8002000b", "result typeinfo 0x00000000"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  EXPECT_NE(run.out.find("typeinfo IOrvaneVantorelControl count 1 1:GameContinue(xml) 2:GameMenu()"),
            std::string::npos)
      << run.out;

  // White inside a black frame, the text in black across the middle.
  gfx::ArgbImage image;
  ASSERT_TRUE(gfx::ReadPng(shot, image));
  for (const auto& [x, y] : {std::pair{0, 0}, {399, 199}, {200, 0}, {0, 100}})
    EXPECT_EQ(image.At(x, y) & 0xffffff, 0u) << x << "," << y;
  for (const auto& [x, y] : {std::pair{1, 1}, {398, 198}, {200, 30}, {20, 100}})
    EXPECT_EQ(image.At(x, y) & 0xffffff, 0xffffffu) << x << "," << y;
  int ink = 0;
  for (int x = 100; x < 300; ++x) {
    for (int y = 88; y < 104; ++y) ink += (image.At(x, y) & 0xffffff) == 0;
  }
  EXPECT_GT(ink, 50);
}

// The program the game opens links with, its help and its refusals; no display needed.
TEST(PageHostProgram, UsageLinksAndBadInput) {
  const fs::path folder = fs::temp_directory_path() / ("pagehost-usage-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const auto run = [&folder](const std::vector<std::string>& args, std::string* out, std::string* err) {
    testsupport::ChildSpec spec;
    spec.program = PAGEHOST_PROGRAM;
    spec.args = args;
    spec.outFile = (folder / "out.txt").string();
    spec.errFile = (folder / "err.txt").string();
    spec.env = {"DISPLAY="};
    spec.timeoutSeconds = 30;
    int status = 0;
    waitpid(testsupport::StartChild(spec), &status, 0);
    *out = ReadAll(folder / "out.txt");
    *err = ReadAll(folder / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out, err;
  EXPECT_EQ(run({"https://example.com/buy?x=1"}, &out, &err), 0);
  EXPECT_EQ(out, "open https://example.com/buy?x=1\n");
  EXPECT_EQ(run({"--help"}, &out, &err), 0);
  EXPECT_NE(out.find("usage: pagehost"), std::string::npos);
  EXPECT_EQ(run({"--size", "0x5"}, &out, &err), 2);
  EXPECT_EQ(run({"--bogus", "1"}, &out, &err), 2);
  EXPECT_EQ(run({"--steps"}, &out, &err), 2);
  std::ofstream(folder / "bad.txt") << "wait-event SessionReady\n";
  EXPECT_EQ(run({"--steps", (folder / "bad.txt").string()}, &out, &err), 1);
  EXPECT_NE(err.find("line 1: wrong words for wait-event"), std::string::npos) << err;
  EXPECT_EQ(run({"--steps", (folder / "missing.txt").string()}, &out, &err), 1);
  EXPECT_EQ(run({"--control", (folder / "none.so").string()}, &out, &err), 1);
  EXPECT_NE(err.find("cannot load the control"), std::string::npos) << err;
  fs::remove_all(folder);
}

}  // namespace
