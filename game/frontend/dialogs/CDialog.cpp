/*
 * Drives the whole dialog with one number, mProgress, which Update raises to 3 while mOpen is set
 * and lowers to 0 once it is cleared. Up to 1 the top and bottom bars fade in close together; from
 * 1 to 3 they move apart and uncover the middle. Update derives mShownHeight from it, which
 * DrawFrame uses for the clip and LocalY for the input, so picture and clicks stay aligned.
 * Closing stores the follow-up before the roll-up starts, and mFinished marks its end.
 */
#include "game/frontend/dialogs/CDialog.h"

#include <algorithm>

#include "engine/render/TRenderer.h"
#include "engine/sound/TSound.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

// The nine frame textures are global textures 1 to 9, row by row.
constexpr int kTexTopLeft = 1;
constexpr int kTexCenterLeft = 4;
constexpr int kTexCenter = 5;
constexpr int kTexCenterRight = 6;
constexpr int kTexBottomLeft = 7;

constexpr int kSoundScrollOpen = 4;
constexpr int kSoundScrollClose = 5;
// The change of mProgress in one update: 3 / 0.05 makes about 60 updates from closed to fully
// open, the first 20 of them the fade.
constexpr float kStep = 0.05f;
constexpr int kTitleHeight = 30;
constexpr float kTitleScale = 1.3f;

// A missing texture counts as 0 wide, so a frame measured before its textures are there comes out
// too small, and SetSizeInTiles has to be called again.
int TexWidth(int index) {
  const TTextureRef& t = GlobalTexture(index);
  return t ? t->GetWidth() : 0;
}

int TexHeight(int index) {
  const TTextureRef& t = GlobalTexture(index);
  return t ? t->GetHeight() : 0;
}

// A texture extent at the art scale, as the sprite functions cover it.
int Scaled(int texels) {
  return static_cast<int>(static_cast<float>(texels) * kArtScale);
}

}  // namespace

CDialog::CDialog() {
  SetSizeInTiles(1, 1);
  PlayGameSound(kSoundScrollOpen);
}

void CDialog::SetSizeInTiles(int across, int down) {
  mTilesAcross = across;
  mTilesDown = down;
  const FrameSize size = FrameSizeOf(across, down, TexWidth(kTexCenter), TexHeight(kTexCenter),
                                     TexWidth(kTexCenterLeft), TexWidth(kTexCenterRight));
  mWidth = size.width;
  mHeight = size.height;
}

CDialog::FrameSize CDialog::FrameSizeOf(int across, int down, int centreWidth, int centreHeight,
                                        int leftWidth, int rightWidth) {
  FrameSize size;
  // The texels are added up before scaling, so a fraction is cut off once for the whole width and
  // not once for each tile.
  size.width =
      static_cast<int>(static_cast<float>(centreWidth * across + leftWidth + rightWidth) * kArtScale);
  size.height = static_cast<int>(static_cast<float>(centreHeight * down) * kArtScale);
  return size;
}

void CDialog::Update() {
  OnUpdate();
  if (mOpen) {
    if (mProgress < kFullyOpen) mProgress = std::min(kFullyOpen, mProgress + kStep);
  } else if (mProgress > 0) {
    mProgress = std::max(0.0f, mProgress - kStep);
  } else {
    // Reached on the update after the one that brought mProgress down to 0.
    mFinished = true;
  }
  // Maps 1 to 3 onto 0 to the full height: with mHeight 300, a progress of 2 shows 150 pixels. At
  // 1 or below the last value stays, which is 0 while opening and a thin remainder while fading
  // out.
  if (mProgress > 1) mShownHeight = static_cast<int>((mProgress - 1) * 0.5f * static_cast<float>(mHeight));
}

// mOpen is set from the start, so input is already taken while the dialog unrolls.
void CDialog::MouseDown(int x, int y) {
  if (mOpen) OnMouseDown(LocalX(x), LocalY(y));
}

void CDialog::MouseUp(int x, int y) {
  if (mOpen) OnMouseUp(LocalX(x), LocalY(y));
}

void CDialog::MouseMove(int x, int y) {
  if (mOpen) OnMouseMove(LocalX(x), LocalY(y));
}

void CDialog::KeyChar(int key) {
  if (!mOpen) return;
  ImageButton* button = nullptr;
  // Only the low eight bits count: 13 is Enter and 27 is Escape. If the matching button is not
  // set, the key goes on to OnKeyChar.
  if ((key & 0xFF) == 13) button = mDefaultButton;
  if ((key & 0xFF) == 27) button = mCancelButton;
  if (button) {
    // Goes straight to the hook with the local point (0, 0), so the subclass handles the key in
    // the same place as a click.
    button->PressByKey([this] { OnMouseDown(0, 0); });
  } else {
    OnKeyChar(key);
  }
}

