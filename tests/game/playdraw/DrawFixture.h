// The drawing tests' world: an 800 x 600 software display with the renderer,
// the font table and the vector-font renderer, the build's asset package, the
// log in a scratch folder, and the game's tables emptied after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/files/LogicalNames.h"
#include "engine/files/Package.h"
#include "engine/render/TRenderer.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameResources.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/SurfacePng.h"
#include "support/HeadlessDisplay.h"
#include "support/ScratchLog.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TZnMiniVecDraw.h"

// Opens the build's asset package, with the game's font file beside it;
// `again` after a test closed it.
inline bool OpenBuiltPackage(bool again = false) {
  static bool opened = false;
  if (!opened || again) {
    opened = OpenPackage("::" VANTOREL_BINARY_DIR "/bin/assets/assets.znp");
    SetNameEntry(kGameFontFile,
                 TResolvedName::Disk(VANTOREL_BINARY_DIR "/bin/assets/fonts/garava_small_caps.mvec"));
  }
  return opened;
}

class DrawTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 800, kHeight = 600;

  void SetUp() override {
    gfx::GfxMachine::Get().Reset();
    folder = OpenScratchLog("vantorel-draw");
    renderer = TRenderer::Instance();
    OpenHeadlessDisplay(kWidth, kHeight);
    fonts = std::make_unique<TFontTable>();
    text = std::make_unique<TZnMiniVecDraw>();
    SetFieldGeometry(0);
  }

  void TearDown() override {
    ReleaseGameResources();
    text.reset();
    fonts.reset();
    CloseHeadlessDisplay();
    SetFieldGeometry(0);
    RemoveScratchFolder(folder);
  }

  std::string Log() const { return ReadScratchLog(folder); }

  void LoadResources() {
    ASSERT_TRUE(OpenBuiltPackage());
    TGlobalResLoadingTask task;
    while (task.Run()) {
    }
  }

  // Runs `draw` in a 2D frame over a black screen and answers what was drawn.
  template <typename F>
  gfx::ArgbImage Frame(F draw) {
    return DrawHeadlessFrame(kWidth, kHeight, draw);
  }

  std::filesystem::path folder;
  TRenderer* renderer = nullptr;
  std::unique_ptr<TFontTable> fonts;
  std::unique_ptr<TZnMiniVecDraw> text;
};
