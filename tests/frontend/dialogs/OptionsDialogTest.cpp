// The options dialog: its widgets from the profile, each option reaching the
// profile manager and the sound manager, the web editions' mute, "done",
// "credits", Enter and Escape.
#include "DialogFixture.h"
#include "engine/prefs/TPrefs.h"
#include "engine/sound/TSound.h"
#include "game/frontend/dialogs/OptionsDialog.h"

namespace {

constexpr int kMusicGroup = 1001, kEffectsGroup = 1000;

class OptionsDialogTest : public DialogFixture {
 protected:
  int Stored(const char* key) { return profiles->GetPrefs()->GetInt(profiles->GetCurrentUser(), key, -999); }
  // The point on a slider's bar for a value (the knob band's middle row).
  static int SliderX(const Slider& s, float value) {
    return s.x + 25 + static_cast<int>(value * (s.BarWidth() - 50));
  }
  static int SliderY(const Slider& s) { return s.y + 10; }
};

TEST_F(OptionsDialogTest, WidgetsStartFromTheProfile) {
  profiles->SetMusicLevel(0.3f, true);
  profiles->SetSoundLevel(0.6f, true);
  profiles->ToggleSoundMute();
  profiles->SetShowHint(false);
  auto* d = Open<OptionsDialog>("OptionsDialog", 0);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->GetWidth(), 440);
  EXPECT_EQ(d->GetHeight(), 310);
  EXPECT_NEAR(d->MusicSlider().value, 0.3f, 1e-6);
  EXPECT_NEAR(d->SoundSlider().value, 0.6f, 1e-6);
  EXPECT_TRUE(d->MuteBox().checked);
  EXPECT_FALSE(d->HintsBox().checked);
  struct Place {
    int x, y, wantX, wantY;
  } places[] = {{d->MusicSlider().x, d->MusicSlider().y, 90, 50},
                {d->SoundSlider().x, d->SoundSlider().y, 90, 100},
                {d->MuteBox().x, d->MuteBox().y, 120, 150},
                {d->HintsBox().x, d->HintsBox().y, 120, 190},
                {d->DoneButton().x, d->DoneButton().y, 225, 250},
                {d->CreditsButton().x, d->CreditsButton().y, 70, 250}};
  for (const Place& p : places) EXPECT_EQ(std::make_pair(p.x, p.y), std::make_pair(p.wantX, p.wantY));
}

// A stored level outside 0..1000 (an edited or damaged preference file) shows
// the slider at its end, never beyond it.
TEST_F(OptionsDialogTest, StoredLevelsOutOfRangeAreClamped) {
  profiles->GetPrefs()->SetInt(profiles->GetCurrentUser(), "musiclevel", 250000, true);
  profiles->GetPrefs()->SetInt(profiles->GetCurrentUser(), "soundlevel", -40000, true);
  auto* d = Open<OptionsDialog>("OptionsDialog", 0);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->MusicSlider().value, 1.0f);
  EXPECT_EQ(d->SoundSlider().value, 0.0f);
  DrawScreen(*screen);  // draws within the bar
}

// The music slider is heard at once and, like the sound slider, sets the
// level unsaved; "done" saves it.
TEST_F(OptionsDialogTest, MusicSliderIsHeardAtOnceAndSetsTheUnsavedLevel) {
  profiles->SetMusicLevel(0.75f, true);
  auto* d = Open<OptionsDialog>("OptionsDialog", 0);
  const Slider& music = d->MusicSlider();
  Press(SliderX(music, 0.2f), SliderY(music));
  EXPECT_NEAR(sound->GetVolume(kMusicGroup), 0.2f, 0.01f);
  MoveTo(SliderX(music, 0.5f), SliderY(music) + 40);  // a drag follows x only
  EXPECT_NEAR(sound->GetVolume(kMusicGroup), 0.5f, 0.01f);
  Release(0, 0);
  MoveTo(SliderX(music, 0.9f), SliderY(music));
  EXPECT_NEAR(sound->GetVolume(kMusicGroup), 0.5f, 0.01f) << "released: no more drag";
  EXPECT_NEAR(Stored("musiclevel"), 500, 5);
  Click(MidX(d->DoneButton()), MidY(d->DoneButton()));
  EXPECT_NEAR(Stored("musiclevel"), 500, 5);
  EXPECT_FALSE(d->IsOpen());
}

TEST_F(OptionsDialogTest, SoundSliderSetsTheUnsavedLevelAndPlaysASampleOnRelease) {
  auto* d = Open<OptionsDialog>("OptionsDialog", 0);
  const Slider& effects = d->SoundSlider();
  Press(SliderX(effects, 0.4f), SliderY(effects));
  EXPECT_NEAR(sound->GetVolume(kEffectsGroup), 0.4f, 0.01f);
  EXPECT_NEAR(Stored("soundlevel"), 400, 5);
  MoveTo(SliderX(effects, 0.1f), 0);
  EXPECT_NEAR(Stored("soundlevel"), 100, 5);
  // Six hover sounds already play through the capped player: the sample is
  // heard all the same.
  gRes.soundPlayLists[3].assign(6, 10.0f);
  const size_t before = sound->GetActiveCount();
  Release(0, 0);
  EXPECT_EQ(sound->GetActiveCount(), before + 1);
  Release(0, 0);
  EXPECT_EQ(sound->GetActiveCount(), before + 1) << "only after a drag";
}

