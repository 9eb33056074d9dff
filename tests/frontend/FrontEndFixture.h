// The front end's headless world: an 800 x 600 software display with the
// renderer, the font table and the vector-font renderer; the build's asset
// package with the game font, the string table and the game's tables loaded;
// the colour table; a window manager with a root screen and the layout-script
// runtime; the asset registry, so a texture loaded twice is shared as in the game; fresh per-user and
// all-user folders; a manual engine clock; and the profile manager. Every test starts from the same state and
// leaves nothing.
//
// Helpers tick a screen, draw a frame of a screen (or of anything) and read its
// pixels back, and read the log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/asset/TAssetManager.h"
#include "engine/core/EngineTime.h"
#include "engine/core/Log.h"
#include "engine/display/TPlatformData.h"
#include "engine/files/LogicalNames.h"
#include "engine/files/Package.h"
#include "engine/render/TRenderer.h"
#include "engine/services/Settings.h"
#include "engine/text/TStringTable.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "game/frontend/screens/CScreen.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/SurfacePng.h"
#include "platform/sys/SecretBox.h"
#include "support/HeadlessDisplay.h"
#include "support/ScratchLog.h"
#include "ui/script/TWindowScript.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TZnMiniVecDraw.h"
#include "ui/widgets/StandardWindowLinks.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

class FrontEndFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 800, kHeight = 600;

  void SetUp() override {
    gfx::GfxMachine::Get().Reset();
    root = OpenScratchLog("vantorel-frontend");
    for (const char* sub : {"user", "common", "cwd"}) std::filesystem::create_directories(root / sub);
    ClearNameMap();
    ClosePackages();
    SetFileFolders((root / "user").c_str(), (root / "common").c_str(), (root / "cwd").c_str());
    sys::SetSecretKeyFolder((root / "secret").string());
    SetConfig("installkey", "/opt/Vantorel/");
    SetConfig("gamename", "vantorel");
    SetConfig("hiscorelocal", "1");
    SetConfig("hiscoreanon", "0");
    SetEngineTimeSource([this] { return now; });
    TAssetManager::SetCurrent(&assets);
    OpenAssets();
    renderer = TRenderer::Instance();
    OpenHeadlessDisplay(kWidth, kHeight);
    fonts = std::make_unique<TFontTable>();
    text = std::make_unique<TZnMiniVecDraw>();
    if (LoadsResources()) LoadResources();
    InitColorTable();
    OpenWindowManager();
    CScreen::ResetHold();
    SetPointerInside(false);  // a pointer left by another test would reach the screens
    gGameMode = 0;
    profiles = CreateProfileManager();
  }

  void TearDown() override {
    DestroyProfileManager();
    manager.reset();
    ReleaseGameResources();
    SetGameStringTable(nullptr);
    text.reset();
    fonts.reset();
    CloseHeadlessDisplay();
    ClosePackages();
    ClearNameMap();
    TAssetManager::SetCurrent(nullptr);
    SetEngineTimeSource(nullptr);
    RemoveScratchFolder(root);
  }

  // A test that needs no pictures, sounds or game fonts answers false (faster).
  virtual bool LoadsResources() const { return true; }

  void LoadResources() {
    TGlobalResLoadingTask task;
    while (task.Run()) {
    }
  }

  // ---- Time and ticks ---------------------------------------------------------
  void Advance(uint32_t ms) { now += ms; }
  // `n` updates of a screen, as the application window makes them.
  static void Tick(CScreen& screen, int n) {
    for (int i = 0; i < n; ++i) screen.UpdateDialogs();
  }

  // ---- Frames and pixels --------------------------------------------------------
  // Runs `draw` in a 2D frame over a black screen and answers what was drawn.
  template <typename F>
  gfx::ArgbImage Frame(F draw) {
    return DrawHeadlessFrame(kWidth, kHeight, draw);
  }
  gfx::ArgbImage DrawScreen(CScreen& screen) {
    return Frame([&] { screen.DrawTransition(); });
  }
  // 0xRRGGBB of a pixel.
  static uint32_t Rgb(const gfx::ArgbImage& image, int x, int y) { return image.At(x, y) & 0xFFFFFF; }
  // The brightest channel of a pixel (0 black .. 255).
  static int Brightness(const gfx::ArgbImage& image, int x, int y) {
    const uint32_t p = image.At(x, y);
    return static_cast<int>(std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}));
  }
  // Writes a frame beside the scratch log, for looking at a failure.
  void SaveFrame(const gfx::ArgbImage& image, const char* name) const {
    gfx::WritePng((root / (std::string(name) + ".png")).string(), image);
  }

  std::string Log() const { return ReadScratchLog(root); }
  std::filesystem::path UserFolder() const { return root / "user"; }

  std::filesystem::path root;
  TAssetManager assets;
  uint32_t now = 1000;
  TRenderer* renderer = nullptr;
  std::unique_ptr<TFontTable> fonts;
  std::unique_ptr<TZnMiniVecDraw> text;
  TStringTable strings;
  std::unique_ptr<TWindowManager> manager;
  TWindowScript* script = nullptr;  // owned by the manager
  ProfileManager* profiles = nullptr;

 private:
  // The built package, the game font and the string table beside it.
  void OpenAssets() {
    const std::string assets = VANTOREL_BINARY_DIR "/bin/assets/";
    ASSERT_TRUE(OpenPackage(TString(("::" + assets + "assets.znp").c_str())));
    SetNameEntry(kGameFontFile, TResolvedName::Disk((assets + "fonts/garava_small_caps.mvec").c_str()));
    SetNameEntry("strings.xml", TResolvedName::Disk((assets + "strings.xml").c_str()));
    ASSERT_TRUE(strings.Load("strings.xml"));
    SetGameStringTable(&strings);
  }

  void OpenWindowManager() {
    manager = std::make_unique<TWindowManager>();
    manager->Host().viewport = [] { return TRect(0, 0, kWidth, kHeight); };
    manager->Host().time = [this] { return now; };
    manager->SetMainWindow(new TScreen());
    InstallStandardWindowLinks();  // text, buttons, pictures, the cross-sell window, as the engine does
    script = new TWindowScript();
    manager->SetWindowScript(script);
  }
};
