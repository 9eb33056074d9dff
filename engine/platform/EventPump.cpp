// The event pump, the main window's procedure, window creation, the display-mode
// call, full screen and the cursor image.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/display/TPlatformData.h"
#include "engine/files/TFile.h"
#include "engine/host/HostChannel.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/SystemCursorImage.h"
#include "engine/platform/TPlatform.h"
#include "engine/render/TRenderer.h"
#include "engine/services/EngineLinks.h"
#include "engine/services/TEngine.h"
#include "engine/texture/TTexture.h"
#include "ui/text/TZnMiniVecDraw.h"
#include "ui/window/TWindowManager.h"

using namespace win;

namespace {

HWND gHostWindow = 0;
bool gHostFullScreen = false;
// Blocking sends to the host window (relayed page messages, full-screen
// requests): each waits at most kHostSendTimeoutMs for the answer, all of them
// together at most kHostSendBudgetMs between two moments the message queue is
// found empty (a frame), and none once the program is asked to quit.
constexpr uint32_t kHostSendTimeoutMs = 2000;
constexpr uint32_t kHostSendBudgetMs = 2000;
uint32_t gHostSendBudget = kHostSendBudgetMs;
bool gQuitting = false;
constexpr uint32_t kActivationClickMs = 400;
constexpr const char* kSystemCursorName = "__systemcursor__.png";

// Display pixels to game coordinates, as the display device divides them.
void ToGame(float scale, int* x, int* y) {
  if (scale <= 0) return;
  *x = static_cast<int>(*x / scale);
  *y = static_cast<int>(*y / scale);
}

TPlatform* PlatformOf(HWND hwnd) {
  auto* engine = reinterpret_cast<TEngine*>(GetWindowWord(hwnd, 0));
  return engine ? engine->GetPlatform() : nullptr;
}

void Fill(TEvent* e, int type, int detail = 0, int x = 0, int y = 0, int modifiers = 0) {
  *e = TEvent{type, detail, x, y, modifiers};
}

int KeyModifiers(bool extendedBit) {
  int m = 0;
  if (GetKeyState(VK_CONTROL) < 0) m |= TEvent::kCtrl;
  if (GetKeyState(VK_SHIFT) < 0) m |= TEvent::kShift;
  if (extendedBit) m |= TEvent::kExtended;
  return m;
}

bool SendToHost(uint32_t message, WPARAM wParam, LPARAM lParam) {
  const uint32_t timeout = gQuitting ? 0 : std::min(kHostSendTimeoutMs, gHostSendBudget);
  const uint32_t start = sys::Ticks();
  bool answered = false;
  SendMessage(gHostWindow, message, wParam, lParam, timeout, &answered);
  gHostSendBudget -= std::min(gHostSendBudget, sys::Ticks() - start);
  return answered;
}

}  // namespace

void SetHostWindow(HWND host) { gHostWindow = host; }
bool GetHostFullScreen() { return gHostFullScreen; }

void SendHostFullScreen(bool fullScreen) {
  gHostFullScreen = fullScreen;
  if (!SendToHost(WM_USER, fullScreen ? 1 : 0, 0)) LogMessage("Host window did not answer the full-screen request");
}

int MouseModifiers(WPARAM keyState) {
  int m = 0;
  if (keyState & MK_SHIFT) m |= TEvent::kShift;
  if (keyState & MK_CONTROL) m |= TEvent::kCtrl;
  return m;
}

// True when a button or wheel message must not reach the game: input is blocked, or
// it belongs to the click that activated the window.
bool TPlatform::ClickFiltered(uint32_t message) {
  if (windowManager && windowManager->IsInputBlocked()) return true;
  const bool movie = windowManager && windowManager->IsMovieShowing();
  if (!mouseActivated || movie) return false;
  if (message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP) mouseActivated = false;
  return GetTime() - mouseActivateTime < kActivationClickMs;
}

bool TPlatform::KeyEvent(const Msg& msg, TEvent* e) {
  const bool extended = (msg.lParam & kKeyExtended) != 0;
  const bool altContext = msg.message == WM_SYSKEYDOWN && (msg.lParam & kKeyAltContext) != 0;
  const int vk = static_cast<int>(msg.wParam);
  if (!altContext) {
    const int mods = KeyModifiers(extended);
    if (vk == VK_INSERT && (mods & ~TEvent::kExtended) != TEvent::kShift) {
      Fill(e, TEvent::kNothing);
    } else {
      Fill(e, TEvent::kKeyDown, vk, 0, 0, mods);
    }
    return true;
  }
  if (vk == VK_RETURN) {
    const bool xk = HasXkOption();
    if (embedded && !xk) {
      Fill(e, TEvent::kNothing);
      return true;
    }
    // Through the display's own switch, which may refuse a window.
    SetFullScreen(!IsFullScreen());
    Fill(e, TEvent::kFullScreenSwitch, IsDisplayFullScreen() ? 1 : 0);
    return true;
  }
  if (vk == VK_F1) {
    RendererToggleFps();
    Fill(e, TEvent::kNothing);
    return true;
  }
  Fill(e, TEvent::kKeyDown, vk, 0, 0, TEvent::kAlt | KeyModifiers(extended));
  return true;
}

