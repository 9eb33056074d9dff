/*
 * Carries five-word messages between processes over X and asks about windows that another process
 * may destroy at any moment. Post and Reply pick an atom and send through SendClient; Decode tells
 * the two kinds apart by that atom on the receiving side. Xlib reports errors late and through one
 * process-wide handler, so the helpers here swap that handler, sync with the server and share one
 * error count. Swapped handlers must be put back in the reverse order they were set.
 */
#include "platform/window/x11/XBridge.h"

#include <X11/Xlib.h>

#include <set>

namespace win::xbridge {
namespace {

std::set<unsigned long> gForgiven;
bool gForgiving = false;
int (*gBeforeForgiving)(Display*, XErrorEvent*) = nullptr;

// The server's report does not always name the window that was gone (a request
// naming two windows, such as a translation of coordinates, may report another),
// so every missing window or drawable is forgiven.
int Forgive(Display* d, XErrorEvent* e) {
  // The id test adds errors of other kinds that report a forgiven window.
  if (gForgiven.count(e->resourceid) || e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
  return gBeforeForgiving ? gBeforeForgiving(d, e) : 0;
}

// An X error handler gets no context pointer, so the count is global; a nested TrapErrors sets it
// back to zero for the outer one too.
int gErrors = 0;
int CountError(Display*, XErrorEvent*) {
  ++gErrors;
  return 0;
}

// Runs X requests with errors counted instead of ending the program.
class TrapErrors {
 public:
  // Syncing before the swap lets errors of earlier requests reach the handler in force until now,
  // rather than be counted here.
  explicit TrapErrors(Display* d) : mDisplay(d) {
    XSync(d, False);
    gErrors = 0;
    mOld = XSetErrorHandler(CountError);
  }
  ~TrapErrors() { XSetErrorHandler(mOld); }
  // The sync waits until the server has handled the requests sent so far, so the count is final
  // for them.
  bool Failed() {
    XSync(mDisplay, False);
    return gErrors != 0;
  }

 private:
  Display* mDisplay;
  int (*mOld)(Display*, XErrorEvent*);
};

// The bridge's two atoms, asked of the server once per display: interning is a
// round trip, and every round trip reads all the events the server has for us
// ahead of its answer. Per thread, as the connections are.
struct Atoms {
  Display* display = nullptr;
  Atom message = None, reply = None;
};

const Atoms& AtomsOf(Display* d) {
  thread_local Atoms atoms;
  if (atoms.display != d) {
    atoms.message = XInternAtom(d, kMessageAtom, False);
    atoms.reply = XInternAtom(d, kReplyAtom, False);
    atoms.display = d;
  }
  return atoms;
}

bool SendClient(Display* d, Window w, Atom atom, const long (&data)[5]) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = atom;
  ev.xclient.format = 32;
  for (int i = 0; i < 5; ++i) ev.xclient.data.l[i] = data[i];
  TrapErrors trap(d);
  // The status only tells whether the event could be encoded; a missing window shows up later as
  // BadWindow, which Failed waits for.
  const Status ok = XSendEvent(d, w, False, NoEventMask, &ev);
  return ok && !trap.Failed();
}

}  // namespace

bool Post(void* display, unsigned long window, const Packet& p) {
  const long data[5] = {static_cast<long>(p.message), static_cast<long>(p.wParam), static_cast<long>(p.lParam),
                        static_cast<long>(p.replyTo), static_cast<long>(p.serial)};
  if (!display || !window) return false;
  Display* d = static_cast<Display*>(display);
  return SendClient(d, window, AtomsOf(d).message, data);
}

bool Reply(void* display, unsigned long window, uint32_t serial, uint32_t result) {
  const long data[5] = {static_cast<long>(serial), static_cast<long>(result), 0, 0, 0};
  if (!display || !window) return false;
  Display* d = static_cast<Display*>(display);
  return SendClient(d, window, AtomsOf(d).reply, data);
}

int Decode(void* display, const void* xevent, Packet* p) {
  const XEvent* ev = static_cast<const XEvent*>(xevent);
  if (!display || ev->type != ClientMessage || ev->xclient.format != 32) return 0;
  Display* d = static_cast<Display*>(display);
  // Xlib hands each 32-bit item over in a long, sign-extended where long has 64 bits: 0xFFFFFFFF
  // arrives as -1, and the cast gives 0xFFFFFFFF again.
  const auto word = [&](int i) { return static_cast<uint32_t>(ev->xclient.data.l[i]); };
  const Atoms& atoms = AtomsOf(d);
  if (ev->xclient.message_type == atoms.message) {
    *p = Packet{word(0), word(1), word(2), static_cast<unsigned long>(ev->xclient.data.l[3]), word(4)};
    return 1;
  }
  if (ev->xclient.message_type == atoms.reply) {
    *p = Packet{};
    p->serial = word(0);
    p->lParam = word(1);
    return 2;
  }
  return 0;
}

void Prepare(void* display) {
  if (display) AtomsOf(static_cast<Display*>(display));
}

void ForgiveWindowErrors(unsigned long window) {
  gForgiven.insert(window);
  // A second installation would store Forgive as its own predecessor, and an error it does not
  // forgive would recurse without end.
  if (gForgiving) return;
  gForgiving = true;
  gBeforeForgiving = XSetErrorHandler(Forgive);
}

IgnoreErrors::IgnoreErrors(void* display) : mDisplay(display), mOld(nullptr) {
  if (!display) return;
  XSync(static_cast<Display*>(display), False);
  mOld = reinterpret_cast<int (*)(void*, void*)>(XSetErrorHandler(CountError));
}

IgnoreErrors::~IgnoreErrors() {
  if (!mDisplay) return;
  // Errors of requests still in flight must arrive while CountError is in place, or they would
  // reach the restored handler.
  XSync(static_cast<Display*>(mDisplay), False);
  XSetErrorHandler(reinterpret_cast<int (*)(Display*, XErrorEvent*)>(mOld));
}

bool WindowExists(void* display, unsigned long window) {
  if (!display || !window) return false;
  Display* d = static_cast<Display*>(display);
  TrapErrors trap(d);
  XWindowAttributes attrs;
  const Status ok = XGetWindowAttributes(d, window, &attrs);
  return !trap.Failed() && ok;
}

unsigned long FirstChild(void* display, unsigned long window) {
  if (!display || !window) return 0;
  Display* d = static_cast<Display*>(display);
  TrapErrors trap(d);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  const Status ok = XQueryTree(d, window, &root, &parent, &children, &count);
  unsigned long first = 0;
  // XQueryTree lists children from the bottom of the stacking order up, so this is the lowest one.
  if (!trap.Failed() && ok && count > 0) first = children[0];
  if (children) XFree(children);
  return first;
}

bool ClientSize(void* display, unsigned long window, int* width, int* height) {
  if (!display || !window) return false;
  Display* d = static_cast<Display*>(display);
  TrapErrors trap(d);
  XWindowAttributes attrs;
  // On failure both outputs keep the values the caller gave them.
  if (!XGetWindowAttributes(d, window, &attrs) || trap.Failed()) return false;
  *width = attrs.width;
  *height = attrs.height;
  return true;
}

}  // namespace win::xbridge
