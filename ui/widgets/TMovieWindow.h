// Plays a movie file over the game in a movie player control (see
// MovieControl.h): fills the movie's text variables from the string table
// and, while the movie runs, stops the window manager from drawing frames.
// Not a window of the tree: the layout-script runtime owns the one movie
// window and drives it through StartMovie, IsMoviePlaying and StopMovie.
// Main thread only.
#pragma once

#include <memory>

#include "engine/core/TString.h"
#include "ui/widgets/MovieControl.h"

class TStringTable;

class TMovieWindow {
 public:
  // `strings` (not owned) gives the movie's texts; null: the engine's table.
  explicit TMovieWindow(const TString& fileName, TStringTable* strings = nullptr);
  ~TMovieWindow();
  TMovieWindow(const TMovieWindow&) = delete;
  TMovieWindow& operator=(const TMovieWindow&) = delete;

  // Starts the movie, once or looping; `newer` asks for the newer control and
  // fills the movie's text variables before playing; `interactive` lets the
  // movie take the mouse. False, with no window left and the cursor as it
  // was, when anything fails.
  bool Start(bool loop, bool newer, bool interactive);
  // The control's "Playing" property; false when it cannot be read.
  bool IsPlaying();
  // Ends the movie: the control goes, frames are drawn again, the screen is
  // filled with the root screen's colour and the cursor is restored.
  void Stop();
  bool IsStarted() const { return mStarted; }

  // The control's calls; each fails when the control's window is gone.
  bool CallMethod(const TString& name, const TString* first = nullptr, const TString* second = nullptr,
                  TString* result = nullptr);
  bool SetProperty(const TString& name, const TMovieControl::Value& value);
  bool GetProperty(const TString& name, int32_t* value);
  // The control's major version (bits 16 to 23 of "FlashVersion"); 0 on failure.
  int GetFlashVersion();

  // The backend for every movie (not owned); null restores this platform's.
  // The next start sets the backend up again.
  static void SetBackend(TMovieBackend* backend);

 private:
  bool LoadMovie(bool loop, bool play);
  void FillTextVariables();
  void DropControl();

  TString mFileName;
  TStringTable* mStrings;
  std::unique_ptr<TMovieControl> mControl;
  bool mBlocker = false;
  bool mSavedCursor = true;
  bool mInteractive = false;
  bool mStarted = false;
};
