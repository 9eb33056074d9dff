// A test's own connection to the X display. Include after every other header:
// Xlib's macros would clash with them.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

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

// The process a window says it belongs to (its _NET_WM_PID); 0 when it does not say.
inline pid_t WindowPid(Display* x, Window w) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(x, "_NET_WM_PID", True);
  if (atom == None ||
      XGetWindowProperty(x, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
      !data)
    return 0;
  const pid_t pid = count == 1 && format == 32 ? static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) : 0;
  XFree(data);
  return pid;
}

// The mapped window whose _NET_WM_PID is `pid`, searched from `w` down; 0 when
// none. Windows a pixel wide (a toolkit's helper windows) do not count.
inline Window FindWindowOf(Display* x, Window w, pid_t pid) {
  if (WindowPid(x, w) == pid) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, w, &attributes) && attributes.map_state == IsViewable && attributes.width > 1)
      return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(x, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = FindWindowOf(x, children[i], pid);
  if (children) XFree(children);
  return found;
}

}  // namespace xtest
