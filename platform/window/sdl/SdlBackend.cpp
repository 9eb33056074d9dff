// The SDL2 backend. On X11 it also carries messages to and from windows of other
// processes (x11/XBridge) and embeds the program's window in a host window.
#include "platform/sys/Sys.h"
#include "platform/window/Backend.h"
#include "platform/window/sdl/KeyMap.h"
#include "platform/window/sdl/TerminationWatch.h"
#include "platform/window/x11/EmbedOwner.h"
#include "platform/window/x11/XBridge.h"
#include "platform/window/x11/XEventGate.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

// X.h names an input-focus constant like the model's input call.
#undef InputFocus

namespace win {
namespace {

// The input a window inside a host window is read for: pointer motion, buttons
// (the wheel among them), keys, enter/leave, focus, exposure and the window's
// structure. Not its property changes, which SDL reads only for the window
// manager's state of a top-level window, and which any client may cause.
constexpr long kEmbeddedInput = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                                ExposureMask | StructureNotifyMask | KeymapStateMask;
// Events taken a pump from the connection that owns windows inside host
// windows: the host's messages, a few a second when it is not flooded.
constexpr int kOwnedBatch = 64;
// Messages from other processes that arrive while a send waits, kept for the
// next pump; past this many, later ones are dropped.
constexpr size_t kDeferredMost = 4096;

struct NativeRec {
  SDL_Window* window = nullptr;
  unsigned long embeddedX = 0;  // an X child window this backend made inside a host window
  bool gone = false;            // the X server destroyed it (with the host window)
};

class SdlBackend final : public WindowBackend {
 public:
  bool Start();
  ~SdlBackend() override;

  HWND CreateNative(HWND foreignParent, const std::string& title, int x, int y, int w, int h,
                    bool visible) override;
  void DestroyNative(HWND hwnd) override;
  void Pump() override;
  void Wait(uint32_t ms) override;
  bool QuitPending() override;

  bool IsForeignWindow(HWND h) override { return mDisplay && !mNative.count(h) && xbridge::WindowExists(mDisplay, h); }
  HWND FirstForeignChild(HWND h) override { return mDisplay ? xbridge::FirstChild(mDisplay, h) : 0; }
  bool ForeignClientSize(HWND h, int* w, int* hgt) override {
    return mDisplay && xbridge::ClientSize(mDisplay, h, w, hgt);
  }
  bool PostForeign(HWND h, uint32_t m, WPARAM wp, LPARAM lp) override {
    xbridge::Packet p{m, static_cast<uint32_t>(wp), static_cast<uint32_t>(lp), 0, 0};
    return mDisplay && xbridge::Post(mDisplay, h, p);
  }
  bool SendForeign(HWND h, uint32_t m, WPARAM wp, LPARAM lp, uint32_t timeoutMs, LRESULT* result) override;

  void SetTitle(HWND h, const std::string& t) override {
    if (SDL_Window* w = SdlWindowOf(h)) SDL_SetWindowTitle(w, t.c_str());
  }
  void SetSize(HWND h, int w, int hgt) override {
    if (SDL_Window* win = SdlWindowOf(h)) SDL_SetWindowSize(win, w, hgt);
    ReportPointerInWindow(h);
  }
  void Show(HWND h, bool show) override {
    if (SDL_Window* w = SdlWindowOf(h)) show ? SDL_ShowWindow(w) : SDL_HideWindow(w);
  }
  void Raise(HWND h) override {
    if (SDL_Window* w = SdlWindowOf(h)) SDL_RaiseWindow(w);
  }
  bool SetFullScreen(HWND h, bool fs) override;
  void ApplyStyle(HWND h, uint32_t style, uint32_t exStyle) override;
  void Move(HWND h, int x, int y) override {
    if (SDL_Window* w = SdlWindowOf(h)) SDL_SetWindowPosition(w, x, y);
    ReportPointerInWindow(h);
  }
  bool Reparent(HWND h, HWND parent) override;
  std::vector<Monitor> Monitors() override;
  bool Present(HWND h, const void* pixels, int width, int height, int pitch) override;
  void* Native(HWND h) override { return SdlWindowOf(h); }
  void ShowCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
  bool SetClipboard(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }
  bool GetClipboard(std::string* text) override;
  void MessageBox(HWND owner, const std::string& text, const std::string& caption, uint32_t icon) override {
    const uint32_t flags = icon == MB_ICONERROR         ? SDL_MESSAGEBOX_ERROR
                           : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                           : icon == MB_ICONINFORMATION ? SDL_MESSAGEBOX_INFORMATION
                                                        : 0;
    SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), SdlWindowOf(owner));
  }

