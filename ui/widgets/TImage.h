// TImage: a window that shows one texture at its origin, scaled, optionally
// mirrored and turned a quarter turn; its size follows the texture. Layout
// scripts create it as "Bitmap"; buttons make one per look.
//
// Style keys: "image", "mask" (the texture's alpha from a second picture),
// "scale", "alpha" (never covers what lies below), "mipmap", "hflip",
// "vflip", "rotate", and the geometry keys ("w" and "h" size only a window
// whose image did not load).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/window/TWindow.h"

class TTexture;

class TImage : public TWindow {
 public:
  // `marker` adds the screens-and-images flag 0x4 (the factory and buttons set it).
  explicit TImage(bool marker);
  ~TImage() override;

  static TWindow* Create();
  static TClassId ClassId();
  const char* GetClassName() const override { return "TImage"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

  void OnCreate(const TWindowStyle* style) override;
  void Draw() override;

  // Sizes the window to the texture times the scale (rounded; width and
  // height swapped when turned). A null texture leaves the size alone.
  void SetImage(const std::shared_ptr<TTexture>& texture, float scale);
  // Bit 0 mirrors horizontally, bit 1 vertically.
  void SetFlips(uint32_t bits);
  void SetRotated(bool on);
  bool HasImage() const { return mTexture != nullptr; }
  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }

 private:
  void FitToImage();

  std::shared_ptr<TTexture> mTexture;
  float mScale = 1.0f;
  uint32_t mFlips = 0;
  bool mRotated = false;
};
