/*
 * Runs the engine's event pump against the null window backend: tests inject input or window
 * messages, then check which events GetEvent returns and what state the window, display and host
 * are left in. Start has to come first, and it drains the start-up events so that later counts
 * hold just what the test caused. Drain collects events up to the next kIdle; a swallowed message
 * still shows up as kNothing and counts. Held keys, focus and mouse capture persist between
 * drains, so the order of the inputs matters.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PlatformFixture.h"
#include "engine/display/TDXContext.h"
#include "engine/display/TPlatformData.h"
#include "engine/host/HostChannel.h"
#include "engine/platform/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/platform/TPlatform.h"
#include "engine/services/EngineLinks.h"
#include "engine/services/Settings.h"
#include "engine/services/TEngine.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TVecFont.h"
#include "ui/text/TZnMiniVecDraw.h"
#include "engine/text/TStringTable.h"
#include "platform/gfx/Gfx.h"
#include "platform/window/TestHooks.h"

using namespace win;

namespace {

using Pump = PlatformFixture;

TEST_F(Pump, ActivatingClickAndItsReleaseAreFiltered) {
  Start("", false);
  InputFocus(mWindow, false);
  EXPECT_EQ(Types(), (std::vector<int>{TEvent::kActivate}));
  InputButton(mWindow, 0, true, 10, 10);
  InputButton(mWindow, 0, false, 10, 10);
  // The click that brings the window back yields the activation, and its press and release are
  // both swallowed as kNothing. The identical second click gets through, which shows that the
  // filter covers one click and then ends.
  EXPECT_EQ(Types(), (std::vector<int>{TEvent::kActivate, TEvent::kNothing, TEvent::kNothing}));
  InputButton(mWindow, 0, true, 10, 10);
  InputButton(mWindow, 0, false, 10, 10);
  EXPECT_EQ(Types(), (std::vector<int>{TEvent::kLeftDown, TEvent::kLeftUp}));
}

TEST_F(Pump, KeysAndAltCombinations) {
  Start("", false);
  struct Case {
    std::vector<int> held;
    int vk;
    bool extended;
    TEvent expected;
  };
  // Insert is reported with Shift held but comes back as kNothing alone or with Ctrl. Alt lets the
  // letter and the arrow through and holds back F1. The extended flag joins the modifiers of a
  // reported key, as in the two Shift+Insert rows.
  const Case cases[] = {
      {{VK_SHIFT}, VK_INSERT, false, {TEvent::kKeyDown, VK_INSERT, 0, 0, TEvent::kShift}},
      {{VK_SHIFT}, VK_INSERT, true, {TEvent::kKeyDown, VK_INSERT, 0, 0, TEvent::kShift | TEvent::kExtended}},
      {{}, VK_INSERT, true, {TEvent::kNothing, 0, 0, 0, 0}},
      {{VK_CONTROL}, VK_INSERT, true, {TEvent::kNothing, 0, 0, 0, 0}},
      {{VK_MENU}, 'A', false, {TEvent::kKeyDown, 'A', 0, 0, TEvent::kAlt}},
      {{VK_MENU, VK_SHIFT}, VK_LEFT, true, {TEvent::kKeyDown, VK_LEFT, 0, 0, 4 | 1 | 8}},
      {{VK_MENU}, VK_F1, false, {TEvent::kNothing, 0, 0, 0, 0}},
      {{VK_CONTROL}, 'C', false, {TEvent::kKeyDown, 'C', 0, 0, TEvent::kCtrl}},
  };
  for (const Case& c : cases) {
    for (int vk : c.held) InputKey(mWindow, vk, true, false);
    // The held keys produce events of their own; draining them here leaves exactly one event for
    // the key under test. They are released after it so that no modifier leaks into the next case.
    Drain();
    InputKey(mWindow, c.vk, true, c.extended);
    const auto events = Drain();
    for (int vk : c.held) InputKey(mWindow, vk, false, false);
    Drain();
    ASSERT_EQ(events.size(), 1u) << c.vk;
    const TEvent& e = events[0];
    EXPECT_EQ(e.type, c.expected.type) << c.vk;
    EXPECT_EQ(e.detail, c.expected.detail) << c.vk;
    EXPECT_EQ(e.modifiers, c.expected.modifiers) << c.vk;
  }
}

TEST_F(Pump, AltEnterInAWindowSwitchesFullScreen) {
  Start("", false);
  InputKey(mWindow, VK_MENU, true, false);
  InputKey(mWindow, VK_RETURN, true, false);
  // The switch sets up the display again, which the pump reports next.
  auto events = Drain();
  // The Alt press itself is the first event, then come the switch, with detail 1 for full screen,
  // and the display change.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].type, TEvent::kFullScreenSwitch);
  EXPECT_EQ(events[1].detail, 1);
  EXPECT_EQ(events[2].type, TEvent::kDisplayChange);
  EXPECT_TRUE(mEngine->IsFullScreen());
  // Alt is still held from above, so Return alone switches back, and the list now starts with the
  // switch itself, detail 0 for a window.
  InputKey(mWindow, VK_RETURN, true, false);
  events = Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].detail, 0);
  EXPECT_EQ(events[1].type, TEvent::kDisplayChange);
}

// Alt+Enter asks the display for a window, which it refuses when the desktop
// cannot hold one: nothing is set up again and the window stays full screen.
TEST_F(Pump, AltEnterKeepsFullScreenWhenTheDisplayRefusesAWindow) {
  Start("", false);
  ASSERT_TRUE(mEngine->SetFullScreen(true));
  Drain();
  TPlatformData& display = *mPlatform->GetDisplay();
  display.Context().SetDesktopCaps(800, 600, -1);  // the display is not smaller than the desktop
  InputKey(mWindow, VK_MENU, true, false);
  InputKey(mWindow, VK_RETURN, true, false);
  const auto events = Drain();
  // A switch that succeeds adds a kDisplayChange as third event. Its absence shows that nothing
  // was set up again, while detail 1 reports the mode that stayed.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].type, TEvent::kFullScreenSwitch);
  EXPECT_EQ(events[1].detail, 1);
  EXPECT_TRUE(display.IsFullScreen());
  EXPECT_TRUE(win::IsFullScreen(mWindow)) << "the window agrees with the display";
}

TEST_F(Pump, BringToFrontWantsTheTopmostLayer) {
  // The process id keeps test processes running side by side from sharing a log folder.
  const std::string folder = (std::filesystem::temp_directory_path() / "vantorel-pump-test" /
                              ("front-" + std::to_string(::getpid())))
                                 .string();
  std::filesystem::create_directories(folder);
  SetLogFolder(folder.c_str());
  Start("", false);
  ASSERT_TRUE(mEngine->SetFullScreen(true));
  Drain();
  auto logText = [] {
    std::ifstream in(GetLogPath().CStr());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string kNotTopmost = "Window does NOT have topmost style";
  // The searches start at this offset, so a line logged earlier, during start-up or the switch,
  // cannot decide the result.
  const size_t before = logText().size();
  mPlatform->BringToFront();
  EXPECT_EQ(logText().find(kNotTopmost, before), std::string::npos) << "full screen is topmost";
  // This overwrites the whole extended style, which drops the topmost bit that full screen had
  // set; the next BringToFront must then log the complaint.
  SetWindowLong(mWindow, GWL_EXSTYLE, WS_EX_APPWINDOW);
  mPlatform->BringToFront();
  EXPECT_NE(logText().find(kNotTopmost, before), std::string::npos);
  EXPECT_TRUE(GetWindowLong(mWindow, GWL_STYLE) & WS_VISIBLE);
  // The log is pointed away from the folder before the folder is deleted.
  SetLogFolder(nullptr);
  std::filesystem::remove_all(folder);
}

TEST_F(Pump, AltEnterEmbeddedDoesNothingWithoutTheHostFlag) {
  Start("-wnd=1a2b", true);
  InputKey(mWindow, VK_MENU, true, false);
  InputKey(mWindow, VK_RETURN, true, false);
  const auto events = Drain();
  ASSERT_EQ(events.size(), 2u);
  // Without -xk in the command line an embedded program swallows the Return; the event before it
  // is the Alt press.
  EXPECT_EQ(events[1].type, TEvent::kNothing);
  EXPECT_FALSE(mEngine->IsFullScreen());
}

TEST_F(Pump, AltEnterUnderXkAsksTheHost) {
  Start("-wnd=1a2b -xk=1", true);
  Msg m;
  // Empties the host's queue of whatever start-up sent, so that the next message taken is the one
  // Alt+Enter caused.
  while (TestTakeForeignMessage(kHost, &m)) {
  }
  InputKey(mWindow, VK_MENU, true, false);
  InputKey(mWindow, VK_RETURN, true, false);
  const auto events = Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].type, TEvent::kFullScreenSwitch);
  EXPECT_EQ(events[1].detail, 0);  // the display itself stays windowed
  ASSERT_TRUE(TestTakeForeignMessage(kHost, &m));
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(m.time, 1u);  // sent, not posted
  EXPECT_TRUE(mEngine->IsFullScreen());  // as last asked of the host
  EXPECT_FALSE(TestTakeForeignMessage(kHost, &m));  // no event texts under the host flag
}

TEST_F(Pump, WheelButtonsAndCapture) {
  Start("", false);
  InputButton(mWindow, 0, true, 1, 1);  // the window is active: no filtering
  Drain();
  InputButton(mWindow, 0, false, 1, 1);
  Drain();
  InputWheel(mWindow, 120, 0, 0);
  InputWheel(mWindow, -120, 0, 0);
  PostMessage(mWindow, WM_XBUTTONDOWN, 0, 0);  // neither extra-button flag
  auto events = Drain();
  ASSERT_EQ(events.size(), 3u);
  // A wheel step is reported as a button number in detail: 6 for +120 and 7 for -120.
  EXPECT_EQ(events[0].detail, 6);
  EXPECT_EQ(events[1].detail, 7);
  EXPECT_EQ(events[2].type, TEvent::kNothing);
  // The extra-button press gave no usable event, yet it captured the mouse; the matching release
  // has to let it go again.
  EXPECT_EQ(GetCapture(), mWindow);
  PostMessage(mWindow, WM_XBUTTONUP, 0, 0);
  Drain();
  EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(Pump, MinimiseAndRestoreCancelOut) {
  Start("", false);
  InputMinimized(mWindow, true);
  InputMinimized(mWindow, false);
  // Nothing is drained between the two calls, so the pump sees the window active as before and
  // reports no change. The minimising below has no restore after it and is reported, with detail 0
  // for inactive.
  EXPECT_TRUE(Types().empty());
  InputMinimized(mWindow, true);
  const auto events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, TEvent::kActivate);
  EXPECT_EQ(events[0].detail, 0);
}

// A lost display is restored by the pump while the window is up and waits
// while it is minimised, whether the loss came before the minimising was
// reported or after.
TEST_F(Pump, LostDisplayIsRestoredOnceTheWindowIsUp) {
  Start("", false);
  TPlatformData& display = *mPlatform->GetDisplay();
  for (const bool lostFirst : {true, false}) {
    // The first round marks the device lost before the window goes down; the second leaves that to
    // the assignment after the activation event.
    if (lostFirst) display.Device().lost = true;
    InputMinimized(mWindow, true);
    TEvent e;
    EXPECT_EQ(mEngine->GetEvent(&e), TEvent::kActivate);
    display.Device().lost = true;
    // GetEvent is called singly here because a lost device on a minimised window gives kNothing,
    // not kIdle; Drain would go round until its limit of 100.
    EXPECT_EQ(mEngine->GetEvent(&e), TEvent::kNothing);
    EXPECT_EQ(mEngine->GetEvent(&e), TEvent::kNothing);
    EXPECT_FALSE(display.IsDeviceReady());
    InputMinimized(mWindow, false);
    // The activation is reported first and the device is restored on the call after it, so
    // readiness can be checked only after both.
    EXPECT_EQ(mEngine->GetEvent(&e), TEvent::kActivate);
    EXPECT_EQ(mEngine->GetEvent(&e), TEvent::kNothing);  // the restore
    EXPECT_TRUE(display.IsDeviceReady()) << lostFirst;
    Drain();
  }
}

// The desktop's new size is read when the display changes while the window is down.
TEST_F(Pump, DisplayChangeRereadsTheDesktopWhileInactive) {
  Start("", false);
  TDXContext& context = mPlatform->GetDisplay()->Context();
  gfx::GfxAdapterProfile profile = gfx::GfxMachine::Get().Profile();
  const int before = context.DesktopWidth();
  profile.desktopWidth = before + 64;
  gfx::GfxMachine::Get().SetProfile(profile);
  SendMessage(mWindow, WM_DISPLAYCHANGE, 32, 0);
  // While the window is active the message leaves the stored desktop width alone, even though the
  // profile already holds the new one.
  EXPECT_EQ(context.DesktopWidth(), before);
  InputMinimized(mWindow, true);
  // No drain is needed after minimising: the window procedure already treats the program as
  // inactive when this message is sent.
  SendMessage(mWindow, WM_DISPLAYCHANGE, 32, 0);
  EXPECT_EQ(context.DesktopWidth(), before + 64);
  // The machine profile is shared by the process, so the changed width would otherwise reach later
  // tests.
  gfx::GfxMachine::Get().Reset();
}

TEST_F(Pump, HoverThenLeave) {
  Start("", false);
  InputMouseMove(mWindow, 40, 30);
  auto events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, TEvent::kMouseMove);
  EXPECT_EQ(events[0].x, 40);
  // Moving the test clock 10 ms past the hover time stands in for a real wait; the pointer has not
  // moved since, so a hover is due.
  TestSetClockOffset(kHoverTimeMs + 10);
  EXPECT_EQ(Types(), (std::vector<int>{TEvent::kHover}));
  InputMouseLeave(mWindow);
  events = Drain();
  ASSERT_EQ(events.size(), 2u);  // the leave message, then the pending leave event
  EXPECT_EQ(events[1].type, TEvent::kMouseLeave);
  // The leave event carries the last known pointer position, 40 from the move above.
  EXPECT_EQ(events[1].x, 40);
}

TEST_F(Pump, CloseAsksAndQuitEnds) {
  Start("", false);
  InputClose(mWindow);
  // Closing only produces a request and the window survives it; the program ends the pump itself
  // through PostQuit.
  EXPECT_EQ(Types(), (std::vector<int>{TEvent::kQuitRequest}));
  EXPECT_TRUE(IsWindow(mWindow));
  mEngine->PostQuit(0);
  TEvent e;
  EXPECT_EQ(mEngine->GetEvent(&e), TEvent::kQuit);
}

TEST_F(Pump, HostCommandsArriveThroughTheWindow) {
  Start("-wnd=1a2b -corvex", true);
  // The edition and the parent window must be set before the first GetEvent, since that call is
  // the one that opens the wait.
  SetCorvexEdition();
  HostSetParentWindow(kHost);
  TEvent e;
  mEngine->GetEvent(&e);  // posts SessionReady and opens the wait
  EXPECT_TRUE(HostIsWaiting());
  PostMessage(mWindow, WM_USER, 9, 0);
  // WM_USER with 9 ends the wait, but the pump may have other messages to handle first, hence up
  // to three calls.
  for (int i = 0; i < 3 && HostIsWaiting(); ++i) mEngine->GetEvent(&e);
  EXPECT_FALSE(HostIsWaiting());
  // A sent message is answered by the window procedure directly, without a turn of the pump.
  EXPECT_EQ(SendMessage(mWindow, WM_USER + 100, 0, 0), 1);
}

// A close request is reported from every wait of the pump: the page's wait in
// the first web edition, and a lost display while the window is down.
TEST_F(Pump, CloseIsReportedFromEveryWait) {
  for (const bool pageWait : {true, false}) {
    // The flag also selects the start: the page's wait needs the embedded program with its host
    // window, the lost display an ordinary window.
    Start(pageWait ? "-wnd=1a2b -corvex" : "", pageWait);
    TEvent e;
    if (pageWait) {
      SetCorvexEdition();
      HostSetParentWindow(kHost);
      mEngine->GetEvent(&e);  // posts SessionReady and opens the wait
      ASSERT_TRUE(HostIsWaiting());
    } else {
      InputMinimized(mWindow, true);
      EXPECT_EQ(mEngine->GetEvent(&e), TEvent::kActivate);
      mPlatform->GetDisplay()->Device().lost = true;
      EXPECT_EQ(mEngine->GetEvent(&e), TEvent::kNothing);
    }
    InputClose(mWindow);
    int type = TEvent::kNothing;
    // The wait may still return kNothing before the close is seen, so up to five calls are
    // allowed; a pump that never reports it fails instead of hanging.
    for (int i = 0; i < 5 && type != TEvent::kQuitRequest; ++i) type = mEngine->GetEvent(&e);
    EXPECT_EQ(type, TEvent::kQuitRequest) << pageWait;
    mEngine->PostQuit(0);
    EXPECT_EQ(mEngine->GetEvent(&e), TEvent::kQuit) << pageWait;
    // Start builds a new platform and engine each round, so the old ones are ended here in
    // TearDown's order. The null pointer makes TearDown's own delete harmless after the last
    // round.
    delete mEngine;
    mEngine = nullptr;
    win::Shutdown();
    win::TestClearForeignWindows();
  }
}

}  // namespace

namespace {

TEST_F(Pump, StartUpReadsTheAssetFolderAndRecordsTheVersion) {
  Start("", false);
  EXPECT_EQ(GetConfig("game"), "vantorel");  // from assets/settings.xml beside the program
  EXPECT_EQ(GetConfig("locale"), "en");
  EXPECT_EQ(GetConfig("gamename"), "Vantorel");
  EXPECT_EQ(GetConfig("computerid").Length(), 16);
  ASSERT_NE(mEngine->GetStringTable(), nullptr);
  EXPECT_EQ(mEngine->GetStringTable()->GetString("windowtitle"), "Vantorel");
  // The extra arguments fill the places in the stored text in order, 3 and then 10.
  EXPECT_EQ(mEngine->GetStringTable()->GetString("level_of", "3", "10"), "Level 3 of 10");
}

// String tables of the per-user folder are files whose own name begins with
// "string" in lower case; "Strings.xml" is not one, whatever the name map keeps.
TEST_F(Pump, StartUpLoadsOnlyLowerCaseStringFilesOfTheUserFolder) {
  // The folder has to be set and filled before Start, which hands it to the platform object before
  // the engine is made.
  mDataFolder = (std::filesystem::temp_directory_path() / "vantorel-pump-test" /
                 ("strings-" + std::to_string(::getpid())))
                    .string();
  std::filesystem::create_directories(mDataFolder);
  // Builds a one-row spreadsheet in which the first cell is the label and the second its text.
  auto workbook = [](const char* label, const char* text) {
    return std::string("<?xml version=\"1.0\"?>\n<Workbook><Worksheet ss:Name=\"Texts\"><Table>\n<Row><Cell><Data "
                       "ss:Type=\"String\">") +
           label + "</Data></Cell><Cell><Data ss:Type=\"String\">" + text +
           "</Data></Cell></Row>\n</Table></Worksheet></Workbook>\n";
  };
  // This file redefines a label the program's own table has, so loading it by mistake would turn
  // the title into "Capitals". The second file adds a new label, which proves that the folder was
  // read at all.
  std::ofstream(mDataFolder + "/Strings.xml") << workbook("windowtitle", "Capitals");
  std::ofstream(mDataFolder + "/strings_extra.xml") << workbook("extra_label", "Extra");
  Start("", false);
  TStringTable* table = mEngine->GetStringTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetString("extra_label"), "Extra");
  EXPECT_EQ(table->GetString("windowtitle"), "Vantorel");
  std::filesystem::remove_all(mDataFolder);
}

}  // namespace

// The first display mode makes the one vector-font renderer and calibrates it;
// the platform object owns it and the font table, and shutdown ends both.
TEST_F(Pump, FirstDisplayModeMakesTheFontRendererAndShutdownEndsItAndTheFonts) {
  Start("", false);
  TZnMiniVecDraw* renderer = mPlatform->vecDraw;
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(TZnMiniVecDraw::Instance(), renderer);
  // A passing calibration candidate puts a span's row on its own pixel row.
  EXPECT_EQ(renderer->BatchCapacity(), 256);
  EXPECT_LT(renderer->SpanOffset(2), 0.5f);
  // Start has already set one mode; a second must keep the same renderer object, not make another.
  mEngine->SetDisplayMode(800, 600, 0);
  EXPECT_EQ(mPlatform->vecDraw, renderer);
  ASSERT_NE(mPlatform->fontTable, nullptr);
  EXPECT_EQ(TFontTable::Instance(), mPlatform->fontTable);
  TVecFont* font = GetFont("__DEFAULT");
  ASSERT_NE(font, nullptr);
  EXPECT_GE(font->FindGlyph('W'), 0);
  // Asking again by the same name returns the same object, so callers share one font.
  EXPECT_EQ(GetFont("__DEFAULT"), font);
  delete mEngine;
  // TearDown deletes mEngine too, so it must be null after this early delete.
  mEngine = nullptr;
  EXPECT_EQ(TZnMiniVecDraw::Instance(), nullptr);
  EXPECT_EQ(TFontTable::Instance(), nullptr);
}
