// The vector-font renderer. Minimal form until vector fonts exist: it only
// prepares its target texture.
#pragma once

class TZnMiniVecDraw {
 public:
  TZnMiniVecDraw() = default;
  virtual ~TZnMiniVecDraw() = default;
  TZnMiniVecDraw(const TZnMiniVecDraw&) = delete;
  TZnMiniVecDraw& operator=(const TZnMiniVecDraw&) = delete;
  bool InitTexture() { return mReady = true; }
  bool IsReady() const { return mReady; }

 private:
  bool mReady = false;
};
