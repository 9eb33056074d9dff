// A texture host over the software display layer, an asset manager, and a
// folder of pictures written by our own encoder.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>

#include "engine/asset/TAssetManager.h"
#include "engine/files/LogicalNames.h"
#include "engine/image/TestImages.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTextureHost.h"
#include "platform/gfx/PixelFormat.h"

// Answers the texture code's questions about the display from public fields, which a test can
// change between calls to act as another kind of device. Reports of lost surfaces or full video
// memory are only counted.
class TFakeTextureHost : public TTextureHost {
 public:
  explicit TFakeTextureHost(int depth) : mDepth(depth) {
    gfx::GfxDirectDraw::Create(0, mDirectDraw);
    gfx::GfxSurfaceDesc desc;
    desc.flags = gfx::DDSD_CAPS | gfx::DDSD_WIDTH | gfx::DDSD_HEIGHT | gfx::DDSD_PIXELFORMAT;
    desc.width = 64;
    desc.height = 64;
    desc.caps = gfx::DDSCAPS_OFFSCREENPLAIN | gfx::DDSCAPS_SYSTEMMEMORY;
    // mDepth is set in the initialiser list, before this body runs, so the format already fits the
    // requested depth.
    desc.pixelFormat = GetBackBufferFormat();
    mDirectDraw->CreateSurface(desc, mScreen);
  }
  gfx::GfxDirectDraw* GetDirectDraw() override { return mDirectDraw.get(); }
  bool HasDevice() override { return mHasDevice; }
  gfx::GfxDeviceCaps GetDeviceCaps() override { return mCaps; }
  int GetScreenDepth() override { return mDepth; }
  gfx::GfxPixelFormat GetBackBufferFormat() override {
    // Depth 16 gives 5-6-5; any other value gives the 32-bit layout.
    return gfx::DescribeFormat(mDepth == 16 ? gfx::GfxFormat::R5G6B5 : gfx::GfxFormat::X8R8G8B8);
  }
  bool RequiresSquareTextures() const override { return mSquare; }
  std::shared_ptr<gfx::GfxSurface> GetScreenSurface() override { return mScreen; }
  bool IsEmbedded() override { return mEmbedded; }
  float GetMouseScale() override { return mScale; }
  void OnOutOfVideoMemory() override { ++mOutOfMemoryCount; }
  void MarkLostThrottled() override { ++mLostCount; }

  std::shared_ptr<gfx::GfxDirectDraw> mDirectDraw;
  std::shared_ptr<gfx::GfxSurface> mScreen;
  gfx::GfxDeviceCaps mCaps;
  int mDepth;
  bool mHasDevice = true;
  bool mSquare = false;
  bool mEmbedded = false;
  float mScale = 1.0f;
  int mOutOfMemoryCount = 0;
  int mLostCount = 0;
};

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    mDir = std::filesystem::temp_directory_path() / ("texture-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(mDir);
    TAssetManager::SetCurrent(&mManager);
    TRenderer::Instance();  // made first: its display object would become the host
    TTextureHost::SetCurrent(&mHost);
  }
  // The host and the asset manager are members of this fixture, so the global pointers to them
  // must be cleared before it is destroyed. The name map is global too and would keep paths into
  // the deleted folder.
  void TearDown() override {
    TTextureHost::SetCurrent(nullptr);
    TRenderer::Destroy();
    TAssetManager::SetCurrent(nullptr);
    ClearNameMap();
    std::filesystem::remove_all(mDir);
  }
  // Writes a picture and maps `name` to it; returns `name`.
  std::string PutPicture(const std::string& name, const std::vector<uint8_t>& bytes) {
    // A second call with the same name overwrites the file, which lets a test damage a picture
    // that is already loaded.
    const std::string path = (mDir / name).string();
    WriteBytes(path, bytes);
    SetNameEntry(name.c_str(), TResolvedName::Disk(path.c_str()));
    return name;
  }
  // A width x height RGBA PNG where every pixel is `rgba` (0xRRGGBBAA).
  static std::vector<uint8_t> SolidPng(int width, int height, uint32_t rgba) {
    // Red is the top byte and alpha the lowest: 0x80402010 is red 0x80, green 0x40, blue 0x20,
    // alpha 0x10. Locked pixels have alpha on top instead, so expected values look rotated.
    TestPng png{width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}};
    for (int i = 0; i < width * height; ++i)
      png.rows.insert(png.rows.end(), {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)});
    return EncodePng(png);
  }

  std::filesystem::path mDir;
  TAssetManager mManager;
  // A 32-bit screen by default; a test that needs 16 bits makes its own host.
  TFakeTextureHost mHost{32};
};
