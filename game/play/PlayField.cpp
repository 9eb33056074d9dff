/*
 * Builds the field of one level and moves it on by one step per Update. Construction sets lives,
 * score and title, then turns the image's records into objects, leaving out or clamping bad ones,
 * and last offers hints about what was loaded. Update runs the object, collision, bonus and effect
 * code in a fixed order over the shared lists. The mSimulation and mPredicting flags gate sounds,
 * texts, hints and effects, so the same rules can run ahead unnoticed by the player.
 */
#include "game/play/PlayField.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/play/LevelFile.h"
#include "game/play/PlayRandom.h"

namespace {

constexpr int kOwnMarbleTextures = 12;
constexpr int kBallTextures = 8;
constexpr int kWallStyles = 10;

// A wall's turning centre may lie off the board; nothing else may.
bool Sane(float v) { return std::isfinite(v) && v >= -1 && v <= 2; }

bool OnBoard(float v) {
  return v >= 0 && v <= 1;
}

// Within (least, most], or [least, most] when `withLeast`; false for NaN.
bool SizeIn(float v, float least, float most, bool withLeast) {
  return (withLeast ? v >= least : v > least) && v <= most;
}

// An index out of range becomes 0, not the nearest end: with a count of 8, a 9 gives 0.
int ClampIndex(int value, int count, const char* what, int level) {
  if (value >= 0 && value < count) return value;
  LogMessage("Level %d: %s %d out of range, 0 used", level, what, value);
  return 0;
}

}  // namespace

// Construct comes first because loading reads mLevel and may switch on a bonus flag that Construct
// clears. FinishConstruction comes last because its hints depend on the level kind and the loaded
// holes and teleports.
PlayField::PlayField(int level) {
  Construct(level);
  LoadLevel(level);
  FinishConstruction();
}

PlayField::PlayField(int level, const LevelImage& image) {
  Construct(level);
  LoadLevelImage(image);
  FinishConstruction();
}

// Everything up to the level's objects, in the order the counters depend on.
void PlayField::Construct(int level) {
  mLevel = level;
  mSounds = GetGameSoundSink();
  ResetBonusFlags();
  // gPlayState is global, so building a field also resets the total score seen elsewhere.
  if (gGameMode != 0) {
    mLives = 0;
    gPlayState.totalScore = 0;
  } else {
    mLives = gCorvexEdition ? 0 : GetPlayProfile().GetLives();
    gPlayState.totalScore = GetPlayProfile().GetPlayerLocalScore();
  }
  // Ten levels share a location: level 37 has location 3 and is titled 4-8, as both numbers are
  // shown counting from 1.
  const int location = level / 10;
  mBackground = BoardBackground(location);
  mTitle = TString::Format("%s %d-%d: %s", GetText("level").CStr(), location + 1, level % 10 + 1,
                           GetText(TString::Format("location%02d", location)).CStr());
}

void PlayField::FinishConstruction() {
  if (gFieldGeometry.areaWidth != 800) mHint.mEnabled = false;
  if (IsChallenge()) OfferHint(kHintChallengeStart, TVec2());
  else OfferHint(kHintStart, TVec2(0.5f, 0.8f), TVec2(0.5f, 0.9375f));
  if (mLives == 0 && gGameMode == 0 && !gCorvexEdition) OfferHint(kHintLastLife, TVec2());
  if (!mBlackHoles.empty())
    OfferHint(kHintBlackHole, mBlackHoles[0].mCentre + TVec2(0.2f, 0), mBlackHoles[0].mCentre);
  if (!mTeleports.empty())
    OfferHint(kHintTeleport, mTeleports[0].mCentre + TVec2(0.2f, 0), mTeleports[0].mCentre);
}

void PlayField::CopyForSimulation(const PlayField& real) {
  *this = real;
  // The flag and the null sink must follow the assignment, which would overwrite them with the
  // real field's values.
  mSimulation = true;
  mSounds = nullptr;
  mEffects.clear();
  mTeleportFlashes.clear();
  mAimPath.clear();
}

bool PlayField::LoadLevel(int level) {
  const auto image = ReadLevelFile(LevelFileName(level));
  return LoadLevelImage(*image);
}

