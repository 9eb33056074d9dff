/*
 * Gives the small dialogs one common button look, and resets the state of every listed button
 * except the one a pressed key stands for.
 */
#include "game/frontend/dialogs/DialogButtons.h"

#include "game/frontend/widgets/ColorTable.h"
#include "game/play/GameHelpers.h"
#include "game/playdraw/GameResources.h"

namespace {

constexpr int kTexDialogButton = 12;
constexpr float kDialogButtonScale = 0.7f;
constexpr int kEnter = 13, kEscape = 27;

}  // namespace

ImageButton MakeDialogButton(int x, int y, const TString& label) {
  ImageButton button(x, y, GlobalTexture(kTexDialogButton), gRes.fonts[kFontCentred].get(), label,
                     kDialogButtonScale);
  button.SetColorSet(kDialogButtonColors);
  return button;
}

void KeepOnlyKeyButton(int key, const ImageButton* defaultButton, const ImageButton* cancelButton,
                       std::initializer_list<ImageButton*> buttons) {
  // Only the low byte of the key counts: 13 and 269 both mean Enter, since 269 & 0xFF is 13. Any
  // other key, or a key whose button pointer is null, changes no button.
  const ImageButton* keyButton = (key & 0xFF) == kEnter    ? defaultButton
                                 : (key & 0xFF) == kEscape ? cancelButton
                                                           : nullptr;
  if (!keyButton) return;
  for (ImageButton* button : buttons)
    if (button != keyButton) button->state = ImageButton::kNormal;
}
