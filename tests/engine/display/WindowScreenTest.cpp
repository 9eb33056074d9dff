// The display in a real window: a scene of textures loaded from PNG files is
// drawn through the renderer into the program's window on an X display, and
// what the X server holds in that window must equal the same scene drawn with
// no display at all. Needs a display (run under xvfb-run); skips without one.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/asset/TAssetManager.h"
#include "engine/core/Log.h"
#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/files/LogicalNames.h"
#include "engine/image/TestImages.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "platform/gfx/Gfx.h"
#include "platform/sys/Sys.h"
#include "platform/window/Window.h"
#include "platform/window/XTestDisplay.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr uint32_t kWaitMs = 10000;

using Pixels = std::vector<uint32_t>;  // 0x00RRGGBB, row by row

// A 64x64 opaque colour ramp and a 32x32 disc with a soft alpha edge.
void WritePictures(const std::filesystem::path& dir) {
  TestPng ramp{64, 64, PNG_COLOR_TYPE_RGB, 8, {}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ramp.rows.insert(ramp.rows.end(), {uint8_t(x * 4), uint8_t(y * 4), uint8_t(160)});
  WriteBytes((dir / "ramp.png").string(), EncodePng(ramp));

  TestPng disc{32, 32, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const double d = std::hypot(x - 15.5, y - 15.5);
      const double a = std::clamp(15.5 - d, 0.0, 1.0) * 255.0;
      disc.rows.insert(disc.rows.end(), {uint8_t(240 - y * 4), uint8_t(40 + x * 6), uint8_t(30), uint8_t(a)});
    }
  WriteBytes((dir / "disc.png").string(), EncodePng(disc));
  SetNameEntry("ramp.png", TResolvedName::Disk((dir / "ramp.png").c_str()));
  SetNameEntry("disc.png", TResolvedName::Disk((dir / "disc.png").c_str()));
}

// The program's window, its display and the scene drawn into it. The window
// layer must already run with the backend wanted.
class SceneWindow {
 public:
  SceneWindow() {
    win::RegisterClass("SceneTest", &win::DefWindowProc);
    mWindow = win::CreateWindow("SceneTest", "scene", 0, 0, 0, kWidth, kHeight, 0);
    mPlatformData = TRenderer::Instance()->GetPlatformData();
    mPlatformData->SetWindow(mWindow);
    mReady = mPlatformData->SetDisplay(kWidth, kHeight, false, true, true, false);
    mRamp = TTexture::Get("ramp.png");
    mDisc = TTexture::Get("disc.png");
  }
  ~SceneWindow() {
    mRamp.reset();
    mDisc.reset();
    TRenderer::Destroy();
    win::DestroyWindow(mWindow);
  }
  bool Ready() const { return mReady && mRamp && mDisc; }
  win::HWND Window() const { return mWindow; }

  // Stretched background, blended discs at three sizes, one turned.
  void DrawAndPresent() {
    TRenderer* r = TRenderer::Instance();
    ASSERT_TRUE(r->BeginDraw(false));
    ASSERT_TRUE(r->Begin2d());
    r->SetFilterMode(1);
    mRamp->Draw(kWidth / 2.0f, kHeight / 2.0f, 1.0f, 5.0f, 0.0f, 0);
    mDisc->Draw(60, 60, 1.0f, 1.0f, 0.0f, 0);
    mDisc->Draw(160, 120, 0.7f, 3.0f, 0.6f, 0);
    mDisc->Draw(270, 190, 1.0f, 1.5f, 0.0f, TDrawSpec::kMirrorX);
    r->End2d();
    r->EndDraw(true);
  }

  // The back buffer, as the window should show it.
  Pixels BackBuffer() const {
    const gfx::GfxSurface& back = *mPlatformData->Device().renderTarget;
    Pixels out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) out.push_back(back.ReadArgb(x, y) & 0xFFFFFF);
    return out;
  }

 private:
  win::HWND mWindow = 0;
  TPlatformData* mPlatformData = nullptr;
  bool mReady = false;
  TTextureRef mRamp, mDisc;
};

int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

