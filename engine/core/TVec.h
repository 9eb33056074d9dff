// Float vectors of 2D drawing and layout, and the 4-float row of TMat4.
#pragma once

#include <cmath>

struct TVec2 {
  float x = 0, y = 0;

  TVec2() = default;
  TVec2(float x_, float y_) : x(x_), y(y_) {}

  void Set(float x_, float y_) { x = x_, y = y_; }
  TVec2& operator+=(const TVec2& o) {
    x += o.x, y += o.y;
    return *this;
  }
  TVec2& operator-=(const TVec2& o) {
    x -= o.x, y -= o.y;
    return *this;
  }
  TVec2& operator*=(float s) {
    x *= s, y *= s;
    return *this;
  }
  // The divisor is not checked; Normalize tests for zero before calling this.
  TVec2& operator/=(float s) {
    x /= s, y /= s;
    return *this;
  }
  TVec2 operator-() const { return {-x, -y}; }

  // Enough for comparing distances, and it saves the square root.
  float LengthSquared() const { return x * x + y * y; }
  float Length() const { return std::sqrt(LengthSquared()); }
  // Scales to length 1; the zero vector has no direction and stays as it is.
  void Normalize() {
    // The vector (3, 4) has length 5 and becomes (0.6, 0.8). Components so small that their
    // squares underflow to 0 are left unscaled as well.
    float length = Length();
    if (length != 0) *this /= length;
  }
};

// Exact comparison without a tolerance, so results computed in different ways may differ. A NaN
// component makes a vector unequal even to itself.
inline bool operator==(const TVec2& a, const TVec2& b) {
  return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const TVec2& a, const TVec2& b) {
  return !(a == b);
}
inline TVec2 operator+(const TVec2& a, const TVec2& b) {
  return {a.x + b.x, a.y + b.y};
}
inline TVec2 operator-(const TVec2& a, const TVec2& b) {
  return {a.x - b.x, a.y - b.y};
}
inline TVec2 operator*(const TVec2& a, float s) {
  return {a.x * s, a.y * s};
}
inline TVec2 operator*(float s, const TVec2& a) {
  return {a.x * s, a.y * s};
}
// Zero for perpendicular vectors, negative when they point more than 90 degrees apart.
inline float Dot(const TVec2& a, const TVec2& b) {
  return a.x * b.x + a.y * b.y;
}

struct TVec3 {
  float x = 0, y = 0, z = 0;

  TVec3() = default;
  TVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  TVec3(const TVec2& v, float z_) : x(v.x), y(v.y), z(z_) {}

  void Set(float x_, float y_, float z_) { x = x_, y = y_, z = z_; }
};

// All four components default to 0, w included, so a point or an identity row must set its own 1.
struct TVec4 {
  float x = 0, y = 0, z = 0, w = 0;

  TVec4() = default;
  TVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};
