// The board's physics: balls against balls and walls, wall crushing, black
// holes, teleports, balls leaving the board, and the knock-out of a ball.
#include <cmath>
#include <numbers>

#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/play/PlayField.h"
#include "game/play/PlayRandom.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Mass per squared radius (only the ratio of two masses matters).
constexpr float kMassFactor = 2.3561945f;
// Normal speed above which a contact sparks and sounds.
constexpr float kLoudContact = 0.004f;
// Normal speed a wall bounce loses.
constexpr float kWallLoss = 0.0005f;

TVec2 Unit(TVec2 v) {
  v.Normalize();
  return v;
}

// The direction from one centre to another, or, for two centres on one spot
// (or so close that the distance is lost), a fixed direction to part them
// along: no direction would leave them stuck together, and none is NaN.
TVec2 ContactNormal(const TVec2& d, float dist) {
  if (!(dist > 0) || !std::isfinite(dist)) return TVec2(1, 0);
  TVec2 n = d;
  n /= dist;
  return std::isfinite(n.x) && std::isfinite(n.y) ? n : TVec2(1, 0);
}

// The angle of the contact direction (that of the centres' difference while
// it has one).
float ContactAngle(const TVec2& d, const TVec2& n, float dist) {
  return dist > 0 ? AngleOf(d.x, d.y) : AngleOf(n.x, n.y);
}

// Speed of v along the direction whose angle is phi.
float SpeedAlong(const TVec2& v, float phi) { return v.Length() * std::cos(AngleOf(v.x, v.y) - phi); }

// s and t are the weights of a and b. Dividing by d makes the winding order irrelevant, and d is 0
// for a flat triangle. For (0, 0), (1, 0), (0, 1) and p (0.25, 0.25) the weights are 0.5, 0.25 and
// 0.25: inside. A point on an edge has a weight of 0 and is not.
bool StrictlyInside(const TVec2& p, const TVec2& a, const TVec2& b, const TVec2& c) {
  const float d = (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x);
  if (d == 0) return false;
  const float s = ((c.y - p.y) * (b.x - p.x) - (b.y - p.y) * (c.x - p.x)) / d;
  const float t = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / d;
  return s > 0 && t > 0 && 1 - s - t > 0;
}

}  // namespace

// Index -1 for `ia` marks the aim line's phantom: then only `a` reacts.
bool PlayField::CollideBalls(Ball& a, Ball& b, int ia, int ib) {
  // A parking ball passes through others untouched.
  if (a.mParking || b.mParking) return false;
  const TVec2 d = b.mPosition - a.mPosition;
  const float reach = a.mRadius + b.mRadius;
  const float distSq = d.LengthSquared();
  if (distSq > reach * reach) return false;
  const float dist = std::sqrt(distSq);
  if (dist > reach) return false;

  // Fire replaces the bounce between a marble and a foreign ball: the foreign one is knocked out.
  // That erases from mBalls, so a and b must not be used afterwards, hence the immediate return.
  // While predicting, nothing is removed.
  if (mBonusFlags[kBonusFire] && a.mOwner != b.mOwner) {
    if (!mPredicting) ScoreKnockOut(a.mOwner ? ib : ia);
    return false;
  }

  const TVec2 n = ContactNormal(d, dist);
  const bool phantom = ia == -1;
  // Parts overlapping balls, the smaller one moving further. With radii 0.02 and 0.03 at distance
  // 0.04, k is 0.2: a moves 0.006 and b 0.004, together the 0.01 of overlap.
  if (reach > dist) {
    const float k = (reach - dist) / reach;
    a.mPosition -= n * (b.mRadius * k);
    if (!phantom) b.mPosition += n * (a.mRadius * k);
  }
  const float phi = ContactAngle(d, n, dist);
  const float ua = SpeedAlong(a.mVelocity, phi);
  const float ub = SpeedAlong(b.mVelocity, phi);
  // The balls are already separating. Sharing speeds now would pull them together again, so only
  // their positions are corrected.
  if (ua - ub < 0) return false;
  if (ua - ub > kLoudContact && EffectsOn()) {
    SpawnParticles(7, a.mPosition + n * a.mRadius, 0.002f, 0.015f, 0.01f, 20, 40, 0);
    PlaySound(mBonusFlags[kBonusFire] ? kSoundFireBallContact : kSoundContact);
  }
  const float ma = a.mRadius * a.mRadius * kMassFactor;
  const float mb = b.mRadius * b.mRadius * kMassFactor;
  if (!(ma + mb > 0)) return false;  // no mass to share the speeds by
  // An elastic collision along n; the speed across it stays. Equal radii swap their normal speeds:
  // 0.01 and 0 become 0 and 0.01.
  const float ua2 = ((ma - mb) * ua + 2 * mb * ub) / (ma + mb);
  const float ub2 = ((mb - ma) * ub + 2 * ma * ua) / (ma + mb);
  a.mVelocity += n * (ua2 - ua);
  if (!phantom) b.mVelocity += n * (ub2 - ub);
  return true;
}

