// Contract between the window model (WindowSystem.cpp) and its backends.
// The model keeps all window state; a backend makes native windows, turns native
// input into win::Input* calls and carries messages to windows of other processes.
// Every entry is called on the main thread. Entries a backend does not need keep the
// defaults here.
#pragma once

#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace win {

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // A native window for an own window. `foreignParent` is a window of another process
  // (0 for a top-level window). Answers the handle to use (an X11 id, so that other
  // processes can address it), or 0 to let the model pick one.
  virtual HWND CreateNative(HWND /*foreignParent*/, const std::string& /*title*/, int /*x*/, int /*y*/, int /*w*/,
                            int /*h*/, bool /*visible*/) {
    return 0;
  }
  virtual void DestroyNative(HWND) {}
  // Turns waiting native events into Input* calls (and delivers messages that other
  // processes sent). Called at the start of every PeekMessage.
  virtual void Pump() {}
  // Blocks at most `ms` or until native input arrives or MessageWakeFd() becomes
  // readable (another thread posted a message).
  virtual void Wait(uint32_t ms);
  // True once a termination signal or a request to close a window has come,
  // whether or not Pump has turned it into input yet. Called between the
  // deliveries of a busy message loop, so it must stay cheap.
  virtual bool QuitPending() { return false; }

  // Windows of other processes.
  virtual bool IsForeignWindow(HWND) { return false; }
  virtual HWND FirstForeignChild(HWND) { return 0; }
  virtual bool ForeignClientSize(HWND, int*, int*) { return false; }
  virtual bool PostForeign(HWND, uint32_t, WPARAM, LPARAM) { return false; }
  virtual bool SendForeign(HWND, uint32_t, WPARAM, LPARAM, uint32_t /*timeoutMs*/, LRESULT*) { return false; }

  // Native window services for own windows.
  virtual void SetTitle(HWND, const std::string&) {}
  virtual void SetSize(HWND, int, int) {}
  virtual void Show(HWND, bool) {}
  virtual void Raise(HWND) {}
  virtual bool SetFullScreen(HWND, bool) { return false; }
  // The style bits the native window can show (frame, always on top).
  virtual void ApplyStyle(HWND, uint32_t /*style*/, uint32_t /*exStyle*/) {}
  virtual void Move(HWND, int /*x*/, int /*y*/) {}
  // Puts the native window under `parent` (0: the desktop). False when it cannot be
  // moved there; a window without a native one needs nothing.
  virtual bool Reparent(HWND, HWND /*parent*/) { return true; }
  // Whole and work area of each monitor, the first one first.
  struct Monitor {
    Rect area, workArea;
    int bitsPerPixel = 32;
  };
  virtual std::vector<Monitor> Monitors() { return {}; }
  virtual bool Present(HWND, const void*, int, int, int) { return false; }
  virtual void* Native(HWND) { return nullptr; }
  virtual void ShowCursor(bool) {}

  // Clipboard and message boxes; the model keeps an in-process clipboard when these fail.
  virtual bool SetClipboard(const std::string&) { return false; }
  virtual bool GetClipboard(std::string*) { return false; }
  virtual void MessageBox(HWND, const std::string&, const std::string&, uint32_t /*icon*/) {}
};

// A descriptor that becomes readable when another thread posts a message while
// the main thread waits (-1 when none could be made); the model clears it.
int MessageWakeFd();
void ClearMessageWake();

// Backends the model can start.
WindowBackend* MakeNullBackend();
WindowBackend* MakeSdlBackend();  // null when SDL's video cannot start

}  // namespace win
