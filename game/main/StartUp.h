// The game's start-up callback and main loop.
//
// A stand-in until the front end's start-up is built: it opens the 800x600
// display, runs the asset folder's main-loop script when there is one and runs
// the main loop, but makes no profile manager and registers no window classes.
#pragma once

#include <memory>

class TEngine;
class TPrefs;
struct TEvent;

void GameStartUp(TEngine* engine, const char* commandLine);

// One pass of the main loop over a taken event.
class TGameLoop {
 public:
  explicit TGameLoop(TEngine* engine);
  ~TGameLoop();
  // False for the quit that ends the loop. A quit request posts the quit; a
  // full-screen switch (Alt+Enter) stores the new state as the preference
  // "fullscreen"; every other event goes to the window manager.
  bool Handle(const TEvent& event);
  // The preference store, made at the first full-screen switch with writing
  // off, as the profile manager makes it: nothing reaches the disk.
  TPrefs* Prefs() { return mPrefs.get(); }

 private:
  TEngine* mEngine;
  std::unique_ptr<TPrefs> mPrefs;
};
