/*
 * Holds the motion of walls, holes, teleports and flashes, each advanced by its own Update. A wall
 * tracks its extreme points as they are added, which tells it when a slide meets the board's edge,
 * and refreshes its box after each change. Holes and teleports only turn their angle; a flash runs
 * once and then reports itself finished.
 */
#include "game/play/BoardObjects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/play/GameHelpers.h"
#include "game/play/PlayRandom.h"

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// One of 100 evenly spaced angles, from 0 up to just below a full turn.
float RandomTurn() { return static_cast<float>(PlayRand() % 100) * kTwoPi / 100; }

}  // namespace

void Wall::AddPoint(const TVec2& point) {
  mPoints.push_back(point);
  // The first point is compared with itself and leaves both indices at 0. Ties keep the earlier
  // point.
  const int added = static_cast<int>(mPoints.size()) - 1;
  if (mMotion == kWallLeft || mMotion == kWallRight) {
    if (mPoints[mFar].x < point.x) mFar = added;
    if (mPoints[mNear].x > point.x) mNear = added;
  } else if (mMotion == kWallUp || mMotion == kWallDown) {
    if (mPoints[mFar].y < point.y) mFar = added;
    if (mPoints[mNear].y > point.y) mNear = added;
  }
  UpdateBox();
}

// Needs a wall of at least two points. With four, edges 0 to 3 run 0-1, 3-2, 0-2 and 3-1.
void Wall::Edge(int e, TVec2* from, TVec2* to) const {
  const int n = static_cast<int>(mPoints.size());
  if (e == 0) {
    *from = mPoints[0], *to = mPoints[1];
  } else if (e == 1) {
    *from = mPoints[n - 1], *to = mPoints[n - 2];
  } else {
    const int i = e - 2;  // 0 .. n-3
    if (i % 2 == 0) *from = mPoints[i], *to = mPoints[i + 2];
    else *from = mPoints[i + 2], *to = mPoints[i];
  }
}

void Wall::Update() {
  switch (mMotion) {
    case kWallLeft:
      for (TVec2& p : mPoints) p.x -= 0.001f;
      // A slide shifts all points alike, so mNear and mFar stay right without a new search. A
      // sliding wall needs a point before its first update.
      if (mPoints[mNear].x <= 0) mMotion = kWallRight;
      break;
    case kWallRight:
      for (TVec2& p : mPoints) p.x += 0.001f;
      if (mPoints[mFar].x >= 1) mMotion = kWallLeft;
      break;
    case kWallUp:
      for (TVec2& p : mPoints) p.y -= 0.001f;
      if (mPoints[mNear].y <= 0) mMotion = kWallDown;
      break;
    case kWallDown:
      for (TVec2& p : mPoints) p.y += 0.001f;
      if (mPoints[mFar].y >= 0.9f) mMotion = kWallUp;
      break;
    case kWallTurnCw:
    case kWallTurnCcw: {
      const float turn = mMotion == kWallTurnCw ? 0.01f : -0.01f;
      for (TVec2& p : mPoints) {
        // Each point is turned in polar form about mCentre, which keeps its distance from it. The
        // centre is not derived from the points, so it must be set.
        const TVec2 d = p - mCentre;
        const float angle = AngleOf(d.x, d.y) + turn;
        const float r = d.Length();
        p = mCentre + TVec2(std::cos(angle), std::sin(angle)) * r;
      }
      break;
    }
    default:
      // A fixed wall has not moved, so its box still holds.
      return;
  }
  UpdateBox();
}

void Wall::UpdateBox() {
  if (mPoints.empty()) return;
  mMin = mMax = mPoints[0];
  for (const TVec2& p : mPoints) {
    mMin.x = std::min(mMin.x, p.x), mMin.y = std::min(mMin.y, p.y);
    mMax.x = std::max(mMax.x, p.x), mMax.y = std::max(mMax.y, p.y);
  }
}

BlackHole::BlackHole(const TVec2& centre, float radius, int spin)
    : mCentre(centre), mRadius(radius), mAngle(RandomTurn()), mSpin(spin) {}

void BlackHole::Update() {
  // Any spin other than 1 turns with shrinking angle.
  if (mSpin == 1) {
    mAngle += 0.01f;
    // Restarting at 0 drops less than one step of 0.01.
    if (mAngle >= kTwoPi) mAngle = 0;
  } else {
    mAngle -= 0.01f;
    if (mAngle <= 0) mAngle = kTwoPi;
  }
}

Teleport::Teleport(const TVec2& centre, float size) : mCentre(centre), mSize(size), mAngle(RandomTurn()) {}

void Teleport::Update() {
  mAngle += 0.01f;
  if (mAngle >= kTwoPi) mAngle = 0;
}

void TeleportFlash::Update() {
  mProgress += 0.01f;
  // Reached after about 100 steps; progress then stays at 1 and the flag stays set.
  if (mProgress >= 1) {
    mProgress = 1;
    mFinished = true;
  }
}
