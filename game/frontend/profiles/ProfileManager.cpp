#include "game/frontend/profiles/ProfileManager.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/prefs/TPrefs.h"
#include "engine/scores/TZnHiscores.h"
#include "engine/services/Settings.h"
#include "engine/services/TEngine.h"
#include "engine/sound/TSound.h"
#include "engine/sound/TSoundManager.h"
#include "game/frontend/profiles/ScriptFunctions.h"
#include "game/playdraw/MusicPlayer.h"
#include "script/aux/NumberCast.h"
#include "ui/window/TWindowManager.h"

namespace {

ProfileManager* gProfileManager = nullptr;

constexpr int kGlobalUser = -1;
constexpr int kDefaultLevel = 750;
// A new profile's run number stops being raised after this many steps, even
// when every label it tries already has a local score.
constexpr int kMaxRunNumberSteps = 1000;
constexpr unsigned kScoreNameSize = 64;

const TString kCurUser("curuser");

float MusicLevelOfProfile() {
  return gProfileManager ? gProfileManager->GetMusicLevel() : 1.0f;
}

TSoundManager* Sound() {
  return TSoundManager::Get();
}

}  // namespace

TString GameDataKey() {
  const TString value = GetConfig(TString(kDataKeySetting));
  if (value.IsEmpty()) return TString(kDefaultDataKey);
  if (value.Length() != kDataKeyLength) {
    LogMessage("The setting %s is not %d characters long; the built-in key is used", kDataKeySetting,
               kDataKeyLength);
    return TString(kDefaultDataKey);
  }
  return value;
}

ProfileManager::ProfileManager() {
  RegisterScriptFunctions(this);
  SetConfig(TString("encryptionkey"), GameDataKey());
  mStore = std::make_unique<TPrefs>(false);
  mScores = std::make_unique<TZnHiscores>(false);
  SetCurrentGameMode(-1);
  // Without a profile too, the store files under this run's label from the
  // first score on: a run filed under no name would share its entry with
  // every later run, whose label an empty name fits as well.
  MakeCurrent(GetCurrentUser());
}

ProfileManager::~ProfileManager() {
  UnregisterScriptFunctions();
  mStore.reset();
  mScores.reset();
}

// ---- Keys of the current user ----------------------------------------------

int ProfileManager::GetInt(const char* key, int defaultValue) {
  return mStore->GetInt(GetCurrentUser(), TString(key), defaultValue);
}

void ProfileManager::SetInt(const char* key, int value) {
  mStore->SetInt(GetCurrentUser(), TString(key), value, true);
}

float ProfileManager::GetMusicLevel() {
  return static_cast<float>(GetInt("musiclevel", kDefaultLevel)) / 1000;
}
float ProfileManager::GetSoundLevel() {
  return static_cast<float>(GetInt("soundlevel", kDefaultLevel)) / 1000;
}

namespace {

// A level in thousandths, to the nearest step: a level read back from the
// store (stored / 1000 as a float, a hair below or above the step) stores as
// the same number again.
int LevelSteps(float level) {
  return SaturatingCast<int>(std::round(static_cast<double>(level) * 1000.0));
}

}  // namespace

void ProfileManager::SetMusicLevel(float level, bool save) {
  if (TSoundManager* sound = Sound()) sound->SetGroupVolume(kSoundGroupMusic, level);
  mStore->SetInt(GetCurrentUser(), TString("musiclevel"), LevelSteps(level), save);
}

void ProfileManager::SetSoundLevel(float level, bool save) {
  if (TSoundManager* sound = Sound()) sound->SetGroupVolume(kSoundGroupEffects, level);
  mStore->SetInt(GetCurrentUser(), TString("soundlevel"), LevelSteps(level), save);
}

