// Row-major transforms. Points are row vectors multiplied from the left
// (p' = p x M), so the translation sits in the last row.
#pragma once

#include "engine/core/TVec.h"

// 3x3 transform of 2D drawing: the upper-left 2x2 is the linear part (scale,
// rotation, mirroring), (m20, m21) the translation.
struct TMat3 {
  float m00, m01, m02;
  float m10, m11, m12;
  float m20, m21, m22;

  TMat3() { SetIdentity(); }
  TMat3(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21, float a22)
      : m00(a00), m01(a01), m02(a02), m10(a10), m11(a11), m12(a12), m20(a20), m21(a21), m22(a22) {}

  void SetIdentity() { *this = TMat3(1, 0, 0, 0, 1, 0, 0, 0, 1); }
  TMat3& operator*=(const TMat3& other);
  // Both apply after the current linear part and leave the translation alone.
  void Rotate(float radians);
  void Scale(float sx, float sy);
  void Scale(float s) { Scale(s, s); }
};

TVec2 TransformPoint(const TVec2& p, const TMat3& m);
TMat3 Multiply(const TMat3& a, const TMat3& b);
// a x b for the linear part only; the translation row of `a` is kept.
TMat3 MultiplyLinear(const TMat3& a, const TMat3& b);
TMat3 MakeRotation(float radians);

// 4x4 transform of the 3D device (projection, world, view).
struct TMat4 {
  TVec4 r0{1, 0, 0, 0}, r1{0, 1, 0, 0}, r2{0, 0, 1, 0}, r3{0, 0, 0, 1};

  // Left-handed perspective projection: `aspect` scales x against y, `offset`
  // shifts the centre of projection (in units of half the view; |offset| = 1
  // puts it at the edge, where the shift is capped).
  void SetPerspective(float nearPlane, float farPlane, float fovY, float aspect, const TVec2& offset);
};
