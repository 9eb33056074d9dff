#include "game/frontend/screens/CScreen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Log.h"
#include "engine/core/TVertexArray.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/dialogs/CDialog.h"
#include "game/frontend/dialogs/DialogFactory.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"

namespace {

// The hold after a fade-out. One counter for the whole game: only one screen
// leaves at a time, and it always starts again from the full hold.
int gHoldCounter = CScreen::kHoldTicks;

constexpr float kFadeStep = 0.01f;
constexpr int kTexIris = 0;        // "translation/trans"
constexpr int kTexWhiteRect = 69;  // "translation/white_rect"
constexpr int kBlendMultiplyInverse = 3;
constexpr int kEnterKey = 13;
constexpr int kEscapeKey = 27;

// Screens made so far in this run: each takes the next number as its serial.
unsigned gScreensMade = 0;

}  // namespace

CScreen::CScreen() : mSerial(++gScreensMade) {}
CScreen::~CScreen() = default;

void CScreen::ResetHold() {
  gHoldCounter = kHoldTicks;
}

void CScreen::MouseDown(int x, int y) {
  // A button stays pressed after its click until the pointer moves, and takes
  // a press only while lit: a press is first a move to its point, so that a
  // button the pointer rests on takes every click there, and one the pointer
  // is not on takes none, whatever an earlier press or key left it in.
  MouseMove(x, y);
  if (mDialog)
    mDialog->MouseDown(x, y);
  else
    OnMouseDown(x, y);
}

void CScreen::MouseUp(int x, int y) {
  if (mDialog)
    mDialog->MouseUp(x, y);
  else
    OnMouseUp(x, y);
}

void CScreen::MouseMove(int x, int y) {
  if (mDialog)
    mDialog->MouseMove(x, y);
  else
    OnMouseMove(x, y);
}

void CScreen::KeyChar(int key) {
  if (mDialog) {
    mDialog->KeyChar(key);
    return;
  }
  if (!mActive) return;
  ImageButton* button = nullptr;
  if ((key & 0xFF) == kEnterKey) button = mDefaultButton;
  if ((key & 0xFF) == kEscapeKey) button = mCancelButton;
  if (button) {
    button->PressByKey([this] { OnMouseDown(0, 0); });
  } else {
    OnKeyChar(key);
  }
}

void CScreen::MouseWheel(bool forward) {
  if (!mDialog && mActive) OnWheel(forward);
}

void CScreen::RequestScreen(const TString& name, int argument) {
  mNextScreenName = name;
  mNextScreenArgument = argument;
  mActive = false;
  PlayGameSound(0);
}

void CScreen::RequestDialog(const TString& name, int argument) {
  mPendingDialogName = name;
  mPendingDialogArgument = argument;
  if (mDialog) mDialog->StopOpen();
}

void CScreen::UpdateDialogs() {
  if (!mPaused) Update();
  if (mDialog) {
    mDialog->Update();
    if (mDialog->IsFinished()) {
      if (!mDialog->GetNextScreenName().IsEmpty())
        RequestScreen(mDialog->GetNextScreenName(), mDialog->GetNextScreenArgument());
      if (mPendingDialogName.IsEmpty()) {
        mPendingDialogName = mDialog->GetNextDialogName();
        mPendingDialogArgument = mDialog->GetNextDialogArgument();
      }
      mDialog.reset();
      // A follow-up dialog takes the pointer from here; the screen gets it
      // only when it is uncovered for good.
      if (mPendingDialogName.IsEmpty()) TakeRestingPointer();
    }
  } else if (!mPendingDialogName.IsEmpty()) {
    CreateDialog();
    mPendingDialogName = TString();
  }
  StepFade();
}

void CScreen::TakeRestingPointer() {
  if (mActive && IsPointerInside()) MouseMove(gPlayState.pointerX, gPlayState.pointerY);
}

void CScreen::StepFade() {
  if (mActive) {
    if (mFade > 0) mFade = std::max(0.0f, mFade - kFadeStep);
    return;
  }
  if (mFade < 1) {
    mFade = std::min(1.0f, mFade + kFadeStep);
    return;
  }
  if (--gHoldCounter <= 0) {
    mReady = true;
    gHoldCounter = kHoldTicks;
  }
}

void CScreen::CreateDialog() {
  mDialog = MakeDialogByName(mPendingDialogName, mPendingDialogArgument);
  if (!mDialog) LogMessage("Undefined dialog name:");
}

