/*
 * Checks the value types that drawing rests on: vectors, matrices, rectangles, packed colours,
 * draw specs and quad vertices. The tests run small numbers through an operation and compare the
 * result with a known one. Points are row vectors, so the translation of a TMat3 sits in m20 and
 * m21 and the left factor of a product applies first. The quad test joins the parts: a matrix
 * moves the corners, while a colour and an alpha become one packed diffuse value per vertex.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/TColor.h"
#include "engine/core/TDrawSpec.h"
#include "engine/core/TMat.h"
#include "engine/core/TRect.h"
#include "engine/core/TVec.h"
#include "engine/core/TVertexArray.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Allows 1e-5 per component, because a rotation by a float kPi / 2 does not land exactly on whole
// numbers.
void ExpectNear(const TVec2& got, float x, float y) {
  EXPECT_NEAR(got.x, x, 1e-5f);
  EXPECT_NEAR(got.y, y, 1e-5f);
}

TEST(Vectors, ArithmeticAndNormalize) {
  TVec2 v(3, 4);
  EXPECT_FLOAT_EQ(v.Length(), 5);
  EXPECT_FLOAT_EQ(Dot(v, TVec2(2, -1)), 2);
  EXPECT_EQ(v + TVec2(1, 1), TVec2(4, 5));
  EXPECT_EQ(2.0f * v - v, v);
  EXPECT_EQ(-v, TVec2(-3, -4));
  v /= 2;
  EXPECT_EQ(v, TVec2(1.5f, 2));
  v.Set(3, 4);
  v.Normalize();
  ExpectNear(v, 0.6f, 0.8f);
  TVec2 zero;
  zero.Normalize();
  EXPECT_EQ(zero, TVec2(0, 0));
  TVec3 lifted(TVec2(1, 2), 3);
  EXPECT_EQ(lifted.z, 3);
}

TEST(Matrices, TransformMultiplyAndLinearParts) {
  TMat3 m;  // identity
  ExpectNear(TransformPoint({2, 3}, m), 2, 3);
  m.m20 = 10;
  m.m21 = 20;
  m.Rotate(kPi / 2);
  EXPECT_EQ(m.m20, 10);  // the translation survives rotation and scaling
  EXPECT_EQ(m.m21, 20);
  ExpectNear(TransformPoint({1, 0}, m), 10, 21);
  // The quarter turn takes (1, 0) to (0, 1), scaling makes that (0, 3), and the unscaled
  // translation (10, 20) brings it to (10, 23).
  m.Scale(2, 3);
  ExpectNear(TransformPoint({1, 0}, m), 10, 23);  // scaling applies after the rotation
  ExpectNear(TransformPoint({1, 0}, MakeRotation(kPi / 2)), 0, 1);

  // The full product applies a then b.
  TMat3 scale(2, 0, 0, 0, 2, 0, 0, 0, 1), move(1, 0, 0, 0, 1, 0, 5, 7, 1);
  ExpectNear(TransformPoint({1, 1}, Multiply(scale, move)), 7, 9);
  ExpectNear(TransformPoint({1, 1}, Multiply(move, scale)), 12, 16);
  // The translation comes from the first matrix unscaled, so m20 stays 5 where the full product
  // would give 10.
  TMat3 linear = MultiplyLinear(move, scale);
  EXPECT_EQ(linear.m20, 5);
  EXPECT_EQ(linear.m00, 2);
  EXPECT_EQ(linear.m02, 0);
  scale *= move;
  ExpectNear(TransformPoint({1, 1}, scale), 7, 9);
}

TEST(Matrices, Perspective) {
  TMat4 p;
  // With near 1 and far 101, r2.z is 101 / 100 and r3.z its negative, which puts the near plane at
  // depth 0 and the far plane at 1: (101 * 1.01 - 1.01) / 101 = 1.
  p.SetPerspective(1, 101, kPi / 2, 0.75f, {0, 0});
  EXPECT_NEAR(p.r0.x, 0.75f, 1e-6f);
  EXPECT_NEAR(p.r1.y, 1, 1e-6f);
  EXPECT_EQ(p.r2.x, 0);
  EXPECT_EQ(p.r2.y, 0);
  EXPECT_FLOAT_EQ(p.r2.z, 101.0f / 100);
  EXPECT_EQ(p.r2.w, 1);
  EXPECT_FLOAT_EQ(p.r3.z, -101.0f / 100);
  EXPECT_EQ(p.r3.w, 0);
  // The last argument shifts the view through r2. A half gives +1 in y but -1 in x, and at the
  // ends tried here, 1 in x and -1 in y, the entry is pinned to -10000.
  p.SetPerspective(1, 101, kPi / 2, 1, {1, 0.5f});
  EXPECT_EQ(p.r2.x, -10000);
  EXPECT_FLOAT_EQ(p.r2.y, 1);
  p.SetPerspective(1, 101, kPi / 2, 1, {0.5f, -1});
  EXPECT_FLOAT_EQ(p.r2.x, -1);
  EXPECT_EQ(p.r2.y, -10000);
}

TEST(Rect, Intersect) {
  TRect r;
  // The result takes the larger left and top and the smaller right and bottom, so disjoint input
  // leaves left 20 beyond right 10. A caller has to test for that before treating it as an area.
  r.Intersect({0, 0, 10, 10}, {20, 20, 30, 30});
  EXPECT_EQ(r, TRect(20, 20, 10, 10));  // disjoint: left unnormalised
  r.Intersect({0, 0, 10, 10}, {5, -5, 30, 8});
  EXPECT_EQ(r, TRect(5, 0, 10, 8));
}

TEST(Colours, PackingAndChannels) {
  // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127.
  TColor32 c(TColor(1, 0.5f, 0, 1));
  EXPECT_EQ(c.GetA(), 255);
  EXPECT_EQ(c.GetR(), 255);
  EXPECT_EQ(c.GetG(), 127);
  EXPECT_EQ(c.GetB(), 0);
  EXPECT_EQ(TColor32(TColor(1.5f, -1, 2, 0.5f)).Get(), 0x7FFF00FFu);  // out of range clamps, no spill
  EXPECT_EQ(TColor32().Get(), 0u);
  TColor32 bytes(0x12, 0x34, 0x56, 0x78);
  EXPECT_EQ(bytes.Get(), 0x78123456u);
  bytes.SetG(0x1FF);  // only the byte is taken
  EXPECT_EQ(bytes.Get(), 0x7812FF56u);
  bytes.SetA(0);
  EXPECT_EQ(bytes.GetA(), 0);
  bytes.Set(0xAABBCCDD);
  EXPECT_EQ(bytes.GetR(), 0xBB);
  TColor f;
  f.SetBytes(255, 0, 51, 255);
  EXPECT_FLOAT_EQ(f.r, 1);
  EXPECT_FLOAT_EQ(f.b, 0.2f);
}

TEST(DrawSpec, ConstructorPlacesAndScales) {
  TDrawSpec spec({100, 50}, 0.5f, 2, TDrawSpec::kMirrorX);
  ExpectNear(TransformPoint({1, 1}, spec.transform), 102, 52);
  EXPECT_EQ(spec.alpha, 0.5f);
  EXPECT_EQ(spec.flags, TDrawSpec::kMirrorX);
  EXPECT_EQ(spec.blendMode, -1);
  EXPECT_EQ(spec.colour.r, 1);
  EXPECT_EQ(spec.source, TRect());
}

TEST(Quads, FillQuadVertices) {
  TLitVertex out[4];
  TVec2 corners[4] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
  const TVec2 uv[2] = {{0.25f, 0.5f}, {0.75f, 1}};
  TMat3 move(1, 0, 0, 0, 1, 0, 100, 200, 1);
  // The matrix takes corner (10, 5) to (110, 205) and stores it back, while the offset (1, 2) goes
  // only into the output vertex, giving (111, 207). A caller that needs its old corners must keep
  // a copy.
  FillQuadVertices({1, 2}, out, corners, uv, move, 0.5f, TColor(1, 0.5f, 0, 1));
  EXPECT_EQ(corners[2], TVec2(110, 205));  // corners are transformed in place
  EXPECT_EQ(out[2].x, 111);
  EXPECT_EQ(out[2].y, 207);
  EXPECT_FLOAT_EQ(out[0].z, 0.1f);
  EXPECT_EQ(out[0].reserved, 0.5f);
  EXPECT_EQ(out[1].diffuse, 0x7FFF7F00u);
  EXPECT_EQ(out[3].specular, 0xFF000000u);
  const float want[4][2] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.75f, 1}, {0.25f, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(out[k].u, want[k][0]) << k;
    EXPECT_EQ(out[k].v, want[k][1]) << k;
  }

  struct Case {
    float alpha;
    TColor colour;
    uint32_t diffuse;
  } cases[] = {
      {1.5f, {1, 1, 1, 1}, 0xFFFFFFFFu},
      {-0.2f, {1, 1, 1, 1}, 0x00FFFFFFu},
      {1, {2, 1, -3, 1}, 0xFFFFFF00u},  // overbright red must not carry into alpha
  };
  for (const Case& c : cases) {
    FillQuadVertices({0, 0}, out, corners, uv, TMat3(), c.alpha, c.colour);
    EXPECT_EQ(out[0].diffuse, c.diffuse) << c.alpha;
  }
}

TEST(Quads, VertexArrayKinds) {
  TLitVertex lit[4];
  TScreenVertex screen[2];
  TVertex plain[3];
  EXPECT_EQ(TVertexArray(lit, 4).GetKind(), TVertexArray::kPreLitQuad);
  EXPECT_EQ(TVertexArray(lit, 4, TVertexArray::kPreLit).GetKind(), TVertexArray::kPreLit);
  EXPECT_EQ(TVertexArray(screen, 2).GetKind(), TVertexArray::kScreen);
  TVertexArray batch(plain, 3);
  batch.SetCount(1);
  EXPECT_EQ(batch.GetKind(), TVertexArray::kLitByDevice);
  EXPECT_EQ(batch.GetCount(), 1);
  EXPECT_EQ(batch.GetVertices(), plain);
}

}  // namespace
