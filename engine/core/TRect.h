// Integer rectangle; right and bottom are exclusive.
#pragma once

struct TRect {
  int left = 0, top = 0, right = 0, bottom = 0;

  TRect() = default;
  TRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

  // this := the overlap of a and b. Rectangles that do not meet give an empty,
  // unnormalised result (right below left or bottom below top).
  void Intersect(const TRect& a, const TRect& b) {
    *this = TRect(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                  a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom);
  }
};

inline bool operator==(const TRect& a, const TRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
