/*
 * Builds and combines the row-vector transforms used for 2D drawing and 3D projection. Rotate and
 * Scale go through MultiplyLinear, so they turn or size a sprite without moving it, while
 * operator*= uses the full Multiply and carries the translation along.
 */
#include "engine/core/TMat.h"

#include <cmath>

TVec2 TransformPoint(const TVec2& p, const TMat3& m) {
  return {m.m00 * p.x + m.m10 * p.y + m.m20, m.m01 * p.x + m.m11 * p.y + m.m21};
}

// With row vectors the product applies `a` first and `b` second, so swapping the arguments changes
// the result.
TMat3 Multiply(const TMat3& a, const TMat3& b) {
  return TMat3(a.m00 * b.m00 + a.m01 * b.m10 + a.m02 * b.m20, a.m00 * b.m01 + a.m01 * b.m11 + a.m02 * b.m21,
               a.m00 * b.m02 + a.m01 * b.m12 + a.m02 * b.m22, a.m10 * b.m00 + a.m11 * b.m10 + a.m12 * b.m20,
               a.m10 * b.m01 + a.m11 * b.m11 + a.m12 * b.m21, a.m10 * b.m02 + a.m11 * b.m12 + a.m12 * b.m22,
               a.m20 * b.m00 + a.m21 * b.m10 + a.m22 * b.m20, a.m20 * b.m01 + a.m21 * b.m11 + a.m22 * b.m21,
               a.m20 * b.m02 + a.m21 * b.m12 + a.m22 * b.m22);
}

TMat3 MultiplyLinear(const TMat3& a, const TMat3& b) {
  // The translation of `b` is ignored and the third column of the linear rows is forced to 0.
  return TMat3(a.m00 * b.m00 + a.m01 * b.m10, a.m00 * b.m01 + a.m01 * b.m11, 0, a.m10 * b.m00 + a.m11 * b.m10,
               a.m10 * b.m01 + a.m11 * b.m11, 0, a.m20, a.m21, a.m22);
}

TMat3 MakeRotation(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return TMat3(c, s, 0, -s, c, 0, 0, 0, 1);
}

TMat3& TMat3::operator*=(const TMat3& other) {
  return *this = Multiply(*this, other);
}

void TMat3::Rotate(float radians) {
  *this = MultiplyLinear(*this, MakeRotation(radians));
}

void TMat3::Scale(float sx, float sy) {
  *this = MultiplyLinear(*this, TMat3(sx, 0, 0, 0, sy, 0, 0, 0, 1));
}

namespace {

// value / (1 - |o|): the shift of the projection centre. At the very edge the
// division would be by zero, so a large fixed shift stands in.
float CentreShift(float value, float o) {
  const float rest = 1 - std::fabs(o);
  return rest == 0 ? -10000.0f : value / rest;
}

}  // namespace

void TMat4::SetPerspective(float n, float f, float fovY, float aspect, const TVec2& offset) {
  const float c = std::cos(fovY / 2) / std::sin(fovY / 2);
  // Maps view depth to 0..1 after the divide by w, which r2 sets to view z. With n = 1 and f = 101
  // it is 1.01, so z = 1 gives 0 and z = 101 gives (102.01 - 1.01) / 101 = 1. Equal planes would
  // divide by zero.
  const float depth = f / (f - n);
  r0 = {c * aspect, 0, 0, 0};
  r1 = {0, c, 0, 0};
  r2 = {CentreShift(-offset.x, offset.x), CentreShift(offset.y, offset.y), depth, 1};
  r3 = {0, 0, -n * depth, 0};
}