bool ProfileManager::IsSoundOff() {
  return GetInt("soundoff", 0) == 1;
}
int ProfileManager::GetOwnMarble() {
  return GetInt("ownmarble", 0);
}
int ProfileManager::GetLives() {
  return GetInt("lives", 3);
}
void ProfileManager::SetLives(int lives) {
  SetInt("lives", lives);
}
bool ProfileManager::GetShowHint() {
  return GetInt("showhint", 1) == 1;
}
void ProfileManager::SetShowHint(bool on) {
  SetInt("showhint", on ? 1 : 0);
}
bool ProfileManager::GetRememberAccount() {
  return GetInt("rem_acc", 0) == 1;
}
void ProfileManager::SetRememberAccount(bool on) {
  SetInt("rem_acc", on ? 1 : 0);
}
int ProfileManager::GetAdvLevelNum() {
  return GetInt("advlevelnum", -1);
}
void ProfileManager::SetAdvLevelNum(int level) {
  SetInt("advlevelnum", level);
}
int ProfileManager::GetOpenLevelNum() {
  return GetInt("openlevelnum", -1);
}
void ProfileManager::SetOpenLevelNum(int level) {
  SetInt("openlevelnum", level);
}
int ProfileManager::GetPrevScore() {
  return GetInt("prevscore", 0);
}
void ProfileManager::SetPrevScore(int score) {
  SetInt("prevscore", score);
}
void ProfileManager::SetConquestAnim(bool on) {
  SetInt("conquestanim", on ? 1 : 0);
}
int ProfileManager::GetArcadeSingleLevel() {
  return GetInt("arcadesinglelev", 0);
}
void ProfileManager::SetArcadeSingleLevel(int level) {
  SetInt("arcadesinglelev", level);
}
int ProfileManager::GetArcadeChallengeLevel() {
  return GetInt("arcadechallengelev", 9);
}
int ProfileManager::GetAdvTime() {
  return GetInt("advtime", 1);
}

bool ProfileManager::IsHintShown(int id) {
  return GetInt(TString::Format("hint%d", id).CStr(), 0) == 1;
}
void ProfileManager::SetHintShown(int id, bool on) {
  SetInt(TString::Format("hint%d", id).CStr(), on ? 1 : 0);
}

// ---- Users --------------------------------------------------------------------

TString ProfileManager::GetUserName(int user) {
  if (user < kGlobalUser || user >= GetNumUsers()) return TString();
  return mStore->GetString(user, TString("name"), TString());
}

// A stored value outside -1 .. count - 1 (a damaged or foreign file) reads as
// no player, so it never reaches the installation slot or a slot that is not there.
int ProfileManager::GetCurrentUser() {
  const int user = mStore->GetInt(kGlobalUser, kCurUser, kGlobalUser);
  return user >= kGlobalUser && user < mStore->GetUserCount() ? user : kGlobalUser;
}

int ProfileManager::GetNumUsers() {
  return mStore->GetUserCount();
}

TString ProfileManager::GetPlayerLabel() {
  const int user = GetCurrentUser();
  return TString::Format("%s (%d)", mStore->GetString(user, TString("name"), TString()).CStr(), GetAdvTime());
}

void ProfileManager::UpdatePlayerLabel() {
  mScoreName = GetPlayerLabel();
  RestoreScoreName();
}

void ProfileManager::RestoreScoreName() {
  mScores->SetUserField(TZnHiscores::kPlayerName, mScoreName.CStr());
}

// The first local entry whose name occurs in the player's label. An empty
// entry name (which this program never files) occurs in every label and
// belongs to no run, so it never counts.
int ProfileManager::GetPlayerLocalScore() {
  const TString label = GetPlayerLabel();
  const int count = mScores->GetScoreCount(true);
  for (int i = 0; i < count; ++i) {
    char name[kScoreNameSize] = {};
    int score = 0;
    if (!mScores->GetScore(true, i, nullptr, name, kScoreNameSize, nullptr, &score, nullptr, 0)) continue;
    if (name[0] != '\0' && label.Find(TString(name)) >= 0) return score;
  }
  return 0;
}

void ProfileManager::IncrementAdvTime() {
  const int run = GetAdvTime();
  SetInt("advtime", run < INT_MAX ? run + 1 : run);
  UpdatePlayerLabel();
}

// The group's starting score goes back to 0 with the rest: a game over in the
// first group of the new run would otherwise file the old run's score under
// the new run's label.
void ProfileManager::ResetAdventure() {
  SetInt("lives", 3);
  SetInt("advlevelnum", -1);
  SetInt("conquestanim", 0);
  SetInt("prevscore", 0);
  IncrementAdvTime();
}

void ProfileManager::FileScore(int score) {
  if (score > 0) mScores->AddScore(score, true, nullptr, nullptr);
}

bool ProfileManager::HasScoreToSubmit() {
  int score = 0;
  return mScores->FindPlayerScore(0, &score, nullptr, nullptr, 0) && score > 0;
}

void ProfileManager::MakeCurrent(int user) {
  mStore->SetInt(kGlobalUser, kCurUser, user, true);
  UpdatePlayerLabel();
  if (user >= 0) ApplySoundSettings();
}

