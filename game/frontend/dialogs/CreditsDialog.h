// CreditsDialog: the credits scrolling slowly upwards between two
// decorations, the game's version in a corner, and "ok" (also Enter and
// Escape), which returns to the options dialog with the argument it was
// opened with. Main thread only.
#pragma once

#include <memory>

#include "game/frontend/dialogs/CDialog.h"
#include "game/frontend/widgets/ImageButton.h"

class TTexture;
class TTextLayout;

class CreditsDialog : public CDialog {
 public:
  explicit CreditsDialog(int argument);
  ~CreditsDialog() override;

  void Draw() override;
  // One pass of the scroll takes 5000 ticks, then it starts again.
  void OnUpdate() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;

  const ImageButton& OkButton() const { return mOk; }
  float GetScroll() const { return mScroll; }
  const TString& GetScrollText() const { return mScrollText; }
  int GetScrollLines() const { return mScrollLines; }
  const TString& GetVersionText() const { return mVersionText; }

  // The scroll text for credits laid out in `lines` lines: that many empty
  // lines first, so the credits start below the box; and the scroll length:
  // 1.3 times the lines, or, for credits much taller than the box that shows
  // `visible` lines, as far as brings the last line to the box's middle.
  static TString ScrollTextOf(const TString& credits, int lines);
  static int ScrollLinesOf(int lines, int visible);

 private:
  ImageButton mOk;
  // The game's centred font, but aligned to the top of its box: the scroll
  // text is far taller than the box, and a text centred on the box would
  // begin above its top, where nothing is drawn.
  std::unique_ptr<TTextLayout> mLayout;
  float mScroll = 0;
  TString mScrollText;
  int mScrollLines = 0;
  std::shared_ptr<TTexture> mTop;
  std::shared_ptr<TTexture> mBottom;
  TString mVersionText;
};
