// The embedding interface: indices, pushes, conversions, boxed pointers,
// the registry view, type metatables and loading.
#include "ScriptFixture.h"

namespace {

using ApiTest = ScriptTest;

TEST_F(ApiTest, StackIndicesAndPushesBeyondTheMinimum)
{
  lua_pushcfunction(L, [](lua_State* l) {
    // Pushes far more than a C function is promised without asking for room first.
    for (int i = 0; i < 100; i++)
      lua_pushnumber(l, i);
    // The function got no arguments, so the top is 100. Only this last value is returned; the
    // others are dropped.
    lua_pushnumber(l, lua_gettop(l));
    return 1;
  });
  lua_call(L, 0, 1);
  EXPECT_EQ(lua_tonumber(L, -1), 100);
  lua_settop(L, 0);
  lua_pushnumber(L, 1);
  lua_pushstring(L, "two");
  lua_pushnumber(L, 3);
  // Moves the 3 to the bottom, which leaves 3, 1, "two".
  lua_insert(L, 1);
  EXPECT_EQ(lua_tonumber(L, 1), 3);
  lua_remove(L, 1);
  // Two values are left, so index 5 holds nothing. The reads below give harmless defaults instead
  // of raising an error.
  EXPECT_EQ(lua_type(L, 5), LUA_TNONE);
  EXPECT_STREQ(lua_typename(L, lua_type(L, 5)), "no value");
  EXPECT_EQ(lua_toboolean(L, 5), 0);
  EXPECT_EQ(lua_tostring(L, 5), nullptr);
  // A request that is too large is answered with 0, not with an error, so callers have to check
  // it.
  EXPECT_EQ(lua_checkstack(L, 3000), 0);
  EXPECT_EQ(lua_checkstack(L, 100), 1);
  lua_settop(L, 0);
}

TEST_F(ApiTest, Conversions)
{
  const lua_WChar w[] = {'4', '2', 0};
  lua_pushwstring(L, w);
  EXPECT_EQ(lua_tostring(L, -1), nullptr);
  EXPECT_EQ(lua_strlen(L, -1), 2u);
  // A wide string gives no bytes, yet its digits still convert to a number.
  EXPECT_EQ(lua_tonumber(L, -1), 42);
  EXPECT_TRUE(lua_isnumber(L, -1));
  lua_pushnumber(L, 7);
  const lua_WChar* seven = lua_towstring(L, -1);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven[0], '7');
  // The conversion changed the value on the stack itself: the number is now a wide string. Below,
  // lua_tostring turns 0.5 into a byte string in the same way.
  EXPECT_EQ(lua_type(L, -1), LUA_TWSTRING);
  lua_pushnumber(L, 0.5);
  EXPECT_STREQ(lua_tostring(L, -1), "0.5");
  EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
  // A null pointer pushes nil, so the stack still grows by one.
  lua_pushwstring(L, nullptr);
  EXPECT_EQ(lua_type(L, -1), LUA_TNIL);
  lua_settop(L, 0);
}

TEST_F(ApiTest, UserdataAndBoxedPointers)
{
  void* block = lua_newuserdata(L, 3);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(lua_touserdata(L, -1), block);
  int object = 0;
  lua_pushboxedpointer(L, &object);
  EXPECT_EQ(lua_touserdata(L, -1), &object);
  EXPECT_EQ(lua_topointer(L, -1), &object);
  EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA);
  // A new userdata has the userdata per-type table as its metatable.
  ASSERT_EQ(lua_getmetatable(L, -1), 1);
  lua_gettypemetatable(L, LUA_TUSERDATA);
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_settop(L, 0);
}

TEST_F(ApiTest, RegistryIntegerView)
{
  lua_pushnil(L);
  lua_pushvalue(L, lua_registryintindex(1));
  EXPECT_EQ(lua_type(L, -1), LUA_TNIL);
  lua_pushstring(L, "one");
  lua_rawseti(L, LUA_REGISTRYINDEX, 1);
  EXPECT_STREQ(lua_tostring(L, lua_registryintindex(1)), "one");
  lua_settop(L, 0);
}

TEST_F(ApiTest, Metatables)
{
  lua_newtable(L);
  EXPECT_EQ(lua_getmetatable(L, -1), 1);
  lua_gettypemetatable(L, LUA_TTABLE);
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_settop(L, 0);
  lua_pushnil(L);
  EXPECT_EQ(lua_getmetatable(L, 1), 0);
  lua_pushnumber(L, 1);
  EXPECT_EQ(lua_getmetatable(L, 2), 1); // the number slot
  lua_newtable(L);
  // The call reports 0, where a value with a metatable of its own would be changed.
  EXPECT_EQ(lua_setmetatable(L, 2), 0); // numbers have no metatable of their own
  lua_settop(L, 0);
  // The nil slot stays empty.
  lua_newtable(L);
  lua_settypemetatable(L, LUA_TNIL);
  lua_gettypemetatable(L, LUA_TNIL);
  EXPECT_EQ(lua_type(L, -1), LUA_TNIL);
  lua_settop(L, 0);
}

TEST_F(ApiTest, ConcatAndNext)
{
  lua_pushstring(L, "a");
  lua_pushnumber(L, 1);
  lua_pushstring(L, "b");
  lua_concat(L, 3);
  EXPECT_STREQ(lua_tostring(L, -1), "a1b");
  // Joining no values pushes an empty string and leaves the earlier result alone.
  lua_concat(L, 0);
  EXPECT_EQ(lua_strlen(L, -1), 0u);
  lua_settop(L, 0);
  lua_newtable(L);
  lua_pushstring(L, "k");
  lua_pushnumber(L, 5);
  lua_settable(L, 1);
  // A nil key starts the walk.
  lua_pushnil(L);
  ASSERT_EQ(lua_next(L, 1), 1);
  EXPECT_STREQ(lua_tostring(L, -2), "k");
  EXPECT_EQ(lua_tonumber(L, -1), 5);
  // Only the value is popped; the key stays for the next lua_next to go on from. At the end that
  // call removes the key and pushes nothing.
  lua_pop(L, 1);
  EXPECT_EQ(lua_next(L, 1), 0);
  lua_settop(L, 0);
}

TEST_F(ApiTest, LoadStatusAndStackInfo)
{
  EXPECT_EQ(Run("x = "), LUA_ERRSYNTAX);
  EXPECT_EQ(Run("\x1b garbage"), LUA_ERRRUN); // first byte 27: always a compiled chunk
  // Position prefixes and function names seen from C.
  lua_register(L, "where", [](lua_State* l) {
    lua_Debug ar;
    if (!lua_getstack(l, 1, &ar))
      return 0;
    lua_getinfo(l, "Sln", &ar);
    lua_pushfstring(l, "%s:%d %s", ar.short_src, ar.currentline, ar.what);
    lua_Debug self;
    lua_getstack(l, 0, &self);
    lua_getinfo(l, "n", &self);
    lua_pushstring(l, self.name ? self.name : "?");
    return 2;
  });
  EXPECT_EQ(Out("\nout(where())"), "test:2 main where\n");
  // The call is in tail position, yet f still shows up as the caller at level 1, with its kind
  // "Lua".
  EXPECT_EQ(Out("local function f() return where() end\nout(f())"), "test:1 Lua where\n");
}

} // namespace