void ProfileManager::CreateNewUser(const TString& name) {
  const int n = GetNumUsers();
  const int c = GetCurrentUser();
  mStore->SetString(n, TString("name"), name, true);
  for (const char* key : {"soundlevel", "musiclevel"})
    mStore->SetInt(n, TString(key), mStore->GetInt(c, TString(key), kDefaultLevel), true);
  mStore->SetInt(n, TString("soundoff"), mStore->GetInt(c, TString("soundoff"), 0), true);
  if (n < GetNumUsers()) MakeCurrent(n);
  for (int step = 0; step < kMaxRunNumberSteps && GetPlayerLocalScore() > 0; ++step) IncrementAdvTime();
}

void ProfileManager::SetCurrentUser(int user) {
  if (user >= kGlobalUser && user < GetNumUsers()) MakeCurrent(user);
}

void ProfileManager::ChangeCurrentUserName(const TString& name) {
  mStore->SetString(GetCurrentUser(), TString("name"), name, true);
}

// An index equal to the count removes nothing but makes the last user
// current; one above it changes nothing. A negative index would name the
// installation-wide slot and is refused.
void ProfileManager::DeleteUser(int user) {
  if (user < 0 || user > GetNumUsers()) return;
  mStore->RemoveUser(user);
  int next = user - 1;
  if (next < 0) next = GetNumUsers() - 1;
  if (next < GetNumUsers()) MakeCurrent(next);
}

bool ProfileManager::IsNameInUse(const TString& name) {
  const int count = GetNumUsers();
  for (int user = 0; user < count; ++user) {
    const TString stored = mStore->GetString(user, TString("name"), TString());
    if (stored.Length() == name.Length() && strcmp(stored.CStr(), name.CStr()) == 0) return true;
  }
  return false;
}

// ---- Display and sound -------------------------------------------------------

void ProfileManager::StoreFullScreen() {
  if (TEngine* engine = TEngine::Instance())
    mStore->SetInt(kGlobalUser, TString("fullscreen"), engine->IsFullScreen() ? 1 : 0, true);
}

void ProfileManager::ApplyDisplaySettings() {
  const bool fullScreen = mStore->GetInt(kGlobalUser, TString("fullscreen"), 1) == 1;
  if (TEngine* engine = TEngine::Instance()) engine->SetDisplayMode(800, 600, fullScreen ? 1 : 0);
  ApplySoundSettings();
}

void ProfileManager::ApplySoundSettings() {
  TSoundManager* sound = Sound();
  if (!sound) return;
  const float effects = GetSoundLevel(), music = GetMusicLevel();
  sound->SetGroupVolume(kSoundGroupEffects, effects);
  sound->SetGroupVolume(kSoundGroupWindow, effects);
  sound->SetGroupVolume(kSoundGroupMusic, music);
  sound->SetMasterVolume(IsSoundOff() ? 0.0f : 1.0f);
}

bool ProfileManager::ToggleFullScreen() {
  TEngine* engine = TEngine::Instance();
  if (!engine) return false;
  const bool target = !engine->IsFullScreen();
  if (!engine->SetFullScreen(target)) return false;
  mStore->SetInt(kGlobalUser, TString("fullscreen"), target ? 1 : 0, true);
  return true;
}

void ProfileManager::ToggleSoundMute() {
  const int off = (GetInt("soundoff", 0) % 2 + 1) % 2;
  SetInt("soundoff", off);
  if (TSoundManager* sound = Sound()) sound->SetMasterVolume(off == 0 ? 1.0f : 0.0f);
}

void ProfileManager::SetCurrentGameMode(int mode) {
  mScoreMode = mode;
  const TString type =
      mode == -1 ? TString("vantorel_webadventure") : TString::Format("vantorel_arcade%02d", mode);
  mScores->SetUserField(TZnHiscores::kScoreType, type.CStr());
}

// Pops every modal window above the root, top first. A pop that leaves the
// same window on top ends the walk rather than looping.
void ProfileManager::QuitToMainMenu() {
  TWindowManager* manager = TWindowManager::Instance();
  if (!manager) return;
  while (TWindow* top = manager->GetTopModal()) {
    if (!top->GetParent()) break;
    manager->DoPopModal(top->FormatId());
    if (manager->GetTopModal() == top) break;
  }
}

// ---- The one manager ----------------------------------------------------------

ProfileManager* CreateProfileManager() {
  DestroyProfileManager();
  gProfileManager = new ProfileManager();
  SetPlayProfile(gProfileManager);
  SetMusicLevelSource(&MusicLevelOfProfile);
  return gProfileManager;
}

ProfileManager* GetProfileManager() {
  return gProfileManager;
}

void DestroyProfileManager() {
  if (!gProfileManager) return;
  SetPlayProfile(nullptr);
  SetMusicLevelSource(nullptr);
  delete gProfileManager;
  gProfileManager = nullptr;
}
