// The profile manager: defaults of a first start, users and the current user
// with their limits, run numbers against local scores, volumes and mute, the
// score tables, the data key, the script functions called from a script, and
// that nothing it does reaches the disk.
#include <cstring>
#include <fstream>
#include <iterator>

#include "FrontEndFixture.h"
#include "engine/prefs/TPrefs.h"
#include "engine/scores/TZnHiscores.h"
#include "ui/script/TScript.h"

namespace {

class ProfileTest : public FrontEndFixture {
 protected:
  bool LoadsResources() const override { return false; }

  // A local score filed under `name` in the current table.
  void AddLocalScore(const char* name, int score) {
    profiles->GetHiscores()->SetUserField(TZnHiscores::kPlayerName, name);
    profiles->GetHiscores()->AddScore(score, false, "", "");
    profiles->UpdatePlayerLabel();
  }
  int Stored(int user, const char* key, int otherwise = -999) {
    return profiles->GetPrefs()->GetInt(user, key, otherwise);
  }
  void Users(std::initializer_list<const char*> names) {
    for (const char* name : names) profiles->CreateNewUser(name);
  }
  bool Do(const char* text) { return RunScriptText(script->GetState(), text, "test"); }
  std::string Global(const char* name) {
    lua_State* L = script->GetState();
    lua_pushstring(L, name);
    lua_gettable(L, LUA_GLOBALSINDEX);
    const std::string value =
        lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : ScriptToString(L, -1).CStr();
    lua_pop(L, 1);
    return value;
  }
};

TEST_F(ProfileTest, FirstStartHasNoPlayerAndTheDefaults) {
  EXPECT_EQ(profiles->GetCurrentUser(), -1);
  EXPECT_EQ(profiles->GetNumUsers(), 0);
  EXPECT_EQ(profiles->GetPrefs()->GetInt(-1, "fullscreen", 1), 1);
  EXPECT_FLOAT_EQ(profiles->GetMusicLevel(), 0.75f);
  EXPECT_FLOAT_EQ(profiles->GetSoundLevel(), 0.75f);
  EXPECT_FALSE(profiles->IsSoundOff());
  EXPECT_EQ(profiles->GetLives(), 3);
  EXPECT_TRUE(profiles->GetShowHint());
  EXPECT_EQ(profiles->GetAdvLevelNum(), -1);
  EXPECT_EQ(profiles->GetOpenLevelNum(), -1);
  EXPECT_EQ(profiles->GetArcadeChallengeLevel(), 9);
  EXPECT_EQ(profiles->GetAdvTime(), 1);
  EXPECT_EQ(profiles->GetCurrentGameMode(), -1);
  EXPECT_EQ(&GetPlayProfile(), static_cast<PlayProfile*>(profiles));
  EXPECT_EQ(GetConfig("encryptionkey"), TString(kDefaultDataKey));
}

TEST_F(ProfileTest, NewUserBecomesCurrentAndTakesTheSoundOfTheCurrentOne) {
  profiles->SetSoundLevel(0.4f, true);
  profiles->ToggleSoundMute();
  Users({"Ann"});
  EXPECT_EQ(profiles->GetNumUsers(), 1);
  EXPECT_EQ(profiles->GetCurrentUser(), 0);
  EXPECT_EQ(profiles->GetCurrentUserName(), TString("Ann"));
  EXPECT_EQ(Stored(0, "soundlevel"), 400);
  EXPECT_EQ(Stored(0, "musiclevel"), 750);
  EXPECT_EQ(Stored(0, "soundoff"), 1);
  EXPECT_EQ(profiles->GetPlayerLabel(), TString("Ann (1)"));
  EXPECT_TRUE(profiles->IsNameInUse("Ann"));
  EXPECT_FALSE(profiles->IsNameInUse("ann"));
  EXPECT_FALSE(profiles->IsNameInUse("An"));
}

// Only -1 .. count - 1 can be the current user; a stored value outside that
// reads as no player, never as the installation slot.
TEST_F(ProfileTest, CurrentUserStaysInRange) {
  Users({"Ann", "Bo"});
  for (int bad : {2, 7, -2, -1000, INT_MIN}) {
    profiles->SetCurrentUser(bad);
    EXPECT_EQ(profiles->GetCurrentUser(), 1) << bad;
  }
  profiles->SetCurrentUser(-1);
  EXPECT_EQ(profiles->GetCurrentUser(), -1);
  for (int stored : {5, -3}) {
    profiles->GetPrefs()->SetInt(-1, "curuser", stored, false);
    EXPECT_EQ(profiles->GetCurrentUser(), -1) << stored;
    profiles->SetLives(1);  // goes to the installation slot, not to user `stored`
    EXPECT_EQ(Stored(-1, "lives"), 1);
  }
  EXPECT_EQ(profiles->GetUserName(-2), TString());
  EXPECT_EQ(profiles->GetUserName(2), TString());
}

TEST_F(ProfileTest, DeleteUserPicksTheOneBeforeOrTheLast) {
  Users({"Ann", "Bo", "Cy"});
  profiles->DeleteUser(0);
  EXPECT_EQ(profiles->GetNumUsers(), 2);
  EXPECT_EQ(profiles->GetCurrentUser(), 1);
  EXPECT_EQ(profiles->GetCurrentUserName(), TString("Cy"));
  profiles->DeleteUser(1);
  EXPECT_EQ(profiles->GetCurrentUser(), 0);
  EXPECT_EQ(profiles->GetCurrentUserName(), TString("Bo"));
  for (int bad : {-1, 1, 5}) {
    profiles->DeleteUser(bad);
    EXPECT_EQ(profiles->GetNumUsers(), 1) << bad;
    EXPECT_EQ(profiles->GetCurrentUser(), 0) << bad;
  }
  profiles->DeleteUser(0);
  EXPECT_EQ(profiles->GetNumUsers(), 0);
  EXPECT_EQ(profiles->GetCurrentUser(), -1);
  EXPECT_EQ(Stored(-1, "curuser"), -1);
}

// An index equal to the count removes nothing but makes the last user
// current; one above it changes nothing.
TEST_F(ProfileTest, DeleteUserAtTheCountMakesTheLastUserCurrent) {
  Users({"Ann", "Bo", "Cy"});
  profiles->SetCurrentUser(0);
  profiles->DeleteUser(4);
  EXPECT_EQ(profiles->GetCurrentUser(), 0);
  profiles->DeleteUser(3);
  EXPECT_EQ(profiles->GetNumUsers(), 3);
  EXPECT_EQ(profiles->GetCurrentUser(), 2);
  EXPECT_EQ(profiles->GetPlayerLabel(), TString("Cy (1)"));
}

// Levels are kept in thousandths to the nearest step: 0.57 is 570, and a level
// read back and stored again does not drift.
TEST_F(ProfileTest, VolumeLevelsStoreToTheNearestStepAndDoNotDrift) {
  Users({"Ann"});
  for (int steps : {0, 1, 57, 570, 569, 333, 999, 1000}) {
    profiles->SetMusicLevel(static_cast<float>(steps) / 1000, true);
    profiles->SetSoundLevel(static_cast<float>(steps) / 1000, true);
    for (int round = 0; round < 3; ++round) {
      profiles->SetMusicLevel(profiles->GetMusicLevel(), true);
      profiles->SetSoundLevel(profiles->GetSoundLevel(), false);
    }
    EXPECT_EQ(Stored(0, "musiclevel"), steps);
    EXPECT_EQ(Stored(0, "soundlevel"), steps);
  }
  profiles->SetSoundLevel(0.57f, true);
  EXPECT_EQ(Stored(0, "soundlevel"), 570);
}

TEST_F(ProfileTest, NewUserSkipsRunNumbersThatHaveLocalScores) {
  AddLocalScore("Ann (1)", 500);
  AddLocalScore("Ann (2)", 300);
  Users({"Ann"});
  EXPECT_EQ(profiles->GetAdvTime(), 3);
  EXPECT_EQ(profiles->GetPlayerLabel(), TString("Ann (3)"));
  EXPECT_EQ(profiles->GetPlayerLocalScore(), 0);
}

// An empty entry name occurs in every label; it must not make the numbering
// run for ever, nor count as this player's score.
TEST_F(ProfileTest, EmptyNamesEndTheNumbering) {
  AddLocalScore("", 200);
  Users({""});
  EXPECT_EQ(profiles->GetAdvTime(), 1);
  Users({"Bo"});
  EXPECT_EQ(profiles->GetAdvTime(), 1);
  EXPECT_EQ(profiles->GetPlayerLocalScore(), 0);
}

// Without a profile each run files under a label of its own, the run's
// number after an empty name: what the list shows for the run is the score
// the game carries and a submission sends, and a new run (a new adventure, or
// the run a game over starts) starts with no score of the old run's. A new
// adventure also forgets the old run's score at its group's start.
TEST_F(ProfileTest, WithoutAProfileEachRunHasItsOwnScore) {
  profiles->SetCurrentGameMode(-1);
  TZnHiscores& store = *profiles->GetHiscores();
  const struct {
    const char* how;
    void (*startNewRun)(ProfileManager&);
  } ways[] = {{"new adventure", [](ProfileManager& p) { p.ResetAdventure(); }},
              {"game over", [](ProfileManager& p) { p.IncrementAdvTime(); }}};
  int entries = 0;
  for (const auto& way : ways) {
    profiles->FileScore(9680);
    ++entries;
    EXPECT_EQ(profiles->GetPlayerLocalScore(), 9680) << way.how;
    int offered = 0;
    EXPECT_TRUE(store.FindPlayerScore(0, &offered, nullptr, nullptr, 0)) << way.how;
    EXPECT_EQ(offered, 9680) << way.how;
    profiles->SetPrevScore(9680);
    way.startNewRun(*profiles);
    EXPECT_EQ(profiles->GetPlayerLocalScore(), 0) << way.how;
    EXPECT_FALSE(store.FindPlayerScore(0, nullptr, nullptr, nullptr, 0)) << way.how;
    EXPECT_EQ(store.GetScoreCount(true), entries) << way.how;
  }
  EXPECT_EQ(profiles->GetPlayerLabel(), TString(" (3)"));
  profiles->SetPrevScore(9680);
  profiles->ResetAdventure();
  EXPECT_EQ(profiles->GetPrevScore(), 0);
}

// A score of 0 (or less) earned nothing and is not filed; any other is.
TEST_F(ProfileTest, OnlyAScoreWithPointsIsFiled) {
  profiles->SetCurrentGameMode(-1);
  TZnHiscores& store = *profiles->GetHiscores();
  for (int nothing : {0, -5}) profiles->FileScore(nothing);
  EXPECT_EQ(store.GetScoreCount(true), 0);
  EXPECT_FALSE(profiles->HasScoreToSubmit());
  profiles->FileScore(1);
  EXPECT_EQ(store.GetScoreCount(true), 1);
  EXPECT_TRUE(profiles->HasScoreToSubmit());
}

TEST_F(ProfileTest, GameModeSelectsTheScoreTable) {
  profiles->SetCurrentGameMode(7);
  AddLocalScore("Ann (1)", 700);
  EXPECT_EQ(profiles->GetHiscores()->GetScoreCount(true), 1);
  profiles->SetCurrentGameMode(-1);
  EXPECT_EQ(profiles->GetHiscores()->GetScoreCount(true), 0);
  profiles->SetCurrentGameMode(7);
  EXPECT_EQ(profiles->GetHiscores()->GetScoreCount(true), 1);
  EXPECT_EQ(profiles->GetCurrentGameMode(), 7);
}

// Each setter writes the player's key under its exact stored spelling (the
// keys are shared with earlier versions' preference files).
TEST_F(ProfileTest, SettersWriteTheStoredKeysSpelledExactly) {
  Users({"Ann"});
  const int ann = profiles->GetCurrentUser();
  const struct {
    const char* key;
    void (*set)(ProfileManager&);
    int stored;
  } cases[] = {
      {"musiclevel", [](ProfileManager& p) { p.SetMusicLevel(0.5f, false); }, 500},
      {"soundlevel", [](ProfileManager& p) { p.SetSoundLevel(0.25f, false); }, 250},
      {"lives", [](ProfileManager& p) { p.SetLives(2); }, 2},
      {"showhint", [](ProfileManager& p) { p.SetShowHint(false); }, 0},
      {"rem_acc", [](ProfileManager& p) { p.SetRememberAccount(true); }, 1},
      {"advlevelnum", [](ProfileManager& p) { p.SetAdvLevelNum(12); }, 12},
      {"openlevelnum", [](ProfileManager& p) { p.SetOpenLevelNum(11); }, 11},
      {"prevscore", [](ProfileManager& p) { p.SetPrevScore(4321); }, 4321},
      {"conquestanim", [](ProfileManager& p) { p.SetConquestAnim(true); }, 1},
      {"arcadesinglelev", [](ProfileManager& p) { p.SetArcadeSingleLevel(7); }, 7},
      {"hint3", [](ProfileManager& p) { p.SetHintShown(3, true); }, 1},
      {"soundoff", [](ProfileManager& p) { p.ToggleSoundMute(); }, 1},
  };
  for (const auto& c : cases) {
    c.set(*profiles);
    EXPECT_EQ(Stored(ann, c.key), c.stored) << c.key;
  }
}

TEST_F(ProfileTest, MuteTogglesAndAdventureResets) {
  Users({"Ann"});
  profiles->ToggleSoundMute();
  EXPECT_TRUE(profiles->IsSoundOff());
  profiles->ToggleSoundMute();
  EXPECT_FALSE(profiles->IsSoundOff());
  EXPECT_EQ(Stored(0, "soundoff"), 0);
  profiles->GetPrefs()->SetInt(0, "soundoff", INT_MAX, false);  // a damaged value still toggles
  profiles->ToggleSoundMute();
  EXPECT_EQ(Stored(0, "soundoff"), 0);

  profiles->SetLives(1);
  profiles->SetAdvLevelNum(12);
  profiles->ResetAdventure();
  EXPECT_EQ(profiles->GetLives(), 3);
  EXPECT_EQ(profiles->GetAdvLevelNum(), -1);
  EXPECT_EQ(Stored(0, "conquestanim"), 0);
  EXPECT_EQ(profiles->GetAdvTime(), 2);
  EXPECT_EQ(profiles->GetPlayerLabel(), TString("Ann (2)"));

  profiles->SetHintShown(4, true);
  EXPECT_TRUE(profiles->IsHintShown(4));
  EXPECT_FALSE(profiles->IsHintShown(5));
  profiles->SetMusicLevel(0.3f, true);
  EXPECT_EQ(Stored(0, "musiclevel"), 300);
  profiles->SetMusicLevel(1e30f, true);  // a level beyond range saturates
  EXPECT_EQ(Stored(0, "musiclevel"), INT_MAX);
}

TEST_F(ProfileTest, DataKeyComesFromTheSettingWhenItHasTwelveCharacters) {
  const struct {
    const char* setting;
    bool taken;
  } cases[] = {{"Ab3De6Gh9Jk2", true},
               {"Ab3De6Gh9Jk", false},    // one short
               {"Ab3De6Gh9Jk2L", false},  // one over
               {"short", false},
               {"", false}};
  for (const auto& c : cases) {
    SetConfig(kDataKeySetting, c.setting);
    EXPECT_EQ(GameDataKey(), TString(c.taken ? c.setting : kDefaultDataKey)) << c.setting;
  }
  EXPECT_NE(Log().find("gamedatakey"), std::string::npos);
}

// The settings file carries the built-in key, so a player's files stay readable
// whichever of the two the program finds.
TEST_F(ProfileTest, SettingsFileCarriesTheBuiltInDataKey) {
  std::ifstream in(VANTOREL_BINARY_DIR "/bin/assets/settings.xml");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(std::string("<gamedatakey>") + kDefaultDataKey + "</gamedatakey>"), std::string::npos);
}

