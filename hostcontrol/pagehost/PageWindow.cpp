/*
 * Holds one X connection with one top-level window and turns the events that arrive into two
 * flags. mOpen falls however the window ends, while mClosed is set only when the end did not come
 * from Destroy. Open comes first; the other methods check for a missing display or window. The
 * error count belongs to the process, not to one window.
 */
#include "hostcontrol/pagehost/PageWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>

#include "platform/gfx/SurfacePng.h"

namespace pagehost {
namespace {

std::atomic<int> gErrors{0};

// Xlib's default handler ends the process on an error. This one counts it and returns, so a
// request on a vanished window does not stop the run.
int CountError(Display*, XErrorEvent*) {
  ++gErrors;
  return 0;
}

Display* Dpy(void* d) {
  return static_cast<Display*>(d);
}

// The shift of a colour mask's lowest bit and its width.
void MaskShape(unsigned long mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  // For 0xff00 this loop counts a shift of 8 and the next a width of 8. A zero mask leaves both at
  // 0.
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

uint32_t Channel(unsigned long pixel, unsigned long mask) {
  int shift = 0, bits = 0;
  MaskShape(mask, &shift, &bits);
  // A width of 0 would make the divisor below zero.
  if (bits == 0) return 0;
  const unsigned long value = (pixel & mask) >> shift;
  // Stretches the channel to 0..255: in a 5-bit channel, 31 gives 255 and 16 gives 16 * 255 / 31 =
  // 131.
  return static_cast<uint32_t>(value * 255 / ((1ul << bits) - 1));
}

}  // namespace

PageWindow::~PageWindow() {
  if (!mDisplay) return;
  Destroy();
  XCloseDisplay(Dpy(mDisplay));
}

bool PageWindow::Open(int width, int height, std::string* error) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    *error = "cannot open the X display";
    return false;
  }
  mDisplay = d;
  XSetErrorHandler(CountError);
  mWidth = width;
  mHeight = height;
  mWindow = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, 0, 0x808080);
  XStoreName(d, mWindow, "pagehost");
  Atom deleteAtom = XInternAtom(d, "WM_DELETE_WINDOW", False);
  // Asks the window manager to send a message on closing instead of cutting the connection, so
  // ReadEvents can report it.
  XSetWMProtocols(d, mWindow, &deleteAtom, 1);
  mDeleteAtom = deleteAtom;
  XSelectInput(d, mWindow, StructureNotifyMask);
  XMapWindow(d, mWindow);
  XSync(d, False);
  // Shown before the control is made in it, so that its children are drawn.
  for (int i = 0; i < 200; ++i) {
    XEvent ev;
    // Waits at most about two seconds (200 rounds of up to 10 ms), then goes on even if the window
    // was not mapped.
    if (XCheckTypedWindowEvent(d, mWindow, MapNotify, &ev)) break;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 10);
  }
  mOpen = true;
  return true;
}

int PageWindow::Descriptor() const {
  return mDisplay ? ConnectionNumber(Dpy(mDisplay)) : -1;
}

bool PageWindow::ReadEvents() {
  if (!mDisplay) return false;
  Display* d = Dpy(mDisplay);
  while (XPending(d) > 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    const bool closed =
        (ev.type == ClientMessage && static_cast<unsigned long>(ev.xclient.data.l[0]) == mDeleteAtom) ||
        (ev.type == DestroyNotify && ev.xdestroywindow.window == mWindow && mWindow);
    if (closed) mOpen = false;
    mClosed = mClosed || closed;
  }
  return mOpen;
}

void PageWindow::Destroy() {
  if (!mDisplay || !mWindow) return;
  XDestroyWindow(Dpy(mDisplay), mWindow);
  XSync(Dpy(mDisplay), False);
  // Cleared before the DestroyNotify is read, so ReadEvents does not take the page's own
  // destruction for a closing from outside.
  mWindow = 0;
  mOpen = false;
}

bool PageWindow::Shot(const std::string& path, std::string* error) {
  if (!mDisplay || !mWindow) {
    *error = "the page window is gone";
    return false;
  }
  Display* d = Dpy(mDisplay);
  XImage* image = XGetImage(d, mWindow, 0, 0, static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight),
                            AllPlanes, ZPixmap);
  if (!image) {
    *error = "cannot read the page window's picture";
    return false;
  }
  gfx::ArgbImage argb;
  argb.width = mWidth;
  argb.height = mHeight;
  argb.pixels.resize(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight));
  for (int y = 0; y < mHeight; ++y) {
    for (int x = 0; x < mWidth; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      argb.pixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)] =
          0xff000000u | Channel(p, image->red_mask) << 16 | Channel(p, image->green_mask) << 8 |
          Channel(p, image->blue_mask);
    }
  }
  // Freed before writing, so success and failure both leave nothing behind.
  XDestroyImage(image);
  if (!gfx::WritePng(path, argb)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

int PageWindow::ErrorCount() {
  return gErrors.load();
}

}  // namespace pagehost
