// The engine-services object: the one way every subsystem reaches the platform's
// managers, engine time, events, folders and links. Created by EngineMain after
// the platform object, which it then owns; its destructor is the engine's shutdown.
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/TString.h"
#include "engine/core/TTask.h"
#include "engine/platform/TEvent.h"

class TAssetManager;
class TPlatform;
class TSoundManager;
class TStringTable;
class TWindowManager;
struct TCursorSpec;

class TEngine {
 public:
  explicit TEngine(TPlatform* platform);
  ~TEngine();
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  // Null before construction and after shutdown.
  static TEngine* Instance();

  TPlatform* GetPlatform() const { return mPlatform; }
  void SetDisplayMode(int width, int height, int flags);
  void SetWindowTitle(const TString& title);
  void CreateAppWindow();
  bool IsForeground();
  bool SetFullScreen(bool fullScreen);
  bool IsFullScreen();
  int GetEvent(TEvent* event);
  void Sleep(uint32_t ms);
  void OpenUrl(const TString& address);
  TStringTable* GetStringTable();
  bool InitSound();
  TSoundManager* GetSoundManager();
  void PostQuit(int exitCode);
  // True once the program is asked to end (a quit posted, a termination
  // signal, a closed window) until the main loop has taken the request.
  bool IsQuitPending();
  void OnOutOfVideoMemory();
  TWindowManager* GetWindowManager();
  void AddTask(TTask* task);
  TTaskList* GetTaskList();
  void AddEngineTask(TTask* task);
  // One pass of the engine's own task list (after a display restore).
  void RunEngineTasks() { mTasks.Run(0); }
  TString GetClipboardText();
  void ShowCursor(bool show);
  bool IsFlipDone();
  TAssetManager* GetAssetManager();
  int GetMouseMode();
  void SetCursorImage(const TCursorSpec& spec);

 private:
  TTaskList mTasks;
  TPlatform* mPlatform = nullptr;
};

// Engine time in milliseconds (the platform's clock less host waits).
uint32_t GetTimer();
bool StringToClipboard(const TString& text);
