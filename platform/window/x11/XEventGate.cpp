#include "platform/window/x11/XEventGate.h"

#include <algorithm>
#include <cstring>
#include <deque>

// Xlib's interface for extensions: the hook on each event type as it is read.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
// clang-format off
#include <X11/Xlibint.h>
// clang-format on
#undef min
#undef max

namespace win::xgate {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// Core event types start at 2; extension types run up to 127. Generic events
// (XInput 2) carry their data apart and are not gated.
constexpr int kFirstType = KeyPress;
constexpr int kTypes = 128;

struct Gate {
  Display* display = nullptr;
  WireToEvent before[kTypes] = {};
  std::deque<XEvent> held;
  int taken = 0;  // admitted in this batch while draining
  bool draining = false;
  Counts counts;
};

Gate& G() {
  static Gate gate;
  return gate;
}

// A real change of a window's mapping or existence: SDL may wait for the
// mapping outside a pump, and the end of a window must always be heard.
bool Structural(const XEvent& e) {
  if (e.xany.send_event) return false;
  return e.type == MapNotify || e.type == UnmapNotify || e.type == DestroyNotify || e.type == ReparentNotify;
}

// True when `later` says all that `earlier` said: only the latest counts.
bool Repeats(const XEvent& earlier, const XEvent& later) {
  if (earlier.type != later.type || earlier.xany.window != later.xany.window ||
      earlier.xany.send_event != later.xany.send_event)
    return false;
  switch (later.type) {
    case PropertyNotify: return earlier.xproperty.atom == later.xproperty.atom;
    case MotionNotify: return earlier.xmotion.state == later.xmotion.state;
    case ConfigureNotify:
    case Expose:
    case KeymapNotify: return true;
    case ClientMessage:
      return earlier.xclient.message_type == later.xclient.message_type &&
             earlier.xclient.format == later.xclient.format &&
             std::memcmp(&earlier.xclient.data, &later.xclient.data, sizeof later.xclient.data) == 0;
    default: return false;
  }
}

void Hold(Gate& g, const XEvent& e) {
  if (!g.held.empty() && Repeats(g.held.back(), e)) {
    g.held.back() = e;
    ++g.counts.coalesced;
    return;
  }
  if (g.held.size() >= kHeldMost && !(e.type == DestroyNotify && Structural(e))) {
    ++g.counts.dropped;
    return;
  }
  g.held.push_back(e);
}

// Called by Xlib with the display locked: no Xlib call may be made here.
// Older events are never overtaken: once some are held, the rest follow them.
Bool Admit(Display* d, XEvent* e) {
  Gate& g = G();
  if (d != g.display) return True;
  const bool room = g.draining ? g.taken < kBatchEvents : XQLength(d) < kQueuedMost;
  if (room && g.held.empty()) {
    if (g.draining) ++g.taken;
    return True;
  }
  if (!g.draining && Structural(*e)) return True;
  Hold(g, *e);
  return False;
}

Bool OnWireEvent(Display* d, XEvent* e, xEvent* wire) {
  const int type = wire->u.u.type & 0x7f;
  const WireToEvent before = G().before[type];
  if (!before || !before(d, e, wire)) return False;
  return Admit(d, e);
}

}  // namespace

void Install(void* display) {
  Gate& g = G();
  if (!display || g.display) return;
  g.display = static_cast<Display*>(display);
  for (int type = kFirstType; type < kTypes; ++type) {
    if (type == GenericEvent) continue;
    g.before[type] = XESetWireToEvent(g.display, type, OnWireEvent);
  }
}

void Remove() {
  Gate& g = G();
  if (!g.display) return;
  for (int type = kFirstType; type < kTypes; ++type) {
    if (g.before[type]) XESetWireToEvent(g.display, type, g.before[type]);
    g.before[type] = nullptr;
  }
  g.display = nullptr;
  g.held.clear();
  g.taken = 0;
}

void BeginBatch() {
  Gate& g = G();
  g.taken = 0;
  // Events still in Xlib's queue were read before every held one: the held
  // ones wait until those are taken.
  if (!g.display || g.held.empty() || XQLength(g.display) > 0) return;
  const size_t n = std::min(g.held.size(), static_cast<size_t>(kBatchEvents));
  // Put back at the head, newest first, so that the oldest comes out first.
  for (size_t i = n; i-- > 0;) XPutBackEvent(g.display, &g.held[i]);
  g.held.erase(g.held.begin(), g.held.begin() + static_cast<std::ptrdiff_t>(n));
  g.taken = static_cast<int>(n);
}

Draining::Draining() : mOuter(!G().draining) { G().draining = true; }

Draining::~Draining() {
  if (mOuter) G().draining = false;
}

size_t Held() { return G().held.size(); }

Counts Totals() { return G().counts; }

}  // namespace win::xgate