// A ball burnt by the fire bonus leaves the vector at once; the scan goes on
// over the shifted indexes.
void PlayField::CollideBallPairs() {
  // Visits each pair once. The sizes are read again on each test, and i is checked in the inner
  // loop too, because a knock-out can shorten mBalls in the middle of a row.
  for (int i = 0; i + 1 < static_cast<int>(mBalls.size()); ++i)
    for (int j = i + 1; j < static_cast<int>(mBalls.size()) && i < static_cast<int>(mBalls.size()); ++j)
      CollideBalls(mBalls[i], mBalls[j], i, j);
}

// The bounce takes the normal speed u and gives back u' = u - 0.0005 (never
// below 0) the other way: velocity -= n (u + u'). A slow ball thus stops at the
// wall instead of creeping on into it.
bool PlayField::CollideBallWithPoint(Ball& ball, const TVec2& point) {
  const TVec2 d = point - ball.mPosition;
  const float dist = d.Length();
  if (dist > ball.mRadius) return false;
  const TVec2 n = ContactNormal(d, dist);
  // Moves the ball back until it just touches the point, even if it is already moving away and
  // gets no bounce below.
  if (dist < ball.mRadius) ball.mPosition -= n * (ball.mRadius - dist);
  const float u = SpeedAlong(ball.mVelocity, ContactAngle(d, n, dist));
  if (u > kLoudContact && EffectsOn()) {
    SpawnParticles(7, ball.mPosition + n * ball.mRadius, 0.002f, 0.015f, 0.01f, 20, 40, 0);
    PlaySound(kSoundWallContact);
  }
  if (u < 0) return false;
  // At u = 0.004 the ball leaves at 0.0035, so 0.0075 is taken off along n. At u = 0.0003 nothing
  // is left and the ball stops in that direction.
  float after = u - kWallLoss;
  if (after < 0) after = 0;
  ball.mVelocity -= n * (u + after);
  return true;
}

void PlayField::ClosestWallPoint(const TVec2& p, float r, const TVec2& s, const TVec2& e, float* bestDistance,
                                 TVec2* bestPoint) {
  // Skips an edge whose box, widened by r, does not hold p. Results only ever improve on what is
  // passed in, so the caller sets a start distance and can run through many edges to find the
  // nearest point.
  if (p.x < std::min(s.x, e.x) - r || p.x > std::max(s.x, e.x) + r || p.y < std::min(s.y, e.y) - r ||
      p.y > std::max(s.y, e.y) + r)
    return;
  const TVec2 v = e - s;
  // u / lengthSq is the share of the edge at which p projects. For an edge from (0, 0) to (0.2, 0)
  // and p (0.05, 0.01) it is 0.01 / 0.04, giving (0.05, 0). An edge of no length has u = 0 and
  // takes s, so nothing is divided by zero.
  const float u = Dot(v, p - s);
  const float lengthSq = v.LengthSquared();
  TVec2 candidate;
  if (u <= 0) candidate = s;
  else if (u >= lengthSq) candidate = e;
  else candidate = s + v * (u / lengthSq);
  const float d = (p - candidate).Length();
  if (d < *bestDistance) *bestDistance = d, *bestPoint = candidate;
}