void CDialog::Close() {
  StartClosing();
}

void CDialog::CloseToDialog(const TString& name, int argument) {
  mNextDialogName = name;
  mNextDialogArgument = argument;
  StartClosing();
}

void CDialog::CloseToScreen(const TString& name, int argument) {
  mNextScreenName = name;
  mNextScreenArgument = argument;
  StartClosing();
}

// Clearing mOpen turns Update around from whatever progress was reached, so a dialog closed while
// half open rolls up from there. The opening sound is stopped first so that the two do not
// overlap.
void CDialog::StartClosing() {
  mOpen = false;
  if (const std::shared_ptr<TSound>& open = gRes.sounds[kSoundScrollOpen]) open->StopAll();
  gRes.soundPlayLists[kSoundScrollOpen].clear();
  PlayGameSound(kSoundScrollClose);
}

// One bar of three textures (left end, `mTilesAcross` middles, right end),
// each piece placed right after the previous one.
void CDialog::DrawBar(int firstTexture, int y, float alpha) const {
  float x = static_cast<float>(mCenterX - mWidth / 2);
  const auto piece = [&](int index) {
    DrawSpriteTinted(GlobalTexture(index), x, static_cast<float>(y), alpha);
    x += static_cast<float>(Scaled(TexWidth(index)));
  };
  // With `firstTexture` 1 and two tiles across, this draws textures 1, 2, 2 and 3.
  piece(firstTexture);
  for (int i = 0; i < mTilesAcross; ++i) piece(firstTexture + 1);
  piece(firstTexture + 2);
}

void CDialog::DrawFrame() {
  const float alpha = std::min(mProgress, 1.0f);
  const int x0 = mCenterX - mWidth / 2;
  const int half = mShownHeight / 2;
  // Both bars reach two pixels into the visible part, so no gap shows at the seams.
  DrawBar(kTexTopLeft, mCenterY - half - Scaled(TexHeight(kTexTopLeft)) + 2, alpha);
  DrawBar(kTexBottomLeft, mCenterY + half - 2, alpha);
  // Nothing is uncovered yet, so the middle, the title and Draw are all left out.
  if (half < 1) return;
  TRenderer* renderer = TRenderer::Instance();
  // Uses the same halves as LocalX and LocalY. With a width of 400 and 200 pixels shown around
  // (400, 320), the viewport starts at (200, 220), and a click at (250, 230) is local (50, 10).
  renderer->SetViewport(TRect(x0, mCenterY - half, x0 + mWidth, mCenterY + half));
  DrawMiddle();
  if (!mTitle.IsEmpty()) {
    if (TTextLayout* title = gRes.fonts[kFontCentred].get()) {
      title->SetText(mTitle);
      title->SetColor(GetColor(kBodyTextColor));
      title->SetSize(mWidth, kTitleHeight);
      // Drawn down to the display foot: the 30-pixel box alone is lower than
      // the title at its scale, and the layout leaves out a line it cannot fit.
      DrawLaidOutText(*title, TRect(0, 0, 800, 600), kTitleScale, 0, 1, nullptr);
    }
  }
  Draw();
  // Back to the whole display, or whatever is drawn next would be clipped to the dialog.
  renderer->SetViewport(TRect(0, 0, 800, 600));
}

// The middle rows, in local coordinates; rows overlap by one pixel, and the
// right end sits one pixel left of where the next middle tile would start.
void CDialog::DrawMiddle() const {
  // With a scaled tile height of 100, the rows start at 0, 99 and 198.
  const int rowHeight = Scaled(TexHeight(kTexCenter)) - 1;
  const int leftWidth = Scaled(TexWidth(kTexCenterLeft));
  const int centreWidth = Scaled(TexWidth(kTexCenter));
  // Each row is drawn however far the dialog is open; the viewport set by DrawFrame cuts off the
  // rest.
  for (int row = 0; row < mTilesDown; ++row) {
    const float y = static_cast<float>(row * rowHeight);
    DrawSprite(GlobalTexture(kTexCenterLeft), 1, y);
    int x = leftWidth;
    for (int i = 0; i < mTilesAcross; ++i, x += centreWidth)
      DrawSprite(GlobalTexture(kTexCenter), static_cast<float>(x), y);
    // With a left side of 20 and three tiles of 50, `x` has reached 170 and the right end goes to
    // 169.
    DrawSprite(GlobalTexture(kTexCenterRight), static_cast<float>(x - 1), y);
  }
}