void CScreen::DrawTransition() {
  Draw();
  if (mFade > 0.5f) DrawDarkening();
  if (mDialog) mDialog->DrawFrame();
  if (mFade > 0) DrawIris();
}

// A square centred on the display that multiplies what lies beneath by 1 - k:
// it darkens the closing screen and shrinks to nothing as the iris shuts.
void CScreen::DrawDarkening() const {
  const TTextureRef& texture = GlobalTexture(kTexWhiteRect);
  if (!texture || texture->GetWidth() <= 0 || texture->GetHeight() <= 0) return;
  const SquareGeometry square = DarkeningSquare(mFade);
  if (square.side <= 0) return;
  const float k = (mFade - 0.5f) * 2;
  TDrawSpec spec;
  spec.flags = TDrawSpec::kUseCentre;
  spec.centre = TVec2(0, 0);
  spec.transform.Scale(static_cast<float>(square.side) / static_cast<float>(texture->GetWidth()),
                       static_cast<float>(square.side) / static_cast<float>(texture->GetHeight()));
  spec.transform.m20 = static_cast<float>(square.left);
  spec.transform.m21 = static_cast<float>(square.top);
  spec.colour = TColor(k, k, k, 1);
  spec.blendMode = kBlendMultiplyInverse;
  texture->Draw(spec);
  TRenderer::Instance()->SetBlendMode(kBlendNormal);
}

CScreen::SquareGeometry CScreen::DarkeningSquare(float fade) {
  SquareGeometry square;
  square.side = static_cast<int>((1 - fade) * 1200);
  square.left = 400 - square.side / 2;
  square.top = 300 - square.side / 2;
  return square;
}

std::array<CScreen::Wedge, 6> CScreen::IrisWedges(float fade, int textureWidth) {
  constexpr float kSixth = std::numbers::pi_v<float> / 3;
  const float a0 = fade * kSixth;
  const int r = static_cast<int>((1 - fade) * 600);
  const float length = static_cast<float>(static_cast<int>(static_cast<float>(textureWidth) * kArtScale));
  std::array<Wedge, 6> wedges;
  for (int i = 0; i < 6; ++i) {
    const float a = static_cast<float>(i) * kSixth + a0;
    const float x = static_cast<float>(static_cast<int>(std::cos(a) * static_cast<float>(r) + 400));
    const float y = static_cast<float>(static_cast<int>(std::sin(a) * static_cast<float>(r) + 300));
    const float t = a - kSixth;
    Wedge& w = wedges[static_cast<size_t>(i)];
    w.points[0] = TVec2(x + 2 * std::cos(t), y + 2 * std::sin(t));
    w.points[1] = TVec2(x - length * std::cos(t), y - length * std::sin(t));
    w.points[2] = TVec2(x - length * std::cos(t - kSixth), y - length * std::sin(t - kSixth));
  }
  return wedges;
}

// Six textured wedges whose tips close in on the centre while the figure
// turns by a sixth of a circle; at fade 1 they cover the display.
void CScreen::DrawIris() const {
  const TTextureRef& texture = GlobalTexture(kTexIris);
  TTextureData* data = texture ? texture->GetData() : nullptr;
  if (!data || data->mSurfaceWidth <= 0 || data->mSurfaceHeight <= 0) return;
  TRenderer* renderer = TRenderer::Instance();
  gfx::GfxMaterial white{};
  white.diffuse = white.ambient = white.specular = white.emissive = gfx::GfxColorValue{1, 1, 1, 1};
  renderer->SetMaterial(white);
  renderer->SetTexture(texture);
  const float u = static_cast<float>(data->mWidth) / static_cast<float>(data->mSurfaceWidth);
  const float v = static_cast<float>(data->mHeight) / static_cast<float>(data->mSurfaceHeight);
  const float uv[3][2] = {{u / 2, 0}, {0, v}, {u, v}};
  for (const Wedge& wedge : IrisWedges(mFade, texture->GetWidth())) {
    TVertex vertices[3];
    for (int j = 0; j < 3; ++j)
      vertices[j] = TVertex{wedge.points[j].x, wedge.points[j].y, 0, 0, 0, -1, uv[j][0], uv[j][1]};
    TVertexArray batch(vertices, 3);
    renderer->DrawVertices(gfx::D3DPT_TRIANGLELIST, batch);
  }
}
