// What the game's small dialogs share about their buttons: the look of a
// dialog button, and the rule that one key press fires one button.
#pragma once

#include <initializer_list>

#include "engine/core/TString.h"
#include "game/frontend/widgets/ImageButton.h"

// A button on "dialog/button" with the centred game font, text scale 0.7 and
// the dialog colours (table entries 7, 8 and 9).
ImageButton MakeDialogButton(int x, int y, const TString& label);

// Before Enter or Escape presses the button it stands for, every other button
// of the dialog drops its hover, so that the simulated press finds only the
// key's own button ready (a button under the pointer would fire as well).
void KeepOnlyKeyButton(int key, const ImageButton* defaultButton, const ImageButton* cancelButton,
                       std::initializer_list<ImageButton*> buttons);
