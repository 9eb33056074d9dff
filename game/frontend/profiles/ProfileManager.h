// ProfileManager: the game's one owner of the preference store (player
// profiles and preferences) and the high-score store.
//
// The preference store's numbered user slots are the players; user -1 holds
// the installation-wide values; the global "curuser" is the current player.
// Every write asks the store to save at once, but both stores are built with
// writing off, so nothing reaches the disk: changes last for the run. The
// manager also registers the game's script functions and gives the engine the
// game's data key (the setting "encryptionkey"). It is the play's profile.
// Main thread only.
#pragma once

#include <memory>

#include "engine/core/TString.h"
#include "game/play/GameState.h"

class TPrefs;
class TZnHiscores;

class ProfileManager : public PlayProfile {
 public:
  ProfileManager();
  ~ProfileManager() override;
  ProfileManager(const ProfileManager&) = delete;
  ProfileManager& operator=(const ProfileManager&) = delete;

  // Volumes as 0..1 (stored as thousandths).
  float GetMusicLevel();
  float GetSoundLevel();
  void SetMusicLevel(float level, bool save);
  void SetSoundLevel(float level, bool save);
  bool IsSoundOff();

  int GetOwnMarble() override;
  int GetLives() override;
  void SetLives(int lives) override;
  bool GetShowHint() override;
  void SetShowHint(bool on);
  bool GetRememberAccount();
  void SetRememberAccount(bool on);
  int GetAdvLevelNum();
  void SetAdvLevelNum(int level);
  int GetOpenLevelNum();
  void SetOpenLevelNum(int level);
  int GetPrevScore();
  void SetPrevScore(int score);
  void SetConquestAnim(bool on);
  int GetArcadeSingleLevel();
  void SetArcadeSingleLevel(int level);
  int GetArcadeChallengeLevel();
  int GetAdvTime();
  bool IsHintShown(int id) override;
  void SetHintShown(int id, bool on);
  void SetHintShown(int id) override { SetHintShown(id, true); }

  // "" when the user or the name is absent.
  TString GetUserName(int user);
  TString GetCurrentUserName() { return GetUserName(GetCurrentUser()); }
  int GetCurrentUser();
  // "name (advtime)": the name the score store files this run's local scores
  // under, with or without a profile (without one the name is empty), so
  // each adventure run has entries of its own.
  TString GetPlayerLabel();
  void UpdatePlayerLabel();
  // Gives the score store back the player label, after a caller has named
  // other players.
  void RestoreScoreName();
  int GetPlayerLocalScore() override;
  void IncrementAdvTime();
  // A new adventure: a new run that starts with no score.
  void ResetAdventure();
  // Adds the score to the current local table, one entry per player. A score
  // of 0 (or less) earned nothing and is not filed.
  void FileScore(int score);
  // True while the current local table holds an entry of the player's that
  // has points and has not been submitted: the score a submission sends.
  bool HasScoreToSubmit();
  void StoreFullScreen();
  void ApplyDisplaySettings();
  void ApplySoundSettings();

  // The script functions, also called by the game's own code.
  bool ToggleFullScreen();
  void ToggleSoundMute();
  // -1 selects the adventure table, otherwise the arcade table of that level.
  void SetCurrentGameMode(int mode);
  int GetCurrentGameMode() const { return mScoreMode; }
  int GetNumUsers();
  void CreateNewUser(const TString& name);
  void SetCurrentUser(int user);
  void ChangeCurrentUserName(const TString& name);
  void DeleteUser(int user);
  bool IsNameInUse(const TString& name);
  void QuitToMainMenu();

  TPrefs* GetPrefs() { return mStore.get(); }
  TZnHiscores* GetHiscores() { return mScores.get(); }

 private:
  // A key of the current user, saved at once.
  int GetInt(const char* key, int defaultValue);
  void SetInt(const char* key, int value);
  // "curuser" := user (saved), and the score store's name follows it; a
  // real player also gets their sound levels.
  void MakeCurrent(int user);

  std::unique_ptr<TPrefs> mStore;
  std::unique_ptr<TZnHiscores> mScores;
  int mScoreMode = -1;
  // The player label last given to the score store.
  TString mScoreName;
};

// The game's data key, which enciphers the preference and score files: the
// setting "gamedatakey" when it holds 12 characters, else the built-in value
// (another length is logged and ignored). Files written with one key are read
// only with the same key.
inline constexpr char kDataKeySetting[] = "gamedatakey";
inline constexpr char kDefaultDataKey[] = "Wz5hKq8Nr3Tb";
inline constexpr int kDataKeyLength = 12;
TString GameDataKey();

// Destroys any existing manager first. The new one becomes the play's profile.
ProfileManager* CreateProfileManager();
// Null before CreateProfileManager and after DestroyProfileManager.
ProfileManager* GetProfileManager();
void DestroyProfileManager();
