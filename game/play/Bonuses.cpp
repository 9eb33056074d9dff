// The seven bonuses: glowing balls, bonus items and what each kind does (the
// border wall, fire, the aim line, extra marbles and lives, no walls, flash).
#include "game/play/Bonuses.h"

#include <cmath>
#include <numbers>

#include "game/play/GameState.h"
#include "game/play/PlayField.h"
#include "game/play/PlayRandom.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Works on its own copy, so the caller's vector keeps its length; UpdateFlashBonus still measures
// d after taking its direction.
TVec2 Unit(TVec2 v) {
  v.Normalize();
  return v;
}

TVec2 RandomDirection() {
  const float a = static_cast<float>(PlayRand() % 360) * kPi / 180;
  return {std::cos(a), std::sin(a)};
}

float RandomSpin() { return PlayRand() % 2 == 0 ? 0.05f : -0.05f; }

TVec2 PanelEntry() { return ScreenToBoard(683, 391); }
TVec2 PanelInner() { return ScreenToBoard(708, 410); }
// Places are 36 screen pixels apart and rise with the index: index 0 is at y 515, index 3 at 407.
TVec2 PanelPlace(int index) { return ScreenToBoard(708, static_cast<float>(515 - 36 * index)); }
TVec2 LivesCounter() { return ScreenToBoard(780, 14); }

bool HasHint(int kind) {
  return kind == kBonusBorder || kind == kBonusFire || kind == kBonusAim || kind == kBonusNoWalls ||
         kind == kBonusFlash;
}

// Ask HasHint first: the default branch answers for flash, so an extra marble or life would get
// the flash hint too.
int HintOf(int kind) {
  switch (kind) {
    case kBonusBorder: return kHintBonusBorder;
    case kBonusFire: return kHintBonusFire;
    case kBonusAim: return kHintBonusAim;
    case kBonusNoWalls: return kHintBonusNoWalls;
    default: return kHintBonusFlash;
  }
}

}  // namespace

// The steps are spent only while the item is in the panel, so the flight there costs the player
// nothing.
int BonusCountdown(int kind) { return kind == kBonusBorder || kind == kBonusNoWalls ? 2000 : 4000; }

BonusItem::BonusItem(const TVec2& position, int kind, int countdown)
    : mPosition(position),
      mTarget(kind == kBonusExtraLife ? LivesCounter() : PanelEntry()),
      mCountdown(countdown),
      mKind(kind) {}

void BonusItem::Update(int index, PlayField& field) {
  // The place is worked out again each step from the current index, so when an earlier item is
  // erased the later ones slide to their new places. The countdown stops at 0, the value
  // UpdateBonusItems takes as the end.
  if (mState == kInPanel) {
    mTarget = PanelPlace(index);
    if (mCountdown > 0) --mCountdown;
  }
  Move(field);
  mGlowPhase += 0.005f;
  if (mGlowPhase >= 1) mGlowPhase = 0;
}

// A flying item slows as it nears its target, while one at the panel moves at a fixed pace. Both
// snap to the target once within 0.002, which keeps a step from carrying them back and forth
// across it.
void BonusItem::Move(PlayField& field) {
  const TVec2 toTarget = mTarget - mPosition;
  const float distance = toTarget.Length();
  if (mState == kFlying) {
    // At distance 0.35 the step is 0.01 + 0.002 = 0.012. The fixed part keeps the last stretch
    // from dragging on.
    mPosition += Unit(toTarget) * (distance / 35 + 0.002f);
    if ((mTarget - mPosition).Length() < 0.002f) {
      mPosition = mTarget;
      // These two skip the panel: a countdown of 0 makes UpdateBonusItems grant them on its next
      // pass, and SetBonus is not called for them.
      if (mKind == kBonusExtraMarble || mKind == kBonusExtraLife) {
        mCountdown = 0;
        mState = kInPanel;
      } else {
        mTarget = PanelInner();
        mState = kEntering;
        // The effect starts here, at the panel entry, while the countdown waits until the item has
        // reached PanelInner.
        field.SetBonus(mKind, true);
      }
    }
    return;
  }
  mPosition += Unit(toTarget) * 0.001f;
  if ((mTarget - mPosition).Length() < 0.002f) {
    // An item still entering gives no hint. Once in the panel it passes here on every step it
    // rests at its place, so OfferHint is called repeatedly, not once.
    if (mState == kInPanel && HasHint(mKind))
      field.OfferHint(HintOf(mKind), mPosition - TVec2(0.2f, 0), mPosition);
    mPosition = mTarget;
    mState = kInPanel;
  }
}

