/*
 * Moves the adventure on when the dialog is built, reveals the results line by line, and files the
 * score when the player leaves. The constructor raises advlevelnum first, so the choice of
 * buttons, the next screen and the score tables all work with a number one past the level just
 * won. OnUpdate advances the single counter mCount, and Draw turns it into a share for each line.
 * The results stay in gPlayState and are read again whenever they are needed.
 */
#include "game/frontend/dialogs/LevelCompleteDialog.h"

#include <algorithm>
#include <numbers>

#include "engine/host/HostChannel.h"
#include "engine/render/TRenderer.h"
#include "engine/scores/TZnHiscores.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/dialogs/DialogButtons.h"
#include "game/frontend/dialogs/DialogFactory.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr int kSoundVictory = 16;
constexpr int kQuitX = 70, kContinueX = 225, kCentredX = 150, kButtonY = 255;
constexpr int kLabelX = 100, kLabelTop = 50, kValueX = 290, kValueTop = 60, kLineHeight = 32;
constexpr int kValueWidth = 256, kValueHeight = 32;

const char* const kLabels[LevelCompleteDialog::kLines] = {
    "score:", "accuracy:", "marbles kept:", "max combo:", "extra bonus:", "total scores:"};

std::unique_ptr<ImageButton> MakeButton(int x, const char* label) {
  return std::make_unique<ImageButton>(MakeDialogButton(x, kButtonY, GetText(label)));
}

bool IsAdventure() {
  return gGameMode == 0;
}

}  // namespace

std::unique_ptr<CDialog> MakeLevelCompleteDialog() {
  return std::make_unique<LevelCompleteDialog>();
}

LevelCompleteDialog::LevelCompleteDialog() {
  PlayGameSound(kSoundVictory);
  SetSizeInTiles(2, 2);
  mTitle = GetText("level complete");
  // Must come before the group test below: after level 9 the number is 10 by then, and 10 % 10 ==
  // 0 marks the group as done.
  AdvanceAdventure();
  ShowArrowPointer();
  mQuitButton = MakeButton(kQuitX, "quit");
  mContinueButton = MakeButton(kContinueX, "continue");
  mDefaultButton = mContinueButton.get();
  ProfileManager* profile = GetProfileManager();
  const bool groupDone = IsAdventure() && profile && profile->GetAdvLevelNum() % 10 == 0;
  if (groupDone || !IsAdventure()) {
    // One centred button that reads "continue" and leaves by the quit path.
    mContinueButton->visible = false;
    mQuitButton->label = GetText("continue");
    mQuitButton->x = kCentredX;
    mDefaultButton = mQuitButton.get();
  }
  // Sets again the flag that AdvanceAdventure has just cleared. The profile cannot be null here,
  // because groupDone is true only with one.
  if (groupDone) profile->SetConquestAnim(true);
  mCount = 0;
  MakeValueTextures();
}

LevelCompleteDialog::~LevelCompleteDialog() = default;

// From here on advlevelnum names the next level to play.
void LevelCompleteDialog::AdvanceAdventure() {
  ProfileManager* profile = GetProfileManager();
  if (!IsAdventure() || !profile) return;
  // The open level only rises: winning level 4 with 3 open makes it 4, while replaying level 2
  // with 7 open leaves it at 7. The level number itself moves on by one in both cases.
  const int level = profile->GetAdvLevelNum();
  if (level > profile->GetOpenLevelNum()) profile->SetOpenLevelNum(level);
  profile->SetAdvLevelNum(level + 1);
  profile->SetConquestAnim(false);
}

// Each value as a transparent picture, for its turn-in; the layout copies its
// coverage into the picture's alpha, so the text is all that shows.
void LevelCompleteDialog::MakeValueTextures() {
  const TColor clear(1, 1, 1, 0);
  const TColor colour = GetColor(kBodyTextColor);
  // One layout serves all six pictures and is released through DeleteTextLayout when the function
  // returns, early or not.
  std::unique_ptr<TTextLayout, void (*)(TTextLayout*)> layout(
      CreateTextLayout(TString(), kValueWidth, kValueHeight, TTextLayout::kCenter | TTextLayout::kMiddle,
                       kGameFontFile, kGameFontSize, &colour),
      DeleteTextLayout);
  if (!layout) return;
  layout->SetRenderFlag();
  const TRect box(0, 0, kValueWidth, kValueHeight);
  for (int i = 0; i < kLines; ++i) {
    mValueTextures[i] = TTexture::Create(kValueWidth, kValueHeight, true);
    // A line without a picture is tolerated: Draw leaves its value blank during the turn-in and
    // shows the plain text once the share reaches 1.
    if (!mValueTextures[i]) continue;
    TRenderer::Instance()->FillRect(box, clear, mValueTextures[i]);
    layout->SetText(ValueText(i));
    layout->Draw(box, 1, 0, 1, mValueTextures[i]);
  }
}

// The sum is worked out on each call and not written back, so asking for it several times on the
// way out does not add the level twice.
int LevelCompleteDialog::TotalScore() {
  const LevelResults& r = gPlayState.results;
  return gPlayState.totalScore + r.levelScore + r.extraBonus;
}

// Feeds both the pictures made at opening and the text drawn later, so the two match only while
// gPlayState.results stays unchanged.
TString LevelCompleteDialog::ValueText(int line) {
  const LevelResults& r = gPlayState.results;
  switch (line) {
    case 0:
      return FormatNumber(r.levelScore);
    case 1:
      return TString::Format("%d %%", r.accuracy);
    case 2:
      return TString::Format("%d", r.marblesKept);
    case 3:
      return TString::Format("%d", r.maxCombo);
    case 4:
      return FormatNumber(r.extraBonus);
    case 5:
      return FormatNumber(TotalScore());
    default:
      return TString();
  }
}

