// The window and message model of the game program: window handles, classes with a
// procedure, parent and child windows, window words, a message queue with
// peek/post/send/dispatch, focus, capture, key state, hover and leave tracking,
// timers, clipboard text, message boxes and full screen.
//
// Message numbers, key codes and the packing of wParam/lParam are the Windows ones,
// since the engine's pump, window procedure and the host channel depend on them.
// A backend (SDL2 on a display, null for tests) reports input through the Input*
// calls below; it never touches the queue directly.
//
// Threads: everything runs on the main thread, except PostMessage, which any thread
// may call.
#pragma once

#include <cstdint>
#include <string>

namespace win {

using HWND = uintptr_t;  // 0 is "no window"
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WndProc = LRESULT (*)(HWND, uint32_t message, WPARAM, LPARAM);

struct Msg {
  HWND hwnd = 0;
  uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  uint32_t time = 0;
};

// ---- message numbers ---------------------------------------------------------
constexpr uint32_t WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_SIZE = 0x0005,
                   WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_PAINT = 0x000F,
                   WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014, WM_ACTIVATEAPP = 0x001C,
                   WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021, WM_DISPLAYCHANGE = 0x007E,
                   WM_NCHITTEST = 0x0084, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
                   WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_TIMER = 0x0113, WM_INITMENUPOPUP = 0x0117,
                   WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
                   WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_MBUTTONDOWN = 0x0207,
                   WM_MBUTTONUP = 0x0208, WM_MOUSEWHEEL = 0x020A, WM_XBUTTONDOWN = 0x020B,
                   WM_XBUTTONUP = 0x020C, WM_CAPTURECHANGED = 0x0215, WM_MOUSEHOVER = 0x02A1,
                   WM_MOUSELEAVE = 0x02A3, WM_USER = 0x0400;

// Key-state flags of mouse messages.
constexpr uint32_t MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10,
                   MK_XBUTTON1 = 0x20, MK_XBUTTON2 = 0x40;
// Key message lParam bits.
constexpr uint32_t kKeyExtended = 1u << 24, kKeyAltContext = 1u << 29, kKeyPrevious = 1u << 30,
                   kKeyTransition = 1u << 31;
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1;
constexpr LRESULT HTNOWHERE = 0, HTCLIENT = 1, MA_ACTIVATE = 1;
constexpr uint32_t TME_HOVER = 1, TME_LEAVE = 2;
constexpr uint32_t kHoverTimeMs = 400;
constexpr int kHoverSlop = 4;

// Window styles and extended styles (GetWindowLong / SetWindowLong).
constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                   WS_CAPTION = 0x00C00000, WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000,
                   WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000;
constexpr uint32_t WS_EX_TOPMOST = 0x00000008, WS_EX_APPWINDOW = 0x00040000;
// The program's own window when it runs alone: a caption, a system menu, a sizing
// border and a minimise box, but no maximise box.
constexpr uint32_t kFramedWindowStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr int GWL_EXSTYLE = -20, GWL_STYLE = -16;
// SetWindowPos flags and its z-order places.
constexpr uint32_t SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOACTIVATE = 0x0010,
                   SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080, SWP_NOCOPYBITS = 0x0100,
                   SWP_DEFERERASE = 0x2000;
constexpr HWND HWND_TOP = 0, HWND_TOPMOST = static_cast<HWND>(-1), HWND_NOTOPMOST = static_cast<HWND>(-2);

// Virtual-key codes (letters are 'A'..'Z', digits '0'..'9').
enum : int {
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D,
  VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
  VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
  VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F10 = 0x79, VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
  VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
  VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

inline LPARAM MakeLParam(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(lo)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16));
}
inline int LoWordSigned(LPARAM v) { return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFF); }
inline int HiWordSigned(LPARAM v) { return static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFF); }

// ---- set-up ----------------------------------------------------------------------
enum class Backend { kNull, kSdl };
// Starts the window system. kSdl opens SDL's video (SDL_VIDEODRIVER picks x11, offscreen
// or dummy); when that fails the null backend is used and false is returned.
bool Init(Backend backend);
// Destroys every window and closes the backend; the model can be started again.
void Shutdown();
bool UsesDisplay();  // an SDL backend is running

// ---- windows -------------------------------------------------------------------------
bool RegisterClass(const std::string& name, WndProc proc);
bool IsClassRegistered(const std::string& name);
// Creates a window of a registered class. A parent that is a window of another process
// (an X11 window id) makes this an embedded child of it. Sends WM_CREATE. 0 on failure.
HWND CreateWindow(const std::string& className, const std::string& title, uint32_t style, int x, int y, int width,
                  int height, HWND parent);
