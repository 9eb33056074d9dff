/*
 * Builds four buttons from one table and turns a click on one of them into the next dialog or
 * screen. Pointer moves go to every button, and a click then asks the buttons in turn without its
 * coordinates, so their state must be up to date before it arrives. The first button that answers
 * takes the click.
 */
#include "game/frontend/dialogs/GameMenuDialog.h"

#include "game/frontend/dialogs/DialogButtons.h"
#include "game/frontend/dialogs/DialogFactory.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"

namespace {

struct ButtonPlace {
  int x, y;
  const char* label;
};
// Local coordinates, in the order of GameMenuDialog::Button.
constexpr ButtonPlace kPlaces[GameMenuDialog::kButtonCount] = {
    {70, 50, "resume"}, {225, 50, "help"}, {70, 100, "options"}, {225, 100, "quit"}};

}  // namespace

std::unique_ptr<CDialog> MakeGameMenuDialog() {
  return std::make_unique<GameMenuDialog>();
}

GameMenuDialog::GameMenuDialog() {
  SetSizeInTiles(2, 1);
  mTitle = GetText("game menu");
  // The loop index is both the table row and the Button value, so a new button needs the same
  // position in each.
  for (int i = 0; i < kButtonCount; ++i)
    mButtons[i] = std::make_unique<ImageButton>(
        MakeDialogButton(kPlaces[i].x, kPlaces[i].y, GetText(kPlaces[i].label)));
  mCancelButton = mButtons[kResume].get();
}

GameMenuDialog::~GameMenuDialog() = default;

// Escape stands for a click on resume only, whatever button the pointer left hovered.
void GameMenuDialog::KeyChar(int key) {
  KeepOnlyKeyButton(
      key, mDefaultButton, mCancelButton,
      {mButtons[kResume].get(), mButtons[kHelp].get(), mButtons[kOptions].get(), mButtons[kQuit].get()});
  CDialog::KeyChar(key);
}

void GameMenuDialog::Draw() {
  for (const auto& button : mButtons) button->Draw();
}

void GameMenuDialog::OnMouseMove(int x, int y) {
  for (const auto& button : mButtons) button->OnMouseMove(x, y);
}

void GameMenuDialog::OnMouseDown(int, int) {
  if (mButtons[kResume]->OnMouseDown()) {
    Close();
  } else if (mButtons[kHelp]->OnMouseDown()) {
    // The game screen keeps its field for the help pages, which come back to it.
    CloseToScreen("HowToPlayScreen", 2);
  } else if (mButtons[kOptions]->OnMouseDown()) {
    // With argument 1 the "done" button of the options dialog opens this menu again.
    CloseToDialog("OptionsDialog", 1);
  } else if (mButtons[kQuit]->OnMouseDown()) {
    // The arcade argument is the game mode less one: mode 1 passes 0 and mode 2 passes 1.
    if (gGameMode == 0)
      CloseToScreen("MenuScreen", 0);
    else if (gGameMode == 1)
      CloseToScreen("ArcadeScreen", 0);
    else if (gGameMode == 2)
      CloseToScreen("ArcadeScreen", 1);
  }
}
