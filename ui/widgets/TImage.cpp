/*
 * Keeps a texture with its scale, mirror bits and quarter turn, and derives the window's size and
 * drawing from them. SetImage and SetRotated refit the window through FitToImage, and the setters
 * ask the window manager for a redraw. Without a texture the size stays as it is and Draw does
 * nothing.
 */
#include "ui/widgets/TImage.h"

#include <algorithm>

#include "engine/core/TDrawSpec.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "ui/script/TWindowStyle.h"
#include "ui/widgets/StyleValues.h"
#include "ui/window/TWindowManager.h"

namespace {

void RequestRedraw() {
  if (TWindowManager* manager = TWindowManager::Instance()) manager->Invalidate();
}

// A texture extent times the scale, rounded to the nearest pixel and kept in range.
int Scaled(int extent, float scale) {
  // Adding 0.5 before the cast rounds halves up: 5 pixels at scale 0.5 give 2.5 + 0.5 = 3. NaN
  // gives 0.
  const double v = double(extent) * double(scale) + 0.5;
  return v == v ? static_cast<int>(std::clamp(v, 0.0, 1.0e9)) : 0;
}

}  // namespace

TImage::TImage(bool marker) {
  if (marker) mFlags |= kMarker;
  SetFlags(GetFlags() | kFullSize);
}

TImage::~TImage() = default;

TWindow* TImage::Create() {
  return new TImage(true);
}

TClassId TImage::ClassId() {
  return reinterpret_cast<TClassId>(&TImage::Create);
}

void TImage::OnCreate(const TWindowStyle* style) {
  if (!style) return;
  const TString image = style->GetString("image", TString());
  const TString mask = style->GetString("mask", TString());
  const float scale = StyleFloat(style, "scale", 1.0f);
  const bool alpha = style->GetBool("alpha", false);
  const bool mipmap = style->GetBool("mipmap", false);
  if (style->GetBool("hflip", false)) mFlips |= TDrawSpec::kMirrorX;
  if (style->GetBool("vflip", false)) mFlips |= TDrawSpec::kMirrorY;
  mRotated = style->GetBool("rotate", false);
  if (alpha) SetFlags(GetFlags() & ~uint32_t(kFullSize));
  const int options = (alpha ? TTexture::kForceAlpha : 0) | (mipmap ? TTexture::kMipmaps : 0);
  std::shared_ptr<TTexture> texture;
  if (!image.IsEmpty())
    texture = mask.IsEmpty() ? TTexture::Get(image, options) : TTexture::GetMasked(image, mask, options);
  // Comes before the base class reads the style, which therefore finds the window already fitted
  // to its image.
  SetImage(texture, scale);
  TWindow::OnCreate(style);
}

void TImage::FitToImage() {
  if (!mTexture) return;
  const int w = Scaled(mTexture->GetWidth(), mScale), h = Scaled(mTexture->GetHeight(), mScale);
  // A 200 by 100 texture at scale 0.5 gives a window of 100 by 50, or 50 by 100 when turned.
  if (mRotated)
    SetSize(h, w);
  else
    SetSize(w, h);
}

void TImage::SetImage(const std::shared_ptr<TTexture>& texture, float scale) {
  mTexture = texture;
  mScale = scale;
  FitToImage();
  RequestRedraw();
}

void TImage::SetFlips(uint32_t bits) {
  mFlips = bits;
  RequestRedraw();
}

void TImage::SetRotated(bool on) {
  if (on != mRotated) {
    mRotated = on;
    FitToImage();
  }
  RequestRedraw();
}

void TImage::Draw() {
  if (!mTexture) return;
  TRenderer* renderer = TRenderer::Instance();
  TScoped2d mode(!renderer->IsIn2d() && renderer->Begin2d());
  // The image's top-left corner sits at the window's origin.
  TDrawSpec spec(TVec2(0, 0), 1.0f, mScale, 0);
  spec.flags |= static_cast<int>(mFlips) | TDrawSpec::kUseCentre;
  if (mRotated) {
    // The pivot moves to the texture's bottom-left corner, in unscaled texture pixels, so that the
    // quarter turn (pi / 2 radians) lands the picture inside the swapped size set by FitToImage.
    spec.centre = TVec2(0, static_cast<float>(mTexture->GetHeight()));
    spec.transform.Rotate(1.5707964f);
  }
  mTexture->Draw(spec);
}
