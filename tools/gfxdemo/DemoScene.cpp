/*
 * Builds a fixed 2D scene once and replays it for each frame. Create makes the device, paints four
 * textures in code and fills four lists of quads with positions from a seeded generator. Render
 * sets the drawing state and passes the lists to Draw, background first and blended lists after
 * it. Create must have succeeded before Render is called. The quads hold plain pointers to
 * textures owned by the scene's members, so those textures must live as long as the lists.
 */
#include "tools/gfxdemo/DemoScene.h"

#include <cmath>

using namespace gfx;

namespace {

// A small deterministic generator so the scene is the same on every run.
struct Lcg {
  uint32_t state = 12345;
  // Unsigned arithmetic wraps at 2^32, which serves as the generator's modulus.
  uint32_t Next() { return state = state * 1664525u + 1013904223u; }
  // Keeps the upper 24 bits, which a float holds exactly, so the result runs from 0 to just below
  // 1.
  float Unit() { return float(Next() >> 8) / float(1 << 24); }
};

// Clamps each channel to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The
// clamp matters to PaintBall, whose highlight can push a channel above 1.
uint32_t Argb(float a, float r, float g, float b) {
  auto c = [](float v) { return uint32_t(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f + 0.5f); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

std::shared_ptr<GfxSurface> MakeTexture(GfxDirectDraw& dd, uint32_t w, uint32_t h) {
  GfxFormat f = GfxFormat::A8R8G8B8;
  std::shared_ptr<GfxSurface> s;
  GfxDeviceCaps caps = dd.DeviceCaps();
  D3DXCreateTexture(dd, caps, w, h, f, s);
  return s;
}

// Veined stone: layered sines.
void PaintStone(GfxSurface& s) {
  for (uint32_t y = 0; y < s.Height(); ++y)
    for (uint32_t x = 0; x < s.Width(); ++x) {
      const float fx = float(x) / 64.0f, fy = float(y) / 64.0f;
      // `vein` lies in -1..1. Cubing it below flattens the middle values and leaves narrow peaks:
      // 0.5 becomes 0.125, so t is 0.775, within a full range of 0.55 to 0.95.
      const float vein = std::sin(fx * 1.7f + std::sin(fy * 2.3f + std::sin(fx * 0.7f)) * 2.0f);
      const float t = 0.75f + 0.2f * vein * vein * vein;
      s.WriteArgb(int(x), int(y), Argb(1, t * 0.93f, t * 0.88f, t * 0.80f));
    }
}

// A shaded marble with a soft edge.
void PaintBall(GfxSurface& s, float hue) {
  // The radius comes from the width alone and serves both axes, so the texture is expected to be
  // square.
  const float r = float(s.Width()) / 2.0f;
  for (uint32_t y = 0; y < s.Height(); ++y)
    for (uint32_t x = 0; x < s.Width(); ++x) {
      const float dx = (float(x) + 0.5f - r) / r, dy = (float(y) + 0.5f - r) / r;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Opacity falls from 1 to 0 over the last 1.5 texels before the rim. With r = 32 the ball is
      // solid up to d = 0.953.
      const float alpha = std::fmin(std::fmax((1.0f - d) * r / 1.5f, 0.0f), 1.0f);
      // The highlight is centred up and to the left of the middle; squaring it when it is added
      // tightens the spot.
      const float light = std::fmax(0.0f, 1.0f - std::hypot(dx + 0.35f, dy + 0.35f));
      const float shade = 0.35f + 0.65f * std::sqrt(std::fmax(0.0f, 1.0f - d * d));
      s.WriteArgb(int(x), int(y),
                  Argb(alpha, shade * (0.5f + 0.5f * std::sin(hue)) + light * light,
                       shade * (0.5f + 0.5f * std::sin(hue + 2.1f)) + light * light,
                       shade * (0.5f + 0.5f * std::sin(hue + 4.2f)) + light * light));
    }
}

// A bevelled tile.
void PaintTile(GfxSurface& s) {
  const float n = float(s.Width());
  for (uint32_t y = 0; y < s.Height(); ++y)
    for (uint32_t x = 0; x < s.Width(); ++x) {
      // Distance in texels to the nearest edge. Values 0 to 5 form the bevel, where the diagonal
      // test makes the left and bottom sides dark and the top and right sides light.
      const float e = std::fmin(std::fmin(float(x), float(y)), std::fmin(n - 1 - float(x), n - 1 - float(y)));
      const float bevel = e < 6 ? (x < y ? 0.55f : 0.95f) : 0.75f;
      s.WriteArgb(int(x), int(y), Argb(0.9f, bevel * 0.55f, bevel * 0.65f, bevel * 0.85f));
    }
}

// A strip of blocky glyph-like marks with alpha.
void PaintGlyphs(GfxSurface& s) {
  Lcg rng;
  for (uint32_t y = 0; y < s.Height(); ++y)
    for (uint32_t x = 0; x < s.Width(); ++x) {
      // Slanted stripes three texels wide, with four of every seven steps inked. The generator
      // advances only on stripe texels. Its two lowest bits repeat every four draws (0, 3, 2, 1
      // from this seed), so one stripe texel in four stays clear.
      const bool ink = ((x / 3 + y) % 7) < 4 && (rng.Next() & 3) != 0;
      s.WriteArgb(int(x), int(y), ink ? 0xFF202020u : 0x00FFFFFFu);
    }
}

}  // namespace

bool DemoScene::Create() {
  GfxAdapterProfile profile;
  GfxMachine::Get().SetProfile(profile);
  if (Failed(GfxDirectDraw::Create(0, mDirectDraw))) return false;
  GfxSurfaceDesc d;
  // The flags tell which fields of the description are filled in, so a field added below needs its
  // flag here.
  d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  // DDSCAPS_3DDEVICE lets the surface serve as a device's render target.
  d.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
  d.width = kWidth;
  d.height = kHeight;
  d.pixelFormat = DescribeFormat(GfxFormat::A8R8G8B8);
  if (Failed(mDirectDraw->CreateSurface(d, mTarget))) return false;
  if (Failed(mDirectDraw->CreateDevice(GfxDeviceKind::HardwareTnl, mTarget, mDevice))) return false;
  mBackground = MakeTexture(*mDirectDraw, 1024, 1024);
  mBall = MakeTexture(*mDirectDraw, 64, 64);
  mTile = MakeTexture(*mDirectDraw, 64, 64);
  mGlyphs = MakeTexture(*mDirectDraw, 256, 16);
  // The painters dereference their surface, so a missing texture must end the setup here.
  if (!mBackground || !mBall || !mTile || !mGlyphs) return false;
  PaintStone(*mBackground);
  PaintBall(*mBall, 0.4f);
  PaintTile(*mTile);
  PaintGlyphs(*mGlyphs);

  Lcg rng;
  // The texture range is 800/1024 by 600/1024, which shows the background at one texel per pixel.
  AddQuad(mOpaque, mBackground.get(), kWidth / 2.0f, kHeight / 2.0f, kWidth, kHeight, 0, 0xFFFFFFFF, 0, 0,
          kWidth / 1024.0f, kHeight / 1024.0f);
  // Centres lie in 50..750 by 50..550, so the 100-pixel sprites stay inside the target. Their
  // 64-texel texture is enlarged, which exercises the bilinear filter.
  for (int i = 0; i < 150; ++i) {
    const uint32_t tint =
        Argb(0.6f + 0.4f * rng.Unit(), 0.6f + 0.4f * rng.Unit(), 0.6f + 0.4f * rng.Unit(), 1.0f);
    AddQuad(mSprites, mBall.get(), 50 + rng.Unit() * 700, 50 + rng.Unit() * 500, 100, 100, 0, tint, 0, 0, 1,
            1);
  }
  for (int i = 0; i < 40; ++i)
    AddQuad(mRotated, mTile.get(), 50 + rng.Unit() * 700, 50 + rng.Unit() * 500, 100, 100,
            rng.Unit() * 6.2831853f, 0xC0FFFFFF, 0, 0, 1, 1);
  // Spans start on rows 20 to 579 and end before x = 795. Both v values are equal and sit on a
  // texel centre, so a span samples one glyph row: i = 17 takes row 1, v = 1.5/16. The u range is
  // w/256, one texel per pixel; it can pass 1 slightly, where clamped addressing repeats the last
  // column.
  for (int i = 0; i < 2000; ++i) {
    const float w = 10 + rng.Unit() * 70, x = 5 + rng.Unit() * 710, y = 20 + float(i % 560);
    const float u = rng.Unit() * 0.7f, v = (float(i % 16) + 0.5f) / 16.0f;
    AddQuad(mText, mGlyphs.get(), x + w / 2, y + 0.5f, w, 1, 0, 0xFFFFFFFF, u, v, u + w / 256.0f, v);
  }
  return true;
}

// Turns the corners about the centre (cx, cy). With y pointing down, a positive angle turns
// clockwise on screen: at a quarter turn the corner (-50, -50) moves to (50, -50). The corners go
// round the outline in order, as the triangle fan in Draw needs.
void DemoScene::AddQuad(std::vector<Quad>& list, GfxSurface* tex, float cx, float cy, float w, float h,
                        float angle, uint32_t color, float u0, float v0, float u1, float v1) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float corners[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
  const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  Quad q;
  q.texture = tex;
  for (int i = 0; i < 4; ++i) {
    const float x = cx + corners[i][0] * c - corners[i][1] * s,
                y = cy + corners[i][0] * s + corners[i][1] * c;
    // Depth 0.5 lies between the projection's near and far planes, 0.1 and 1000.
    q.v[i] = {x, y, 0.5f, 0, color, 0, uv[i][0], uv[i][1]};
  }
  list.push_back(q);
}

// Binds a texture only when it differs from the previous quad's, so a list that shares one texture
// binds it once. `current` starts as null, so each call binds afresh.
void DemoScene::Draw(const std::vector<Quad>& list) {
  std::shared_ptr<GfxSurface> keep;
  GfxSurface* current = nullptr;
  for (const Quad& q : list) {
    if (q.texture != current) {
      current = q.texture;
      // SetTexture is given a shared pointer, so the quad's plain pointer is matched to the member
      // that owns it. Whatever matches none of the first three is taken for mGlyphs; a new texture
      // needs its own case.
      keep = q.texture == mBackground.get() ? mBackground
             : q.texture == mBall.get()     ? mBall
             : q.texture == mTile.get()     ? mTile
                                            : mGlyphs;
      mDevice->SetTexture(0, keep);
    }
    mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_LVERTEX, q.v, 4, 0);
  }
}

void DemoScene::Render() {
  GfxDevice& d = *mDevice;
  d.BeginScene();
  // The 2D state: no lighting or culling, clamped bilinear texturing, pixel
  // centres offset by half a pixel in the projection.
  d.SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  d.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  d.SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
  // With the reference at 1, only pixels of alpha 0 are dropped, such as the clear texels around a
  // ball.
  d.SetRenderState(D3DRENDERSTATE_ALPHAREF, 1);
  d.SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  d.SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
  d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFG_LINEAR);
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Passing a bottom (600.5) greater than the top (0.5) makes y grow downward, as the quads
  // assume.
  d.SetTransform(D3DTRANSFORMSTATE_PROJECTION,
                 D3DXMatrixOrthoOffCenterLH(0.5f, kWidth + 0.5f, kHeight + 0.5f, 0.5f, 0.1f, 1000.0f));
  // Opaque background: blending off, alpha from the texture factor.
  d.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  // The blended pass below changes the blend and alpha stages, so the opaque values are set again
  // for each frame.
  d.SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFF);
  d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
  d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  // Covers the whole target with opaque pixels, which replaces the previous frame without a
  // separate clear.
  Draw(mOpaque);
  // Everything else blends by source alpha.
  d.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  d.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  d.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  // Texture alpha is multiplied by the quad's colour alpha: a tile texel of 230 under 0xC0 (192)
  // blends at about 173.
  d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  Draw(mSprites);
  Draw(mRotated);
  Draw(mText);
  d.EndScene();
}