// The ball bounces once, off the nearest point of all walls, not once per edge; at a corner two
// edges would otherwise both turn it back. Returns true only for a bounce off a moving wall, which
// UpdateAimLine uses to end its line.
bool PlayField::CollideBallWithWalls(Ball& ball) {
  TVec2 best(-1, -1);
  float bestDistance = 1.0f;
  bool moving = false;
  const float r = ball.mRadius;
  for (const Wall& wall : mWalls) {
    const TVec2& lo = wall.BoxMin();
    const TVec2& hi = wall.BoxMax();
    const TVec2& p = ball.mPosition;
    if (p.x < lo.x - r || p.x > hi.x + r || p.y < lo.y - r || p.y > hi.y + r) continue;
    const float before = bestDistance;
    TVec2 from, to;
    for (int e = 0; e < wall.EdgeCount(); ++e) {
      wall.Edge(e, &from, &to);
      ClosestWallPoint(p, r, from, to, &bestDistance, &best);
    }
    // Remembers the kind of the wall that holds the nearest point so far, not of the last one
    // looked at.
    if (bestDistance < before) moving = wall.mMotion != kWallFixed;
  }
  return CollideBallWithPoint(ball, best) && moving;
}

void PlayField::CollideBallsWithWalls() {
  if (mBonusFlags[kBonusNoWalls] || mWalls.empty()) return;
  for (Ball& b : mBalls)
    if (!b.mParking) CollideBallWithWalls(b);
}

// Knocks out balls whose centre lies inside a wall, not those that merely touch it. The box test
// comes first to spare most balls the triangle tests.
void PlayField::CrushBallsInWalls() {
  if (mBonusFlags[kBonusNoWalls]) return;
  for (const Wall& wall : mWalls) {
    const int n = static_cast<int>(wall.mPoints.size());
    for (int i = 0; i < static_cast<int>(mBalls.size());) {
      const Ball& b = mBalls[i];
      const TVec2& p = b.mPosition;
      bool crushed = false;
      // The wall's points form a strip: each three in a row make a triangle, so 5 points give 3
      // triangles.
      if (!b.mParking && p.x > wall.BoxMin().x && p.x < wall.BoxMax().x && p.y > wall.BoxMin().y &&
          p.y < wall.BoxMax().y)
        for (int k = 0; k + 2 < n && !crushed; ++k)
          crushed = StrictlyInside(p, wall.mPoints[k], wall.mPoints[k + 1], wall.mPoints[k + 2]);
      if (crushed) ScoreKnockOut(i);
      else ++i;
    }
  }
}

void PlayField::RemoveOffBoardBalls() {
  for (int i = 0; i < static_cast<int>(mBalls.size());) {
    const TVec2& p = mBalls[i].mPosition;
    // The centre decides, and a ball exactly on the edge stays. After a knock-out the next ball
    // has taken index i.
    if (p.x < 0 || p.x > 1 || p.y < 0 || p.y > 1) ScoreKnockOut(i);
    else ++i;
  }
}

