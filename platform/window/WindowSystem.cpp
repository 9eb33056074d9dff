// The window model: window records, the message queue, focus, capture, key state,
// hover and leave tracking and timers. Backends feed it through the Input* calls.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sys/Sys.h"
#include "platform/window/Backend.h"
#include "platform/window/TestHooks.h"

namespace win {

// Watches the wake descriptor, so a post from another thread can end the wait early. The
// descriptor is only watched, not read; WaitMessage empties it afterwards. The clamp is needed
// because poll takes a signed int and treats a negative value as no limit: UINT32_MAX would turn
// into -1 and block for ever.
void WindowBackend::Wait(uint32_t ms) {
  pollfd wake{MessageWakeFd(), POLLIN, 0};
  if (wake.fd < 0)
    sys::SleepMs(ms);
  else
    poll(&wake, 1, int(std::min<uint32_t>(ms, INT32_MAX)));  // a signal ends it early too
}

namespace {

// Wakes a WaitMessage in progress from another thread: the waiting thread
// also watches this descriptor. Posts only write to it while someone waits.
struct Waker {
  // An eventfd adds writes up in one counter, so a single read clears several wakes. Non-blocking
  // mode lets ClearMessageWake read it when the counter is zero without hanging the main thread.
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::atomic<bool> waiting{false};
  ~Waker() {
    if (fd >= 0) close(fd);
  }
  void Wake() {
    // Enqueue pushes before it calls this, and WaitMessage raises the flag before it looks at the
    // queue. So either the waiter sees the message or the poster sees the flag, and the write can
    // be skipped while nobody waits.
    if (fd < 0 || !waiting.load()) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
  }
};

// A function-local static is initialised once even when threads race for it, which matters because
// the first caller may be a posting thread.
Waker& W() {
  static Waker waker;
  return waker;
}

// What the model knows about one own window. The parent may be 0, another own window or a window
// of another process, while the children are own windows only. Records live in a std::map, so a
// pointer to one stays valid until that window is erased. A window procedure may do just that, so
// look the record up again after calling one.
struct WindowRec {
  std::string className;
  WndProc proc = nullptr;
  HWND parent = 0;
  std::vector<HWND> children;
  std::array<LRESULT, 4> words{};
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
  uint32_t style = 0, exStyle = 0;  // WS_VISIBLE is kept in `visible`
  bool visible = false, minimized = false, fullScreen = false;
};

// A repeating timer. The due time lies on a 32-bit tick clock that wraps, so compare it by signed
// difference and not with a plain less-than.
struct Timer {
  HWND hwnd;
  uintptr_t id;
  uint32_t period;
  uint32_t due;
};

struct State {
  std::unique_ptr<WindowBackend> backend;
  bool display = false;
  std::map<std::string, WndProc> classes;
  std::map<HWND, WindowRec> windows;
  HWND nextId = 0x40000000;  // above every X11 resource id
  std::mutex queueMutex;     // guards queue only: PostMessage may come from any thread
  std::deque<Msg> queue;
  bool quitPosted = false;
  int quitCode = 0;
  HWND focus = 0, capture = 0, active = 0;
  // These two let InputButton recognise a click that arrives just after the activation it caused.
  // InputFocus sets them; a key press or the first click clears the flag.
  uint32_t activatedAt = 0;
  bool clickMayActivate = false;
  // Two views of the keyboard and buttons: the first follows messages as the program takes them
  // and serves GetKeyState, the second follows input as the backend reports it and serves the
  // flags of new messages.
  std::array<uint8_t, 256> keys{}, asyncKeys{};
  int cursorX = 0, cursorY = 0;
  bool pointerInside = false;
  HWND hoverWindow = 0, leaveWindow = 0;
  bool hoverArmed = false, leaveArmed = false;
  uint32_t hoverStart = 0;
  int hoverX = 0, hoverY = 0;
  std::vector<Timer> timers;
  // A pending repaint is a slot and not a queue entry, so repeated exposures of a window before
  // the program takes WM_PAINT give one message.
  HWND paintWindow = 0;
  std::string clipboard;
  bool clipboardSet = false;
  uint32_t clockOffset = 0;
};

State& S() {
  static State state;
  return state;
}

// Falls back to the null backend when none is set, so callers can use the reference without a
// check, even before Init or after Shutdown.
WindowBackend& B() {
  State& s = S();
  if (!s.backend) s.backend.reset(MakeNullBackend());
  return *s.backend;
}

uint32_t Now() { return sys::Ticks() + S().clockOffset; }

// Answers null for 0 as well, since no window is stored under that handle. Many callers rely on
// this to treat "no window" and "not ours" alike.
WindowRec* Find(HWND hwnd) {
  auto it = S().windows.find(hwnd);
  return it == S().windows.end() ? nullptr : &it->second;
}

void Enqueue(const Msg& msg) {
  {
    std::lock_guard<std::mutex> lock(S().queueMutex);
    S().queue.push_back(msg);
  }
  // The wake comes after the lock is released, so the woken thread does not run straight into a
  // held mutex.
  W().Wake();
}

void PostInput(HWND hwnd, uint32_t message, WPARAM wp, LPARAM lp) { Enqueue(Msg{hwnd, message, wp, lp, Now()}); }

bool KeyDown(int vk) { return (S().asyncKeys[vk & 0xFF] & 0x80) != 0; }

// MK_* flags from the input state as a backend reported it last.
WPARAM MouseKeyFlags() {
  WPARAM flags = 0;
  if (KeyDown(VK_LBUTTON)) flags |= MK_LBUTTON;
  if (KeyDown(VK_RBUTTON)) flags |= MK_RBUTTON;
  if (KeyDown(VK_MBUTTON)) flags |= MK_MBUTTON;
  if (KeyDown(VK_SHIFT)) flags |= MK_SHIFT;
  if (KeyDown(VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

// Key state as seen by GetKeyState follows the messages the program has taken.
void NoteTaken(const Msg& msg) {
  auto& keys = S().keys;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: keys[msg.wParam & 0xFF] = 0x80; break;
    case WM_KEYUP:
    case WM_SYSKEYUP: keys[msg.wParam & 0xFF] = 0; break;
    // Mouse buttons share the table with the keys, so GetKeyState(VK_LBUTTON) works like any key.
    case WM_LBUTTONDOWN: keys[VK_LBUTTON] = 0x80; break;
    case WM_LBUTTONUP: keys[VK_LBUTTON] = 0; break;
    case WM_RBUTTONDOWN: keys[VK_RBUTTON] = 0x80; break;
    case WM_RBUTTONUP: keys[VK_RBUTTON] = 0; break;
    case WM_MBUTTONDOWN: keys[VK_MBUTTON] = 0x80; break;
    case WM_MBUTTONUP: keys[VK_MBUTTON] = 0; break;
    default: break;
  }
}

// Copies the front message under the lock. Without `remove` it stays at the front, and the next
// call answers the same one.
bool TakeQueued(Msg* msg, bool remove) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.queueMutex);
  if (s.queue.empty()) return false;
  *msg = s.queue.front();
  if (remove) s.queue.pop_front();
  return true;
}

// Makes messages on demand from state instead of queueing them, so they cannot pile up.
// PeekMessage asks here only when the queue is empty, and the order of the checks is the priority:
// quit, paint, timers, hover.
bool TakeSynthetic(Msg* msg, bool remove) {
  State& s = S();
  const uint32_t now = Now();
  if (s.quitPosted) {
    *msg = Msg{0, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, now};
    if (remove) s.quitPosted = false;
    return true;
  }
  if (s.paintWindow) {
    *msg = Msg{s.paintWindow, WM_PAINT, 0, 0, now};
    if (remove) s.paintWindow = 0;
    return true;
  }
  for (Timer& t : s.timers) {
    // The signed difference survives the clock's wrap. With now 0xFFFFFFFB and due 5, the
    // subtraction gives -10, so the timer still has 10 ms to go, although now is the larger
    // number.
    if (static_cast<int32_t>(now - t.due) < 0) continue;
    *msg = Msg{t.hwnd, WM_TIMER, t.id, 0, now};
    // The next period counts from the moment the message is taken, so missed periods are dropped
    // and not made up. A 100 ms timer due at 1000 but taken at 1350 is next due at 1450.
    if (remove) t.due = now + t.period;
    return true;
  }
  if (s.hoverArmed && s.pointerInside && now - s.hoverStart >= kHoverTimeMs) {
    *msg = Msg{s.hoverWindow, WM_MOUSEHOVER, MouseKeyFlags(), MakeLParam(s.cursorX, s.cursorY), now};
    if (remove) s.hoverArmed = false;
    return true;
  }
  return false;
}

// Milliseconds until TakeSynthetic has a message: 0 when it has one now.
uint32_t SyntheticDueIn() {
  State& s = S();
  if (s.quitPosted || s.paintWindow) return 0;
  const uint32_t now = Now();
  // Stands for "nothing is coming"; WaitMessage takes the smaller of this and its own limit.
  uint32_t due = UINT32_MAX;
  for (const Timer& t : s.timers) {
    const int32_t left = static_cast<int32_t>(t.due - now);
    // An overdue timer has a negative remainder, which must count as 0; cast straight to unsigned
    // it would look like a very long wait.
    due = std::min(due, left > 0 ? uint32_t(left) : 0u);
  }
  if (s.hoverArmed && s.pointerInside) {
    const uint32_t waited = now - s.hoverStart;
    // Subtracts only while the hover time has not run out, which keeps the unsigned result from
    // wrapping: 150 ms waited leaves 250.
    due = std::min(due, waited >= kHoverTimeMs ? 0u : kHoverTimeMs - waited);
  }
  return due;
}

HWND MouseTarget(HWND hwnd) { return S().capture ? S().capture : hwnd; }
// Keys go to the focus window, whichever window the backend named; that one is used only when no
// living window has the focus.
HWND KeyTarget(HWND hwnd) { return S().focus && Find(S().focus) ? S().focus : hwnd; }

// Destroys a window from the leaves up: children first, then WM_DESTROY while the window's own
// record still exists, then the native window, the record and every reference the shared state
// holds to the handle.
void DestroyTree(HWND hwnd) {
  WindowRec* rec = Find(hwnd);
  if (!rec) return;
  // A copy, because each destroyed child removes itself from its parent's list while this loop
  // runs.
  const std::vector<HWND> children = rec->children;
  for (HWND child : children) DestroyTree(child);
  if (rec->proc) rec->proc(hwnd, WM_DESTROY, 0, 0);
  // The procedure may have destroyed the window itself while handling WM_DESTROY, which erases the
  // record and leaves the old pointer dangling.
  rec = Find(hwnd);
  if (!rec) return;
  if (WindowRec* parent = Find(rec->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
  }
  B().DestroyNative(hwnd);
  State& s = S();
  s.windows.erase(hwnd);
  if (s.focus == hwnd) s.focus = 0;
  if (s.capture == hwnd) s.capture = 0;
  if (s.active == hwnd) s.active = 0;
  if (s.paintWindow == hwnd) s.paintWindow = 0;
  if (s.hoverWindow == hwnd) s.hoverArmed = false;
  if (s.leaveWindow == hwnd) s.leaveArmed = false;
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                 s.timers.end());
  // Drops messages still waiting for the dead window. The lock is taken only here, after the
  // children and the procedure have run: they may lock the same non-recursive mutex through
  // DestroyTree or PostMessage.
  std::lock_guard<std::mutex> lock(s.queueMutex);
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [hwnd](const Msg& m) { return m.hwnd == hwnd; }),
                s.queue.end());
}

}  // namespace

