#include "platform/window/x11/EmbedOwner.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace win::xbridge {
namespace {

xcb_connection_t* C(void* connection) { return static_cast<xcb_connection_t*>(connection); }

// Waits until the server has handled every request sent so far.
void Sync(xcb_connection_t* c) { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

}  // namespace

EmbedOwner::~EmbedOwner() {
  free(mPending);
  if (mConnection) xcb_disconnect(C(mConnection));
}

bool EmbedOwner::Open(const char* displayName) {
  if (mConnection) return true;
  xcb_connection_t* c = xcb_connect(displayName, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(kMessageAtom), kMessageAtom), nullptr);
  if (!atom) {
    xcb_disconnect(c);
    return false;
  }
  mMessageAtom = atom->atom;
  free(atom);
  mConnection = c;
  return true;
}

unsigned long EmbedOwner::MakeChild(unsigned long parent, int x, int y, int width, int height) {
  if (!mConnection) return 0;
  xcb_connection_t* c = C(mConnection);
  const xcb_window_t window = xcb_generate_id(c);
  // Black, without a border, as the window SDL would show before the first frame.
  const uint32_t values[] = {0, 0};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, static_cast<xcb_window_t>(parent),
                    static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                    XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL, values);
  xcb_map_window(c, window);
  Sync(c);
  return window;
}

int EmbedOwner::Descriptor() const { return mConnection ? xcb_get_file_descriptor(C(mConnection)) : -1; }

bool EmbedOwner::HasQueued() {
  if (!mConnection) return false;
  if (!mPending) mPending = xcb_poll_for_queued_event(C(mConnection));
  return mPending != nullptr;
}

int EmbedOwner::Take(int most, const std::function<void(unsigned long, const Packet&)>& deliver) {
  if (!mConnection) return 0;
  int taken = 0;
  for (; taken < most; ++taken) {
    // Reads from the socket only when nothing read waits: at most one buffer.
    auto* event = static_cast<xcb_generic_event_t*>(mPending ? mPending : xcb_poll_for_event(C(mConnection)));
    mPending = nullptr;
    if (!event) break;
    // Errors (a window that went away) and anything but the bridge's messages are dropped.
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->format == 32 &&
        message->type == mMessageAtom) {
      const uint32_t* w = message->data.data32;
      deliver(message->window, Packet{w[0], w[1], w[2], w[3], w[4]});
    }
    free(event);
  }
  return taken;
}

}  // namespace win::xbridge
