// The execution loop and value operations: arithmetic, bit operators, `^`,
// concatenation, comparisons, indexing through per-type metatables.
#include "ScriptFixture.h"

#include "script/core/Vm.h"

namespace {

// `expected` is the whole output of `out`: the values joined by single spaces, then a newline for
// the call.
struct Case {
  const char* code;
  const char* expected;
};

using VmTest = ScriptTest;

TEST_F(VmTest, RunsBasicPrograms)
{
  // Some results rest on less visible rules. The loop from 10 by -3 visits 10, 7, 4 and 1, which
  // add up to 22. Extra arguments arrive in the table `arg`, with their count in `arg.n`. A call
  // that is not last in a list gives one value, so `f(), f()` prints 1 and then 1 2 3. `count`
  // calls itself in tail position, so 10000 levels do not pile up frames. Zero counts as true, so
  // `not 0` is false.
  const Case cases[] = {
    {"out(1 + 2, 7 - 10, 6 * 7, 1 / 4)", "3 -3 42 0.25\n"},
    {"local a, b = 3, 4 out(a * a + b * b)", "25\n"},
    {"local s = 0 for i = 1, 10 do s = s + i end out(s)", "55\n"},
    {"local s = 0 for i = 10, 1, -3 do s = s + i end out(s)", "22\n"},
    {"local t = {10, 20, 30; x = 5} out(t[1], t[3], t.x, t[4])", "10 30 5 nil\n"},
    {"local function f(n) if n < 2 then return n end return f(n-1) + f(n-2) end out(f(20))", "6765\n"},
    {"local i = 0 while i < 5 do i = i + 1 end out(i)", "5\n"},
    {"local i = 0 repeat i = i + 2 until i >= 7 out(i)", "8\n"},
    {"out(1 and 2, nil and 1, false or 'x', nil or false, not nil, not 0)", "2 nil x false true false\n"},
    {"local a = 1 local b = a == 1 and 'one' or 'other' out(b)", "one\n"},
    {"out('a' .. 'b' .. 1 .. 2.5)", "ab12.5\n"},
    {"local s = '2' out(-s, -'1.5', -(-4))", "-2 -1.5 4\n"},
    {"local function f(...) return arg.n, arg[1], arg[3] end out(f(7, 8, 9))", "3 7 9\n"},
    {"local function f() return 1, 2, 3 end local t = {f()} out(t[1], t[2], t[3])", "1 2 3\n"},
    {"local function f() return 1, 2, 3 end out(f(), f())", "1 1 2 3\n"},
    {"local function count(n) if n == 0 then return 'done' end return count(n - 1) end out(count(10000))",
     "done\n"},
    {"local t = {} t.a = {} t.a.b = 5 out(t.a.b)", "5\n"},
    {"local o = {v = 4} function o:get(x) return self.v + x end out(o:get(1))", "5\n"},
    {"local t = {} for i = 1, 100 do t[i] = i * i end local s = 0 for k, v in next, t do s = s + v end out(s)",
     "338350\n"},
    {"local a, b, c = (function() return 1, 2 end)() out(a, b, c)", "1 2 nil\n"},
    {"x = 5 x = x + 1 out(x)", "6\n"},
    {"local t = {n = 0} t.n = t.n + 1 t['n'] = t['n'] * 10 out(t.n)", "10\n"},
    {"out(2 < 3, 3 <= 3, 'a' < 'b', 'b' <= 'a', 1 == 1.0, 'x' ~= 'x')", "true true true false true false\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Out(c.code), c.expected) << c.code;
}

TEST_F(VmTest, BitOperatorsUse32BitUnsignedResults)
{
  // Operands are truncated toward zero and reduced to their low 32 bits, and the result is read as
  // unsigned. -8 becomes 4294967288, which shifted right by one is 2147483644; -2.9 becomes -2,
  // whose low byte is 254; 4294967297 keeps 1. NaN and 1e300 give 0. `^` is exclusive or, not a
  // power: 6 ^ 3 is 5.
  const Case cases[] = {
    {"out(5 & 3)", "1\n"},
    {"out(-1 & 0xFF)", "255\n"},
    {"out(1 << 31)", "2147483648\n"},
    {"out(1 << 32)", "1\n"},
    {"out(1 << 33)", "2\n"},
    {"out(-8 >> 1)", "2147483644\n"},
    {"out(0xFFFFFFFF | 0)", "4294967295\n"},
    {"out(2.9 & 3)", "2\n"},
    {"out(-2.9 & 0xFF)", "254\n"},
    {"out(6 ^ 3)", "5\n"},
    {"out(6 & 3, 6 | 3, 1 << 4, 256 >> 4, 6 ^ 3)", "2 7 16 16 5\n"},
    {"out((0/0) | 0, 1e300 | 0, -1e300 | 0)", "0 0 0\n"},
    {"out(4294967296 | 0, 4294967297 | 0)", "0 1\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Out(c.code), c.expected) << c.code;
}

// Several cases give another number under the grouping C uses: `1 << 2 + 1` would be 1 << 3 = 8
// instead of 5, and `2 * 3 & 5` would be 6 & 5 = 4 instead of 2.
TEST_F(VmTest, OperatorPriorities)
{
  // The bit operators bind tighter than arithmetic, as tight as unary minus;
  // `^` binds tighter still and is right associative.
  const Case cases[] = {
    {"out(1 + 6 & 3)", "3\n"},    // 1 + (6 & 3)
    {"out(2 * 3 & 5)", "2\n"},    // 2 * (3 & 5)
    {"out(1 << 2 + 1)", "5\n"},   // (1 << 2) + 1
    {"out(-1 & 3)", "3\n"},       // (-1) & 3
    {"out(6 & 3 | 8)", "10\n"},   // (6 & 3) | 8
    {"out(7 & 6 ^ 3)", "5\n"},    // 7 & (6 ^ 3)
    {"out(2 ^ 3 ^ 1)", "0\n"},    // 2 ^ (3 ^ 1)
    {"out(1 .. 2 == '12')", "true\n"},
    {"out(1 < 2 and 2 < 3 or false)", "true\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Out(c.code), c.expected) << c.code;
}

// Arithmetic converts number-like strings and keeps the operand order; the
// shift count is the low 5 bits of the second operand. Values by hand.
TEST_F(VmTest, StringArithmeticAndShiftCounts)
{
  // A shift by 63 uses 63 & 31 = 31, and one by 48 uses 16, so 2 >> 48 is 0. Swapped operands
  // would show up in the first line, where 4 / 10 is 0.4 and not 2.5.
  const Case cases[] = {
    {"out('10' / '4', '10' / 4, 10 / '4', L\"9\" / '3', ' 1e1 ' / 8)", "2.5 2.5 2.5 3 1.25\n"},
    {"out('10' - '4', 10 - ' 4', '2' * '0.5', -L\"2\")", "6 6 1 -2\n"},
    {"out(65536 >> 16, 4294967295 >> 20, 1 << 20, 3 << 17, 1 << 63, 2 >> 48)", "1 4095 1048576 393216 2147483648 0\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Out(c.code), c.expected) << c.code;
}

// The harnesses' count hook: an endless loop ends, even one that catches
// the error and loops again; without a budget the same code finishes.
TEST_F(VmTest, InstructionBudgetEndsEndlessLoops)
{
  script::luaV_setbudget(L, 10000);
  EXPECT_EQ(Error("while true do end"), "test:1: instruction budget exhausted");
  // The budget is used up by the run before, so it is set again ahead of the next one.
  script::luaV_setbudget(L, 10000);
  // The inner pcall catches the first budget error, yet the outer loop must still end: the error
  // has to be raised again outside the pcall for Run to return a nonzero status.
  EXPECT_NE(Run("while true do pcall(function() while true do end end) end"), 0);
  script::luaV_setbudget(L, 10000);
  // An endless tail call does not grow the stack, so the budget, not a stack overflow, is what
  // stops it.
  EXPECT_EQ(Error("local function f() return f() end f()"), "test:1: instruction budget exhausted");
  // A budget of 0 means no limit. The 20000 rounds below need more than the 10000 instructions
  // allowed before, so they finish only if the limit is really lifted.
  script::luaV_setbudget(L, 0);
  EXPECT_EQ(Out("local n = 0 for i = 1, 20000 do n = n + 1 end out(n)"), "20000\n");
}

} // namespace
