/*
 * Turns four corners, two texture coordinates and a tint into one lit quad ready for drawing.
 */
#include "engine/core/TVertexArray.h"

#include <cstring>

void FillQuadVertices(const TVec2& offset, TLitVertex out[4], TVec2 corners[4], const TVec2 uv[2],
                      const TMat3& transform, float alpha, const TColor& colour) {
  static constexpr int kU[4] = {0, 1, 1, 0};  // which uv entry gives u
  static constexpr int kV[4] = {0, 0, 1, 1};  // which uv entry gives v
  std::memset(out, 0, 4 * sizeof(TLitVertex));
  // Opacity comes from `alpha` alone; `colour.a` is ignored.
  const uint32_t diffuse =
      ColorByte(alpha) << 24 | ColorByte(colour.r) << 16 | ColorByte(colour.g) << 8 | ColorByte(colour.b);
  for (int k = 0; k < 4; ++k) {
    corners[k] = TransformPoint(corners[k], transform);
    TLitVertex& v = out[k];
    // The offset goes only into the vertices, so `corners` returns transformed but unshifted
    // positions.
    v.x = corners[k].x + offset.x;
    v.y = corners[k].y + offset.y;
    v.z = 0.1f;
    v.reserved = 0.5f;
    v.diffuse = diffuse;
    v.specular = 0xFF000000u;
    v.u = uv[kU[k]].x;
    v.v = uv[kV[k]].y;
  }
}
