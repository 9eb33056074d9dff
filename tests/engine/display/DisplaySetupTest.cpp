/*
 * Sends display requests to simulated adapters and checks what the user, the log and the program
 * window end up with. A table of cases drives one parameterised test, where each row shapes the
 * adapter, the host's answers and the injected faults around a single SetDisplay call. The tests
 * after it cover what one row cannot show, such as a second request after a failure, a refused
 * switch or a window that was already moved. The last test leaves the simulated desktop, starts
 * the window layer on SDL and must put the null backend back.
 */
#include <functional>

#include "DisplayFixture.h"
#include "platform/window/TestHooks.h"

using namespace gfx;

namespace {

// One injected failure, passed on to InjectFault. With the default count of 1 only the first
// attempt fails, so the fallback to the other mode can succeed; a count of 1000 outlasts both
// attempts.
struct Fault {
  GfxCall call;
  GfxResult result;
  int skip = 0;
  int count = 1;
};

// One adapter and one request, and what the user and the log must see.
struct SetupCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  // Changes the default profile; null leaves it as it is.
  std::function<void(GfxAdapterProfile&)> adapter;
  std::vector<Fault> faults;
  int width = 800, height = 600;
  bool fullScreen = false, quiet = false;
  bool hosted = false;        // inside a parent window
  bool hostSetsMode = false;  // "-xk="
  bool foreground = true;
  // expected
  bool ready = true;
  // Compared only when SetDisplay succeeds and no exit code is expected; in the other rows the
  // window style shows which mode was reached.
  bool endFullScreen = false;
  // Message rows in the order shown: {12, 10} is the failed window followed by the failed
  // fallback. Empty means that no box may appear.
  std::vector<int> boxes;
  int exitCode = 0;
  // Each must occur somewhere in the log; their order and any further lines are not checked.
  std::vector<const char*> logLines;
  // the program window afterwards
  uint32_t style = 0, exStyle = 0;
  // Edges, not a size: left, top, right, bottom.
  win::Rect rect;
};

// Styles of a framed window, full screen and a child inside the page, all shown.
constexpr uint32_t kFramed = 0x10CE0000, kPopup = 0x90000000, kChild = 0x50000000;
// The two differ only in 0x8, the topmost bit, which full-screen rows expect and framed rows must
// not have.
constexpr uint32_t kAppWindow = 0x40000, kAppTopmost = 0x40008;
// kAtOrigin is where the fixture creates the window, so it means the window was not moved.
// kCentred is 800x600 in the middle of 1920x1080: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 =
// 240. It holds even in rows that shrink the profile's desktop, as centring does not use the
// profile. kFillsParent matches the 1024x768 parent the test adds.
constexpr win::Rect kAtOrigin{0, 0, 800, 600}, kCentred{560, 240, 1360, 840}, kFillsParent{0, 0, 1024, 768};

