// A test's own connection to the X display. Include after every other header:
// Xlib's macros would clash with them.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/sys/Sys.h"

namespace xtest {

// An X server sometimes refuses a connection made just after another client
// closed one; a few short retries ride that out. Null without a display.
inline Display* OpenDisplay() {
  for (int i = 0; i < 10; ++i) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    sys::SleepMs(20);
  }
  return nullptr;
}

}  // namespace xtest
