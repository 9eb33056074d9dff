// The game's resource tables and loading task, the sound-effect cap and the
// music player.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DrawFixture.h"
#include "engine/sound/TSound.h"
#include "engine/texture/TTexture.h"
#include "game/play/Launcher.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/MusicPlayer.h"
#include "support/TexturePixels.h"

namespace {

int Filled(const auto& table) {
  int n = 0;
  for (const auto& entry : table) n += entry != nullptr;
  return n;
}

int FilledEverywhere() {
  return Filled(gRes.globalTextures) + Filled(gRes.ballTextures) + Filled(gRes.ownMarbleTextures) +
         Filled(gRes.wallTextures) + Filled(gRes.bonusTextures) + Filled(gRes.borderTextures) +
         Filled(gRes.fireTextures) + Filled(gRes.fonts) + Filled(gRes.sounds);
}

}  // namespace

TEST_F(DrawTest, LoadingTaskFillsEveryTableInItsStepsAndEndsAtProgressOne) {
  ASSERT_TRUE(OpenBuiltPackage());
  gPowerBarSize = PowerBarSize{};
  TGlobalResLoadingTask task;
  std::vector<int> filledAfter;
  for (int step = 1; step <= kLoadSteps; ++step) {
    const bool more = task.Run();
    EXPECT_EQ(more, step != kLoadSteps) << step;
    EXPECT_FLOAT_EQ(gRes.loadProgress, static_cast<float>(step) / kLoadSteps) << step;
    filledAfter.push_back(FilledEverywhere());
  }
  EXPECT_EQ(gRes.loadProgress, 1.0f);
  EXPECT_FALSE(task.Run());        // nothing more once done
  EXPECT_EQ(filledAfter[76], 77);  // the global textures, one a step
  EXPECT_EQ(filledAfter[77], 78);  // the centred font
  EXPECT_EQ(filledAfter[78], 80);  // left and right
  // Steps 85 to 87 count but load nothing; each later step adds one sound.
  EXPECT_EQ(filledAfter[84], filledAfter[87]);
  EXPECT_EQ(filledAfter[88], filledAfter[87] + 1);
  EXPECT_EQ(filledAfter.back(), 77 + 3 + 12 + 10 + 7 + 8 + 24 + 20 + 18);
  EXPECT_EQ(Log().find("not found"), std::string::npos) << Log();
  // The launcher measures its bar by the loaded picture.
  EXPECT_EQ(gPowerBarSize.width, GlobalTexture(kTexPowerBarFull)->GetWidth());
  EXPECT_EQ(gPowerBarSize.height, GlobalTexture(kTexPowerBarFull)->GetHeight());
  LoadMusic();
  ASSERT_TRUE(gRes.music[0]);
  EXPECT_GT(gRes.music[0]->GetLength(), 1.0f);
}

// With a budget of 65,536 pixels a run, the 512 x 512 transition picture takes
// four runs and the ten 128 x 128 walls three; a run never completes more than
// one step, an item is in its table only once its step completes, and the
// pictures are the ones a whole load makes.
TEST_F(DrawTest, LoadingTaskWithAPixelBudgetSpreadsLargePicturesOverRuns) {
  ASSERT_TRUE(OpenBuiltPackage());
  TGlobalResLoadingTask task;
  task.SetPixelBudget(65536);
  std::vector<int> runsOfStep(kLoadSteps, 0);
  int completed = 0;
  for (bool more = true; more && completed < kLoadSteps;) {
    more = task.Run();
    ++runsOfStep[completed];
    const int now = static_cast<int>(std::lround(gRes.loadProgress * kLoadSteps));
    ASSERT_LE(now - completed, 1);
    if (now == completed) {
      ASSERT_TRUE(more);
      if (now == 0) {
        EXPECT_EQ(GlobalTexture(0), nullptr);
      }
    }
    completed = now;
  }
  EXPECT_EQ(gRes.loadProgress, 1.0f);
  EXPECT_EQ(runsOfStep[0], 4);
  EXPECT_EQ(runsOfStep[80], 3);
  EXPECT_EQ(runsOfStep[1], 1);
  EXPECT_EQ(runsOfStep[100], 1);  // a sound: whole, in one run
  EXPECT_EQ(FilledEverywhere(), 77 + 3 + 12 + 10 + 7 + 8 + 24 + 20 + 18);
  EXPECT_EQ(Log().find("not found"), std::string::npos) << Log();
  for (int index : {0, 10, 25}) {  // the transition, and two pictures far wider than tall
    const std::vector<uint32_t> sliced = SurfacePixels(GlobalTexture(index));
    EXPECT_FALSE(sliced.empty()) << index;
    EXPECT_EQ(sliced, SurfacePixels(TTexture::Get(gGlobalTextureNames[index], 0))) << index;
  }
  EXPECT_EQ(SurfacePixels(gRes.wallTextures[9]), SurfacePixels(TTexture::Get("gamescreen/wall09", 0)));
}

