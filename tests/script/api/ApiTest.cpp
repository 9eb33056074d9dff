/*
 * Checks the C interface and its auxiliary functions on a state with the standard libraries, then
 * the loading of script files. The early tests call the interface directly and use ProtectedCall
 * where an error may be raised; others run script text through Eval and compare the rendered
 * result. Loading is tested twice: once through the engine's own files with a real package on
 * disk, and once through ScriptLoaders, which installs an opener that reads from gFiles. The
 * opener is set without naming a state, so that fixture has to clear it again afterwards.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "engine/files/LogicalNames.h"
#include "engine/files/Package.h"
#include "engine/files/PackageWriter.h"
#include "engine/files/TFile.h"
#include "script/LibraryFixture.h"
#include "script/aux/ScriptFiles.h"

namespace {

using CApi = LibraryTest;

// Runs a C function under lua_pcall and returns its error message, or "".
std::string ProtectedCall(lua_State* L, lua_CFunction f) {
  lua_pushcfunction(L, f);
  if (lua_pcall(L, 0, 0, 0) == 0) return "";
  // Copied before the pop, because the pointer is only good while the value is on the stack. An
  // error value with no text gives "?".
  std::string msg = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
  lua_pop(L, 1);
  return msg;
}

TEST_F(CApi, RegistryIntegerPseudoIndices) {
  // Reading a registry slot that was never filled gives nil, not an error.
  lua_pushvalue(L, lua_registryintindex(1));
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pushliteral(L, "stored");
  lua_rawseti(L, LUA_REGISTRYINDEX, 1);
  lua_pushvalue(L, lua_registryintindex(1));
  EXPECT_STREQ(lua_tostring(L, -1), "stored");
  // The same slot reached by its plain number, which pins down the numbering behind the macro.
  EXPECT_EQ(lua_type(L, -40001), LUA_TSTRING);
}

TEST_F(CApi, WideStringsReadAsUnitsOnly) {
  const lua_WChar units[] = {'h', 'i', 0x263A};
  lua_pushlwstring(L, units, 3);
  // A wide string is not converted to bytes. lua_isstring below still says yes, so that test alone
  // does not promise a usable lua_tostring.
  EXPECT_EQ(lua_tostring(L, -1), nullptr);
  EXPECT_EQ(lua_strlen(L, -1), 3u);
  EXPECT_EQ(lua_towstring(L, -1)[2], 0x263A);
  // A zero unit follows the last one and is not counted in the length.
  EXPECT_EQ(lua_towstring(L, -1)[3], 0);
  EXPECT_TRUE(lua_isstring(L, -1));
  lua_pushliteral(L, "w");
  // Moves the key below the value, the order lua_settable expects.
  lua_insert(L, -2);
  lua_settable(L, LUA_GLOBALSINDEX);
  // The lambdas capture nothing, as they must to serve as plain C functions, so the wide string
  // reaches this one through the global w.
  EXPECT_EQ(ProtectedCall(L,
                          [](lua_State* S) {
                            lua_pushliteral(S, "w");
                            lua_gettable(S, LUA_GLOBALSINDEX);
                            // Called with no arguments, the function has just the fetched value on
                            // its stack, so that value sits where argument 1 would.
                            luaL_checkstring(S, 1);
                            return 0;
                          }),
            "bad argument #1 to `?' (string expected, got wstring)");
  EXPECT_EQ(ProtectedCall(L,
                          [](lua_State* S) {
                            lua_pushnumber(S, 12);
                            size_t n;
                            const lua_WChar* w = luaL_checklwstring(S, 1, &n);
                            // The number is accepted and turned into its digits as units, so 12
                            // gives two of them.
                            return (n == 2 && w[0] == '1' && w[1] == '2') ? 0 : luaL_error(S, "wrong units");
                          }),
            "");
}

TEST_F(CApi, MetatablesAndBoxedPointers) {
  lua_newtable(L);
  EXPECT_EQ(lua_getmetatable(L, -1), 1);  // the per-type table of tables
  // Removes the metatable and the table. For nil below, nothing was pushed beside the value, so
  // one pop is enough.
  lua_pop(L, 2);
  lua_pushnil(L);
  EXPECT_EQ(lua_getmetatable(L, -1), 0);
  lua_pop(L, 1);

  int engineObject = 0;
  lua_pushboxedpointer(L, &engineObject);
  // The result is the pointer that was pushed, not the address of a block holding it.
  EXPECT_EQ(lua_touserdata(L, -1), &engineObject);
  EXPECT_EQ(lua_topointer(L, -1), &engineObject);
  EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA);
  lua_pop(L, 1);

  // The per-type tables are published in the registry, not as globals.
  lua_pushliteral(L, "_number");
  // The lookup replaces the key with the value found, so the two tables end up side by side for
  // the comparison.
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_gettypemetatable(L, LUA_TNUMBER);
  EXPECT_TRUE(lua_istable(L, -1));
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_pushliteral(L, "_wstring");
  lua_rawget(L, LUA_REGISTRYINDEX);
  EXPECT_TRUE(lua_istable(L, -1));
}

TEST_F(CApi, StackGrowsPastTheGuaranteedSlots) {
  EXPECT_EQ(ProtectedCall(L,
                          [](lua_State* S) {
                            // Pushes 100 values with no lua_checkstack first; the stack has to
                            // grow by itself. The numbers 0 to 9 give the ten digits compared
                            // below.
                            for (int i = 0; i < 100; ++i) lua_pushnumber(S, i);
                            lua_concat(S, 100);
                            return std::strncmp(lua_tostring(S, -1), "0123456789", 10) == 0
                                       ? 0
                                       : luaL_error(S, "bad");
                          }),
            "");
}

TEST_F(CApi, BuffersCollectBytesAndUnits) {
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = 0; i < 3000; ++i) luaL_addstring(&b, "ab");
  lua_pushliteral(L, "tail");
  // Takes its piece from the top of the stack, so the string has to be pushed just before.
  luaL_addvalue(&b);
  luaL_pushresult(&b);
  EXPECT_EQ(lua_strlen(L, -1), 6004u);
  // 3000 times two bytes and the tail make 6004, so offset 5998 starts at the last "ab" and shows
  // that the pieces joined in order.
  EXPECT_EQ(std::string(lua_tostring(L, -1) + 5998), "abtail");
  lua_pop(L, 1);

  luaL_wbuffinit(L, &b);
  const lua_WChar unit = 0x263A;
  for (int i = 0; i < 700; ++i) luaL_addlwstring(&b, &unit, 1);
  luaL_pushresult(&b);
  ASSERT_EQ(lua_type(L, -1), LUA_TWSTRING);
  EXPECT_EQ(lua_strlen(L, -1), 700u);
  EXPECT_EQ(lua_towstring(L, -1)[699], 0x263A);
  lua_pop(L, 1);

  luaL_wbuffinit(L, &b);
  luaL_pushresult(&b);
  // An empty wide buffer still gives a wide string, not a byte string.
  EXPECT_EQ(lua_type(L, -1), LUA_TWSTRING);
  EXPECT_EQ(lua_strlen(L, -1), 0u);
}

TEST_F(CApi, ArgumentErrorsNameMethodsAndSelf) {
  // In a method call the object is the C function's argument 1, but the message does not count it,
  // so 'y' is reported as #1. When the object itself is wrong, the text speaks of a bad self.
  EXPECT_EQ(Eval("return ('x'):rep('y')"), "ERR:t:1: bad argument #1 to `rep' (number expected, got string)");
  EXPECT_EQ(Eval("local t = {f = string.len}; return t:f()"),
            "ERR:t:1: calling `f' on bad self (string expected, got table)");
}

TEST_F(CApi, DoStringReportsToStandardError) {
  // No _ALERT function exists yet, so the message goes to standard error. Once one is defined
  // below, it receives the message instead.
  testing::internal::CaptureStderr();
  EXPECT_EQ(lua_dostring(L, "x = = 1"), LUA_ERRSYNTAX);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unexpected symbol"), std::string::npos);
  EXPECT_EQ(err.back(), '\n');
  EXPECT_EQ(lua_gettop(L), 0);

  Eval("function _ALERT(m) alerted = m end");
  // Level 0 keeps the position out of the message, so the text arrives as plain "boom".
  EXPECT_EQ(lua_dostring(L, "error('boom', 0)"), LUA_ERRRUN);
  EXPECT_EQ(Eval("return alerted"), "boom");
  EXPECT_EQ(lua_dostring(L, "y = 2"), 0);
}

TEST_F(CApi, LoadFileOfAMissingName) {
  EXPECT_EQ(luaL_loadfile(L, "no/such/script.lua"), LUA_ERRFILE);
  EXPECT_EQ(std::string(lua_tostring(L, -1)), "cannot read no/such/script.lua: No such file or directory");
}

// ---------------------------------------------------------------- loaders

// The default opener goes through the engine's logical names: package
// entries may hold compiled chunks, other files (here a memory file) may not.
TEST_F(CApi, LoadersReadThroughTheEngineFiles) {
  // Eval copies strings by their length, so zero bytes inside the compiled chunk survive.
  const std::string compiled = Eval("return string.dump(loadstring('return 6 * 7'))");
  std::string package, error;
  ASSERT_TRUE(BuildPackage({{"scripts/answer.luac", compiled},
                            {"scripts/plain.lua", "return 'plain'"},
                            {"scripts/crlf.lua", "return [[a\r\nb]]"}},
                           &package, &error))
      << error;
  const char* packageFile = "script_loader_test.znp";
  std::ofstream(packageFile, std::ios::binary) << package;
  ASSERT_TRUE(OpenPackage(TString("::") + TString(packageFile)));
  RegisterMemoryFile(TString("loose.luac"), compiled.data(), compiled.size());

  EXPECT_EQ(Eval("return dofile('scripts/answer.luac')"), "42");
  EXPECT_EQ(Eval("return dofile('scripts/plain.lua')"), "plain");
  EXPECT_EQ(Eval("return dofile('scripts/crlf.lua')"), "a\nb");  // sources are read as text
  EXPECT_EQ(Eval("return loadfile('loose.luac')"),
            "nil|cannot load loose.luac: compiled chunks load only from the asset package");
  EXPECT_EQ(luaL_loadfile(L, "loose.luac"), 0);  // the engine trusts its own files
  lua_pop(L, 1);

  // The memory file, the package and the name map are not part of the Lua state, so closing it
  // would leave them for later tests.
  RegisterMemoryFile(TString("loose.luac"), nullptr, 0);
  ClosePackages();
  ClearNameMap();
  std::remove(packageFile);
}

// Files served from memory; names starting with "pkg/" count as package entries.
std::map<std::string, std::string> gFiles;

// Serves one entry of gFiles from its own copy of the bytes, so an open file does not depend on
// the map staying unchanged.
class TMemoryScriptFile : public TScriptFile {
 public:
  TMemoryScriptFile(std::string data, bool fromPackage) : mData(std::move(data)), mFromPackage(fromPackage) {}
  size_t Read(char* buffer, size_t n) override {
    // At the end of the data this gives 0, which tells the reader to stop. With 15 bytes and a
    // buffer of 10, the calls return 10, 5 and 0.
    const size_t k = std::min(n, mData.size() - mPos);
    std::memcpy(buffer, mData.data() + mPos, k);
    mPos += k;
    return k;
  }
  bool Failed() const override { return false; }
  bool FromPackage() const override { return mFromPackage; }

 private:
  std::string mData;
  // Never passes the size of mData, so the unsigned subtraction in Read cannot wrap.
  size_t mPos = 0;
  bool mFromPackage;
};

// An unknown name gives null and a reason; the flag argument is ignored.
std::unique_ptr<TScriptFile> OpenMemoryFile(const char* name, bool, std::string& reason) {
  auto it = gFiles.find(name);
  if (it == gFiles.end()) {
    reason = "not found";
    return nullptr;
  }
  return std::make_unique<TMemoryScriptFile>(it->second, std::strncmp(name, "pkg/", 4) == 0);
}

class ScriptLoaders : public LibraryTest {
 protected:
  void SetUp() override {
    // The base part has to run first, because Eval below needs the open state.
    LibraryTest::SetUp();
    SetScriptFileOpener(OpenMemoryFile);
    const std::string compiled = Eval("return string.dump(loadstring('return 40 + 2'))");
    // Both compiled entries hold the same bytes, so only the name decides whether they load. The
    // last three names do exist here, so their refusal cannot come from a missing file.
    gFiles = {{"src.lua", "return 'source'"}, {"pkg/compiled.luac", compiled},
              {"loose.luac", compiled},       {"mod.lua", "return _REQUIREDNAME .. '!'"},
              {"::x.lua", "return 1"},        {"/abs.lua", "return 1"},
              {"a/../src.lua", "return 1"}};
  }
  void TearDown() override {
    SetScriptFileOpener(nullptr);
    LibraryTest::TearDown();
  }
};

TEST_F(ScriptLoaders, CompiledChunksComeOnlyFromPackages) {
  EXPECT_EQ(Eval("return dofile('src.lua')"), "source");
  EXPECT_EQ(Eval("return dofile('pkg/compiled.luac')"), "42");
  EXPECT_EQ(Eval("return loadfile('loose.luac')"),
            "nil|cannot load loose.luac: compiled chunks load only from the asset package");
  EXPECT_EQ(Eval("return loadstring(string.dump(function() return 1 end))"),
            "nil|loadstring cannot load compiled chunks");
  // The engine's own loader trusts what its file layer gives it.
  EXPECT_EQ(luaL_loadfile(L, "loose.luac"), 0);
}

TEST_F(ScriptLoaders, NamesOutsideTheScriptFilesAreRefused) {
  // The last name is unescaped twice, by C++ and then by the Lua string, and arrives as C:\x.lua.
  for (const char* name : {"::x.lua", "/abs.lua", "a/../src.lua", "C:\\\\x.lua"}) {
    const std::string got = Eval(std::string("return loadfile('") + name + "')");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(got.rfind("nil|cannot read ", 0), 0u) << name << " -> " << got;
  }
  // Two dots inside a longer name are allowed; as a whole part of the path they are refused.
  EXPECT_FALSE(IsRefusedScriptName("scripts/a..b.lua"));
  EXPECT_TRUE(IsRefusedScriptName(".."));
}

TEST_F(ScriptLoaders, RequireSearchesThePathAndIgnoresTheEnvironment) {
  setenv("LUA_PATH", "elsewhere/?.lua", 1);
  // The module sees its name only while it loads, so _REQUIREDNAME is nil again afterwards, while
  // the result stays in _LOADED. With the default path "mod" is tried first, then "mod.lua".
  EXPECT_EQ(Eval("return require('mod'), _LOADED.mod, _REQUIREDNAME"), "mod!|mod!|nil");
  EXPECT_EQ(Eval("return pcall(require, 'none')"), "false|could not load package `none' from path `?;?.lua'");
  // The Lua global of that name does count: "x/compiled" is missing, and "pkg/compiled.luac" is
  // found and counts as a package entry.
  EXPECT_EQ(Eval("LUA_PATH = 'x/?;pkg/?.luac'; return require('compiled')"), "42");
  // The variable belongs to the process, not to the state, so it has to be removed here.
  unsetenv("LUA_PATH");
}

}  // namespace