TEST_F(OptionsDialogTest, MuteAndHintsBoxesReachTheProfile) {
  auto* d = Open<OptionsDialog>("OptionsDialog", 0);
  const CheckBox& mute = d->MuteBox();
  Click(mute.x + 5, mute.y + 5);
  EXPECT_TRUE(mute.checked);
  EXPECT_TRUE(profiles->IsSoundOff());
  EXPECT_EQ(sound->GetMasterVolume(), 0.0f);
  Click(mute.x + 150, mute.y + 20);  // on its label
  EXPECT_FALSE(profiles->IsSoundOff());
  EXPECT_EQ(sound->GetMasterVolume(), 1.0f);

  ASSERT_TRUE(profiles->GetShowHint());
  Click(d->HintsBox().x + 5, d->HintsBox().y + 5);
  EXPECT_FALSE(d->HintsBox().checked);
  EXPECT_FALSE(profiles->GetShowHint());
}

// In a web edition the box shows and records the player's choice with the
// page channel; the profile's mute key stays as it is.
TEST_F(OptionsDialogTest, WebEditionMuteFollowsThePageChannel) {
  SetHalvoEdition();
  HostSetUserMute(true);
  auto* d = Open<OptionsDialog>("OptionsDialog", 0);
  ASSERT_FALSE(profiles->IsSoundOff());
  EXPECT_TRUE(d->MuteBox().checked) << "what the player hears";
  Click(d->MuteBox().x + 5, d->MuteBox().y + 5);
  EXPECT_FALSE(HostIsUserMuted());
  EXPECT_FALSE(profiles->IsSoundOff());
  Click(d->MuteBox().x + 5, d->MuteBox().y + 5);
  EXPECT_TRUE(HostIsUserMuted());
  EXPECT_EQ(sound->GetMasterVolume(), 0.0f);
  EXPECT_FALSE(profiles->IsSoundOff());
}

TEST_F(OptionsDialogTest, DoneEnterAndEscapeStoreAndLeaveByTheArgument) {
  struct Case {
    int argument;
    int how;  // 0 click, 13 Enter, 27 Escape
    const char* next;
  } cases[] = {{0, 0, ""},
               {0, 27, ""},
               {1, 0, "GameMenuDialog"},
               {1, 13, "GameMenuDialog"},
               {1, 27, "GameMenuDialog"}};
  for (const Case& c : cases) {
    screen = std::make_unique<PlainScreen>();
    profiles->SetSoundLevel(0.75f, true);
    auto* d = Open<OptionsDialog>("OptionsDialog", c.argument);
    ASSERT_TRUE(d);
    Press(SliderX(d->SoundSlider(), 0.3f), SliderY(d->SoundSlider()));
    Release(0, 0);
    if (c.how) {
      MoveTo(0, 0);
      Key(c.how);
    } else {
      Click(MidX(d->DoneButton()), MidY(d->DoneButton()));
    }
    EXPECT_FALSE(d->IsOpen()) << c.how;
    EXPECT_EQ(NextDialog(), c.next) << c.argument << " " << c.how;
    EXPECT_EQ(Dialog()->GetNextDialogArgument(), 0);
    EXPECT_NEAR(Stored("soundlevel"), 300, 5);
  }
}

// Through the credits and back, both levels the player set are kept: the
// options dialog the credits return to shows them, and the music plays at it.
TEST_F(OptionsDialogTest, CreditsKeepsTheArgumentAndBothLevels) {
  for (int argument : {0, 1}) {
    screen = std::make_unique<PlainScreen>();
    profiles->SetMusicLevel(0.75f, true);
    profiles->SetSoundLevel(0.75f, true);
    auto* d = Open<OptionsDialog>("OptionsDialog", argument);
    Press(SliderX(d->MusicSlider(), 0.1f), SliderY(d->MusicSlider()));
    Release(0, 0);
    Press(SliderX(d->SoundSlider(), 0.3f), SliderY(d->SoundSlider()));
    Release(0, 0);
    Click(MidX(d->CreditsButton()), MidY(d->CreditsButton()));
    EXPECT_FALSE(d->IsOpen());
    EXPECT_EQ(NextDialog(), "CreditsDialog");
    EXPECT_EQ(Dialog()->GetNextDialogArgument(), argument);
    const OptionsDialog back(argument);
    EXPECT_NEAR(back.MusicSlider().value, 0.1f, 0.01f) << argument;
    EXPECT_NEAR(back.SoundSlider().value, 0.3f, 0.01f) << argument;
    EXPECT_NEAR(sound->GetVolume(kMusicGroup), 0.1f, 0.01f) << argument;
  }
}

// With the pointer resting on "credits", Enter presses "done" and nothing else.
TEST_F(OptionsDialogTest, EnterPressesOnlyTheDefaultButton) {
  auto* d = Open<OptionsDialog>("OptionsDialog", 1);
  MoveTo(MidX(d->CreditsButton()), MidY(d->CreditsButton()));
  ASSERT_EQ(d->CreditsButton().state, ImageButton::kHover);
  Key(13);
  EXPECT_EQ(NextDialog(), "GameMenuDialog");
  EXPECT_NE(d->CreditsButton().state, ImageButton::kPressed);
  // Closing: no more input reaches it.
  Click(MidX(d->CreditsButton()), MidY(d->CreditsButton()));
  EXPECT_EQ(NextDialog(), "GameMenuDialog");
}

TEST_F(OptionsDialogTest, OpensFromTheScreensTableAndRollsUp) {
  auto* d = Open<OptionsDialog>("OptionsDialog", 0);
  ASSERT_TRUE(d);
  Key(27);
  int ticks = 0;
  while (screen->GetDialog() && ticks < 200) Tick(*screen, 1), ++ticks;
  EXPECT_EQ(screen->GetDialog(), nullptr);
  EXPECT_GE(ticks, 60);
  EXPECT_LE(ticks, 63);
}

}  // namespace
