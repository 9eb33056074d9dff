/*
 * Opens a fresh Lua state for each test, registers small C functions as globals, and runs script
 * text in it. Script output travels through one file-wide pointer to the running test's string,
 * set before the test body starts and cleared after the state closes. A run loads the chunk, calls
 * it, keeps any failure message and pops the error value, so one test can run many chunks that
 * share globals.
 */
#include "ScriptFixture.h"

#include <cstdlib>
#include <cstring>

namespace script {
void luaC_setstress(lua_State* L, bool on);
}

namespace {

std::string* gOut = nullptr;

int Out(lua_State* L)
{
  int n = lua_gettop(L);
  for (int i = 1; i <= n; i++) {
    if (i > 1)
      *gOut += ' ';
    *gOut += ValueText(L, i);
  }
  *gOut += '\n';
  return 0;
}

int Error(lua_State* L)
{
  lua_settop(L, 1);
  return lua_error(L);
}

int PCall(lua_State* L)
{
  // The function is at index 1 and the rest are its arguments: pcall(f, 1, 2) has top 3 and passes
  // 2. Results or one error value replace them, and the status goes in below.
  int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
  lua_pushboolean(L, status == 0);
  lua_insert(L, 1);
  return lua_gettop(L);
}

int Type(lua_State* L)
{
  lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
  return 1;
}

int SetMetatable(lua_State* L)
{
  lua_settop(L, 2);
  lua_setmetatable(L, 1);
  return 1;
}

int GetMetatable(lua_State* L)
{
  return lua_getmetatable(L, 1) ? 1 : 0;
}

int Collect(lua_State* L)
{
  // A threshold of 0 is below the bytes in use, so a collection runs at once.
  lua_setgcthreshold(L, 0);
  return 0;
}

int Next(lua_State* L)
{
  lua_settop(L, 2);
  if (lua_next(L, 1))
    return 2;
  // lua_next pushes nothing at the end, so the nil that stops a loop is supplied here.
  lua_pushnil(L);
  return 1;
}

int CoCreate(lua_State* L)
{
  lua_State* co = lua_newthread(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  return 1;
}

int CoResume(lua_State* L)
{
  lua_State* co = lua_tothread(L, 1);
  int narg = lua_gettop(L) - 1;
  lua_xmove(L, co, narg);
  int status = lua_resume(co, narg);
  // A yield without values gives 0 here, and only the status goes back to the caller.
  int nres = lua_gettop(co);
  lua_pushboolean(L, status == 0);
  lua_xmove(co, L, nres);
  return nres + 1;
}

int CoYield(lua_State* L) { return lua_yield(L, lua_gettop(L)); }

int Rawget(lua_State* L)
{
  lua_settop(L, 2);
  lua_rawget(L, 1);
  return 1;
}

int TypeMeta(lua_State* L)
{
  lua_gettypemetatable(L, static_cast<int>(lua_tonumber(L, 1)));
  return 1;
}

} // namespace

std::string ValueText(lua_State* L, int idx)
{
  switch (lua_type(L, idx)) {
  case LUA_TNIL:
    return "nil";
  case LUA_TBOOLEAN:
    return lua_toboolean(L, idx) ? "true" : "false";
  case LUA_TNUMBER:
  case LUA_TSTRING: {
    lua_pushvalue(L, idx); // convert a copy, not the argument
    std::string s(lua_tostring(L, -1), lua_strlen(L, -1));
    lua_pop(L, 1);
    return s;
  }
  case LUA_TWSTRING: {
    const lua_WChar* w = lua_towstring(L, idx);
    std::string s = "w\"";
    for (size_t i = 0; i < lua_strlen(L, idx); i++) {
      if (w[i] < 128) {
        s += static_cast<char>(w[i]);
      } else {
        char buff[16];
        std::snprintf(buff, sizeof buff, "\\x%X", w[i]);
        s += buff;
      }
    }
    return s + "\"";
  }
  default:
    return lua_typename(L, lua_type(L, idx));
  }
}

void ScriptTest::SetUp()
{
  L = lua_open();
  ASSERT_NE(L, nullptr);
  if (std::getenv("VANTOREL_SCRIPT_GC_STRESS"))
    script::luaC_setstress(L, true);
  gOut = &out;
  // Inside this member function plain Out and Error would name the fixture's own methods, hence
  // the leading `::'.
  const struct {
    const char* name;
    lua_CFunction f;
  } functions[] = {{"out", ::Out},           {"error", ::Error},         {"pcall", PCall},
                   {"type", Type},           {"setmetatable", SetMetatable}, {"getmetatable", GetMetatable},
                   {"collect", Collect},     {"next", Next},             {"cocreate", CoCreate},
                   {"coresume", CoResume},   {"coyield", CoYield},       {"rawget", Rawget},
                   {"typemeta", TypeMeta}};
  for (const auto& f : functions)
    lua_register(L, f.name, f.f);
}

void ScriptTest::TearDown()
{
  // L is null if lua_open failed, since TearDown still runs then. Closing comes before clearing
  // gOut because pending finalisers may still call out().
  if (L)
    lua_close(L);
  gOut = nullptr;
}

namespace {
struct Source {
  const char* p;
  size_t n;
};
// The first call hands over the whole text and zeroes n; the next sees 0 and returns null, which
// ends the load.
const char* ReadOnce(lua_State*, void* ud, size_t* size)
{
  auto* s = static_cast<Source*>(ud);
  if (s->n == 0)
    return nullptr;
  *size = s->n;
  s->n = 0;
  return s->p;
}
} // namespace

int ScriptTest::Run(const std::string& code, const char* name)
{
  error.clear();
  Source src{code.data(), code.size()};
  int status = lua_load(L, ReadOnce, &src, name);
  if (status == 0)
    status = lua_pcall(L, 0, 0, 0);
  if (status != 0) {
    if (lua_type(L, -1) == LUA_TSTRING) {
      error = lua_tostring(L, -1);
    } else {
      // Parentheses mark an error value that is not a string: error(5) is kept as (5), error('5')
      // as 5.
      error.assign(1, '(');
      error += ValueText(L, -1);
      error += ')';
    }
    lua_pop(L, 1);
  }
  return status;
}

std::string ScriptTest::Out(const std::string& code)
{
  out.clear();
  int status = Run(code);
  EXPECT_EQ(status, 0) << error << "\nin: " << code;
  return out;
}

std::string ScriptTest::Error(const std::string& code)
{
  int status = Run(code);
  EXPECT_NE(status, 0) << "expected an error in: " << code;
  return error;
}
