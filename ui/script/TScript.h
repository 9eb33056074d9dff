// The script host: one script state, the files and functions it runs, and
// the one coroutine of that state that the engine resumes from its task list.
//
// The coroutine runs on the state itself (no separate thread object): while
// it waits in a yield the state's current frame is the yielded C function,
// and calls the engine makes meanwhile are either carried into the coroutine
// (DeliverCall) or run above the waiting frame. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/asset/TAsset.h"
#include "engine/core/TAnimTask.h"
#include "engine/core/TString.h"
#include "script/lua.h"

class TLuaObjectWrapper;

// A compiled script chunk kept as a shared asset: compiled once, reused while
// anything holds it (the asset manager keeps only a weak entry).
class TScriptCode : public TAsset {
 public:
  TScriptCode(const char* bytes, int size);

  static TClassId ClassId() { return reinterpret_cast<TClassId>(&TScriptCode::ClassId); }
  const char* GetClassName() const override { return "TScriptCode"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }

  // The chunk's bytes (zero bytes included; use GetSize, not Length).
  const TString& GetBytes() const { return mBytes; }
  int GetSize() const { return mSize; }

 private:
  TString mBytes;
  int mSize;
};

using TScriptCodeRef = std::shared_ptr<TScriptCode>;

class TScript : public TAnimTask {
 public:
  // Takes ownership of `state`; null opens a new one. The task starts
  // unscheduled.
  explicit TScript(lua_State* state = nullptr);
  ~TScript() override;
  TScript(const TScript&) = delete;
  TScript& operator=(const TScript&) = delete;

  // Resumes a waiting coroutine with no values; stops the timer once the
  // coroutine has failed or finished. Always keeps the task.
  bool OnTimer() override;
  // Receives a call RunFunction cannot make on the suspended state, the
  // closure on top of the stack. This class pops it and answers false (the
  // caller then calls the closure itself).
  virtual bool DeliverCall();

  lua_State* GetState() const { return mState; }

  // True while the coroutine waits in a yield.
  bool IsSuspended() const;
  // Calls the function below its `nargs` arguments; 0 or the call's error code.
  // A function returned as the only result while nothing is suspended starts
  // as the coroutine.
  int RunFunction(int nargs, int nresults);
  // Resumes the coroutine with the top `nargs` values; 0 or the error code.
  int Resume(int nargs);
  // Loads and runs a script by logical name. False, silently, when the name
  // does not resolve; compile and run errors are reported.
  bool RunScript(const TString& name);

  // The compiled code of a script file: the live asset, or a new compile.
  // `error` (may be null) receives the compiler's message on failure.
  static TScriptCodeRef LoadScriptCode(const TString& name, const TString& searchPath, TString* error);

  double PopNumber();
  TString PopString();
  void SetGlobalString(const TString& name, const TString& value);

  // Takes ownership of a wrapper that lives until the next RunFunction or
  // Resume (table arguments of bound functions).
  void AddTemporary(TLuaObjectWrapper* wrapper);
  size_t TemporaryCount() const { return mTemporaries.size(); }

  // The TScript that owns `state` (the `_SCRIPT` global), or null.
  static TScript* FromState(lua_State* state);

 protected:
  // Puts `_ALERT` at stack position 1; returns that position.
  int PushErrorHandler();
  void DeleteTemporaries();

 private:
  void RegisterBaseFunctions();
  // Carries a call into the waiting coroutine; see RunFunction.
  int RunSuspended(int nargs, int nresults);
  void StartCoroutine();

  lua_State* mState;
  std::vector<TLuaObjectWrapper*> mTemporaries;
};

// The text of one value as the engine reads script strings: 8-bit strings
// and numbers; anything else (wide strings included) is empty.
TString ScriptToString(lua_State* state, int index);
// Runs a statement in a protected call; errors go to `_ALERT`. True on success.
bool RunScriptText(lua_State* state, const char* text, const char* chunkName);

// The engine-wide search path handed to the compiler state.
extern TString gScriptSearchPath;
