// The embedding interface of the script machine.
//
// The engine, the libraries and the tests drive the machine only through these
// functions: every thread has a stack of values addressed by index (1 is the
// first value of the running function's frame, -1 the top), plus the
// pseudo-indices below. All calls for one state come from one OS thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#define LUA_VERSION "Lua 5.0.2"

// Result-count value meaning "all results".
constexpr int LUA_MULTRET = -1;

// Pseudo-indices.
constexpr int LUA_REGISTRYINDEX = -10000;
constexpr int LUA_GLOBALSINDEX = -10001;
// Upvalue i (from 1) of the running C function.
constexpr int lua_upvalueindex(int i) { return LUA_GLOBALSINDEX - i; }
// Read-only view of registry[i] (i >= 1) by integer key.
constexpr int LUA_REGISTRYINTBASE = -40000;
constexpr int lua_registryintindex(int i) { return LUA_REGISTRYINTBASE - i; }

// Status codes of every load, protected call and resume.
constexpr int LUA_ERRRUN = 1;
constexpr int LUA_ERRFILE = 2;
constexpr int LUA_ERRSYNTAX = 3;
constexpr int LUA_ERRMEM = 4;
constexpr int LUA_ERRERR = 5;

// Type tags.
constexpr int LUA_TNONE = -1;
constexpr int LUA_TNIL = 0;
constexpr int LUA_TBOOLEAN = 1;
constexpr int LUA_TLIGHTUSERDATA = 2;
constexpr int LUA_TNUMBER = 3;
constexpr int LUA_TSTRING = 4;
constexpr int LUA_TTABLE = 5;
constexpr int LUA_TFUNCTION = 6;
constexpr int LUA_TUSERDATA = 7;
constexpr int LUA_TTHREAD = 8;
constexpr int LUA_TWSTRING = 9;
// Internal tags; never seen on a stack.
constexpr int LUA_TPROTO = 10;
constexpr int LUA_TUPVAL = 11;
// Number of per-type metatable slots (tags 0 to 10).
constexpr int LUA_NUMTYPES = 11;

// Free stack slots a C function is guaranteed on entry.
constexpr int LUA_MINSTACK = 20;

// Size of a chunk identifier in messages, terminator included.
constexpr int LUA_IDSIZE = 80;

typedef double lua_Number;
// One UTF-16 code unit of a wide string.
typedef std::uint16_t lua_WChar;

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);
// Returns the next block of a chunk and its size, or null (or size 0) at the end.
typedef const char* (*lua_Chunkreader)(lua_State* L, void* ud, size_t* size);
// Receives one piece of a compiled chunk; the result is ignored.
typedef int (*lua_Chunkwriter)(lua_State* L, const void* p, size_t size, void* ud);
// The single allocation hook: newSize 0 frees; tag is 1 while the scratch
// buffer grows, 0 otherwise.
typedef void* (*lua_Alloc)(void* ud, void* block, size_t oldSize, size_t newSize, int flags, int tag);

// State and threads.
lua_State* lua_open();
void lua_close(lua_State* L);
lua_State* lua_newthread(lua_State* L);

// Stack manipulation.
int lua_gettop(lua_State* L);
void lua_settop(lua_State* L, int idx);
void lua_pushvalue(lua_State* L, int idx);
void lua_remove(lua_State* L, int idx);
void lua_insert(lua_State* L, int idx);
void lua_replace(lua_State* L, int idx);
int lua_checkstack(lua_State* L, int extra);
void lua_xmove(lua_State* from, lua_State* to, int n);

// Reading values.
int lua_isnumber(lua_State* L, int idx);
int lua_isstring(lua_State* L, int idx);
int lua_iscfunction(lua_State* L, int idx);
int lua_isuserdata(lua_State* L, int idx);
int lua_type(lua_State* L, int idx);
const char* lua_typename(lua_State* L, int type);
int lua_equal(lua_State* L, int idx1, int idx2);
int lua_rawequal(lua_State* L, int idx1, int idx2);
int lua_lessthan(lua_State* L, int idx1, int idx2);
lua_Number lua_tonumber(lua_State* L, int idx);
int lua_toboolean(lua_State* L, int idx);
const char* lua_tostring(lua_State* L, int idx);
const lua_WChar* lua_towstring(lua_State* L, int idx);
size_t lua_strlen(lua_State* L, int idx);
lua_CFunction lua_tocfunction(lua_State* L, int idx);
void* lua_touserdata(lua_State* L, int idx);
lua_State* lua_tothread(lua_State* L, int idx);
const void* lua_topointer(lua_State* L, int idx);