// Moves a ball one step around and towards the first hole that reaches its centre, and returns
// whether there was one. It does not count the steps, so UpdateAimLine can use it on its phantom.
bool PlayField::ApplyBlackHole(Ball& ball) {
  const BlackHole* hole = nullptr;
  float dist = 0;
  for (const BlackHole& h : mBlackHoles) {
    dist = (ball.mPosition - h.mCentre).Length();
    if (h.mRadius >= dist) {
      hole = &h;
      break;
    }
  }
  if (!hole) return false;
  // So near the centre the ball is lost: this count is past the limit in UpdateBlackHoleCapture.
  // It also keeps dist from getting too small for the division below.
  if (dist < 0.001f) {
    ball.mHoleCounter = 10000;
    return true;
  }
  const TVec2 rel = ball.mPosition - hole->mCentre;
  const float e = AngleOf(rel.x, rel.y);
  // The ball is carried 0.002 along the circle at any distance, so it circles faster further in:
  // at 0.05 the angle is 0.04. It also sinks 0.0002 inwards.
  const float f = hole->mSpin == 0 ? -0.002f / dist : 0.002f / dist;
  ball.mPosition = hole->mCentre + TVec2(std::cos(e + f), std::sin(e + f)) * (dist - 0.0002f);
  // A resting ball is carried along but its velocity is left alone.
  if (ball.mResting) return true;
  const float t = AngleOf(ball.mVelocity.x, ball.mVelocity.y) + f;
  float w = ball.mVelocity.Length();
  // Positive when the ball moves towards growing angles. Only motion against the swirl is braked,
  // by up to 0.0015; a slow ball's w may drop below 0, which turns it round to go with the swirl.
  const float s = std::sin(t - e);
  if (hole->mSpin == 1) {
    if (s < 0) w += s * 0.0015f;
  } else if (s > 0) {
    w -= s * 0.0015f;
  }
  ball.mVelocity = TVec2(std::cos(t), std::sin(t)) * w;
  return true;
}

void PlayField::UpdateBlackHoleCapture() {
  if (mBlackHoles.empty()) return;
  for (int i = 0; i < static_cast<int>(mBalls.size());) {
    Ball& b = mBalls[i];
    if (b.mParking) {
      ++i;
      continue;
    }
    if (ApplyBlackHole(b)) {
      // A ball is swallowed after 400 steps in a row inside; leaving the hole starts the count
      // again.
      if (++b.mHoleCounter > 399) {
        ScoreKnockOut(i);
        continue;
      }
    } else {
      b.mHoleCounter = 0;
    }
    ++i;
  }
}

void PlayField::EmitBlackHoleParticles(const BlackHole& hole) {
  if (!EffectsOn()) return;
  const float b = static_cast<float>(PlayRand() % 100) * hole.mRadius / 100;
  // Sand starts only in the outer half of the hole, so about half the calls add none.
  if (b < hole.mRadius / 2) return;
  const float a = static_cast<float>(PlayRand() % 360) * kPi / 180;
  // About 164 degrees from the outward direction: mostly inwards, with a slant to the side the
  // hole turns.
  const float direction = hole.mSpin == 1 ? a + 2.8559933f : a - 2.8559933f;
  const TVec2 velocity = TVec2(std::cos(direction), std::sin(direction)) * (hole.mRadius * 0.006f);
  EffectSprite sand(hole.mCentre + TVec2(std::cos(a), std::sin(a)) * b, velocity, 0.05f, 100, 0.002f, 3);
  AddEffect(sand);
}

