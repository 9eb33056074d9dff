// The play field: one level on the board. It owns the balls (the player's
// marbles among them), walls, black holes, teleports, marble slots, bonus items,
// effects and texts, the launcher, the turn and score counters and the hint
// bubble, and advances them one fixed step (a hundredth of a second) per Update.
//
// The rules never draw and reach sound only through the field's sound sink, so
// the whole play runs headless. A copy made with CopyForSimulation is the
// computer opponent's sandbox: it plays no sound, offers no hint, makes no
// effects, runs no turns, launcher or bonus spawning, and shares nothing
// mutable with the field it was copied from.
//
// Balls are referred to by their index in mBalls, or by their id (stable for
// the ball's life); never keep a pointer or reference into mBalls across a call
// that may add or remove a ball. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/TString.h"
#include "engine/core/TVec.h"
#include "game/play/Ball.h"
#include "game/play/BoardObjects.h"
#include "game/play/Bonuses.h"
#include "game/play/Effects.h"
#include "game/play/GameState.h"
#include "game/play/HintBubble.h"
#include "game/play/Launcher.h"

class SoundSink;
struct LevelImage;

struct AimPathPoint {
  TVec2 position;
  bool visible = true;
};

class PlayField {
 public:
  // Builds the field for a level (0 to 99), reading "levels/%03d.aml".
  explicit PlayField(int level);
  // Builds the field from an image already in memory (tools and tests).
  PlayField(int level, const LevelImage& image);

  PlayField(const PlayField&) = default;
  PlayField& operator=(const PlayField&) = default;

  // Makes this field a simulation copy of `real`.
  void CopyForSimulation(const PlayField& real);

  bool LoadLevel(int level);
  // False when the image holds no ball. Bad records are skipped or clamped, one
  // log line each.
  bool LoadLevelImage(const LevelImage& image);

  void Update();

  // Input from the game screen, in screen pixels.
  void OnMouseDown(int x, int y);
  void OnMouseUp(int x, int y);
  void OnMouseMove(int x, int y);
  void OnKeyChar(int ch);

  // Fires ball `index` with a velocity as a shot of the player (tools, tests and
  // the mouse path share the bookkeeping). False when the ball may not be shot now.
  bool FireShot(int index, const TVec2& velocity);

  bool IsOutOfMarbles() const;
  void CountBalls();
  bool AllResting();
  bool IsChallenge() const { return mLevelKind == 1; }
  bool BonusOn(int kind) const { return mBonusFlags[kind]; }
  void SetBonus(int kind, bool on) { mBonusFlags[kind] = on; }
  void ResetBonusFlags() { mBonusFlags.fill(false); }

  // Null for an index out of range.
  Ball* GetBall(int index);
  const Ball* GetBall(int index) const;
  int FindBall(uint32_t id) const;

  // Slots and marbles.
  void AddPlayerMarble(const TVec2& at);
  void CreateMarbleSlots();
  int NearestFreeSlot(const TVec2& position) const;
  void ReturnMarblesToSlots();

  // Collisions and board objects.
  bool CollideBalls(Ball& a, Ball& b, int ia, int ib);
  void CollideBallPairs();
  bool CollideBallWithPoint(Ball& ball, const TVec2& point);
  static void ClosestWallPoint(const TVec2& p, float r, const TVec2& s, const TVec2& e, float* bestDistance,
                               TVec2* bestPoint);
  bool CollideBallWithWalls(Ball& ball);
  void CollideBallsWithWalls();
  void CrushBallsInWalls();
  void RemoveOffBoardBalls();
  bool ApplyBlackHole(Ball& ball);
  void UpdateBlackHoleCapture();
  void EmitBlackHoleParticles(const BlackHole& hole);
  bool TeleportBall(Ball& ball);
  void UpdateTeleports();
  void ScoreKnockOut(int index);