// Turns one taken message into an event (every message yields one).
bool TPlatform::TranslateMessage(const Msg& msg, TEvent* e) {
  int px = 0, py = 0;
  GetMousePos(&px, &py);
  const int mods = MouseModifiers(msg.wParam);
  const bool button = (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_XBUTTONUP && msg.message != 0x0203 &&
                       msg.message != 0x0206 && msg.message != 0x0209);
  if (button && ClickFiltered(msg.message)) {
    Fill(e, TEvent::kNothing);
    return true;
  }
  const auto press = [&](int type, int detail, int modifiers) {
    if (parentWindow) SetFocus(window);
    SetCapture(window);
    Fill(e, type, detail, px, py, modifiers);
  };
  switch (msg.message) {
    case WM_PAINT:
      hoverTracking = false;
      Fill(e, TEvent::kPaint);
      return true;
    case WM_QUIT: Fill(e, TEvent::kQuit); return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return KeyEvent(msg, e);
    case WM_KEYUP: Fill(e, TEvent::kKeyUp, static_cast<int>(msg.wParam), 0, 0, KeyModifiers(false)); return true;
    case WM_CHAR: Fill(e, TEvent::kChar, static_cast<int>(msg.wParam), 0, 0, KeyModifiers(false)); return true;
    case WM_MOUSEMOVE:
      Fill(e, TEvent::kMouseMove, 0, px, py);
      if (!hoverTracking) hoverTracking = TrackMouseEvent(window, TME_HOVER);
      if (!leaveTracking) leaveTracking = TrackMouseEvent(window, TME_LEAVE);
      return true;
    case WM_MOUSEHOVER:
      hoverTracking = false;
      Fill(e, TEvent::kHover, 0, px, py);
      return true;
    case WM_CAPTURECHANGED:
      if (static_cast<HWND>(msg.lParam) == window) {
        Fill(e, TEvent::kNothing);
      } else {
        Fill(e, TEvent::kMouseLeave);
      }
      return true;
    case WM_LBUTTONDOWN: press(TEvent::kLeftDown, 0, mods); return true;
    case WM_RBUTTONDOWN: press(TEvent::kButton, 1, mods); return true;
    case WM_MBUTTONDOWN: press(TEvent::kButton, 3, mods); return true;
    case WM_XBUTTONDOWN:
      press(TEvent::kButton, 0, 0);
      if (msg.wParam & MK_XBUTTON1) {
        e->detail = 4;
      } else if (msg.wParam & MK_XBUTTON2) {
        e->detail = 5;
      } else {
        Fill(e, TEvent::kNothing);
      }
      return true;
    case WM_LBUTTONUP:
      ReleaseCapture();
      Fill(e, TEvent::kLeftUp, 0, px, py);
      return true;
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      ReleaseCapture();
      Fill(e, TEvent::kButton, msg.message == WM_RBUTTONUP ? 0 : 2, px, py);
      return true;
    case WM_XBUTTONUP:
      ReleaseCapture();
      Fill(e, TEvent::kNothing);
      return true;
    case WM_MOUSEWHEEL:
      Fill(e, TEvent::kButton, HiWordSigned(static_cast<LPARAM>(msg.wParam)) > 0 ? 6 : 7, px, py, mods);
      return true;
    default: Fill(e, TEvent::kNothing); return true;
  }
}