// Rows are filled by position, so a field inserted in the middle of SetupCase shifts every value
// after it. The flags after the size run fullScreen, quiet, hosted, hostSetsMode, foreground,
// ready, endFullScreen. Neighbouring rows often differ in one flag: an 800x600 desktop sends an
// 800x600 window to full screen without a box, but inside a parent the same request shows box 3
// and exits with -1. Likewise `quiet` removes box 6 for sixteen colours but not the exit.
const SetupCase kCases[] = {
    {"WindowThatFits", nullptr, {}, 800, 600, false, false, false, false, true, true, false, {}, 0, {},
     kFramed, kAppWindow, kCentred},
    {"FullScreen",
     nullptr,
     {},
     800,
     600,
     true,
     false,
     false,
     false,
     true,
     true,
     true,
     {},
     0,
     {"Created screen at 32 bpp."},
     kPopup, kAppTopmost, kCentred},
    {"DesktopTooSmallForWindow",
     [](GfxAdapterProfile& p) { p.desktopWidth = 800, p.desktopHeight = 600; },
     {},
     800,
     600,
     false,
     false,
     false,
     false,
     true,
     true,
     true,
     {},
     0,
     {"SetDisplay Forcing Fullscreen (SMALL)"},
     kPopup, kAppTopmost, kCentred},
    {"DesktopTooSmallInsideParent",
     [](GfxAdapterProfile& p) { p.desktopWidth = 800, p.desktopHeight = 600; },
     {},
     800,
     600,
     false,
     false,
     true,
     false,
     true,
     false,
     false,
     {3},
     -1,
     {},
     kChild, 0, kFillsParent},
    {"PalettisedDesktop",
     [](GfxAdapterProfile& p) { p.desktopColors = 256; },
     {},
     800,
     600,
     false,
     false,
     false,
     false,
     true,
     true,
     true,
     {},
     0,
     {"SetDisplay Forcing Fullscreen (PALLETTED)"},
     kPopup, kAppTopmost, kCentred},
    {"PalettisedInsideParent",
     [](GfxAdapterProfile& p) { p.desktopColors = 256; },
     {},
     800,
     600,
     false,
     false,
     true,
     false,
     true,
     false,
     false,
     {2},
     -1,
     {},
     kChild, 0, kFillsParent},
    {"SixteenColours",
     [](GfxAdapterProfile& p) { p.desktopColors = 16; },
     {},
     800,
     600,
     false,
     false,
     false,
     false,
     true,
     false,
     true,
     {6},
     -1,
     {},
     kPopup, kAppTopmost, kAtOrigin},
    {"SixteenColoursQuiet",
     [](GfxAdapterProfile& p) { p.desktopColors = 16; },
     {},
     800,
     600,
     false,
     true,
     false,
     false,
     true,
     false,
     true,
     {},
     -1,
     {},
     kPopup, kAppTopmost, kAtOrigin},
    {"WindowFailsFullScreenWorks",
     nullptr,
     {{GfxCall::CreateDirectDraw, E_FAIL}},
     800,
     600,
     false,
     false,
     false,
     false,
     true,
     true,
     true,
     {12},
     0,
     {},
     kPopup, kAppTopmost, kCentred},
    {"WindowFailsQuietly",
     nullptr,
     {{GfxCall::CreateDirectDraw, E_FAIL}},
     800,
     600,
     false,
     true,
     false,
     false,
     true,
     true,
     true,
     {},
     0,
     {},
     kPopup, kAppTopmost, kCentred},
    {"FullScreenFailsWindowWorks",
     nullptr,
     {{GfxCall::SetDisplayMode, E_FAIL}},
     800,
     600,
     true,
     false,
     false,
     false,
     true,
     true,
     false,
     {11},
     0,
     {"Failed to create screen at 32 bpp.", "Failed to create a DirectDraw device after trying all GUIDs"},
     kFramed, kAppWindow, kCentred},
    {"NothingWorks",
     nullptr,
     {{GfxCall::CreateDirectDraw, E_FAIL, 0, 1000}},
     800,
     600,
     false,
     false,
     false,
     false,
     true,
     false,
     true,
     {12, 10},
     0,
     {"ERROR FALLBACK FAILED"},
     kPopup, kAppTopmost, kAtOrigin},
    {"FailureInTheBackground",
     nullptr,
     {{GfxCall::CreateDirectDraw, E_FAIL}},
     800,
     600,
     false,
     false,
     false,
     false,
     false,
     false,
     false,
     {},
     0,
     {"SetDisplay marking DirectX Broken: ACTIVE, BACKGROUND"},
     kFramed, kAppWindow, kAtOrigin},
    {"NoVideoMemoryForWindow",
     nullptr,
     {{GfxCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY}},
     800,
     600,
     false,
     false,
     false,
     false,
     true,
     true,
     true,
     {9},
     0,
     {},
     kPopup, kAppTopmost, kCentred},
    {"HostSetsModeWindowTooBig",
     nullptr,
     {},
     1920,
     1080,
     false,
     false,
     false,
     true,
     true,
     true,
     true,
     {8},
     0,
     {},
     kPopup, kAppTopmost, kCentred},
    {"NoHardwareRenderer",
     [](GfxAdapterProfile& p) { p.hardwareDevice = false; },
     {},
     800,
     600,
     false,
     false,
     false,
     false,
     true,
     false,
     true,
     {12, 10},
     0,
     {"TDXContext::Create failed! Could not find a hardware renderer."},
     kPopup, kAppTopmost, kAtOrigin},
    {"SmallTexturesOnly",
     [](GfxAdapterProfile& p) { p.maxTextureWidth = p.maxTextureHeight = 512; },
     {},
     800,
     600,
     false,
     false,
     false,
     false,
     true,
     false,
     true,
     {12, 10},
     0,
     {"TDXContext::Create - context does not support 1024x1024 textures! Failing!"},
     kPopup, kAppTopmost, kAtOrigin},
    {"InsideParentWindow", nullptr, {}, 800, 600, false, false, true, false, true, true, false, {}, 0, {},
     kChild, 0, kFillsParent},
};

