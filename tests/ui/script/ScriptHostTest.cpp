// The script host: running files and functions, the coroutine, calls carried
// into it, the compiled-code asset, table wrappers and bound functions.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "engine/files/TFile.h"
#include "ui/script/LuaWrappers.h"
#include "ui/script/ScriptBinding.h"
#include "ui/script/TScript.h"

namespace {

class ScriptHostTest : public ScriptFixture {
 protected:
  // The assertion returns from Do only; the test that called it carries on after a failure.
  void Do(const char* text) { ASSERT_TRUE(RunScriptText(L(), text, "test")) << Log(); }
  lua_State* L() { return mScript.GetState(); }
  // lua_gettable replaces the pushed name with its value and PopNumber takes that off, so the
  // stack ends as it began and the helper can be used between other stack checks.
  double Number(const char* name) {
    lua_pushstring(L(), name);
    lua_gettable(L(), LUA_GLOBALSINDEX);
    return mScript.PopNumber();
  }
  std::string String(const char* name) {
    lua_pushstring(L(), name);
    lua_gettable(L(), LUA_GLOBALSINDEX);
    return mScript.PopString().CStr();
  }
  // Leaves the value on the stack for the caller, usually as the function beneath the arguments of
  // a RunFunction call.
  void PushGlobal(const char* name) {
    lua_pushstring(L(), name);
    lua_gettable(L(), LUA_GLOBALSINDEX);
  }

