// Coverage runs written out by hand for the tests, and laid out as the
// buffer of a glyph holds them (platform/gfx/CoverageRuns.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx/CoverageRuns.h"

namespace gfx {

// A run: its row and first column from the pen, a level per pixel, a colour row.
struct HandRun {
  int y, x;
  std::vector<uint8_t> levels;
  int colour;
};

// The runs as the buffer holds them, with the box the drawer is told of;
// `shape` points into `bytes` (a move keeps it so, a copy would not).
struct LaidRuns {
  std::vector<uint8_t> bytes;
  CoverageShape shape;

  LaidRuns() = default;
  LaidRuns(const LaidRuns&) = delete;
  LaidRuns& operator=(const LaidRuns&) = delete;
  LaidRuns(LaidRuns&&) = default;
  LaidRuns& operator=(LaidRuns&&) = default;
};

inline LaidRuns LayOut(const std::vector<HandRun>& runs) {
  LaidRuns laid;
  int left = 1 << 20, top = 1 << 20, right = -(1 << 20), bottom = -(1 << 20), widest = 0;
  for (const HandRun& r : runs) {
    const CoverageRun header{int16_t(r.y), int16_t(r.x), uint16_t(r.levels.size()), uint8_t(r.colour), 0};
    const size_t at = laid.bytes.size();
    laid.bytes.resize(at + CoverageRunBytes(r.levels.size()), 0);
    std::memcpy(laid.bytes.data() + at, &header, sizeof header);
    std::memcpy(laid.bytes.data() + at + sizeof header, r.levels.data(), r.levels.size());
    left = std::min(left, r.x);
    right = std::max(right, r.x + int(CoverageRunBytes(r.levels.size()) - sizeof header));
    top = std::min(top, r.y);
    bottom = std::max(bottom, r.y + 1);
    widest = std::max(widest, int(r.levels.size()));
  }
  laid.shape = CoverageShape{laid.bytes.data(), laid.bytes.size(), left, top, right, bottom, widest};
  return laid;
}

}  // namespace gfx