// ---- set-up -------------------------------------------------------------------------

bool Init(Backend backend) {
  // Starting again is allowed: whatever an earlier Init left is torn down first.
  Shutdown();
  State& s = S();
  if (backend == Backend::kSdl) {
    s.backend.reset(MakeSdlBackend());
    s.display = s.backend != nullptr;
  }
  if (!s.backend) s.backend.reset(MakeNullBackend());
  // Asking for the null backend always succeeds. Asking for SDL answers false when the fallback
  // was taken, yet the model is usable either way.
  return backend == Backend::kNull || s.display;
}

void Shutdown() {
  State& s = S();
  std::vector<HWND> tops;
  // Collects the roots before destroying anything, since DestroyTree erases from the map being
  // walked. A root is a window without an own parent, so one embedded in another process's window
  // counts too; other windows go with their parents.
  for (const auto& [id, rec] : s.windows) {
    if (!Find(rec.parent)) tops.push_back(id);
  }
  for (HWND h : tops) DestroyTree(h);
  // The backend must outlive the windows, because DestroyTree asks it to remove each native one.
  // The handle counter is not reset, so handles the model picks after a restart differ from those
  // it picked before.
  s.backend.reset();
  s.display = false;
  s.classes.clear();
  s.windows.clear();
  {
    std::lock_guard<std::mutex> lock(s.queueMutex);
    s.queue.clear();
  }
  s.quitPosted = false;
  s.focus = s.capture = s.active = 0;
  s.clickMayActivate = false;
  s.keys.fill(0);
  s.asyncKeys.fill(0);
  s.pointerInside = s.hoverArmed = s.leaveArmed = false;
  s.timers.clear();
  s.paintWindow = 0;
  s.clipboardSet = false;
  s.clipboard.clear();
}