// Called by ScoreKnockOut for a glowing ball. The ball gives up its count in mBonusBalls even if
// no item can be made. Kinds are entered in a list as often as their weight and one entry is
// drawn.
void PlayField::SpawnBonusItem(const TVec2& position) {
  --mBonusBalls;
  // With seven kinds, six weighing at most 1 and the extra life at most 5, no more than 11 entries
  // are filled. New kinds or larger weights must still fit in 16.
  int candidates[16];
  int count = 0;
  auto exists = [this](int kind) {
    for (const BonusItem& item : mBonusItems)
      if (item.mKind == kind) return true;
    return false;
  };
  for (int kind = 0; kind < kBonusKinds; ++kind) {
    // A kind already in play is left out, so the end of one item cannot switch off an effect that
    // a second item of its kind still counts down.
    if (exists(kind)) continue;
    int times = 1;
    if (kind == kBonusExtraMarble) times = mPlayerMarbles < 8 ? 1 : 0;
    if (kind == kBonusNoWalls) times = mWalls.empty() ? 0 : 1;
    // The fewer lives, the likelier a new one: weight 5 at none, 3 at one, 1 at two to four, 0
    // from five. With no lives and all other kinds possible, the chance is 5 in 11.
    if (kind == kBonusExtraLife)
      times = gGameMode != 0 || gCorvexEdition ? 0 : mLives == 0 ? 5 : mLives == 1 ? 3 : mLives <= 4 ? 1 : 0;
    for (int t = 0; t < times; ++t) candidates[count++] = kind;
  }
  // Also keeps the remainder below from dividing by zero.
  if (count == 0) return;
  const int kind = candidates[PlayRand() % count];
  BonusItem item(position, kind, BonusCountdown(kind));
  PlaySound(kSoundGetBonus);
  if (kind == kBonusExtraMarble) {
    // Without a free slot the marble keeps the panel entry the constructor gave it as its target.
    const int slot = NearestFreeSlot(position);
    if (slot >= 0) item.mTarget = mSlots[slot].position;
  }
  mBonusItems.push_back(item);
}

// First takes back the count of balls whose glow ran out unused, then may light one new ball.
void PlayField::UpdateBonusSpawning() {
  for (Ball& b : mBalls) {
    if (!b.mGlowExpired) continue;
    SpawnParticles(7, b.mPosition, 0.0015f, b.mRadius, b.mRadius, 20, 40, 4);
    PlaySound(kSoundFlash);
    --mBonusBalls;
  }
  // Items and glowing balls share a limit of three. Below it, a glow is tried on average once in
  // 800 calls.
  if (static_cast<int>(mBonusItems.size()) + mBonusBalls > 2 || PlayRand() % 800 != 0) return;
  if (mBalls.empty()) return;
  Ball& b = mBalls[PlayRand() % mBalls.size()];
  // An unsuitable pick is not drawn again; the try is simply lost until the next lucky step.
  if (b.mOwner || b.mGlowTimer != 0 || b.mFade != 1) return;
  b.StartGlow();
  OfferHint(kHintBonusGlow, b.mPosition);
  PlaySound(kSoundBonusBorn);
  ++mBonusBalls;
}

