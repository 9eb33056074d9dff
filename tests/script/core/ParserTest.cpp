// The compiler: break N and continue N, closures in loop bodies, size hints,
// and the syntax errors of the added constructs.
#include "ScriptFixture.h"

namespace {

using ParserTest = ScriptTest;

// Depending on the test, expected holds the text written by out() or the full error message.
struct Case {
  const char* code;
  const char* expected;
};

TEST_F(ParserTest, BreakAndContinueWithLoopNumbers)
{
  // A loop number counts outwards from the innermost loop, and 1 means the same as no number. Two
  // cases nest a loop that cannot end by its own condition, so reaching the last out() shows that
  // the jump left it.
  const Case cases[] = {
    // continue 2 leaves the inner loop at j = 2 and steps the outer one.
    {"for i=1,3 do for j=1,3 do if j==2 then continue 2 end out(i, j) end end", "1 1\n2 1\n3 1\n"},
    {"for i=1,3 do for j=1,3 do if j==2 then break 2 end out(i, j) end end out('after')", "1 1\nafter\n"},
    {"for i=1,5 do if i == 2 or i == 4 then continue end out(i) end", "1\n3\n5\n"},
    {"local i = 0 while i < 5 do i = i + 1 if i == 3 then continue end out(i) end", "1\n2\n4\n5\n"},
    {"local i = 0 repeat i = i + 1 if i < 3 then continue end out(i) until i >= 4", "3\n4\n"},
    {"local t = {a=1} for k, v in next, t do if v then continue 1 end out('no') end out('ok')", "ok\n"},
    {"local n = 0 while true do while true do n = n + 1 break 2 end end out(n)", "1\n"},
    {"for i=1,2 do local j = 0 repeat j = j + 1 if j == 2 then continue 2 end until false end out('end')",
     "end\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Out(c.code), c.expected) << c.code;
}

TEST_F(ParserTest, ClosuresInLoopBodiesKeepTheirIteration)
{
  // Each iteration's body local is closed before continue jumps back.
  EXPECT_EQ(Out("local fs = {} for i = 1, 3 do local v = i * 10 fs[i] = function() return v end "
                "if i < 3 then continue end end out(fs[1](), fs[2](), fs[3]())"),
            "10 20 30\n");
  // v is a fresh local on each pass; capturing i, declared outside the loop, would give 3 3 3.
  EXPECT_EQ(Out("local fs = {} local i = 0 while i < 3 do i = i + 1 local v = i "
                "fs[i] = function() return v end if true then continue end end out(fs[1](), fs[2](), fs[3]())"),
            "1 2 3\n");
  // break 2 out of a loop whose body captured a local closes it too.
  EXPECT_EQ(Out("local f for i = 1, 2 do for j = 1, 2 do local v = j f = function() return v end break 2 end end "
                "local a, b, c = 7, 8, 9 out(f())"),
            "1\n");
}

TEST_F(ParserTest, LoopJumpErrors)
{
  // The range check comes before the search for a loop: 101 is out of range, not a missing loop. 2
  // is in range, so it fails later, when the number has been read and the current token is `end'.
  // The last case shows that continue must end its block.
  const Case cases[] = {
    {"while true do break 0 end", "test:1: loop block number out of range near `0'"},
    {"while true do break 101 end", "test:1: loop block number out of range near `101'"},
    {"while true do break 1.5 end", "test:1: loop block number must be integer near `1.5'"},
    {"while true do break 2 end", "test:1: no loop to break near `end'"},
    {"continue", "test:1: no loop to continue near `<eof>'"},
    {"while true do continue x = 1 end", "test:1: `end' expected near `x'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.code), LUA_ERRSYNTAX) << c.code;
    EXPECT_EQ(error, c.expected) << c.code;
  }
}

TEST_F(ParserTest, TableConstructorSizeHints)
{
  // The first hint sizes the hash part and the second the array part. They only reserve room, so
  // t[3] stays nil although 4 slots were asked for.
  EXPECT_EQ(Out("local t = {&3 &4; 1, 2} out(t[1], t[2], t[3])"), "1 2 nil\n");
  EXPECT_EQ(Out("local t = {&16} t.a = 1 out(t.a)"), "1\n");
  EXPECT_EQ(Out("local t = {&0 &100} for i = 1, 100 do t[i] = i end out(t[100])"), "100\n");
  EXPECT_EQ(Run("local t = {& x}"), LUA_ERRSYNTAX);
  EXPECT_EQ(error, "test:1: size expected following & (line 1) near `x'");
  EXPECT_EQ(Run("local t = {&2, 1}"), LUA_ERRSYNTAX);
  EXPECT_EQ(Run("local t = {&1 &\n y}"), LUA_ERRSYNTAX);
  EXPECT_EQ(error, "test:2: size expected following & (line 2) near `y'");
}

TEST_F(ParserTest, LanguageCornersAsBefore)
{
  // In the second case the index in t[i] is taken before either assignment, so 20 goes to t[1]
  // although i becomes 2.
  const Case cases[] = {
    {"local a, b = {}, {} a.x, b.y = 1, 2 out(a.x, b.y)", "1 2\n"},
    {"local t = {} local i = 1 i, t[i] = i + 1, 20 out(i, t[1], t[2])", "2 20 nil\n"},
    {"local function f(a, b, ...) return a, b, arg.n end out(f(1))", "1 nil 0\n"},
    {"local s = 'x' local function g() return s end s = 'y' out(g())", "y\n"},
    {"local t = {f = function(self, a) return a end} out(t:f(3), t.f(t, 4))", "3 4\n"},
    {"do local x = 1 end out(x)", "nil\n"},
    {"local a = {} a[1], a[2] = 1 out(a[1], a[2])", "1 nil\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Out(c.code), c.expected) << c.code;
  EXPECT_EQ(Run("x = (1"), LUA_ERRSYNTAX);
  EXPECT_EQ(error, "test:1: `)' expected near `<eof>'");
  EXPECT_EQ(Run("if x then\n\n"), LUA_ERRSYNTAX);
  EXPECT_EQ(error, "test:3: `end' expected (to close `if' at line 1) near `<eof>'");
}

TEST_F(ParserTest, CompilerLimits)
{
  // The names a1 to a201 are one more than the limit.
  std::string many = "local a1";
  for (int i = 2; i <= 201; i++)
    many += ", a" + std::to_string(i);
  EXPECT_EQ(Run(many), LUA_ERRSYNTAX);
  EXPECT_NE(error.find("too many local variables (limit=200)"), std::string::npos) << error;
  std::string deep = "x = ";
  for (int i = 0; i < 300; i++)
    deep += "(";
  EXPECT_EQ(Run(deep), LUA_ERRSYNTAX);
  EXPECT_NE(error.find("too many syntax levels"), std::string::npos) << error;
  // Methods still work when the method name is beyond the RK constant range.
  std::string wide = "local t = {}";
  // 300 field names come first, so `last' is a late constant of the main chunk, both where the
  // method is stored and where t:last() looks it up.
  for (int i = 0; i < 300; i++)
    wide += " t.k" + std::to_string(i) + " = " + std::to_string(i);
  wide += " function t:last() return self.k299 end out(t:last())";
  EXPECT_EQ(Out(wide), "299\n");
}

} // namespace
