// Textures drawn through the renderer onto a small headless display.
#include <png.h>

#include "engine/asset/TAssetManager.h"
#include "engine/files/LogicalNames.h"
#include "engine/image/TestImages.h"
#include "engine/render/RenderFixture.h"

namespace {

// Gives each test a renderer and a picture whose quadrants differ in colour, so that reading one
// pixel tells which part of the image landed there.
class TextureDrawTest : public RenderFixture {
 public:
  void SetUp() override {
    RenderFixture::SetUp();
    TAssetManager::SetCurrent(&manager);
    // 4x4 picture in quadrants: red, green / blue, white.
    TestPng png{4, 4, PNG_COLOR_TYPE_RGB, 8, {}};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint32_t c = y < 2 ? (x < 2 ? 0xFF0000 : 0x00FF00) : (x < 2 ? 0x0000FF : 0xFFFFFF);
        png.rows.insert(png.rows.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
      }
    const std::string path = (folder / "quads.png").string();
    WriteBytes(path, EncodePng(png));
    SetNameEntry("quads.png", TResolvedName::Disk(path.c_str()));
  }
  // The name map and the current asset manager are global, so both are cleared before the base
  // class takes the renderer down.
  void TearDown() override {
    ClearNameMap();
    TAssetManager::SetCurrent(nullptr);
    RenderFixture::TearDown();
  }
  // Drops the alpha byte, so the tests compare colour only.
  uint32_t At(int x, int y) { return Back().ReadArgb(x, y) & 0xFFFFFF; }
  // Clears to black, draws with `draw` inside a 2D block, and ends the frame.
  template <class F>
  void Frame(F draw) {
    ASSERT_TRUE(renderer->BeginDraw(false));
    // Black first, so a pixel that no draw touched reads as 0.
    pd->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
    ASSERT_TRUE(renderer->Begin2d());
    renderer->SetFilterMode(0);
    draw();
    renderer->End2d();
    renderer->EndDraw(false);
  }

  TAssetManager manager;
};

// Scale 4 makes the 4x4 image 16x16. Centred on (20, 20) it covers 12 to 28 on both axes, so 14
// and 26 fall in opposite quadrants and 8 lies outside. Mirroring in x swaps red with green and
// blue with white.
TEST_F(TextureDrawTest, DrawPlacesScalesAndMirrorsTheImage) {
  TTextureRef texture = TTexture::Get("quads.png");
  ASSERT_NE(texture, nullptr);
  Frame([&] { texture->Draw(20, 20, 1.0f, 4.0f, 0.0f, 0); });
  EXPECT_EQ(At(14, 14), 0xFF0000u);
  EXPECT_EQ(At(26, 14), 0x00FF00u);
  EXPECT_EQ(At(14, 26), 0x0000FFu);
  EXPECT_EQ(At(26, 26), 0xFFFFFFu);
  EXPECT_EQ(At(8, 8), 0u);

  Frame([&] { texture->Draw(20, 20, 1.0f, 4.0f, 0.0f, TDrawSpec::kMirrorX); });
  EXPECT_EQ(At(14, 14), 0x00FF00u);
  EXPECT_EQ(At(26, 26), 0x0000FFu);
}

// The 2x2 source at scale 4 is 8x8. With its corner on (10, 10) it ends at 18, so 12 and 16 are
// inside while 8 and 19 are outside.
TEST_F(TextureDrawTest, SourceRectangleAndCentrePickWhatLandsWhere) {
  TTextureRef texture = TTexture::Get("quads.png");
  ASSERT_NE(texture, nullptr);
  Frame([&] {
    TDrawSpec spec(TVec2(10, 10), 1.0f, 4.0f, TDrawSpec::kUseSource | TDrawSpec::kUseCentre);
    spec.source = TRect(2, 2, 4, 4);  // the white quadrant
    spec.centre = TVec2(0, 0);        // its top-left corner lands on (10, 10)
    texture->Draw(spec);
  });
  EXPECT_EQ(At(12, 12), 0xFFFFFFu);
  EXPECT_EQ(At(16, 16), 0xFFFFFFu);
  EXPECT_EQ(At(8, 8), 0u);
  EXPECT_EQ(At(19, 19), 0u);
}

TEST_F(TextureDrawTest, NothingIsDrawnOutside2dOrForPlainSurfaces) {
  TTextureRef texture = TTexture::Get("quads.png");
  TTextureRef plain = TTexture::Get("quads.png?simple");
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(renderer->BeginDraw(false));
  pd->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
  // The frame is open but Begin2d was not called, so this draw must leave the black fill as it is.
  // The plain surface below fails to draw even inside the 2D block.
  texture->Draw(20, 20, 1.0f, 4.0f, 0.0f, 0);
  renderer->EndDraw(false);
  EXPECT_EQ(At(14, 14), 0u);
  Frame([&] { plain->Draw(20, 20, 1.0f, 4.0f, 0.0f, 0); });
  EXPECT_EQ(At(14, 14), 0u);
}

}  // namespace