bool UsesDisplay() { return S().display; }

void TestSetClockOffset(uint32_t ms) { S().clockOffset = ms; }

// ---- windows ------------------------------------------------------------------------

bool RegisterClass(const std::string& name, WndProc proc) {
  if (name.empty() || !proc) return false;
  // A name that is already registered keeps its first procedure, and the call answers false.
  return S().classes.emplace(name, proc).second;
}

bool IsClassRegistered(const std::string& name) { return S().classes.count(name) != 0; }

HWND CreateWindow(const std::string& className, const std::string& title, uint32_t style, int x, int y, int width,
                  int height, HWND parent) {
  State& s = S();
  auto cls = s.classes.find(className);
  if (cls == s.classes.end()) return 0;
  const bool ownParent = Find(parent) != nullptr;
  if (parent && !ownParent && !B().IsForeignWindow(parent)) return 0;
  // A top-level window is visible even without WS_VISIBLE; a child or embedded window needs the
  // bit.
  const bool visible = (style & WS_VISIBLE) != 0 || !parent;
  // A child of an own window gets no native window and lives in the model alone, under an id from
  // the counter. The backend is asked only for top-level and embedded windows, and may also answer
  // 0 to leave the id to the model.
  HWND id = ownParent ? 0 : B().CreateNative(parent, title, x, y, width, height, visible);
  if (!id) id = s.nextId++;
  WindowRec rec;
  rec.className = className;
  rec.proc = cls->second;
  rec.parent = parent;
  rec.title = title;
  rec.x = x;
  rec.y = y;
  rec.width = width;
  rec.height = height;
  rec.style = style & ~WS_VISIBLE;
  rec.visible = visible;
  // The record is stored and linked to its parent before WM_CREATE, so the procedure can already
  // use the handle.
  s.windows[id] = rec;
  if (ownParent) Find(parent)->children.push_back(id);
  // The call goes through the local copy, which stays valid if the procedure destroys the window
  // while handling WM_CREATE. The lookup below then turns that case into a failed creation.
  rec.proc(id, WM_CREATE, 0, 0);
  return Find(id) ? id : 0;
}