 private:
  SDL_Window* SdlWindowOf(HWND h) {
    auto it = mNative.find(h);
    return it == mNative.end() ? nullptr : it->second.window;
  }
  HWND FromSdlId(uint32_t id) {
    for (const auto& [h, rec] : mNative) {
      if (rec.window && SDL_GetWindowID(rec.window) == id) return h;
    }
    return 0;
  }
  unsigned long XIdOf(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
  }
  void HandleEvent(const SDL_Event& ev);
  // SDL's reading of its X connection, one batch's worth at most.
  void PumpNative() {
    xgate::Draining draining;
    SDL_PumpEvents();
    termwatch::Pumped();
  }
  void HandleWindowEvent(const SDL_WindowEvent& ev);
  bool PointerInWindow(HWND h, int* x, int* y);
  // The model hears the size the window has now (SDL's record, which follows
  // the server's reports and SDL's own full-screen changes).
  void ReportSize(HWND h) {
    int w = 0, hgt = 0;
    if (SDL_Window* win = SdlWindowOf(h)) SDL_GetWindowSize(win, &w, &hgt);
    InputResized(h, w, hgt);
  }
  bool WindowManagerRuns();
  unsigned long XWindowOf(HWND h);
  void TakeFocusOnClick(HWND h);
  bool PlaceOverScreen(HWND h, bool fullScreen);
  void ReportPointerInWindow(HWND h) {
    int x = 0, y = 0;
    if (PointerInWindow(h, &x, &y)) InputMouseMove(h, x, y);
  }
  // Answers true when the X event was a reply with `serial` (its result in *result).
  bool HandleXEvent(const SDL_SysWMmsg* msg, uint32_t serial = 0, LRESULT* result = nullptr);
  // A message from another process to an own window, delivered now or, while a
  // send waits, by the next pump.
  void HandlePacket(HWND target, const xbridge::Packet& p);
  // A message from another process to an own window: sent ones are answered.
  void Deliver(HWND target, const xbridge::Packet& p);
  // True when the program is being asked to end: a termination signal or a
  // close request has arrived, or waits in the SDL queue.
  bool QuitQueued();

  xbridge::EmbedOwner mOwner;     // owns windows made inside host windows
  SDL_Window* mHelper = nullptr;  // hidden; gives SDL's X connection and receives replies
  Display* mDisplay = nullptr;
  unsigned long mHelperX = 0;
  std::map<HWND, NativeRec> mNative;
  std::set<HWND> mEntered;  // windows whose next motion comes from the pointer entering
  std::vector<HWND> mLost;   // windows found gone as they were made, not yet reported
  HWND mNextId = 0x50000000;
  uint32_t mSerial = 0;
  // Messages from other processes that arrived while a send waited for its
  // answer; delivered by the next Pump, never inside the wait (a message
  // handled there could send and wait again, and the waits would nest).
  std::deque<std::pair<HWND, xbridge::Packet>> mDeferred;
  int mSendDepth = 0;
  bool mQuitSeen = false;
  // A termination signal came while the X connection was flooded: frames are
  // no longer shown and windows no longer taken down (each needs a round trip).
  bool mXAbandoned = false;
  static constexpr uint32_t kQuitLookMs = 2;
  uint32_t mQuitLookedAt = 0;
};

