// Vertex batches handed to the renderer, and the filler of textured quads.
#pragma once

#include <cstdint>

#include "engine/core/TColor.h"
#include "engine/core/TMat.h"

// Kind 0: a vertex with a normal, lit by the device.
struct TVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

// Kinds 1 and 2: an untransformed vertex that carries its own colours.
struct TLitVertex {
  float x, y, z;
  float reserved;     // unused by the device; quads store 0.5
  uint32_t diffuse;   // 0xAARRGGBB
  uint32_t specular;  // 0xAARRGGBB
  float u, v;
};
static_assert(sizeof(TLitVertex) == 32, "lit vertices are packed 32-byte records");

// Kind 3: a vertex already in screen pixels, with reciprocal w.
struct TScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};

// A view of caller-owned vertices with their kind; it never owns the vertices.
class TVertexArray {
 public:
  static constexpr int kLitByDevice = 0;
  static constexpr int kPreLit = 1;
  static constexpr int kPreLitQuad = 2;
  static constexpr int kScreen = 3;

  TVertexArray(TVertex* vertices, int count) : mKind(kLitByDevice), mVertices(vertices), mCount(count) {}
  // `kind` is kPreLit or kPreLitQuad; both share the lit vertex layout.
  TVertexArray(TLitVertex* vertices, int count, int kind = kPreLitQuad)
      : mKind(kind == kPreLit ? kPreLit : kPreLitQuad), mVertices(vertices), mCount(count) {}
  TVertexArray(TScreenVertex* vertices, int count) : mKind(kScreen), mVertices(vertices), mCount(count) {}

  int GetKind() const { return mKind; }
  void* GetVertices() const { return mVertices; }
  int GetCount() const { return mCount; }
  // Draws only the first `count` vertices of the same block.
  void SetCount(int count) { mCount = count; }

 private:
  int mKind;
  void* mVertices;
  int mCount;
};

// Fills the four vertices of a textured quad: each corner is transformed (the
// `corners` array is updated in place) and moved by `offset`; `uv[0]` is the
// top-left and `uv[1]` the bottom-right texture coordinate; corners run top
// left, top right, bottom right, bottom left. Colour and alpha are clamped to
// 0..1 before packing.
void FillQuadVertices(const TVec2& offset, TLitVertex out[4], TVec2 corners[4], const TVec2 uv[2],
                      const TMat3& transform, float alpha, const TColor& colour);