class SetupTest : public DisplayFixture, public ::testing::WithParamInterface<SetupCase> {};

}  // namespace

TEST_P(SetupTest, ModeBoxesAndLog) {
  const SetupCase& c = GetParam();
  GfxAdapterProfile profile;
  // Calling an empty std::function would throw.
  if (c.adapter) c.adapter(profile);
  GfxMachine::Get().SetProfile(profile);
  hostSetsMode = c.hostSetsMode;
  foreground = c.foreground;
  if (c.hosted) {
    // The parent handle is made up and lives in the window layer, outside the fixture, so the test
    // removes it again at its end.
    win::TestAddForeignWindow(0x7000, 1024, 768);
    DisplayHost().parentWindow = [] { return uintptr_t(0x7000); };
    DisplayHost().isEmbedded = [] { return true; };
  }
  MakeDisplayObject();
  // Injected only after the display object is made, so that nothing done while making it can use
  // up a fault meant for SetDisplay.
  for (const Fault& f : c.faults) GfxMachine::Get().InjectFault(f.call, f.result, f.skip, f.count);

  const bool ok = pd->SetDisplay(c.width, c.height, c.fullScreen, true, c.quiet, false);
  // Unused faults, such as the rest of a count of 1000, must not reach the checks or the teardown.
  GfxMachine::Get().ClearFaults();

  EXPECT_EQ(MessageRows(), c.boxes);
  EXPECT_EQ(exitCode, c.exitCode);
  // With an exit code expected, the real process would be gone by now, so the returned value means
  // nothing.
  if (c.exitCode == 0) {
    EXPECT_EQ(ok, c.ready);
    if (ok) {
      EXPECT_EQ(pd->IsFullScreen(), c.endFullScreen);
    }
  }
  const std::string log = Log();
  for (const char* line : c.logLines) EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_EQ(win::GetWindowLong(window, win::GWL_STYLE), c.style);
  EXPECT_EQ(win::GetWindowLong(window, win::GWL_EXSTYLE), c.exStyle);
  win::Rect rect;
  ASSERT_TRUE(win::GetWindowRect(window, &rect));
  EXPECT_EQ(rect, c.rect);
  EXPECT_EQ(win::GetParent(window), c.hosted ? win::HWND(0x7000) : 0u);
  if (c.hosted) win::TestRemoveForeignWindow(0x7000);
}

