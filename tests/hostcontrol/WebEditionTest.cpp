// The web edition end to end: pagehost with the shipped control, which unpacks the
// real game it carries, starts it inside the page, relays both ways and leaves
// nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/SurfacePng.h"
#include "tests/hostcontrol/support/PageHostRun.h"

namespace {

namespace fs = std::filesystem;
using pagetest::Matching;
using pagetest::PageRun;

class WebEdition : public pagetest::PageHostFixture {};

TEST_F(WebEdition, TheGameRunsInThePageAndLeavesNothing) {
  const std::string shot = (mFolder / "page.png").string();
  const PageRun run = RunPage(SHIPPED_CONTROL, {"--param", "Corvex=yes"},
                              "wait-event SessionReady 90000\n"
                              "call SessionStart\n"
                              "call GameStart\n"
                              "wait-state running 10000\n"
                              "sleep 2000\n"
                              "shot " +
                                  shot +
                                  "\n"
                                  "release\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<std::string> states = Matching(run.out, "state ");
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states[0], "state loading \"Loading Vantorel...\"");
  const std::vector<std::string> events = Matching(run.out, "event ");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], "event SessionReady(\"<data></data>\")");
  EXPECT_NE(run.out.find("result SessionStart 0x00000000"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("result GameStart 0x00000000"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("x-errors 0"), std::string::npos) << run.out;
  const int ms = ReleaseMs(run.out);
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 8000);
  EXPECT_NE(run.err.find("the game exited with 0"), std::string::npos) << run.err;

  // The game's drawing covers the control's white box.
  gfx::ArgbImage image;
  ASSERT_TRUE(gfx::ReadPng(shot, image));
  size_t white = 0;
  for (const uint32_t p : image.pixels) white += (p & 0xffffff) == 0xffffff;
  EXPECT_LT(white, image.pixels.size() / 10) << white << " white pixels";

  EXPECT_TRUE(LeftBehind().empty());
  EXPECT_EQ(pagetest::ProcessesRunFromUnpackFolders(mFolder), 0);
  for (const int pid : pagetest::GamePids(run.err)) EXPECT_TRUE(pagetest::ProcessGone(pid));
  EXPECT_TRUE(fs::is_empty(mFolder / "data"));
}

// The page goes while the game is unpacked: no game is started without the
// control's window, and the files go.
TEST_F(WebEdition, NoGameStartsOnceTheControlWindowIsGone) {
  const PageRun run =
      RunPage(SHIPPED_CONTROL, {"--param", "Corvex=yes"}, "destroy-page\nwait-state failed 20000\nrelease\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(pagetest::GamePids(run.err).empty()) << run.err;
  EXPECT_NE(run.err.find("the game is not started"), std::string::npos) << run.err;
  EXPECT_TRUE(LeftBehind().empty());
}

// Released at once: the unpacking stops, no game starts, and the release is quick.
TEST_F(WebEdition, AReleaseRightAfterTheWindowStartsNoGame) {
  const PageRun run = RunPage(SHIPPED_CONTROL, {"--param", "Corvex=yes"}, "release\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const int ms = ReleaseMs(run.out);
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 1000);
  EXPECT_TRUE(pagetest::GamePids(run.err).empty()) << run.err;
  EXPECT_TRUE(LeftBehind().empty());
}

}  // namespace
