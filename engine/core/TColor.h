// Colours: TColor with float channels in 0..1, TColor32 packed as 0xAARRGGBB.
#pragma once

#include <cstdint>

struct TColor {
  float r = 0, g = 0, b = 0, a = 0;

  TColor() = default;
  TColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

  // Each channel from a byte 0..255.
  void SetBytes(int r_, int g_, int b_, int a_) {
    r = (r_ & 0xFF) / 255.0f, g = (g_ & 0xFF) / 255.0f, b = (b_ & 0xFF) / 255.0f, a = (a_ & 0xFF) / 255.0f;
  }
};

// A float channel as a byte: clamped to 0..1 first (so an overbright value
// cannot spill into the neighbouring channel), then times 255, truncated.
uint32_t ColorByte(float channel);

class TColor32 {
 public:
  TColor32() = default;
  TColor32(int r, int g, int b, int a) : mValue(Byte(a) << 24 | Byte(r) << 16 | Byte(g) << 8 | Byte(b)) {}
  explicit TColor32(const TColor& c)
      : mValue(ColorByte(c.a) << 24 | ColorByte(c.r) << 16 | ColorByte(c.g) << 8 | ColorByte(c.b)) {}

  void Set(uint32_t word) { mValue = word; }
  uint32_t Get() const { return mValue; }

  int GetA() const { return mValue >> 24; }
  int GetR() const { return (mValue >> 16) & 0xFF; }
  int GetG() const { return (mValue >> 8) & 0xFF; }
  int GetB() const { return mValue & 0xFF; }
  void SetA(int v) { Put(24, v); }
  void SetR(int v) { Put(16, v); }
  void SetG(int v) { Put(8, v); }
  void SetB(int v) { Put(0, v); }

 private:
  static uint32_t Byte(int v) { return static_cast<uint32_t>(v) & 0xFF; }
  void Put(int shift, int v) { mValue = (mValue & ~(0xFFu << shift)) | Byte(v) << shift; }

  uint32_t mValue = 0;
};

inline bool operator==(const TColor32& a, const TColor32& b) {
  return a.Get() == b.Get();
}
