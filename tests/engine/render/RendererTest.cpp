// The render-state front and the display object's drawing operations: call
// order refusals, clip and viewport stacks, blend and filter modes, the lazy
// 2D projection, render to texture, fills, the frame rate and the texel probe.
#include <functional>

#include "RenderFixture.h"
#include "engine/core/EngineTime.h"
#include "engine/render/OutOfVideoMemory.h"
#include "platform/gfx/GfxD3dx.h"
#include "tests/platform/gfx/GoldenImage.h"

using namespace gfx;

namespace {

// Built from the source folder given at compile time, so the images are found whatever the working
// directory.
const std::string kGolden = std::string(VANTOREL_SOURCE_DIR) + "/tests/engine/render/golden";

// A 2D quad of kind 2 in viewport coordinates.
void DrawQuad(TRenderer* r, float x0, float y0, float x1, float y1, const TColor& c = TColor(1, 1, 1, 1)) {
  // The corners run round the rectangle from the top left, the order a triangle fan needs: both
  // triangles share corner 0. The two uv entries are the opposite corners of the texture.
  TLitVertex v[4];
  TVec2 corners[4] = {TVec2(x0, y0), TVec2(x1, y0), TVec2(x1, y1), TVec2(x0, y1)};
  const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
  FillQuadVertices(TVec2(0, 0), v, corners, uv, TMat3(), c.a, c);
  r->DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(v, 4, TVertexArray::kPreLitQuad));
}

// 8x8: opaque colour bands on the left half, alpha rising to the right.
std::shared_ptr<TTexture> MakeSprite() {
  auto t = TTexture::Create(8, 8, true);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Rows 0 to 2 are the first colour, 3 to 5 the second, and 6 and 7 the third.
      const uint32_t rgb = y < 3 ? 0xE03020 : y < 6 ? 0x20C040 : 0x3050F0;
      // Columns 0 to 3 are opaque. From there alpha falls by 50 a column: x = 4 gives 255 - 50 =
      // 205, then 155, 105 and, at x = 7, 55.
      const uint32_t a = x < 4 ? 255 : uint32_t(255 - (x - 3) * 50);
      t->GetSurface()->WriteArgb(x, y, (a << 24) | rgb);
    }
  return t;
}

}  // namespace

class RendererTest : public RenderFixture {
 public:
  // A grey-to-white ramp over the back buffer, drawn with fills.
  void Background() {
    for (int x = 0; x < kWidth; x += 8) {
      // Eight strips of 8 pixels. The first has g = 0.4 and the last, at x = 56, 0.4 + 0.6 * 56 /
      // 64 = 0.925, so a blend that brightens still has room to show. Green and blue are scaled
      // down a little, which makes a mix-up of channels visible.
      const float g = 0.4f + 0.6f * float(x) / kWidth;
      pd->FillRect(TRect(x, 0, x + 8, kHeight), TColor(g, g * 0.9f, g * 0.8f, 1), nullptr);
    }
  }
  void ExpectGolden(const std::string& name, int tolerance = 2) {
    // An empty string means a match; otherwise the text describes the difference and becomes the
    // failure message.
    const std::string diff = gfxtest::CompareWithGolden(SurfaceToImage(Back()), kGolden, name, tolerance);
    EXPECT_TRUE(diff.empty()) << diff;
  }
};