  // Scoring, turns, results.
  void UpdateTurn();
  void ComputeLevelResults();
  void ShowLastMarbleText();

  // Bonuses.
  void SpawnBonusItem(const TVec2& position);
  void UpdateBonusSpawning();
  void UpdateBonusItems();
  // Once the level is over the game stops updating the field: every item on
  // its way lands at once (an extra life is given and goes, an extra marble
  // just goes), so none is left half-way into the bonus panel.
  void LandBonusItems();
  void BuildBorderWall();
  void CollideBallWithBorder(Ball& ball);
  void EmitBorderSparks();
  void EmitFireParticles();
  void UpdateFlashBonus();
  void UpdateAimLine(int px, int py);

  // Effects (none in a simulation or a prediction).
  void SpawnParticles(int count, const TVec2& at, float speed, float largest, float smallest, int shortest,
                      int longest, int kind);
  void AddEffect(const EffectSprite& effect);
  void AddFloatingText(const TVec2& at, const TString& text);
  void PlaySound(int effect);
  // Asks the bubble for a hint; never from a simulation or a prediction.
  void OfferHint(int id, const TVec2& place, const TVec2& start = kNoHintStart);

  void EmitPowerBarSparks();

  // Drawing, defined by the field drawing (game/playdraw); headless code never
  // calls it. One frame of the board in screen pixels, inside the renderer's 2D mode.
  void Draw();
  void DrawBallHighlights(int index) const;
  void DrawLives() const;
  void DrawScore() const;
  void DrawHudTexts() const;
  void DrawAimLine() const;
  void DrawLightning() const;
  void DrawLightningBolt(const TVec2& from, const TVec2& to) const;
  void DrawBorderWall() const;

  std::vector<Ball> mBalls;
  std::vector<Wall> mWalls;
  std::vector<BlackHole> mBlackHoles;
  std::vector<Teleport> mTeleports;
  std::vector<EffectSprite> mEffects;
  std::vector<MarbleSlot> mSlots;
  std::vector<TeleportFlash> mTeleportFlashes;
  std::vector<BonusItem> mBonusItems;
  std::vector<FloatingText> mFloatingTexts;
  Launcher mLauncher;
  int mBonusBalls = 0;
  float mBorderProgress = 0;
  float mBorderPhase = 0;
  std::vector<TVec2> mBorderPoints;
  std::vector<AimPathPoint> mAimPath;
  std::vector<TVec2> mLightningTargets;
  bool mPredicting = false;
  float mWallAlpha = 1;
  int mLives = 0;
  float mFlashPhase = 0;
  int mPlayerMarbles = 0;
  int mOpponentBalls = 0;
  uint32_t mLevelKind = 0;
  bool mPlayerTurn = true;
  bool mShotInProgress = false;
  bool mAllResting = true;
  bool mOpponentTurnPending = false;
  int mOwnMarblesLost = 0;
  int mCombo = 0;
  int mShots = 0;
  int mSuccessfulShots = 0;
  int mLevelScore = 0;
  int mMaxCombo = 0;
  bool mLevelComplete = false;
  TString mTitle;
  bool mSimulation = false;
  TString mTyped;
  HintBubble mHint;
  BoardBackground mBackground;

  // Beyond the board's own state.
  int mLevel = 0;
  std::array<bool, kBonusKinds> mBonusFlags{};
  SoundSink* mSounds = nullptr;  // not owned; null is silence
  uint32_t mNextId = 0;
  int mTurnWait = 0;  // steps spent waiting for the last move to settle

 private:
  void Construct(int level);
  void FinishConstruction();
  void AddBall(const Ball& ball) { mBalls.push_back(ball); }
  bool EffectsOn() const { return !mSimulation && !mPredicting; }
  void TakeBackLastShot();
  void CountShot();
};

// Longest a challenge turn waits for balls that rest but still move (pushed by
// a wall) before the turn passes anyway.
inline constexpr int kTurnWaitLimit = 500;
