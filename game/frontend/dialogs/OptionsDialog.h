// OptionsDialog: the settings panel. Music and effects volumes, mute, hints,
// "done" (stores the volumes and leaves) and "credits".
//
// Opened from the main menu (argument 0) and from the in-game menu (argument
// 1); "done" (also Enter and Escape) goes back by the argument, and the credits
// dialog returns here with it. Volumes are heard while dragged; only "done"
// stores them in the profile. Main thread only.
#pragma once

#include "game/frontend/dialogs/CDialog.h"
#include "game/frontend/widgets/CheckBox.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/frontend/widgets/Slider.h"

class OptionsDialog : public CDialog {
 public:
  explicit OptionsDialog(int argument);

  void Draw() override;
  void OnUpdate() override {}
  void OnMouseDown(int x, int y) override;
  void OnMouseUp(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void KeyChar(int key) override;

  const Slider& MusicSlider() const { return mMusic; }
  const Slider& SoundSlider() const { return mSound; }
  const CheckBox& MuteBox() const { return mMute; }
  const CheckBox& HintsBox() const { return mHints; }
  const ImageButton& DoneButton() const { return mDone; }
  const ImageButton& CreditsButton() const { return mCredits; }

 private:
  void ToggleMute();
  void Done();

  Slider mMusic;
  Slider mSound;
  CheckBox mMute;
  CheckBox mHints;
  ImageButton mDone;
  ImageButton mCredits;
};
