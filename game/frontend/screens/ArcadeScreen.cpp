/*
 * Shows one arcade level at a time and starts it. The selected level lives in the profile, not in
 * the screen: the arrows write it there, and preview, texts and lock are each derived from it
 * again. A change runs through the phases in Update, so the old preview fades behind the curtain,
 * is replaced while fully covered, and the new one fades in. BuildPreview has to run before
 * UpdateTexts, because it also selects the score table that the personal best is read from.
 */
#include "game/frontend/screens/ArcadeScreen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/TRect.h"
#include "engine/host/HostChannel.h"
#include "engine/scores/TZnHiscores.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "game/frontend/screens/CentredText.h"
#include "game/frontend/screens/ScreenFactory.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/play/PlayField.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr int kTexButton = 12, kTexBlackRect = 61, kTexNextLevel = 62, kTexPreviousLevel = 63;
constexpr int kLastSingleLevel = 8;
constexpr int kTypedKeep = 10;
constexpr int kPreviewX = 232, kPreviewY = 137;
// Applied once per update, so a full fade takes about 100 updates, one second at 10 ms a tick.
constexpr float kFadeStep = 0.01f;
// The mode heading: centred 15 pixels below y 37, in a box tall enough for its
// 1.3 scale (a 30-pixel box would leave no room for the line).
constexpr int kHeadingTop = 27, kHeadingHeight = 50;
// Room left between the level title and each level arrow.
constexpr int kTitleMargin = 2;

TColor Brown(float alpha) {
  return TColor(115 / 255.0f, 54 / 255.0f, 15 / 255.0f, alpha);
}

int TextureWidth(const std::shared_ptr<TTexture>& t) {
  return t ? t->GetWidth() : 0;
}
int TextureHeight(const std::shared_ptr<TTexture>& t) {
  return t ? t->GetHeight() : 0;
}

}  // namespace

ArcadeScreen::ArcadeScreen(int mode) {
  mMode = mode == 1 ? 1 : 0;
  mBackground = TTexture::Get("arcadescreen/back", 0);
  mCurtain = TTexture::Get("arcadescreen/trans", 0);
  TTextLayout* font = gRes.fonts[kFontCentred].get();
  auto make = [&](int x, int y, int texture, const TString& label) {
    auto button = std::make_unique<ImageButton>(x, y, GlobalTexture(texture), font, label, 0.7f);
    button->SetColorSet(kDialogButtonColors);
    return button;
  };
  mButtons[kPlay] = make(617, 553, kTexButton, GetText("play"));
  mButtons[kBack] = make(47, 553, kTexButton, GetText("back"));
  mButtons[kSwitchMode] =
      make(335, 553, kTexButton, GetText(IsChallengeMode() ? "single game" : "challenge"));
  mButtons[kPrevious] = make(310, 391, kTexPreviousLevel, TString());
  mButtons[kNext] = make(438, 391, kTexNextLevel, TString());
  mButtons[kPrevious]->visible = !IsChallengeMode();
  mButtons[kNext]->visible = !IsChallengeMode();
  mDefaultButton = mButtons[kPlay].get();
  mCancelButton = mButtons[kBack].get();
  SetFieldGeometry(1);
  BuildPreview();
  UpdateTexts();
  UpdateLock();
}

// Defined here, where ImageButton and PlayField are complete types, as the unique_ptr members need
// for deletion.
ArcadeScreen::~ArcadeScreen() = default;

int ArcadeScreen::GetSelectedLevel() const {
  ProfileManager* profiles = GetProfileManager();
  if (!profiles) return IsChallengeMode() ? 9 : 0;
  if (IsChallengeMode()) return profiles->GetArcadeChallengeLevel();
  // A stored level outside the ring reads as its nearest end.
  return std::clamp(profiles->GetArcadeSingleLevel(), 0, kLastSingleLevel);
}

void ArcadeScreen::BuildPreview() {
  mPreview.reset();
  const int level = GetSelectedLevel();
  if (ProfileManager* profiles = GetProfileManager()) profiles->SetCurrentGameMode(level);
  mPreview = std::make_unique<PlayField>(level);
  mPreview->mSimulation = true;
  mPreview->mSounds = nullptr;
}

void ArcadeScreen::UpdateTexts() {
  const int level = GetSelectedLevel();
  mPlace = GetText(TString::Format("location%02d", level / 10));
  // Levels count from 0 in tens: 8 gives location00 and 1-9, while 12 gives location01 and 2-3.
  mTitle = TString::Format("%s %d-%d", GetText("level").CStr(), level / 10 + 1, level % 10 + 1);
  int score = 0;
  ProfileManager* profiles = GetProfileManager();
  if (profiles && profiles->GetHiscores())
    profiles->GetHiscores()->FindPlayerScore(0, &score, nullptr, nullptr, 0);
  mBest = GetText("personal best") + ": " + (score != 0 ? FormatNumber(score) : TString("---"));
}

void ArcadeScreen::UpdateLock() {
  ProfileManager* profiles = GetProfileManager();
  // Without a profile, -1 lies below both fallback levels, 0 and 9, so Play stays disabled. With 3
  // open, level 3 can be played and level 4 is locked.
  const int open = profiles ? profiles->GetOpenLevelNum() : -1;
  mLocked = open < GetSelectedLevel();
  mButtons[kPlay]->enabled = !mLocked;
}

void ArcadeScreen::Update() {
  if (mPhase == kFadingIn) {
    mAlpha += kFadeStep;
    if (mAlpha >= 1) mAlpha = 1, mPhase = kShown;
  } else if (mPhase == kFadingOut) {
    mAlpha -= kFadeStep;
    if (mAlpha <= 0) mAlpha = 0, mPhase = kRebuild;
  } else if (mPhase == kRebuild) {
    BuildPreview();
    UpdateTexts();
    UpdateLock();
    mPhase = kFadingIn;
  }
  if (mPreview) mPreview->Update();
}