// Pushing values. Every push grows the stack when needed.
void lua_pushnil(lua_State* L);
void lua_pushnumber(lua_State* L, lua_Number n);
void lua_pushlstring(lua_State* L, const char* s, size_t len);
void lua_pushstring(lua_State* L, const char* s);
void lua_pushlwstring(lua_State* L, const lua_WChar* s, size_t len);
void lua_pushwstring(lua_State* L, const lua_WChar* s);
// Formats "%s %c %d %f %%" only; returns the text of the pushed string.
const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list args);
const char* lua_pushfstring(lua_State* L, const char* fmt, ...);
void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n);
void lua_pushboolean(lua_State* L, int b);
void lua_pushlightuserdata(lua_State* L, void* p);
// A userdata of length 1 holding p; lua_touserdata gives p back.
void lua_pushboxedpointer(lua_State* L, void* p);

// Tables and metatables.
void lua_gettable(lua_State* L, int idx);
void lua_rawget(lua_State* L, int idx);
void lua_rawgeti(lua_State* L, int idx, int n);
void lua_newtable(lua_State* L);
void* lua_newuserdata(lua_State* L, size_t size);
int lua_getmetatable(lua_State* L, int idx);
void lua_getfenv(lua_State* L, int idx);
void lua_settable(lua_State* L, int idx);
void lua_rawset(lua_State* L, int idx);
void lua_rawseti(lua_State* L, int idx, int n);
int lua_setmetatable(lua_State* L, int idx);
int lua_setfenv(lua_State* L, int idx);
void lua_gettypemetatable(lua_State* L, int type);
void lua_settypemetatable(lua_State* L, int type);

// Calls and loading.
void lua_call(lua_State* L, int nargs, int nresults);
int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc);
int lua_load(lua_State* L, lua_Chunkreader reader, void* ud, const char* chunkname);
int lua_dump(lua_State* L, lua_Chunkwriter writer, void* ud);

// Coroutines.
int lua_yield(lua_State* L, int nresults);
int lua_resume(lua_State* L, int narg);

// Collector, sizes in KB.
int lua_getgcthreshold(lua_State* L);
int lua_getgccount(lua_State* L);
void lua_setgcthreshold(lua_State* L, int newThreshold);

// Miscellaneous.
[[noreturn]] int lua_error(lua_State* L);
int lua_next(lua_State* L, int idx);
void lua_concat(lua_State* L, int n);
// Pushes the upvalues of the running C function; returns their count.
int lua_pushupvalues(lua_State* L);

// Shorthands.
inline void lua_pop(lua_State* L, int n) { lua_settop(L, -n - 1); }
inline void lua_pushcfunction(lua_State* L, lua_CFunction f) { lua_pushcclosure(L, f, 0); }
inline void lua_register(lua_State* L, const char* name, lua_CFunction f)
{
  lua_pushstring(L, name);
  lua_pushcfunction(L, f);
  lua_settable(L, LUA_GLOBALSINDEX);
}
inline int lua_isfunction(lua_State* L, int i) { return lua_type(L, i) == LUA_TFUNCTION; }
inline int lua_istable(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
inline int lua_islightuserdata(lua_State* L, int i) { return lua_type(L, i) == LUA_TLIGHTUSERDATA; }
inline int lua_isnil(lua_State* L, int i) { return lua_type(L, i) == LUA_TNIL; }
inline int lua_isboolean(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
inline int lua_iswstring(lua_State* L, int i) { return lua_type(L, i) == LUA_TWSTRING; }
inline int lua_isnone(lua_State* L, int i) { return lua_type(L, i) == LUA_TNONE; }
inline int lua_isnoneornil(lua_State* L, int i) { return lua_type(L, i) <= 0; }
#define lua_pushliteral(L, s) lua_pushlstring(L, "" s, (sizeof(s) / sizeof(char)) - 1)
inline void lua_getregistry(lua_State* L) { lua_pushvalue(L, LUA_REGISTRYINDEX); }

// Stack inspection for messages and the libraries.
struct lua_Debug {
  const char* name;     // (n)
  const char* namewhat; // (n) "global", "local", "field", "method", "tail" or ""
  const char* what;     // (S) "Lua", "C", "main" or "tail"
  const char* source;   // (S)
  int currentline;      // (l)
  int nups;             // (u) number of upvalues
  int linedefined;      // (S)
  char short_src[LUA_IDSIZE]; // (S)
  int i_ci;             // private: the frame this record describes
};
int lua_getstack(lua_State* L, int level, lua_Debug* ar);
int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar);
