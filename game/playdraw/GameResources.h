// The game-wide tables of pictures, fonts, sounds and music, filled once at the
// start by the loading task (at most one item per frame, so the load screen can
// show its progress) and read by index everywhere after.
//
// Every entry may stay empty when its file is missing or damaged: the loading
// task logs it once, and the drawing and playing code treats an empty entry as
// nothing to draw or play. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/TString.h"
#include "engine/core/TTask.h"
#include "engine/texture/TTextureLoad.h"
#include "game/play/GameState.h"

class TSound;
class TTexture;
class TTextLayout;
using TTextureRef = std::shared_ptr<TTexture>;

inline constexpr int kGlobalTextureCount = 77;
inline constexpr int kBallTextureCount = 8;
inline constexpr int kOwnMarbleTextureCount = 12;
inline constexpr int kWallTextureCount = 10;
inline constexpr int kBonusTextureCount = 7;
inline constexpr int kBorderTextureCount = 24;
inline constexpr int kFireTextureCount = 20;
inline constexpr int kSoundEffectCount = 18;
inline constexpr int kLoadSteps = 106;
// At most this many instances of one effect play at once.
inline constexpr int kMaxSoundInstances = 6;

// Global textures the play draws, by index.
enum GlobalTexture : int {
  kTexBlick = 27,
  kTexBorderCenter = 28,
  kTexHole = 29,
  kTexBorderLeft = 30,
  kTexBorderSmall = 31,
  kTexTeleport = 32,
  kTexDarkWhirl = 33,
  kTexBallSpark = 34,
  kTexWhiteLight = 35,
  kTexCanvas = 36,
  kTexPowerBarFull = 37,
  kTexLaser = 40,
  kTexRedSpark = 41,
  kTexPowerBarFullHover = 42,
  kTexPowerBarHover = 43,
  kTexTeleportation = 44,
  kTexTeleportHole = 45,
  kTexSand = 46,
  kTexBonusGlow = 47,
  kTexBonusSpark = 48,
  kTexYellowSpark = 49,
  kTexFireCore = 50,
  kTexFireSpark = 51,
  kTexLaserLine = 52,
  kTexLaserPoint = 53,
  kTexLaserFade = 54,
  kTexFlash = 55,
  kTexEnemyCanvas = 56,
  kTexEnemyLaser = 57,
  kTexThinkingBar = 58,
  kTexThinkingBarFull = 59,
  kTexRay = 60,
  kTexSlot = 64,
  kTexHintLight = 68,
  kTexPapyrus = 74,
};

// Game fonts: 0 centred, 1 right-aligned, 2 left-aligned.
enum GameFont : int { kFontCentred = 0, kFontRight = 1, kFontLeft = 2, kGameFontCount = 3 };

extern const char* const gGlobalTextureNames[kGlobalTextureCount];
extern const char* const gSoundEffectNames[kSoundEffectCount];
extern const char* const gMusicName;
inline constexpr char kGameFontFile[] = "fonts/garava_small_caps.mvec";
// Pixel size of the game fonts at scale 1.
inline constexpr int kGameFontSize = 24;

struct GameResources {
  std::array<TTextureRef, kGlobalTextureCount> globalTextures;
  std::array<TTextureRef, kBallTextureCount> ballTextures;
  std::array<TTextureRef, kOwnMarbleTextureCount> ownMarbleTextures;
  std::array<TTextureRef, kWallTextureCount> wallTextures;
  std::array<TTextureRef, kBonusTextureCount> bonusTextures;
  std::array<TTextureRef, kBorderTextureCount> borderTextures;
  std::array<TTextureRef, kFireTextureCount> fireTextures;
  // Remaining playing time (seconds) of each started instance, per effect.
  std::array<std::vector<float>, kSoundEffectCount> soundPlayLists;
  std::array<std::unique_ptr<TTextLayout>, kGameFontCount> fonts;
  float loadProgress = 0;
  // The sound and music slots; the application window will hold them once it
  // exists, the game reaches them here.
  std::array<std::shared_ptr<TSound>, kSoundEffectCount> sounds;
  std::array<std::shared_ptr<TSound>, 1> music;

  GameResources();
  ~GameResources();
};
extern GameResources gRes;

// Empties every table (textures, fonts, sounds, play lists, progress). Called at
// exit before the display goes, and by tools and tests between runs.
void ReleaseGameResources();
void ReleaseGameFonts();

// Null for an index out of range or an empty entry.
const TTextureRef& GlobalTexture(int index);

// Loads one item per Run, in a fixed order of 106 steps; false after the last.
//
// With a pixel budget, a step's textures are made a slice at a time, at most
// that many pixels of decoding a run, and the step completes in the run that
// finishes its last texture; the runs before it leave the step and the
// progress as they are. Without one (0, the default) every run loads its
// item whole.
class TGlobalResLoadingTask : public TTask {
 public:
  TGlobalResLoadingTask();
  ~TGlobalResLoadingTask() override;
  bool Run() override;
  void SetPixelBudget(int pixels) { mPixelBudget = pixels; }

  int mStep = 0;

 private:
  // Makes the current step's textures within one run's budget; true once
  // every one of them is made.
  bool PrepareStep();
  void LoadStep(int step);

  int mPixelBudget = 0;
  int mPreparedStep = -1;
  std::vector<TTextureLoad> mLoads;  // the current step's textures, in its order
};

// The textures a loading step loads, in its order: names for TTexture::Get
// with flags 0. Empty for the fonts, the sounds and the steps that load nothing.
std::vector<TString> TextureNamesOfStep(int step);

// Fills music slot 0 (streamed, music volume group).
void LoadMusic();

// Plays a sound effect unless six instances of it still play; false when it
// was refused or there is nothing to play.
bool PlayGameSound(int index);
// Once per frame: every playing instance ages by a hundredth of a second.
void AgeSoundInstances();

// The field's way to the sound effects.
class GameSoundSink : public SoundSink {
 public:
  void PlaySound(int effect) override { PlayGameSound(effect); }
};