// Appends to the lists without emptying them, so it expects a field that holds no objects yet.
bool PlayField::LoadLevelImage(const LevelImage& image) {
  const LevelHeader& h = image.header;
  if (h.ballCount <= 0 || h.ballCount > kLevelMaxRecords) return false;
  mLevelKind = static_cast<uint32_t>(h.kind);
  const int level = mLevel;

  auto ballUsable = [level](const LevelBallRecord& r, int i) {
    if (OnBoard(r.x) && OnBoard(r.y) && SizeIn(r.radius, kLevelMinBallRadius, kLevelMaxBallRadius, true))
      return true;
    LogMessage("Level %d: ball %d has a bad position or radius, left out", level, i);
    return false;
  };

  if (IsChallenge()) {
    mBonusFlags[kBonusAim] = true;
    const int opponentTexture = std::min(mLevel / 10 + 2, kOwnMarbleTextures - 1);
    for (int i = 0; i < h.ballCount; ++i) {
      const LevelBallRecord& r = image.balls[i];
      if (r.side == 0 && ballUsable(r, i))
        AddBall(Ball(TVec2(r.x, r.y), r.radius, kBallStill, false, opponentTexture, true, mNextId++));
    }
    // Opponent balls are added first, so they start out at the indices below mOpponentBalls and
    // the player's follow.
    mOpponentBalls = static_cast<int>(mBalls.size());
    int playerTexture = GetPlayProfile().GetOwnMarble();
    // Keeps the sides apart by texture: on level 37 the opponent has 3 + 2 = 5, and a player whose
    // own marble is 5 gets 4.
    if (playerTexture == opponentTexture) playerTexture -= 1;
    playerTexture = std::clamp(playerTexture, 0, kOwnMarbleTextures - 1);
    for (int i = 0; i < h.ballCount; ++i) {
      const LevelBallRecord& r = image.balls[i];
      if (r.side == 1 && ballUsable(r, i))
        AddBall(Ball(TVec2(r.x, r.y), r.radius, kBallStill, true, playerTexture, true, mNextId++));
    }
    mPlayerMarbles = static_cast<int>(mBalls.size()) - mOpponentBalls;
  } else {
    for (int i = 0; i < h.ballCount; ++i) {
      const LevelBallRecord& r = image.balls[i];
      if (!ballUsable(r, i)) continue;
      const int colour = ClampIndex(r.colour, kBallTextures, "ball colour", level);
      const int motion = ClampIndex(r.motion, 7, "ball motion", level);
      AddBall(Ball(TVec2(r.x, r.y), r.radius, motion, false, colour, false, mNextId++));
    }
    mOpponentBalls = static_cast<int>(mBalls.size());
    CreateMarbleSlots();
    mPlayerMarbles = 8;
  }

  const int count = static_cast<int>(mBalls.size());
  // A normal level's marbles are its last eight balls, so count - 5 is the fourth of them. With 10
  // level balls count is 18 and index 13 is selected, in slot 3 at x 0.4375.
  mLauncher.Select(count >= 5 ? count - 5 : -1);

  for (int i = 0; i < h.wallCount; ++i) {
    const LevelWallRecord& r = image.walls[i];
    if (r.pointCount < 3 || r.pointCount > kLevelMaxWallPoints) {
      LogMessage("Level %d: wall %d has %d points, left out", level, i, static_cast<int>(r.pointCount));
      continue;
    }
    // The turning centre gets the wider range of -1 to 2, while the points must lie on the board;
    // a NaN fails both tests.
    bool sane = Sane(r.centreX) && Sane(r.centreY);
    for (int p = 0; p < r.pointCount; ++p) sane = sane && OnBoard(r.points[p][0]) && OnBoard(r.points[p][1]);
    if (!sane) {
      LogMessage("Level %d: wall %d has a bad point, left out", level, i);
      continue;
    }
    Wall wall(ClampIndex(r.style, kWallStyles, "wall style", level),
              ClampIndex(r.motion, 7, "wall motion", level));
    wall.mCentre = TVec2(r.centreX, r.centreY);
    for (int p = 0; p < r.pointCount; ++p) wall.AddPoint(TVec2(r.points[p][0], r.points[p][1]));
    mWalls.push_back(std::move(wall));
  }
  for (int i = 0; i < h.holeCount; ++i) {
    const LevelHoleRecord& r = image.holes[i];
    if (!OnBoard(r.x) || !OnBoard(r.y) || !SizeIn(r.radius, 0, kLevelMaxHoleRadius, false)) {
      LogMessage("Level %d: black hole %d is bad, left out", level, i);
      continue;
    }
    mBlackHoles.emplace_back(TVec2(r.x, r.y), r.radius, r.spin);
  }
  for (int i = 0; i < h.teleportCount; ++i) {
    const LevelTeleportRecord& r = image.teleports[i];
    if (!OnBoard(r.x) || !OnBoard(r.y) || !SizeIn(r.size, 0, kLevelMaxTeleportSize, false)) {
      LogMessage("Level %d: teleport %d is bad, left out", level, i);
      continue;
    }
    mTeleports.emplace_back(TVec2(r.x, r.y), r.size);
  }
  // Leaving out a bad teleport above can make the number odd even when the image held pairs.
  if (mTeleports.size() % 2 != 0) LogMessage("Level %d: the last teleport has no partner", level);
  return true;
}

