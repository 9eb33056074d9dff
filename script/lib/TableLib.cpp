// The table library: list operations over the size that luaL_getn reports.
#include "script/lauxlib.h"
#include "script/lualib.h"

namespace {

int CheckedSize(lua_State* L, int t) {
  luaL_checktype(L, t, LUA_TTABLE);
  return luaL_getn(L, t);
}

int tab_foreachi(lua_State* L) {
  const int n = CheckedSize(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  for (int i = 1; i <= n; i++) {
    lua_pushvalue(L, 2);
    lua_pushnumber(L, i);
    lua_rawgeti(L, 1, i);
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  }
  return 0;
}

int tab_foreach(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -3);
    lua_pushvalue(L, -3);
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 2);  // the result and the value; the key stays for lua_next
  }
  return 0;
}

int tab_getn(lua_State* L) {
  lua_pushnumber(L, CheckedSize(L, 1));
  return 1;
}

int tab_setn(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_setn(L, 1, luaL_checkint(L, 2));
  return 0;
}

int tab_insert(lua_State* L) {
  int n = CheckedSize(L, 1) + 1;  // the size after the insertion
  int pos = n;
  if (lua_gettop(L) != 2) {
    pos = luaL_checkint(L, 2);
    if (pos > n) n = pos;
    lua_settop(L, 3);
  }
  luaL_setn(L, 1, n);
  for (int i = n; i > pos; i--) {  // move t[pos .. n-1] up by one
    lua_rawgeti(L, 1, i - 1);
    lua_rawseti(L, 1, i);
  }
  lua_rawseti(L, 1, pos);
  return 0;
}

int tab_remove(lua_State* L) {
  const int n = CheckedSize(L, 1);
  const int pos = luaL_optint(L, 2, n);
  if (n <= 0) return 0;
  luaL_setn(L, 1, n - 1);
  lua_rawgeti(L, 1, pos);
  for (int i = pos; i < n; i++) {
    lua_rawgeti(L, 1, i + 1);
    lua_rawseti(L, 1, i);
  }
  lua_pushnil(L);
  lua_rawseti(L, 1, n);
  return 1;
}

int tab_concat(lua_State* L) {
  luaL_Buffer b;
  size_t lsep;
  const char* sep = luaL_optlstring(L, 2, "", &lsep);
  luaL_checktype(L, 1, LUA_TTABLE);
  int i = luaL_optint(L, 3, 1);
  const int last = luaL_optint(L, 4, luaL_getn(L, 1));
  luaL_buffinit(L, &b);
  for (; i <= last; i++) {
    lua_rawgeti(L, 1, i);
    // Wide strings pass lua_isstring but have no 8-bit text to join.
    const int t = lua_type(L, -1);
    luaL_argcheck(L, t == LUA_TSTRING || t == LUA_TNUMBER, 1, "table contains non-strings");
    luaL_addvalue(&b);
    if (i != last) luaL_addlstring(&b, sep, lsep);
  }
  luaL_pushresult(&b);
  return 1;
}

// ---------------------------------------------------------------- sort

// Both values to compare are on the stack at a and b.
bool SortLess(lua_State* L, int a, int b) {
  if (lua_isnil(L, 2)) return lua_lessthan(L, a, b) != 0;
  lua_pushvalue(L, 2);
  lua_pushvalue(L, a - 1);  // -1 shifted by the pushed function
  lua_pushvalue(L, b - 2);
  lua_call(L, 2, 1);
  const bool res = lua_toboolean(L, -1);
  lua_pop(L, 1);
  return res;
}

void SetTwo(lua_State* L, int i, int j) {
  lua_rawseti(L, 1, i);
  lua_rawseti(L, 1, j);
}

// Quicksort of t[lo..up] with the median of three as pivot; the smaller part
// recurses and the larger one loops, so the depth stays logarithmic.
void AuxSort(lua_State* L, int lo, int up) {
  while (lo < up) {
    lua_rawgeti(L, 1, lo);
    lua_rawgeti(L, 1, up);
    if (SortLess(L, -1, -2))
      SetTwo(L, lo, up);
    else
      lua_pop(L, 2);
    if (up - lo == 1) break;
    int i = (lo + up) / 2;
    lua_rawgeti(L, 1, i);
    lua_rawgeti(L, 1, lo);
    if (SortLess(L, -2, -1)) {
      SetTwo(L, i, lo);
    } else {
      lua_pop(L, 1);
      lua_rawgeti(L, 1, up);
      if (SortLess(L, -1, -2))
        SetTwo(L, i, up);
      else
        lua_pop(L, 2);
    }
    if (up - lo == 2) break;
    lua_rawgeti(L, 1, i);  // the pivot
    lua_pushvalue(L, -1);
    lua_rawgeti(L, 1, up - 1);
    SetTwo(L, i, up - 1);
    // a[lo] <= P == a[up-1] <= a[up]; partition lo+1 .. up-2
    i = lo;
    int j = up - 1;
    for (;;) {
      while (lua_rawgeti(L, 1, ++i), SortLess(L, -1, -2)) {
        if (i > up) luaL_error(L, "invalid order function for sorting");
        lua_pop(L, 1);
      }
      while (lua_rawgeti(L, 1, --j), SortLess(L, -3, -1)) {
        if (j < lo) luaL_error(L, "invalid order function for sorting");
        lua_pop(L, 1);
      }
      if (j < i) {
        lua_pop(L, 3);
        break;
      }
      SetTwo(L, i, j);
    }
    lua_rawgeti(L, 1, up - 1);
    lua_rawgeti(L, 1, i);
    SetTwo(L, up - 1, i);
    if (i - lo < up - i) {
      j = lo;
      i = i - 1;
      lo = i + 2;
    } else {
      j = i + 1;
      i = up;
      up = j - 2;
    }
    AuxSort(L, j, i);
  }
}

int tab_sort(lua_State* L) {
  const int n = CheckedSize(L, 1);
  luaL_checkstack(L, 40, "");
  if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_settop(L, 2);
  AuxSort(L, 1, n);
  return 0;
}

const luaL_reg kTableFunctions[] = {
    {"concat", tab_concat}, {"foreach", tab_foreach}, {"foreachi", tab_foreachi},
    {"getn", tab_getn},     {"setn", tab_setn},       {"sort", tab_sort},
    {"insert", tab_insert}, {"remove", tab_remove},   {nullptr, nullptr},
};

}  // namespace

int luaopen_table(lua_State* L) {
  luaL_openlib(L, "table", kTableFunctions, 0);
  return 1;
}
