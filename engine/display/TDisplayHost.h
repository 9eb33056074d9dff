// What the display device needs from the rest of the engine: the platform
// object's state (active, foreground, parent window, mouse scale, command-line
// flags), the engine's own task list, the window manager's redraw request and
// drawing-suspended flag, the engine's sleep and process exit, and the system
// cursor position.
//
// Each entry is a plain function that the platform object and the engine
// replace when they start; the defaults describe a program running alone in
// an active foreground window and keep an engine task list of their own, so
// the display works (and is tested) without the rest of the engine.
// Main thread only, except `cursorPos`, `isActive`, `mouseScale` and
// `requestRedraw`, which the mouse-cursor thread also calls: those must be
// safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TTask;

struct TDisplayHost {
  std::function<bool()> isActive;
  std::function<bool()> isForeground;            // the program window is the foreground window
  std::function<bool(const char* flag)> hasArg;  // "-xk=", "--axtest" on the command line
  std::function<bool()> isHalvoEdition;          // the second web edition
  std::function<uintptr_t()> parentWindow;       // the host page's window, 0 when running alone
  std::function<bool()> isEmbedded;              // runs inside a parent window
  std::function<float()> mouseScale;             // display pixels per game pixel inside a parent
  std::function<void(int code)> exitProcess;     // ends the process; tests record instead
  std::function<void(uint32_t ms)> sleep;
  std::function<void(TTask* task)> addEngineTask;  // takes ownership
  std::function<void()> runEngineTasks;            // one pass of the engine's own task list
  std::function<void()> requestRedraw;             // full redraw by the window manager
  std::function<bool()> drawingSuspended;          // a movie is playing
  std::function<void()> raiseDisplayChange;        // the pump reports a display change
  std::function<void()> selectDefaultCursor;       // the engine's built-in arrow cursor
  std::function<void(int* x, int* y)> cursorPos;   // system cursor in the window's client area
  std::function<bool()> cursorShown;               // the engine shows a cursor at all
};

// The host the display device uses; replace entries, never the whole object,
// while a display exists.
TDisplayHost& DisplayHost();
// Back to the defaults (the built-in engine task list is emptied).
void ResetDisplayHost();