// Profiles, preferences and scores last for the run only.
TEST_F(ProfileTest, NothingReachesTheDisk) {
  Users({"Ann", "Bo"});
  profiles->SetLives(2);
  profiles->ToggleSoundMute();
  profiles->ResetAdventure();
  AddLocalScore("Bo (1)", 900);
  profiles->DeleteUser(0);
  DestroyProfileManager();
  profiles = nullptr;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root / "user"))
    files.push_back(e.path());
  EXPECT_EQ(files, std::vector<std::string>());
}

TEST_F(ProfileTest, ScriptFunctionsWorkFromAScript) {
  ASSERT_TRUE(
      Do("CreateNewUser('Bo') CreateNewUser('Cy') gCount = GetNumUsers()"
         " gUsed = IsNameInUse('Bo') gUnused = IsNameInUse('bo')"));
  EXPECT_EQ(Global("gCount"), "2");
  EXPECT_EQ(Global("gUsed"), "true");
  EXPECT_EQ(Global("gUnused"), "false");
  EXPECT_EQ(profiles->GetCurrentUser(), 1);
  // Numbers saturate: far out of range is simply out of range.
  ASSERT_TRUE(Do("SetCurrentUser(1e300) SetCurrentUser(-1e300) SetCurrentUser(-5) DeleteUser(-1e300)"));
  EXPECT_EQ(profiles->GetCurrentUser(), 1);
  EXPECT_EQ(profiles->GetNumUsers(), 2);
  ASSERT_TRUE(Do("SetCurrentUser(0.9) ChangeCurrentUserName('Al') ToggleSoundMute() SetCurrentGameMode(3)"));
  EXPECT_EQ(profiles->GetCurrentUserName(), TString("Al"));
  EXPECT_TRUE(profiles->IsSoundOff());
  EXPECT_EQ(profiles->GetCurrentGameMode(), 3);
  ASSERT_TRUE(Do("DeleteUser(0) gCount = GetNumUsers() gFull = ToggleFullScreen()"));
  EXPECT_EQ(Global("gCount"), "1");
  EXPECT_EQ(Global("gFull"), "false");  // no engine here to switch the display

  manager->PushModal(new TModalWindow());
  manager->PushModal(new TModalWindow());
  ASSERT_TRUE(Do("QuitToMainMenu()"));
  EXPECT_EQ(manager->GetTopModal(), manager->GetMainWindow());

  // Gone with the manager: a script can no longer reach it.
  DestroyProfileManager();
  profiles = nullptr;
  EXPECT_FALSE(Do("GetNumUsers()"));
}

}  // namespace
