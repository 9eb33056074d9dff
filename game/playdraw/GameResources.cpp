/*
 * Fills the tables in gRes step by step and keeps count of the sound effects being played. Each
 * Run of the loading task has PrepareStep decode the textures of the current step, then LoadStep
 * store them or create a font or sound, and only then moves on. Steps 0 to 76 are the global
 * textures, 77 and 78 the fonts, 79 to 84 the texture families and 88 to 105 the sounds. Music is
 * loaded apart from these steps by LoadMusic. PlayGameSound and AgeSoundInstances share the play
 * lists: one adds a remaining time, the other runs it down.
 */
#include "game/playdraw/GameResources.h"

#include <algorithm>
#include <limits>
#include <span>

#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "engine/sound/TSound.h"
#include "engine/texture/TTexture.h"
#include "game/play/Launcher.h"
#include "ui/text/TTextLayout.h"

// The position in this list is at once the loading step, the slot in gRes.globalTextures and the
// value in the GlobalTexture enum: "gamescreen/blick" is 27 in all three. A name inserted in the
// middle would shift every later one.
const char* const gGlobalTextureNames[kGlobalTextureCount] = {
    "translation/trans",
    "dialog/top_left",
    "dialog/top",
    "dialog/top_right",
    "dialog/center_left",
    "dialog/center",
    "dialog/center_right",
    "dialog/bottom_left",
    "dialog/bottom",
    "dialog/bottom_right",
    "menuscreen/button",
    "menuscreen/change_button",
    "dialog/button",
    "profiledialog/selected_item",
    "dialog/slider_empty",
    "dialog/slider_full",
    "dialog/slider_thumb",
    "dialog/edit",
    "dialog/checkbox",
    "dialog/arrow_btn_left",
    "dialog/arrow_btn_right",
    "profiledialog/border_top",
    "profiledialog/border_bottom",
    "profiledialog/border_left",
    "profiledialog/border_right",
    "menuscreen/bird",
    "gamescreen/game_btn",
    "gamescreen/blick",
    "gamescreen/border_center",
    "gamescreen/hole",
    "gamescreen/border_left",
    "gamescreen/border_small",
    "gamescreen/teleport",
    "gamescreen/darkwhirl",
    "gamescreen/ball_spark",
    "gamescreen/white_light",
    "gamescreen/canvas",
    "gamescreen/powerbar_full",
    "cursor/arrow",
    "cursor/circle",
    "gamescreen/laser",
    "gamescreen/red_spark",
    "gamescreen/powerbar_full_hover",
    "gamescreen/powerbar_hover",
    "gamescreen/teleportation",
    "gamescreen/teleport_hole",
    "gamescreen/sand",
    "gamescreen/bonus_glow",
    "gamescreen/bonus_spark",
    "gamescreen/yellow_spark",
    "gamescreen/fire_core",
    "gamescreen/fire_spark",
    "gamescreen/laser_line",
    "gamescreen/laser_point",
    "gamescreen/laser_fade",
    "gamescreen/flash",
    "gamescreen/enemy_canvas",
    "gamescreen/enemy_laser",
    "gamescreen/thinkingbar",
    "gamescreen/thinkingbar_full",
    "gamescreen/light_effect/ray",
    "arcadescreen/black_rect",
    "arcadescreen/nextlev_btn",
    "arcadescreen/prevlev_btn",
    "gamescreen/slot",
    "howtoplayscreen/powerbar",
    "howtoplayscreen/powerbar_full",
    "howtoplayscreen/bonus_plate",
    "gamescreen/hint_light",
    "translation/white_rect",
    "highscorescreen/up",
    "highscorescreen/down",
    "highscorescreen/left",
    "highscorescreen/right",
    "gamescreen/papyrus",
    "highscorescreen/mode_left",
    "highscorescreen/mode_right",
};

// The position is the effect number given to PlayGameSound, and adding 88 gives its loading step:
// "click" is effect 2, loaded by step 90.
const char* const gSoundEffectNames[kSoundEffectCount] = {
    "transition-open", "transition-close", "click",        "hover",     "scroll-open",
    "scroll-close",    "bonus_born",       "contact",      "death",     "fire_ball_contact",
    "flash",           "game-over",        "get_bonus",    "power_max", "shock",
    "teleport",        "victory",          "wall_contact",
};

const char* const gMusicName = "audio/music/game01.ogg";

GameResources gRes;

// Constructor and destructor are defined here because the header only declares TTextLayout, and
// the unique_ptr fonts need the complete type to be destroyed.
GameResources::GameResources() = default;
GameResources::~GameResources() = default;

