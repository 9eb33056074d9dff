// Tag-method lookup with per-type metatables.
#pragma once

#include "script/core/State.h"

namespace script {

extern const char* const luaT_typenames[];
inline const char* luaT_typename(int tt) { return tt < 0 ? "no value" : luaT_typenames[tt]; }

void luaT_init(lua_State* L);
// Field `event` of metatable mt; caches misses of the first five events.
const Value* luaT_gettm(Table* mt, TMS event, LString* ename);
inline const Value* fasttm(lua_State* L, Table* mt, TMS e)
{
  return (mt->flags & (1u << e)) ? nullptr : luaT_gettm(mt, e, G(L)->tmname[e]);
}
// Event lookup by value: a table's or userdata's metatable field, otherwise
// the per-type table of the value's type itself.
const Value* luaT_gettmbyobj(lua_State* L, const Value* o, TMS event);
// Metatable of a value: its own (table, userdata) or its type's; null for nil.
Table* luaT_getmetatable(lua_State* L, const Value* o);

} // namespace script