bool SdlBackend::Start() {
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Frames are pushed as pixels. An accelerated window surface would re-create
  // the X window on the first present, and with it the handle other processes
  // and the X server know the window by.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // With DISPLAY set and no driver named, only X will do: when the X server
  // refuses the connection SDL would otherwise settle on a driver that draws
  // nowhere, and the game would run on unseen. An X server sometimes refuses
  // a connection made just after another client closed one, or while it is
  // busy; a few short retries ride that out. Without a display there is
  // nothing to wait for.
  const bool x11Only = SDL_getenv("DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER");
  if (x11Only) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  const int tries = SDL_getenv("DISPLAY") ? 10 : 1;
  for (int i = 1; SDL_InitSubSystem(SDL_INIT_VIDEO) != 0; ++i) {
    if (i == tries) return false;
    sys::SleepMs(50);
  }
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  termwatch::Start();
  SDL_StartTextInput();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && SDL_strcmp(driver, "x11") == 0) {
    mHelper = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (mHelper && SDL_GetWindowWMInfo(mHelper, &info) && info.subsystem == SDL_SYSWM_X11) {
      mDisplay = info.info.x11.display;
      mHelperX = info.info.x11.window;
      xbridge::Prepare(mDisplay);
      xgate::Install(mDisplay);
    }
  }
  return true;
}