int TPlatform::GetEvent(TEvent* e) {
  Fill(e, TEvent::kNothing);
  // What the cursor thread drew on the screen is shown from here.
  if (mDisplay) mDisplay->ShowPendingFrame();
  if (IsHalvoEdition() && parentWindow && !IsWindow(parentWindow)) {
    Fill(e, TEvent::kQuit);
    return e->type;
  }
  HostSessionReady();
  Msg msg;
  if (HostIsWaiting()) {
    // A quit request ends the program from the wait too.
    if (quitRequested) {
      quitRequested = false;
      Fill(e, TEvent::kQuitRequest);
      return e->type;
    }
    sys::SleepMs(1);
    if (PeekMessage(&msg, true)) {
      if (msg.message == WM_QUIT) {
        Fill(e, TEvent::kQuit);
        return e->type;
      }
      win::TranslateMessage(msg);
      DispatchMessage(msg);
    } else {
      gHostSendBudget = kHostSendBudgetMs;  // the queue is empty: the wait's idle
    }
    return e->type;
  }
  // A lost display is restored while the window is up. An activation change
  // still to be reported goes out first: holding it back here would keep a
  // window restored after its minimising was reported from ever restoring.
  if (mDisplay && !activeChangePending && !mDisplay->IsDeviceReady()) {
    if (PeekMessage(&msg, false) && msg.message == WM_QUIT) {
      PeekMessage(&msg, true);
      Fill(e, TEvent::kQuit);
      return e->type;
    }
    if (quitRequested) {
      quitRequested = false;
      Fill(e, TEvent::kQuitRequest);
      return e->type;
    }
    if (windowActive) mDisplay->Restore();
    return e->type;
  }
  if (displayChangePending) {
    displayChangePending = false;
    Fill(e, TEvent::kDisplayChange);
    return e->type;
  }
  if (activeChangePending) {
    activeChangePending = false;
    if (!windowActive && mDisplay) mDisplay->ResetFrameCount();
    Fill(e, TEvent::kActivate, windowActive ? 1 : 0);
    return e->type;
  }
  if (appActivationPending) {
    appActivationPending = false;
    Fill(e, TEvent::kActivate, appActive ? 1 : 0);
    return e->type;
  }
  if (quitRequested) {
    quitRequested = false;
    Fill(e, TEvent::kQuitRequest);
    return e->type;
  }
  if (pointerLeftPending) {
    pointerLeftPending = false;
    int x = 0, y = 0;
    GetMousePos(&x, &y);
    Fill(e, TEvent::kMouseLeave, 0, x, y);
    return e->type;
  }
  if (PeekMessage(&msg, true)) {
    TranslateMessage(msg, e);
    const bool rightClick = msg.message == WM_RBUTTONDOWN || msg.message == WM_RBUTTONUP;
    // Embedded, right clicks never reach the default handling: the host's menu stays shut.
    if (!(embedded && rightClick && msg.hwnd == window)) {
      win::TranslateMessage(msg);
      DispatchMessage(msg);
    }
    return e->type;
  }
  if (IsDisplayFullScreen() && windowActive && !activeChangePending) BringToFront();
  gHostSendBudget = kHostSendBudgetMs;
  UpdateSoundManager(soundManager);
  tasks.Run(0);
  Fill(e, TEvent::kIdle);
  WaitMessage(IdleWaitMs());
  return e->type;
}

// Until the next frame is due or a task has work, at least 1 ms and at most
// kMaxIdleWaitMs, so that a termination signal that another thread took is
// still seen soon.
uint32_t TPlatform::IdleWaitMs() {
  if (tasks.HasIdleWork() || !windowManager) return 1;
  return std::clamp(windowManager->TimeToNextFrame(), 1u, kMaxIdleWaitMs);
}