bool DestroyWindow(HWND hwnd) {
  if (!Find(hwnd)) return false;
  DestroyTree(hwnd);
  return true;
}

bool IsOwnWindow(HWND hwnd) { return hwnd && Find(hwnd) != nullptr; }
bool IsWindow(HWND hwnd) { return hwnd && (Find(hwnd) || B().IsForeignWindow(hwnd)); }

HWND GetParent(HWND hwnd) {
  const WindowRec* rec = Find(hwnd);
  return rec ? rec->parent : 0;
}

HWND GetFirstChild(HWND hwnd) {
  if (const WindowRec* rec = Find(hwnd)) {
    if (!rec->children.empty()) return rec->children.front();
    // A native child made by this process under its own window is still found by the display.
  }
  // A parent of another process has no record and so no child list; own windows embedded in it are
  // found by scanning. Only after that is the backend asked.
  for (const auto& [id, rec] : S().windows) {
    if (rec.parent == hwnd && !Find(hwnd)) return id;
  }
  return B().FirstForeignChild(hwnd);
}

LRESULT GetWindowWord(HWND hwnd, int index) {
  const WindowRec* rec = Find(hwnd);
  return rec && index >= 0 && index < 4 ? rec->words[index] : 0;
}

LRESULT SetWindowWord(HWND hwnd, int index, LRESULT value) {
  WindowRec* rec = Find(hwnd);
  if (!rec || index < 0 || index >= 4) return 0;
  const LRESULT old = rec->words[index];
  rec->words[index] = value;
  return old;
}

bool SetWindowText(HWND hwnd, const std::string& text) {
  WindowRec* rec = Find(hwnd);
  if (!rec) return false;
  rec->title = text;
  B().SetTitle(hwnd, text);
  return true;
}

std::string GetWindowText(HWND hwnd) {
  const WindowRec* rec = Find(hwnd);
  return rec ? rec->title : std::string();
}

bool GetClientSize(HWND hwnd, int* width, int* height) {
  if (const WindowRec* rec = Find(hwnd)) {
    *width = rec->width;
    *height = rec->height;
    return true;
  }
  return B().ForeignClientSize(hwnd, width, height);
}

bool SetClientSize(HWND hwnd, int width, int height) {
  WindowRec* rec = Find(hwnd);
  if (!rec || width <= 0 || height <= 0) return false;
  // A window covering the screen keeps the screen's size; the size asked for
  // is the one it takes when it leaves full screen.
  if (!rec->fullScreen) {
    rec->width = width;
    rec->height = height;
  }
  B().SetSize(hwnd, width, height);
  return true;
}

bool ShowWindow(HWND hwnd, bool show) {
  WindowRec* rec = Find(hwnd);
  if (!rec) return false;
  rec->visible = show;
  B().Show(hwnd, show);
  return true;
}

uint32_t GetWindowLong(HWND hwnd, int index) {
  const WindowRec* rec = Find(hwnd);
  if (!rec) return 0;
  if (index == GWL_STYLE) return rec->style | (rec->visible ? WS_VISIBLE : 0);
  return index == GWL_EXSTYLE ? rec->exStyle : 0;
}

// Answers the previous value, with WS_VISIBLE folded in from the separate flag for GWL_STYLE. That
// bit is stripped before storing, so the visible flag remains the one source of truth.
uint32_t SetWindowLong(HWND hwnd, int index, uint32_t value) {
  WindowRec* rec = Find(hwnd);
  if (!rec || (index != GWL_STYLE && index != GWL_EXSTYLE)) return 0;
  const uint32_t old = GetWindowLong(hwnd, index);
  if (index == GWL_STYLE) {
    rec->style = value & ~WS_VISIBLE;
  } else {
    rec->exStyle = value;
  }
  B().ApplyStyle(hwnd, rec->style, rec->exStyle);
  if (index == GWL_STYLE && (value & WS_VISIBLE) && !rec->visible) ShowWindow(hwnd, true);
  return old;
}

bool GetWindowRect(HWND hwnd, Rect* rect) {
  const WindowRec* rec = Find(hwnd);
  if (!rec) return false;
  *rect = Rect{rec->x, rec->y, rec->x + rec->width, rec->y + rec->height};
  return true;
}

// Applies z-order, size, position and visibility in that order, each unless its flag rules it out.
// An insertAfter that names an ordinary window changes nothing in the order.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags) {
  WindowRec* rec = Find(hwnd);
  if (!rec) return false;
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
      const uint32_t ex = insertAfter == HWND_TOPMOST ? rec->exStyle | WS_EX_TOPMOST : rec->exStyle & ~WS_EX_TOPMOST;
      if (ex != rec->exStyle) SetWindowLong(hwnd, GWL_EXSTYLE, ex);
    } else if (insertAfter == HWND_TOP) {
      B().Raise(hwnd);
    }
  }
  // A zero or negative size is skipped without failing the call, so the move and show steps still
  // take place.
  if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0) SetClientSize(hwnd, cx, cy);
  if (!(flags & SWP_NOMOVE) && (x != rec->x || y != rec->y)) {
    rec->x = x;
    rec->y = y;
    B().Move(hwnd, x, y);
  }
  // When both flags are given, showing wins.
  if (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) ShowWindow(hwnd, (flags & SWP_SHOWWINDOW) != 0);
  return true;
}

