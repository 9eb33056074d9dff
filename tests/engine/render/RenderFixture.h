// A renderer on a small headless display, with the log in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "platform/gfx/Gfx.h"
#include "support/HeadlessDisplay.h"
#include "support/ScratchLog.h"

class RenderFixture : public ::testing::Test {
 public:
  static constexpr int kWidth = 64, kHeight = 48;

  void SetUp() override {
    // The simulated machine is reset first, so profiles and faults from an earlier test do not
    // reach this one. The log opens before the display, which lets the tests read what is logged
    // during display set-up.
    gfx::GfxMachine::Get().Reset();
    folder = OpenScratchLog("vantorel-render");
    renderer = TRenderer::Instance();
    pd = TPlatformData::Instance();
    OpenHeadlessDisplay(kWidth, kHeight);
  }

  void TearDown() override {
    CloseHeadlessDisplay();
    RemoveScratchFolder(folder);
  }

  std::string Log() const { return ReadScratchLog(folder); }

  // Looks the target up at each call, so it follows a change of render target. It needs an open
  // display.
  gfx::GfxSurface& Back() { return *pd->Device().renderTarget; }

  std::filesystem::path folder;
  TRenderer* renderer = nullptr;
  TPlatformData* pd = nullptr;
};
