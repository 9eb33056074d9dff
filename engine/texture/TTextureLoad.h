// TTextureLoad: makes the file texture TTexture::Get(name, flags) gives, a
// slice of its decoding at a time, so a loader can keep every frame short. A
// PNG is decoded some rows a call; any other picture loads whole in one call.
//
// The texture enters the asset registry only once it is complete, under
// Get's key: Get never finds a half-made one, and finds the finished one while
// anything holds it. A texture already live under that key is taken as it is.
// Main thread only.
#pragma once

#include "engine/core/TString.h"
#include "engine/texture/TTexture.h"

class TTextureLoad {
 public:
  explicit TTextureLoad(const TString& name, int flags = 0);
  TTextureLoad(TTextureLoad&&) = default;
  TTextureLoad& operator=(TTextureLoad&&) = default;

  // Decodes about `pixels` more pixels of the picture (whole rows, at least
  // one) and returns the number it spent; a picture loaded whole counts all
  // of its pixels. Does nothing once done.
  int Continue(int pixels);
  bool IsDone() const { return mDone; }
  // The texture once done; null when it could not be loaded.
  const TTextureRef& GetTexture() const { return mTexture; }
  const TString& GetName() const { return mName; }

 private:
  // Ends the load: the texture is registered, or dropped on failure.
  void Finish(bool loaded);

  TString mName;
  int mFlags = 0;
  TTextureRef mTexture;  // being made, then the result
  bool mStarted = false;
  bool mDone = false;
};
