/*
 * Keeps a private X connection with one child window on it, and turns that window's events into
 * WindowListener calls. Create opens the connection and makes the window; ReadEvents then drains
 * the queue and redraws at most once for the exposures and resizes it met. Destroy drops only the
 * window, so answers can still be sent, while Close also ends the connection and clears the
 * handles.
 */
#include "hostcontrol/ControlWindow.h"

#include <X11/Xlib.h>

namespace vctl {
namespace {

Display* Dpy(void* d) {
  return static_cast<Display*>(d);
}

}  // namespace

ControlWindow::~ControlWindow() {
  Close();
}

bool ControlWindow::Create(const char* displayName, unsigned long parent, int x, int y, int width, int height,
                           std::string* error) {
  Close();
  Display* d = XOpenDisplay(displayName);
  if (!d) {
    *error = "cannot open the X display";
    return false;
  }
  mDisplay = d;
  if (!win::xbridge::WindowExists(d, parent)) {
    *error = "the parent window does not exist";
    Close();
    return false;
  }
  {
    // Every request of the control runs with errors caught here, never by the
    // host's handler: the host may destroy its window at any moment.
    win::xbridge::IgnoreErrors ignore(d);
    const unsigned long white = WhitePixel(d, DefaultScreen(d)), black = BlackPixel(d, DefaultScreen(d));
    // X refuses a zero-sized window with BadValue, and a negative size would turn huge as
    // unsigned; both become 1.
    mWindow = XCreateSimpleWindow(d, parent, x, y, static_cast<unsigned>(width > 0 ? width : 1),
                                  static_cast<unsigned>(height > 0 ? height : 1), 0, black, white);
    // Selected before mapping, so the first Expose is not missed. The structure mask covers this
    // window's own resize and end, the substructure mask its children.
    XSelectInput(d, mWindow, ExposureMask | StructureNotifyMask | SubstructureNotifyMask);
    XGCValues values{};
    values.foreground = black;
    values.background = white;
    GC gc = XCreateGC(d, mWindow, GCForeground | GCBackground, &values);
    mGc = gc;
    XFontStruct* font = XLoadQueryFont(d, "fixed");
    if (font) XSetFont(d, gc, font->fid);
    mFont = font;
    XMapWindow(d, mWindow);
  }
  // XCreateSimpleWindow hands back an id before the server has acted, so a refusal shows only when
  // the server is asked about it.
  if (!win::xbridge::WindowExists(d, mWindow)) {
    *error = "cannot make the control window";
    Close();
    return false;
  }
  mGone = false;
  return true;
}

int ControlWindow::Descriptor() const {
  return mDisplay ? ConnectionNumber(Dpy(mDisplay)) : -1;
}

void ControlWindow::ReadEvents(WindowListener* listener) {
  if (!mDisplay) return;
  Display* d = Dpy(mDisplay);
  bool redraw = false;
  while (XPending(d) > 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    win::xbridge::Packet packet;
    if (ev.type == Expose && ev.xexpose.window == mWindow) {
      redraw |= ev.xexpose.count == 0;
    } else if (ev.type == ConfigureNotify && ev.xconfigure.window == mWindow) {
      redraw = true;
    } else if (ev.type == MapNotify && ev.xmap.event == mWindow && ev.xmap.window != mWindow) {
      // For a child, event is the parent and window the child; the inequality leaves out the
      // control window's own mapping.
      listener->OnChildShown();
    } else if (ev.type == DestroyNotify && ev.xdestroywindow.window == mWindow) {
      // Destroy sets mGone beforehand, so only a destruction from outside is reported, and only
      // once.
      if (!mGone) {
        mGone = true;
        listener->OnWindowGone();
      }
    } else if (ev.type == ClientMessage && ev.xclient.window == mWindow &&
               win::xbridge::Decode(d, &ev, &packet) == 1) {
      listener->OnChannelMessage(packet);
    }
  }
  if (redraw) Draw();
}

bool ControlWindow::EventsQueued() const {
  // QueuedAlready reads nothing from the connection. Events pulled in by other Xlib calls no
  // longer make the descriptor readable, so polling it alone would miss them.
  return mDisplay && XEventsQueued(Dpy(mDisplay), QueuedAlready) > 0;
}

void ControlWindow::SetText(const std::string& text) {
  if (text == mText) return;
  mText = text;
  Draw();
}

void ControlWindow::Draw() {
  if (!Alive()) return;
  Display* d = Dpy(mDisplay);
  int width = 0, height = 0;
  if (!win::xbridge::ClientSize(d, mWindow, &width, &height)) return;
  win::xbridge::IgnoreErrors ignore(d);
  GC gc = static_cast<GC>(mGc);
  XClearWindow(d, mWindow);
  // An X outline reaches one pixel past the given size: for a width of 200, passing 199 covers
  // columns 0 to 199.
  XDrawRectangle(d, mWindow, gc, 0, 0, static_cast<unsigned>(width - 1), static_cast<unsigned>(height - 1));
  if (mText.empty()) return;
  const int length = static_cast<int>(mText.size());
  XFontStruct* font = static_cast<XFontStruct*>(mFont);
  // Without a font, six pixels a byte are assumed: 10 bytes in a width of 300 give 60, so x is
  // 120.
  const int textWidth = font ? XTextWidth(font, mText.c_str(), length) : 6 * length;
  XDrawString(d, mWindow, gc, (width - textWidth) / 2, height / 2, mText.c_str(), length);
}

unsigned long ControlWindow::FirstChild() const {
  return Alive() ? win::xbridge::FirstChild(mDisplay, mWindow) : 0;
}

bool ControlWindow::PostToFirstChild(uint32_t message, uint32_t wParam, uint32_t lParam) {
  const unsigned long child = FirstChild();
  return child && win::xbridge::Post(mDisplay, child, {message, wParam, lParam, 0, 0});
}

void ControlWindow::Answer(const win::xbridge::Packet& packet, uint32_t result) {
  if (mDisplay && packet.replyTo) win::xbridge::Reply(mDisplay, packet.replyTo, packet.serial, result);
}

void ControlWindow::Destroy() {
  if (!mDisplay || !mWindow) return;
  if (!mGone) {
    win::xbridge::IgnoreErrors ignore(mDisplay);
    XDestroyWindow(Dpy(mDisplay), mWindow);
  }
  // mWindow is kept, so the DestroyNotify still to come matches it in ReadEvents and is swallowed
  // by mGone.
  mGone = true;
}

void ControlWindow::Flush() {
  if (mDisplay) XFlush(Dpy(mDisplay));
}

void ControlWindow::Close() {
  if (!mDisplay) return;
  Display* d = Dpy(mDisplay);
  // Window, font and GC go while the connection is still open, and the error guard ends before it
  // closes.
  Destroy();
  {
    win::xbridge::IgnoreErrors ignore(d);
    if (mFont) XFreeFont(d, static_cast<XFontStruct*>(mFont));
    if (mGc) XFreeGC(d, static_cast<GC>(mGc));
  }
  XCloseDisplay(d);
  mDisplay = nullptr;
  mWindow = 0;
  mGc = nullptr;
  mFont = nullptr;
}

}  // namespace vctl
