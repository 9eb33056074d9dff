/*
 * Checks the string, base and table libraries by running short scripts and comparing their results
 * as text. ExpectAll feeds pairs of code and wanted text to Eval, which joins the returned values
 * with `|`, shows wide strings as W(...) and puts "ERR:" before an error message. Backslashes pass
 * through two languages, first the C++ literal and then the script, so four of them here are one
 * in the string the library sees. Cases in one test share a state, so globals set by an earlier
 * case are still there for later ones.
 */
#include <cstdio>

#include "script/LibraryFixture.h"

namespace {

// EXPECT_EQ does not stop at a mismatch, so the remaining cases still run, and the code is printed
// to tell which one failed.
void ExpectAll(LibraryTest& t, std::initializer_list<EvalCase> cases) {
  for (const EvalCase& c : cases) EXPECT_EQ(t.Eval(c.code), c.want) << c.code;
}

using StringLibrary = LibraryTest;
using BaseLibrary = LibraryTest;
using TableLibrary = LibraryTest;

// `%B` takes booleans and nil but no number. `%Q` writes a quoted form with \x escapes and an L
// before wide text, while `%q` writes a zero byte as \000. The `%b` options append raw bytes, low
// byte first: 258 is 0x0102 and gives 2, 1.
TEST_F(StringLibrary, FormatAddsBooleanQuotedAndBinaryOptions) {
  // `%bq` adds nothing to the output. 2.25 is exact in binary and lies midway between 2.2 and 2.3,
  // so `%5.1f` rounds to the even digit, 2.2, and pads it to five columns. -3.9 is truncated to -3
  // for `%d`, and -1 becomes the 32-bit ffffffff for `%x`.
  ExpectAll(
      *this,
      {
          {"return string.format('%B %B', true, nil)", "true false"},
          {"return string.format('%5B|', false)", "false|"},
          {"return string.format('%B', 1)",
           "ERR:t:1: bad argument #2 to `format' (boolean expected, got number)"},
          {"return string.format('%Q', towstring('a\"b'))", "L\"a\\\"b\""},
          {"return string.format('%Q', string.lualex('\\\\x263A', 1))", "\":&\""},
          {"return string.format('%Q', 'a\\nb\\1')", "\"a\\nb\\x01\""},
          {"return string.format('%bw%bd', 258, -1)", Bytes({2, 1, 0xFF, 0xFF, 0xFF, 0xFF})},
          {"return string.format('%bF', 1)", Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
          {"return string.format('[%bq]', 1)", "[]"},
          {"return string.format('%x %X %o', -1, 255, 8)", "ffffffff FF 10"},
          {"return string.format('%d %5.1f %-3s|%q', -3.9, 2.25, 'a', 'x\\0y')", "-3   2.2 a  |\"x\\000y\""},
          {"return string.format('%123d', 1)", "ERR:t:1: invalid format (width or precision too long)"},
          {"return string.format('%1$d', 1)", "ERR:t:1: obsolete option (d$) to `format'"},
          {"return string.format('%y', 1)", "ERR:t:1: invalid option to `format'"},
          {"return string.format('%----------------------d', 1)", "ERR:t:1: invalid format (too long)"},
      });
}

// Every integer argument follows the one conversion rule: truncation toward
// zero, and 0 for NaN or a value outside the integer's range (as the bit
// operators do), never a saturated count.
TEST_F(StringLibrary, IntegerArgumentsOutOfRangeGiveZero) {
  // The limits differ by type. 2147483648 is 2^31, just past an int, so `rep` gets 0 and returns
  // nothing. 4294967301 is 2^32 + 5, which `%x` reduces to its low 32 bits, 5. 9223372036854775808
  // is 2^63, just past 64 bits, and gives 0. 4294967361 is 2^32 + 65: wrapping would make `%c`
  // write "A", but the rule gives a zero character, which leaves a text of length 0.
  ExpectAll(*this, {
                       {"return string.rep('ab', 2.9), string.rep('ab', -2.9)", "abab|"},
                       {"return string.rep('ab', 1/0), string.rep('ab', 2147483648), string.rep('ab', 0/0)", "||"},
                       {"return string.format('%x %X %u %o', 1e30, 9223372036854775808, 1/0, -1/0)", "0 0 0 0"},
                       {"return string.format('%x', 4294967301), 1e30 | 0, 9223372036854775808 | 0", "5|0|0"},
                       {"return string.format('%d %i', 1e30, -1e20), string.len(string.format('%c', 4294967361))",
                        "0 0|0"},
                       {"return string.sub('hello', 2, 1e21), string.byte('A', 1e300)", ""},
                   });
}

// print writes each text as a C string: an embedded zero ends it.
TEST_F(BaseLibrary, PrintStopsAtAnEmbeddedZero) {
  // Capturing has to begin before the script runs, since print writes straight to standard output
  // and returns nothing to Eval.
  testing::internal::CaptureStdout();
  const std::string result = Eval("print('ab\\0cd', towstring('w\\0x'), 'e')");
  const std::string written = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, "");
  EXPECT_EQ(written, "ab\tw\te\n");
}

TEST_F(StringLibrary, WideQuotedFormEscapesUnits) {
  // 0x263A is not an 8-bit unit, so it is written as \x263a.
  lua_pushliteral(L, "w");
  const lua_WChar units[] = {'a', 0x263A, '\t'};
  // The key "w" lies below this value on the stack, and lua_settable pops both.
  lua_pushlwstring(L, units, 3);
  lua_settable(L, LUA_GLOBALSINDEX);
  EXPECT_EQ(Eval("return string.format('%Q', w)"), "L\"a\\x263a\\t\"");
}

TEST_F(StringLibrary, LualexExpandsEscapes) {
  // The second argument picks the output and is required: 0 gives 8-bit text, 1 gives 16-bit units
  // with the low byte first, so \x41 becomes 41 00 and \x263A becomes 3A 26. Digits without an x
  // are decimal, so \65 is "A".
  ExpectAll(*this, {
                       {"return string.lualex('a\\\\tb', 0)", "a\tb"},
                       {"return string.lualex('\\\\x41\\\\x263A', 1)", Bytes({0x41, 0, 0x3A, 0x26})},
                       {"return string.lualex('\\\\65x', 0)", "Ax"},
                       {"return string.lualex('x')",
                        "ERR:t:1: bad argument #2 to `lualex' (number expected, got no value)"},
                   });
}

TEST_F(StringLibrary, MethodsAndWideArguments) {
  // Method calls work on strings through the metatable that strings share. `len` refuses wide text
  // instead of converting it, `byte` past the end returns no value, and 256 does not fit a
  // character. Called through pcall, a library function has no name in the script, so its message
  // says `?'.
  ExpectAll(*this, {
                       {"return ('abc'):upper(), ('x'):rep(3), ('hello'):sub(2, -2)", "ABC|xxx|ell"},
                       {"return string.len(towstring('a'))",
                        "ERR:t:1: bad argument #1 to `len' (string expected, got wstring)"},
                       {"return string.byte('abc', 5)", ""},
                       {"return pcall(string.char, 256)", "false|bad argument #1 to `?' (invalid value)"},
                   });
}

// unpack returns the next read position before the values, so '>H' on two bytes gives 3 first. A
// number after a letter repeats the item for `b` and `B` but is a length for `A`. `@2` pads to a
// multiple of 2 at the closing `@`, and `@4:32` pads to 4 with character 32, so one byte 65
// becomes "A" and three spaces.
TEST_F(StringLibrary, PackAndUnpack) {
  // In 'c h i b3 B2' the sizes 1 + 2 + 4 + 3 + 2 make 12, so the next position is 13. `p`, `P` and
  // `a` put a length of 1, 2 or 4 bytes before the text: with `z` and `A2` that is 3 + 4 + 6 + 3 +
  // 2 = 18, hence 19. A text of 300 under `p` is stored whole, but its length byte holds 300 - 256
  // = 44. When an item runs past the end, unpack stops and returns what it has so far, with the
  // position where that item began.
  ExpectAll(*this,
            {
                {"return string.pack('>H', 258)", Bytes({1, 2})},
                {"return string.unpack(string.pack('>H', 258), '>H')", "3|258"},
                {"return string.pack('wz', towstring('hi'))", Bytes({'h', 0, 'i', 0, 0, 0})},
                {"return string.pack('@4:32 b @', 65)", "A   "},
                {"return string.pack('@2 b @ @2 b @', 1, 2)", Bytes({1, 0, 2, 0})},
                {"return string.unpack('\\1\\2', 'bbb')", "3|1|2"},
                {"return string.pack('x')", "ERR:t:1: bad argument #1 to `pack' (bad code `x')"},
                {"return string.pack('B', 1)", "ERR:t:1: expected a boolean"},
                {"return string.unpack(string.pack('c h i b3 B2', -1, -2, -3, 1, 2, 3, true, false), 'c h i "
                 "b3 B2')",
                 "13|-1|-2|-3|1|2|3|true|false"},
                {"return string.unpack(string.pack('<I >I', 1, 1), '<I >I')", "9|1|1"},
                {"return string.unpack(string.pack('p P a z A', 'ab', 'cd', 'ef', 'gh', 'ij'), 'p P a z A2')",
                 "19|ab|cd|ef|gh|ij"},
                {"return string.unpack(string.pack('f d', 0.5, 0.1), 'f d')", "13|0.5|0.1"},
                {"return string.unpack(string.pack('>wa', towstring('ok')), '>wa')", "9|W(ok)"},
                {"return string.unpack('\\5ab', 'b p')", "2|5"},  // the text runs past the end
                {"return string.unpack('abc', 'A2 A2')", "3|ab"},
                {"return string.unpack('xxab', 'A2', 3)", "5|ab"},
                {"return string.len(string.pack('p', string.rep('x', 300)))", "301"},
                {"return string.byte(string.pack('p', string.rep('x', 300)))", "44"},
            });
}

// find returns the start, the end and then the captures. An empty capture `()` gives a position,
// so '()b()' on "abc" adds 2 and 3. The fourth argument true turns pattern characters off, so '.'
// finds the dot at 2 and not the "a" at 1.
TEST_F(StringLibrary, PatternFunctions) {
  // In a replacement, `%1` stands for the first capture and `%%` for one percent sign, so three
  // matches give three signs. A number is accepted as replacement text, a table is not. The
  // function case receives "ll" and returns 2, which makes "he2o". 400 starred items go beyond the
  // matcher's complexity limit, which must end in an error.
  ExpectAll(
      *this,
      {
          {"return string.find('hello world', 'o w')", "5|7"},
          {"return string.find('a.b', '.', 1, true)", "2|2"},
          {"return string.find('key = val', '(%w+)%s*=%s*(%w+)')", "1|9|key|val"},
          {"return string.find('abc', '()b()')", "2|2|2|3"},
          {"return string.gsub('hello world', '(%w+)', '<%1>')", "<hello> <world>|2"},
          {"return string.gsub('abc', '%w', '%%')", "%%%|3"},
          {"return string.gsub('hello', 'l+', function(s) return string.len(s) end)", "he2o|1"},
          {"return string.gsub('abc', 'b', 1)", "a1c|1"},
          {"return string.gsub('abc', 'x', {})",
           "ERR:t:1: bad argument #3 to `gsub' (string or function expected)"},
          {"local n = 0; for a, b in string.gfind('k=v, x=y', '(%w+)=(%w+)') do n = n + 1 end return n", "2"},
          {"return string.find('a', '(%')", "ERR:t:1: malformed pattern (ends with `%')"},
          {"return string.find('a', '(')", "ERR:t:1: unfinished capture"},
          {"return string.find('aaa', string.rep('a*', 400))", "ERR:t:1: pattern too complex"},
      });
}

// towstring converts numbers but leaves nil as 8-bit text and refuses booleans. Byte 233 is 0xE9
// and widens with its sign to the unit 0xffe9, not 0x00e9.
TEST_F(BaseLibrary, WideStringsAndConversions) {
  // With a base, tonumber works in unsigned 32 bits, so '-1' in base 16 is 4294967295. Spaces
  // around the digits are allowed, but an empty text or a character that is no digit of the base
  // gives nil. The metatable of strings is the `string` table itself, which is what makes methods
  // work. Level 0 tells `error` to add no position, so a wide message passes through unchanged.
  ExpectAll(
      *this,
      {
          {"return type(towstring(5)), type(towstring(nil))", "wstring|string"},
          {"return tostring(towstring('abc'))", "abc"},
          {"local w = towstring('\\233'); return string.format('%Q', w)", "L\"\\xffe9\""},
          {"return towstring(true)", "ERR:t:1: bad argument #1 to `towstring' (value expected)"},
          {"return tonumber(towstring('ff'), 16), tonumber('-1', 16), tonumber(towstring('12'))",
           "255|4294967295|12"},
          {"return tonumber('z', 37)", "ERR:t:1: bad argument #2 to `tonumber' (base out of range)"},
          {"return tonumber('12x', 16), tonumber(' 7 ', 8), tonumber('', 2)", "nil|7|nil"},
          {"return getmetatable(nil), type(getmetatable(1)), getmetatable('') == string", "nil|table|true"},
          {"return type(getmetatable({}))", "table"},
          {"return pcall(error, towstring('x'), 0)", "false|W(x)"},
          {"return select", "nil"},
          {"return _VERSION, type(_G), _G == getfenv(0)", "Lua 5.0.2|table|true"},
      });
  // The position prefix is 8-bit text, so it cannot join a wide message.
  EXPECT_NE(Eval("error(towstring('x'))").find("attempt to concatenate"), std::string::npos);
}

TEST_F(BaseLibrary, PrintUsesTheCurrentTostring) {
  testing::internal::CaptureStdout();
  // print looks up the global `tostring` on each call, so the second print already uses the
  // replacement.
  Eval(
      "print(towstring('a'), 1, nil)\n"
      "tostring = function(v) return '<' .. type(v) .. '>' end\n"
      "print(1, 'x')");
  // Empties the C library's buffer before the captured text is read.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\t1\tnil\n<number>\t<string>\n");
  // A replacement that returns something other than a string must raise an error, not be printed.
  EXPECT_EQ(Eval("tostring = function() return {} end; print(1)"),
            "ERR:t:1: `tostring' must return a string to `print'");
}

TEST_F(BaseLibrary, GlobalsAndProtectedCalls) {
  // The xpcall handler gets the message "e" and its return value replaces it, giving "He". assert
  // returns just its first argument here. A `__metatable` field locks the metatable against
  // setmetatable. The ipairs sum is 1 * 5 + 2 * 6 + 3 * 7 = 38. newproxy(true) makes a new
  // metatable, and newproxy(p) shares that of p.
  ExpectAll(*this,
            {
                {"return pcall(error, 'm', 0)", "false|m"},
                {"return pcall(error)", "false|nil"},
                {"return xpcall(function() error('e', 0) end, function(m) return 'H' .. m end)", "false|He"},
                {"return assert(1, 2)", "1"},
                {"return pcall(assert, false)", "false|assertion failed!"},
                {"return unpack({1, 2, 3})", "1|2|3"},
                {"local t = setmetatable({}, {__metatable = 1}); return pcall(setmetatable, t, {})",
                 "false|cannot change a protected metatable"},
                {"return pcall(setfenv, 1, 1)", "false|bad argument #2 to `?' (table expected, got number)"},
                {"local f = loadstring('return x'); setfenv(f, {x = 4}); return f()", "4"},
                {"return loadstring('x =')", "nil|[string \"x =\"]:1: unexpected symbol near `<eof>'"},
                {"local n = 0; for k, v in pairs({a = 1, b = 2}) do n = n + v end return n", "3"},
                {"local n = 0; for i, v in ipairs({5, 6, 7}) do n = n + i * v end return n", "38"},
                {"local p = newproxy(true); local q = newproxy(p); return getmetatable(p) == getmetatable(q)",
                 "true"},
                {"return pcall(newproxy, {})", "false|bad argument #1 to `?' (boolean or proxy expected)"},
                {"local a, b = gcinfo(); return type(a), type(b)", "number|number"},
            });
}

TEST_F(BaseLibrary, Coroutines) {
  // The first resume passes 1 as `a` and yields 2; the second makes yield return 10, so the
  // function ends with 20 and the coroutine is dead. Resuming it again returns false and a message
  // instead of raising. A wrapped coroutine does raise: `g` yields once, and its second call fails
  // inside pcall. A coroutine body has to be a Lua function, so print is refused.
  ExpectAll(
      *this,
      {
          {"local co = coroutine.create(function(a) local b = coroutine.yield(a + 1); return b * 2 end)\n"
           "local r1, v1 = coroutine.resume(co, 1)\n"
           "local s = coroutine.status(co)\n"
           "local r2, v2 = coroutine.resume(co, 10)\n"
           "return v1, s, v2, coroutine.status(co), coroutine.resume(co)",
           "2|suspended|20|dead|false|cannot resume dead coroutine"},
          {"local g = coroutine.wrap(function() coroutine.yield(1); error('boom') end)\n"
           "g(); return pcall(g)",
           "false|t:1: boom"},
          {"return pcall(coroutine.create, print)", "false|bad argument #1 to `?' (Lua function expected)"},
          {"return pcall(coroutine.resume, 1)", "false|bad argument #1 to `?' (coroutine expected)"},
      });
}

TEST_F(BaseLibrary, RequireUsesLuaPathAndLoaded) {
  // A value already in `_LOADED` is returned without a search for a file. The failure message
  // quotes the path template with its `?` in place. The case that overwrites `_LOADED` comes last
  // because the cases share globals and require needs the table.
  ExpectAll(*this, {
                       {"_LOADED.mod = 'cached'; return require('mod')", "cached"},
                       {"LUA_PATH = 'nowhere/?.lua'; return pcall(require, 'x')",
                        "false|could not load package `x' from path `nowhere/?.lua'"},
                       {"_LOADED = 1; return pcall(require, 'x')", "false|`_LOADED' is not a table"},
                   });
}

// A list has a size of its own: inserting at 3 in an empty table makes the size 3 though slots 1
// and 2 are nil. Inserting at 1 moves the others up, and removing from 1 moves them down and
// clears the last slot.
TEST_F(TableLibrary, ListOperations) {
  // setn updates the field `n` when the table has one, and otherwise still changes what getn
  // returns. remove on an empty list returns no value. concat accepts numbers along with strings
  // but refuses wide strings. foreach and foreachi stop at the first callback result that is not
  // nil and return it, so the search for 5 gives index 2.
  ExpectAll(
      *this,
      {
          {"local t = {'a', 'b'}; table.insert(t, 1, 'x'); return t[1], t[2], t[3], table.getn(t)",
           "x|a|b|3"},
          {"local t = {}; table.insert(t, 3, 'z'); return table.getn(t), t[3]", "3|z"},
          {"return table.remove({})", ""},
          {"local t = {1, 2, 3}; return table.remove(t, 1), t[1], t[2], t[3], table.getn(t)", "1|2|3|nil|2"},
          {"return table.concat({1, 2, 3}, ', ')", "1, 2, 3"},
          {"return table.concat({'a', 'b', 'c'}, '', 2)", "bc"},
          {"return pcall(table.concat, {1, {}})",
           "false|bad argument #1 to `?' (table contains non-strings)"},
          {"return pcall(table.concat, {towstring('w')})",
           "false|bad argument #1 to `?' (table contains non-strings)"},
          {"local t = {n = 5}; table.setn(t, 2); return table.getn(t), t.n", "2|2"},
          {"local t = {1, 2, 3}; table.setn(t, 1); return table.getn(t)", "1"},
          {"return table.foreachi({4, 5, 6}, function(i, v) if v == 5 then return i end end)", "2"},
          {"return table.foreach({a = 1}, function(k, v) return k .. v end)", "a1"},
      });
}

TEST_F(TableLibrary, Sort) {
  // The comparison function answers whether `a` goes before `b`, so `a > b` sorts downward. It
  // must be false for equal elements: one that returns true throughout would carry the scan past
  // the ends of the list, which is reported as an invalid order function. The long expression
  // comes to i * 7919, because the part subtracted is multiplied by 0. Without a function the
  // elements are compared directly, so mixing numbers and strings is an error.
  ExpectAll(*this,
            {
                {"local t = {5, 2, 8, 1, 9, 3}; table.sort(t); return table.concat(t, ' ')", "1 2 3 5 8 9"},
                {"local t = {'b', 'c', 'a'}; table.sort(t, function(a, b) return a > b end); return "
                 "table.concat(t)",
                 "cba"},
                {"local t = {}; for i = 1, 200 do t[i] = (i * 7919) - (i * 7919 / 211 - (i * 7919 / 211 - "
                 "0)) * 0 end\n"
                 "table.sort(t); for i = 2, 200 do if t[i - 1] > t[i] then return 'unsorted' end end return "
                 "'sorted'",
                 "sorted"},
                {"local t = {}; for i = 1, 100 do t[i] = i end\n"
                 "return pcall(table.sort, t, function(a, b) return true end)",
                 "false|invalid order function for sorting"},
                {"return pcall(table.sort, {1, 'x', 2})", "false|attempt to compare string with number"},
            });
}

}  // namespace
