/*
 * Chooses a story from the profile's adventure level once, at construction, and draws its place
 * name and text over three pictures. A click counts only when the play button accepts it, which
 * depends on the mouse moves passed to it earlier. An accepted click sets the game mode, gives the
 * profile a level if it has none, and requests the next screen.
 */
#include "game/frontend/screens/StoryScreen.h"

#include <algorithm>

#include "engine/host/HostChannel.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/dialogs/DialogButtons.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "game/frontend/screens/CentredText.h"
#include "game/frontend/screens/ScreenFactory.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/frontend/widgets/InterfaceScale.h"
#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameDrawing.h"

namespace {

int ArtHeight(const std::shared_ptr<TTexture>& texture) {
  return ScaledPixels(static_cast<float>(TextureHeight(texture)));
}

}  // namespace

std::unique_ptr<CScreen> MakeStoryScreen() {
  return std::make_unique<StoryScreen>();
}

StoryScreen::StoryScreen()
    : mBack(TTexture::Get("storyscreen/back00")),
      mTop(TTexture::Get("storyscreen/top")),
      mBottom(TTexture::Get("storyscreen/bottom")) {
  mPlay = std::make_unique<ImageButton>(MakeDialogButton(330, 550, GetText("play")));
  mDefaultButton = mCancelButton = mPlay.get();
  ProfileManager* profiles = GetProfileManager();
  // Without a profile manager the level is -1, which gives story 0. Level 9 gives (9 + 1) / 10 =
  // 1, level 10 still gives 1, and level 99 gives 10.
  const int level = profiles ? profiles->GetAdvLevelNum() : -1;
  // A damaged profile may hold any level: show the nearest story there is.
  mStoryNumber = std::clamp((level + 1) / 10, 0, kLastStory);
}

StoryScreen::~StoryScreen() = default;

TString StoryScreen::GetPlaceLabel() const {
  // Stories 0 and 1 share location00; story 2 gives location01.
  return TString::Format("location%02d", std::max(mStoryNumber - 1, 0));
}

TString StoryScreen::GetStoryLabel() const {
  return TString::Format("story%d", mStoryNumber);
}

void StoryScreen::OnMouseMove(int x, int y) {
  mPlay->OnMouseMove(x, y);
}

void StoryScreen::OnMouseDown(int, int) {
  if (!mPlay->OnMouseDown()) return;
  gGameMode = 0;
  ProfileManager* profiles = GetProfileManager();
  if (!profiles) return;
  // Must come before the request, which would otherwise pass -1 on as the level.
  if (profiles->GetAdvLevelNum() == -1) profiles->SetAdvLevelNum(0);
  if (profiles->GetOpenLevelNum() > 0) {
    RequestScreen("GameScreen", profiles->GetAdvLevelNum());
    if (gCorvexEdition) HostGameReady("Adventure");
  } else {
    // A player who has not finished the first level yet sees the rules first.
    RequestScreen("HowToPlayScreen", 1);
  }
}

void StoryScreen::Draw() {
  const TColor& text = GetColor(kBodyTextColor);
  // Starts two pixels above the top band's lower edge; the band is drawn afterwards, over the
  // overlap.
  DrawSprite(mBack, 0, static_cast<float>(ArtHeight(mTop) - 2));
  DrawSprite(mTop, 0, 0);
  DrawSprite(mBottom, 0, static_cast<float>(600 - ArtHeight(mBottom)));
  DrawCentredText(GetText(GetPlaceLabel()), -5, 11, 800, 30, 1.1f, 0, text);
  mPlay->Draw();
  DrawCentredText(GetText(GetStoryLabel()), 69, 475, 659, 85, 1, -5, text);
}