float LevelCompleteDialog::LineShare(float count, int line) {
  if (line == 0) return std::min(count, 1.0f);
  return count > static_cast<float>(line + 1) ? 1.0f : count - static_cast<float>(line);
}

void LevelCompleteDialog::OnUpdate() {
  // The count stops exactly at 6, where the last line gets 6 - 5 = 1 and so changes from picture
  // to text.
  if (mCount < kLines) mCount = std::min(mCount + kCountStep, static_cast<float>(kLines));
}

void LevelCompleteDialog::Draw() {
  const TColor& colour = GetColor(kBodyTextColor);
  for (int i = 0; i < kLines; ++i) {
    DrawText(GetText(kLabels[i]), kLabelX, static_cast<float>(kLabelTop + i * kLineHeight), 1, colour, -1);
    const float share = LineShare(mCount, i);
    const float y = static_cast<float>(kValueTop + i * kLineHeight);
    // The angle grows with the share, a quarter turn at 0.25 and a full circle near 1, so the text
    // takes over from a picture that is upright again.
    if (share >= 1) {
      DrawText(ValueText(i), kValueX, y, 1, colour, 0);
    } else if (share >= 0 && mValueTextures[i]) {
      // It fades in while turning once.
      mValueTextures[i]->Draw(kValueX, y, share, 1, share * 2 * std::numbers::pi_v<float>, 0);
    }
  }
  mQuitButton->Draw();
  mContinueButton->Draw();
}

// Enter stands for a click on the default button only: the other one, left
// hovered by the pointer, must not fire with it.
void LevelCompleteDialog::KeyChar(int key) {
  KeepOnlyKeyButton(key, mDefaultButton, mCancelButton, {mQuitButton.get(), mContinueButton.get()});
  CDialog::KeyChar(key);
}

void LevelCompleteDialog::OnMouseMove(int x, int y) {
  mQuitButton->OnMouseMove(x, y);
  mContinueButton->OnMouseMove(x, y);
}

void LevelCompleteDialog::OnMouseDown(int, int) {
  if (mQuitButton->OnMouseDown()) {
    OnQuit();
  } else if (mContinueButton->OnMouseDown()) {
    // Only in the adventure, with levels of the group still to play.
    ProfileManager* profile = GetProfileManager();
    // This is already the level to play next. With 9 the test below gives 10 % 10 == 0 and leads
    // to the story page; with 4 the game screen opens on level 4.
    const int next = profile ? profile->GetAdvLevelNum() : 0;
    // A master challenge closes every group; the story page introduces it.
    if ((next + 1) % 10 == 0)
      CloseToScreen("StoryScreen", 0);
    else
      CloseToScreen("GameScreen", next);
    RecordResult();
  }
}

// Also serves the single centred "continue" button, so it handles finished groups and arcade
// levels as well as a plain quit.
void LevelCompleteDialog::OnQuit() {
  if (!IsAdventure()) {
    CloseToScreen("ArcadeScreen", gGameMode == 1 ? 0 : 1);
    RecordResult();
    return;
  }
  ProfileManager* profile = GetProfileManager();
  // The number has already moved on, so 10 here means that level 9 was just won.
  if (profile && profile->GetAdvLevelNum() == kLastAdventureLevel) {
    if (gCorvexEdition) {
      HostMaxLevelReached();
      HostScoreSubmit(TotalScore());
      HostGameEnd();
    }
    CloseToScreen("MoreInfoScreen", 1);
    // Recording needs the adventure's level number, so it has to come before the reset.
    RecordResult();
    profile->ResetAdventure();
    return;
  }
  CloseToScreen("MenuScreen", 0);
  RecordResult();
}

void LevelCompleteDialog::RecordResult() {
  if (gCorvexEdition) {
    HostScoreBroadcast(TotalScore());
    HostGameBreak();
  }
  ProfileManager* profile = GetProfileManager();
  if (!profile) return;
  profile->FileScore(TotalScore());
  // The group's starting score belongs to the adventure: an arcade level must
  // not overwrite it.
  if (!IsAdventure()) return;
  // Reached with 10 after level 9, for example: the local score then becomes the starting score of
  // the next group.
  if (profile->GetAdvLevelNum() % 10 == 0) profile->SetPrevScore(profile->GetPlayerLocalScore());
  RecordLevelBest();
}

// The level's own table keeps the player's best of level score and bonus; it
// only grows.
void LevelCompleteDialog::RecordLevelBest() {
  // Needs no null check, since RecordResult returns earlier without a profile.
  ProfileManager* profile = GetProfileManager();
  TZnHiscores* scores = profile->GetHiscores();
  const int score = gPlayState.results.levelScore + gPlayState.results.extraBonus;
  // Selects the table of the level just played, one below the advanced number: 5 stands for level
  // 4. It must precede the lookup and the insertion, and the mode is set to -1 once both are done.
  profile->SetCurrentGameMode(profile->GetAdvLevelNum() - 1);
  int best = 0;
  // A player without an entry counts as having 0, so a score of 0, like one that merely equals the
  // best, adds nothing.
  if (!scores->FindPlayerScore(0, &best, nullptr, nullptr, 0)) best = 0;
  if (best < score) scores->AddScore(score, true, nullptr, nullptr);
  profile->SetCurrentGameMode(-1);
}
