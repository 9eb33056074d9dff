// The web edition end to end: pagehost with the shipped control, which unpacks the
// real game it carries, starts it inside the page, relays both ways and leaves
// nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gfx/SurfacePng.h"
#include "support/GameTime.h"
#include "support/XFloodRun.h"
#include "tests/hostcontrol/support/PageHostRun.h"

// After every other header: Xlib's macros would clash with them.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using pagetest::Matching;
using pagetest::PageRun;
using pagetest::ReadAll;

class WebEdition : public pagetest::PageHostFixture {};

// The game's window in the page: the page's window, named "pagehost", holds
// the control's, which holds the game's. 0 while there is none.
unsigned long GameWindowInPage(Display* d) {
  const auto children = [d](Window w) {
    Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (XQueryTree(d, w, &root, &parent, &list, &count) && list) found.assign(list, list + count);
    if (list) XFree(list);
    return found;
  };
  for (const Window top : children(DefaultRootWindow(d))) {
    char* name = nullptr;
    const bool page = XFetchName(d, top, &name) && name && std::string(name) == "pagehost";
    if (name) XFree(name);
    if (!page) continue;
    const std::vector<Window> control = children(top);
    const std::vector<Window> game = control.empty() ? std::vector<Window>() : children(control[0]);
    return game.empty() ? 0 : game[0];
  }
  return 0;
}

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

// A page killed outright (SIGKILL) while its game plays, or while the game is
// unpacked, leaves its folder behind; the next page's control removes it, and
// nothing is left once that page is done.
TEST_F(WebEdition, AKilledPagesFolderGoesWithTheNextPage) {
  for (const bool playing : {true, false}) {
    const char* when = playing ? "during play" : "while unpacking";
    const pid_t page = StartPage(SHIPPED_CONTROL, {"--param", "Corvex=yes"},
                                 playing ? "wait-state running 90000\nsleep 60000\n" : "sleep 60000\n");
    const auto ready = [&] {
      const std::string out = ReadAll(mFolder / "out.txt"), err = ReadAll(mFolder / "err.txt");
      if (playing) return !Matching(out, "state running").empty();
      // The folder is there and locked by its control, and no game has started.
      const std::vector<std::string> left = LeftBehind();
      return left.size() == 1 && fs::exists(fs::path(left[0]) / ".owner.lock") &&
             pagetest::GamePids(err).empty();
    };
    bool seen = false;
    for (int i = 0; i < 30000 && !seen; ++i) {
      seen = ready();
      if (!seen) usleep(2000);
    }
    kill(page, SIGKILL);
    const PageRun killed = Finish(page);
    ASSERT_TRUE(seen) << when << "\n" << killed.out << killed.err;
    if (!playing) {
      ASSERT_TRUE(pagetest::GamePids(killed.err).empty()) << "the game had started\n" << killed.err;
    }
    for (const int pid : pagetest::GamePids(killed.err)) {
      for (int i = 0; i < 100 && !pagetest::ProcessGone(pid); ++i) usleep(50 * 1000);
      EXPECT_TRUE(pagetest::ProcessGone(pid)) << when;
    }
    ASSERT_EQ(LeftBehind().size(), 1u) << when;

    const PageRun next =
        RunPage(SHIPPED_CONTROL, {"--param", "Corvex=yes"}, "wait-state running 90000\nrelease\n");
    ASSERT_EQ(next.status, 0) << when << "\n" << next.out << next.err;
    EXPECT_NE(next.err.find("left by a control that is gone"), std::string::npos) << when << "\n" << next.err;
    EXPECT_TRUE(LeftBehind().empty()) << when;
  }
}

