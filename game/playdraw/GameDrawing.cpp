/*
 * Turns requests for sprites, frames, border pieces and texts into draw calls on textures and on
 * the shared font layouts in gRes. MakeSpec fixes pivot, scale, rotation and position in that
 * order, and WithSource then narrows the spec to a part of the image. The pointer's state is split
 * in two: gPlayState.pointerSprite says which sprite shows, while gPointer holds the hot spots,
 * the extra texture and the inside flag. SetPointerSprite writes both halves and DrawPointer
 * combines them. BoardClip ties a renderer clip to a scope, so board drawing belongs inside the
 * lifetime of one.
 */
#include "game/playdraw/GameDrawing.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TMat.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

// The pointer the play names by index (gPlayState.pointerSprite) is drawn
// from the global textures with these hot spots; any other sprite is kept here.
struct PointerState {
  TVec2 arrowHotSpot{3, 2};
  TVec2 circleHotSpot{16, 16};
  // A shared reference, so this texture stays alive while the arrow or the circle shows, until
  // another one replaces it.
  TTextureRef other;
  TVec2 otherHotSpot;
  float scale = 1;
  bool inside = true;
};
PointerState gPointer;

// A spec whose image point `pivot` lands on (x, y), the linear part scaled by
// `scale` and the art scale and turned by `angle`.
TDrawSpec MakeSpec(float x, float y, const TVec2& pivot, float scale, float angle, float alpha) {
  TDrawSpec spec;
  spec.alpha = alpha;
  spec.flags = TDrawSpec::kUseCentre;
  spec.centre = pivot;
  spec.transform.Scale(scale * kArtScale);
  if (angle != 0) RotateDrawSpec(spec, angle);
  // The position is written last because RotateDrawSpec also turns the translation row: a sprite
  // placed at (100, 0) and then given a quarter turn would end up 100 pixels above or below the
  // origin.
  spec.transform.m20 = x;
  spec.transform.m21 = y;
  return spec;
}

// Works on its own copy of the spec and adds its flag with an OR, so a pivot chosen through
// kUseCentre stays in force.
TDrawSpec WithSource(TDrawSpec spec, int left, int top, int right, int bottom) {
  spec.flags |= TDrawSpec::kUseSource;
  spec.source = TRect(left, top, right, bottom);
  return spec;
}

}  // namespace

void RotateDrawSpec(TDrawSpec& spec, float angle) {
  spec.transform = Multiply(spec.transform, MakeRotation(angle));
}

void DrawSprite(const TTextureRef& texture, float x, float y) {
  if (texture) texture->Draw(MakeSpec(x, y, TVec2(0, 0), 1, 0, 1));
}

void DrawSpriteSized(const TTextureRef& texture, float x, float y, float width, float height, float alpha) {
  // Both sizes are divisors below, so an image without an area is refused first.
  if (!texture || texture->GetWidth() <= 0 || texture->GetHeight() <= 0) return;
  TDrawSpec spec = MakeSpec(x, y, TVec2(0, 0), 1, 0, alpha);
  // Comes on top of the art scale from MakeSpec: a 64 texel wide image with width 32 gets the
  // factor 0.5 and covers about 53 pixels.
  spec.transform.Scale(width / static_cast<float>(texture->GetWidth()),
                       height / static_cast<float>(texture->GetHeight()));
  texture->Draw(spec);
}

void DrawSpriteTinted(const TTextureRef& texture, float x, float y, float alpha) {
  if (texture) texture->Draw(MakeSpec(x, y, TVec2(0, 0), 1, 0, alpha));
}

void DrawSpriteRect(const TTextureRef& texture, float x, float y, int left, int top, int right, int bottom,
                    float alpha) {
  if (!texture || right <= left || bottom <= top) return;
  texture->Draw(WithSource(MakeSpec(x, y, TVec2(0, 0), 1, 0, alpha), left, top, right, bottom));
}

void DrawSpriteAnchored(const TTextureRef& texture, float x, float y, int horizontal, int vertical) {
  if (!texture) return;
  const float w = static_cast<float>(texture->GetWidth()), h = static_cast<float>(texture->GetHeight());
  // The pivot is in texels, before scaling. A 60 x 30 image with horizontal 0 and vertical 1 gets
  // the pivot (30, 30), its bottom middle. Vertical has no centre case, so 0 also means the
  // bottom.
  const float px = horizontal == -1 ? 0 : horizontal == 0 ? w / 2 : w;
  const float py = vertical == -1 ? 0 : h;
  texture->Draw(MakeSpec(x, y, TVec2(px, py), 1, 0, 1));
}