SdlBackend::~SdlBackend() {
  termwatch::Stop();
  // The X server takes the windows down with the connection when the process ends.
  if (mXAbandoned) return;
  while (!mNative.empty()) DestroyNative(mNative.begin()->first);
  if (mHelper) SDL_DestroyWindow(mHelper);
  xgate::Remove();
  SDL_StopTextInput();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The last user of SDL also closes what SDL opened for itself (its D-Bus link).
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

HWND SdlBackend::CreateNative(HWND foreignParent, const std::string& title, int x, int y, int w, int h,
                              bool visible) {
  NativeRec rec;
  HWND id = 0;
  if (foreignParent) {
    // The child is made on a connection of its own (see x11/EmbedOwner.h), which
    // hears the messages other processes send it; SDL then adopts it, and its
    // input is selected on SDL's connection.
    if (!mDisplay || !mOwner.Open(DisplayString(mDisplay))) return 0;
    // The host may destroy its window, and this one with it, at any moment: X
    // errors about either fail quietly from the first request on, SDL's too (it
    // asks about the parent when it works out where the window is).
    xbridge::ForgiveWindowErrors(foreignParent);
    rec.embeddedX = mOwner.MakeChild(foreignParent, x, y, w, h);
    xbridge::ForgiveWindowErrors(rec.embeddedX);
    rec.window = SDL_CreateWindowFrom(reinterpret_cast<void*>(rec.embeddedX));
    // SDL selects no input on a window it adopts: the input of a window it makes
    // itself is asked for here, on top of what SDL selected, and with it the
    // window's DestroyNotify. A window gone before that sends none: it is
    // reported at the next pump instead.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(mDisplay, rec.embeddedX, &attributes))
      XSelectInput(mDisplay, rec.embeddedX,
                   (attributes.your_event_mask & ~PropertyChangeMask) | kEmbeddedInput);
    rec.gone = !xbridge::WindowExists(mDisplay, rec.embeddedX);
    if (!rec.window && !rec.gone) {
      XDestroyWindow(mDisplay, rec.embeddedX);
      XSync(mDisplay, False);
      return 0;
    }
    if (rec.gone) mLost.push_back(rec.embeddedX);
    id = rec.embeddedX;
  } else {
    const Uint32 flags = visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    rec.window = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
    if (!rec.window) return 0;
    id = XIdOf(rec.window);
    if (!id) id = mNextId++;
  }
  mNative[id] = rec;
  return id;
}

void SdlBackend::DestroyNative(HWND hwnd) {
  auto it = mNative.find(hwnd);
  if (it == mNative.end()) return;
  if (mXAbandoned) {
    mNative.erase(it);
    mEntered.erase(hwnd);
    return;
  }
  if (it->second.gone) {
    // SDL still tidies up after a window the server no longer has.
    xbridge::IgnoreErrors ignore(mDisplay);
    if (it->second.window) SDL_DestroyWindow(it->second.window);
  } else {
    if (it->second.window) SDL_DestroyWindow(it->second.window);
    if (it->second.embeddedX && mDisplay) {
      XDestroyWindow(mDisplay, it->second.embeddedX);
      XSync(mDisplay, False);
    }
  }
  mNative.erase(it);
  mEntered.erase(hwnd);
}

// One batch of native input (see x11/XEventGate.h): however busy the X
// connection, a pump ends, and what the program hears of it is bounded.
void SdlBackend::Pump() {
  for (HWND h : std::exchange(mLost, {})) InputDestroyed(h);
  while (!mDeferred.empty()) {
    const auto [target, packet] = mDeferred.front();
    mDeferred.pop_front();
    if (IsOwnWindow(target)) Deliver(target, packet);
  }
  xgate::BeginBatch();
  PumpNative();
  // Taken without pumping again: SDL_PollEvent would read the next batch.
  SDL_Event ev;
  while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(ev);
  mOwner.Take(kOwnedBatch, [this](HWND target, const xbridge::Packet& p) { HandlePacket(target, p); });
}

// SDL's own wait wakes itself by sending an X event to one of our windows over a
// second connection; with a window that its host has just destroyed, that fails
// where nothing can catch the error (SDL closes the connection at shutdown with
// Xlib's default error handler, which ends the program). So the wait is our own:
// on SDL's X connection (input, and messages from other processes) and on the
// model's wake descriptor (messages posted by other threads). Without an X
// connection it polls.
void SdlBackend::Wait(uint32_t ms) {
  if (!mLost.empty()) return;
  const uint32_t start = SDL_GetTicks();
  for (;;) {
    PumpNative();
    // Events held back from a full batch wait for the next pump.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || !mDeferred.empty() || xgate::Held() > 0 ||
        mOwner.HasQueued())
      return;
    const uint32_t waited = SDL_GetTicks() - start;
    if (waited >= ms) return;
    if (!mDisplay) {
      SDL_Delay(1);
      continue;
    }
    // What the pump left in Xlib's queue was read from the socket already.
    XFlush(mDisplay);
    if (XEventsQueued(mDisplay, QueuedAlready) > 0) continue;
    pollfd fds[3] = {{ConnectionNumber(mDisplay), POLLIN, 0},
                     {MessageWakeFd(), POLLIN, 0},
                     {mOwner.Descriptor(), POLLIN, 0}};
    const int ready = poll(fds, 3, int(ms - waited));
    // A signal (a termination request), a post from another thread or a
    // message to a window inside a host window ends the wait; SDL's traffic
    // is pumped first, as it may be only replies or errors.
    if (ready < 0 || (ready > 0 && ((fds[1].revents | fds[2].revents) & POLLIN))) return;
    if (ready == 0) return;
  }
}

