// The X connection that owns the windows the program makes inside host
// windows. A ClientMessage sent with no event mask reaches the connection that
// made the target window, whatever that connection selected: the messages of
// the host (x11/XBridge) come that way, and so may a flood from any client on
// the display. Made on a connection of their own, such windows keep that
// traffic off SDL's connection, whose round trips (each frame's present waits
// for one) would otherwise read every flooding event ahead of their answer.
// This connection makes no round trip once a window is made: its events are
// taken a bounded batch at a time, and what a flood sends beyond that waits at
// the X server. Input is still selected on SDL's connection and read by SDL.
#pragma once

#include <functional>

#include "platform/window/x11/XBridge.h"

namespace win::xbridge {

class EmbedOwner {
 public:
  EmbedOwner() = default;
  ~EmbedOwner();
  EmbedOwner(const EmbedOwner&) = delete;
  EmbedOwner& operator=(const EmbedOwner&) = delete;

  // Connects to `displayName` the first time; false when it cannot.
  bool Open(const char* displayName);
  // A mapped child of `parent`, made and waited for; its id even when the
  // parent has gone (the window then does not exist), 0 without a connection.
  unsigned long MakeChild(unsigned long parent, int x, int y, int width, int height);
  // The descriptor to wait on, -1 when closed.
  int Descriptor() const;
  // True when events were read from the connection and wait to be taken.
  bool HasQueued();
  // Takes at most `most` events; each message of the bridge goes to
  // `deliver` with its target window. Answers how many events were taken.
  int Take(int most, const std::function<void(unsigned long, const Packet&)>& deliver);

 private:
  void* mConnection = nullptr;  // xcb_connection_t
  void* mPending = nullptr;     // an event read by HasQueued, not yet taken
  uint32_t mMessageAtom = 0;
};

}  // namespace win::xbridge
