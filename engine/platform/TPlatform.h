// The platform object: the one owner of the operating-system side of the program
// (main window, single-instance lock, folders, version strings, the clock base,
// the mouse-cursor thread) and of the engine's managers. Created by EngineMain,
// reached through TEngine, deleted by the TEngine shutdown.
//
// Threads: everything runs on the main thread except the mouse-cursor thread,
// which reads the display object and the window manager under mMouseMutex, and
// through the display device the atomic state below (active flag, mouse scale,
// the pointer position the window procedure last saw).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/TString.h"
#include "engine/core/TTask.h"
#include "engine/platform/TEvent.h"
#include "platform/sys/Sys.h"
#include "platform/window/Window.h"

class TAssetManager;
class TFontTable;
class TPlatformData;
class TSoundManager;
class TStringTable;
class TTexture;
class TWindowManager;
class TZnMiniVecDraw;

// The cursor image: kind 0 is the built-in arrow; a texture with its hot spot otherwise.
struct TCursorSpec {
  int kind = 0;
  std::shared_ptr<TTexture> texture;
  int hotX = 0, hotY = 0;
};

class TPlatform {
 public:
  // Seeds rand(), constructs the object; a second instance ends the process with 0.
  static TPlatform* Create(const char* commandLine, bool skipSingleInstance);
  TPlatform(const char* commandLine, bool skipSingleInstance);
  ~TPlatform();
  TPlatform(const TPlatform&) = delete;
  TPlatform& operator=(const TPlatform&) = delete;

  // The user, common and desktop folders.
  void SetUpFolders(const TString& productName);
  // Applies "-wd=": the current folder becomes the one named there, and the
  // log says so. Answers why the folder cannot be used (it cannot be entered,
  // or it does not hold the game's data), empty when it can or none is named.
  TString SwitchWorkingFolder();
  TString GetProductName() const { return productName; }
  TString GetVersion() const { return fileVersion; }

  // Engine time: ms since construction, less the time spent waiting for the host page.
  uint32_t GetTime() const;
  void OpenUrl(const TString& address);
  bool SetClipboardText(const TString& text);
  TString GetClipboardText();
  bool IsForeground() const;
  bool IsFlipDone() const;
  void OnOutOfVideoMemory();

  // Window and event pump.
  int GetEvent(TEvent* event);
  void CreateAppWindow();
  void SetDisplayMode(int width, int height, bool fullScreen);
  bool IsFullScreen() const;
  bool SetFullScreen(bool fullScreen);
  void SetCursorImage(const TCursorSpec& spec);
  void ShowCursor(bool show);
  void BringToFront();
  // Ends the mouse-cursor thread; shutdown calls it before the objects the thread reads go.
  void StopMouseThread();
  // Ticks the mouse-cursor thread has finished (each a look at the pointer, or
  // a rest while a movie plays); safe from any thread.
  uint64_t MouseThreadTicks() const { return mMouseTicks.load(std::memory_order_acquire); }

  // The display object the renderer made (null before it and after it). The
  // mouse-cursor thread reads it: change it only through AttachDisplay.
  TPlatformData* GetDisplay() const { return mDisplay; }
  void AttachDisplay(TPlatformData* display);
  // Ends the process with `code` once the mouse-cursor thread and the window
  // system are closed.
  [[noreturn]] void ExitProcess(int code);

  // The window procedure's pointer (client coordinates): recorded for the
  // cursor thread, handed to the display's cursor; answers the position in
  // game coordinates as a message lParam.
  win::LPARAM UpdateMouse(int x, int y);
  void GetMousePos(int* x, int* y);
  // The pointer as the window procedure last saw it, in display pixels (the
  // picture the window shows); safe from any thread.
  void GetPointer(int* x, int* y) const;
  bool IsSystemPointerShown() const { return mSystemPointerShown; }
  bool IsDisplayFullScreen() const;
  bool SetDisplayFullScreen(bool fullScreen);
  static win::LRESULT WindowProc(win::HWND hwnd, uint32_t message, win::WPARAM wParam, win::LPARAM lParam);

  // ---- state (public as the engine's start-up and pump share it) ----
  bool embedded = false;
  bool testMode = false;
  std::atomic<float> mouseScale{1.0f};
  TCursorSpec cursor;
  bool cursorShown = true;
  bool displayChangePending = false;
  std::atomic<bool> windowActive{true};
  bool activeChangePending = false;
  bool quitRequested = false;
  bool appActive = true;
  bool appActivationPending = false;
  TString assetsFolder, moduleFolder, moduleFile;
  TString userFolder, commonFolder, desktopFolder;
  TString startFolder;
  // Engine time (GetTime) is read on the sound thread too.
  std::atomic<uint32_t> timeBase{0};
  std::atomic<int32_t> timeOffset{0};
  bool mouseActivated = false;
  uint32_t mouseActivateTime = 0;
  bool hoverTracking = false, leaveTracking = false, pointerLeftPending = false;
  TZnMiniVecDraw* vecDraw = nullptr;  // made by the first display mode, deleted by shutdown
  TFontTable* fontTable = nullptr;    // face name to font; cleared and deleted with this object
  TWindowManager* windowManager = nullptr;
  TAssetManager* assetManager = nullptr;
  TSoundManager* soundManager = nullptr;
  TStringTable* stringTable = nullptr;
  int mouseMode = 0;
  TTaskList tasks;
  win::HWND window = 0;
  win::HWND parentWindow = 0;
  std::shared_ptr<TTexture> systemCursorTexture;  // the built-in arrow, loaded on first use
  TString productName, fileVersion, internalName;
  TString className;

 private:
  void MouseThreadProc();
  bool TranslateMessage(const win::Msg& msg, TEvent* event);
  bool ClickFiltered(uint32_t message);
  bool KeyEvent(const win::Msg& msg, TEvent* event);
  // How long the pump sleeps when no message waits.
  static constexpr uint32_t kMaxIdleWaitMs = 50;
  uint32_t IdleWaitMs();
  void ApplyCursor(const TCursorSpec& spec);
  std::shared_ptr<TTexture> SystemCursorTexture();
  void ShowSystemPointer(bool show);
  void RecordPointer(int clientX, int clientY);

  TPlatformData* mDisplay = nullptr;
  int mDisplayWidth = 800, mDisplayHeight = 600;
  std::atomic<uint64_t> mPointer{0};  // x in the low 32 bits, y in the high 32 bits
  bool mSystemCursorRegistered = false;
  bool mSystemPointerShown = true;
  bool mToldNoLinkOpener = false;  // a missing link opener is reported once a run
  sys::InstanceLock mLock;
  std::mutex mMouseMutex;  // the display and window manager as the cursor thread sees them
  std::thread mMouseThread;
  std::atomic<bool> mStopMouseThread{false};
  std::atomic<uint64_t> mMouseTicks{0};
};

// The main window's class name ("<program key>_WNDCLASS"); empty before the platform object.
TString GetMainWindowClassName();
// The asset folder (module folder + "assets/"); empty before the platform object.
TString GetAssetsFolder();

// Full-screen requests to a host that manages full screen ("-xk="): sent and awaited
// with a time-out; the last state asked is remembered.
void SendHostFullScreen(bool fullScreen);
bool GetHostFullScreen();
void SetHostWindow(win::HWND host);
int MouseModifiers(win::WPARAM keyState);
// A new GUID as 32 lower-case hex digits of its four 32-bit words.
TString MakeUniqueId();
