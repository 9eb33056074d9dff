// The fixed 800x600 scene of the rasteriser benchmark and the demo tool: one
// opaque full-screen textured background, 150 alpha-blended bilinear sprites
// of 100x100 pixels, 40 rotated sprites and 2,000 one-pixel-high text spans,
// drawn the way the engine's 2D mode draws (pre-lit vertices through an
// orthographic projection, one quad per call).
#pragma once

#include <memory>
#include <vector>

#include "platform/gfx/Gfx.h"

class DemoScene {
 public:
  // Sets up the adapter, the 800x600 target, the device and the textures.
  bool Create();
  // Draws one frame into the target.
  void Render();
  const gfx::GfxSurface& Target() const { return *mTarget; }

  static constexpr int kWidth = 800, kHeight = 600;

 private:
  struct Quad {
    gfx::GfxSurface* texture;
    gfx::GfxLVertex v[4];
  };
  void AddQuad(std::vector<Quad>& list, gfx::GfxSurface* tex, float cx, float cy, float w, float h,
               float angle, uint32_t color, float u0, float v0, float u1, float v1);
  void Draw(const std::vector<Quad>& list);

  std::shared_ptr<gfx::GfxDirectDraw> mDirectDraw;
  std::shared_ptr<gfx::GfxSurface> mTarget;
  std::shared_ptr<gfx::GfxDevice> mDevice;
  std::shared_ptr<gfx::GfxSurface> mBackground, mBall, mTile, mGlyphs;
  std::vector<Quad> mOpaque, mSprites, mRotated, mText;
};
