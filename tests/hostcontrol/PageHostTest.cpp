// pagehost with a test build of the control that starts the test game: the page's
// methods reach the game in order, the game's events reach the page, the game's
// window covers the control's, and the control's refusals show.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hostcontrol/vantorelctl.h"
#include "platform/gfx/SurfacePng.h"
#include "platform/window/x11/XBridge.h"
#include "support/ChildProcess.h"
#include "tests/hostcontrol/support/PageHostRun.h"
#include "tests/hostcontrol/testgame/TestGameColour.h"

// After every other header: Xlib's macros would clash with them.
#include <X11/Xlib.h>

#include "tests/hostcontrol/support/InProcessPage.h"

namespace {

namespace fs = std::filesystem;
using pagetest::Matching;
using pagetest::PageRun;
using pagetest::ReadAll;

class PageHost : public pagetest::PageHostFixture {
 protected:
  PageRun RunPage(const std::vector<std::string>& args, const std::string& steps,
                  const std::string& control = TEST_CONTROL) {
    return PageHostFixture::RunPage(control, args, steps);
  }
};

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

  const std::vector<std::string> results = Matching(run.out, "result ");
  ASSERT_EQ(results.size(), 13u) << run.out;
  for (const std::string& r : results) EXPECT_NE(r.find(" 0x00000000"), std::string::npos) << r;
  EXPECT_EQ(Matching(run.out, "event "), (std::vector<std::string>{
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
  const std::vector<std::string> states = Matching(run.out, "state ");
  EXPECT_EQ(states,
            (std::vector<std::string>{"state loading \"Loading Vantorel...\"", "state running \"\""}));
  EXPECT_NE(run.err.find("the game exited with 0"), std::string::npos) << run.err;
  // The release asks the game to quit, which is enough for a game that listens.
  EXPECT_NE(run.err.find("testgame: ended by the quit message"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("sent SIG"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("x-errors 0"), std::string::npos) << run.out;
  EXPECT_TRUE(LeftBehind().empty());
  for (const int pid : pagetest::GamePids(run.err)) EXPECT_TRUE(pagetest::ProcessGone(pid));

  gfx::ArgbImage image;
  ASSERT_TRUE(gfx::ReadPng(shot, image));
  ASSERT_EQ(image.width, 640);
  for (const auto& [x, y] : {std::pair{1, 1}, {320, 240}, {638, 478}})
    EXPECT_EQ(image.At(x, y) & 0xffffff, kTestGameColour) << x << "," << y;
}

// A text too long, and one of no form the game sends, never reach the page;
// the next text arrives whole.
TEST_F(PageHost, OverlongAndForeignTextsAreDroppedAndTheNextArrivesWhole) {
  const PageRun run = RunPage({"--param", "GameData=longtext foreigntext"},
                              "wait-event SessionReady 30000\nwait-event GameReady 10000\nrelease\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<std::string> events = Matching(run.out, "event ");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], "event SessionReady(\"<data></data>\")");
  EXPECT_EQ(run.out.find("alert("), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("longer than 1,023 characters was dropped"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("an event text that the game does not send was dropped (22 characters)"),
            std::string::npos)
      << run.err;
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

// Each ends with the box saying the game cannot run, a diagnostic, no game and
// nothing left behind.
TEST_F(PageHost, BadCasesEndInCannotRun) {
  const struct {
    const char* what;
    std::string control;
    std::vector<std::string> args;
    const char* diagnostic;
  } cases[] = {
      {"DownloadUrl",
       TEST_CONTROL,
       {"--param", "DownloadUrl=http://x/ -host=/bin/sh"},
       "parameter DownloadUrl"},
      {"Options", TEST_CONTROL, {"--param", "Options=a=1&options=2"}, "parameter Options"},
      {"AnonymousScores", TEST_CONTROL, {"--param", "AnonymousScores=1 -cheat"}, "parameter AnonymousScores"},
      {"HideLogos", TEST_CONTROL, {"--param", "HideLogos=--multiple"}, "parameter HideLogos"},
      {"Corvex", TEST_CONTROL, {"--param", "Corvex=-xk=1"}, "parameter Corvex"},
      {"GameData", TEST_CONTROL, {"--param", "GameData=-wd=/tmp"}, "parameter GameData"},
      {"a damaged cabinet", DAMAGED_CONTROL, {}, "a failed checksum"},
      {"a traversal cabinet", TRAVERSAL_CONTROL, {}, "not a plain relative path"},
      {"a cabinet without the program", NOPROGRAM_CONTROL, {}, "refused: no program"},
      {"a program that exits before its window",
       TEST_CONTROL,
       {"--param", "GameData=exitearly"},
       "the game exited with 1"},
  };
  for (const auto& c : cases) {
    const PageRun run = RunPage(c.args, "wait-state failed 30000\nrelease\n", c.control);
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find("state failed \"Sorry, the game cannot run.\""), std::string::npos) << c.what;
    EXPECT_NE(run.err.find(c.diagnostic), std::string::npos) << c.what << "\n" << run.err;
    EXPECT_TRUE(LeftBehind().empty()) << c.what;
    const std::vector<int> pids = pagetest::GamePids(run.err);
    for (const int pid : pids) EXPECT_TRUE(pagetest::ProcessGone(pid)) << c.what;
    EXPECT_EQ(pids.size(), std::string(c.what).find("exits") != std::string::npos ? 1u : 0u) << c.what;
  }
  EXPECT_FALSE(fs::exists(mFolder / "evil"));
  EXPECT_FALSE(fs::exists(mFolder.parent_path() / "evil"));
}

// A game that ignores the quit, the loss of its window and SIGTERM is killed, and
// the release still returns in time.
TEST_F(PageHost, AGameThatIgnoresTheQuitIsEnded) {
  const PageRun run = RunPage({"--param", "GameData=ignorequit"},
                              "wait-state running 30000\nwait-event SessionReady 10000\nrelease\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const int ms = ReleaseMs(run.out);
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 8000);
  EXPECT_NE(run.err.find("sent SIGKILL"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the game ended by signal 9"), std::string::npos) << run.err;
  for (const int pid : pagetest::GamePids(run.err)) EXPECT_TRUE(pagetest::ProcessGone(pid));
  EXPECT_TRUE(LeftBehind().empty());
}

// A game that takes over a second to honour the quit, within the control's
// wait for it, ends by the quit: no signal is sent.
TEST_F(PageHost, AGameSlowToQuitEndsByTheQuit) {
  const PageRun run = RunPage({"--param", "GameData=slowquit"},
                              "wait-state running 30000\nwait-event SessionReady 10000\nrelease\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_GE(ReleaseMs(run.out), 1000);
  EXPECT_NE(run.err.find("the game exited with 0"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("sent SIG"), std::string::npos) << run.err;
  EXPECT_TRUE(LeftBehind().empty());
}

// The page window goes while the game runs: the game ends by itself.
TEST_F(PageHost, ThePageGoesWhileTheGameRuns) {
  const PageRun run = RunPage({}, "wait-state running 30000\ndestroy-page\nwait-state ended 5000\nrelease\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("the game exited with 0"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("sent SIG"), std::string::npos) << run.err;
  EXPECT_LT(ReleaseMs(run.out), 1000);
  EXPECT_TRUE(LeftBehind().empty());
}

// pagehost killed outright: its X connection closes, its windows go, and the game
// with them.
TEST_F(PageHost, AKilledPageTakesTheGameAlong) {
  const pid_t page = StartPage(TEST_CONTROL, {}, "wait-state running 30000\nsleep 60000\n");
  std::vector<int> pids;
  for (int i = 0; i < 600 && pids.empty(); ++i) {
    usleep(50 * 1000);
    if (!Matching(ReadAll(mFolder / "out.txt"), "state running").empty())
      pids = pagetest::GamePids(ReadAll(mFolder / "err.txt"));
  }
  ASSERT_EQ(pids.size(), 1u) << ReadAll(mFolder / "out.txt") << ReadAll(mFolder / "err.txt");
  kill(page, SIGKILL);
  Finish(page);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = pagetest::ProcessGone(pids[0]);
    if (!gone) usleep(50 * 1000);
  }
  EXPECT_TRUE(gone);
  if (!gone) kill(pids[0], SIGKILL);
}

// Closing the page's window ends a run of steps at once, whatever its step
// waits for: the window manager's close request, or another client
// destroying the window. Its steps once ran on to their end.
TEST_F(PageHost, ClosingThePageEndsTheSteps) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const auto pageWindow = [d] {
    Window root = 0, parent = 0, *list = nullptr, found = 0;
    unsigned count = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &list, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(d, list[i], &name) && name && std::string(name) == "pagehost") found = list[i];
      if (name) XFree(name);
    }
    if (list) XFree(list);
    return found;
  };
  for (const bool destroyed : {false, true}) {
    const char* how = destroyed ? "destroyed by another client" : "closed";
    const pid_t page =
        StartPage(TEST_CONTROL, {}, destroyed ? "wait-event NoSuchEvent 60000\n" : "sleep 60000\n");
    Window window = 0;
    for (int i = 0; i < 600 && !window; ++i) {
      if (!Matching(ReadAll(mFolder / "out.txt"), "state running").empty()) window = pageWindow();
      if (!window) usleep(50 * 1000);
    }
    ASSERT_NE(window, 0u) << how << "\n" << ReadAll(mFolder / "out.txt") << ReadAll(mFolder / "err.txt");
    if (destroyed) {
      XDestroyWindow(d, window);
    } else {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = window;
      e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
      XSendEvent(d, window, False, NoEventMask, &e);
    }
    XSync(d, False);
    const auto start = std::chrono::steady_clock::now();
    const PageRun run = Finish(page);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 1) << how << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find("the page window was closed at the step on line 1"), std::string::npos)
        << how << "\n"
        << run.err;
    EXPECT_LT(seconds, 20.0) << how;
    EXPECT_NE(run.err.find("the game exited with 0"), std::string::npos) << how << "\n" << run.err;
    EXPECT_TRUE(LeftBehind().empty()) << how;
  }
  XCloseDisplay(d);
}

// Two controls in one page: two folders, two games, and both cleaned up.
TEST_F(PageHost, TwoControlsInOnePage) {
  setenv("XDG_RUNTIME_DIR", (mFolder / "run").c_str(), 1);
  void* library = dlopen(TEST_CONTROL, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_EQ(dlsym(library, "vantorelctl_cabinet_start"), nullptr);  // only the function table is exported
  using ApiFunction = const vantorelctl_api_v1* (*)(int);
  const auto* api = reinterpret_cast<ApiFunction>(dlsym(library, "vantorelctl_api"))(VANTORELCTL_ABI_VERSION);
  ASSERT_NE(api, nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window page = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 800, 300, 0, 0, 0x808080);
  XMapWindow(d, page);
  XSync(d, False);
  std::string diagnostics;
  const auto collect = [](void* context, const char* line) {
    *static_cast<std::string*>(context) += line + std::string("\n");
  };
  vantorelctl* controls[2] = {api->create(), api->create()};
  for (int i = 0; i < 2; ++i) {
    api->set_diagnostics_callback(controls[i], collect, &diagnostics);
    ASSERT_EQ(api->create_window(controls[i], nullptr, page, 400 * i, 0, 400, 300, nullptr), VANTORELCTL_OK);
  }
  const auto running = [&] {
    return api->state(controls[0]) == VANTORELCTL_STATE_RUNNING &&
           api->state(controls[1]) == VANTORELCTL_STATE_RUNNING;
  };
  for (int i = 0; i < 3000 && !running(); ++i) {
    pollfd fds[2] = {{api->descriptor(controls[0]), POLLIN, 0}, {api->descriptor(controls[1]), POLLIN, 0}};
    poll(fds, 2, 10);
    for (int c = 0; c < 2; ++c) {
      if (fds[c].revents & POLLIN) api->dispatch(controls[c]);
    }
  }
  EXPECT_TRUE(running()) << diagnostics;
  EXPECT_EQ(LeftBehind().size(), 2u);
  const std::vector<int> pids = pagetest::GamePids(diagnostics);
  ASSERT_EQ(pids.size(), 2u) << diagnostics;
  EXPECT_NE(pids[0], pids[1]);
  // A control has one window at a time and starts its game once.
  EXPECT_EQ(api->create_window(controls[0], nullptr, page, 0, 0, 10, 10, nullptr), VANTORELCTL_FAILED);
  for (vantorelctl* c : controls) api->release(c);
  EXPECT_TRUE(LeftBehind().empty());
  for (const int pid : pids) EXPECT_TRUE(pagetest::ProcessGone(pid));
  EXPECT_EQ(diagnostics.find("SIG"), std::string::npos) << diagnostics;
  XDestroyWindow(d, page);
  XCloseDisplay(d);
  unsetenv("XDG_RUNTIME_DIR");
}

// The page releases the control from the callback of an event of each kind, and
// from its diagnostics callback (during a dispatch, and while the window is made):
// the call that ran the callback finishes first, then the game ends and its files
// go; no callback runs after the release.
TEST_F(PageHost, AReleaseFromInsideACallbackIsSafe) {
  setenv("XDG_RUNTIME_DIR", (mFolder / "run").c_str(), 1);
  pagetest::InProcessPage page(TEST_CONTROL, 400, 300);
  ASSERT_TRUE(page.Ok());
  struct Case {
    std::string what;
    std::string gameData;
    std::string event;       // released on the first event that starts so
    std::string diagnostic;  // released on the first line that holds this
  };
  std::vector<Case> cases;
  for (const char* kind : {"SessionReady", "ScoreSubmit", "ScoreBroadcast", "MaxLevelReached", "GameBreak",
                           "GameReady", "GoDeluxe", "CustomEvent", "GamePause", "GameEnd"})
    cases.push_back({kind, "everykind", kind, ""});
  cases.push_back({"the start's diagnostic", "", "", "the game started as process"});
  cases.push_back({"a refusal while the window is made", "-evil", "", "is not in its form"});
  for (const Case& c : cases) {
    pagetest::InProcessPage::Slot& slot = page.Add({{"GameData", c.gameData}});
    slot.onEvent = [&c](pagetest::InProcessPage::Slot& s, const std::string& text) {
      if (!c.event.empty() && text.rfind(c.event, 0) == 0) pagetest::ReleaseFromCallback(s);
    };
    slot.onDiagnostic = [&c](pagetest::InProcessPage::Slot& s, const std::string& line) {
      if (!c.diagnostic.empty() && line.find(c.diagnostic) != std::string::npos)
        pagetest::ReleaseFromCallback(s);
    };
    EXPECT_EQ(page.CreateWindow(slot, 0, 0, 400, 300), VANTORELCTL_OK) << c.what;
    EXPECT_TRUE(page.PumpUntil([&slot] { return slot.control == nullptr; }, 30000)) << c.what << "\n"
                                                                                    << slot.diagnostics;
    EXPECT_TRUE(slot.releasedInCallback) << c.what;
    if (!c.event.empty()) {
      ASSERT_FALSE(slot.events.empty()) << c.what;
      EXPECT_EQ(slot.events.back().rfind(c.event, 0), 0u) << c.what;
    }
    EXPECT_EQ(slot.eventsAfterRelease, 0) << c.what;
    EXPECT_EQ(slot.diagnosticsAfterRelease, 0) << c.what;
    EXPECT_TRUE(LeftBehind().empty()) << c.what;
    for (const int pid : pagetest::GamePids(slot.diagnostics))
      EXPECT_TRUE(pagetest::ProcessGone(pid)) << c.what;
  }
  unsetenv("XDG_RUNTIME_DIR");
}

// The game's texts arrive at the control's window in 8-byte pieces (WM_USER).
void PostGameText(void* display, unsigned long window, const std::string& text) {
  constexpr uint32_t kWmUser = 0x0400;
  for (size_t at = 0; at <= text.size(); at += 8) {
    uint8_t piece[8] = {};
    memcpy(piece, text.data() + at, std::min<size_t>(8, text.size() + 1 - at));
    uint32_t lo = 0, hi = 0;
    memcpy(&lo, piece, 4);
    memcpy(&hi, piece + 4, 4);
    win::xbridge::Post(display, window, {kWmUser, lo, hi, 0, 0});
  }
}

// Several events reach the control in one dispatch and the page releases it from
// the callback of the first: none of the others reaches the page. The texts are
// all waiting on the control's connection before the dispatch that reads them, so
// every run meets the burst.
TEST_F(PageHost, AReleaseFromTheFirstEventOfABurstStopsTheRest) {
  setenv("XDG_RUNTIME_DIR", (mFolder / "run").c_str(), 1);
  pagetest::InProcessPage page(TEST_CONTROL, 400, 300);
  ASSERT_TRUE(page.Ok());
  // A refused parameter: no game starts, so the test's texts are the only ones.
  pagetest::InProcessPage::Slot& slot = page.Add({{"GameData", "-evil"}});
  slot.onEvent = [](pagetest::InProcessPage::Slot& s, const std::string&) {
    pagetest::ReleaseFromCallback(s);
  };
  ASSERT_EQ(page.CreateWindow(slot, 0, 0, 400, 300), VANTORELCTL_OK);
  ASSERT_NE(slot.window, 0u);
  ASSERT_TRUE(
      page.PumpUntil([&] { return page.api->state(slot.control) == VANTORELCTL_STATE_FAILED; }, 5000));
  const std::vector<std::string> burst = {"SessionReady(\"<data></data>\")", "MaxLevelReached", "GoDeluxe",
                                          "GameEnd(\"<gamedata></gamedata>\")"};
  for (const std::string& text : burst) PostGameText(page.display, slot.window, text);
  XSync(page.display, False);
  usleep(100 * 1000);  // the server has sent them on; let them reach the control's connection
  EXPECT_TRUE(page.PumpUntil([&slot] { return slot.control == nullptr; }, 5000));
  EXPECT_EQ(slot.events, std::vector<std::string>{burst[0]});
  EXPECT_EQ(slot.eventsAfterRelease, 0);
  EXPECT_EQ(slot.diagnosticsAfterRelease, 0);
  unsetenv("XDG_RUNTIME_DIR");
}

// Several controls of one page start their games at the same moment, many times
// over: every game starts (none finds its freshly written program busy).
TEST_F(PageHost, ControlsStartingTogetherAllStart) {
  setenv("XDG_RUNTIME_DIR", (mFolder / "run").c_str(), 1);
  pagetest::InProcessPage page(TEST_CONTROL, 800, 150);
  ASSERT_TRUE(page.Ok());
  for (const auto& [controls, rounds] : {std::pair{2, 20}, std::pair{4, 10}}) {
    for (int round = 0; round < rounds; ++round) {
      std::vector<pagetest::InProcessPage::Slot*> slots;
      for (int i = 0; i < controls; ++i) slots.push_back(&page.Add());
      for (int i = 0; i < controls; ++i)
        ASSERT_EQ(page.CreateWindow(*slots[i], 200 * i, 0, 200, 150), VANTORELCTL_OK);
      const bool running = page.PumpUntil([&page] { return page.AllIn(VANTORELCTL_STATE_RUNNING); }, 30000);
      std::string diagnostics;
      for (const auto* slot : slots) diagnostics += slot->diagnostics;
      ASSERT_TRUE(running) << controls << " controls, round " << round << ":\n" << diagnostics;
      page.Clear();
      EXPECT_TRUE(LeftBehind().empty());
    }
  }
  unsetenv("XDG_RUNTIME_DIR");
}

// A host that forks helper children all through the launch (children that run no
// program and live 500 ms, as a browser's do): the game still starts.
TEST_F(PageHost, AHostThatForksStillStartsTheGame) {
  setenv("XDG_RUNTIME_DIR", (mFolder / "run").c_str(), 1);
  pagetest::InProcessPage page(TEST_CONTROL, 400, 300);
  ASSERT_TRUE(page.Ok());
  std::atomic<bool> stop{false};
  std::vector<pid_t> children;
  std::thread forker([&] {
    while (!stop) {
      const pid_t pid = fork();
      if (pid == 0) {
        usleep(500 * 1000);
        _exit(0);
      }
      if (pid > 0) children.push_back(pid);
      usleep(10 * 1000);
    }
  });
  pagetest::InProcessPage::Slot& slot = page.Add();
  EXPECT_EQ(page.CreateWindow(slot, 0, 0, 400, 300), VANTORELCTL_OK);
  page.PumpUntil([&] { return page.api->state(slot.control) != VANTORELCTL_STATE_LOADING; }, 30000);
  stop = true;
  forker.join();
  EXPECT_EQ(page.api->state(slot.control), VANTORELCTL_STATE_RUNNING) << slot.diagnostics;
  EXPECT_EQ(slot.diagnostics.find("busy"), std::string::npos) << slot.diagnostics;
  EXPECT_GT(children.size(), 1u);
  page.Clear();
  for (const pid_t child : children) waitpid(child, nullptr, 0);
  EXPECT_TRUE(LeftBehind().empty());
  unsetenv("XDG_RUNTIME_DIR");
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