void DrawStripFrame(const TTextureRef& texture, float x, float y, int frame, int frames) {
  if (!texture || frames <= 0) return;
  const int w = texture->GetWidth();
  // Multiplying before dividing spreads the remainder, leaving no gap between frames and losing no
  // texels: 100 texels in 3 frames are cut at 0, 33, 66 and 100, so the last frame is one texel
  // wider.
  texture->Draw(WithSource(MakeSpec(x, y, TVec2(0, 0), 1, 0, 1), frame * w / frames, 0,
                           (frame + 1) * w / frames, texture->GetHeight()));
}

void DrawGridFrame(const TTextureRef& texture, float x, float y, int frame, int columns, int rows,
                   float scale) {
  if (!texture || columns <= 0 || rows <= 0 || frame < 0 || frame >= columns * rows) return;
  const int cw = texture->GetWidth() / columns, ch = texture->GetHeight() / rows;
  // Column from the remainder, row from the quotient: in a grid of 4 columns and 2 rows, frame 6
  // is column 2, row 1. The cell size is rounded down, so leftover texels at the right and bottom
  // edges belong to no cell.
  const int left = frame % columns * cw, top = frame / columns * ch;
  TDrawSpec spec = WithSource(TDrawSpec(TVec2(x, y), 1, scale, 0), left, top, left + cw, top + ch);
  texture->Draw(spec);
}

void DrawStripFrameRotated(const TTextureRef& texture, float x, float y, int frame, int frames, float angle) {
  if (!texture || frames <= 0) return;
  const int w = texture->GetWidth();
  // The pivot is half a cell and does not depend on the frame number, so it counts from the corner
  // of the cut-out frame, not from that of the whole strip.
  const float fw = static_cast<float>(w / frames), h = static_cast<float>(texture->GetHeight());
  texture->Draw(WithSource(MakeSpec(x, y, TVec2(fw / 2, h / 2), 1, angle, 1), frame * w / frames, 0,
                           (frame + 1) * w / frames, texture->GetHeight()));
}

void DrawSpriteRotated(const TTextureRef& texture, float x, float y, float alpha, float scale, float angle,
                       int anchor) {
  if (!texture) return;
  // The zero pivot passed here has no effect with the default anchor, since the next statement
  // replaces the kUseCentre flag that MakeSpec set.
  TDrawSpec spec = MakeSpec(x, y, TVec2(0, 0), scale, angle, alpha);
  spec.flags = anchor;  // the default pivot: the middle of the image
  texture->Draw(spec);
}

// Read from gFieldGeometry on every call, so a changed field layout takes effect at once. Right
// and bottom are origin plus size.
TRect BoardRect() {
  const FieldGeometry& g = gFieldGeometry;
  return TRect(g.originX, g.originY, g.originX + g.fieldWidth, g.originY + g.fieldHeight);
}

BoardClip::BoardClip() {
  TRenderer* renderer = TRenderer::Instance();
  const TRect current = renderer->GetClipRect();
  // An empty stack reads as an empty rectangle, and a clip pushed on it could
  // never be taken off again.
  if (current.right <= current.left || current.bottom <= current.top) return;
  // The clip is in display pixels, the board in the viewport's.
  TRect view;
  renderer->GetViewport(view);
  const TRect board = BoardRect();
  TRect clip;
  // With a board starting at 100 in a viewport starting at 20, the clip starts at 120.
  // Intersecting with the current clip keeps a nested BoardClip from widening what an outer clip
  // allows.
  clip.Intersect(current, TRect(board.left + view.left, board.top + view.top, board.right + view.left,
                                board.bottom + view.top));
  // A board wholly outside the current clip can give an inverted rectangle; it is flattened to
  // zero size, so nothing shows.
  if (clip.right < clip.left) clip.right = clip.left;
  if (clip.bottom < clip.top) clip.bottom = clip.top;
  renderer->PushClipRect(clip);
  // Remembered so that the destructor pops exactly what was pushed here and leaves the clips of
  // others on the stack.
  mPushed = true;
}

BoardClip::~BoardClip() {
  if (mPushed) TRenderer::Instance()->PopClipRect();
}