// Reads the window's pixels from the X server over a connection of its own;
// empty while the window cannot be read (not mapped yet).
Pixels Screenshot(Display* display, unsigned long window) {
  XSync(display, False);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return {};
  XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  if (!image) return {};
  // Each channel scaled from its mask to 8 bits.
  auto channel = [](unsigned long pixel, unsigned long mask) {
    if (!mask) return 0u;
    const int shift = __builtin_ctzl(mask);
    return unsigned(((pixel & mask) >> shift) * 255 / (mask >> shift));
  };
  Pixels out;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      out.push_back(channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
                    channel(p, image->blue_mask));
    }
  XDestroyImage(image);
  return out;
}

std::string FirstDifference(const Pixels& a, const Pixels& b) {
  if (a.size() != b.size()) return "sizes differ";
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    char text[96];
    std::snprintf(text, sizeof text, "at (%zu, %zu): %06x, expected %06x", i % kWidth, i / kWidth, a[i],
                  b[i]);
    return text;
  }
  return {};
}

class WindowScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::GfxMachine::Get().Reset();
    mFolder = std::filesystem::temp_directory_path() / ("vantorel-screen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder / "common");
    SetLogFolder(mFolder.c_str());
    SetFileFolders(mFolder.c_str(), (mFolder / "common").c_str(), mFolder.c_str());
    ResetDisplayHost();
    TAssetManager::SetCurrent(&mAssets);
    WritePictures(mFolder);
  }
  void TearDown() override {
    win::Shutdown();
    ClearNameMap();
    TAssetManager::SetCurrent(nullptr);
    ResetDisplayHost();
    gfx::GfxMachine::Get().Reset();
    if (mDisplay) XCloseDisplay(mDisplay);
    std::error_code ec;
    std::filesystem::remove_all(mFolder, ec);
  }

  std::filesystem::path mFolder;
  TAssetManager mAssets;
  Display* mDisplay = nullptr;
};

TEST_F(WindowScreenTest, TexturedSceneOnScreenMatchesTheHeadlessRender) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";

  // Drawn with no display: the window layer's null backend.
  Pixels headless;
  win::Init(win::Backend::kNull);
  {
    SceneWindow scene;
    ASSERT_TRUE(scene.Ready());
    scene.DrawAndPresent();
    headless = scene.BackBuffer();
  }
  win::Shutdown();

  setenv("SDL_VIDEODRIVER", "x11", 1);
  ASSERT_TRUE(win::Init(win::Backend::kSdl)) << "SDL could not open the display";
  mDisplay = xtest::OpenDisplay();
  ASSERT_NE(mDisplay, nullptr);
  XSetErrorHandler(&IgnoreXErrors);
  SceneWindow scene;
  ASSERT_TRUE(scene.Ready());

  // The set-up framed the window and centred it on its monitor.
  win::Rect rect, monitor;
  ASSERT_TRUE(win::GetWindowRect(scene.Window(), &rect));
  ASSERT_TRUE(win::GetMonitorArea(rect, &monitor, nullptr));
  EXPECT_EQ(rect.left, monitor.left + (monitor.Width() - kWidth) / 2);
  EXPECT_EQ(rect.top, monitor.top + (monitor.Height() - kHeight) / 2);
  EXPECT_EQ(win::GetWindowLong(scene.Window(), win::GWL_STYLE), 0x10CE0000u);

  // The window maps and its first frames may reach the server before it is
  // viewable: present again until the server holds the frame, or time runs out.
  Pixels shown;
  const uint32_t start = sys::Ticks();
  do {
    win::Msg msg;
    while (win::PeekMessage(&msg, true)) win::DispatchMessage(msg);
    scene.DrawAndPresent();
    shown = Screenshot(mDisplay, scene.Window());
    if (shown == headless) break;
    sys::SleepMs(20);
  } while (sys::Ticks() - start < kWaitMs);
  ASSERT_FALSE(shown.empty()) << "the window never became viewable";
  EXPECT_EQ(scene.BackBuffer(), headless) << "the same scene drew differently";
  EXPECT_TRUE(shown == headless) << "the screen differs " << FirstDifference(shown, headless);

  // Where it is on the X server's screen agrees with the window layer.
  int rootX = 0, rootY = 0;
  unsigned long child = 0;
  XTranslateCoordinates(mDisplay, scene.Window(), DefaultRootWindow(mDisplay), 0, 0, &rootX, &rootY, &child);
  EXPECT_EQ(rootX, rect.left);
  EXPECT_EQ(rootY, rect.top);
}

}  // namespace