LRESULT TPlatform::WindowProc(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
  TPlatform* p = PlatformOf(hwnd);
  if (!p) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      gQuitting = true;
      PostQuitMessage(0);
      return 0;
    case WM_SIZE: {
      const bool before = p->windowActive;
      if (wParam == SIZE_MINIMIZED) {
        SetSoundEnabled(p->soundManager, false);
        p->windowActive = false;
      } else if (wParam == SIZE_RESTORED) {
        SetSoundEnabled(p->soundManager, true);
        p->windowActive = true;
      }
      // A minimise and a restore before the next event cancel out.
      if (before != p->windowActive) p->activeChangePending = !p->activeChangePending;
      if (p->mDisplay) p->mDisplay->RepaintWindow();
      return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_PAINT:
      if (p->windowManager) p->windowManager->Invalidate();
      if (p->mDisplay) p->mDisplay->RepaintWindow();
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CLOSE:
      p->quitRequested = true;
      gQuitting = true;
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_ACTIVATEAPP: {
      const bool active = wParam == 1;
      if (active != p->appActive) {
        p->appActive = active;
        p->appActivationPending = true;
        SetSoundEnabled(p->soundManager, active);
      }
      return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_SETCURSOR:
      if ((lParam & 0xFFFF) == HTCLIENT && p->mDisplay && p->mDisplay->ShouldHideSystemCursor()) return 1;
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_MOUSEACTIVATE:
      if (!p->embedded) {
        p->mouseActivated = true;
        p->mouseActivateTime = p->GetTime();
      }
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_DISPLAYCHANGE:
      if (!p->windowActive && p->mDisplay) p->mDisplay->OnDisplayChange();
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProc(hwnd, message, wParam, lParam);
      return hit == 4 || (hit >= 9 && hit <= 18) ? HTNOWHERE : hit;
    }
    case WM_TIMER: return 0;
    case WM_MOUSEMOVE:
      lParam = p->UpdateMouse(LoWordSigned(lParam), HiWordSigned(lParam));
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_MOUSELEAVE:
      if (p->mDisplay) p->mDisplay->HideMouse();
      p->hoverTracking = false;
      p->pointerLeftPending = true;
      p->leaveTracking = false;
      return 0;
    case WM_USER: HostCommand(static_cast<int>(wParam)); return 1;
    case WM_USER + 2: SendToHost(message, wParam, lParam); return 1;
    case WM_USER + 100: return 1;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

void TPlatform::CreateAppWindow() {
  if (!IsClassRegistered(className.CStr())) RegisterClass(className.CStr(), &TPlatform::WindowProc);
  if (parentWindow && !IsWindow(parentWindow)) {
    LogMessage("Error: mExternalWindowParent is lost, exiting!");
    win::Shutdown();
    exit(sys::kExitFailure);
  }
  // Framed when alone; a visible child inside a host page's window.
  const uint32_t style = parentWindow ? (WS_CHILD | WS_VISIBLE) : kFramedWindowStyle;
  window = CreateWindow(className.CStr(), "Orvane", style, 0, 0, 480, 360, parentWindow);
  if (!window) {
    LogMessage("Error: the main window cannot be created");
    return;
  }
  if (!parentWindow) SetWindowLong(window, GWL_EXSTYLE, WS_EX_APPWINDOW);
  SetHostWindow(GetParent(window));
  gQuitting = false;
  gHostSendBudget = kHostSendBudgetMs;
  if (testMode) {
    SetWindowPos(window, HWND_TOP, 0, 0, 480, 360, SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(window, true);
  }
  SetWindowWord(window, 0, reinterpret_cast<LRESULT>(TEngine::Instance()));
  InputFocus(window, true);
}

void TPlatform::SetDisplayMode(int width, int height, bool fullScreen) {
  if (HasXkOption()) {
    SendHostFullScreen(fullScreen);
    fullScreen = false;
  }
  mouseScale = 1.0f;
  if (embedded) {
    int pw = 0, ph = 0;
    if (GetClientSize(parentWindow, &pw, &ph) && width > 0) mouseScale = static_cast<float>(pw) / width;
    fullScreen = false;
  }
  if (width > 0 && height > 0) {
    mDisplayWidth = width;
    mDisplayHeight = height;
  }
  if (mDisplay) {
    mDisplay->SetWindow(window);
    mDisplay->Device().embedded = embedded;
    mDisplay->Device().mouseScale = mouseScale;
    mDisplay->SetDisplay(width, height, fullScreen, false, false, parentWindow != 0);
    // The display may have stayed in a window the window system would not
    // spread over the screen.
    win::SetFullScreen(window, fullScreen && mDisplay->IsFullScreen());
  }
  if (!vecDraw) {
    vecDraw = new TZnMiniVecDraw();
    vecDraw->InitTexture();
    RendererClearRoot(width, height);
  }
  if (mDisplay) mDisplay->ProbeTexelOffset();
  SetTimer(window, 1, 250);
}

bool TPlatform::IsDisplayFullScreen() const {
  return mDisplay && mDisplay->IsFullScreen();
}

bool TPlatform::SetDisplayFullScreen(bool fullScreen) {
  if (!mDisplay) return false;
  if (!mDisplay->SetDisplay(mDisplayWidth, mDisplayHeight, fullScreen, false, false, parentWindow != 0))
    return false;
  win::SetFullScreen(window, fullScreen && mDisplay->IsFullScreen());
  return true;
}

bool TPlatform::IsFullScreen() const {
  if (HasXkOption()) return gHostFullScreen;
  return IsDisplayFullScreen();
}

bool TPlatform::SetFullScreen(bool fullScreen) {
  if (HasXkOption()) {
    SendHostFullScreen(fullScreen);
    SetDisplayFullScreen(false);
    return true;
  }
  return mDisplay && mDisplay->SetFullScreen(fullScreen);
}

// Main thread: the window procedure's position, in client coordinates, made
// into display pixels for the cursor thread (the window layer itself may only
// be asked on the main thread).
void TPlatform::RecordPointer(int clientX, int clientY) {
  int w = 0, h = 0;
  if (GetClientSize(window, &w, &h) && w > 0 && h > 0) {
    const float scale = mouseScale;
    const int pictureW = static_cast<int>(std::lround(mDisplayWidth * scale));
    const int pictureH = static_cast<int>(std::lround(mDisplayHeight * scale));
    clientX = static_cast<int>(int64_t(clientX) * pictureW / w);
    clientY = static_cast<int>(int64_t(clientY) * pictureH / h);
  }
  mPointer = uint64_t(uint32_t(clientX)) | (uint64_t(uint32_t(clientY)) << 32);
}

void TPlatform::GetPointer(int* x, int* y) const {
  const uint64_t p = mPointer;
  *x = static_cast<int32_t>(uint32_t(p));
  *y = static_cast<int32_t>(uint32_t(p >> 32));
}

LPARAM TPlatform::UpdateMouse(int x, int y) {
  RecordPointer(x, y);
  int px = 0, py = 0;
  GetPointer(&px, &py);
  if (mDisplay) {
    mDisplay->OnWindowMoved();
    const intptr_t answer = mDisplay->UpdateMouse(px, py);
    if (answer != -1) return answer;
  }
  ToGame(mouseScale, &px, &py);
  return MakeLParam(px, py);
}

// The pointer as the window system reported it last, in game coordinates,
// read through the display device; it is recorded for the cursor thread too.
void TPlatform::GetMousePos(int* x, int* y) {
  int cx = 0, cy = 0;
  win::GetCursorPos(&cx, &cy);
  RecordPointer(cx, cy);
  if (mDisplay) {
    mDisplay->GetMousePos(x, y);
    return;
  }
  GetPointer(x, y);
  ToGame(mouseScale, x, y);
}

void TPlatform::ShowSystemPointer(bool show) {
  mSystemPointerShown = show;
  ShowSystemCursor(show);
}

// The built-in arrow, registered as a memory file and loaded on first use. An
// arrow that cannot load (no display yet) is tried again on the next use.
std::shared_ptr<TTexture> TPlatform::SystemCursorTexture() {
  if (systemCursorTexture) return systemCursorTexture;
  if (!mSystemCursorRegistered) {
    RegisterMemoryFile(kSystemCursorName, kSystemCursorPng, kSystemCursorPngSize);
    mSystemCursorRegistered = true;
  }
  systemCursorTexture = TTexture::GetPlain(kSystemCursorName);
  if (!systemCursorTexture) LogMessage("The built-in cursor image could not be loaded");
  return systemCursorTexture;
}

// Hands the image to the display, which draws it, and hides the system
// pointer. When a wanted image cannot be drawn the system pointer stays, so
// the player is never left without one.
void TPlatform::ApplyCursor(const TCursorSpec& spec) {
  const std::shared_ptr<TTexture> texture = spec.kind == 0 ? SystemCursorTexture() : spec.texture;
  const bool drawn = mDisplay && mDisplay->SetCursorImage(texture, spec.hotX, spec.hotY) && texture;
  const bool wanted = spec.kind == 0 || spec.texture;
  ShowSystemPointer(wanted && !drawn);
}

void TPlatform::SetCursorImage(const TCursorSpec& spec) {
  cursor = spec;
  if (!cursorShown) return;
  ApplyCursor(spec);
}

void TPlatform::ShowCursor(bool show) {
  if (show == cursorShown) return;
  cursorShown = show;
  if (show) {
    ApplyCursor(cursor);
    return;
  }
  if (mDisplay) mDisplay->SetCursorImage(nullptr, 0, 0);
  ShowSystemPointer(false);
}

void TPlatform::BringToFront() {
  if (!(GetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST)) LogMessage("Window does NOT have topmost style");
  if (GetForegroundWindow() != window && !SetForegroundWindow(window))
    LogMessage("Error using BringWindowToTop: %x", 0u);
  Rect rect;
  if (GetWindowRect(window, &rect) && (rect.left != 0 || rect.top != 0)) ShowWindow(window, true);
  // Another window still in front: take the top of the order at the origin, at the
  // display's size.
  if (GetForegroundWindow() != window) {
    int x0 = 0, y0 = 0, x1 = mDisplayWidth, y1 = mDisplayHeight;
    if (mDisplay) mDisplay->GetViewport(&x0, &y0, &x1, &y1);
    if (!SetWindowPos(window, HWND_TOP, 0, 0, x1 - x0, y1 - y0, SWP_NOCOPYBITS | SWP_DEFERERASE))
      LogMessage("Error using BringWindowToTop: %x", 0u);
  }
}