void DrawBorderSegment(float x1, float y1, float x2, float y2, int frame) {
  if (frame < 0 || frame >= kBorderTextureCount) return;
  const TTextureRef& texture = gRes.borderTextures[frame];
  // The width is also the loop's step: a zero width would never advance it.
  if (!texture || texture->GetWidth() <= 0) return;
  const float length = std::hypot(x2 - x1, y2 - y1);
  const float angle = AngleOf(x2 - x1, y2 - y1);
  const float tile = static_cast<float>(texture->GetWidth()) * kArtScale;
  const float c = std::cos(angle), s = std::sin(angle);
  const float h = static_cast<float>(texture->GetHeight());
  // Lays whole tiles from the start and cuts the last to fit. A 30 texel wide image gives tiles of
  // 50 pixels, so a 120 pixel segment gets 50, 50 and 20, the last taking 12 texels. A segment of
  // zero length draws nothing.
  for (float done = 0; done < length; done += tile) {
    const float piece = std::min(tile, length - done);
    const int texels = std::max(1, static_cast<int>(std::lround(piece / kArtScale)));
    // The pivot is the middle of the piece's left edge, so the border straddles the line instead
    // of lying on one side of it.
    TDrawSpec spec = WithSource(MakeSpec(x1 + c * done, y1 + s * done, TVec2(0, h / 2), 1, angle, 0.5f), 0, 0,
                                texels, texture->GetHeight());
    texture->Draw(spec);
  }
}

void DrawText(const TString& text, float x, float y, float scale, const TColor& colour, int alignment) {
  const int font = alignment == 0 ? kFontCentred : alignment == 1 ? kFontRight : kFontLeft;
  TTextLayout* layout = gRes.fonts[font].get();
  if (!layout) return;
  // The layout aligns text within an 800 x 600 box, so the box is moved to put its centre, right
  // edge or left edge on x. Centred text at (400, 300) gets a box starting at (0, 0).
  const int bx = static_cast<int>(alignment == 0 ? x - 400 : alignment == 1 ? x - 800 : x);
  const int by = static_cast<int>(alignment == 0 ? y - 300 : y);
  // Each layout is shared by all texts of its alignment, so text, colour and size are set anew on
  // every call.
  layout->SetText(text);
  layout->SetColor(colour);
  layout->SetSize(800, 600);
  DrawLaidOutText(*layout, TRect(bx, by, bx + 800, by + 600), scale, 0, 1, nullptr);
}

void SetPointerSprite(const TTextureRef& texture, const TVec2& hotSpot, float scale) {
  gPointer.scale = scale;
  // The null check matters: while the arrow picture is not loaded its table entry is null as well,
  // and a null texture would otherwise match it and select the arrow instead of hiding the
  // pointer.
  if (texture && texture == GlobalTexture(kPointerArrow)) {
    gPlayState.pointerSprite = kPointerArrow;
    gPointer.arrowHotSpot = hotSpot;
  } else if (texture && texture == GlobalTexture(kPointerCircle)) {
    gPlayState.pointerSprite = kPointerCircle;
    gPointer.circleHotSpot = hotSpot;
  } else {
    gPlayState.pointerSprite = kPointerOther;
    gPointer.other = texture;
    gPointer.otherHotSpot = hotSpot;
  }
}

void ShowArrowPointer() {
  // By index, so it holds even before the pointer pictures are loaded.
  gPlayState.pointerSprite = kPointerArrow;
  // SetPointerSprite may have stored another hot spot for the arrow, so the standard one is put
  // back.
  gPointer.arrowHotSpot = TVec2(3, 2);
  gPointer.scale = 1;
}

void SetPointerInside(bool inside) {
  gPointer.inside = inside;
}

bool IsPointerInside() {
  return gPointer.inside;
}

void DrawPointer() {
  if (!gPointer.inside) return;
  const int shown = gPlayState.pointerSprite;
  const TTextureRef& sprite =
      shown == kPointerArrow || shown == kPointerCircle ? GlobalTexture(shown) : gPointer.other;
  if (!sprite) return;
  TDrawSpec spec(TVec2(static_cast<float>(gPlayState.pointerX), static_cast<float>(gPlayState.pointerY)), 1,
                 1, TDrawSpec::kUseCentre);
  // The hot spot becomes the pivot: with the pointer at (200, 150) and the arrow's (3, 2), the
  // image's top left corner lands on (197, 148).
  spec.centre = shown == kPointerArrow    ? gPointer.arrowHotSpot
                : shown == kPointerCircle ? gPointer.circleHotSpot
                                          : gPointer.otherHotSpot;
  sprite->Draw(spec);
}