HWND SetParent(HWND hwnd, HWND parent) {
  WindowRec* rec = Find(hwnd);
  if (!rec || (parent && !IsWindow(parent))) return 0;
  // Climbs from the new parent to the top. If A holds B, putting A under B starts at B, reaches A
  // and is refused; otherwise the parent links would form a ring and walks like this one would not
  // end. A window of another process has no record, so the climb stops there.
  for (HWND up = parent; up; up = GetParent(up)) {
    if (up == hwnd) return 0;  // under itself
  }
  const HWND old = rec->parent;
  if (old == parent) return old;
  // The backend moves first. If it refuses, neither the child lists nor the parent field has been
  // touched.
  if (!B().Reparent(hwnd, parent)) return 0;
  if (WindowRec* was = Find(old)) {
    auto& siblings = was->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
  }
  if (WindowRec* now = Find(parent)) now->children.push_back(hwnd);
  rec->parent = parent;
  return old;
}

bool GetMonitorArea(const Rect& near, Rect* area, Rect* workArea) {
  const std::vector<WindowBackend::Monitor> monitors = B().Monitors();
  if (monitors.empty()) return false;
  // Overlap first; without any, the shortest gap between the rectangles.
  auto score = [&near](const Rect& m) -> int64_t {
    // A positive extent is overlap, a negative one is the gap. A window spanning x 1900 to 2100
    // and 100 pixels high, fully inside both monitors' height, scores 20 * 100 = 2000 on a monitor
    // ending at 1920 and 180 * 100 = 18000 on the one beginning there.
    const int64_t w = std::min(near.right, m.right) - std::max(near.left, m.left);
    const int64_t h = std::min(near.bottom, m.bottom) - std::max(near.top, m.top);
    if (w > 0 && h > 0) return w * h;
    // Gaps score zero or below, so any real overlap beats them, and the nearest monitor has the
    // score closest to zero. A window 80 pixels to the right of a monitor, level with it, scores
    // -80.
    return -(std::max<int64_t>(0, -w) + std::max<int64_t>(0, -h));
  };
  const WindowBackend::Monitor* best = &monitors.front();
  for (const auto& m : monitors) {
    // Strictly greater, so the earlier monitor wins a tie.
    if (score(m.area) > score(best->area)) best = &m;
  }
  if (area) *area = best->area;
  if (workArea) *workArea = best->workArea;
  return true;
}

bool GetDesktopMode(int* width, int* height, int* bitsPerPixel) {
  const std::vector<WindowBackend::Monitor> monitors = B().Monitors();
  if (monitors.empty()) return false;
  const WindowBackend::Monitor& first = monitors.front();
  *width = first.area.Width();
  *height = first.area.Height();
  *bitsPerPixel = first.bitsPerPixel;
  return true;
}

bool GetDesktopWorkArea(Rect* workArea) {
  const std::vector<WindowBackend::Monitor> monitors = B().Monitors();
  if (monitors.empty()) return false;
  *workArea = monitors.front().workArea;
  return true;
}

bool IsMinimized(HWND hwnd) {
  const WindowRec* rec = Find(hwnd);
  return rec && rec->minimized;
}

HWND GetForegroundWindow() { return S().active; }

// Only asks the backend to raise the window. GetForegroundWindow changes when InputFocus reports
// the activation.
bool SetForegroundWindow(HWND hwnd) {
  if (!Find(hwnd)) return false;
  B().Raise(hwnd);
  return true;
}

bool SetFullScreen(HWND hwnd, bool fullScreen) {
  WindowRec* rec = Find(hwnd);
  if (!rec) return false;
  if (rec->fullScreen == fullScreen) return true;
  // Without a display the change is recorded in the model alone; with one, a refusal by the
  // backend leaves the flag as it was.
  if (S().display && !B().SetFullScreen(hwnd, fullScreen)) return false;
  rec->fullScreen = fullScreen;
  // A frame set while the window covered the screen shows only now.
  B().ApplyStyle(hwnd, rec->style, rec->exStyle);
  return true;
}

bool IsFullScreen(HWND hwnd) {
  const WindowRec* rec = Find(hwnd);
  return rec && rec->fullScreen;
}

bool Present(HWND hwnd, const void* pixels, int width, int height, int pitchBytes) {
  // Each pixel takes 4 bytes, so a picture 640 wide needs a pitch of at least 2560; less would
  // make rows overlap.
  if (!Find(hwnd) || !pixels || width <= 0 || height <= 0 || pitchBytes < width * 4) return false;
  return B().Present(hwnd, pixels, width, height, pitchBytes);
}

void* NativeWindow(HWND hwnd) { return Find(hwnd) ? B().Native(hwnd) : nullptr; }

// ---- messages -----------------------------------------------------------------------