  TScript mScript;
};

TEST_F(ScriptHostTest, RunScriptOfMissingNameIsFalseAndSilent) {
  EXPECT_FALSE(mScript.RunScript("scripts/none.lua"));
  EXPECT_FALSE(mScript.RunScript(""));
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptHostTest, RunScriptReportsCompileAndRunErrors) {
  WriteScript("bad.lua", "x = = 1");
  WriteScript("fails.lua", "error('boom')");
  WriteScript("good.lua", "answer = 42");
  // Files written since the last scan have no logical name until the map is rebuilt.
  Rescan();
  EXPECT_FALSE(mScript.RunScript("bad.lua"));
  EXPECT_NE(Log().find("Lua error: "), std::string::npos) << Log();
  EXPECT_FALSE(mScript.RunScript("fails.lua"));
  EXPECT_NE(Log().find("boom"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Failed to run script fails.lua: 1"), std::string::npos) << Log();
  EXPECT_TRUE(mScript.RunScript("good.lua"));
  EXPECT_EQ(Number("answer"), 42);
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptHostTest, BrokenAlertCannotEndTheProgram) {
  WriteScript("bad.lua", "x = = 1");
  Rescan();
  // The first handler cannot be called, and the second raises an error while another is being
  // reported. In both cases RunScript still has to return false.
  for (const char* alert : {"_ALERT = 5", "_ALERT = function(m) error('again') end"}) {
    Do(alert);
    EXPECT_FALSE(mScript.RunScript("bad.lua")) << alert;
    PushGlobal("GetClosure");  // any call still works afterwards
    EXPECT_EQ(lua_gettop(L()), 1);
    lua_settop(L(), 0);
  }
}

TEST_F(ScriptHostTest, CompiledCodeIsSharedWhileHeldAndCompiledAgainAfter) {
  WriteScript("code.lua", "n = (n or 0) + 1");
  Rescan();
  TString error;
  TScriptCodeRef first = TScript::LoadScriptCode("code.lua", gScriptSearchPath, &error);
  ASSERT_TRUE(first);
  // The same object is expected, not an equal one: while first is held, a second load must find
  // the existing code.
  EXPECT_EQ(TScript::LoadScriptCode("code.lua", gScriptSearchPath, nullptr), first);
  EXPECT_TRUE(mScript.RunScript("code.lua"));
  EXPECT_TRUE(mScript.RunScript("code.lua"));
  // Both runs share the script's globals, so n goes from nothing to 1 and then 2.
  EXPECT_EQ(Number("n"), 2);
  // This must be the last reference. If the two runs had kept one, the lookup below would still
  // find the code.
  first.reset();
  EXPECT_FALSE(mAssets.Find("code.lua"));  // only a weak entry was kept

  WriteScript("broken.lua", "if then");
  Rescan();
  EXPECT_FALSE(TScript::LoadScriptCode("broken.lua", gScriptSearchPath, &error));
  EXPECT_NE(std::string(error.CStr()).find("broken.lua"), std::string::npos) << error.CStr();
}

TEST_F(ScriptHostTest, ChunkReturningFunctionBecomesTheCoroutine) {
  WriteScript("main.lua",
              "return function() while true do ticks = (ticks or 0) + 1; coroutine.yield() end end");
  WriteScript("plain.lua", "return 5");
  Rescan();
  // A returned value that is not a function is no failure; it just starts no coroutine.
  EXPECT_TRUE(mScript.RunScript("plain.lua"));
  EXPECT_FALSE(mScript.IsSuspended());
  EXPECT_FALSE(mScript.IsScheduled());

  EXPECT_TRUE(mScript.RunScript("main.lua"));
  EXPECT_TRUE(mScript.IsSuspended());
  EXPECT_TRUE(mScript.IsScheduled());
  // The returned function is started within RunScript and runs up to its first yield, so it has
  // ticked once before any timer pass.
  EXPECT_EQ(Number("ticks"), 1);
  EXPECT_TRUE(mScript.Run());  // the task list's pass: resumes once
  EXPECT_EQ(Number("ticks"), 2);
  EXPECT_TRUE(mScript.IsSuspended());
}

TEST_F(ScriptHostTest, FinishedOrFailedCoroutineStopsTheTimer) {
  WriteScript("once.lua", "return function() coroutine.yield() end");
  WriteScript("dies.lua", "return function() coroutine.yield(); error('late') end");
  Rescan();
  // Both names run in the same script object, so the second pass also shows that a new coroutine
  // can start once the previous one has ended.
  for (const char* name : {"once.lua", "dies.lua"}) {
    ASSERT_TRUE(mScript.RunScript(name));
    ASSERT_TRUE(mScript.IsSuspended());
    // Resumes past the only yield: the first script then returns and the second raises an error.
    // The call answers true either way, so the outcome shows only in the state and the log.
    EXPECT_TRUE(mScript.OnTimer());
    EXPECT_FALSE(mScript.IsSuspended()) << name;
    EXPECT_FALSE(mScript.IsScheduled()) << name;
    EXPECT_TRUE(mScript.OnTimer());  // nothing left to resume: harmless
  }
  EXPECT_NE(Log().find("lua_resume ERROR: "), std::string::npos) << Log();
}

// A call made while the coroutine waits is carried as a closure over its
// first six arguments; with two or more results it runs directly.
TEST_F(ScriptHostTest, CallsWhileSuspendedTakeSixArguments) {
  WriteScript("main.lua", "return function() while true do coroutine.yield() end end");
  Rescan();
  ASSERT_TRUE(mScript.RunScript("main.lua"));
  ASSERT_TRUE(mScript.IsSuspended());
  // Record reports how many arguments reached it, through the arg table that Lua fills for a
  // variadic function. It returns two values, so a caller asking for one or none also tests that
  // the surplus is dropped.
  Do("function Record(...) got = arg.n; last = arg[arg.n]; return 'r' .. arg.n, 'second' end");

  struct Case {
    int nresults;
    double got;
    const char* result;
  };
  // Seven arguments are passed each time. With one result or none the closure carries six, giving
  // a count of 6 and "r6"; with two results the direct call sees all seven and gives "r7".
  for (const Case& c : {Case{1, 6, "r6"}, Case{0, 6, nullptr}, Case{2, 7, "r7"}}) {
    const int before = lua_gettop(L());
    PushGlobal("Record");
    for (int i = 1; i <= 7; ++i) lua_pushnumber(L(), i);
    ASSERT_EQ(mScript.RunFunction(7, c.nresults), 0) << Log();
    EXPECT_EQ(Number("got"), c.got) << c.nresults;
    // RunFunction has to take the function and its arguments off the stack and leave exactly the
    // number of results asked for.
    EXPECT_EQ(lua_gettop(L()), before + c.nresults);
    if (c.result) {
      EXPECT_EQ(std::string(lua_tostring(L(), before + 1)), c.result);
    }
    lua_settop(L(), before);
    // The carried call must not use up the coroutine: it has to be waiting at a yield again for
    // the next case.
    EXPECT_TRUE(mScript.IsSuspended());
  }
}

TEST_F(ScriptHostTest, TableReadsConvertAndFallBack) {
  Do("t = { 'abc', 12, '7', { 0.5, 0.25 }, towstring('wide'), { 'x' } }");
  PushGlobal("t");
  // The wrapper takes the table off the stack, and the reads below leave nothing there, as the
  // last check confirms.
  TLuaTable table(L());
  EXPECT_EQ(lua_gettop(L()), 0);
  EXPECT_STREQ(table.GetString(1, "d").CStr(), "abc");
  EXPECT_STREQ(table.GetString(2, "d").CStr(), "12");
  EXPECT_STREQ(table.GetString(5, "d").CStr(), "");  // a wide string reads as empty
  EXPECT_STREQ(table.GetString(9, "d").CStr(), "d");
  EXPECT_EQ(table.GetNumber(3, -1), 7);
  EXPECT_EQ(table.GetNumber(1, -1), 0);  // not numeric: 0, not the default
  EXPECT_EQ(table.GetNumber(9, -1), -1);
  // Entry 2 is a number, and GetTable answers null for anything but a table.
  EXPECT_EQ(table.GetTable(2), nullptr);
  // The entry has only two components, so red and green come from it while blue and alpha are
  // filled from the fallback.
  const TColor c = table.GetColor(4, TColor(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_FLOAT_EQ(c.g, 0.25f);
  EXPECT_FLOAT_EQ(c.b, 0.3f);
  EXPECT_FLOAT_EQ(c.a, 0.4f);
  EXPECT_FLOAT_EQ(table.GetColor(9, TColor(1, 1, 1, 1)).g, 1.0f);
  TLuaTable* inner = table.GetTable(6);
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(inner->GetString(1, "").CStr(), "x");
  // GetTable hands over a new wrapper that the caller has to delete.
  delete inner;
  EXPECT_EQ(lua_gettop(L()), 0);
}

// Bound functions for the binding tests.
struct Recorder {
  std::vector<std::string> calls;
  TLuaTable* lastTable = nullptr;
  void Take(const TString& s, int i, float f, bool b) {
    calls.push_back(std::string(s.CStr()) + "|" + std::to_string(i) + "|" + std::to_string(f) + "|" +
                    (b ? "true" : "false"));
  }
  TString Join(const TString& a, const TString& b) { return a + "+" + b; }
  void Keep(TLuaTable* t) { lastTable = t; }
  // Runs a script function from inside the bound call, then reads its table.
  TString KeepAndCall(TLuaTable* t) {
    lua_State* L = script->GetState();
    lua_pushliteral(L, "tostring");
    lua_gettable(L, LUA_GLOBALSINDEX);
    script->RunFunction(0, 1);
    lua_pop(L, 1);
    return t->GetString(1, "gone");
  }
  TScript* script = nullptr;
  // A raw function reads the Lua stack itself. The count is taken before the push, so it covers
  // the arguments only, and the return value tells Lua how many results were pushed.
  int Raw(lua_State* L) {
    lua_pushnumber(L, lua_gettop(L));
    return 1;
  }
};

unsigned Twice(int n) {
  return static_cast<unsigned>(n * 2);
}

TEST_F(ScriptHostTest, BoundFunctionsConvertTheirArguments) {
  Recorder r;
  BindMember(L(), "Take", &r, &Recorder::Take);
  BindMember(L(), "Join", &r, &Recorder::Join);
  BindRaw(L(), "Raw", &r, &Recorder::Raw);
  BindFree(L(), "Twice", &Twice);
  Do("Take('s', 2.9, 0.5, 1)  Take(12, -2.9, '1.5', nil)  Take(nil, 'x', nil, false)  Take({}, 1e12, 1e300)");
  // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Values beyond the type are
  // held at its limit: 1e12 becomes the largest int and 1e300 the largest float. Nil, a table and
  // a missing argument read as empty text, 0 or false.
  const std::vector<std::string> expected = {
      "s|2|0.500000|true", "12|-2|1.500000|false", "|0|0.000000|false",
      "|2147483647|340282346638528859811704183484516925440.000000|false"};
  EXPECT_EQ(r.calls, expected);
  Do("joined = Join('a', 3)  raw = Raw(1, 2, 3)  twice = Twice(21.7)");
  EXPECT_EQ(String("joined"), "a+3");
  EXPECT_EQ(Number("raw"), 3);
  // The argument is cut to 21 before the function runs, so the result is 42 and not 43.
  EXPECT_EQ(Number("twice"), 42);
}

TEST_F(ScriptHostTest, TableArgumentsLiveUntilTheNextRun) {
  Recorder r;
  BindMember(L(), "Keep", &r, &Recorder::Keep);
  Do("function CallKeep() Keep({ 'first' }) end");
  PushGlobal("CallKeep");
  ASSERT_EQ(mScript.RunFunction(0, 0), 0);
  ASSERT_NE(r.lastTable, nullptr);
  // The wrapper made for Keep's argument belongs to the script, not to the bound function, which
  // is why r.lastTable can be read without being deleted.
  EXPECT_EQ(mScript.TemporaryCount(), 1u);
  EXPECT_STREQ(r.lastTable->GetString(1, "").CStr(), "first");  // still alive after the call
  PushGlobal("tostring");
  lua_pushnumber(L(), 1);
  // This new run releases the earlier wrapper, so r.lastTable must not be read from here on.
  ASSERT_EQ(mScript.RunFunction(1, 1), 0);
  lua_settop(L(), 0);
  EXPECT_EQ(mScript.TemporaryCount(), 0u);

  // A nested run from inside the bound function leaves its table alive.
  r.script = &mScript;
  BindMember(L(), "KeepAndCall", &r, &Recorder::KeepAndCall);
  // The text can come back only if the wrapper outlives the inner RunFunction call, unlike the
  // separate run above.
  Do("nested = KeepAndCall({ 'still here' })");
  EXPECT_EQ(String("nested"), "still here");

  // A value that is no table is a script error of the running call.
  Do("function Wrong() Keep(5) end");
  PushGlobal("Wrong");
  // The failed conversion reaches the caller as a nonzero status, with its message in the log.
  EXPECT_NE(mScript.RunFunction(0, 0), 0);
  EXPECT_NE(Log().find("table expected"), std::string::npos) << Log();
}

TEST_F(ScriptHostTest, DumpTextAndScriptPointer) {
  // The optional second argument is the indentation to start from. At 12 the dump prints dots in
  // place of the contents, which puts an end to deep nesting.
  Do("flat = _Internal_DumpTable({ a = 1 })  nested = _Internal_DumpTable({ t = { 'v' } }, 0)"
     "  deep = _Internal_DumpTable({}, 12)  DumpTable({ 1 })");
  EXPECT_EQ(String("flat"), "a -> 1\n\n");
  EXPECT_EQ(String("nested"), "t -> {\n  1 -> v\n\n}\n");
  EXPECT_EQ(String("deep"), "            ...\n");
  // With the global gone, FromState has to find its object by some other way than a name that
  // scripts can overwrite.
  Do("_SCRIPT = nil");
  EXPECT_EQ(TScript::FromState(L()), &mScript);
}

}  // namespace

namespace {

// A file that cannot be opened reads as empty, so two failed reads would compare equal; the size
// check in the test below rules that out.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The build's own compiler (script core only) gives vluac's bytes, and
// answers its usage like every tool.
TEST_F(ScriptFixture, BuildCompilerMatchesVluac) {
  const std::string bin = VANTOREL_BINARY_DIR "/bin/";
  // Both compilers run inside the script folder and get the same relative name. A Lua chunk
  // records the name of its source, so different paths could give different bytes.
  const std::string cd = "cd '" VANTOREL_SOURCE_DIR "/data/scripts' && ";
  const std::string a = (mRoot / "a.luac").string(), b = (mRoot / "b.luac").string();
  ASSERT_EQ(std::system((cd + bin + "chunkc -o '" + a + "' screeninit.lua").c_str()), 0);
  ASSERT_EQ(std::system((cd + bin + "vluac -o '" + b + "' screeninit.lua").c_str()), 0);
  const std::string chunk = ReadBytes(a);
  EXPECT_GT(chunk.size(), 1000u);
  EXPECT_EQ(chunk, ReadBytes(b));
  EXPECT_EQ(std::system((bin + "chunkc --help > /dev/null").c_str()), 0);
  // std::system returns a wait status. Zero can be compared directly, but any other exit code has
  // to be extracted first.
  EXPECT_EQ(WEXITSTATUS(std::system((bin + "chunkc 2> /dev/null").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system((bin + "chunkc -o '" + a + "' /nonexistent 2> /dev/null").c_str())), 1);
}

}  // namespace