bool DestroyWindow(HWND hwnd);  // sends WM_DESTROY to the window and its children
bool IsWindow(HWND hwnd);       // own windows, and windows of other processes on the display
bool IsOwnWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND GetFirstChild(HWND hwnd);  // first child as the window system lists them
LRESULT GetWindowWord(HWND hwnd, int index);  // four words per window, index 0..3
LRESULT SetWindowWord(HWND hwnd, int index, LRESULT value);
bool SetWindowText(HWND hwnd, const std::string& text);
std::string GetWindowText(HWND hwnd);
bool GetClientSize(HWND hwnd, int* width, int* height);
bool SetClientSize(HWND hwnd, int width, int height);
// Showing; a window's WS_VISIBLE style bit follows it.
bool ShowWindow(HWND hwnd, bool show);
bool IsMinimized(HWND hwnd);
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND hwnd);
bool SetFullScreen(HWND hwnd, bool fullScreen);  // desktop-sized, picture scaled
bool IsFullScreen(HWND hwnd);
// Style (GWL_STYLE) and extended style (GWL_EXSTYLE); other indexes answer 0.
// The backend shows them as far as it can: a caption gives a frame, WS_EX_TOPMOST
// keeps the window above others. Setting answers the previous value. Restyling
// never hides a window on screen (hiding is ShowWindow's), but WS_VISIBLE shows one.
uint32_t GetWindowLong(HWND hwnd, int index);
uint32_t SetWindowLong(HWND hwnd, int index, uint32_t value);
// Window rectangles are client areas: the desktop draws the frames. A top-level
// window's rectangle is in desktop coordinates, a child's in its parent's client area.
bool GetWindowRect(HWND hwnd, Rect* rect);
// Moves (x, y), sizes (cx, cy) and orders the window as the SWP_* flags allow;
// insertAfter HWND_TOPMOST / HWND_NOTOPMOST sets / clears WS_EX_TOPMOST, HWND_TOP raises it.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags);
// Makes the window a child of `parent` (an own window or a window of another process),
// or a top-level window for 0. Answers the previous parent; 0 and nothing changed when
// the parent is not a window, would make a loop, or the backend cannot move the
// native window there.
HWND SetParent(HWND hwnd, HWND parent);
// The monitor nearest to `near` (the largest overlap, else the closest): its whole
// area and its work area (without panels), in desktop coordinates.
bool GetMonitorArea(const Rect& near, Rect* area, Rect* workArea);
// The first monitor's work area.
bool GetDesktopWorkArea(Rect* workArea);
// The first monitor's size and colour depth in bits per pixel.
bool GetDesktopMode(int* width, int* height, int* bitsPerPixel);
// Shows 32-bit 0x00RRGGBB pixels in the window, scaled to its client area (main thread).
bool Present(HWND hwnd, const void* pixels, int width, int height, int pitchBytes);
// The backend's native window (an SDL_Window*), or null.
void* NativeWindow(HWND hwnd);

// ---- messages ------------------------------------------------------------------------
// Takes the next message: posted and input messages in order, then WM_QUIT after
// PostQuitMessage, then due timers and hover notifications. Sent messages from the
// backend are delivered to their procedures inside this call.
bool PeekMessage(Msg* msg, bool remove);
// Blocks until a message arrives; false for WM_QUIT.
bool GetMessage(Msg* msg);
// Waits at most `ms` for input or a posted message, and not past the moment a
// timer or hover notification falls due.
void WaitMessage(uint32_t ms);
// Any thread: a WaitMessage in progress returns at once.
void WakeMessageWait();
bool PostMessage(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once; a window of another process gets the message
// through the backend and the answer is awaited at most `timeoutMs` (0 on time-out,
// with *ok false).
LRESULT SendMessage(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam, uint32_t timeoutMs = 2000,
                    bool* ok = nullptr);
void TranslateMessage(const Msg& msg);
LRESULT DispatchMessage(const Msg& msg);
void PostQuitMessage(int exitCode);
// True while the program is asked to end and no WM_QUIT was taken yet:
// PostQuitMessage, a termination signal or a request to close a window that
// no PeekMessage has seen. Cheap enough to ask between the steps of a busy
// loop that takes no messages.
bool QuitPending();
LRESULT DefWindowProc(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam);

// ---- input state ----------------------------------------------------------------------
HWND SetFocus(HWND hwnd);  // answers the previous focus
HWND GetFocus();
HWND SetCapture(HWND hwnd);  // answers the previous capture; the old holder is sent WM_CAPTURECHANGED
bool ReleaseCapture();
HWND GetCapture();
// Negative (high bit set) while the key is down, as of the last message taken.
int16_t GetKeyState(int vk);
// Arms a one-shot WM_MOUSEHOVER (pointer at rest kHoverTimeMs within kHoverSlop pixels)
// and/or a one-shot WM_MOUSELEAVE for the window.
bool TrackMouseEvent(HWND hwnd, uint32_t flags);
// Pointer position in the window's client coordinates at the last input.
void GetCursorPos(int* x, int* y);
bool SetTimer(HWND hwnd, uintptr_t id, uint32_t periodMs);
bool KillTimer(HWND hwnd, uintptr_t id);
void ShowSystemCursor(bool show);

// ---- clipboard and message boxes ----------------------------------------------------------
bool SetClipboardText(const std::string& text);
bool GetClipboardText(std::string* text);  // false when the clipboard holds no text
// Message box icons.
enum : uint32_t { MB_ICONNONE = 0, MB_ICONERROR = 0x10, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40 };
void MessageBox(HWND owner, const std::string& text, const std::string& caption, uint32_t icon = MB_ICONNONE);

// ---- input reports from a backend (and tests) -------------------------------------------------
// Each turns one input into the messages Windows would deliver, posted to the window
// (to the capture window for mouse input when one holds it).
void InputKey(HWND hwnd, int vk, bool down, bool extended);
void InputChar(HWND hwnd, unsigned char code);
void InputMouseMove(HWND hwnd, int x, int y);
// button: 0 left, 1 right, 2 middle, 3 first extra, 4 second extra.
void InputButton(HWND hwnd, int button, bool down, int x, int y);
void InputWheel(HWND hwnd, int delta, int x, int y);
void InputMouseLeave(HWND hwnd);
void InputFocus(HWND hwnd, bool gained);       // application activation (WM_ACTIVATEAPP)
void InputMinimized(HWND hwnd, bool minimized);  // WM_SIZE
void InputClose(HWND hwnd);                      // WM_CLOSE, sent
void InputExpose(HWND hwnd);                     // WM_PAINT, posted once until taken
void InputMoved(HWND hwnd, int x, int y);        // the desktop moved the window
void InputResized(HWND hwnd, int width, int height);  // the window's real client size
void InputDestroyed(HWND hwnd);                  // the native window went away: WM_DESTROY, sent

}  // namespace win