// Teleports pair up in file order (0-1, 2-3, ...); an unpaired last teleport
// sends nowhere.
bool PlayField::TeleportBall(Ball& ball) {
  int index = -1;
  for (size_t i = 0; i < mTeleports.size(); ++i)
    if ((ball.mPosition - mTeleports[i].mCentre).Length() < mTeleports[i].mSize) {
      index = static_cast<int>(i);
      break;
    }
  if (index < 0) return false;
  // Teleport 2 leads to 3 and 3 back to 2. With five teleports, 4 would need 5, which does not
  // exist, so the ball stays.
  const int partnerIndex = index % 2 == 0 ? index + 1 : index - 1;
  if (partnerIndex >= static_cast<int>(mTeleports.size())) return false;
  if (EffectsOn()) mTeleportFlashes.emplace_back(ball.mPosition, ball.mRadius);
  const Teleport& partner = mTeleports[partnerIndex];
  // An orbiting ball comes out on the partner's rim, on the side its orbit leads to around the
  // board's centre. Its angle is recomputed to match the new position.
  if (ball.mMotion == kBallOrbitCw || ball.mMotion == kBallOrbitCcw) {
    const TVec2 out = partner.mCentre - TVec2(0.5f, 0.5f);
    const float g = AngleOf(out.x, out.y) + (ball.mMotion == kBallOrbitCw ? kPi / 2 : -kPi / 2);
    ball.mPosition = partner.mCentre + TVec2(std::cos(g), std::sin(g)) * partner.mSize;
    ball.mOrbitAngle = AngleOf(ball.mPosition.x - 0.5f, ball.mPosition.y - 0.5f);
  } else {
    // The ball leaves in the direction it last moved, failing that along its velocity, and failing
    // both at random.
    TVec2 direction = ball.mLastMove;
    if (direction == TVec2()) direction = ball.mVelocity;
    if (direction == TVec2()) {
      const float a = static_cast<float>(PlayRand() % 360) * kPi / 180;
      direction = TVec2(std::cos(a), std::sin(a));
    }
    // The extra 0.001 puts the ball just outside the partner, which would otherwise send it
    // straight back.
    ball.mPosition = partner.mCentre + Unit(direction) * (partner.mSize + 0.001f);
    // Keeps the jump from looking like a move across the board.
    ball.mPrevious = ball.mPosition;
  }
  if (mPredicting) return true;
  if (EffectsOn()) mTeleportFlashes.emplace_back(ball.mPosition, ball.mRadius);
  PlaySound(kSoundTeleport);
  return true;
}

void PlayField::UpdateTeleports() {
  if (mTeleports.empty()) return;
  for (Ball& b : mBalls)
    if (!b.mParking) TeleportBall(b);
}

// Erases the ball and shifts all later indexes, so callers looping over mBalls must look at the
// same index again and drop any reference into it. An index out of range is ignored.
void PlayField::ScoreKnockOut(int index) {
  if (index < 0 || index >= static_cast<int>(mBalls.size())) return;
  PlaySound(kSoundDeath);
  const Ball ball = mBalls[index];
  if (!ball.mOwner) {
    if (mPlayerTurn) ++mCombo;
    mMaxCombo = std::max(mMaxCombo, mCombo);
    // A combo of 0 gives 100, 1 gives 200, 2 gives 400; from 6 on it stays at 6400.
    const int points = (1 << std::min(mCombo, 6)) * 100;
    mLevelScore += points;
    if (mCombo < 2) AddFloatingText(ball.mPosition, TString::Format("%d", points));
    else AddFloatingText(ball.mPosition, TString::Format("%s%d\n%d", GetText("combo x").CStr(), mCombo, points));
  } else if (mPlayerTurn) {
    ++mOwnMarblesLost;
  }
  if (ball.mGlowTimer > 0) SpawnBonusItem(ball.mPosition);
  if (ball.mSlot >= 0 && ball.mSlot < static_cast<int>(mSlots.size())) mSlots[ball.mSlot].free = true;
  SpawnParticles(10, ball.mPosition, 0.0003f, ball.mRadius, ball.mRadius / 2, 50, 100, 1);

  Launcher& l = mLauncher;
  l.mPrevious = -1;
  // The launcher holds indexes into mBalls, so those above the erased ball move down by one.
  if (l.mHovered == index) l.mHovered = -1;
  else if (l.mHovered > index) --l.mHovered;
  if (l.mSelected == index) {
    mLightningTargets.clear();
    l.mSwitchFade = 1;
    l.mSelected = -1;
    // Erased before the search, so the index found is valid afterwards. The owned marble nearest
    // the middle of the board in x takes over; with none left the selection stays -1.
    mBalls.erase(mBalls.begin() + index);
    float bestDistance = 1;
    for (size_t i = 0; i < mBalls.size(); ++i) {
      const float d = std::fabs(mBalls[i].mPosition.x - 0.5f);
      if (mBalls[i].mOwner && d < bestDistance) bestDistance = d, l.mSelected = static_cast<int>(i);
    }
  } else {
    mBalls.erase(mBalls.begin() + index);
    if (l.mSelected > index) --l.mSelected;
  }
}
