#include "game/frontend/screens/GameScreen.h"

#include "engine/core/TTask.h"
#include "engine/host/HostChannel.h"
#include "engine/scores/TZnHiscores.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/dialogs/CDialog.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "game/frontend/screens/PlayFieldSlot.h"
#include "game/frontend/screens/ScreenFactory.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/play/GameHelpers.h"
#include "game/play/Intellect.h"
#include "game/play/PlayField.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "game/playdraw/MusicPlayer.h"
#include "ui/text/TTextLayout.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

constexpr int kGameButtonTexture = 26;
constexpr float kButtonTextScale = 0.7f;
constexpr int kSoundGameOver = 11;
// Where the "challenge lost" hint asks to appear (the hint has its own place).
const TVec2 kChallengeLostPlace(0.4f, 0.9f);

// Runs the opponent's search from the top modal window's task list without
// owning it. The game screen owns the opponent; the list owns this proxy,
// which ends (and is deleted by the list) at its first run after the opponent
// is gone. So whichever goes first, the screen, its field or the window with
// the list, nothing is deleted twice or removed from a list that is gone.
class OpponentTask : public TTask {
 public:
  explicit OpponentTask(std::weak_ptr<Intellect> opponent) : mOpponent(std::move(opponent)) {}
  bool Run() override {
    const std::shared_ptr<Intellect> opponent = mOpponent.lock();
    return opponent && opponent->Run();
  }
  // The search takes a slice of every pass, as many as the pump runs.
  bool HasIdleWork() const override {
    const std::shared_ptr<Intellect> opponent = mOpponent.lock();
    return opponent && !opponent->IsSearchDone();
  }

 private:
  std::weak_ptr<Intellect> mOpponent;
};

std::unique_ptr<ImageButton> MakeGameButton(int x, int y, const char* label) {
  auto button =
      std::make_unique<ImageButton>(x, y, GlobalTexture(kGameButtonTexture), gRes.fonts[kFontCentred].get(),
                                    GetText(label), kButtonTextScale);
  button->SetColorSet(kGameButtonColors);
  return button;
}

}  // namespace

std::unique_ptr<CScreen> MakeGameScreen(int level) {
  return std::make_unique<GameScreen>(level);
}

GameScreen::GameScreen(int level) {
  if (gCorvexEdition) HostSetLevel(level, 0);
  mMenuButton = MakeGameButton(kMenuX, kMenuY, "menu");
  mPauseButton = MakeGameButton(kPauseX, kPauseY, "pause");
  mCancelButton = mMenuButton.get();
  // The field reads the running total from the current score table, and a
  // won level records into it: in the adventure that is the adventure table,
  // whatever table the arcade or the score screens chose last.
  if (gGameMode == 0)
    if (ProfileManager* profile = GetProfileManager()) profile->SetCurrentGameMode(-1);
  if (!GetPlayField()) {
    SetFieldGeometry(0);
    GetMusicPlayer().SwitchTo(0);
    BuildPlayField(level);
  }
}

GameScreen::~GameScreen() {
  // The opponent reads the field: it goes first.
  StopOpponent();
  // Only the help pages come back to this field; any other successor,
  // another game screen included, starts afresh.
  if (mNextScreenName != "HowToPlayScreen") DropPlayField();
}

bool GameScreen::IsHeld() const {
  return mDialog || !mPendingDialogName.IsEmpty() || !mActive;
}

void GameScreen::Update() {
  PlayField* field = GetPlayField();
  if (IsHeld() || !field) return;
  field->Update();
  if (field->IsOutOfMarbles()) {
    StepGameOver(*field);
  } else if (field->mOpponentTurnPending) {
    field->mOpponentTurnPending = false;
    mMenuButton->enabled = false;
    StartOpponent(*field);
  }
  if (field->mLevelComplete) {
    GetMusicPlayer().SwitchTo(-1);
    RequestDialog("LevelCompleteDialog", 0);
  }
  if (mOpponent) {
    if (!mOpponent->IsShotApplied()) {
      mOpponent->UpdateShot();
    } else {
      mMenuButton->enabled = true;
      StopOpponent();
    }
  }
}

void GameScreen::StartOpponent(PlayField& field) {
  StopOpponent();
  mOpponent = std::make_shared<Intellect>(&field, static_cast<float>(field.mLevel) / 100);
  TWindowManager* manager = TWindowManager::Instance();
  if (auto* modal = dynamic_cast<TModalWindow*>(manager ? manager->GetTopModal() : nullptr))
    modal->AddTask(new OpponentTask(mOpponent));
}

void GameScreen::StopOpponent() {
  // The proxy in the task list sees the opponent gone at its next run and ends.
  mOpponent.reset();
}