Ball* PlayField::GetBall(int index) {
  return index >= 0 && index < static_cast<int>(mBalls.size()) ? &mBalls[index] : nullptr;
}

const Ball* PlayField::GetBall(int index) const {
  return index >= 0 && index < static_cast<int>(mBalls.size()) ? &mBalls[index] : nullptr;
}

// An index shifts when an earlier ball is removed, the id does not; -1 means no ball has it.
int PlayField::FindBall(uint32_t id) const {
  for (size_t i = 0; i < mBalls.size(); ++i)
    if (mBalls[i].mId == id) return static_cast<int>(i);
  return -1;
}

void PlayField::CountBalls() {
  mPlayerMarbles = mOpponentBalls = 0;
  for (const Ball& b : mBalls) (b.mOwner ? mPlayerMarbles : mOpponentBalls)++;
}

// More than a query: in a challenge level it also parks all balls once the last one rests. An
// empty list counts as resting.
bool PlayField::AllResting() {
  for (const Ball& b : mBalls)
    if (!b.mResting) return false;
  if (IsChallenge())
    for (Ball& b : mBalls) b.mParked = true;
  return true;
}

void PlayField::AddPlayerMarble(const TVec2& at) {
  const int texture = std::clamp(GetPlayProfile().GetOwnMarble(), 0, kOwnMarbleTextures - 1);
  AddBall(Ball(at, 0.03f, kBallStill, true, texture, true, mNextId++));
}

// Places eight slots from x 0.0625 to 0.9375, 0.125 apart, none free because each gets a marble at
// once. back() is the marble just added.
void PlayField::CreateMarbleSlots() {
  for (int i = 0; i < 8; ++i) mSlots.push_back(MarbleSlot{TVec2(0.0625f + 0.125f * i, 0.9375f), false});
  for (int i = 0; i < 8; ++i) {
    AddPlayerMarble(mSlots[i].position);
    mBalls.back().mSlot = i;
  }
}

// The starting distance is larger than any on the board, so any free slot there beats none. On a
// tie the lower slot stays; -1 means all are taken.
int PlayField::NearestFreeSlot(const TVec2& position) const {
  int best = -1;
  float bestDistance = 20;
  for (size_t i = 0; i < mSlots.size(); ++i) {
    if (!mSlots[i].free) continue;
    const float d = (mSlots[i].position - position).Length();
    if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
  }
  return best;
}

void PlayField::ReturnMarblesToSlots() {
  if (IsChallenge()) return;
  for (Ball& b : mBalls) {
    // A marble that found no free slot still has -1 and so is tried again on the next step.
    if (!b.mOwner || !b.mResting || b.mHoleCounter != 0 || b.mSlot >= 0) continue;
    b.mSlot = NearestFreeSlot(b.mPosition);
    if (b.mSlot >= 0) {
      // Taken at once, so a second marble in this loop can't choose the same slot.
      mSlots[b.mSlot].free = false;
      b.mParking = true;
    }
  }
}

