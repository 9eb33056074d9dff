#include "game/frontend/screens/LoadScreen.h"

#include "engine/core/Log.h"
#include "engine/core/TRect.h"
#include "engine/render/TRenderer.h"
#include "engine/services/TEngine.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/app/GameOptions.h"
#include "game/frontend/screens/LoadScreenTask.h"
#include "game/frontend/screens/ScreenFactory.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/MusicPlayer.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

// True from the start of the run until the menu is first asked for.
bool gMenuNotYetRequested = true;

TModalWindow* TopModalWindow() {
  TWindowManager* manager = TWindowManager::Instance();
  TWindow* top = manager ? manager->GetTopModal() : nullptr;
  return top && top->IsKindOf(TModalWindow::ClassId()) ? static_cast<TModalWindow*>(top) : nullptr;
}

}  // namespace

std::unique_ptr<CScreen> MakeLoadScreen() {
  return std::make_unique<LoadScreen>();
}

void LoadScreen::ResetMenuRequest() {
  gMenuNotYetRequested = true;
}

LoadScreen::LoadScreen() : mPortalLogo(TTexture::Get("splashscreens/nimbo")) {
  // The first screen starts uncovered: no opening iris.
  mFade = 0;
}

LoadScreen::~LoadScreen() = default;

void LoadScreen::Update() {
  if (mLoading && gMenuNotYetRequested && gRes.loadProgress >= 1.0f) {
    RequestScreen("MenuScreen", 0);
    if (TEngine* engine = TEngine::Instance()) engine->ShowCursor(false);
    SetPointerSprite(GlobalTexture(kPointerArrow), TVec2(3, 2), 1);
    gMenuNotYetRequested = false;
  }
  switch (mPhase) {
    case kNextPicture:
      TakeNextPicture();
      break;
    case kFadingIn:
      mAlpha += kAlphaStep;
      if (mAlpha >= 1) {
        mAlpha = 1;
        mPhase = kHolding;
        mHoldCounter = kSplashHoldTicks;
      }
      break;
    case kHolding:
      // The loading background stays until the menu is asked for.
      if (!mLoading && --mHoldCounter <= 0) mPhase = kFadingOut;
      break;
    case kFadingOut:
      mAlpha -= kAlphaStep;
      if (mAlpha <= 0) {
        mAlpha = 0;
        mPhase = kNextPicture;
      }
      break;
  }
}

// The splashes are numbered from 1; the first number without a picture ends them.
void LoadScreen::TakeNextPicture() {
  mPicture = TTexture::Get(TString::Format("splashscreens/splash%d", mSplashNumber));
  if (mPicture) {
    ++mSplashNumber;
  } else {
    StartLoading();
  }
  mPhase = kFadingIn;
}

void LoadScreen::StartLoading() {
  mLoading = true;
  mPicture = TTexture::Get("loadscreen/background");
  mLoadingBar = TTexture::Get("loadscreen/loadingbar");
  gRes.loadProgress = 0;
  if (TModalWindow* top = TopModalWindow()) {
    top->AddTask(new LoadScreenTask(mAlive));
  } else {
    LogMessage("No window to run the resource loading in");
  }
  LoadMusic();
  GetMusicPlayer().ApplyVolume();
}

void LoadScreen::EndSplash() {
  if (mPhase != kNextPicture && !mLoading) mPhase = kFadingOut;
}

void LoadScreen::OnMouseDown(int, int) {
  EndSplash();
}

void LoadScreen::OnKeyChar(int key) {
  if ((key & 0xFF) == 27) EndSplash();
}

void LoadScreen::Draw() {
  if (mPhase == kNextPicture) return;
  // Opaque: inside a frame a fill is blended, and a transparent one would
  // leave the last frame under a fading picture, so it would never fade out.
  TRenderer::Instance()->FillRect(TRect(0, 0, 800, 600), TColor(0, 0, 0, 1), nullptr);
  if (mPicture) mPicture->Draw(400, 300, mAlpha, kArtScale, 0, 0);
  if (gNimboEdition) DrawSprite(mPortalLogo, -10, 470);
  if (mLoading) DrawLoadingBar();
}

// The bar shows the share of its texture the progress has reached, growing
// from the left. Below one texel there is nothing to show.
void LoadScreen::DrawLoadingBar() const {
  if (!mLoadingBar) return;
  const int right = static_cast<int>(gRes.loadProgress * static_cast<float>(mLoadingBar->GetWidth()) - 1);
  if (right <= 0) return;
  DrawSpriteRect(mLoadingBar, kBarX, kBarY, 0, 0, right, mLoadingBar->GetHeight() - 1, mAlpha);
}