void GameScreen::StepGameOver(PlayField& field) {
  if (mGameOverFade == 0) {
    GetMusicPlayer().SwitchTo(-1);
    PlayGameSound(kSoundGameOver);
    mMenuButton->enabled = false;
    mPauseButton->enabled = false;
    if (field.IsChallenge()) field.OfferHint(kHintChallengeLost, kChallengeLostPlace);
  }
  mGameOverFade += kGameOverStep;
  if (mGameOverFade < 1) return;
  mGameOverFade = 1;
  if (gCorvexEdition) {
    // The level was lost, so it has no results: its score is the field's own.
    HostScoreSubmit(gPlayState.totalScore + field.mLevelScore);
    HostGameEnd();
  }
  LeaveLostLevel(field);
}

void GameScreen::LeaveLostLevel(const PlayField& field) {
  if (gGameMode == 1) return RequestScreen("ArcadeScreen", 0);
  if (gGameMode != 0) return RequestScreen("ArcadeScreen", 1);
  ProfileManager* profile = GetProfileManager();
  if (!profile) return RequestScreen("MenuScreen", 0);
  if (field.mLives > 0) {
    RequestScreen("GameScreen", profile->GetAdvLevelNum());
    profile->SetLives(field.mLives - 1);
    return;
  }
  // The last life: the group of ten starts again in a new run of the
  // adventure, which carries the score the player had at the group's start
  // (in the first group none, and no score is filed).
  profile->SetAdvLevelNum(profile->GetAdvLevelNum() / 10 * 10);
  profile->SetLives(3);
  profile->IncrementAdvTime();
  profile->FileScore(profile->GetPrevScore());
  RequestScreen("MenuScreen", 0);
}

void GameScreen::TogglePause() {
  mPaused = !mPaused;
  if (gCorvexEdition) HostGamePause(mPaused);
  if (mPaused) {
    mPauseButton->label = GetText("resume");
    ShowArrowPointer();
  } else {
    mPauseButton->label = GetText("pause");
  }
  GetMusicPlayer().Pause(mPaused);
}

void GameScreen::OnMouseDown(int x, int y) {
  if (mMenuButton->OnMouseDown()) {
    ShowArrowPointer();
    RequestDialog("GameMenuDialog", 0);
  } else if (mPauseButton->OnMouseDown()) {
    TogglePause();
  } else {
    if (PlayField* field = GetPlayField()) field->OnMouseDown(x, y);
    // A click anywhere resumes, and it has reached the board as well.
    if (mPaused) TogglePause();
  }
}

void GameScreen::OnMouseUp(int x, int y) {
  if (PlayField* field = GetPlayField()) field->OnMouseUp(x, y);
}

void GameScreen::OnMouseMove(int x, int y) {
  mMenuButton->OnMouseMove(x, y);
  mPauseButton->OnMouseMove(x, y);
  if (mPaused || IsHeld()) return;
  if (PlayField* field = GetPlayField()) field->OnMouseMove(x, y);
}

void GameScreen::OnKeyChar(int key) {
  if (key == 32 || key == 'P' || key == 112) TogglePause();
  if (PlayField* field = GetPlayField()) field->OnKeyChar(key);
}

void GameScreen::OnWheel(bool forward) {
  if (PlayField* field = GetPlayField()) field->mLauncher.AdjustPower(forward);
}

void GameScreen::Draw() {
  PlayField* field = GetPlayField();
  if (field) field->Draw();
  if (mOpponent) mOpponent->Draw();
  if (mPaused) DrawPanel(GetText("pause"), 1);
  if (field && field->IsOutOfMarbles())
    DrawPanel(GetText(field->mLives > 0 ? "try again" : "game over"), mGameOverFade);
  mMenuButton->Draw();
  mPauseButton->Draw();
}

void GameScreen::DrawPanel(const TString& text, float alpha) const {
  const TTextureRef& papyrus = GlobalTexture(kTexPapyrus);
  if (!papyrus) return;
  const int width = static_cast<int>(static_cast<float>(papyrus->GetWidth()) * kArtScale);
  const int height = static_cast<int>(static_cast<float>(papyrus->GetHeight()) * kArtScale);
  const int x = static_cast<int>((800 - static_cast<float>(papyrus->GetWidth()) * kArtScale) * 0.5f);
  const int y = static_cast<int>((600 - static_cast<float>(papyrus->GetHeight()) * kArtScale) * 0.5f);
  DrawSpriteTinted(papyrus, static_cast<float>(x), static_cast<float>(y), alpha);
  TTextLayout* font = gRes.fonts[kFontCentred].get();
  if (!font) return;
  TColor colour = GetColor(kBodyTextColor);
  colour.a = alpha;
  font->SetText(text);
  font->SetColor(colour);
  font->SetSize(width, height);
  DrawLaidOutText(*font, TRect(x, y, x + width, y + height), 1, 0, 1, nullptr);
}
