// What the program takes from its X connection, bounded. Any client on the
// display may flood a window of ours: property changes on it reach us when we
// selected them, and synthetic events sent with no event mask reach us
// whatever we selected. Xlib reads every event the socket holds into its queue
// whenever it reads at all, and SDL's pump goes on dispatching while the socket
// has more: under a flood neither ends, the queue grows without bound, and
// nothing between the pumps (a termination signal, the end of a host window)
// is ever looked at.
//
// The gate sits where Xlib turns the wire's events into queued ones (one hook
// for every core and extension event type). Within a pump (a `Draining` scope)
// a batch admits at most kBatchEvents into Xlib's queue; the events read past
// that are held back, in order, for the next batch, with a repeat of the event
// held last (the same property, the latest pointer position or geometry, the
// same message again) taking its place. Outside a pump (the program's own round
// trips) Xlib's queue may hold kQueuedMost events. Held events beyond
// kHeldMost are dropped, but for a window's real destruction, which is never
// lost, and mapping changes read outside a pump, which SDL may be waiting for.
// The gate bounds what is kept, not how long Xlib reads: while a flood fills
// the socket faster than it is read, a read (and a round trip, whose answer
// comes behind the flood) lasts as long (see sdl/TerminationWatch.h).
//
// The functions take an X `Display*` as void*, so that callers need no X11
// header. One display at a time; main thread only, as the X connection is.
#pragma once

#include <cstddef>

namespace win::xgate {

constexpr int kBatchEvents = 512;
constexpr size_t kHeldMost = 4096;
constexpr int kQueuedMost = 16384;

// Puts the gate on `display` (SDL's connection). Remove it before the display
// closes; what is held then is dropped.
void Install(void* display);
void Remove();

// Starts a batch: the oldest held events (up to a batch) go back to the head of
// Xlib's queue once Xlib's queue is empty, and the batch may take the rest of
// kBatchEvents from the connection.
void BeginBatch();

// Marks a pump: SDL's reading of the connection, whose events count against
// the batch.
class Draining {
 public:
  Draining();
  ~Draining();
  Draining(const Draining&) = delete;
  Draining& operator=(const Draining&) = delete;

 private:
  bool mOuter;
};

// Events held back for the next batch.
size_t Held();

// Totals since Install: events that took the place of a held repeat, and
// events dropped.
struct Counts {
  unsigned long long coalesced = 0, dropped = 0;
};
Counts Totals();

}  // namespace win::xgate
