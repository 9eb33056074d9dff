// A scope that puts a script stack back to the height it had on entry.
//
// Only valid while the state's current call frame stays the same: code that
// resumes the coroutine (which changes the frame) must not hold one across
// the resume.
#pragma once

#include "script/lua.h"

class TStackGuard {
 public:
  explicit TStackGuard(lua_State* state) : mState(state), mTop(lua_gettop(state)) {}
  ~TStackGuard() { lua_settop(mState, mTop); }
  TStackGuard(const TStackGuard&) = delete;
  TStackGuard& operator=(const TStackGuard&) = delete;

  int Height() const { return mTop; }

 private:
  lua_State* mState;
  int mTop;
};