// Ends each item whose countdown has reached 0: grants a marble or life, or switches the panel
// effect off, then erases the item.
void PlayField::UpdateBonusItems() {
  for (size_t i = 0; i < mBonusItems.size();) {
    const BonusItem item = mBonusItems[i];
    if (item.mCountdown != 0) {
      ++i;
      continue;
    }
    if (item.mKind == kBonusExtraMarble) {
      bool noWallsPending = false;
      // The no-walls flag can be on without an item. When a second marble joins the last one, such
      // a flag is cleared; if a no-walls item exists, the flag is left for that item's own end to
      // clear.
      for (const BonusItem& other : mBonusItems) noWallsPending |= other.mKind == kBonusNoWalls;
      if (mPlayerMarbles == 1 && !noWallsPending) {
        mBonusFlags[kBonusNoWalls] = false;
        OfferHint(kHintLastBallOff, TVec2());
      }
      const int before = mPlayerMarbles;
      AddPlayerMarble(item.mPosition);
      ++mPlayerMarbles;
      // With no marble before, the launcher is given one: the owned ball nearest the end of
      // mBalls.
      if (before == 0)
        for (int b = static_cast<int>(mBalls.size()) - 1; b >= 0; --b)
          if (mBalls[b].mOwner) {
            mLauncher.Select(b);
            break;
          }
    }
    if (item.mKind == kBonusExtraLife) {
      ++mLives;
      if (!mSimulation) GetPlayProfile().SetLives(mLives);
    }
    mBonusFlags[item.mKind] = false;
    SpawnParticles(7, item.mPosition, 0.0015f, 0.03f, 0.03f, 20, 40, 4);
    PlaySound(kSoundFlash);
    // The next item moves into index i, so i must not advance here.
    mBonusItems.erase(mBonusItems.begin() + static_cast<long>(i));
  }
}

// Settles all items at once instead of letting them fly. A marble on its way is dropped without
// being added, and panel items keep their countdown.
void PlayField::LandBonusItems() {
  for (size_t i = 0; i < mBonusItems.size();) {
    BonusItem& item = mBonusItems[i];
    if (item.mKind == kBonusExtraMarble || item.mKind == kBonusExtraLife) {
      // These act on arrival; a life on its way is the player's all the same.
      if (item.mKind == kBonusExtraLife && !mSimulation) GetPlayProfile().SetLives(++mLives);
      mBonusItems.erase(mBonusItems.begin() + static_cast<long>(i));
      continue;
    }
    // Only a flying item still lacks its effect; an entering one had it switched on at the panel
    // entry.
    if (item.mState == BonusItem::kFlying) SetBonus(item.mKind, true);
    // Since i counts only the items kept, this is the same place Update will give them, and they
    // do not slide afterwards.
    item.mPosition = item.mTarget = PanelPlace(static_cast<int>(i));
    item.mState = BonusItem::kInPanel;
    ++i;
  }
}

// Progress runs from 0 to 4, one unit for each side of the board, starting at (0, 0). At 2.5 the
// points are (0, 0), (1, 0), (1, 1) and (0.5, 1); at 4 the line is back at its start.
void PlayField::BuildBorderWall() {
  mBorderPoints.clear();
  if (mBorderProgress <= 0) return;
  const float p = mBorderProgress;
  mBorderPoints.emplace_back(0, 0);
  if (p < 1) {
    mBorderPoints.emplace_back(p, 0);
  } else if (p < 2) {
    mBorderPoints.insert(mBorderPoints.end(), {TVec2(1, 0), TVec2(1, p - 1)});
  } else if (p < 3) {
    mBorderPoints.insert(mBorderPoints.end(), {TVec2(1, 0), TVec2(1, 1), TVec2(1 - (p - 2), 1)});
  } else {
    mBorderPoints.insert(mBorderPoints.end(), {TVec2(1, 0), TVec2(1, 1), TVec2(0, 1), TVec2(0, 1 - (p - 3))});
  }
  for (Ball& b : mBalls)
    if (b.mOwner && !b.mParking) CollideBallWithBorder(b);
}

void PlayField::CollideBallWithBorder(Ball& ball) {
  if (mBorderProgress <= 0 || mBorderPoints.size() < 2) return;
  float bestDistance = 1.0f;
  // Stands for no contact: with no side in reach, this point is too far from a ball on the board
  // to touch it.
  TVec2 best(-1, -1);
  for (size_t i = 0; i + 1 < mBorderPoints.size(); ++i)
    ClosestWallPoint(ball.mPosition, ball.mRadius, mBorderPoints[i], mBorderPoints[i + 1], &bestDistance, &best);
  CollideBallWithPoint(ball, best);
}

