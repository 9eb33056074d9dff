// What the marble play shares with the rest of the game: the board geometry,
// the game-wide play state (total score, level results, pointer), the game's
// mode switches, and the two narrow doors to the outside that the rules use,
// the player's profile and the sound of the game. Main thread only.
#pragma once

#include "engine/core/TVec.h"

// Screen pixels of the board: a board point (u, v) lies at
// (originX + u * fieldWidth, originY + v * fieldHeight). The area is where the
// board picture is drawn.
struct FieldGeometry {
  int originX = 126, originY = 40, fieldWidth = 547, fieldHeight = 547;
  int areaX = 0, areaY = 0, areaWidth = 800, areaHeight = 600;
};
extern FieldGeometry gFieldGeometry;

// Mode 0: the full game screen; 1: the small arcade preview; others change nothing.
void SetFieldGeometry(int mode);
TVec2 ScreenToBoard(float px, float py);
TVec2 BoardToScreen(const TVec2& board);

// Bonus kinds, which are also the indexes of the active bonus flags.
enum BonusKind : int {
  kBonusBorder = 0,
  kBonusFire = 1,
  kBonusAim = 2,
  kBonusExtraMarble = 3,
  kBonusNoWalls = 4,
  kBonusExtraLife = 5,
  kBonusFlash = 6,
  kBonusKinds = 7,
};

// Sound effects by the index the game plays them by.
enum GameSound : int {
  kSoundBonusBorn = 6,
  kSoundContact = 7,
  kSoundDeath = 8,
  kSoundFireBallContact = 9,
  kSoundFlash = 10,
  kSoundGetBonus = 12,
  kSoundPowerMax = 13,
  kSoundShock = 14,
  kSoundTeleport = 15,
  kSoundWallContact = 17,
};

// Pointer sprites, by global texture index.
inline constexpr int kPointerArrow = 38;
inline constexpr int kPointerCircle = 39;
// A sprite the play does not name (set through SetPointerSprite).
inline constexpr int kPointerOther = -1;

struct LevelResults {
  int maxCombo = 0;
  int accuracy = 0;  // percent
  int marblesKept = 0;
  int levelScore = 0;
  int extraBonus = 0;
};

// One instance, beside the field: the front end reads the results and the score.
struct GamePlayState {
  int totalScore = 0;
  LevelResults results;
  int pointerX = 0, pointerY = 0;  // screen pixels, kept by the application window
  int pointerSprite = kPointerArrow;
};
extern GamePlayState gPlayState;

// 0 adventure, 1 arcade single level, 2 arcade challenge.
extern int gGameMode;
extern bool gCorvexEdition;
extern bool gCheatsEnabled;

// The current player's profile as far as the play needs it. The default keeps
// everything in memory (3 lives, score 0, marble 0, hints on, none seen); the
// front end installs the real profile.
class PlayProfile {
 public:
  virtual ~PlayProfile() = default;
  virtual int GetLives() = 0;
  virtual void SetLives(int lives) = 0;
  virtual int GetPlayerLocalScore() = 0;
  virtual int GetOwnMarble() = 0;
  virtual bool GetShowHint() = 0;
  virtual bool IsHintShown(int id) = 0;
  virtual void SetHintShown(int id) = 0;
};

class MemoryPlayProfile : public PlayProfile {
 public:
  int GetLives() override { return mLives; }
  void SetLives(int lives) override { mLives = lives; }
  int GetPlayerLocalScore() override { return mScore; }
  int GetOwnMarble() override { return mOwnMarble; }
  bool GetShowHint() override { return mShowHint; }
  bool IsHintShown(int id) override { return id >= 0 && id < 64 && (mSeen >> id & 1); }
  void SetHintShown(int id) override {
    if (id >= 0 && id < 64) mSeen |= 1ULL << id;
  }

  int mLives = 3;
  int mScore = 0;
  int mOwnMarble = 0;
  bool mShowHint = true;
  unsigned long long mSeen = 0;
};

// Never null: the built-in memory profile when none is installed. The profile
// stays owned by whoever installs it; pass null to go back to the built-in one.
PlayProfile& GetPlayProfile();
void SetPlayProfile(PlayProfile* profile);

// Where the rules send their sounds. A field holds a sink pointer; a null sink
// is silence, which is what the opponent's simulation copy and the aim-line
// prediction use.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  virtual void PlaySound(int effect) = 0;
};

// The sink new fields take (null until the game installs one). Not owned.
void SetGameSoundSink(SoundSink* sink);
SoundSink* GetGameSoundSink();
