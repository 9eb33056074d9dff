// The more-info page's list as the player sees it: the eight items of
// "upsell text" laid out by the engine's text layout in the game's font, 350
// pixels wide, drawn at 1.1 from (380, 205) on the software display, each with
// its bullet (the first ball at half size, centred at x 360) on the first line
// of its item, as the layout lays the items out. An item that wraps moves the
// bullets after it down a line; the bullets' rows are printed and recorded. Compared with a golden picture;
// VANTOREL_UPDATE_GOLDEN=1 rewrites it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/files/LogicalNames.h"
#include "engine/files/Package.h"
#include "engine/render/TRenderer.h"
#include "engine/text/TStringTable.h"
#include "engine/texture/TTexture.h"
#include "platform/gfx/GoldenImage.h"
#include "support/HeadlessDisplay.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TTextLayout.h"
#include "ui/text/TZnMiniVecDraw.h"

namespace {

constexpr int kBoxX = 380, kBoxY = 205, kBoxWidth = 350, kBoxHeight = 300, kBulletX = 360, kFontSize = 24;
constexpr float kScale = 1.1f;

class UpsellLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::GfxMachine::Get().Reset();
    OpenHeadlessDisplay(800, 600);
    BuildNameMap();
    fonts = std::make_unique<TFontTable>();
    draw = std::make_unique<TZnMiniVecDraw>();
    ASSERT_TRUE(texts.Load("strings.xml"));
  }
  void TearDown() override {
    draw.reset();
    fonts.reset();
    ClearNameMap();
    ClosePackages();
    CloseHeadlessDisplay();
  }

  std::unique_ptr<TFontTable> fonts;
  std::unique_ptr<TZnMiniVecDraw> draw;
  TStringTable texts;
};

// The screen row of the middle of the line on which each item begins.
std::vector<int> BulletRows(const TTextLayout& layout) {
  const std::string text = layout.GetText().CStr();
  std::vector<int> rows;
  int top = 0;
  for (const auto& line : layout.Lines()) {
    if (!line->runs.empty()) {
      const int first = line->runs.front().first;
      if (first == 0 || text[size_t(first) - 1] == '\n')
        rows.push_back(kBoxY + static_cast<int>(kScale * (static_cast<float>(top) + line->height / 2.0f)));
    }
    top += line->height;
  }
  return rows;
}

TEST_F(UpsellLayout, EachBulletStandsOnTheFirstLineOfItsItem) {
  const TColor brown(115 / 255.0f, 54 / 255.0f, 15 / 255.0f, 1);
  TTextLayout layout(kBoxWidth, kBoxHeight, 0, "fonts/garava_small_caps.mvec", kFontSize, brown);
  layout.SetText(texts.GetString("upsell text"));
  const std::vector<int> bullets = BulletRows(layout);
  ASSERT_EQ(bullets.size(), 8u);
  // No line is wider than the box, and the list ends above the page's buttons
  // (y 533). With our font four items take two lines each, so the twelve lines
  // reach 17 pixels further down than the 300 of the box.
  for (const auto& line : layout.Lines()) EXPECT_LE(line->runs.back().xEnd, kBoxWidth);
  EXPECT_LE(kBoxY + static_cast<int>(kScale * static_cast<float>(layout.GetTotalHeight())), 533 - 4);
  std::string rows;
  for (int y : bullets) {
    rows += ' ';
    rows += std::to_string(y);
  }
  RecordProperty("bullet_rows", rows);
  std::printf("bullets at x %d, y%s (%d lines)\n", kBulletX, rows.c_str(), layout.GetLineCount());

  TRenderer* renderer = TRenderer::Instance();
  renderer->FillRect(TRect(0, 0, 800, 600), TColor(0.96f, 0.92f, 0.82f, 1), nullptr);
  ASSERT_TRUE(renderer->BeginDraw(false));
  const std::shared_ptr<TTexture> ball = TTexture::Get("gamescreen/ball_00", 0);
  ASSERT_TRUE(ball && ball->GetWidth() > 0);
  {
    TScoped2d scope(renderer->Begin2d());
    layout.Draw(TRect(kBoxX, kBoxY, 800, 600), kScale, 0, 1.0f, nullptr);
    for (int y : bullets)
      ball->Draw(static_cast<float>(kBulletX), static_cast<float>(y), 1.0f, 0.5f, 0.0f, 0);
  }
  const gfx::ArgbImage screen = gfx::SurfaceToImage(*TPlatformData::Instance()->Device().renderTarget);
  renderer->EndDraw(false);
  gfx::ArgbImage frame;
  frame.width = 800;
  frame.height = 600;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) frame.pixels.push_back(screen.At(x, y) | 0xFF000000u);

  // Each bullet has text beside it: the letters of its item's first line
  // cross the bullet's row, and no bullet shares a line with another.
  const uint32_t ground = frame.At(5, 5);
  auto inkInRow = [&](int y) {
    int n = 0;
    for (int x = kBoxX; x < kBoxX + static_cast<int>(kBoxWidth * kScale); ++x) n += frame.At(x, y) != ground;
    return n;
  };
  for (size_t i = 0; i < bullets.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i + 1));
    int ink = 0;
    for (int dy = -3; dy <= 3; ++dy) ink += inkInRow(bullets[i] + dy);
    EXPECT_GT(ink, 20);
    EXPECT_NE(frame.At(kBulletX, bullets[i]), ground) << "no bullet drawn";
    if (i > 0) {
      EXPECT_GE(bullets[i] - bullets[i - 1], static_cast<int>(kFontSize * kScale) - 1);
    }
  }
  EXPECT_EQ(
      gfxtest::CompareWithGolden(frame, std::string(VANTOREL_SOURCE_DIR) + "/tests/data/golden", "upsell", 3),
      "");
}

}  // namespace