namespace {

// The 18 effects take steps 88 to 105, which ends exactly at kLoadSteps; a new effect needs both
// counts raised.
constexpr int kFirstSoundStep = 88;
// The playing time one update takes off every instance and the music (seconds).
constexpr float kUpdateSeconds = 0.01f;

// A family of textures named by a pattern, loaded whole by one step; `what`
// names it in the log.
struct TextureFamily {
  int step;
  // A view of one of the arrays in gRes: storing through it fills the real table, and its size
  // decides how many names the family has.
  std::span<TTextureRef> table;
  // Takes the slot number as its one argument: slot 3 gives "gamescreen/wall03" for the walls and
  // "bonus/3/b_00000" for the bonuses.
  const char* pattern;
  const char* what;
};

const TextureFamily* FamilyOfStep(int step) {
  // Built once, on the first call. The spans stay valid after a release too, because the arrays in
  // gRes are emptied in place and never move.
  static const TextureFamily kFamilies[] = {
      {79, gRes.ownMarbleTextures, "gamescreen/own_marble_%02d", "Marble"},
      {80, gRes.wallTextures, "gamescreen/wall%02d", "Wall"},
      {81, gRes.bonusTextures, "bonus/%d/b_00000", "Bonus"},
      {82, gRes.ballTextures, "gamescreen/ball_%02d", "Ball"},
      {83, gRes.borderTextures, "gamescreen/bonus_border/%02d", "Border"},
      {84, gRes.fireTextures, "gamescreen/fire/%02d", "Fire"},
  };
  for (const TextureFamily& family : kFamilies)
    if (family.step == step) return &family;
  return nullptr;
}

// Relies on the loads being in the order of TextureNamesOfStep, so that load i belongs in slot i.
// A failed texture leaves its own slot null and the rest of the family still loads.
void TakeFamily(const TextureFamily& family, const std::vector<TTextureLoad>& loads) {
  for (size_t i = 0; i < family.table.size() && i < loads.size(); ++i) {
    family.table[i] = loads[i].GetTexture();
    if (!family.table[i]) LogMessage("%s texture not found: %s", family.what, loads[i].GetName().CStr());
  }
}

void LoadFont(int font, int flags) {
  const TColor white(1, 1, 1, 1);
  // The empty text and the 100 x 100 size are only a start, as DrawText sets both before each use.
  // The slot owns the layout and frees any earlier one.
  gRes.fonts[font].reset(CreateTextLayout(TString(), 100, 100, flags, kGameFontFile, kGameFontSize, &white));
  // The font table falls back to the built-in face; the game's own is missing.
  if (!gRes.fonts[font] || !FileExists(kGameFontFile)) LogMessage("Some font not found");
}

}  // namespace

void ReleaseGameFonts() {
  for (auto& font : gRes.fonts) font.reset();
}

// Drops the references held by the tables; a texture or sound still shared elsewhere lives on. A
// finished loading task does not refill them, since its step stays at the end.
void ReleaseGameResources() {
  gRes.globalTextures.fill(nullptr);
  gRes.ballTextures.fill(nullptr);
  gRes.ownMarbleTextures.fill(nullptr);
  gRes.wallTextures.fill(nullptr);
  gRes.bonusTextures.fill(nullptr);
  gRes.borderTextures.fill(nullptr);
  gRes.fireTextures.fill(nullptr);
  // The play lists go together with the sounds, or old entries would still count towards the limit
  // of six after a reload.
  for (auto& list : gRes.soundPlayLists) list.clear();
  ReleaseGameFonts();
  gRes.sounds.fill(nullptr);
  gRes.music.fill(nullptr);
  gRes.loadProgress = 0;
}

const TTextureRef& GlobalTexture(int index) {
  // Static, so that the reference returned for a bad index stays valid after the call.
  static const TTextureRef kNone;
  return index >= 0 && index < kGlobalTextureCount ? gRes.globalTextures[index] : kNone;
}

std::vector<TString> TextureNamesOfStep(int step) {
  if (step >= 0 && step < kGlobalTextureCount) return {gGlobalTextureNames[step]};
  std::vector<TString> names;
  if (const TextureFamily* family = FamilyOfStep(step))
    for (size_t i = 0; i < family->table.size(); ++i)
      names.push_back(TString::Format(family->pattern, static_cast<int>(i)));
  return names;
}

TGlobalResLoadingTask::TGlobalResLoadingTask() = default;
TGlobalResLoadingTask::~TGlobalResLoadingTask() = default;

