// Tables: key identity, the array part, traversal, per-type metatables and
// the metamethod fallbacks.
#include "ScriptFixture.h"

#include "script/core/State.h"
#include "script/core/Table.h"

namespace {

using TableTest = ScriptTest;

struct Case {
  const char* code;
  const char* expected;
};

script::Table* TopTable(lua_State* L) { return script::hvalue(L->top - 1); }

TEST_F(TableTest, KeysAndParts)
{
  const Case cases[] = {
    {"local t = {} t[L\"a\"] = 1 t['a'] = 2 out(t[L\"a\"], t.a)", "1 2\n"},
    {"local t = {} t[1.0] = 'x' out(t[1])", "x\n"},
    {"local t = {} t[0.5] = 'h' t[-0] = 'z' out(t[0.5], t[0])", "h z\n"},
    {"local t = {} t[true] = 1 t[false] = 2 out(t[true], t[false])", "1 2\n"},
    {"local t = {} for i = 1, 1000 do t[i] = i end for i = 1, 1000, 2 do t[i] = nil end "
     "local n = 0 local k = next(t) while k do n = n + 1 k = next(t, k) end out(n, t[1000])",
     "500 1000\n"},
    {"local t = {} for i = 1, 50 do t['k' .. i] = i end local s = 0 for k, v in next, t do s = s + v end out(s)",
     "1275\n"},
    {"local t = {a = 1, b = 2} for k in next, t do t[k] = nil end out(next(t))", "nil\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Out(c.code), c.expected) << c.code;
  EXPECT_EQ(Run("next({}, 'missing')"), LUA_ERRRUN);
  EXPECT_EQ(error, "invalid key for `next'");
}

TEST_F(TableTest, ArrayPartAndSizeHints)
{
  ASSERT_EQ(Run("t = {} t[1], t[2], t[3], t[4] = 1, 2, 3, 4 h = {&4} a = {&0 &100}"), 0);
  lua_pushstring(L, "t");
  lua_gettable(L, LUA_GLOBALSINDEX);
  EXPECT_EQ(TopTable(L)->sizearray, 4);
  lua_pushstring(L, "h");
  lua_gettable(L, LUA_GLOBALSINDEX);
  EXPECT_EQ(TopTable(L)->sizearray, 0);
  EXPECT_EQ(script::sizenode(TopTable(L)), 8);
  lua_pushstring(L, "a");
  lua_gettable(L, LUA_GLOBALSINDEX);
  EXPECT_EQ(TopTable(L)->sizearray, 112);
  lua_settop(L, 0);
}

// Hints past 2^24 slots or nodes raise, however large (rounding the largest
// int up must not wrap to a small table); the largest allowed hints reserve
// only what a constructor can list, and the table grows past that.
TEST_F(TableTest, HugeSizeHints)
{
  for (const char* code : {"local t = {&0 &2147483647}", "local t = {&0 &1e300}", "local t = {&0 &16777217}",
                           "local t = {&16777216}", "local t = {&1e300 &1e300}"})
    EXPECT_EQ(Error(code), "test:1: table overflow") << code;
  ASSERT_EQ(Run("big = {&8388608 &16777216}"), 0);
  lua_pushstring(L, "big");
  lua_gettable(L, LUA_GLOBALSINDEX);
  EXPECT_EQ(TopTable(L)->sizearray, script::kMaxHintedArray);
  EXPECT_EQ(script::sizenode(TopTable(L)), 1 << script::kMaxHintedBits);
  lua_settop(L, 0);
  EXPECT_EQ(Out("for i = 1, 300000 do big[i] = i end out(big[1], big[300000])"), "1 300000\n");
}

// When a rehash shrinks the array part, every entry beyond the new size
// moves into the node part: none is skipped or lost.
TEST_F(TableTest, ShrinkingTheArrayPartKeepsEveryEntry)
{
  // Each table fills 1..16, clears some of them, then adds string keys so that
  // the hash part grows and the array part is sized again. In the second one
  // the first slot past the new array part (key 5) still holds a value, so it
  // must move to the hash part like the others.
  struct ShrinkCase {
    const char* clear;
    int arrayBelow;
    const char* look;
    const char* expected;
  };
  const ShrinkCase cases[] = {
    {"for i = 1, 12 do t[i] = nil end", 13, "t[13], t[14], t[15], t[16], t[12]", "8 590 130 140 150 160 nil\n"},
    {"t[4] = nil for i = 6, 15 do t[i] = nil end", 5, "t[1], t[5], t[16], t[4]", "9 280 10 50 160 nil\n"},
  };
  for (const ShrinkCase& c : cases) {
    ASSERT_EQ(Run(std::string("t = {} for i = 1, 16 do t[i] = i * 10 end ") + c.clear +
                  " for i = 1, 4 do t['k' .. i] = i end"),
              0)
        << c.clear;
    lua_pushstring(L, "t");
    lua_gettable(L, LUA_GLOBALSINDEX);
    EXPECT_LT(TopTable(L)->sizearray, c.arrayBelow) << c.clear;  // the array part did shrink
    lua_settop(L, 0);
    EXPECT_EQ(Out(std::string("local n, s = 0, 0 for k, v in next, t do n = n + 1 s = s + v end out(n, s, ") +
                  c.look + ")"),
              c.expected)
        << c.clear;
  }
}

TEST_F(TableTest, MetamethodFallbacks)
{
  const Case cases[] = {
    {"local mt = {__add = function(a, b) return 'added' end} local t = setmetatable({}, mt) out(t + 1)",
     "added\n"},
    {"local base = {x = 1} local t = setmetatable({}, {__index = base}) out(t.x, t.y)", "1 nil\n"},
    {"local t = setmetatable({}, {__index = function(t, k) return k .. '!' end}) out(t.hi)", "hi!\n"},
    {"local log = {} local t = setmetatable({}, {__newindex = log}) t.a = 5 out(rawget(t, 'a'), log.a)",
     "nil 5\n"},
    {"local mt = {__eq = function() return true end} local a, b = setmetatable({}, mt), setmetatable({}, mt) "
     "out(a == b, a ~= b)",
     "true false\n"},
    {"local mt = {__lt = function(a, b) return true end} local a, b = setmetatable({}, mt), setmetatable({}, mt) "
     "out(a < b, a <= b)",
     "true false\n"},
    {"local mt = {__concat = function(a, b) return 'cat' end} local t = setmetatable({}, mt) out(t .. 'x', t .. 1)",
     "cat cat\n"},
    {"local mt = {__unm = function(a) return 'neg' end} out(-setmetatable({}, mt))", "neg\n"},
    {"local t = setmetatable({}, {__index = function(t, k) return k * 2 end}) out(t[21])", "42\n"},
    // ^ on two numbers is xor; on convertible strings it goes to a global __pow.
    {"function __pow(a, b) return a + b end out('6' ^ 3)", "9\n"},
    {"out(1 .. L\"x\", L\"x\" .. 2)", "w\"1x\" w\"x2\"\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Out(c.code), c.expected) << c.code;
  // A handler on the second operand only is not consulted when the first is
  // a number: the number's per-type table answers (with no function).
  EXPECT_EQ(Run("local t = setmetatable({}, {__add = function() return 1 end}) local x = 1 + t"), LUA_ERRRUN);
  EXPECT_EQ(error, "test:1: attempt to perform arithmetic on local `t' (a table value)");
  // Likewise a string first operand answers for `..` through its per-type table.
  EXPECT_EQ(Run("local t = setmetatable({}, {__concat = function() return '' end}) local x = 'x' .. t"), LUA_ERRRUN);
  EXPECT_EQ(error, "test:1: attempt to concatenate local `t' (a table value)");
  EXPECT_EQ(Run("local a, b = {}, {} setmetatable(a, {__index = b}) setmetatable(b, {__index = a}) local x = a.x"),
            LUA_ERRRUN);
  EXPECT_EQ(error, "test:1: loop in gettable");
}

TEST_F(TableTest, PerTypeMetatables)
{
  // A new table's metatable is the table slot; setting nil gives the default.
  EXPECT_EQ(Out("local t = {} out(getmetatable(t) == typemeta(5), getmetatable(setmetatable(t, nil)) == typemeta(5))"),
            "true false\n");
  // A field assigned to any string lands in the string slot and is seen by all strings.
  EXPECT_EQ(Out("local s = 'abc' s.x = 5 out(('other').x, typemeta(4).x)"), "5 5\n");
  // Numbers index their slot: a missing key is nil, not an error.
  EXPECT_EQ(Out("local n = 5 out(n.x)"), "nil\n");
  // A method on the string slot works with the method-call syntax.
  EXPECT_EQ(Out("typemeta(4).twice = function(s) return s .. s end out(('ab'):twice())"), "abab\n");
  // __index in the table slot reaches every table with the initial metatable...
  EXPECT_EQ(Out("local u = setmetatable({shared = 1}, nil) typemeta(5).__index = u typemeta(5).plain = 2 "
                "local t = {} out(t.shared, t.plain)"),
            "1 nil\n");
  // ...while nil has no slot and still cannot be indexed.
  EXPECT_EQ(Run("local x = nil local y = x.z"), LUA_ERRRUN);
}

} // namespace
