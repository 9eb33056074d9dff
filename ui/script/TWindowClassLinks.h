// The standard window classes (text, edit fields, buttons, layered windows,
// images, the movie window) as the layout-script functions reach them. Those
// classes live in a layer above the script runtime and register their links
// at start-up with SetWindowClassLinks; until then every query answers "no
// such window" and every action logs once that the class is missing.
// Main thread only.
#pragma once

#include "engine/core/TString.h"
#include "ui/script/TWindowScript.h"

class TLuaFunction;
class TMovieWindow;
class TWindow;

class TWindowClassLinks {
 public:
  virtual ~TWindowClassLinks() = default;

  // The factory of a script type name ("Bitmap", "Button", "Text",
  // "TextEdit", "XSellWindow"); null when the class does not exist.
  virtual TWindowFactory GetFactory(const TString& typeName);

  // A text window's text or a button's label; false for other windows.
  virtual bool GetLabel(TWindow* window, TString* label);
  virtual bool SetLabel(TWindow* window, const TString& label);
  virtual bool IsButton(TWindow* window);
  // A visible button marked as the default (Enter) button.
  virtual bool IsDefaultButton(TWindow* window);
  // Clicks a button as a release over it does; true when the click took the
  // event (its action closed the button's window). False for other windows.
  virtual bool ClickButton(TWindow* window);
  virtual bool GetToggleState(TWindow* window);
  virtual void SetToggleState(TWindow* window, bool on);
  // Gives a button an action that delivers the command (taking ownership);
  // false, the command left to the caller, when the window is no button.
  virtual bool SetCommand(TWindow* window, TLuaFunction* command);
  // Layered windows: selects a layer; false for other windows.
  virtual bool SelectLayer(TWindow* window, int layer);
  // Image windows: a texture by file name and a scale; false for other windows.
  virtual bool SetBitmap(TWindow* window, const TString& file, float scale);
  virtual bool ImageLoaded(TWindow* window);
  // Image windows: bit 0 mirrors horizontally, bit 1 vertically; `rotated`
  // turns the image a quarter turn. False for other windows.
  virtual bool SetImageTurn(TWindow* window, int flips, bool rotated);

  // The movie window for a file, started; null when it did not start. The
  // runtime keeps it and ends it with StopMovie, which stops and deletes it.
  virtual TMovieWindow* StartMovie(const TString& file, bool translate, bool allowInput);
  virtual bool IsMoviePlaying(TMovieWindow* movie);
  virtual void StopMovie(TMovieWindow* movie);

 protected:
  // Logs once per name that a window class is not there.
  static void Missing(const char* what);
};

// The current links (the defaults until a layer registers its own).
TWindowClassLinks& WindowClassLinks();
// Not owned; null restores the defaults.
void SetWindowClassLinks(TWindowClassLinks* links);
