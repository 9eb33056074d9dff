// Calls, errors with positions and names, error handlers, coroutines.
#include "ScriptFixture.h"

namespace {

using CallTest = ScriptTest;

struct Case {
  const char* code;
  const char* expected;
};

TEST_F(CallTest, ErrorMessagesNameVariables)
{
  const Case cases[] = {
    {"local t = nil local x = t.a", "test:1: attempt to index local `t' (a nil value)"},
    {"x = undefinedglobal.field", "test:1: attempt to index global `undefinedglobal' (a nil value)"},
    {"local t = {} t.sub.x = 1", "test:1: attempt to index field `sub' (a nil value)"},
    {"local t = {} t:method()", "test:1: attempt to call method `method' (a nil value)"},
    {"nofunction()", "test:1: attempt to call global `nofunction' (a nil value)"},
    {"local a = {} local b = a + 1", "test:1: attempt to perform arithmetic on local `a' (a table value)"},
    {"local s = 'x' .. {}", "test:1: attempt to concatenate a table value"},
    {"local b = {} < {}", "test:1: attempt to compare two table values"},
    {"local b = 1 < 'x'", "test:1: attempt to compare number with string"},
    {"local b = {} < 1", "test:1: attempt to compare table with number"},
    {"\n\nlocal x = 1 + nil", "test:3: attempt to perform arithmetic on a nil value"},
    {"for i = 1, 'x' do end", "test:1: `for' limit must be a number"},
    {"for i = 1, 2, {} do end", "test:1: attempt to perform arithmetic on a table value"},
    {"local t = {} t[nil] = 1", "test:1: table index is nil"},
    {"local t = {} t[0/0] = 1", "test:1: table index is NaN"},
    {"local x = ('5') & 3", "test:1: attempt to perform arithmetic on a number value"},
    {"local x = ('6') ^ 3", "test:1: `__pow' (`^' operator) is not a function"},
    {"local x = L\"x\" .. 'y'", "test:1: attempt to concatenate a wstring value"},
    {"local x = 'y' .. L\"x\"", "test:1: attempt to concatenate a wstring value"},
    {"local x = L\"x\" < L\"y\"", "test:1: attempt to call a table value"},
    {"error('plain')", "plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.code), LUA_ERRRUN) << c.code;
    EXPECT_EQ(error, c.expected) << c.code;
  }
}

TEST_F(CallTest, ProtectedCallsAndErrorHandlers)
{
  EXPECT_EQ(Out("out(pcall(function(a) return a * 2 end, 21))"), "true 42\n");
  EXPECT_EQ(Out("out(pcall(error, 'boom'))"), "false boom\n");
  // An error value need not be text: the table reaches the caller as it is.
  EXPECT_EQ(Out("out(pcall(error, {}))"), "false table\n");
  // The machine keeps working after an error inside nested calls.
  EXPECT_EQ(Out("local function deep(n) if n == 0 then error('bottom') end return deep(n - 1) + 1 end "
                "out(pcall(deep, 50)) out(pcall(deep, 0))"),
            "false bottom\nfalse bottom\n");

  // An error handler replaces the message; one that fails gives status 5.
  lua_pushcfunction(L, [](lua_State* l) {
    // What the handler returns takes the place of the original message, so 'x' is lost.
    lua_pushstring(l, "handled");
    return 1;
  });
  ASSERT_EQ(Run("function f() error('x') end"), 0);
  lua_pushstring(L, "f");
  lua_gettable(L, LUA_GLOBALSINDEX);
  // The last argument is the stack index of the handler. It was pushed first, so it sits at 1,
  // below the function, and Run must leave it there.
  EXPECT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRRUN);
  EXPECT_STREQ(lua_tostring(L, -1), "handled");
  lua_settop(L, 0);
  // This handler raises an error itself. The result is then a status of its own and a fixed text,
  // not the message from f.
  lua_pushcfunction(L, [](lua_State* l) { return lua_error(l); });
  lua_pushstring(L, "f");
  lua_gettable(L, LUA_GLOBALSINDEX);
  EXPECT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRERR);
  EXPECT_STREQ(lua_tostring(L, -1), "error in error handling");
  lua_settop(L, 0);
}