namespace {

// Native input is read only while the program keeps up with it: with this
// many messages waiting, a flood of input from outside would only lengthen the
// queue (a program that waits for its page takes one a millisecond). Once the
// program is asked to quit, none is read: the quit comes after the messages
// already queued, and could otherwise wait for ever.
constexpr size_t kInputBacklog = 64;

bool NativeInputWanted() {
  State& s = S();
  if (s.quitPosted) return false;
  // The lock ends with this function. Pump runs after it and must be free to take the same mutex
  // when its input is queued.
  std::lock_guard<std::mutex> lock(s.queueMutex);
  return s.queue.size() < kInputBacklog;
}

}  // namespace

// Reads native input first, then answers from the queue, then from the messages made on demand.
// The key state moves on only when a message is really removed, so peeking does not change what
// GetKeyState says.
bool PeekMessage(Msg* msg, bool remove) {
  if (NativeInputWanted()) B().Pump();
  if (TakeQueued(msg, remove) || TakeSynthetic(msg, remove)) {
    if (remove) NoteTaken(*msg);
    return true;
  }
  return false;
}

// Waits in rounds of 10 ms. The waiting flag is not raised here, so a post from another thread
// does not cut a round short but is found by the next PeekMessage.
bool GetMessage(Msg* msg) {
  while (!PeekMessage(msg, true)) B().Wait(10);
  return msg->message != WM_QUIT;
}

bool QuitPending() {
  return S().quitPosted || B().QuitPending();
}

void WaitMessage(uint32_t ms) {
  // Waiting is announced before the queue is looked at: a message posted
  // after the look finds the flag and wakes the wait.
  W().waiting = true;
  bool empty;
  {
    std::lock_guard<std::mutex> lock(S().queueMutex);
    empty = S().queue.empty();
  }
  // Sleeps no longer than the next message made on demand allows: with a limit of 1000 and a timer
  // due in 30 ms, the wait is 30. Messages already queued skip it altogether.
  if (empty) B().Wait(std::min(ms, SyntheticDueIn()));
  W().waiting = false;
  // Empties the counter once the flag is down; a count left there would make the next wait return
  // at once.
  ClearMessageWake();
}

void WakeMessageWait() {
  W().Wake();
}

int MessageWakeFd() {
  return W().fd;
}

void ClearMessageWake() {
  if (W().fd < 0) return;
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(W().fd, &count, sizeof count);
}

bool PostMessage(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
  // Handle 0 is queued here as a message for no window, which DispatchMessage later answers with
  // 0. Other handles without a record go to the backend.
  if (hwnd && !Find(hwnd)) return B().PostForeign(hwnd, message, wParam, lParam);
  Enqueue(Msg{hwnd, message, wParam, lParam, Now()});
  return true;
}

LRESULT SendMessage(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam, uint32_t timeoutMs, bool* ok) {
  // For an own window this is a plain call on the caller's stack: it passes the queue by and the
  // time limit plays no part.
  if (const WindowRec* rec = Find(hwnd)) {
    if (ok) *ok = true;
    return rec->proc(hwnd, message, wParam, lParam);
  }
  LRESULT result = 0;
  const bool answered = hwnd && B().SendForeign(hwnd, message, wParam, lParam, timeoutMs, &result);
  if (ok) *ok = answered;
  return answered ? result : 0;
}

void TranslateMessage(const Msg&) {}  // characters arrive from the backend already

LRESULT DispatchMessage(const Msg& msg) {
  const WindowRec* rec = Find(msg.hwnd);
  return rec ? rec->proc(msg.hwnd, msg.message, msg.wParam, msg.lParam) : 0;
}

// Sets a flag instead of queueing, so messages already posted are taken before WM_QUIT. The exit
// code travels in its wParam.
void PostQuitMessage(int exitCode) {
  S().quitPosted = true;
  S().quitCode = exitCode;
}

LRESULT DefWindowProc(HWND hwnd, uint32_t message, WPARAM, LPARAM) {
  switch (message) {
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_ERASEBKGND: return 1;
    default: return 0;
  }
}

// ---- input state ----------------------------------------------------------------------

HWND SetFocus(HWND hwnd) {
  const HWND old = S().focus;
  // An unknown handle leaves the focus alone, while 0 clears it.
  if (hwnd && !Find(hwnd)) return old;
  S().focus = hwnd;
  return old;
}

HWND GetFocus() { return S().focus; }

