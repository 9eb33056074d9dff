// The text tests' world: a small headless display with the renderer, a font
// table holding the tests' monospace font ("mono", also standing in as
// "fonts/default.mvec" unless a test puts another there), the vector-font
// renderer, and the log in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "FontBuilder.h"
#include "engine/core/Log.h"
#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/SurfacePng.h"
#include "support/FilledTexture.h"
#include "support/HeadlessDisplay.h"
#include "support/ScratchLog.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TTextLayout.h"
#include "ui/text/TVecFont.h"
#include "ui/text/TZnMiniVecDraw.h"

class TextFixture : public ::testing::Test {
 public:
  virtual int DisplayWidth() const { return 320; }
  virtual int DisplayHeight() const { return 200; }
  virtual bool MonoAsDefault() const { return true; }

  void SetUp() override {
    gfx::GfxMachine::Get().Reset();
    folder = OpenScratchLog("vantorel-text");
    renderer = TRenderer::Instance();
    pd = TPlatformData::Instance();
    OpenHeadlessDisplay(DisplayWidth(), DisplayHeight());
    table = std::make_unique<TFontTable>();
    draw = std::make_unique<TZnMiniVecDraw>();
    mono = table->Insert("mono", std::make_unique<TVecFont>(fonttest::MonoFont({{32, 126}})));
    if (MonoAsDefault())
      table->Insert("fonts/default.mvec", std::make_unique<TVecFont>(fonttest::MonoFont({{32, 126}})));
  }

  void TearDown() override {
    draw.reset();
    table.reset();
    CloseHeadlessDisplay();
    RemoveScratchFolder(folder);
  }

  std::string Log() const { return ReadScratchLog(folder); }

  std::unique_ptr<TTextLayout> Layout(const char* text, int width = 200, int height = 200, int flags = 0,
                                      const char* face = "mono", int size = 20,
                                      TColor colour = TColor(0, 0, 0, 1)) {
    return std::unique_ptr<TTextLayout>(CreateTextLayout(text, width, height, flags, face, size, &colour));
  }

  // A texture filled with one ARGB value.
  std::shared_ptr<TTexture> Canvas(int width, int height, uint32_t argb = 0xFFFFFFFFu) {
    return FilledTexture(width, height, argb);
  }

  static gfx::ArgbImage Image(const std::shared_ptr<TTexture>& t) {
    gfx::ArgbImage image;
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!t->Lock(&pixels, &pitch)) return image;
    image.width = t->GetWidth();
    image.height = t->GetHeight();
    for (int y = 0; y < image.height; ++y)
      image.pixels.insert(image.pixels.end(), pixels + size_t(y) * size_t(pitch),
                          pixels + size_t(y) * size_t(pitch) + image.width);
    t->Unlock();
    return image;
  }

  // The box of the pixels that differ from `background`: left, top, right and
  // bottom (exclusive); all 0 when there is none.
  static TRect InkBox(const gfx::ArgbImage& image, uint32_t background = 0xFFFFFFFFu) {
    TRect box(image.width, image.height, 0, 0);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (image.At(x, y) != background) {
          box.left = std::min(box.left, x), box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
        }
    return box.right == 0 ? TRect() : box;
  }

  std::filesystem::path folder;
  TRenderer* renderer = nullptr;
  TPlatformData* pd = nullptr;
  std::unique_ptr<TFontTable> table;
  std::unique_ptr<TZnMiniVecDraw> draw;
  TVecFont* mono = nullptr;
};
