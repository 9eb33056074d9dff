// How engine functions become script functions.
//
// Each bound function is a C closure of a typed thunk with one upvalue, its
// binding record: a userdata holding the object and the member function (or
// just the function for free functions). The thunk reads the arguments by
// position with the conversions below, calls, and pushes the result:
//   TString     lua_tostring of a string or number; anything else is empty
//   int         the number truncated toward zero (saturating)
//   float       the number narrowed to single precision
//   bool        lua_toboolean
//   TLuaTable*  a temporary wrapper (TLuaTable::TableArgument); a value that
//               is no table is a script error
// Results: TString as a string, int/unsigned/double as a number, bool as a
// boolean, TMessage* as a message object. Raw bindings take the state and
// manage the stack themselves.
#pragma once

#include <cfloat>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/TString.h"
#include "script/aux/NumberCast.h"
#include "script/lua.h"
#include "ui/script/LuaWrappers.h"
#include "ui/script/TScript.h"

class TMessage;
// Pushes a message object that takes ownership of `message` (nil for null).
void PushMessage(lua_State* state, TMessage* message);

namespace binding {

template <class T>
struct Arg;
template <>
struct Arg<TString> {
  static TString Get(lua_State* L, int i) { return ScriptToString(L, i); }
};
template <>
struct Arg<int> {
  static int Get(lua_State* L, int i) { return SaturatingCast<int>(lua_tonumber(L, i)); }
};
template <>
struct Arg<float> {
  static float Get(lua_State* L, int i) {
    const double n = lua_tonumber(L, i);
    if (n > FLT_MAX) return FLT_MAX;
    if (n < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(n);
  }
};
template <>
struct Arg<bool> {
  static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
};
template <>
struct Arg<TLuaTable*> {
  static TLuaTable* Get(lua_State* L, int i) { return TLuaTable::TableArgument(L, i); }
};

inline int PushResult(lua_State* L, const TString& v) {
  lua_pushstring(L, v.CStr());
  return 1;
}
inline int PushResult(lua_State* L, int v) {
  lua_pushnumber(L, v);
  return 1;
}
inline int PushResult(lua_State* L, unsigned v) {
  lua_pushnumber(L, v);
  return 1;
}
inline int PushResult(lua_State* L, double v) {
  lua_pushnumber(L, v);
  return 1;
}
inline int PushResult(lua_State* L, bool v) {
  lua_pushboolean(L, v);
  return 1;
}
inline int PushResult(lua_State* L, TMessage* v) {
  PushMessage(L, v);
  return 1;
}

// Reads the arguments left to right (braced initialisation fixes the order),
// calls, pushes the result.
template <class R, class... Args, class Call, size_t... I>
int Invoke(lua_State* L, Call&& call, std::index_sequence<I...>) {
  TLuaObjectWrapper::TCallScope scope;
  std::tuple<std::decay_t<Args>...> args{Arg<std::decay_t<Args>>::Get(L, static_cast<int>(I) + 1)...};
  if constexpr (std::is_void_v<R>) {
    std::apply(call, std::move(args));
    return 0;
  } else {
    return PushResult(L, std::apply(call, std::move(args)));
  }
}

template <class Obj, class R, class... Args>
struct MemberRecord {
  Obj* object;
  R (Obj::*method)(Args...);
};

template <class Obj, class R, class... Args>
int MemberThunk(lua_State* L) {
  auto* record = static_cast<MemberRecord<Obj, R, Args...>*>(lua_touserdata(L, lua_upvalueindex(1)));
  auto call = [record](auto&&... a) -> R {
    return (record->object->*record->method)(std::forward<decltype(a)>(a)...);
  };
  return Invoke<R, Args...>(L, call, std::index_sequence_for<Args...>{});
}

template <class R, class... Args>
struct FreeRecord {
  R (*function)(Args...);
};

template <class R, class... Args>
int FreeThunk(lua_State* L) {
  auto* record = static_cast<FreeRecord<R, Args...>*>(lua_touserdata(L, lua_upvalueindex(1)));
  auto call = [record](auto&&... a) -> R { return record->function(std::forward<decltype(a)>(a)...); };
  return Invoke<R, Args...>(L, call, std::index_sequence_for<Args...>{});
}

template <class Obj>
struct RawRecord {
  Obj* object;
  int (Obj::*method)(lua_State*);
};

template <class Obj>
int RawThunk(lua_State* L) {
  auto* record = static_cast<RawRecord<Obj>*>(lua_touserdata(L, lua_upvalueindex(1)));
  TLuaObjectWrapper::TCallScope scope;
  return (record->object->*record->method)(L);
}

// Name, record, closure, global: the four steps of every binding.
template <class Record>
void Bind(lua_State* L, const char* name, const Record& record, lua_CFunction thunk) {
  static_assert(std::is_trivially_copyable_v<Record>);
  lua_pushstring(L, name);
  new (lua_newuserdata(L, sizeof(Record))) Record(record);
  lua_pushcclosure(L, thunk, 1);
  lua_settable(L, LUA_GLOBALSINDEX);
}

}  // namespace binding

// Binds `object->method` as the global script function `name`.
template <class Obj, class R, class... Args>
void BindMember(lua_State* L, const char* name, Obj* object, R (Obj::*method)(Args...)) {
  binding::Bind(L, name, binding::MemberRecord<Obj, R, Args...>{object, method},
                &binding::MemberThunk<Obj, R, Args...>);
}

// Binds a free function as the global script function `name`.
template <class R, class... Args>
void BindFree(lua_State* L, const char* name, R (*function)(Args...)) {
  binding::Bind(L, name, binding::FreeRecord<R, Args...>{function}, &binding::FreeThunk<R, Args...>);
}

// Binds a member function that reads the stack itself and returns its result count.
template <class Obj>
void BindRaw(lua_State* L, const char* name, Obj* object, int (Obj::*method)(lua_State*)) {
  binding::Bind(L, name, binding::RawRecord<Obj>{object, method}, &binding::RawThunk<Obj>);
}
