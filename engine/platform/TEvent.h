// The engine event: what the platform's event pump hands to the window manager
// and the game's main loop, one per call.
#pragma once

#include <cstdint>

struct TEvent {
  enum Type : int32_t {
    kIdle = 1,            // no message waited; the platform tasks ran
    kNothing = 2,         // nothing to report
    kQuitRequest = 3,     // the window was asked to close
    kQuit = 4,            // WM_QUIT arrived, or the host window is gone
    kLeftDown = 5,
    kButton = 6,          // detail: 1/0 right down/up, 3/2 middle, 4/5 extra buttons, 6/7 wheel away/towards
    kLeftUp = 7,
    kMouseMove = 8,
    kMouseLeave = 9,      // pointer left, or the capture went to another window (x, y 0)
    kHover = 10,
    kKeyDown = 11,
    kKeyUp = 12,
    kChar = 13,
    kPaint = 14,
    kDisplayChange = 16,
    kActivate = 17,       // detail: 1 active, 0 inactive
    kFullScreenSwitch = 18,  // detail: the display's new full-screen state
  };
  enum Modifier : int32_t { kShift = 1, kCtrl = 2, kAlt = 4, kExtended = 8 };

  int32_t type = 0;
  int32_t detail = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t modifiers = 0;
};