bool TGlobalResLoadingTask::PrepareStep() {
  // Runs once per step. Later runs on the same step find the loads half done and continue them;
  // rebuilding the list each time would throw that progress away.
  if (mPreparedStep != mStep) {
    mPreparedStep = mStep;
    mLoads.clear();
    for (const TString& name : TextureNamesOfStep(mStep)) mLoads.emplace_back(name, 0);
  }
  int budget = mPixelBudget > 0 ? mPixelBudget : std::numeric_limits<int>::max();
  // One budget serves all textures of the step in turn: of 1000 pixels, a first texture using 600
  // leaves 400 for the next. Finished loads are passed over, and a step without textures is ready
  // at once.
  for (TTextureLoad& load : mLoads) {
    while (!load.IsDone() && budget > 0) budget -= load.Continue(budget);
    if (!load.IsDone()) return false;
  }
  return true;
}

// Expects PrepareStep to have returned true for this step, as it takes the textures straight from
// mLoads.
void TGlobalResLoadingTask::LoadStep(int step) {
  if (step < kGlobalTextureCount) {
    gRes.globalTextures[step] = mLoads.empty() ? nullptr : mLoads.front().GetTexture();
    if (!gRes.globalTextures[step]) LogMessage("Texture not found: %s", gGlobalTextureNames[step]);
    // The launcher measures its bar by the picture.
    if (step == kTexPowerBarFull && gRes.globalTextures[step])
      gPowerBarSize =
          PowerBarSize{gRes.globalTextures[step]->GetWidth(), gRes.globalTextures[step]->GetHeight()};
    return;
  }
  if (const TextureFamily* family = FamilyOfStep(step)) {
    TakeFamily(*family, mLoads);
    return;
  }
  switch (step) {
    case 77:
      LoadFont(kFontCentred, TTextLayout::kCenter | TTextLayout::kMiddle);
      break;
    // Two fonts share this step, so the three fonts take only steps 77 and 78.
    case 78:
      LoadFont(kFontLeft, 0);
      LoadFont(kFontRight, TTextLayout::kRight);
      break;
    default:
      if (step >= kFirstSoundStep && step < kFirstSoundStep + kSoundEffectCount) {
        const int index = step - kFirstSoundStep;
        const TString name = TString::Format("audio/sfx/%s.ogg", gSoundEffectNames[index]);
        gRes.sounds[index] = TSound::Get(TSoundSpec{name, true, kSoundGroupEffects});
        if (!gRes.sounds[index]) LogMessage("Sound not found; %s", name.CStr());
      }
      break;  // 85 to 87 load nothing
  }
}

bool TGlobalResLoadingTask::Run() {
  // Makes further calls after the end harmless: nothing is loaded again and the answer stays
  // false.
  if (mStep >= kLoadSteps) return false;
  // The budget ran out: true asks for another run, with step and progress unchanged.
  if (!PrepareStep()) return true;
  LoadStep(mStep);
  mLoads.clear();  // the tables hold the textures now
  ++mStep;
  // Counted after the step is done, so the first gives 1/106 and the last exactly 1. That last run
  // does its work and still returns false.
  gRes.loadProgress = static_cast<float>(mStep) / kLoadSteps;
  return mStep != kLoadSteps;
}

void LoadMusic() {
  gRes.music[0] = TSound::Get(TSoundSpec{gMusicName, false, kSoundGroupMusic});
  if (!gRes.music[0]) LogMessage("Music not found; %s", gMusicName);
}

bool PlayGameSound(int index) {
  if (index < 0 || index >= kSoundEffectCount) return false;
  std::vector<float>& list = gRes.soundPlayLists[index];
  // Instances are counted by their remaining time in the list, without asking the sound itself. A
  // refused call adds nothing.
  if (static_cast<int>(list.size()) >= kMaxSoundInstances) return false;
  const std::shared_ptr<TSound>& sound = gRes.sounds[index];
  if (!sound) return false;
  sound->Play(false);
  // The full length goes in as the time left: a sound of half a second holds its place for about
  // 50 calls of AgeSoundInstances.
  list.push_back(sound->GetLength());
  return true;
}

// Time passes here by calls, not by a clock. These calls are also what frees places: without them,
// an effect started six times would be refused from then on.
void AgeSoundInstances() {
  for (std::vector<float>& list : gRes.soundPlayLists) {
    for (float& left : list) left -= kUpdateSeconds;
    std::erase_if(list, [](float left) { return left <= 0; });
  }
}