// Also grows and shrinks the wall, so it has to run each step even when effects are off. The full
// way takes about 400 calls in either direction.
void PlayField::EmitBorderSparks() {
  if (mBorderProgress > 0 && mBorderProgress < 4 && mBorderPoints.size() >= 2 && EffectsOn()) {
    TVec2 at = mBorderPoints.back();
    // Shifts the spark from the growing end 0.01 into the board, whichever side the end is on.
    if (mBorderProgress < 1) at.y += 0.01f;
    else if (mBorderProgress < 2) at.x -= 0.01f;
    else if (mBorderProgress < 3) at.y -= 0.01f;
    else at.x += 0.01f;
    const TVec2 velocity = RandomDirection() * 0.001f;
    AddEffect(EffectSprite(at, velocity, RandomSpin(), 40, 0.013f, 5));
  }
  mBorderPhase += 0.01f;
  if (mBorderPhase >= 1) mBorderPhase = 0;
  if (mBonusFlags[kBonusBorder]) mBorderProgress = std::min(4.0f, mBorderProgress + 0.01f);
  else mBorderProgress = std::max(0.0f, mBorderProgress - 0.01f);
}

void PlayField::EmitFireParticles() {
  if (!mBonusFlags[kBonusFire] || !EffectsOn()) return;
  for (const Ball& b : mBalls) {
    if (!b.mOwner || b.mParking || b.mParked) continue;
    const TVec2 direction = RandomDirection();
    // The spark starts within a fifth of the marble's radius from its centre.
    const float d = static_cast<float>(PlayRand() % 100) * b.mRadius * 0.2f / 100;
    const int life = PlayRand() % 20 + 20;
    AddEffect(EffectSprite(b.mPosition + direction * d, TVec2(), 0, life, 1.6f * b.mRadius, 6));
  }
}

// Balls within 6 radii of the selected marble are struck and nudged away; within 4 they are thrown
// off, or knocked out if fire is on too. For a radius of 0.02 that is 0.12 and 0.08.
void PlayField::UpdateFlashBonus() {
  if (!mBonusFlags[kBonusFlash] || !GetBall(mLauncher.mSelected)) return;
  const size_t before = mLightningTargets.size();
  mLightningTargets.clear();
  if (!mBalls[mLauncher.mSelected].mParking) {
    mFlashPhase += 0.005f;
    if (mFlashPhase >= 1) mFlashPhase = 0;
    for (int i = 0; i < static_cast<int>(mBalls.size());) {
      // Fetched anew on each pass, because ScoreKnockOut erases from mBalls and can shift both the
      // marble and its index.
      const Ball* marble = GetBall(mLauncher.mSelected);
      if (!marble) break;
      Ball& b = mBalls[i];
      if (i == mLauncher.mSelected || b.mOwner) {
        ++i;
        continue;
      }
      const TVec2 d = b.mPosition - marble->mPosition;
      const TVec2 n = Unit(d);
      const float dist = d.Length();
      if (dist <= 6 * marble->mRadius) {
        if (EffectsOn() && PlayRand() % 2 == 0)
          AddEffect(EffectSprite(b.mPosition - n * b.mRadius, RandomDirection() * 0.002f, RandomSpin(), 40, 0.01f, 0));
        mLightningTargets.push_back(b.mPosition);
        b.mVelocity += n * 0.0005f;
      }
      if (dist <= 4 * marble->mRadius) {
        if (mBonusFlags[kBonusFire]) {
          ScoreKnockOut(i);
          // The next ball now has index i, so it is not skipped.
          continue;
        }
        // Replaces the velocity, so the nudge above counts only between 4 and 6 radii.
        b.mVelocity = n * 0.007f;
      }
      ++i;
    }
  }
  // Sounds only when the number of struck balls has grown and is below 4: going from 1 to 2 is
  // heard, from 3 to 4 is not.
  if (mLightningTargets.size() > before && mLightningTargets.size() < 4) PlaySound(kSoundShock);
  const Ball* marble = GetBall(mLauncher.mSelected);
  if (!marble || !EffectsOn()) return;
  const float a = mFlashPhase * 2 * kPi;
  for (float angle : {a, a + 2 * kPi / 3, a - 2 * kPi / 3}) {
    const TVec2 at = marble->mPosition + TVec2(std::cos(angle), std::sin(angle)) * (1.6f * marble->mRadius);
    AddEffect(EffectSprite(at, TVec2(std::cos(a), std::sin(a)) * 0.0001f, 0.05f, 40, 0.013f, 1));
  }
}