INSTANTIATE_TEST_SUITE_P(Adapters, SetupTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Once neither mode could be set up, any later request ends the process.
TEST_F(DisplayFixture, AfterTotalFailureTheNextSetDisplayEndsTheProcess) {
  MakeDisplayObject();
  // Enough failures for both the windowed attempt and the full-screen fallback.
  GfxMachine::Get().InjectFault(GfxCall::CreateDirectDraw, E_FAIL, 0, 1000);
  EXPECT_FALSE(pd->SetDisplay(800, 600, false, true, false, false));
  // The device could be created again from here on, so the exit below comes from the remembered
  // failure and not from a new one.
  GfxMachine::Get().ClearFaults();
  EXPECT_TRUE(pd->Device().fatal);
  EXPECT_EQ(exitCode, 0);
  pd->SetDisplay(800, 600, false, true, false, false);
  EXPECT_EQ(exitCode, -1);
}

// Asking again for the same mode releases nothing and reports no change;
// while inactive, nothing happens without force.
TEST_F(DisplayFixture, UnchangedModeAndInactiveRequestsDoNothing) {
  MakeDisplayObject();
  int changes = 0;
  // Installed before the first request, which accounts for the single change expected below.
  DisplayHost().raiseDisplayChange = [&] { ++changes; };
  ASSERT_TRUE(pd->SetDisplay(800, 600, false, true, false, false));
  // Added after the first set-up and followed by clearing the events, so any release or restore
  // noted later comes from the two unforced requests.
  auto asset = std::make_shared<RecordingAsset>(&events);
  assets->Add("a", asset);
  events.clear();
  EXPECT_TRUE(pd->SetDisplay(800, 600, false, false, false, false));
  active = false;
  pd->SetDisplay(640, 480, false, false, false, false);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(events.empty());
  int w = 0, h = 0;
  // Starts as true so that the final check proves GetDisplayMode wrote it.
  bool full = true;
  pd->GetDisplayMode(&w, &h, &full);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_FALSE(full);
}

TEST_F(DisplayFixture, SwitchingToAWindowIsRefusedWhenItCannotFit) {
  GfxAdapterProfile profile;
  profile.desktopWidth = 1024;
  profile.desktopHeight = 768;
  GfxMachine::Get().SetProfile(profile);
  MakeDisplayObject();
  // As large as the desktop already counts as not fitting: 1024x768 on 1024x768 is refused, while
  // 800x600 below may become a window.
  ASSERT_TRUE(pd->SetDisplay(1024, 768, true, true, false, false));
  EXPECT_FALSE(pd->SetFullScreen(false));
  EXPECT_TRUE(pd->IsFullScreen());
  ASSERT_TRUE(pd->SetDisplay(800, 600, true, true, false, false));
  EXPECT_TRUE(pd->SetFullScreen(false));
  EXPECT_FALSE(pd->IsFullScreen());
}

// A window the user or the desktop placed stays where it is, pulled only
// inside the work area; it is not centred.
TEST_F(DisplayFixture, PlacedWindowStaysInsideTheWorkArea) {
  // The work area starts 40 pixels down, so a window at (100, 20) keeps its left edge and moves to
  // top 40. At 640x480 its right and bottom edges become 740 and 520.
  win::TestSetMonitors({{win::Rect{0, 0, 1920, 1080}, win::Rect{0, 40, 1920, 1080}}});
  // Moving the window off the origin is what makes it count as placed; SWP_NOSIZE leaves the zero
  // size unused.
  win::SetWindowPos(window, 0, 100, 20, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
  MakeDisplayObject();
  EXPECT_TRUE(pd->SetDisplay(640, 480, false, true, false, false));
  win::Rect rect;
  ASSERT_TRUE(win::GetWindowRect(window, &rect));
  EXPECT_EQ(rect, (win::Rect{100, 40, 740, 520}));
  win::TestSetMonitors({});
}

// Each box reaches the window layer with its own icon.
TEST_F(DisplayFixture, MessageBoxesShowTheirIcons) {
  win::TestTakeMessageBoxes();
  for (int row = 1; row <= 12; ++row) ShowDisplayMessage(TDisplayMessage(row), 0);
  const std::vector<win::TestMessageBox> shown = win::TestTakeMessageBoxes();
  // Index i holds row i + 1: rows 1 to 5 warn, row 10 is an error and the others have no icon.
  const uint32_t want[12] = {win::MB_ICONEXCLAMATION, win::MB_ICONEXCLAMATION, win::MB_ICONEXCLAMATION,
                             win::MB_ICONEXCLAMATION, win::MB_ICONEXCLAMATION, 0, 0, 0, 0, win::MB_ICONERROR, 0, 0};
  // Stops the test on a wrong count, since the loop would index past the end.
  ASSERT_EQ(shown.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(shown[size_t(i)].icon, want[i]) << "row " << i + 1;
    EXPECT_EQ(shown[size_t(i)].text, DisplayMessageText(TDisplayMessage(i + 1)));
  }
}

// On a display (SDL's dummy driver here) the program takes the desktop's
// size and depth, and video memory a budget of a running program; without
// one the adapter profile stays.
TEST(DisplayDesktop, ARunningProgramTakesTheRealDesktop) {
  // There is no fixture here, so the test resets the shared adapter itself, before and after.
  GfxMachine::Get().Reset();
  // Must be set before Init, because SDL picks its driver when video starts.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (!win::Init(win::Backend::kSdl)) GTEST_SKIP() << "SDL video does not start here";
  int width = 0, height = 0, bits = 0;
  ASSERT_TRUE(win::GetDesktopMode(&width, &height, &bits));
  {
    // The inner scope ends this context before the backend is changed.
    TDXContext context;
    EXPECT_EQ(context.DesktopWidth(), width);
    EXPECT_EQ(context.DesktopHeight(), height);
    // Up to 8 bits the count is a power of two, so 8 bits give 256; deeper desktops report -1.
    EXPECT_EQ(context.DesktopColours(), bits <= 8 ? 1 << bits : -1);
  }
  const GfxAdapterProfile p = GfxMachine::Get().Profile();
  EXPECT_EQ(p.desktopWidth, width);
  EXPECT_GE(p.videoMemoryTotal, 1ull << 30);
  win::Init(win::Backend::kNull);
  // Needed because the profile had taken over the real desktop's size; after it a new context must
  // see the default width again.
  GfxMachine::Get().Reset();
  TDXContext context;
  EXPECT_EQ(context.DesktopWidth(), GfxAdapterProfile{}.desktopWidth);
}
