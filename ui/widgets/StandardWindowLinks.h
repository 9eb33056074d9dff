// The links through which the layout-script functions reach the standard
// window classes of this folder. The engine installs them at start-up,
// before it makes the layout-script runtime. Main thread only.
#pragma once

#include "ui/script/TWindowClassLinks.h"

class TStandardWindowLinks : public TWindowClassLinks {
 public:
  TWindowFactory GetFactory(const TString& typeName) override;

  // A button's label is the text of its descendant window "label" (empty
  // without one); a text window's label is its text.
  bool GetLabel(TWindow* window, TString* label) override;
  bool SetLabel(TWindow* window, const TString& label) override;
  bool IsButton(TWindow* window) override;
  bool IsDefaultButton(TWindow* window) override;
  bool ClickButton(TWindow* window) override;
  bool GetToggleState(TWindow* window) override;
  void SetToggleState(TWindow* window, bool on) override;
  bool SetCommand(TWindow* window, TLuaFunction* command) override;
  bool SelectLayer(TWindow* window, int layer) override;
  // Image windows: a texture by file name (no options) and a scale; flips and the quarter turn.
  bool SetBitmap(TWindow* window, const TString& file, float scale) override;
  bool ImageLoaded(TWindow* window) override;
  bool SetImageTurn(TWindow* window, int flips, bool rotated) override;

  TMovieWindow* StartMovie(const TString& file, bool translate, bool allowInput) override;
  bool IsMoviePlaying(TMovieWindow* movie) override;
  void StopMovie(TMovieWindow* movie) override;

  // Text windows and edit fields: their text; false for other windows.
  virtual bool GetText(TWindow* window, TString* text);
  virtual bool SetText(TWindow* window, const TString& text);
};

// The engine's one instance.
TStandardWindowLinks& StandardWindowLinks();
// Makes the standard links the current ones.
void InstallStandardWindowLinks();
