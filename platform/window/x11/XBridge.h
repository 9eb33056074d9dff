// Window messages between processes on one X display: a ClientMessage (format 32) of
// the atom "VANTOREL_WM" carries {message, wParam, lParam, reply window, serial};
// the answer to a sent message is a "VANTOREL_WM_REPLY" ClientMessage {serial, result}
// to the reply window. Only 32 bits of each value travel.
//
// The functions take an X `Display*` as void* so that callers need no X11 header.
// A ClientMessage sent with an empty event mask reaches the connection that created
// the target window.
#pragma once

#include <cstdint>

namespace win::xbridge {

constexpr char kMessageAtom[] = "VANTOREL_WM";
constexpr char kReplyAtom[] = "VANTOREL_WM_REPLY";

struct Packet {
  uint32_t message = 0;
  uint32_t wParam = 0;
  uint32_t lParam = 0;
  unsigned long replyTo = 0;  // 0 for a posted message
  uint32_t serial = 0;
};

// Sends a message packet to `window`; false on an X error (no such window).
bool Post(void* display, unsigned long window, const Packet& packet);
bool Reply(void* display, unsigned long window, uint32_t serial, uint32_t result);
// Asks the server for the bridge's atoms on `display` now, while it is quiet:
// interning is a round trip, and a round trip reads every event the server
// holds for the connection ahead of its answer. Decode and the sends intern
// them on first use otherwise.
void Prepare(void* display);
// Decodes an XEvent (passed as void*). Answers 1 for a message, 2 for a reply, 0 otherwise;
// a reply is returned in packet.serial and packet.lParam (the result).
int Decode(void* display, const void* xevent, Packet* packet);
// Runs X requests with errors ignored, from construction to destruction (which
// waits for the server's answers): requests on a window that has gone away.
class IgnoreErrors {
 public:
  explicit IgnoreErrors(void* display);
  ~IgnoreErrors();
  IgnoreErrors(const IgnoreErrors&) = delete;
  IgnoreErrors& operator=(const IgnoreErrors&) = delete;

 private:
  void* mDisplay;
  int (*mOld)(void*, void*);
};

// From now on X errors about `window`, and every error of a missing window or
// drawable, are ignored, while other errors still go to the handler that was
// there before. For a window of ours inside a host window: the host may destroy
// it at any moment, before its DestroyNotify is read, so a request in flight may
// fail.
void ForgiveWindowErrors(unsigned long window);

// Window queries that survive a window that has gone away.
bool WindowExists(void* display, unsigned long window);
unsigned long FirstChild(void* display, unsigned long window);
bool ClientSize(void* display, unsigned long window, int* width, int* height);

}  // namespace win::xbridge
