// The collector: weak tables, finalisers, per-type roots, strings.
#include "ScriptFixture.h"

namespace {

using GcTest = ScriptTest;

// A userdata with a __gc handler that counts runs in the global `finalised`.
int NewFinalisable(lua_State* L)
{
  lua_newuserdata(L, 3);
  lua_newtable(L);
  lua_pushstring(L, "__gc");
  lua_pushcfunction(L, [](lua_State* l) {
    lua_pushstring(l, "finalised");
    lua_pushstring(l, "finalised");
    lua_gettable(l, LUA_GLOBALSINDEX);
    lua_pushnumber(l, lua_tonumber(l, -1) + 1);
    lua_remove(l, -2);
    lua_settable(l, LUA_GLOBALSINDEX);
    return 0;
  });
  lua_settable(L, -3);
  lua_setmetatable(L, -2);
  return 1;
}

TEST_F(GcTest, WeakTablesDropCollectedValuesButKeepStrings)
{
  EXPECT_EQ(Out("local weak = setmetatable({}, {__mode = 'k'}) weak[{}] = 1 weak[L\"wide\"] = 2 weak['s'] = 3 "
                "local keep = {} weak[keep] = 4 collect() "
                "local n = 0 for k in next, weak do n = n + 1 end out(n, weak[L\"wide\"], weak.s, weak[keep])"),
            "3 2 3 4\n");
  EXPECT_EQ(Out("local weak = setmetatable({}, {__mode = 'v'}) weak[1] = {} weak[2] = 'str' weak.x = {} "
                "local keep = {} weak[3] = keep collect() out(weak[1], weak[2], weak.x, weak[3] == keep)"),
            "nil str nil true\n");
}

// Strings held only by a weak table stay with it: a collection, then enough
// new strings to reuse the freed memory, and every key and value still reads.
TEST_F(GcTest, WeakTablesKeepTheirStringsThroughACollection)
{
  EXPECT_EQ(Out("local weak = setmetatable({}, {__mode = 'k'}) "
                "for i = 1, 100 do weak['key' .. i] = i end collect() "
                "local junk = {} for i = 1, 3000 do junk[i] = 'junk' .. i end "
                "local n, sum = 0, 0 for k, v in next, weak do n = n + 1 sum = sum + v end "
                "out(n, sum, weak.key1, weak.key100)"),
            "100 5050 1 100\n");
  EXPECT_EQ(Out("local weak = setmetatable({}, {__mode = 'v'}) "
                "for i = 1, 100 do weak[i] = 'val' .. i weak['k' .. i] = L\"w\" .. i end collect() "
                "local junk = {} for i = 1, 3000 do junk[i] = 'junk' .. i end "
                "out(weak[1], weak[100], weak.k7 == L\"w7\", weak.k100 == L\"w100\")"),
            "val1 val100 true true\n");
}

TEST_F(GcTest, FinaliserRunsOnceAndTheObjectGoesNextCycle)
{
  lua_register(L, "newfinalisable", NewFinalisable);
  EXPECT_EQ(Out("finalised = 0 local u = newfinalisable() u = nil collect() out(finalised) collect() out(finalised)"),
            "1\n1\n");
  // The state runs pending finalisers when it closes.
  ASSERT_EQ(Run("keep = newfinalisable()"), 0);
}

TEST_F(GcTest, PerTypeTablesAndLiveDataSurvive)
{
  EXPECT_EQ(Out("typemeta(3).tag = 'numbers' local t = {} for i = 1, 200 do t[i] = {i} end "
                "for i = 1, 200 do t[i] = nil end collect() collect() out((5).tag)"),
            "numbers\n");
  // Strings built in a loop are collected; the live ones stay intact.
  EXPECT_EQ(Out("local keep, n = {}, 0 for i = 1, 300 do local s = 'str' .. i "
                "if i == 100 or i == 200 then n = n + 1 keep[n] = s end end collect() out(keep[1], keep[2])"),
            "str100 str200\n");
}

TEST_F(GcTest, ClosuresAndCoroutinesStayReachable)
{
  EXPECT_EQ(Out("local function counter() local n = 0 return function() n = n + 1 return n end end "
                "local c = counter() collect() c() collect() out(c())"),
            "2\n");
  EXPECT_EQ(Out("local co = cocreate(function() local t = {v = 'kept'} coyield() return t.v end) "
                "coresume(co) collect() out(coresume(co))"),
            "true kept\n");
}

// Tables and strings reachable only through a closed upvalue, a closure's
// upvalue list, a suspended coroutine's stack or a C function's upvalue
// survive full collections that reuse the freed memory. In the stress build
// every allocation check collects, so each step of these scripts is a test.
TEST_F(GcTest, ValuesHeldByClosuresUpvaluesAndCoroutinesSurvive)
{
  const struct {
    const char* code;
    const char* expected;
  } cases[] = {
    {"local function make() local t = {v = 'held'} return function() return t.v end end "
     "local f = make() collect() local junk = {} for i = 1, 2000 do junk[i] = {i} end collect() out(f())",
     "held\n"},
    {"local function make() local s = 'str' .. 'ing' return function() return s end end "
     "local f = make() collect() for i = 1, 2000 do local x = 'junk' .. i end collect() out(f())",
     "string\n"},
    {"local function outer() local t = {n = 1} local function mid() return function() t.n = t.n + 1 return t.n end end "
     "return mid() end local inc = outer() collect() inc() collect() out(inc())",
     "3\n"},
    {"local fs = {} for i = 1, 3 do local t = {i * 10} fs[i] = function() return t[1] end end collect() "
     "local junk = {} for i = 1, 2000 do junk[i] = {} end collect() out(fs[1](), fs[2](), fs[3]())",
     "10 20 30\n"},
    {"local co = cocreate(function(t) local s = {x = 'in ' .. 'thread'} coyield() return t[1] .. s.x end) "
     "coresume(co, {'kept '}) collect() local junk = {} for i = 1, 2000 do junk[i] = {} end collect() "
     "out(coresume(co))",
     "true kept in thread\n"},
    {"local t = setmetatable({}, {__index = function(_, k) return k .. '!' end}) collect() out(t.key)", "key!\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Out(c.code), c.expected) << c.code;
}

} // namespace
