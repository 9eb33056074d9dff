/*
 * Lets the player pick an adventure or arcade mode and turns the choice into a close request for
 * the next screen or dialog. The stored adventure level drives it: the constructor uses it to
 * enable continue and choose the default button, the hint for new game depends on it, and ActOn
 * reads it again to decide where new game and continue lead. Pointer moves update the buttons and
 * the hint, and a press goes to the first button that accepts it.
 */
#include "game/frontend/dialogs/StartDialog.h"

#include <utility>

#include "engine/host/HostChannel.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/dialogs/DialogButtons.h"
#include "game/frontend/dialogs/DialogFactory.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "game/frontend/screens/CentredText.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"

namespace {

constexpr int kBorderTop = 21, kBorderBottom = 22, kBorderLeft = 23, kBorderRight = 24;

struct ButtonSpec {
  const char* label;
  int x, y;
};
// By StartDialog::Button; local coordinates.
constexpr ButtonSpec kButtonSpecs[StartDialog::kButtonCount] = {
    {"new game", 70, 60},    {"continue", 225, 60}, {"single game", 70, 130},
    {"challenge", 225, 130}, {"back", 150, 265},
};

// The adventure level to play next; -1 when none is under way.
int AdvLevelNum() {
  // Without a profile manager the answer is also -1, so continue is disabled and new game leads
  // straight to the story screen.
  ProfileManager* profiles = GetProfileManager();
  return profiles ? profiles->GetAdvLevelNum() : -1;
}

}  // namespace

std::unique_ptr<CDialog> MakeStartDialog() {
  return std::make_unique<StartDialog>();
}

StartDialog::StartDialog() {
  ProfileManager* profiles = GetProfileManager();
  // A level above 99 counts as finished. ResetAdventure stores -1 for it, so this must run before
  // the level is read below: with a stored 100, the dialog opens with continue disabled and new
  // game as the default.
  if (profiles && profiles->GetAdvLevelNum() > 99) profiles->ResetAdventure();
  SetSizeInTiles(2, 2);
  mTitle = GetText("start");
  for (int i = 0; i < kButtonCount; ++i) {
    const ButtonSpec& spec = kButtonSpecs[i];
    mButtons[i] = std::make_unique<ImageButton>(MakeDialogButton(spec.x, spec.y, GetText(spec.label)));
  }
  const bool underWay = AdvLevelNum() != -1;
  mButtons[kContinue]->enabled = underWay;
  mDefaultButton = mButtons[underWay ? kContinue : kNewGame].get();
  mCancelButton = mButtons[kBack].get();
}

StartDialog::~StartDialog() = default;

// Enter and Escape stand for a click on their own button only: a button the
// pointer left hovered must not fire with it.
void StartDialog::KeyChar(int key) {
  KeepOnlyKeyButton(key, mDefaultButton, mCancelButton,
                    {mButtons[kNewGame].get(), mButtons[kContinue].get(), mButtons[kSingleGame].get(),
                     mButtons[kChallenge].get(), mButtons[kBack].get()});
  CDialog::KeyChar(key);
}

void StartDialog::OnMouseMove(int x, int y) {
  static constexpr const char* kHints[] = {nullptr, "continue string", "single string", "challenge string"};
  // Cleared on every move, so the hint disappears once the pointer leaves the buttons.
  mHint = TString();
  for (int i = 0; i < kButtonCount; ++i) {
    // OnMouseMove comes first in the test so that back tracks the pointer too. Back must then be
    // skipped: kHints has four entries, and its index is 4.
    if (!mButtons[i]->OnMouseMove(x, y) || i == kBack) continue;
    if (i == kNewGame) {
      mHint = GetText(AdvLevelNum() == -1 ? "new game string1" : "new game string2");
    } else {
      mHint = GetText(kHints[i]);
    }
  }
}

void StartDialog::OnMouseDown(int, int) {
  for (int i = 0; i < kButtonCount; ++i) {
    if (mButtons[i]->OnMouseDown()) {
      ActOn(static_cast<Button>(i));
      return;
    }
  }
}

void StartDialog::ActOn(Button which) {
  const int level = AdvLevelNum();
  switch (which) {
    case kNewGame:
      if (level == -1) {
        CloseToScreen("StoryScreen", 0);
      } else {
        CloseToDialog("YesNoDialog", 1);  // the new-game warning: resets the adventure when confirmed
      }
      break;
    case kContinue:
      gGameMode = 0;
      CloseToScreen("GameScreen", level);
      if (gCorvexEdition) HostGameReady("Adventure");
      break;
    case kSingleGame:
      CloseToScreen("ArcadeScreen", 0);
      break;
    case kChallenge:
      CloseToScreen("ArcadeScreen", 1);
      break;
    case kBack:
      Close();
      break;
    // kButtonCount is a count, not a button; the loop in OnMouseDown stops below it, so this case
    // does nothing.
    case kButtonCount:
      break;
  }
}

void StartDialog::Draw() {
  const TColor& text = GetColor(kBodyTextColor);
  DrawCentredText(GetText("adventure"), 0, 30, mWidth, 30, 1, 0, text);
  mButtons[kNewGame]->Draw();
  mButtons[kContinue]->Draw();
  DrawCentredText(GetText("arcade"), 0, 100, mWidth, 30, 1, 0, text);
  mButtons[kSingleGame]->Draw();
  mButtons[kChallenge]->Draw();
  DrawCentredText(mHint, 68, 193, 300, 60, 1, -5, text);
  DrawHintFrame();
  mButtons[kBack]->Draw();
}

void StartDialog::DrawHintFrame() const {
  DrawSpriteAnchored(GlobalTexture(kBorderTop), 220, 190, 0, 1);
  DrawSpriteAnchored(GlobalTexture(kBorderBottom), 220, 250, 0, -1);
  for (const auto& [index, x] : {std::pair{kBorderLeft, 62}, std::pair{kBorderRight, 370}}) {
    const TTextureRef& side = GlobalTexture(index);
    // The sides are drawn at the texture's own width, so the texture must be present before
    // GetWidth is called.
    if (side) DrawSpriteRect(side, static_cast<float>(x), 190, 0, 0, side->GetWidth(), 37, 1);
  }
}