void SdlBackend::HandleEvent(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const HWND h = FromSdlId(ev.key.windowID);
      const KeyCode key = KeyFromScancode(ev.key.keysym.scancode);
      if (!h || !key.vk) return;
      const bool down = ev.type == SDL_KEYDOWN;
      InputKey(h, key.vk, down, key.extended);
      // Editing keys type their control characters, as text input does not report them.
      if (down && (key.vk == VK_BACK || key.vk == VK_TAB || key.vk == VK_RETURN || key.vk == VK_ESCAPE))
        InputChar(h, static_cast<unsigned char>(key.vk == VK_BACK ? 8 : key.vk));
      return;
    }
    case SDL_TEXTINPUT: {
      const HWND h = FromSdlId(ev.text.windowID);
      const unsigned char* p = reinterpret_cast<const unsigned char*>(ev.text.text);
      // Text arrives in UTF-8; the program's characters are 8-bit, so code points
      // above 255 have no character and are dropped.
      while (h && *p) {
        uint32_t cp = *p++;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra) cp &= 0x3F >> extra;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) cp = (cp << 6) | (*p++ & 0x3F);
        if (cp >= 32 && cp < 256 && cp != 127) InputChar(h, static_cast<unsigned char>(cp));
      }
      return;
    }
    case SDL_MOUSEMOTION:
      if (const HWND h = FromSdlId(ev.motion.windowID)) {
        int x = ev.motion.x, y = ev.motion.y;
        // The motion that follows entering carries where the pointer crossed
        // in, measured where the window was then; it may have moved since.
        if (mEntered.erase(h)) PointerInWindow(h, &x, &y);
        InputMouseMove(h, x, y);
      }
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const HWND h = FromSdlId(ev.button.windowID);
      static const int kButton[] = {-1, 0, 2, 1, 3, 4};
      const int button = ev.button.button <= 5 ? kButton[ev.button.button] : -1;
      if (h && button >= 0 && ev.type == SDL_MOUSEBUTTONDOWN) TakeFocusOnClick(h);
      if (h && button >= 0) InputButton(h, button, ev.type == SDL_MOUSEBUTTONDOWN, ev.button.x, ev.button.y);
      return;
    }
    case SDL_MOUSEWHEEL: {
      const HWND h = FromSdlId(ev.wheel.windowID);
      int y = ev.wheel.y;
      if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      int cx = 0, cy = 0;
      GetCursorPos(&cx, &cy);
      if (h && y) InputWheel(h, y * 120, cx, cy);
      return;
    }
    case SDL_WINDOWEVENT: HandleWindowEvent(ev.window); return;
    case SDL_QUIT: {
      // A termination signal: every window is asked to close, as by its close box.
      mQuitSeen = true;
      termwatch::QuitTaken();
      // A flood from another client may hold every round trip on SDL's
      // connection for as long as it lasts: the program ends without one.
      mXAbandoned = xgate::Held() > 0 || xgate::Totals().coalesced + xgate::Totals().dropped > 0;
      std::vector<HWND> windows;
      for (const auto& entry : mNative) windows.push_back(entry.first);
      for (HWND h : windows) InputClose(h);
      return;
    }
    case SDL_SYSWMEVENT: HandleXEvent(ev.syswm.msg); return;
    case SDL_DISPLAYEVENT: {
      // A monitor came or went: every window hears that the desktop changed.
      for (const auto& entry : mNative) PostMessage(entry.first, WM_DISPLAYCHANGE, 0, 0);
      return;
    }
    default: return;
  }
}

