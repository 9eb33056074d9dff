// Engine-side holders of script values.
//
// A wrapper keeps one script value alive in the registry under a key made
// from the wrapper's own address, so a wrapper must not move in memory and
// no reference numbers are allocated. Deleting the wrapper releases the
// value to the collector. A wrapper must be deleted before its state closes.
#pragma once

#include "engine/core/TColor.h"
#include "engine/core/TString.h"
#include "script/lua.h"

class TLuaObjectWrapper {
 public:
  // Takes the value on top of the stack (popped).
  explicit TLuaObjectWrapper(lua_State* state);
  virtual ~TLuaObjectWrapper();
  TLuaObjectWrapper(const TLuaObjectWrapper&) = delete;
  TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;

  // Pushes the wrapped value.
  void Push() const;
  lua_State* GetState() const { return mState; }

  // Number of bound functions running now; their table arguments must outlive
  // any nested call they make (see TScript's temporaries).
  static int ActiveCalls() { return sActiveCalls; }

  // Marks a bound function as running for its scope.
  class TCallScope {
   public:
    TCallScope() { ++sActiveCalls; }
    ~TCallScope() { --sActiveCalls; }
    TCallScope(const TCallScope&) = delete;
    TCallScope& operator=(const TCallScope&) = delete;
  };

 protected:
  lua_State* mState;

 private:
  static inline int sActiveCalls = 0;
};

// A script function held by the engine (button commands and the like).
class TLuaFunction : public TLuaObjectWrapper {
 public:
  explicit TLuaFunction(lua_State* state) : TLuaObjectWrapper(state) {}
  // Calls the function protected with no arguments and one result (left on
  // the stack); errors go to `_ALERT`. 0, or the call's code; a value that is
  // no function is not called (0).
  int Call();
};

// A script table whose numbered fields the engine reads. Every reader leaves
// the stack as it found it (GetTable's result aside, which is a new wrapper).
class TLuaTable : public TLuaObjectWrapper {
 public:
  explicit TLuaTable(lua_State* state) : TLuaObjectWrapper(state) {}

  // Pushes table[key] and answers true when it is not nil; pushes nothing
  // otherwise.
  bool PushField(double key) const;
  TString GetString(double key, const TString& fallback) const;
  double GetNumber(double key, double fallback) const;
  // A new wrapper over a table field (the caller deletes it), or null.
  TLuaTable* GetTable(double key) const;
  // A table field {r, g, b, a}, each component defaulting to `fallback`'s.
  TColor GetColor(double key, const TColor& fallback) const;

  // Wraps the value at `index` for a bound function; the wrapper belongs to
  // the state's TScript and lives until its next RunFunction or Resume.
  // A value that is no table raises a script error.
  static TLuaTable* TableArgument(lua_State* state, int index);
};