// The point is ignored: a button answers from the state that the preceding move, or a key press,
// left it in. At most one branch runs per press.
void ArcadeScreen::OnMouseDown(int, int) {
  if (mButtons[kPlay]->OnMouseDown()) {
    gGameMode = IsChallengeMode() ? 2 : 1;
    RequestScreen("GameScreen", GetSelectedLevel());
    if (gCorvexEdition) HostGameReady("Arcade");
  } else if (mButtons[kBack]->OnMouseDown()) {
    RequestScreen("MenuScreen", 0);
  } else if (mButtons[kSwitchMode]->OnMouseDown()) {
    // The mode is set in the constructor, so switching asks for a fresh ArcadeScreen.
    RequestScreen("ArcadeScreen", IsChallengeMode() ? 0 : 1);
  } else if (mButtons[kPrevious]->OnMouseDown()) {
    StepLevel(-1);
  } else if (mButtons[kNext]->OnMouseDown()) {
    StepLevel(1);
  }
}

// Steps through the ring 0 to 8: forward from 8 comes 0, back from 0 comes 8. The choice is stored
// at once, but preview and texts follow only when the fade-out ends. Another step during the fade
// just changes the stored level, so one rebuild serves both.
void ArcadeScreen::StepLevel(int delta) {
  int level = GetSelectedLevel() + delta;
  if (level < 0) level = kLastSingleLevel;
  if (level > kLastSingleLevel) level = 0;
  if (ProfileManager* profiles = GetProfileManager()) profiles->SetArcadeSingleLevel(level);
  mPhase = kFadingOut;
}

void ArcadeScreen::OnMouseMove(int x, int y) {
  for (auto& button : mButtons) button->OnMouseMove(x, y);
}

void ArcadeScreen::OnKeyChar(int key) {
  if (!gCheatsEnabled) return;
  std::string typed = mTypedKeys.CStr();
  typed += static_cast<char>(key & 0xFF);
  // Keeps the last 10 characters, so the word is found even after other typing, without the buffer
  // growing.
  if (typed.size() > kTypedKeep) typed.erase(0, typed.size() - kTypedKeep);
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  mTypedKeys = typed.c_str();
  if (typed.find(kArcadeCheatWord) == std::string::npos) return;
  if (ProfileManager* profiles = GetProfileManager()) profiles->SetOpenLevelNum(99);
  // Emptied so that the next key does not find the same word again; the fade then leads to a
  // rebuild, which works out the lock anew.
  mTypedKeys = "";
  mPhase = kFadingOut;
}

void ArcadeScreen::Draw() {
  DrawSpriteRotated(mBackground, 400, 300, 1, 1, 0);
  if (mPreview) mPreview->Draw();
  if (mLocked) DrawLockedOverlay();
  // Drawn above the preview and its lock overlay with opacity 1 - mAlpha: at mAlpha 0 it covers
  // both, at 1 it is gone.
  DrawSpriteTinted(mCurtain, kPreviewX, kPreviewY, 1 - mAlpha);
  DrawTexts();
  for (const auto& button : mButtons) button->Draw();
}

void ArcadeScreen::DrawLockedOverlay() const {
  const int w = TextureWidth(mCurtain), h = TextureHeight(mCurtain);
  DrawSpriteSized(GlobalTexture(kTexBlackRect), kPreviewX, kPreviewY, float(w), float(h), 0.5f);
  DrawCentredText(GetText("locked"), kPreviewX, kPreviewY, int(float(w) * kArtScale),
                  int(float(h) * kArtScale), 1.1f, 0, TColor(1, 1, 1, mAlpha));
}

void ArcadeScreen::DrawTexts() const {
  DrawCentredText(mPlace, 0, 87, 800, 30, 1.0f, 0, TColor(1, 1, 1, mAlpha));
  DrawCentredText(mTitle, 0, 400, 800, 30, TitleScale(), -10, Brown(mAlpha));
  DrawCentredText(mBest, 0, 445, 800, 30, 1.0f, 0, Brown(mAlpha));
  DrawCentredText(GetText(IsChallengeMode() ? "challenge mode" : "single mode"), 0, kHeadingTop, 800,
                  kHeadingHeight, 1.3f, 0, Brown(1));
}

// The title stands centred between the level arrows; one wider than the gap
// is drawn smaller, so that no arrow hides the level's number.
float ArcadeScreen::TitleScale() const {
  const ImageButton& previous = *mButtons[kPrevious];
  const ImageButton& next = *mButtons[kNext];
  TTextLayout* layout = gRes.fonts[kFontCentred].get();
  if (!layout || IsChallengeMode()) return 1.0f;  // no arrows there
  layout->SetSize(800, 30);
  layout->SetText(mTitle);
  TRect bounds;
  layout->GetBounds(&bounds);
  const int width = bounds.right - bounds.left;
  // The title is centred on x 400, so the nearer arrow sets half the gap. On the right that is 438
  // - 400 - 2 = 36; if the left side leaves no less, the gap is 72 and a title 90 wide is drawn at
  // 0.8. A gap of zero or less gives no usable scale, so the title keeps its full size.
  const int gap = 2 * (std::min(400 - (previous.x + previous.Width()), next.x - 400) - kTitleMargin);
  return width > gap && gap > 0 ? float(gap) / float(width) : 1.0f;
}

std::unique_ptr<CScreen> MakeArcadeScreen(int mode) {
  return std::make_unique<ArcadeScreen>(mode);
}
