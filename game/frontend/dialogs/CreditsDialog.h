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

  // The scroll text: `leading` empty lines, then the credits. The empty
  // lines fill the box down to the lower decoration, so the credits come in
  // from under it as soon as the dialog opens.
  static TString ScrollTextOf(const TString& credits, int leading);
  // The empty lines that put the first line of the text `boxTop` pixels down
  // at `enterY`, where the text comes into view; none when the box starts
  // below it or the lines have no height.
  static int LeadingLinesOf(int boxTop, int enterY, int lineHeight);
  // The scroll length of one pass, in lines: far enough that the last of the
  // credits' `lines` lines has passed the top of the box.
  static int ScrollLinesOf(int leading, int lines);

 private:
  // Where the decorations stand, local to the dialog.
  int DecorationLeft() const;
  int UpperDecorationTop() const;
  int LowerDecorationTop() const;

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