void SdlBackend::HandleWindowEvent(const SDL_WindowEvent& ev) {
  const HWND h = FromSdlId(ev.windowID);
  if (!h) return;
  switch (ev.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: InputFocus(h, true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: InputFocus(h, false); break;
    case SDL_WINDOWEVENT_MINIMIZED: InputMinimized(h, true); break;
    case SDL_WINDOWEVENT_RESTORED: InputMinimized(h, false); break;
    case SDL_WINDOWEVENT_LEAVE: InputMouseLeave(h); break;
    case SDL_WINDOWEVENT_EXPOSED: InputExpose(h); break;
    case SDL_WINDOWEVENT_CLOSE:
      mQuitSeen = true;
      InputClose(h);
      break;
    case SDL_WINDOWEVENT_MOVED:
      InputMoved(h, ev.data1, ev.data2);
      ReportPointerInWindow(h);
      break;
    case SDL_WINDOWEVENT_ENTER: mEntered.insert(h); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      ReportSize(h);
      ReportPointerInWindow(h);
      break;
    case SDL_WINDOWEVENT_SHOWN:
      ReportPointerInWindow(h);
      break;
    default: break;
  }
}

// SDL makes a window full screen by asking the window manager, and takes the
// screen's size as the window's at once, whether or not the request is
// answered. Without a window manager nobody answers: the window is then put
// over the screen (or given back its size) here. False when the window does
// not cover the screen after all; it is then left in a window.
bool SdlBackend::SetFullScreen(HWND h, bool fs) {
  SDL_Window* w = SdlWindowOf(h);
  if (!w || SDL_SetWindowFullscreen(w, fs ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
  const bool placed = PlaceOverScreen(h, fs);
  if (!placed) {
    SDL_SetWindowFullscreen(w, 0);
    PlaceOverScreen(h, false);
  }
  ReportSize(h);
  ReportPointerInWindow(h);
  return placed;
}

// A window inside a host window gets the keyboard from no window manager: it
// takes the focus itself when the player clicks into it, as a plug-in in a page
// does. The host takes it back by giving the focus elsewhere; SDL then reports
// the loss like any other.
void SdlBackend::TakeFocusOnClick(HWND h) {
  auto it = mNative.find(h);
  if (!mDisplay || it == mNative.end() || !it->second.embeddedX || it->second.gone) return;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(mDisplay, &focus, &revert);
  if (focus == it->second.embeddedX) return;
  // A window that is not viewable (its host hid it a moment ago) cannot take it.
  xbridge::IgnoreErrors ignore(mDisplay);
  XSetInputFocus(mDisplay, it->second.embeddedX, RevertToParent, CurrentTime);
}

// An EWMH window manager names its check window on the root window.
bool SdlBackend::WindowManagerRuns() {
  const Atom check = XInternAtom(mDisplay, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long manager = 0;
  if (XGetWindowProperty(mDisplay, DefaultRootWindow(mDisplay), check, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data)
    manager = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return manager && xbridge::WindowExists(mDisplay, manager);
}

unsigned long SdlBackend::XWindowOf(HWND h) {
  auto it = mNative.find(h);
  if (it == mNative.end() || it->second.gone || !it->second.window) return 0;
  return it->second.embeddedX ? it->second.embeddedX : XIdOf(it->second.window);
}

// Without a window manager the window is placed by hand: over its display
// for full screen, back at SDL's windowed size otherwise. True when the
// window covers its display (for full screen), or a window manager does the
// placing.
bool SdlBackend::PlaceOverScreen(HWND h, bool fullScreen) {
  SDL_Window* w = SdlWindowOf(h);
  const unsigned long xwin = XWindowOf(h);
  if (!mDisplay || !w || !xwin || WindowManagerRuns()) return true;
  SDL_Rect screen;
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w)), &screen) != 0) return !fullScreen;
  xbridge::IgnoreErrors ignore(mDisplay);
  if (!fullScreen) {
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    if (width > 0 && height > 0) XResizeWindow(mDisplay, xwin, unsigned(width), unsigned(height));
    XSync(mDisplay, False);
    return true;
  }
  XMoveResizeWindow(mDisplay, xwin, screen.x, screen.y, unsigned(screen.w), unsigned(screen.h));
  XRaiseWindow(mDisplay, xwin);
  XSync(mDisplay, False);
  XWindowAttributes a;
  Window child = 0;
  int x = 0, y = 0;
  if (!XGetWindowAttributes(mDisplay, xwin, &a) ||
      !XTranslateCoordinates(mDisplay, xwin, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child))
    return false;
  return x <= screen.x && y <= screen.y && x + a.width >= screen.x + screen.w &&
         y + a.height >= screen.y + screen.h;
}

// A window that moves or grows under a pointer that stays put reports no pointer
// motion, so the last position, taken where the window was, would be kept until
// the pointer moves. The server tells where the pointer is in the window now;
// false when it is outside or cannot be asked.
bool SdlBackend::PointerInWindow(HWND h, int* px, int* py) {
  auto it = mNative.find(h);
  if (!mDisplay || it == mNative.end() || it->second.gone || !it->second.window) return false;
  const unsigned long xwin = it->second.embeddedX ? it->second.embeddedX : XIdOf(it->second.window);
  if (!xwin) return false;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  int w = 0, hgt = 0;
  SDL_GetWindowSize(it->second.window, &w, &hgt);
  xbridge::IgnoreErrors ignore(mDisplay);
  if (!XQueryPointer(mDisplay, xwin, &root, &child, &rootX, &rootY, &x, &y, &mask) || x < 0 || y < 0 || x >= w ||
      y >= hgt)
    return false;
  *px = x;
  *py = y;
  return true;
}

bool SdlBackend::HandleXEvent(const SDL_SysWMmsg* msg, uint32_t serial, LRESULT* result) {
  if (!msg || msg->subsystem != SDL_SYSWM_X11 || !mDisplay) return false;
  const XEvent& xe = msg->msg.x11.event;
  if (xe.type == DestroyNotify) {
    // A window made inside a host window went with the host: the program
    // hears of it as of its own window's destruction.
    const auto it = mNative.find(xe.xdestroywindow.window);
    if (it != mNative.end() && it->second.embeddedX == xe.xdestroywindow.window && !it->second.gone) {
      it->second.gone = true;
      InputDestroyed(it->first);
    }
    return false;
  }
  xbridge::Packet p;
  const int kind = xbridge::Decode(mDisplay, &xe, &p);
  if (kind == 2) {
    if (!serial || p.serial != serial) return false;  // a late answer to a send that gave up
    if (result) *result = static_cast<int32_t>(p.lParam);
    return true;
  }
  if (kind == 1) HandlePacket(xe.xclient.window, p);
  return false;
}

void SdlBackend::HandlePacket(HWND target, const xbridge::Packet& p) {
  if (!IsOwnWindow(target)) return;
  if (p.message == WM_CLOSE || p.message == WM_QUIT) mQuitSeen = true;
  if (mSendDepth > 0) {
    if (mDeferred.size() < kDeferredMost) mDeferred.emplace_back(target, p);
  } else {
    Deliver(target, p);
  }
}

void SdlBackend::Deliver(HWND target, const xbridge::Packet& p) {
  const WPARAM wp = p.wParam;
  const LPARAM lp = static_cast<int32_t>(p.lParam);
  if (p.replyTo) {
    const LRESULT answer = SendMessage(target, p.message, wp, lp);
    xbridge::Reply(mDisplay, p.replyTo, p.serial, static_cast<uint32_t>(answer));
  } else {
    PostMessage(target, p.message, wp, lp);
  }
}

// SDL notices a termination signal only when it looks at native input, which
// costs a round trip to the X server: that look is made at most every few
// milliseconds however often the question comes.
bool SdlBackend::QuitPending() {
  if (mQuitSeen) return true;
  const uint32_t now = sys::Ticks();
  if (now - mQuitLookedAt >= kQuitLookMs) {
    mQuitLookedAt = now;
    PumpNative();
  }
  return QuitQueued();
}

bool SdlBackend::QuitQueued() {
  if (mQuitSeen) return true;
  if (SDL_HasEvent(SDL_QUIT)) return true;
  SDL_Event events[16];
  const int n = SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < n; ++i) {
    if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
  }
  return false;
}