TEST_F(RendererTest, WrongOrderIsRefusedWithItsLogLine) {
  ASSERT_TRUE(renderer->BeginDraw(false));
  ASSERT_TRUE(renderer->Begin2d());
  // A refused second Begin2d must leave the first one in force, or the End2d below would have
  // nothing to end.
  EXPECT_FALSE(renderer->Begin2d());
  EXPECT_TRUE(renderer->IsIn2d());
  renderer->End2d();
  EXPECT_FALSE(renderer->IsIn2d());
  renderer->End2d();
  // A black marker under a white quad: if the batch outside 2D mode were drawn after all, this
  // pixel would change.
  Back().WriteArgb(5, 5, 0xFF000000);
  DrawQuad(renderer, 0, 0, kWidth, kHeight);
  EXPECT_EQ(Back().ReadArgb(5, 5), 0xFF000000u) << "refused batches draw nothing";
  renderer->EndDraw(false);
  const std::string log = Log();
  EXPECT_NE(log.find("Begin2d called when already in Begin2d state"), std::string::npos);
  EXPECT_NE(log.find("End2d called when not in Begin2d state"), std::string::npos);
  EXPECT_NE(log.find("DrawVertices called when not in Begin2d or Begin3d state"), std::string::npos);

  // A scoped 2D block ends 2D mode on the way out.
  ASSERT_TRUE(renderer->BeginDraw(false));
  {
    // The inner braces matter. The scope object has to be destroyed before the check after the
    // block, and before EndDraw closes the frame.
    TScoped2d scope(renderer->Begin2d());
    EXPECT_TRUE(renderer->IsIn2d());
  }
  EXPECT_FALSE(renderer->IsIn2d());
  renderer->EndDraw(false);
}

TEST_F(RendererTest, ClipStackKeepsItsBottomEntry) {
  EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, kWidth, kHeight));
  // With only the bottom entry left, a pop changes nothing, so one pop too many cannot leave the
  // renderer without a clip.
  renderer->PopClipRect();
  EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, kWidth, kHeight));
  renderer->PushClipRect(TRect(4, 4, 20, 20));
  // The device's own copy is compared too: push and pop must pass the new top on at once and not
  // wait for the next batch.
  EXPECT_EQ(pd->Device().clipRect, TRect(4, 4, 20, 20));
  renderer->PopClipRect();
  EXPECT_EQ(pd->Device().clipRect, TRect(0, 0, kWidth, kHeight));
  TRenderer::Destroy();
  // Both pointers are fetched again because the old renderer is gone after Destroy. No display has
  // been opened for the new one, so its bottom clip entry is still the empty rectangle.
  renderer = TRenderer::Instance();
  pd = TPlatformData::Instance();
  EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, 0, 0));
}

TEST_F(RendererTest, RefusedViewportKeepsThePreviousOne) {
  renderer->SetViewport(TRect(8, 8, 40, 40));
  // Left and right are both 10, so the width is 0. The refusal must reach the renderer's own
  // record as well, or it would disagree with the device from here on.
  renderer->SetViewport(TRect(10, 10, 10, 20));  // no width: the device refuses it
  TRect vp;
  renderer->GetViewport(vp);
  EXPECT_EQ(vp, TRect(8, 8, 40, 40));
  EXPECT_NE(Log().find("Bad viewport: 10, 10, 10, 20"), std::string::npos);
  GfxViewport dv;
  pd->Device().device->GetViewport(dv);
  // The device keeps an origin and a size where TRect keeps edges: left 8 and right 40 become x =
  // 8 and width 32.
  EXPECT_EQ(dv.x, 8u);
  EXPECT_EQ(dv.width, 32u);
  // The stack restores what was pushed over.
  renderer->PushViewport(TRect(0, 0, 16, 16));
  renderer->PushViewport(TRect(2, 2, 6, 6));
  renderer->PopViewport();
  renderer->GetViewport(vp);
  EXPECT_EQ(vp, TRect(0, 0, 16, 16));
  renderer->PopViewport();
  renderer->GetViewport(vp);
  EXPECT_EQ(vp, TRect(8, 8, 40, 40));
}