// A page whose control runs keeps its folder while another page comes and goes.
TEST_F(WebEdition, ALiveControlsFolderStays) {
  const pid_t first =
      StartPage(SHIPPED_CONTROL, {"--param", "Corvex=yes"}, "wait-state running 90000\nsleep 60000\n");
  bool running = false;
  for (int i = 0; i < 9000 && !running; ++i) {
    running = !Matching(ReadAll(mFolder / "out.txt"), "state running").empty();
    if (!running) usleep(10 * 1000);
  }
  ASSERT_TRUE(running);
  const std::vector<std::string> folders = LeftBehind();
  ASSERT_EQ(folders.size(), 1u);
  // The second page writes its output beside the first's.
  testsupport::ChildSpec spec;
  spec.program = PAGEHOST_PROGRAM;
  std::ofstream(mFolder / "steps2.txt") << "wait-state running 90000\nrelease\n";
  spec.args = {"--control",  SHIPPED_CONTROL, "--param",
               "Corvex=yes", "--steps",       (mFolder / "steps2.txt").string()};
  spec.env = {"XDG_RUNTIME_DIR=" + (mFolder / "run").string(), "TMPDIR=" + (mFolder / "tmp").string(),
              "XDG_DATA_HOME=" + (mFolder / "data").string(), "VANTOREL_AUDIO=null",
              "LSAN_OPTIONS=suppressions=" VANTOREL_SOURCE_DIR "/tests/platform/page/lsan.supp"};
  spec.outFile = (mFolder / "out2.txt").string();
  spec.errFile = (mFolder / "err2.txt").string();
  spec.timeoutSeconds = 200;
  int status = 0;
  waitpid(testsupport::StartChild(spec), &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(mFolder / "err2.txt");
  EXPECT_EQ(LeftBehind(), folders);
  kill(first, SIGTERM);  // ends its steps; it releases its control on the way out
  Finish(first);
  EXPECT_TRUE(LeftBehind().empty());
}

// Another client on the display floods the game's window in the page: with
// property changes, with synthetic events of no meaning to the game, or with
// the game's own messages (one it answers and otherwise ignores). The game's
// memory stays where it was, and it ends within about a second of SIGTERM or
// of its page's end (pagehost killed outright). A flood once grew the game by
// gigabytes and kept it running for minutes after either.
TEST_F(WebEdition, AFloodedGameStaysBoundedAndEndsPromptly) {
  // Freed memory is held back by the address sanitizer up to a quota of
  // hundreds of megabytes, which would hide what the game keeps.
  const char* asan = std::getenv("ASAN_OPTIONS");
  mExtraEnv = {std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":quarantine_size_mb=8"};
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // the page's windows go under the test
  struct Case {
    const char* flood;
    bool pageEnds;  // else SIGTERM to the game
  };
  for (const Case c : {Case{"properties", false}, Case{"events", true}, Case{"messages", false}}) {
    const std::string what = std::string(c.flood) + (c.pageEnds ? ", the page ends" : ", SIGTERM");
    const pid_t page =
        StartPage(SHIPPED_CONTROL, {"--param", "Corvex=yes"}, "wait-state running 90000\nsleep 120000\n");
    // Up once it waits for the page's answer to its first event, its window in the page.
    unsigned long window = 0;
    for (int i = 0; i < 9000 && !window; ++i) {
      if (!Matching(ReadAll(mFolder / "out.txt"), "event SessionReady").empty()) window = GameWindowInPage(d);
      if (!window) usleep(10 * 1000);
    }
    const std::vector<int> games = pagetest::GamePids(ReadAll(mFolder / "err.txt"));
    if (!window || games.size() != 1) {
      kill(page, SIGKILL);
      const PageRun failed = Finish(page);
      FAIL() << what << ": the game did not come up\n" << failed.out << failed.err;
    }
    const pid_t game = games[0];
    const long before = testsupport::ResidentKb(game);
    const pid_t flood = testsupport::StartXFlood(window, c.flood);
    sleep(3);
    const long during = testsupport::ResidentKb(game);
    if (c.pageEnds) {
      kill(page, SIGKILL);
    } else {
      kill(game, SIGTERM);
    }
    const bool ended = testsupport::EndsWithin(game, 2.0 * testsupport::BuildTimeScale());
    testsupport::StopXFlood(flood);
    if (!ended) kill(game, SIGKILL);
    kill(page, SIGTERM);
    const PageRun run = Finish(page);
    EXPECT_TRUE(ended) << what << "\n" << run.out << run.err;
    ASSERT_GT(before, 0) << what;
    EXPECT_LT(during - before, 48 * 1024)
        << what << ": " << before << " KiB before the flood, " << during << " KiB in it";
    EXPECT_EQ(pagetest::ProcessesRunFromUnpackFolders(mFolder), 0) << what;
  }
  XCloseDisplay(d);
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