TEST_F(CallTest, StackOverflowIsAnError)
{
  // The addition still has to be done after each inner call returns, so no call is a tail call and
  // each level keeps its frame.
  EXPECT_EQ(Run("local function r(n) return 1 + r(n + 1) end r(1)"), LUA_ERRRUN);
  EXPECT_NE(error.find("stack overflow"), std::string::npos) << error;
  // Tail calls do not grow the stack.
  EXPECT_EQ(Out("local function t(n) if n == 0 then return 'ok' end return t(n - 1) end out(t(100000))"), "ok\n");
  // Afterwards the state still runs code.
  EXPECT_EQ(Out("out(1)"), "1\n");
  // Deep nesting of C calls through metamethods is bounded too.
  EXPECT_EQ(Run("local t = setmetatable({}, {}) getmetatable(t).__index = function(s, k) return s[k] end "
                "local x = t.a"),
            LUA_ERRRUN);
  // Here __index reads the same missing key again and so calls itself without end. This has its
  // own limit, hence the different message.
  EXPECT_NE(error.find("C stack overflow"), std::string::npos) << error;
}

TEST_F(CallTest, CallMetamethod)
{
  // The called table itself arrives as the first argument, so 2 and 3 land in a and b.
  EXPECT_EQ(Out("local t = setmetatable({}, {__call = function(self, a, b) return a + b end}) out(t(2, 3))"),
            "5\n");
}

// The values passed between the two sides are traced as well. In the last case x starts at 1, two
// calls of f from outside make it 2 and 3, and the resumed body makes it 4: the function and the
// suspended coroutine share one variable.
TEST_F(CallTest, Coroutines)
{
  // The first resume passes 1 and 2 and gets their sum 3 from the yield. The second makes that
  // yield return 10 and gets 20. The third supplies 3 and 4, and the body returns 7 and ends, so
  // the fourth finds it dead. Output from inside the body comes before the line of the resume that
  // ran it.
  EXPECT_EQ(Out("local co = cocreate(function(a, b) out('start', a, b) local c = coyield(a + b) "
                "out('got', c) local d, e = coyield(c * 2) return d + e end) "
                "out(coresume(co, 1, 2)) out(coresume(co, 10)) out(coresume(co, 3, 4)) out(coresume(co))"),
            "start 1 2\ntrue 3\ngot 10\ntrue 20\ntrue 7\nfalse cannot resume dead coroutine\n");
  // Yields from nested Lua calls inside the coroutine.
  EXPECT_EQ(Out("local function gen(n) for i = 1, n do coyield(i) end end "
                "local co = cocreate(function() gen(3) return 'end' end) "
                "for i = 1, 4 do out(coresume(co)) end"),
            "true 1\ntrue 2\ntrue 3\ntrue end\n");
  // Errors kill the coroutine and come back from resume.
  EXPECT_EQ(Out("local co = cocreate(function() error('inside') end) out(coresume(co)) out(coresume(co))"),
            "false inside\nfalse cannot resume dead coroutine\n");
  // Yielding from a metamethod crosses a C-call boundary.
  EXPECT_EQ(Out("local co = cocreate(function() local t = setmetatable({}, {__index = function() coyield(1) end}) "
                "return t.x end) local ok, msg = coresume(co) out(ok, msg)"),
            "false attempt to yield across metamethod/C-call boundary\n");
  // A thread inside a call that did not yield cannot be resumed.
  lua_register(L, "resumeself", [](lua_State* l) {
    // Resumes the very thread that is running this function. The refusal pushes a message and
    // returns a status, so with the number pushed next there are two results.
    int status = lua_resume(l, 0);
    lua_pushnumber(l, status);
    return 2;
  });
  EXPECT_EQ(Out("out(resumeself())"), "cannot resume non-suspended coroutine 1\n");
  // Upvalues of a suspended coroutine stay valid.
  EXPECT_EQ(Out("local co = cocreate(function() local x = 1 local f = function() x = x + 1 return x end "
                "coyield(f) return f() end) local ok, f = coresume(co) out(f(), f()) out(coresume(co))"),
            "2 3\ntrue 4\n");
}

} // namespace