HWND SetCapture(HWND hwnd) {
  State& s = S();
  const HWND old = s.capture;
  if (!Find(hwnd) || old == hwnd) return old;
  // The new holder is stored before the old one is told, so a procedure that calls GetCapture
  // while handling the message sees the new state.
  s.capture = hwnd;
  if (WindowRec* rec = Find(old)) rec->proc(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
  return old;
}

bool ReleaseCapture() {
  State& s = S();
  const HWND old = s.capture;
  s.capture = 0;
  if (WindowRec* rec = Find(old)) rec->proc(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetCapture() { return S().capture; }

// As a 16-bit value -128 is 0xFF80: the high bit is set, so callers may test the sign or the bit.
int16_t GetKeyState(int vk) { return (S().keys[vk & 0xFF] & 0x80) ? static_cast<int16_t>(-128) : 0; }

bool TrackMouseEvent(HWND hwnd, uint32_t flags) {
  State& s = S();
  if (!Find(hwnd)) return false;
  if (flags & TME_HOVER) {
    s.hoverArmed = true;
    s.hoverWindow = hwnd;
    // Arming starts the rest period afresh from the present pointer position; InputMouseMove
    // restarts it when the pointer strays too far.
    s.hoverStart = Now();
    s.hoverX = s.cursorX;
    s.hoverY = s.cursorY;
  }
  if (flags & TME_LEAVE) {
    // With the pointer already outside, no leave report would come to trigger the message, so it
    // is posted straight away.
    if (!s.pointerInside) {
      PostInput(hwnd, WM_MOUSELEAVE, 0, 0);
    } else {
      s.leaveArmed = true;
      s.leaveWindow = hwnd;
    }
  }
  return true;
}

void GetCursorPos(int* x, int* y) {
  *x = S().cursorX;
  *y = S().cursorY;
}

bool SetTimer(HWND hwnd, uintptr_t id, uint32_t periodMs) {
  if (!Find(hwnd)) return false;
  // Setting an existing id replaces that timer instead of adding a second. Periods below 10 ms are
  // raised to 10, which also keeps a period of 0 from being due all the time.
  KillTimer(hwnd, id);
  const uint32_t period = std::max<uint32_t>(periodMs, 10);
  S().timers.push_back(Timer{hwnd, id, period, Now() + period});
  return true;
}

bool KillTimer(HWND hwnd, uintptr_t id) {
  auto& timers = S().timers;
  const auto end =
      std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  const bool found = end != timers.end();
  timers.erase(end, timers.end());
  return found;
}

void ShowSystemCursor(bool show) { B().ShowCursor(show); }

bool SetClipboardText(const std::string& text) {
  // The in-process copy is used only when the backend does not take the text; reading follows the
  // same order.
  if (B().SetClipboard(text)) return true;
  S().clipboard = text;
  S().clipboardSet = true;
  return true;
}

bool GetClipboardText(std::string* text) {
  if (B().GetClipboard(text)) return true;
  if (!S().clipboardSet) return false;
  *text = S().clipboard;
  return true;
}

void MessageBox(HWND owner, const std::string& text, const std::string& caption, uint32_t icon) {
  B().MessageBox(owner, text, caption, icon);
}

// ---- input reports ------------------------------------------------------------------------

void InputKey(HWND hwnd, int vk, bool down, bool extended) {
  State& s = S();
  vk &= 0xFF;
  // Must be read before the table is updated: it tells a first press from a repeat, and a release
  // of Alt needs it below.
  const bool previous = KeyDown(vk);
  s.asyncKeys[vk] = down ? 0x80 : 0;
  if (down) s.clickMayActivate = false;
  // Alt's own release still counts as an Alt message, although the table already shows the key as
  // up.
  const bool alt = vk == VK_MENU ? (down || previous) : KeyDown(VK_MENU);
  // Ctrl with Alt is not a system key, so such combinations arrive as ordinary keys. Alt+Return
  // pressed once gives WM_SYSKEYDOWN with lParam 0x20000001; releasing a plain key gives WM_KEYUP
  // with 0xC0000001.
  const bool system = (alt && !KeyDown(VK_CONTROL)) || vk == VK_F10;
  uint32_t lp = 1;
  if (extended) lp |= kKeyExtended;
  if (alt) lp |= kKeyAltContext;
  if (previous) lp |= kKeyPrevious;
  if (!down) lp |= kKeyPrevious | kKeyTransition;
  const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  PostInput(KeyTarget(hwnd), message, static_cast<WPARAM>(vk), static_cast<LPARAM>(lp));
}

void InputChar(HWND hwnd, unsigned char code) {
  if (KeyDown(VK_MENU) && !KeyDown(VK_CONTROL)) return;  // Alt+key is a command, not text
  PostInput(KeyTarget(hwnd), WM_CHAR, code, 1);
}

void InputMouseMove(HWND hwnd, int x, int y) {
  State& s = S();
  s.cursorX = x;
  s.cursorY = y;
  s.pointerInside = true;
  // Small jitter does not restart the rest period. From (100, 100) a move to (104, 100) keeps the
  // clock running, and one to (105, 100) restarts it with that point as the new centre.
  if (std::abs(x - s.hoverX) > kHoverSlop || std::abs(y - s.hoverY) > kHoverSlop) {
    s.hoverX = x;
    s.hoverY = y;
    s.hoverStart = Now();
  }
  const HWND target = MouseTarget(hwnd);
  const Msg msg{target, WM_MOUSEMOVE, MouseKeyFlags(), MakeLParam(x, y), Now()};
  // Looking at the last entry and replacing it must happen under one lock. Only the last entry is
  // considered, so a move never jumps over a click queued after an earlier move.
  std::lock_guard<std::mutex> lock(s.queueMutex);
  // Moves are coalesced as the window system does: only the latest position waits.
  if (!s.queue.empty() && s.queue.back().message == WM_MOUSEMOVE && s.queue.back().hwnd == target) {
    s.queue.back() = msg;
  } else {
    s.queue.push_back(msg);
  }
}

void InputButton(HWND hwnd, int button, bool down, int x, int y) {
  State& s = S();
  static const int kVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, 0x05, 0x06};
  static const uint32_t kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN, WM_XBUTTONDOWN};
  static const uint32_t kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, WM_XBUTTONUP, WM_XBUTTONUP};
  if (button < 0 || button > 4) return;
  s.cursorX = x;
  s.cursorY = y;
  // Besides a click on an inactive window, the first click within 500 ms of an activation counts
  // as the activating one, because the focus report may arrive before the click. After activation
  // at 2000, a click at 2300 is announced and one at 2600 is not.
  if (down && Find(hwnd)) {
    // A click that brings the window forward is announced first, so the program can
    // tell it from a click meant for its content.
    const bool activating = s.active != hwnd || (s.clickMayActivate && Now() - s.activatedAt < 500);
    s.clickMayActivate = false;
    if (activating) {
      SendMessage(hwnd, WM_MOUSEACTIVATE, hwnd, MakeLParam(HTCLIENT, static_cast<int>(kDown[button])));
      // Checked again because the procedure may have changed the active window during
      // WM_MOUSEACTIVATE.
      if (s.active != hwnd) InputFocus(hwnd, true);
      // InputFocus has just raised the flag again; left up, it would make the next quick click
      // look like another activation.
      s.clickMayActivate = false;
    }
  }
  // Updated before the flags are read, so a press carries its own button's flag and a release does
  // not.
  s.asyncKeys[kVk[button]] = down ? 0x80 : 0;
  WPARAM wp = MouseKeyFlags();
  // The high word tells which extra button it was, since both share one message number. Pressing
  // the first with nothing else held gives 0x10020, releasing it 0x10000.
  if (button == 3) wp |= (down ? MK_XBUTTON1 : 0) | (WPARAM{1} << 16);
  if (button == 4) wp |= (down ? MK_XBUTTON2 : 0) | (WPARAM{2} << 16);
  PostInput(MouseTarget(hwnd), down ? kDown[button] : kUp[button], wp, MakeLParam(x, y));
}

