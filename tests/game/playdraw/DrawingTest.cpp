// The field's drawing and the drawing helpers, measured in the drawn pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "DrawFixture.h"
#include "engine/texture/TTexture.h"
#include "game/play/Ball.h"
#include "game/play/Effects.h"
#include "game/play/LevelFile.h"
#include "game/play/PlayField.h"
#include "game/playdraw/GameDrawing.h"

namespace {

int Brightness(uint32_t argb) {
  return std::max({argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF});
}

// Left, top, right and bottom (exclusive) of the pixels brighter than `floor`;
// right is 0 when there is none.
TRect InkBox(const gfx::ArgbImage& image, int floor = 40) {
  TRect box(image.width, image.height, 0, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (Brightness(image.At(x, y)) > floor) {
        box.left = std::min(box.left, x), box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

// Bright pixels on one row, or one column.
int RunAcross(const gfx::ArgbImage& image, int y, int floor) {
  int n = 0;
  for (int x = 0; x < image.width; ++x) n += Brightness(image.At(x, y)) > floor;
  return n;
}
int RunDown(const gfx::ArgbImage& image, int x, int floor) {
  int n = 0;
  for (int y = 0; y < image.height; ++y) n += Brightness(image.At(x, y)) > floor;
  return n;
}

}  // namespace

// A ball texture holds the marble in its middle 48 %; drawn at 2.5 radii per
// texture width and the art scale, the marble covers exactly its physical size.
TEST_F(DrawTest, BallIsDrawnAtItsPhysicalSize) {
  LoadResources();
  struct Case {
    int geometry;
    float radius;
  } cases[] = {{0, 0.02f}, {0, 0.0311f}, {0, 0.05f}, {1, 0.03f}, {1, 0.08f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "geometry " << c.geometry << " radius " << c.radius);
    SetFieldGeometry(c.geometry);
    const Ball ball(TVec2(0.5f, 0.5f), c.radius, kBallStill, false, 7, false, 1);
    const gfx::ArgbImage image = Frame([&] { ball.Draw(false); });
    const TVec2 centre = BoardToScreen(ball.mPosition);
    // Half the marble's brightness at its middle marks its rim.
    const int middle = Brightness(image.At(static_cast<int>(centre.x), static_cast<int>(centre.y)));
    ASSERT_GT(middle, 100);
    // The marble darkens toward its rim; a quarter of its middle's brightness
    // still lies inside it, while its shadow stays dark on the black screen.
    const int rim = middle / 4;
    const float expected = 2 * c.radius * static_cast<float>(gFieldGeometry.fieldWidth);
    EXPECT_NEAR(RunAcross(image, static_cast<int>(centre.y), rim), expected, 2.5f);
    EXPECT_NEAR(RunDown(image, static_cast<int>(centre.x), rim), expected, 2.5f);
  }
}

TEST_F(DrawTest, AParkingBallIsDrawnAtHalfOpacity) {
  LoadResources();
  Ball ball(TVec2(0.5f, 0.5f), 0.04f, kBallStill, true, 0, true, 1);
  const TVec2 at = BoardToScreen(ball.mPosition);
  auto middle = [&] {
    return Brightness(Frame([&] { ball.Draw(false); }).At(static_cast<int>(at.x), static_cast<int>(at.y)));
  };
  const int full = middle();
  ball.mParking = true;
  const int half = middle();
  ASSERT_GT(full, 100);
  EXPECT_NEAR(half, full / 2, 3);
}

TEST_F(DrawTest, DrawTextAlignsOnTheGivenPoint) {
  LoadResources();
  const TColor white(1, 1, 1, 1);
  const TRect right = InkBox(Frame([&] { DrawText("Score 1,234", 780, 100, 1, white, 1); }));
  EXPECT_LE(right.right, 781);
  EXPECT_GE(right.right, 776);
  EXPECT_GE(right.top, 100);
  const TRect left = InkBox(Frame([&] { DrawText("Score 1,234", 20, 100, 1, white, -1); }));
  EXPECT_GE(left.left, 20);
  EXPECT_LE(left.left, 24);
  EXPECT_NEAR(left.right - left.left, right.right - right.left, 1);
  const TRect centred = InkBox(Frame([&] { DrawText("Score 1,234", 400, 300, 1, white, 0); }));
  EXPECT_NEAR((centred.left + centred.right) / 2.0, 400, 3);
  EXPECT_NEAR((centred.top + centred.bottom) / 2.0, 300, 6);
}

TEST_F(DrawTest, FloatingTextIsRenderedOnceAndGrowsAndFades) {
  LoadResources();
  FloatingText text(TVec2(0.5f, 0.5f), "+1,000");
  EXPECT_FALSE(text.mTexture);                               // made when first drawn, never by the rules
  renderer->SetBlendMode(kBlendAdditive);                    // as the field draws its texts
  const TRect hidden = InkBox(Frame([&] { text.Draw(); }));  // fade 0: scale and alpha 0
  EXPECT_EQ(hidden.right, 0);
  ASSERT_TRUE(text.mTexture);
  const std::shared_ptr<TTexture> made = text.mTexture;
  for (int i = 0; i < 25; ++i) text.Update();
  const TRect quarter = InkBox(Frame([&] { text.Draw(); }), 10);
  for (int i = 0; i < 25; ++i) text.Update();
  const TRect half = InkBox(Frame([&] { text.Draw(); }), 10);
  EXPECT_EQ(text.mTexture, made);  // the same texture, not rendered again
  EXPECT_GT(half.right - half.left, quarter.right - quarter.left);
  const TVec2 at = BoardToScreen(text.mPosition);
  EXPECT_NEAR((half.left + half.right) / 2.0, at.x, 4);
  EXPECT_LE(half.right - half.left, 128);
}

TEST_F(DrawTest, AFieldWithEmptyTablesDrawsNothingAndDoesNotFail) {
  auto image = NewLevelImage();
  image->header.ballCount = 1;
  image->balls[0] = LevelBallRecord{};
  image->balls[0].x = 0.5f, image->balls[0].y = 0.4f, image->balls[0].radius = 0.03f;
  image->header.holeCount = 1;
  image->holes[0] = LevelHoleRecord{0.3f, 0.3f, 0.05f, 0};
  image->header.teleportCount = 2;
  image->teleports[0] = LevelTeleportRecord{0.2f, 0.6f, 0.03f, 0};
  image->teleports[1] = LevelTeleportRecord{0.8f, 0.6f, 0.03f, 0};
  image->header.wallCount = 1;
  LevelWallRecord& w = image->walls[0];
  w = LevelWallRecord{};
  w.pointCount = 4;
  const float points[4][2] = {{0.1f, 0.1f}, {0.3f, 0.1f}, {0.1f, 0.15f}, {0.3f, 0.15f}};
  for (int i = 0; i < 4; ++i) w.points[i][0] = points[i][0], w.points[i][1] = points[i][1];
  PlayField field(0, *image);
  field.mBackground.mLocation = 99;  // no such board picture either
  field.AddFloatingText(TVec2(0.5f, 0.5f), "+10");
  field.SpawnParticles(5, TVec2(0.5f, 0.5f), 0.001f, 0.02f, 0.01f, 10, 20, 0);
  field.mFloatingTexts[0].mFade = 0.5f;
  EXPECT_EQ(InkBox(Frame([&] { field.Draw(); }), 0).right, 0);
}

TEST(BoardBackground, RaysOnlyInThreeLocationsAndTheAreaBeforeTheArtScale) {
  struct Case {
    int geometry, location;
    size_t rays;
    int width, height;
  } cases[] = {{0, 0, 6, 479, 359}, {0, 1, 6, 479, 359}, {0, 6, 6, 479, 359},
               {0, 2, 0, 479, 359}, {0, 9, 0, 479, 359}, {1, 0, 6, 188, 142}};
  for (const Case& c : cases) {
    SetFieldGeometry(c.geometry);
    const BoardBackground board(c.location);
    EXPECT_EQ(board.mRays.size(), c.rays) << c.location;
    EXPECT_EQ(board.mWidth, c.width) << c.geometry;
    EXPECT_EQ(board.mHeight, c.height) << c.geometry;
    EXPECT_EQ(board.mX, gFieldGeometry.areaX);
  }
  SetFieldGeometry(0);
  BoardBackground board(0);
  for (int i = 0; i < 51; ++i) board.Update();
  EXPECT_NEAR(board.mRays[0].phase, 0.102f, 1e-4f);
  EXPECT_LT(board.mRays[5].phase, 0.0025f);  // 0.9 reached 1 and started again
}

TEST_F(DrawTest, PointerSpriteSitsOnItsHotSpotAtItsOwnSize) {
  LoadResources();
  const TTextureRef& arrow = GlobalTexture(kPointerArrow);
  ASSERT_TRUE(arrow);
  gPlayState.pointerX = 200, gPlayState.pointerY = 150;
  SetPointerSprite(arrow, TVec2(0, 0), 3);  // the stored scale is not applied
  const TRect plain = InkBox(Frame([] { DrawPointer(); }), 20);
  ASSERT_GT(plain.right, 0);
  EXPECT_GE(plain.left, 200);
  EXPECT_GE(plain.top, 150);
  EXPECT_LE(plain.right, 200 + arrow->GetWidth());
  EXPECT_LE(plain.bottom, 150 + arrow->GetHeight());
  SetPointerSprite(arrow, TVec2(3, 2), 1);
  const TRect shifted = InkBox(Frame([] { DrawPointer(); }), 20);
  EXPECT_EQ(shifted.left, plain.left - 3);
  EXPECT_EQ(shifted.top, plain.top - 2);
  SetPointerInside(false);
  EXPECT_EQ(InkBox(Frame([] { DrawPointer(); }), 20).right, 0);
  SetPointerInside(true);
  SetPointerSprite(nullptr, TVec2(), 1);
  EXPECT_EQ(InkBox(Frame([] { DrawPointer(); }), 20).right, 0);
  gPlayState = GamePlayState{};
}

// The sprite the launcher names in the play state is the one drawn, and a
// screen that sets the arrow or the circle names it there too.
TEST_F(DrawTest, PointerDrawnIsTheOneThePlayNames) {
  LoadResources();
  const TTextureRef& circle = GlobalTexture(kPointerCircle);
  ASSERT_TRUE(circle);
  gPlayState.pointerX = 300, gPlayState.pointerY = 200;
  gPlayState.pointerSprite = kPointerCircle;  // as the launcher sets it over the board
  const TRect aim = InkBox(Frame([] { DrawPointer(); }), 20);
  ASSERT_GT(aim.right, 0);
  EXPECT_GE(aim.left, 300 - 16);
  EXPECT_LE(aim.right, 300 + 16);
  EXPECT_GE(aim.top, 200 - 16);
  EXPECT_LE(aim.bottom, 200 + 16);
  EXPECT_LT(aim.left, 297);  // centred, unlike the arrow below

  ShowArrowPointer();
  EXPECT_EQ(gPlayState.pointerSprite, kPointerArrow);
  const TRect arrow = InkBox(Frame([] { DrawPointer(); }), 20);
  EXPECT_GE(arrow.left, 297);
  EXPECT_GE(arrow.top, 198);

  SetPointerSprite(circle, TVec2(16, 16), 1);
  EXPECT_EQ(gPlayState.pointerSprite, kPointerCircle);
  SetPointerSprite(GlobalTexture(kTexSlot), TVec2(), 1);
  EXPECT_EQ(gPlayState.pointerSprite, kPointerOther);
  gPlayState.pointerSprite = kPointerArrow;  // the play names a sprite again
  EXPECT_EQ(InkBox(Frame([] { DrawPointer(); }), 20).left, arrow.left);
  gPlayState = GamePlayState{};
}

// The aim line's path ends at the first point past the board's edge and its
// fade runs on beyond it: what is drawn stays on the board, off the frame, the
// title strip and the HUD, and still reaches the edge it leaves by.
TEST_F(DrawTest, AimLineIsDrawnWithinTheBoard) {
  LoadResources();
  auto image = NewLevelImage();
  image->header.ballCount = 1;
  image->balls[0] = LevelBallRecord{};
  image->balls[0].x = 0.5f, image->balls[0].y = 0.4f, image->balls[0].radius = 0.03f;
  PlayField field(0, *image);
  const struct {
    const char* way;
    TVec2 bounce, end;
  } paths[] = {{"off the top", {0.3f, 0.2f}, {0.25f, -0.02f}},
               {"off the right", {0.8f, 0.8f}, {1.02f, 0.7f}}};
  for (const auto& path : paths) {
    SCOPED_TRACE(path.way);
    field.mAimPath = {{TVec2(0.5f, 0.5f), true}, {path.bounce, true}, {path.end, true}};
    const TRect ink = InkBox(Frame([&] { field.DrawAimLine(); }), 10);
    ASSERT_GT(ink.right, 0);
    EXPECT_GE(ink.left, 126);
    EXPECT_GE(ink.top, 40);
    EXPECT_LE(ink.right, 126 + 547);
    EXPECT_LE(ink.bottom, 40 + 547);
    EXPECT_TRUE(ink.top <= 42 || ink.right >= 126 + 545) << ink.top << ", " << ink.right;
    // VANTOREL_SCREEN_FRAMES=DIR keeps the whole board with the line, to look at.
    if (const char* folder = std::getenv("VANTOREL_SCREEN_FRAMES")) {
      gPlayState.pointerSprite = kPointerCircle;  // the line shows with the aiming pointer
      gfx::WritePng(std::string(folder) + "/aimline " + path.way + ".png", Frame([&] { field.Draw(); }));
      gPlayState = GamePlayState{};
    }
  }
}
