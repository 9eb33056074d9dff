// The game's drawing helpers: sprites at the art scale, frames of strips and
// grids, border segments, texts in the three game fonts, the pointer sprite.
//
// The game's art is drawn at 5/3 of its texture size: every sprite function
// applies kArtScale to the size last (after its own scale and rotation), about
// its anchor point; positions are screen pixels and are not scaled.
// DrawGridFrame and DrawPointer are the exceptions that draw without it.
//
// A null texture draws nothing. Main thread only, inside the renderer's 2D mode.
#pragma once

#include <memory>

#include "engine/core/TColor.h"
#include "engine/core/TDrawSpec.h"
#include "engine/core/TRect.h"
#include "engine/core/TString.h"
#include "engine/core/TVec.h"

class TTexture;
using TTextureRef = std::shared_ptr<TTexture>;

inline constexpr float kArtScale = 1.66667f;

// Renderer blend modes the play uses.
inline constexpr int kBlendNormal = 0;
inline constexpr int kBlendAdditive = 2;

// Multiplies the whole transform (translation row included) by the rotation:
// rotate before placing.
void RotateDrawSpec(TDrawSpec& spec, float angle);

// Top left corner at (x, y).
void DrawSprite(const TTextureRef& texture, float x, float y);
// Stretched to width x height (before the art scale), top left at (x, y).
void DrawSpriteSized(const TTextureRef& texture, float x, float y, float width, float height, float alpha);
void DrawSpriteTinted(const TTextureRef& texture, float x, float y, float alpha);
// The source rectangle (texels) with its top left at (x, y).
void DrawSpriteRect(const TTextureRef& texture, float x, float y, int left, int top, int right, int bottom,
                    float alpha);
// Horizontal -1 left edge, 0 centre, else right edge at x; vertical -1 top,
// else bottom at y.
void DrawSpriteAnchored(const TTextureRef& texture, float x, float y, int horizontal, int vertical);
// Frame `frame` of `frames` side by side, top left at (x, y).
void DrawStripFrame(const TTextureRef& texture, float x, float y, int frame, int frames);
// Cell `frame` (row by row) of a columns x rows grid, centred, at `scale` only.
void DrawGridFrame(const TTextureRef& texture, float x, float y, int frame, int columns, int rows,
                   float scale);
void DrawStripFrameRotated(const TTextureRef& texture, float x, float y, int frame, int frames, float angle);
// Centred on (x, y), scaled and rotated; `anchor` goes to the spec's flags.
void DrawSpriteRotated(const TTextureRef& texture, float x, float y, float alpha, float scale, float angle,
                       int anchor = 0);
// Border frame `frame` tiled along the segment (pixels), alpha 0.5.
void DrawBorderSegment(float x1, float y1, float x2, float y2, int frame);

// The board's rectangle on the screen (the field geometry's board, pixels).
TRect BoardRect();

// While alive, drawing is cut to the board's rectangle (within the clip in
// force). Does nothing when the renderer has no clip to go back to.
class BoardClip {
 public:
  BoardClip();
  ~BoardClip();
  BoardClip(const BoardClip&) = delete;
  BoardClip& operator=(const BoardClip&) = delete;

 private:
  bool mPushed = false;
};

// Alignment 0: centred on (x, y); 1: ending at x, top at y; other: starting at
// x, top at y. Draws nothing when the game fonts are not loaded.
void DrawText(const TString& text, float x, float y, float scale, const TColor& colour, int alignment);

// The software pointer. The play names the sprite it shows by global texture
// index in gPlayState.pointerSprite (the arrow or the aiming circle), and
// SetPointerSprite with either of those textures names it the same way, so the
// pointer drawn is always the one the launcher tests before it arms a shot. Any
// other texture is shown as given until the play names a sprite again. The
// position comes from the game's play state, the inside flag from
// SetPointerInside.
void SetPointerSprite(const TTextureRef& texture, const TVec2& hotSpot, float scale);
// The arrow ("cursor/arrow", hot spot (3, 2), scale 1) that screens and dialogs show.
void ShowArrowPointer();
void SetPointerInside(bool inside);
bool IsPointerInside();
// At the pointer position, hot spot on the pointer, texture size (no art scale).
void DrawPointer();
