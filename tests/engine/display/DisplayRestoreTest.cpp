#include <algorithm>
#include <iterator>

#include "DisplayFixture.h"
#include "engine/core/EngineTime.h"
#include "engine/render/OutOfVideoMemory.h"
#include "engine/texture/TTexture.h"

using namespace gfx;

namespace {

class RestoreTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    MakeDisplayObject();
    ASSERT_TRUE(pd->SetDisplay(800, 600, true, true, false, false));
    asset = std::make_shared<RecordingAsset>(&events);
    assets->Add("asset", asset);
    DisplayHost().addEngineTask(new RecordingTask(&events));
    events.clear();
  }

  void DrawFrames(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(pd->BeginDraw(false));
      pd->EndDraw(true);
    }
  }

  std::shared_ptr<RecordingAsset> asset;
};

}  // namespace

// A lost device after some good frames: the surfaces come back in place and
// the assets, the engine tasks and the window manager follow, in that order.
TEST_F(RestoreTest, LostSurfacesAreRestoredInOrder) {
  DrawFrames(3);
  GfxMachine::Get().LoseAllSurfaces();
  EXPECT_TRUE(pd->BeginDraw(false));  // restores from inside, then opens the frame
  pd->EndDraw(false);
  EXPECT_EQ(events, (std::vector<std::string>{"release", "restore", "task", "redraw", "redraw"}));
  EXPECT_TRUE(pd->IsDeviceReady());
  EXPECT_FALSE(pd->Device().context->FrontBuffer()->IsLost());
}

// Too few frames since the last set-up: the display is set up again.
TEST_F(RestoreTest, WorkingCountTooSmallSetsUpAgain) {
  DrawFrames(2);
  pd->Restore();
  EXPECT_NE(Log().find("TPlatformData::Restore: Working count too small (2). Calling SetDisplay()"),
            std::string::npos);
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front(), "release");
  EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()),
            (std::vector<std::string>{"restore", "task", "redraw", "redraw"}));
  EXPECT_TRUE(pd->IsDeviceReady());
}

// The cooperative-level test: what each answer leads to, and how many waits.
TEST_F(RestoreTest, CooperativeLevelAnswers) {
  struct Case {
    GfxResult answer;
    int count;
    int waits;
    bool setsUpAgain;
  };
  const Case cases[] = {
      {DDERR_EXCLUSIVEMODEALREADYSET, 1, 1, false},
      {DDERR_NOEXCLUSIVEMODE, 1, 1, true},
      {DDERR_WRONGMODE, 1, 5, true},
      {DDERR_SURFACELOST, 1, 5, false},
  };
  for (const Case& c : cases) {
    DrawFrames(3);
    events.clear();
    GfxMachine::Get().InjectFault(GfxCall::TestCooperativeLevel, c.answer, 0, c.count);
    pd->Restore();
    GfxMachine::Get().ClearFaults();
    int waits = 0;
    for (const std::string& e : events) waits += e == "sleep 500";
    EXPECT_EQ(waits, c.waits) << std::hex << c.answer;
    const bool setUp = std::find(events.begin(), events.end(), "restore") != events.end();
    EXPECT_EQ(setUp, c.setsUpAgain) << std::hex << c.answer;
  }
}

// Running out of video memory is remembered: a reconfiguring box once, then
// 16-bit full screen in this run and the next.
TEST_F(RestoreTest, OutOfVideoMemorySwitchesToSixteenBitFullScreen) {
  ASSERT_TRUE(pd->SetDisplay(800, 600, false, true, false, false));
  TakeDisplayMessages();
  GfxMachine::Get().InjectFault(GfxCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY);
  EXPECT_FALSE(TTexture::Create(64, 64, true));
  EXPECT_NE(Log().find("OutOfVideoMemory triggered!"), std::string::npos);
  EXPECT_FALSE(pd->IsDeviceReady());
  std::ifstream in(folder / "common" / "display.xml");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<Settings LowMemoryVideo=\"1\""), std::string::npos) << Log();

  pd->Restore();
  const std::vector<TDisplayMessageRecord> boxes = TakeDisplayMessages();
  ASSERT_EQ(boxes.size(), 1u) << boxes.back().text;
  EXPECT_EQ(boxes[0].caption, "Reconfiguring");
  EXPECT_TRUE(pd->IsFullScreen());
  EXPECT_EQ(pd->Device().mDirectDraw->DisplayMode().bitsPerPixel, 16);
  ReportOutOfVideoMemory();  // a second report changes nothing
  EXPECT_TRUE(pd->IsDeviceReady());

  MakeDisplayObject();  // the next start
  EXPECT_NE(Log().find("Low memory video card setting enabled!"), std::string::npos);
  ASSERT_TRUE(pd->SetDisplay(800, 600, false, true, false, false));
  EXPECT_NE(Log().find("SetDisplay Forcing Fullscreen (MEMORY)"), std::string::npos);
  EXPECT_TRUE(pd->IsFullScreen());
  EXPECT_TRUE(TakeDisplayMessages().empty());
}

// Only the document's own `Settings` element counts: a damaged file, another
// element, or a `Settings` inside a comment or another element leaves the
// setting off.
TEST_F(DisplayFixture, SettingsFileIsReadAsADocument) {
  const struct {
    const char* text;
    bool on;
  } cases[] = {
      {"", false},
      {"<Settings", false},
      {"<Settings LowMemoryVideo=\"0\"/>", false},
      {"\x01\xff<Set", false},
      {"<Other LowMemoryVideo=\"1\"/>", false},
      {"<!-- <Settings LowMemoryVideo=\"1\"/> -->", false},
      {"<Other><Settings LowMemoryVideo=\"1\"/></Other>", false},
      {"<Other Note=\"<Settings LowMemoryVideo=1\"/>", false},
      {"<?xml version=\"1.0\"?>\n<!-- written by the game -->\n<Settings LowMemoryVideo=\"1\"/>\n", true},
      {"<Settings Other=\"0\" LowMemoryVideo=\"2\"></Settings>", true},
  };
  for (const auto& c : cases) {
    std::ofstream(folder / "common" / "display.xml") << c.text;
    MakeDisplayObject();
    EXPECT_EQ(pd->Device().lowMemoryVideo, c.on) << c.text;
  }
}

TEST_F(DisplayFixture, LossIsMarkedAtMostEveryQuarterSecond) {
  uint32_t now = 10000;
  SetEngineTimeSource([&] { return now; });
  MakeDisplayObject();
  ASSERT_TRUE(pd->SetDisplay(800, 600, false, true, false, false));
  pd->MarkLostThrottled();
  EXPECT_TRUE(pd->Device().lost);
  pd->Device().lost = false;
  now += 100;
  pd->MarkLostThrottled();
  EXPECT_FALSE(pd->Device().lost);
  now += 200;
  pd->MarkLostThrottled();
  EXPECT_TRUE(pd->Device().lost);
  SetEngineTimeSource({});
}