TEST_F(DrawTest, LoadingTaskLogsEveryMissingItemOnceAndGoesOn) {
  ClosePackages();  // a damaged install: nothing resolves
  RemoveNameEntry(kGameFontFile);
  TGlobalResLoadingTask task;
  while (task.Run()) {
  }
  EXPECT_EQ(gRes.loadProgress, 1.0f);
  const std::string log = Log();
  for (const char* line :
       {"Texture not found: translation/trans\n", "Texture not found: highscorescreen/mode_right\n",
        "Marble texture not found: gamescreen/own_marble_11\n", "Wall texture not found: gamescreen/wall00\n",
        "Bonus texture not found: bonus/6/b_00000\n", "Ball texture not found: gamescreen/ball_07\n",
        "Border texture not found: gamescreen/bonus_border/23\n",
        "Fire texture not found: gamescreen/fire/19\n", "Sound not found; audio/sfx/wall_contact.ogg\n"}) {
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged twice: " << line;
  }
  // One line for each game font made without the game's font file.
  size_t fontLines = 0;
  for (size_t at = log.find("Some font not found\n"); at != std::string::npos;
       at = log.find("Some font not found\n", at + 1))
    ++fontLines;
  EXPECT_EQ(fontLines, 3u);
  EXPECT_EQ(Filled(gRes.globalTextures) + Filled(gRes.sounds), 0);
  EXPECT_FALSE(PlayGameSound(kSoundContact));  // nothing to play
  EXPECT_TRUE(gRes.soundPlayLists[kSoundContact].empty());
  OpenBuiltPackage(true);
}

TEST_F(DrawTest, SeventhQuickPlayOfAnEffectIsRefusedUntilTheFirstEnds) {
  ASSERT_TRUE(OpenBuiltPackage());
  gRes.sounds[kSoundContact] = TSound::Get(TSoundSpec{"audio/sfx/contact.ogg", true, kSoundGroupEffects});
  ASSERT_TRUE(gRes.sounds[kSoundContact]);
  const float length = gRes.sounds[kSoundContact]->GetLength();
  ASSERT_GT(length, 0.02f);
  EXPECT_TRUE(PlayGameSound(kSoundContact));
  AgeSoundInstances();  // the first is now older than the rest
  for (int i = 1; i < kMaxSoundInstances; ++i) EXPECT_TRUE(PlayGameSound(kSoundContact)) << i;
  EXPECT_FALSE(PlayGameSound(kSoundContact));
  EXPECT_EQ(gRes.soundPlayLists[kSoundContact].size(), 6u);
  EXPECT_FALSE(PlayGameSound(-1));
  EXPECT_FALSE(PlayGameSound(kSoundEffectCount));
  // Age until the first instance has played its length: one place frees.
  int updates = 1;
  while (gRes.soundPlayLists[kSoundContact].size() == 6u && updates < 100000) {
    AgeSoundInstances();
    ++updates;
  }
  EXPECT_NEAR(updates * 0.01f, length, 0.015f);
  EXPECT_EQ(gRes.soundPlayLists[kSoundContact].size(), 5u);
  EXPECT_TRUE(PlayGameSound(kSoundContact));
  EXPECT_FALSE(PlayGameSound(kSoundContact));
}

namespace {

// The player with its sound side recorded: every track lasts `length` seconds.
class RecordingMusic : public MusicPlayer {
 public:
  float length = 2.0f;
  std::vector<int> plays;
  int stops = 0;
  float volume = -1;

 protected:
  void StopMusic() override { ++stops; }
  void SetMusicVolume(float v) override { volume = v; }
  float PlayTrack(int track) override {
    plays.push_back(track);
    return length;
  }
  void PauseTrack(int, bool) override {}
};

}  // namespace

TEST(MusicPlayer, StartsAtOnceFadesInAndOutOverAHundredUpdatesAndStops) {
  RecordingMusic music;
  music.mVolume = 0.8f;
  music.SwitchTo(0);  // while starting: no fade-out first
  EXPECT_EQ(music.mState, MusicPlayer::kStarting);
  music.Update();
  EXPECT_EQ(music.plays, std::vector<int>{0});
  EXPECT_EQ(music.mState, MusicPlayer::kFadingIn);
  EXPECT_EQ(music.stops, 0);
  for (int i = 1; i < 100; ++i) music.Update();
  EXPECT_EQ(music.mState, MusicPlayer::kFadingIn);
  music.Update();
  EXPECT_EQ(music.mState, MusicPlayer::kPlaying);
  EXPECT_FLOAT_EQ(music.volume, 0.8f);

  music.SwitchTo(-1);
  EXPECT_EQ(music.mState, MusicPlayer::kFadingOut);
  for (int i = 0; i < 50; ++i) music.Update();
  EXPECT_NEAR(music.volume, 0.4f, 1e-3f);
  for (int i = 50; i < 100; ++i) music.Update();
  EXPECT_EQ(music.mState, MusicPlayer::kStarting);
  EXPECT_EQ(music.stops, 0);
  music.Update();  // the old track stops; nothing new starts
  EXPECT_EQ(music.stops, 1);
  EXPECT_EQ(music.mPrevious, -1);
  for (int i = 0; i < 1000; ++i) music.Update();
  EXPECT_EQ(music.plays.size(), 1u);
  EXPECT_EQ(music.mState, MusicPlayer::kStarting);
}

TEST(MusicPlayer, LoopsByItsCountdownWhichStandsStillWhilePaused) {
  RecordingMusic music;
  music.length = 0.5f;
  music.SwitchTo(0);
  music.Update();
  ASSERT_EQ(music.plays.size(), 1u);
  int updates = 1;
  while (music.plays.size() == 1u && updates < 1000) {
    music.Update();
    ++updates;
  }
  EXPECT_NEAR(updates, 50, 1);  // played to its end (50 hundredths), played again
  music.Pause(true);
  const float left = music.mRemaining;
  for (int i = 0; i < 500; ++i) music.Update();
  EXPECT_EQ(music.mRemaining, left);
  EXPECT_EQ(music.plays.size(), 2u);
  music.Pause(false);
  for (int i = 0; i < 45; ++i) music.Update();
  EXPECT_EQ(music.plays.size(), 2u);
  for (int i = 45; i < 52; ++i) music.Update();
  EXPECT_EQ(music.plays.size(), 3u);
}
