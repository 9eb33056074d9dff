// Tag-method names and lookup, with a metatable for every value type.
#include "script/core/TagMethods.h"

#include "script/core/Strings.h"
#include "script/core/Table.h"

namespace script {

// Interns the event names and then finds the handler a value has for an event. Tables and userdata
// are looked up in their own metatable, while other types answer with their whole typemeta entry.
// luaT_init must run before a lookup by value, since that takes its key from tmname.
const char* const luaT_typenames[] = {"nil", "boolean", "userdata", "number", "string", "table",
                                      "function", "userdata", "thread", "wstring", "proto", "upval"};

void luaT_init(lua_State* L)
{
  // Must follow the order of TMS, as the loop index is also the event number.
  static const char* const names[TM_N] = {"__index", "__newindex", "__gc", "__mode", "__eq",
                                          "__add", "__sub", "__mul", "__div", "__pow",
                                          "__unm", "__lt", "__le", "__concat", "__call"};
  for (int i = 0; i < TM_N; i++) {
    G(L)->tmname[i] = luaS_new(L, names[i]);
    luaS_fix(G(L)->tmname[i]);
  }
}

const Value* luaT_gettm(Table* mt, TMS event, LString* ename)
{
  const Value* tm = luaH_getstr(mt, ename);
  if (ttisnil(tm)) {
    // The bit lets fasttm skip the next lookup, so a later write to mt must clear flags.
    if (event <= TM_EQ)
      mt->flags |= static_cast<std::uint8_t>(1u << event);
    return nullptr;
  }
  return tm;
}

const Value* luaT_gettmbyobj(lua_State* L, const Value* o, TMS event)
{
  switch (o->tt) {
  case LUA_TTABLE:
    return luaH_getstr(hvalue(o)->metatable, G(L)->tmname[event]);
  case LUA_TUSERDATA:
    return luaH_getstr(uvalue(o)->metatable, G(L)->tmname[event]);
  default:
    return &G(L)->typemeta[o->tt];
  }
}

Table* luaT_getmetatable(lua_State* L, const Value* o)
{
  switch (o->tt) {
  case LUA_TTABLE:
    return hvalue(o)->metatable;
  case LUA_TUSERDATA:
    return uvalue(o)->metatable;
  default: {
    const Value* m = &G(L)->typemeta[o->tt];
    return ttistable(m) ? hvalue(m) : nullptr;
  }
  }
}

} // namespace script