void InputWheel(HWND hwnd, int delta, int x, int y) {
  // The cast to 16 bits keeps a negative delta inside the high word: -120 becomes 0xFF88 and
  // yields 0xFF880000 plus the key flags. The message follows the focus, not the mouse capture.
  const WPARAM wp = MouseKeyFlags() | (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16);
  PostInput(KeyTarget(hwnd), WM_MOUSEWHEEL, wp, MakeLParam(x, y));
}

void InputMouseLeave(HWND hwnd) {
  State& s = S();
  s.pointerInside = false;
  s.hoverArmed = false;
  // The request is used up by the first leave of the window it was made for; leaving another
  // window keeps it armed.
  if (s.leaveArmed && s.leaveWindow == hwnd) {
    s.leaveArmed = false;
    PostInput(hwnd, WM_MOUSELEAVE, 0, 0);
  }
}

void InputFocus(HWND hwnd, bool gained) {
  State& s = S();
  WindowRec* rec = Find(hwnd);
  if (!rec) return;
  if (gained) {
    // A repeated report is ignored, so the program sees one WM_ACTIVATEAPP for each change. The
    // state is updated before the procedure runs.
    if (s.active == hwnd) return;
    s.active = hwnd;
    s.activatedAt = Now();
    s.clickMayActivate = true;
    if (!Find(s.focus)) s.focus = hwnd;
    rec->proc(hwnd, WM_ACTIVATEAPP, 1, 0);
  } else {
    // If another window has already become active, a late loss report for the old one must not
    // clear it.
    if (s.active != hwnd) return;
    s.active = 0;
    s.asyncKeys.fill(0);  // keys released while away never report their release
    rec->proc(hwnd, WM_ACTIVATEAPP, 0, 0);
  }
}

void InputMinimized(HWND hwnd, bool minimized) {
  WindowRec* rec = Find(hwnd);
  if (!rec || rec->minimized == minimized) return;
  rec->minimized = minimized;
  // Calls the procedure directly, with the size last recorded, so a minimised window still reports
  // its normal size.
  rec->proc(hwnd, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED, MakeLParam(rec->width, rec->height));
}

void InputClose(HWND hwnd) {
  // The procedure decides what closing means; the window is destroyed only if it does so itself or
  // passes the message to DefWindowProc.
  if (WindowRec* rec = Find(hwnd)) rec->proc(hwnd, WM_CLOSE, 0, 0);
}

void InputExpose(HWND hwnd) {
  if (Find(hwnd)) S().paintWindow = hwnd;
}

void InputMoved(HWND hwnd, int x, int y) {
  if (WindowRec* rec = Find(hwnd)) {
    // Only records where the window now is. Calling the backend's Move here would send the
    // desktop's own change back to it.
    rec->x = x;
    rec->y = y;
  }
}

void InputResized(HWND hwnd, int width, int height) {
  WindowRec* rec = Find(hwnd);
  // Empty sizes are dropped, so GetClientSize keeps answering the last usable one.
  if (!rec || width <= 0 || height <= 0) return;
  rec->width = width;
  rec->height = height;
}

// A report for a window that is already gone finds no record and does nothing.
void InputDestroyed(HWND hwnd) { DestroyWindow(hwnd); }

}  // namespace win
