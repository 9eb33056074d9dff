#include "game/frontend/app/TAppWindow.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/host/HostChannel.h"
#include "engine/render/TRenderer.h"
#include "engine/sound/TSound.h"
#include "game/frontend/screens/CScreen.h"
#include "game/frontend/screens/PlayFieldSlot.h"
#include "game/frontend/screens/ScreenFactory.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/MusicPlayer.h"
#include "ui/window/TMessage.h"
#include "ui/window/TWindowManager.h"

namespace {

// The 100 Hz step: every 10 ms of the window's clock, repeating, due times
// counted from the previous one, missed ticks caught up.
constexpr int kTickMs = 10;
constexpr int kSoundTransitionOpen = 0;
constexpr int kSoundTransitionClose = 1;
constexpr int kWheelForward = 6;
constexpr int kWheelBack = 7;

}  // namespace

// The sound and music slots stay where the play and its sound code read them
// (the game's resource tables); this window owns their contents for its life
// and empties them when it goes. The play fields built from now on play their
// effects through these slots.
TAppWindow::TAppWindow() {
  static GameSoundSink sink;
  SetGameSoundSink(&sink);
  SetPointerInside(false);
  if (TWindowManager* manager = TWindowManager::Instance()) manager->CaptureMouse(this);
}

TAppWindow::~TAppWindow() {
  mScreen.reset();
  // A field kept for the help pages holds pictures: it goes before the display does.
  DropPlayField();
  SetGameSoundSink(nullptr);
  if (TWindowManager* manager = TWindowManager::Instance()) manager->ReleaseMouse(this);
  gRes.sounds.fill(nullptr);
  for (auto& list : gRes.soundPlayLists) list.clear();
  gRes.music.fill(nullptr);
}

TWindow* TAppWindow::Create() {
  return new TAppWindow();
}
TClassId TAppWindow::ClassId() {
  return reinterpret_cast<TClassId>(&TAppWindow::Create);
}
TWindowFactory GetAppWindowFactory() {
  return &TAppWindow::Create;
}

bool TAppWindow::IsKindOf(TClassId id) const {
  return id == ClassId() || TWindow::IsKindOf(id);
}

void TAppWindow::OnCreate(const TWindowStyle* style) {
  TWindow::OnCreate(style);
  mScreen = MakeLoadScreen();
  StartAnimation(kTickMs, true, false, true);
  if (TWindowManager* manager = TWindowManager::Instance()) manager->SetFocus(this);
}

void TAppWindow::SetScreen(std::unique_ptr<CScreen> screen) {
  mScreen = std::move(screen);
}

void TAppWindow::Draw() {
  TRenderer* renderer = TRenderer::Instance();
  renderer->Begin2d();
  if (mScreen) mScreen->DrawTransition();
  DrawPointer();
  renderer->End2d();
}

bool TAppWindow::Update() {
  TWindowManager* manager = TWindowManager::Instance();
  if (manager && manager->GetFocus() != this) manager->SetFocus(this);
  // A modal window opened over this one (the cross-sell page) empties the
  // capture list; the window holds the capture for its whole life, so it
  // takes it back once it runs again.
  if (manager && !manager->HasCapture(this)) manager->CaptureMouse(this);
  TakeHostRequest();
  if (mScreen) {
    mScreen->UpdateDialogs();
    if (mScreen->IsReady()) ChangeScreen();
  }
  AgeSoundInstances();
  GetMusicPlayer().Update();
  if (manager) manager->Invalidate();
  return true;
}

// The page's menu and restart requests send the player to the menu at once,
// without the closing animation: only the hold remains. Without a screen
// the request is dropped.
void TAppWindow::TakeHostRequest() {
  if (!mHostMode) return;
  if (!HostTakeMenuRequest() && !HostTakeRestartRequest()) return;
  if (!mScreen) return;
  mScreen->RequestScreen(TString("MenuScreen"), 0);
  mScreen->SetFade(1.0f);
}

void TAppWindow::ChangeScreen() {
  if (gCorvexEdition) mHostMode = true;
  // The time spent building the next screen is not caught up afterwards.
  DetachAnimation();
  const TString name = mScreen ? mScreen->GetNextScreenName() : TString();
  const int argument = mScreen ? mScreen->GetNextScreenArgument() : 0;
  mScreen.reset();
  // Whatever screen left, the kept field lives on only into the game screen or
  // the help pages: a page's menu request from the help pages must not leave a
  // stale field for the next game.
  KeepPlayFieldOnlyFor(name);
  if (strcmp(name.CStr(), "QuitGame") == 0) {
    if (TWindowManager* manager = TWindowManager::Instance())
      manager->QueueMessage(new TMessage(TMessage::kQuitNow, TString()));
    return;
  }
  mScreen = MakeScreenByName(name, argument);
  if (!mScreen) {
    LogMessage("Undefined change screen name:");
    return;
  }
  if (const std::shared_ptr<TSound>& open = gRes.sounds[kSoundTransitionOpen]) open->StopAll();
  gRes.soundPlayLists[kSoundTransitionOpen].clear();
  PlayGameSound(kSoundTransitionClose);
  StartAnimation(kTickMs, true, false, true);
  mScreen->TakeRestingPointer();
}

bool TAppWindow::OnMouseDown(TPoint p) {
  if (mScreen && mScreen->IsActive()) mScreen->MouseDown(p.x, p.y);
  return false;
}

bool TAppWindow::OnMouseButton(TPoint, int code) {
  if (!mScreen) return false;
  if (code == kWheelForward) mScreen->MouseWheel(true);
  if (code == kWheelBack) mScreen->MouseWheel(false);
  return false;
}

bool TAppWindow::OnMouseUp(TPoint p) {
  if (mScreen && mScreen->IsActive()) mScreen->MouseUp(p.x, p.y);
  return false;
}

bool TAppWindow::OnMouseMove(TPoint p) {
  SetPointerInside(true);
  gPlayState.pointerX = p.x;
  gPlayState.pointerY = p.y;
  if (mScreen && mScreen->IsActive()) mScreen->MouseMove(p.x, p.y);
  return false;
}

bool TAppWindow::OnMouseLeave() {
  SetPointerInside(false);
  return false;
}

bool TAppWindow::OnKeyDown(int key, int) {
  if (mScreen && mScreen->IsActive()) mScreen->KeyChar(key);
  return false;
}