void PlayField::Update() {
  if (!mSimulation) {
    // Counts first, since the results test below reads both numbers. It also waits until the
    // floating texts have ended.
    CountBalls();
    UpdateTurn();
    if (mAllResting && mOpponentBalls == 0 && mPlayerMarbles > 0 && mFloatingTexts.empty())
      ComputeLevelResults();
    ShowLastMarbleText();
    mBackground.Update();
  }
  for (BlackHole& hole : mBlackHoles) {
    hole.Update();
    EmitBlackHoleParticles(hole);
  }
  UpdateBlackHoleCapture();
  for (Teleport& t : mTeleports) t.Update();
  UpdateTeleports();
  // Walls move before balls are tested against them, so contacts use the walls' new places.
  for (Wall& w : mWalls) w.Update();
  CollideBallsWithWalls();
  if (!mSimulation) mLauncher.Update(*this);
  BuildBorderWall();
  EmitBorderSparks();
  for (Ball& b : mBalls) b.Update(mSlots);
  EmitFireParticles();
  if (!IsChallenge() && !mSimulation) UpdateBonusSpawning();
  RemoveOffBoardBalls();
  CrushBallsInWalls();
  CollideBallPairs();

  // Dropped before the rest advance, so a flash that finishes in this step stays in the list until
  // the next.
  std::erase_if(mTeleportFlashes, [](const TeleportFlash& f) { return f.mFinished; });
  for (TeleportFlash& f : mTeleportFlashes) f.Update();
  for (size_t i = 0; i < mBonusItems.size(); ++i) mBonusItems[i].Update(static_cast<int>(i), *this);
  UpdateBonusItems();
  // The game stops updating a finished level: no item may stay in mid-flight.
  if (mLevelComplete) LandBonusItems();
  std::erase_if(mFloatingTexts, [](const FloatingText& t) { return t.mFinished; });
  for (FloatingText& t : mFloatingTexts) t.Update();
  std::erase_if(mEffects, [](const EffectSprite& e) { return e.mFinished; });
  for (EffectSprite& e : mEffects) e.Update();

  ReturnMarblesToSlots();
  // Moves by 0.01 a step between 1 and 0.2, so a full fade takes 80 steps.
  if (mBonusFlags[kBonusNoWalls]) mWallAlpha = std::max(0.2f, mWallAlpha - 0.01f);
  else mWallAlpha = std::min(1.0f, mWallAlpha + 0.01f);
  UpdateFlashBonus();
  // While set, the aim line's calculation yields no sounds, texts, hints or effects. It must be
  // cleared right after, or later real events would be muted too.
  mPredicting = true;
  if (!mSimulation) UpdateAimLine(gPlayState.pointerX, gPlayState.pointerY);
  mPredicting = false;
  if (!mSimulation) mHint.Update();  // the copy's bubble would steer the real pointer
}

void PlayField::SpawnParticles(int count, const TVec2& at, float speed, float largest, float smallest,
                               int shortest, int longest, int kind) {
  // Leaves before any random number is drawn, so simulations and predictions use none here.
  if (!EffectsOn()) return;
  for (int i = 0; i < count; ++i) {
    const float a = static_cast<float>(PlayRand() % 360) * 3.14159265f / 180;
    const TVec2 velocity(std::cos(a) * speed, std::sin(a) * speed);
    const float size = smallest + static_cast<float>(PlayRand() % 100) * (largest - smallest) / 100;
    // Multiplied before dividing, as the integer division would otherwise give 0: from 20 to 50
    // with a draw of 50 the life is 20 + 1500 / 100 = 35. The draw ends at 99, so the longest life
    // itself is not reached.
    const int life = shortest + (longest - shortest) * (PlayRand() % 100) / 100;
    const float spin = PlayRand() % 2 == 0 ? 0.05f : -0.05f;
    mEffects.emplace_back(at, velocity, spin, life, size, kind);
  }
}

void PlayField::AddEffect(const EffectSprite& effect) {
  if (EffectsOn()) mEffects.push_back(effect);
}

void PlayField::AddFloatingText(const TVec2& at, const TString& text) {
  if (!mSimulation && !mPredicting) mFloatingTexts.emplace_back(at, text);
}

void PlayField::PlaySound(int effect) {
  if (mSounds && !mSimulation && !mPredicting) mSounds->PlaySound(effect);
}

void PlayField::OfferHint(int id, const TVec2& place, const TVec2& start) {
  if (!mSimulation && !mPredicting) mHint.Show(id, place, start);
}
