// The window-layout script runtime: the one script state of the interface.
//
// It keeps the registered window types and the constructor functions that
// layout scripts call, the creation stack of the windows being built, the
// script's side of message delivery (the coroutine waiting in
// HandleGetMessage, or the queues `gMessageQueue` and `gCommandQueue`), the
// one movie window, and binds the engine functions layout scripts use. It
// runs the interface library ("gScreenInit") when constructed.
//
// The window manager owns it (SetWindowScript), hands it the messages no
// window took and keeps its creation stack on the top modal window; it joins
// the engine's task list when attached, so a coroutine waiting with a
// time-out is resumed. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "engine/core/TString.h"
#include "ui/script/TScript.h"

class TLuaFunction;
class TLuaTable;
class TMessage;
class TMovieWindow;
class TWindow;
class TWindowManager;

// Makes a new window of one class; its address is the class's identity.
using TWindowFactory = TWindow* (*)();

class TWindowScript : public TScript {
 public:
  // Where the coroutine stands in message waiting.
  enum RunState { kDeliveryFailed = 0, kReady = 1, kWaitingForMessage = 3 };

  // Takes ownership of `state`; null opens a new one.
  explicit TWindowScript(lua_State* state = nullptr);
  ~TWindowScript() override;

  // Called by TWindowManager::SetWindowScript once the manager holds it.
  virtual void OnAttachManager(TWindowManager* manager);
  TWindowManager* GetManager() const { return mManager; }

  bool OnTimer() override;
  // Hands a call's closure to the coroutine waiting for a message.
  bool DeliverCall() override;

  // A message (owned from here on; may be null) and a command (not owned;
  // may be null) for the scripts: resumes the coroutine waiting in
  // HandleGetMessage with them, or queues them when none waits. False when
  // the coroutine waits by other means: the command then runs at once and
  // the message is dropped.
  virtual bool DeliverMessage(TMessage* message, TLuaFunction* command);

  // The creation stack: its top is the parent of the next window a script
  // creates; the bottom entry is the current modal window.
  virtual void ResetCreation(TWindow* window);
  virtual void PushCreation(TWindow* window);
  TWindow* GetCreationTop() const { return mCreation.empty() ? nullptr : mCreation.back(); }
  size_t GetCreationDepth() const { return mCreation.size(); }

  // Registers a type and defines the global constructor function of that
  // name. Only identifiers are accepted (the name becomes script text).
  virtual bool RegisterWindowType(const TString& name, TWindowFactory factory);
  // Adds a new window under the creation top, initialises it from the table
  // on top of the script stack and pushes it. False when nothing was added.
  bool AddWindow(TWindow* window);

  // The label-translation switch that text windows read; returns the
  // previous value.
  uint8_t SetScriptFlag(uint8_t value) {
    const uint8_t previous = mScriptFlag;
    mScriptFlag = value;
    return previous;
  }
  uint8_t GetScriptFlag() const { return mScriptFlag; }
  int GetRunState() const { return mRunState; }

  // Told the type and text of every message the scripts receive (by the
  // waiting coroutine or into the queue); for tools and tests.
  using TDeliveryListener = std::function<void(int type, const TString& name)>;
  void SetDeliveryListener(TDeliveryListener listener) { mListener = std::move(listener); }

  // Stops and deletes the movie window, when there is one.
  void StopMovie();

  // ---- Functions bound into the state (see WindowScriptFunctions.cpp) ----
  void PostCreate(TLuaTable* table, const TString& typeName);
  TString GetLabel(const TString& name);
  void SetLabel(const TString& name, const TString& text);
  void SetBitmap(const TString& name, const TString& file, float scale);
  void SetPosition(const TString& name, int x, int y);
  int SetCommand(lua_State* L);
  void SetWindowName(const TString& name);
  void FillRect(TLuaTable* rect, TLuaTable* colour);
  void DoSelectLayer(int layer);
  bool EnableWindow(const TString& name, bool show);
  bool GetButtonToggleState(const TString& name);
  void SetButtonToggleState(const TString& name, bool on);
  void PopWindow();
  void RealSetFocus(const TString& name);
  void UpdateWindow();
  TString PushModal(const TString& name);
  void ClearModalChildren();
  int GetWindowDepth();
  void DoPopModal(const TString& name);
  int HandleGetMessage(lua_State* L);
  int GenericCreate(lua_State* L);
  TMessage* CreateCloseMessage();
  int PostMessage(lua_State* L);
  int PostMessageToParent(lua_State* L);
  bool StartMovie(const TString& file, bool translate, bool allowInput);
  bool IsMoviePlaying();
  bool ImageLoaded(const TString& name);
  void DestroyWindow(const TString& name);
  void DoFitToChildren();

 private:
  void BindFunctions();
  void RunLibrary();
  // The window named `name` in the top modal window's tree, or null.
  TWindow* FindInTopModal(const TString& name) const;
  // Pushes a message for the scripts (a posted object as itself).
  void PushForScript(TMessage* message);
  void Post(lua_State* L, bool toParent);
  // Runs `text` with `value` (on top of the stack, popped) in global `name`.
  void QueueValue(const char* name, const char* text);

  TWindowManager* mManager = nullptr;
  std::vector<TWindow*> mCreation;  // null entries: windows that were not made
  std::map<TString, TWindowFactory> mTypes;
  std::set<TString> mReportedTypes;
  int mRunState = kReady;
  uint8_t mScriptFlag = 0;
  TMovieWindow* mMovie = nullptr;
  TDeliveryListener mListener;
};

// A button's script action: delivers a type-8 message "LuaAction:" plus the
// button's name together with its command (owned) through the window manager.
class TLuaAction {
 public:
  explicit TLuaAction(TLuaFunction* command) : mCommand(command) {}
  virtual ~TLuaAction();
  TLuaAction(const TLuaAction&) = delete;
  TLuaAction& operator=(const TLuaAction&) = delete;

  void Execute(TWindow* button);
  TLuaFunction* GetCommand() const { return mCommand; }

 private:
  TLuaFunction* mCommand;
};
