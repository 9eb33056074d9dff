// How one sprite is drawn: where, how large and turned, which part of its
// texture, tint, opacity and blending. Built by the caller, read by the texture.
#pragma once

#include "engine/core/TColor.h"
#include "engine/core/TMat.h"
#include "engine/core/TRect.h"

struct TDrawSpec {
  static constexpr int kMirrorX = 1;
  static constexpr int kMirrorY = 2;
  static constexpr int kUseSource = 4;  // draw `source` instead of the whole image
  static constexpr int kUseCentre = 8;  // pivot on `centre` instead of the source's middle

  TMat3 transform;            // translation row = screen position; linear part = scale, rotation
  TVec2 centre;               // image point placed at the transform's origin (kUseCentre)
  TColor colour{1, 1, 1, 1};  // red, green and blue tint; alpha unused
  float alpha = 1;            // opacity 0..1
  TRect source;               // texels (kUseSource)
  int flags = 0;
  int blendMode = -1;  // renderer blend mode to set first; -1 keeps the current one

  TDrawSpec() = default;
  // At `position`, uniformly scaled by `scale`, with the given opacity and flags.
  TDrawSpec(const TVec2& position, float alpha_, float scale, int flags_) : alpha(alpha_), flags(flags_) {
    if (scale != 1.0f) transform.Scale(scale);
    transform.m20 = position.x;
    transform.m21 = position.y;
  }
};