TEST_F(RendererTest, BlendAndFilterModesMatchTheirGoldenImages) {
  const auto sprite = MakeSprite();
  struct Case {
    const char* name;
    std::function<void()> setup;
  };
  const Case cases[] = {
      {"blend_mode_0", [&] { renderer->SetBlendMode(0); }},
      {"blend_mode_1", [&] { renderer->SetBlendMode(1); }},
      {"blend_mode_2", [&] { renderer->SetBlendMode(2); }},
      {"blend_mode_3", [&] { renderer->SetBlendMode(3); }},
      {"blend_mode_4", [&] { renderer->SetBlendMode(4); }},
      {"filter_mode_0", [&] { renderer->SetFilterMode(0); }},
      {"filter_mode_1", [&] { renderer->SetFilterMode(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Painted anew for each case, since the result of a blend depends on the pixels already there.
    Background();
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    renderer->SetTexture(sprite);
    c.setup();
    // The 8x8 sprite is stretched to 56 by 40 pixels, 7 times across and 5 times down, which makes
    // the filter modes tell apart. The vertex alpha of 0.9 adds to the sprite's own alpha, so its
    // opaque left half takes part in alpha blending too.
    DrawQuad(renderer, 4, 4, 60, 44, TColor(1, 1, 1, 0.9f));
    renderer->End2d();
    renderer->EndDraw(false);
    ExpectGolden(c.name);
  }
}

TEST_F(RendererTest, ViewportAndClipStackMatchTheirGoldenImage) {
  Background();
  ASSERT_TRUE(renderer->BeginDraw(false));
  ASSERT_TRUE(renderer->Begin2d());
  renderer->PushViewport(TRect(8, 6, 56, 42));
  // In screen terms this quad runs from (-2, -4) to (108, 106), far past the viewport on all
  // sides. Only the 48 by 36 pixels of the viewport may turn blue.
  DrawQuad(renderer, -10, -10, 100, 100, TColor(0.2f, 0.3f, 0.9f, 1));  // scissored to the viewport
  renderer->PushClipRect(TRect(20, 16, 44, 32));
  // Before the clip is applied the quad covers (8, 6) to (32, 26) on the screen.
  DrawQuad(renderer, 0, 0, 24, 20, TColor(0.9f, 0.8f, 0.1f, 1));  // viewport (8, 6) origin, clipped
  renderer->PopClipRect();
  // The clip is popped first, so the viewport alone limits this fill: (30, 26, 60, 60) lands at
  // (38, 32) to (68, 66) and is cut at (56, 42).
  renderer->FillRect(TRect(30, 26, 60, 60), TColor(0.1f, 0.7f, 0.2f, 1), nullptr);  // cut by the viewport
  renderer->PopViewport();
  renderer->End2d();
  renderer->EndDraw(false);
  // Tolerance 0, because nothing here is blended or filtered: a wrong edge pixel has to count.
  ExpectGolden("viewport_clip_stack", 0);
  // Both pixels lie in the first background strip, one beside the viewport's corner and one above
  // it, so they are equal as long as neither was drawn on.
  EXPECT_EQ(Back().ReadArgb(7, 6) & 0xFFFFFF, Back().ReadArgb(7, 5) & 0xFFFFFF)
      << "left of the viewport untouched";
}

TEST_F(RendererTest, AnEmptyClipDrawsNothingWhateverTheVertexKind) {
  // A clip that misses the viewport leaves no pixel; the device keeps its
  // previous viewport, which must not receive the batch either.
  TVertex plain[4] = {{0, 0, 0.5f, 0, 0, -1, 0, 0}, {64, 0, 0.5f, 0, 0, -1, 1, 0},
                      {64, 48, 0.5f, 0, 0, -1, 1, 1}, {0, 48, 0.5f, 0, 0, -1, 0, 1}};
  TLitVertex lit[4];
  TVec2 corners[4] = {TVec2(0, 0), TVec2(64, 0), TVec2(64, 48), TVec2(0, 48)};
  const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
  FillQuadVertices(TVec2(0, 0), lit, corners, uv, TMat3(), 1, TColor(1, 1, 1, 1));
  TScreenVertex screen[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, {64, 0, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0},
                             {64, 48, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1}, {0, 48, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1}};
  // One batch for each vertex form, all covering the full 64 by 48 screen. Each form may take its
  // own path to the device, so the empty clip has to be checked for each.
  const TVertexArray batches[] = {TVertexArray(plain, 4), TVertexArray(lit, 4, TVertexArray::kPreLit),
                                  TVertexArray(lit, 4, TVertexArray::kPreLitQuad), TVertexArray(screen, 4)};
  for (const TVertexArray& batch : batches) {
    SCOPED_TRACE(batch.GetKind());
    pd->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    renderer->PushViewport(TRect(30, 30, 40, 40));
    renderer->DrawVertices(D3DPT_TRIANGLEFAN, batch);  // sets up the device's viewport
    // Wipes what the first batch drew inside the viewport. Without this the count below would
    // include those pixels and not just those of the clipped batch.
    pd->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
    renderer->PushClipRect(TRect(10, 10, 20, 20));
    renderer->DrawVertices(D3DPT_TRIANGLEFAN, batch);
    renderer->PopClipRect();
    renderer->PopViewport();
    renderer->End2d();
    renderer->EndDraw(false);
    // Counts pixels whose colour is not black over the whole screen, so a batch that lands in the
    // wrong place is caught as well.
    int drawn = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) drawn += (Back().ReadArgb(x, y) & 0xFFFFFF) != 0;
    EXPECT_EQ(drawn, 0);
  }
  // The clip opens again: batches draw.
  ASSERT_TRUE(renderer->BeginDraw(false));
  ASSERT_TRUE(renderer->Begin2d());
  // The counterpart of the zero counts: the same white vertices do reach the screen once the clip
  // is open, so the emptiness above came from the clip and not from a batch that never draws.
  renderer->DrawVertices(D3DPT_TRIANGLEFAN, batches[3]);
  renderer->End2d();
  renderer->EndDraw(false);
  EXPECT_EQ(Back().ReadArgb(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(RendererTest, LazyProjectionMapsQuadsOntoPixelsAndTexels) {
  // Each texel gets its own colour, with x * 0x40 in blue and y * 0x4000 in green. Texel (3, 2) is
  // 0xFF0080C0. A shift by one texel, or a mix of two neighbours, therefore fails the exact
  // comparison below.
  auto tex = TTexture::Create(4, 4, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      tex->GetSurface()->WriteArgb(x, y, 0xFF000000u | uint32_t(x * 0x40 + y * 0x4000));
  ASSERT_TRUE(renderer->BeginDraw(false));
  ASSERT_TRUE(renderer->Begin2d());
  renderer->SetTexture(tex);
  renderer->SetFilterMode(0);
  renderer->PushViewport(TRect(10, 20, 30, 40));
  // Four pixels for four texels each way. With the viewport's origin at (10, 20) the quad covers x
  // 13 to 16 and y 25 to 28.
  DrawQuad(renderer, 3, 5, 7, 9);
  renderer->PopViewport();
  renderer->End2d();
  renderer->EndDraw(false);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Back().ReadArgb(13 + x, 25 + y), tex->GetSurface()->ReadArgb(x, y));
  // The pixels just left and right of the quad stay as they were, so it is exactly four wide.
  EXPECT_EQ(Back().ReadArgb(12, 25), 0u);
  EXPECT_EQ(Back().ReadArgb(17, 25), 0u);
}

TEST_F(RendererTest, RenderToTextureKinds) {
  // Each pass draws a half-transparent green quad over the texture's left
  // half; the texture starts as opaque-ish blue with alpha 0x80.
  struct Case {
    int kind;
    uint32_t drawnPixel;  // expected at (2, 2) afterwards
    uint32_t untouched;   // expected at (12, 2)
  };
  // The drawn values follow from a half-transparent green. Over zero, green becomes 0.5 * 255,
  // about 0x7F; over the blue texture, blue is halved to about 0x80 as well. In kind 1 the alpha
  // is blended like a colour: 0.5 * 0.5 * 255 is about 0x3F. In kind 4 the colour stays blue, and
  // alpha drops to 0 where nothing was drawn.
  const Case cases[] = {
      {0, 0xFF007F00, 0xFF000000},  // back buffer copied, then made opaque
      {1, 0x3F007F00, 0x00000000},  // alpha of what was drawn kept (blended like the colours)
      {2, 0xFF007F80, 0xFF0000FF},  // the texture first copied in, then drawn over
      {3, 0xFF007F80, 0xFF0000FF},
      {4, 0xFF0000FF, 0x000000FF},  // only the alpha changes: the grey of the drawing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto target = TTexture::Create(16, 16, true);
    GfxBltFx fx;
    // Alpha 0x80 and full blue is in none of the expected results, so a pass that leaves the
    // texture alone is noticed.
    fx.fillColor = 0x800000FF;
    target->GetSurface()->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    // The back buffer starts at zero, alpha included, which gives the untouched pixel of kind 1
    // its value of 0.
    pd->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 0), nullptr);
    int redraws = 0;
    DisplayHost().requestRedraw = [&] { ++redraws; };
    ASSERT_TRUE(renderer->BeginRenderToTexture(target, c.kind));
    EXPECT_EQ(redraws, 1) << "the screen is drawn again after a pass";
    EXPECT_FALSE(renderer->BeginRenderToTexture(target, c.kind)) << "no nesting";
    ASSERT_TRUE(renderer->Begin2d());
    renderer->SetTexture(nullptr);
    // The target is 16 wide and the quad covers x 0 to 7, so (2, 2) is drawn on and (12, 2) is
    // not.
    DrawQuad(renderer, 0, 0, 8, 16, TColor(0, 1, 0, 0.5f));
    renderer->End2d();
    renderer->EndRenderToTexture();
    EXPECT_FALSE(renderer->IsDrawing());
    const GfxSurface& s = *target->GetSurface();
    // Half of 255 is 127.5, which may round either way, hence a tolerance of 1 in each channel.
    // The pixel that was not drawn on is compared exactly.
    EXPECT_NEAR(int(s.ReadArgb(2, 2) >> 24), int(c.drawnPixel >> 24), 1);
    for (int sh = 0; sh < 24; sh += 8)
      EXPECT_NEAR(int((s.ReadArgb(2, 2) >> sh) & 255), int((c.drawnPixel >> sh) & 255), 1) << sh;
    EXPECT_EQ(s.ReadArgb(12, 2), c.untouched);
    const std::string diff = gfxtest::CompareWithGolden(
        SurfaceToImage(s), kGolden, "render_to_texture_kind_" + std::to_string(c.kind), 1);
    EXPECT_TRUE(diff.empty()) << diff;
    TRect vp;
    renderer->GetViewport(vp);
    // The pass works in a viewport of its own; ending it must give the screen's viewport back.
    EXPECT_EQ(vp, TRect(0, 0, kWidth, kHeight));
  }
}

TEST_F(RendererTest, RenderToTextureIsRefusedInsideAFrameAndUndoneOnFailure) {
  auto target = TTexture::Create(16, 16, true);
  ASSERT_TRUE(renderer->BeginDraw(false));
  EXPECT_FALSE(renderer->BeginRenderToTexture(target, 0));
  // The refusal must not touch the running frame, which still has to be closed by its own EndDraw.
  EXPECT_TRUE(renderer->IsDrawing());
  renderer->EndDraw(false);

  // The scene fails to start when the pass has already begun to change state. A caller that gets
  // false does not call EndRenderToTexture, so the viewport, its stack and the target texture have
  // to be put back before the refusal returns.
  GfxMachine::Get().InjectFault(GfxCall::BeginScene, E_FAIL);
  EXPECT_FALSE(renderer->BeginRenderToTexture(target, 0));
  EXPECT_FALSE(renderer->IsDrawing());
  TRect vp;
  renderer->GetViewport(vp);
  EXPECT_EQ(vp, TRect(0, 0, kWidth, kHeight)) << "the pass's viewport is not left behind";
  EXPECT_TRUE(pd->Device().viewportStack.empty());
  EXPECT_FALSE(pd->Device().targetTexture);
}

TEST_F(RendererTest, FillRectConvertsColoursAndStaysInTheViewport) {
  // Without a frame: a colour fill of the back buffer in viewport coordinates.
  renderer->SetViewport(TRect(10, 10, 30, 30));
  // Moved by the viewport's origin the rectangle is (5, 5) to (15, 15), and the viewport cuts it
  // to (10, 10) to (15, 15). Right and bottom edges are exclusive: pixel 14 is filled and 15 is
  // not.
  renderer->FillRect(TRect(-5, -5, 5, 5), TColor(1, 0.5f, 0, 1), nullptr);
  // 0.5 * 255 = 127.5 is cut down to 0x7F, not rounded up to 0x80.
  EXPECT_EQ(Back().ReadArgb(10, 10), 0xFFFF7F00u);
  EXPECT_EQ(Back().ReadArgb(14, 14), 0xFFFF7F00u);
  EXPECT_EQ(Back().ReadArgb(15, 15), 0u);
  EXPECT_EQ(Back().ReadArgb(9, 9), 0u);
  // A target texture takes its own pixels and its own format.
  auto tex = TTexture::Create(8, 8, false);
  // The viewport still starts at (10, 10) but has no effect on a texture. The right edge of 100 is
  // cut to the width of 8, and rows 2 and 3 are filled.
  renderer->FillRect(TRect(2, 2, 100, 4), TColor(0, 0, 1, 1), tex);
  EXPECT_EQ(tex->GetSurface()->ReadArgb(7, 3), 0xFF0000FFu);
  EXPECT_EQ(tex->GetSurface()->ReadArgb(7, 4), 0xFF000000u);
  // Inside a frame: a quad, blend mode 0, and the texture comes back.
  ASSERT_TRUE(renderer->BeginDraw(false));
  ASSERT_TRUE(renderer->Begin2d());
  renderer->SetTexture(tex);
  renderer->FillRect(TRect(0, 0, 4, 4), TColor(0, 1, 0, 0.5f), nullptr);
  EXPECT_EQ(renderer->GetTexture(), tex);
  renderer->End2d();
  renderer->EndDraw(false);
  // Half-transparent green over the orange fill.
  EXPECT_NEAR(int((Back().ReadArgb(11, 11) >> 8) & 255), 191, 1);
  EXPECT_NEAR(int((Back().ReadArgb(11, 11) >> 16) & 255), 128, 1);
}

TEST_F(RendererTest, FillRectCoversExactlyItsRectangleInAndOutOfAFrame) {
  // Inside a frame the fill is drawn, outside it is a colour fill; either way
  // exactly the pixels of the rectangle under the clip change, whatever the
  // projection and transforms left by earlier drawing.
  enum When { kNoFrame, kFrame, kFrame2d, kFrameAfter2d, kFrameWorld };
  struct Case {
    const char* name;
    When when;
    TRect rect, clip;
    float scale = 1.0f;  // inside a parent window drawn at this scale
  };
  const TRect full(0, 0, kWidth, kHeight);
  const Case cases[] = {
      {"whole screen, no frame", kNoFrame, full, full},
      {"whole screen, frame", kFrame, full, full},
      {"whole screen, 2D", kFrame2d, full, full},
      {"whole screen, after a 2D block", kFrameAfter2d, full, full},
      {"whole screen, a world transform set", kFrameWorld, full, full},
      {"part, no frame", kNoFrame, TRect(5, 7, 21, 30), full},
      {"part, frame", kFrame, TRect(5, 7, 21, 30), full},
      {"part, 2D", kFrame2d, TRect(5, 7, 21, 30), full},
      {"part, after a 2D block", kFrameAfter2d, TRect(5, 7, 21, 30), full},
      {"clipped, no frame", kNoFrame, TRect(-3, 2, 40, 70), TRect(10, 0, 50, 20)},
      {"clipped, frame", kFrame, TRect(-3, 2, 40, 70), TRect(10, 0, 50, 20)},
      {"clipped, 2D", kFrame2d, TRect(-3, 2, 40, 70), TRect(10, 0, 50, 20)},
      {"parent window, no frame", kNoFrame, TRect(3, 4, 10, 30), TRect(0, 0, 9, 20), 2.0f},
      {"parent window, frame", kFrame, TRect(3, 4, 10, 30), TRect(0, 0, 9, 20), 2.0f},
      {"parent window, 2D", kFrame2d, TRect(3, 4, 10, 30), TRect(0, 0, 9, 20), 2.0f},
  };
  const uint32_t kFill = 0xFFFF00FFu;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GfxBltFx black;
    black.fillColor = 0xFF000000u;
    // Cleared through the surface itself and not through FillRect, so the check does not lean on
    // the code it is checking.
    ASSERT_EQ(Back().Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &black), D3D_OK);
    // Set in every pass, also for scale 1, so that a parent-window case does not change the cases
    // after it.
    pd->Device().embedded = c.scale != 1.0f;
    pd->Device().mouseScale = c.scale;
    bool in2d = false;
    if (c.when != kNoFrame) {
      ASSERT_TRUE(renderer->BeginDraw(false));
      if (c.when == kFrameAfter2d) {
        // A 2D block in a small viewport leaves its projection on the device.
        ASSERT_TRUE(renderer->Begin2d());
        renderer->PushViewport(TRect(8, 8, 24, 24));
        // The projection is only sent to the device when something is drawn, so a viewport alone
        // would leave nothing behind. Whatever this tiny quad marks near (8, 8) lies inside the
        // rectangles filled afterwards.
        DrawQuad(renderer, 0, 0, 0.5f, 0.5f);
        renderer->PopViewport();
        renderer->End2d();
      } else if (c.when == kFrameWorld) {
        TMat4 shift;
        // Row 3 holds the translation. A fill that went through this matrix would be moved 100
        // units each way and miss its rectangle.
        shift.r3 = TVec4(100, 100, 0, 1);
        pd->SetWorldTransform(shift);
      }
      // Remembers whether 2D mode was really entered, so that End2d is called only as its partner.
      in2d = c.when == kFrame2d && renderer->Begin2d();
    }
    renderer->PushClipRect(c.clip);
    renderer->FillRect(c.rect, TColor(1, 0, 1, 1), nullptr);
    renderer->PopClipRect();
    if (in2d) renderer->End2d();
    if (c.when != kNoFrame) renderer->EndDraw(false);
    TRect cut;
    // For the clipped cases (-3, 2, 40, 70) and (10, 0, 50, 20) give (10, 2, 40, 20). In a parent
    // window the cut is made first and scaled afterwards: (3, 4, 9, 20) becomes (6, 8, 18, 40).
    cut.Intersect(c.rect, c.clip);
    const int s = int(c.scale);
    const TRect expected(cut.left * s, cut.top * s, cut.right * s, cut.bottom * s);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool inside =
            x >= expected.left && x < expected.right && y >= expected.top && y < expected.bottom;
        const uint32_t pixel = Back().ReadArgb(x, y);
        // Each wrong pixel is counted, but only the first four are printed, which keeps a failed
        // case readable.
        if (pixel != (inside ? kFill : 0xFF000000u) && wrong++ < 4)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixel;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(RendererTest, FrameRateCountsTheIntervalsItMeasured) {
  uint32_t now = 1000;
  // The clock reads the local variable by reference, so the test moves time by changing it. The
  // default source has to be set again before the variable goes out of scope.
  SetEngineTimeSource([&] { return now; });
  for (int i = 0; i < 15; ++i) {
    renderer->BeginDraw(false);
    renderer->EndDraw(false);
    now += 10;
  }
  // 15 frame ends 10 ms apart: 14 intervals over 140 ms.
  EXPECT_FLOAT_EQ(renderer->GetFps(), 100.0f);
  for (int i = 0; i < 15; ++i) {  // a frozen clock: no division by zero, the figure stays
    renderer->BeginDraw(false);
    renderer->EndDraw(false);
  }
  EXPECT_FLOAT_EQ(renderer->GetFps(), 100.0f);
  SetEngineTimeSource({});
  // The answer is the state before the call: off at first, then on. That agrees with the overlay
  // test below, where a single toggle switches the figure on.
  EXPECT_FALSE(renderer->ToggleFps());
  EXPECT_TRUE(renderer->ToggleFps());
}

TEST_F(RendererTest, FpsOverlayDrawsItsBlackBox) {
  renderer->ToggleFps();
  // White ground, so that the black box and its lower edge can be seen.
  pd->FillRect(TRect(0, 0, kWidth, kHeight), TColor(1, 1, 1, 1), nullptr);
  ASSERT_TRUE(renderer->BeginDraw(false));
  renderer->EndDraw(false);
  EXPECT_EQ(Back().ReadArgb(0, 0), 0xFF000000u);
  EXPECT_EQ(Back().ReadArgb(63, 39), 0xFF000000u);
  // Row 39 is still black and row 40 is white: the box is 40 rows high, starting at the top of the
  // screen.
  EXPECT_EQ(Back().ReadArgb(63, 40), 0xFFFFFFFFu);
  EXPECT_FALSE(renderer->IsIn2d());
}

TEST_F(RendererTest, DrawingOutOfVideoMemorySwitchesToLowMemoryMode) {
  // The fault strikes inside DrawVertices, after the frame has opened normally. The drawing calls
  // carry on to a regular end of frame, and the shortage shows only in the log.
  GfxMachine::Get().InjectFault(GfxCall::DrawPrimitive, DDERR_OUTOFVIDEOMEMORY);
  ASSERT_TRUE(renderer->BeginDraw(false));
  ASSERT_TRUE(renderer->Begin2d());
  DrawQuad(renderer, 0, 0, 8, 8);
  renderer->End2d();
  renderer->EndDraw(false);
  const std::string log = Log();
  EXPECT_NE(log.find("DrawVertices out of video memory"), std::string::npos);
  EXPECT_NE(log.find("OutOfVideoMemory triggered!"), std::string::npos);
}

TEST_F(RendererTest, TexelOffsetProbeFindsMinusOneHalfAndClearsTheScreen) {
  pd->FillRect(TRect(0, 0, kWidth, kHeight), TColor(1, 1, 1, 1), nullptr);
  // A value the probe would not arrive at, so the -0.5 below must have been measured and not left
  // over.
  pd->Device().texelOffset = 0.25f;
  pd->ProbeTexelOffset();
  EXPECT_FLOAT_EQ(pd->GetTexelOffset(), -0.5f);
  EXPECT_TRUE(pd->Device().probeDone);
  // The probe draws on the real back buffer. It must leave a black screen and the full clip
  // behind, not its test pattern.
  EXPECT_EQ(Back().ReadArgb(40, 40), 0xFF000000u);
  EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, kWidth, kHeight));
  // Planted a second time: that it survives the next call shows the probe did not run again.
  pd->Device().texelOffset = 0.25f;
  pd->ProbeTexelOffset();  // runs once per process run
  EXPECT_FLOAT_EQ(pd->GetTexelOffset(), 0.25f);
}
