// A renderer on a small headless display, with the log in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "platform/gfx/Gfx.h"

class RenderFixture : public ::testing::Test {
 public:
  static constexpr int kWidth = 64, kHeight = 48;

  void SetUp() override {
    gfx::GfxMachine::Get().Reset();
    folder = std::filesystem::temp_directory_path() /
             ("vantorel-render-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    SetLogFolder(folder.c_str());
    renderer = TRenderer::Instance();
    pd = TPlatformData::Instance();
    ASSERT_TRUE(pd->SetDisplay(kWidth, kHeight, false, true, true, false));
    renderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
  }

  void TearDown() override {
    TRenderer::Destroy();
    ResetDisplayHost();
    gfx::GfxMachine::Get().Reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  std::string Log() const {
    std::ifstream in(folder / "logfile.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  gfx::GfxSurface& Back() { return *pd->Device().renderTarget; }

  std::filesystem::path folder;
  TRenderer* renderer = nullptr;
  TPlatformData* pd = nullptr;
};
