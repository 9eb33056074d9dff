#include <functional>

#include "DisplayFixture.h"
#include "platform/window/TestHooks.h"

using namespace gfx;

namespace {

struct Fault {
  GfxCall call;
  GfxResult result;
  int skip = 0;
  int count = 1;
};

// One adapter and one request, and what the user and the log must see.
struct SetupCase {
  const char* name;
  std::function<void(GfxAdapterProfile&)> adapter;
  std::vector<Fault> faults;
  int width = 800, height = 600;
  bool fullScreen = false, quiet = false;
  bool hosted = false;        // inside a parent window
  bool hostSetsMode = false;  // "-xk="
  bool foreground = true;
  // expected
  bool ready = true;
  bool endFullScreen = false;
  std::vector<int> boxes;
  int exitCode = 0;
  std::vector<const char*> logLines;
};

const SetupCase kCases[] = {
    {"WindowThatFits", nullptr, {}, 800, 600, false, false, false, false, true, true, false, {}, 0, {}},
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
     {"Created screen at 32 bpp."}},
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
     {"SetDisplay Forcing Fullscreen (SMALL)"}},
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
     {}},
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
     {"SetDisplay Forcing Fullscreen (PALLETTED)"}},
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
     {}},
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
     {}},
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
     {}},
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
     {}},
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
     {}},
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
     {"Failed to create screen at 32 bpp.", "Failed to create a DirectDraw device after trying all GUIDs"}},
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
     {"ERROR FALLBACK FAILED"}},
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
     {"SetDisplay marking DirectX Broken: ACTIVE, BACKGROUND"}},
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
     {}},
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
     {}},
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
     {"TDXContext::Create failed! Could not find a hardware renderer."}},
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
     {"TDXContext::Create - context does not support 1024x1024 textures! Failing!"}},
};

class SetupTest : public DisplayFixture, public ::testing::WithParamInterface<SetupCase> {};

}  // namespace

TEST_P(SetupTest, ModeBoxesAndLog) {
  const SetupCase& c = GetParam();
  GfxAdapterProfile profile;
  if (c.adapter) c.adapter(profile);
  GfxMachine::Get().SetProfile(profile);
  hostSetsMode = c.hostSetsMode;
  foreground = c.foreground;
  if (c.hosted) {
    win::TestAddForeignWindow(0x7000, 800, 600);
    DisplayHost().parentWindow = [] { return uintptr_t(0x7000); };
    DisplayHost().isEmbedded = [] { return true; };
  }
  MakeDisplayObject();
  for (const Fault& f : c.faults) GfxMachine::Get().InjectFault(f.call, f.result, f.skip, f.count);

  const bool ok = pd->SetDisplay(c.width, c.height, c.fullScreen, true, c.quiet, false);
  GfxMachine::Get().ClearFaults();

  EXPECT_EQ(MessageRows(), c.boxes);
  EXPECT_EQ(exitCode, c.exitCode);
  if (c.exitCode == 0) {
    EXPECT_EQ(ok, c.ready);
    if (ok) {
      EXPECT_EQ(pd->IsFullScreen(), c.endFullScreen);
    }
  }
  const std::string log = Log();
  for (const char* line : c.logLines) EXPECT_NE(log.find(line), std::string::npos) << line;
  if (c.hosted) win::TestRemoveForeignWindow(0x7000);
}

INSTANTIATE_TEST_SUITE_P(Adapters, SetupTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Once neither mode could be set up, any later request ends the process.
TEST_F(DisplayFixture, AfterTotalFailureTheNextSetDisplayEndsTheProcess) {
  MakeDisplayObject();
  GfxMachine::Get().InjectFault(GfxCall::CreateDirectDraw, E_FAIL, 0, 1000);
  EXPECT_FALSE(pd->SetDisplay(800, 600, false, true, false, false));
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
  DisplayHost().raiseDisplayChange = [&] { ++changes; };
  ASSERT_TRUE(pd->SetDisplay(800, 600, false, true, false, false));
  auto asset = std::make_shared<RecordingAsset>(&events);
  assets->Add("a", asset);
  events.clear();
  EXPECT_TRUE(pd->SetDisplay(800, 600, false, false, false, false));
  active = false;
  pd->SetDisplay(640, 480, false, false, false, false);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(events.empty());
  int w = 0, h = 0;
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
  ASSERT_TRUE(pd->SetDisplay(1024, 768, true, true, false, false));
  EXPECT_FALSE(pd->SetFullScreen(false));
  EXPECT_TRUE(pd->IsFullScreen());
  ASSERT_TRUE(pd->SetDisplay(800, 600, true, true, false, false));
  EXPECT_TRUE(pd->SetFullScreen(false));
  EXPECT_FALSE(pd->IsFullScreen());
}