// Waits for the answer at most `timeoutMs`, and not at all once the program is
// asked to end. Messages that arrive meanwhile wait for the next Pump.
bool SdlBackend::SendForeign(HWND h, uint32_t m, WPARAM wp, LPARAM lp, uint32_t timeoutMs, LRESULT* result) {
  if (!mDisplay || !mHelperX) return false;
  const uint32_t serial = ++mSerial ? mSerial : ++mSerial;
  xbridge::Packet p{m, static_cast<uint32_t>(wp), static_cast<uint32_t>(lp), mHelperX, serial};
  if (!xbridge::Post(mDisplay, h, p)) return false;
  const uint32_t start = sys::Ticks();
  SDL_Event events[16];
  ++mSendDepth;
  bool answered = false;
  for (;;) {
    // A batch at a time, each one taken whole, so that the answer is reached
    // behind whatever else arrived first.
    xgate::BeginBatch();
    PumpNative();
    for (int n; (n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT)) > 0;) {
      for (int i = 0; i < n; ++i) answered |= HandleXEvent(events[i].syswm.msg, serial, result);
    }
    if (answered || sys::Ticks() - start >= timeoutMs || QuitQueued()) break;
    sys::SleepMs(1);
  }
  --mSendDepth;
  return answered;
}

// A caption gives the window a frame; a sizing frame does not make it resizable,
// since the program keeps its client size. Windows inside a host window keep the
// look the host gave them.
void SdlBackend::ApplyStyle(HWND h, uint32_t style, uint32_t exStyle) {
  auto it = mNative.find(h);
  if (it == mNative.end() || !it->second.window || it->second.embeddedX) return;
  SDL_SetWindowBordered(it->second.window, (style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowAlwaysOnTop(it->second.window, (exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
}

// Only a window this backend made inside a host window moves between X parents:
// a window that SDL made itself falls back under the root when re-parented.
bool SdlBackend::Reparent(HWND h, HWND parent) {
  auto it = mNative.find(h);
  if (it == mNative.end()) return true;
  if (!it->second.embeddedX || !mDisplay) return false;
  if (parent) xbridge::ForgiveWindowErrors(parent);
  XReparentWindow(mDisplay, it->second.embeddedX, parent ? parent : DefaultRootWindow(mDisplay), 0, 0);
  XSync(mDisplay, False);
  return true;
}

std::vector<WindowBackend::Monitor> SdlBackend::Monitors() {
  std::vector<Monitor> out;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect whole, usable;
    if (SDL_GetDisplayBounds(i, &whole) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = whole;
    SDL_DisplayMode mode;
    // Bits per pixel as stored: a depth-24 desktop keeps 32-bit pixels.
    const int bits = SDL_GetDesktopDisplayMode(i, &mode) == 0 ? 8 * int(SDL_BYTESPERPIXEL(mode.format)) : 32;
    out.push_back({Rect{whole.x, whole.y, whole.x + whole.w, whole.y + whole.h},
                   Rect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h}, bits});
  }
  return out;
}

bool SdlBackend::Present(HWND h, const void* pixels, int width, int height, int pitch) {
  if (mXAbandoned) return false;
  SDL_Window* w = SdlWindowOf(h);
  SDL_Surface* target = w ? SDL_GetWindowSurface(w) : nullptr;
  if (!target) return false;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 32, pitch,
                                                           SDL_PIXELFORMAT_RGB888);
  if (!source) return false;
  const int rc = (target->w == width && target->h == height) ? SDL_BlitSurface(source, nullptr, target, nullptr)
                                                               : SDL_BlitScaled(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  return rc == 0 && SDL_UpdateWindowSurface(w) == 0;
}

bool SdlBackend::GetClipboard(std::string* text) {
  if (!SDL_HasClipboardText()) return false;
  char* t = SDL_GetClipboardText();
  if (!t) return false;
  *text = t;
  SDL_free(t);
  return true;
}

}  // namespace

WindowBackend* MakeSdlBackend() {
  auto* backend = new SdlBackend();
  if (!backend->Start()) {
    delete backend;
    return nullptr;
  }
  return backend;
}

}  // namespace win
