/*
 * Lets the player change volumes, mute and hints, each taking effect at its own time. Slider
 * changes are passed on unsaved straight away and saved in Done, while the two check boxes act on
 * the click itself. The widgets take their starting values from the profile when the dialog is
 * built, or from defaults without one. The argument is handed on to the credits dialog and decides
 * in Done where the player goes next.
 */
#include "game/frontend/dialogs/OptionsDialog.h"

#include "engine/host/HostChannel.h"
#include "engine/sound/TSound.h"
#include "engine/sound/TSoundManager.h"
#include "game/frontend/dialogs/DialogButtons.h"
#include "game/frontend/dialogs/DialogFactory.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/play/GameHelpers.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "game/playdraw/MusicPlayer.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr int kTexSliderEmpty = 14, kTexSliderFull = 15, kTexSliderThumb = 16, kTexCheckBox = 18;
constexpr int kSoundHover = 3;
constexpr float kDefaultLevel = 0.75f;
constexpr int kFooterTop = 325, kFooterHeight = 30;

Slider MakeVolumeSlider(int x, int y, const char* label, float level) {
  Slider slider(x, y, GetText(label), GlobalTexture(kTexSliderFull), GlobalTexture(kTexSliderEmpty),
                GlobalTexture(kTexSliderThumb), GetColor(kBodyTextColor), gRes.fonts[kFontCentred].get());
  slider.SetValue(level);
  return slider;
}

CheckBox MakeOptionBox(int x, int y, const char* label, bool checked) {
  CheckBox box(x, y, GetText(label), GlobalTexture(kTexCheckBox), GetColor(kBodyTextColor),
               gRes.fonts[kFontLeft].get());
  box.checked = checked;
  return box;
}

bool IsWebEdition() {
  return IsCorvexEdition() || IsHalvoEdition();
}

// What the player hears: in a web edition the player's mute lives with the
// page channel, elsewhere in the profile.
bool IsMuted(ProfileManager* profiles) {
  if (IsWebEdition()) return HostIsUserMuted();
  return profiles && profiles->IsSoundOff();
}

// What the player hears at once, and what a new options dialog (the one the
// credits return to) reads again; only "done" saves either level.
void SetUnsavedMusicLevel(float value) {
  // The second parameter, false, marks the level as not to be saved; Done passes true. Without a
  // profile the value goes straight to the music group, if there is a sound manager.
  if (ProfileManager* profiles = GetProfileManager())
    profiles->SetMusicLevel(value, false);
  else if (TSoundManager* sound = TSoundManager::Get())
    sound->SetGroupVolume(kSoundGroupMusic, value);
}

void SetUnsavedSoundLevel(float value) {
  if (ProfileManager* profiles = GetProfileManager()) profiles->SetSoundLevel(value, false);
}

}  // namespace

OptionsDialog::OptionsDialog(int argument)
    : mMusic(MakeVolumeSlider(90, 50, "music volume",
                              GetProfileManager() ? GetProfileManager()->GetMusicLevel() : kDefaultLevel)),
      mSound(MakeVolumeSlider(90, 100, "sound volume",
                              GetProfileManager() ? GetProfileManager()->GetSoundLevel() : kDefaultLevel)),
      mMute(MakeOptionBox(120, 150, "mute all sounds", IsMuted(GetProfileManager()))),
      mHints(
          MakeOptionBox(120, 190, "show hints", GetProfileManager() && GetProfileManager()->GetShowHint())),
      mDone(MakeDialogButton(225, 250, GetText("done"))),
      mCredits(MakeDialogButton(70, 250, GetText("credits"))) {
  mArgument = argument;
  SetSizeInTiles(2, 2);
  mTitle = GetText("options");
  // Escape does not discard anything: it stands for "done" just as Enter does, so it saves both
  // volumes as well.
  mDefaultButton = &mDone;
  mCancelButton = &mDone;
}

void OptionsDialog::Draw() {
  mMusic.Draw();
  mSound.Draw();
  mMute.Draw();
  mHints.Draw();
  mDone.Draw();
  mCredits.Draw();
  // A footer below the panel's visible part: clipped away with the shipped art.
  if (TTextLayout* footer = gRes.fonts[kFontCentred].get()) {
    // The sliders were given this same font object, so its text, colour and size are set again
    // here before each drawing.
    footer->SetText(GetText("you marble"));
    footer->SetColor(GetColor(kBodyTextColor));
    footer->SetSize(mWidth, kFooterHeight);
    DrawLaidOutText(*footer, TRect(0, kFooterTop, mWidth, 600), 1.0f, 0, 1, nullptr);
  }
}

void OptionsDialog::OnMouseMove(int x, int y) {
  // A drag is given x alone, so the pointer may stray above or below the slider without affecting
  // the value.
  if (mMusic.OnDrag(x)) SetUnsavedMusicLevel(mMusic.value);
  if (mSound.OnDrag(x)) SetUnsavedSoundLevel(mSound.value);
  mDone.OnMouseMove(x, y);
  mCredits.OnMouseMove(x, y);
}

void OptionsDialog::OnMouseDown(int x, int y) {
  if (mMusic.OnMouseDown(x, y)) SetUnsavedMusicLevel(mMusic.value);
  if (mSound.OnMouseDown(x, y)) SetUnsavedSoundLevel(mSound.value);
  // OnClick has to come first, because the code that follows reads the new state of the box from
  // its checked field.
  if (mMute.OnClick(x, y)) ToggleMute();
  if (mHints.OnClick(x, y)) {
    if (ProfileManager* profiles = GetProfileManager()) profiles->SetShowHint(mHints.checked);
  }
  if (mDone.OnMouseDown()) {
    Done();
  } else if (mCredits.OnMouseDown()) {
    CloseToDialog("CreditsDialog", mArgument);
  }
}

void OptionsDialog::OnMouseUp(int, int) {
  mMusic.OnMouseUp();
  // The player hears the new effects volume once, whatever else is playing.
  if (mSound.dragging) {
    if (const std::shared_ptr<TSound>& hover = gRes.sounds[kSoundHover]) hover->Play(false);
  }
  mSound.OnMouseUp();
}

void OptionsDialog::KeyChar(int key) {
  // The other button must lose its hover before the base class handles the key and presses the one
  // it stands for.
  if (IsOpen()) KeepOnlyKeyButton(key, mDefaultButton, mCancelButton, {&mDone, &mCredits});
  CDialog::KeyChar(key);
}

// The page channel is told the new state, but the profile is only told to flip its own. Box and
// profile agree because the box started from the profile's value: a muted profile starts checked,
// and one click clears both.
void OptionsDialog::ToggleMute() {
  if (IsWebEdition()) {
    HostSetUserMute(mMute.checked);
  } else if (ProfileManager* profiles = GetProfileManager()) {
    profiles->ToggleSoundMute();
  }
}

void OptionsDialog::Done() {
  if (ProfileManager* profiles = GetProfileManager()) {
    profiles->SetMusicLevel(mMusic.value, true);
    profiles->SetSoundLevel(mSound.value, true);
  }
  // Comes after both levels are stored, so that the music player applies the final values.
  GetMusicPlayer().ApplyVolume();
  // Argument 1 means the dialog was opened from the in-game menu, which is opened again; with
  // another value closing is enough.
  if (mArgument == 1) {
    CloseToDialog("GameMenuDialog", 0);
  } else {
    Close();
  }
}

std::unique_ptr<CDialog> MakeOptionsDialog(int argument) {
  return std::make_unique<OptionsDialog>(argument);
}