// Runs with predicting on: a phantom of the selected marble flies the shot the
// player would fire now and leaves its path in mAimPath. Nothing it touches
// changes, sounds or sparks.
void PlayField::UpdateAimLine(int px, int py) {
  // Cleared before the checks, so the old line vanishes as soon as aiming is no longer possible.
  mAimPath.clear();
  const Ball* selected = GetBall(mLauncher.mSelected);
  if (!mBonusFlags[kBonusAim] || !selected) return;
  if (IsChallenge() ? !mLauncher.mEnabled : !selected->mParked) return;
  Ball phantom = *selected;
  phantom.mSlot = -1;
  phantom.mParking = false;
  const TVec2 origin = selected->mPosition;
  // The flag is false only for the point where the phantom enters a teleport; the next point then
  // starts at the exit.
  mAimPath.push_back({phantom.mPosition, true});
  TVec2 direction = ScreenToBoard(static_cast<float>(px), static_cast<float>(py)) - phantom.mPosition;
  direction.Normalize();
  phantom.mVelocity = direction * (mLauncher.mPower * kFullShotSpeed);
  phantom.mResting = false;
  // With flash or fire on, only the player's own marbles can deflect the line.
  const bool allBalls = !mBonusFlags[kBonusFlash] && !mBonusFlags[kBonusFire];
  std::vector<MarbleSlot> noSlots;
  // The first two still balls hit deflect the phantom and are ignored from then on. A third, or a
  // moving one, ends the line.
  int hits[2] = {-1, -1};
  int hitCount = 0;
  bool done = false;
  // The guard bounds the work when the phantom neither rests nor meets an end.
  for (int guard = 0; !phantom.mResting && !done && guard < 4000; ++guard) {
    const TVec2& p = phantom.mPosition;
    if (p.x < 0 || p.x > 1 || p.y < 0 || p.y > 1) break;
    phantom.Update(noSlots);
    // Taken after Update, so only contacts in this step count as a bend, not a change made by
    // Update itself.
    const TVec2 velocity = phantom.mVelocity;
    for (int i = 0; i < static_cast<int>(mBalls.size()); ++i) {
      Ball& b = mBalls[i];
      if (!allBalls && !b.mOwner) continue;
      // The phantom is a copy of the selected marble, so the exact comparison finds that marble
      // and keeps it from blocking its own shot.
      if (b.mPosition == origin || i == hits[0] || i == hits[1]) continue;
      if (!CollideBalls(phantom, b, -1, i)) continue;
      if (hitCount < 2 && b.mMotion == kBallStill) {
        hits[hitCount++] = i;
        break;
      }
      done = true;
      break;
    }
    if (done) break;
    // Only a bounce off a moving wall returns true and ends the line; one off a fixed wall bends
    // it.
    if (!mBonusFlags[kBonusNoWalls] && CollideBallWithWalls(phantom)) break;
    CollideBallWithBorder(phantom);
    const TVec2 before = phantom.mPosition;
    if (TeleportBall(phantom)) {
      mAimPath.push_back({before, false});
      mAimPath.push_back({phantom.mPosition, true});
    } else {
      if (ApplyBlackHole(phantom)) break;
      if (phantom.mVelocity != velocity) {
        // Without teleports the line holds its start and five bends; the sixth bend becomes its
        // end point.
        if (mAimPath.size() > 5) break;
        mAimPath.push_back({phantom.mPosition, true});
      }
    }
  }
  mAimPath.push_back({phantom.mPosition, true});
}

void PlayField::EmitPowerBarSparks() {
  if (!EffectsOn()) return;
  for (int i = 0; i < 20; ++i) {
    // Spreads 20 sparks evenly from x 38: a bar 200 wide gets them at 38, 48 and so on up to 228.
    const TVec2 at = ScreenToBoard(static_cast<float>(i * gPowerBarSize.width / 20 + 38), 404);
    const TVec2 velocity(0, -static_cast<float>(PlayRand() % 20 + 10) * 0.0001f);
    const float size = 0.008f + static_cast<float>(PlayRand() % 100) * 0.002f / 100;
    const int life = 20 + (30 * (PlayRand() % 100)) / 100;
    AddEffect(EffectSprite(at, velocity, RandomSpin(), life, size, 2));
  }
}
