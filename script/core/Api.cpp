// The embedding interface: stack access by index over the machine's values.
#include "script/core/Chunk.h"
#include "script/core/Debug.h"
#include "script/core/Do.h"
#include "script/core/Func.h"
#include "script/core/Gc.h"
#include "script/core/Mem.h"
#include "script/core/Strings.h"
#include "script/core/Table.h"
#include "script/core/TagMethods.h"
#include "script/core/Vm.h"

using namespace script;

namespace {

// The value at an index, or null when the index is not acceptable.
Value* index2adr(lua_State* L, int idx)
{
  // Index 1 is the slot at `base`. Slots at or above `top` hold no value and count as absent.
  if (idx > 0) {
    Value* o = L->base + (idx - 1);
    return o < L->top ? o : nullptr;
  }
  if (idx > LUA_REGISTRYINDEX) {
    // Negative indexes count down from `top`: with three values -3 is the first and -4 is absent.
    // Zero is never a valid index.
    if (idx == 0 || -idx > L->top - L->base)
      return nullptr;
    return L->top + idx;
  }
  if (idx == LUA_REGISTRYINDEX)
    return registry(L);
  if (idx == LUA_GLOBALSINDEX)
    return gt(L);
  // Index LUA_REGISTRYINTBASE - 3 reads registry[3] without pushing anything.
  if (idx < LUA_REGISTRYINTBASE) // read-only view of registry[n]
    return const_cast<Value*>(luaH_getnum(hvalue(registry(L)), LUA_REGISTRYINTBASE - idx));
  // What remains are upvalues of the running C function, which sits just below `base`.
  // LUA_GLOBALSINDEX - 1 gives i = 1, the first upvalue.
  Value* func = L->base - 1;
  int i = LUA_GLOBALSINDEX - idx;
  if (!ttisfunction(func) || !clvalue(func)->c.isC)
    return nullptr;
  CClosure* cl = &clvalue(func)->c;
  return i <= cl->nupvalues ? &cl->upvalue[i - 1] : nullptr;
}

// Writable slot at an index (never the read-only registry view).
Value* writable(lua_State* L, int idx)
{
  if (idx < LUA_REGISTRYINTBASE)
    return nullptr;
  return index2adr(L, idx);
}

inline void api_incr_top(lua_State* L) { incr_top(L); }

// Shared by the calls that push an existing value.
void push(lua_State* L, const Value* v)
{
  Value copy = *v; // v may point into the stack that incr_top moves
  luaD_checkstack(L, 1);
  *L->top = copy;
  L->top++;
}

// Gives null for an absent index as well as for a value of another type, so the raw accessors need
// one test.
Table* tableAt(lua_State* L, int idx)
{
  Value* t = index2adr(L, idx);
  return t && ttistable(t) ? hvalue(t) : nullptr;
}

// Carries the arguments of lua_pcall through the untyped pointer that luaD_pcall hands to f_call.
struct CallS {
  Value* func;
  int nresults;
};

void f_call(lua_State* L, void* ud)
{
  CallS* c = static_cast<CallS*>(ud);
  luaD_call(L, c->func, c->nresults);
}

} // namespace

// ---- state ------------------------------------------------------------------

lua_State* lua_newthread(lua_State* L)
{
  // The collector gets its chance before the thread exists. Run after creation, it could free the
  // thread while nothing on the stack refers to it yet.
  luaC_checkGC(L);
  lua_State* L1 = luaE_newthread(L);
  setthvalue(L->top, L1);
  api_incr_top(L);
  return L1;
}

// ---- stack ------------------------------------------------------------------

int lua_gettop(lua_State* L) { return static_cast<int>(L->top - L->base); }

void lua_settop(lua_State* L, int idx)
{
  // Raising the top fills the new slots with nil, so stale values never show: from two values,
  // index 5 adds three nils. Lowering it just drops values.
  if (idx >= 0) {
    luaD_checkstack(L, idx - static_cast<int>(L->top - L->base) + 1);
    while (L->top < L->base + idx)
      setnilvalue(L->top++);
    L->top = L->base + idx;
  } else {
    // -1 changes nothing and -3 drops two values. The result is held at `base`, so popping too
    // much empties the frame without reaching the function below it.
    L->top += idx + 1;
    if (L->top < L->base)
      L->top = L->base;
  }
}

void lua_pushvalue(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  push(L, o ? o : &luaO_nilobject);
}

void lua_remove(lua_State* L, int idx)
{
  Value* p = index2adr(L, idx);
  if (!p || p < L->base)
    return;
  // Closes the gap by moving each higher value down one slot, lowest first.
  while (++p < L->top)
    p[-1] = *p;
  L->top--;
}

void lua_insert(lua_State* L, int idx)
{
  Value* p = index2adr(L, idx);
  if (!p || p < L->base)
    return;
  // The top value is saved because the shift overwrites its slot. Shifting runs from the top down
  // so no value is overwritten before it is moved: [a, b, c] with index 1 becomes [c, a, b].
  Value v = L->top[-1];
  for (Value* q = L->top - 1; q > p; q--)
    *q = q[-1];
  *p = v;
}

void lua_replace(lua_State* L, int idx)
{
  // The target is resolved before the pop, because negative indexes are relative to the current
  // top. An index that cannot be written leaves the stack as it was.
  Value* o = writable(L, idx);
  if (o == nullptr || L->top <= L->base)
    return;
  if (idx == LUA_GLOBALSINDEX && !ttistable(L->top - 1)) {
    L->top--;
    return; // the globals must stay a table
  }
  *o = L->top[-1];
  L->top--;
}

// Reports failure by returning 0 when the frame would exceed kMaxStackValues. On success the
// frame's own limit rises too, so it covers the promised slots.
int lua_checkstack(lua_State* L, int size)
{
  if (size < 0 || (L->top - L->base) + size > kMaxStackValues)
    return 0;
  luaD_checkstack(L, size);
  if (L->ci->top < L->top + size)
    L->ci->top = L->top + size;
  return 1;
}

// Moves the top n values and keeps their order. The caller must have at least n values on `from`.
void lua_xmove(lua_State* from, lua_State* to, int n)
{
  if (from == to || n <= 0)
    return;
  luaD_checkstack(to, n);
  from->top -= n;
  for (int i = 0; i < n; i++)
    *to->top++ = from->top[i];
}

// ---- reading ----------------------------------------------------------------

int lua_type(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  // LUA_TNONE tells an absent index from a slot that holds nil.
  return o ? o->tt : LUA_TNONE;
}

const char* lua_typename(lua_State*, int t) { return t < LUA_TNONE || t >= LUA_NUMTYPES ? "?" : luaT_typename(t); }

int lua_iscfunction(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  return o && ttisfunction(o) && clvalue(o)->c.isC;
}

int lua_isnumber(lua_State* L, int idx)
{
  Value n;
  Value* o = index2adr(L, idx);
  // The conversion result goes to the local `n`, so testing a string leaves the slot unchanged.
  return o && luaV_tonumber(o, &n) != nullptr;
}

int lua_isstring(lua_State* L, int idx)
{
  int t = lua_type(L, idx);
  // Numbers count because lua_tostring can convert them.
  return t == LUA_TSTRING || t == LUA_TNUMBER || t == LUA_TWSTRING;
}

int lua_isuserdata(lua_State* L, int idx)
{
  int t = lua_type(L, idx);
  return t == LUA_TUSERDATA || t == LUA_TLIGHTUSERDATA;
}

// Compares without metamethods. An absent index makes the answer 0, even when both are absent.
int lua_rawequal(lua_State* L, int index1, int index2)
{
  Value* o1 = index2adr(L, index1);
  Value* o2 = index2adr(L, index2);
  return o1 && o2 && luaO_rawequalObj(o1, o2);
}

// Unlike lua_rawequal this may run a metamethod, and so script code that can raise an error.
int lua_equal(lua_State* L, int index1, int index2)
{
  Value* o1 = index2adr(L, index1);
  Value* o2 = index2adr(L, index2);
  return o1 && o2 && equalobj(L, o1, o2);
}

int lua_lessthan(lua_State* L, int index1, int index2)
{
  Value* o1 = index2adr(L, index1);
  Value* o2 = index2adr(L, index2);
  return o1 && o2 && luaV_lessthan(L, o1, o2);
}

lua_Number lua_tonumber(lua_State* L, int idx)
{
  Value n;
  Value* o = index2adr(L, idx);
  const Value* r = o ? luaV_tonumber(o, &n) : nullptr;
  // Failure also gives 0, so a caller that must tell it from a real zero asks lua_isnumber first.
  return r ? r->n : 0;
}

int lua_toboolean(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  return o && !isfalse(o);
}

// A number is converted in its own slot, so the value's type changes for later readers. Doing this
// to a key during a lua_next traversal would break the traversal.
const char* lua_tostring(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  if (o == nullptr)
    return nullptr;
  if (ttisnumber(o) && idx < LUA_REGISTRYINTBASE)
    return nullptr; // the read-only view cannot be converted in place
  if (!luaV_tostring(L, o))
    return nullptr;
  luaC_checkGC(L);
  return tsvalue(o)->data();
}

const lua_WChar* lua_towstring(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  if (o == nullptr || (ttisnumber(o) && idx < LUA_REGISTRYINTBASE))
    return nullptr;
  if (!luaV_towstring(L, o))
    return nullptr;
  luaC_checkGC(L);
  return tsvalue(o)->wdata();
}

size_t lua_strlen(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  if (o == nullptr)
    return 0;
  if (ttisstring(o) || ttiswstring(o))
    return tsvalue(o)->len;
  // Measuring a number converts its slot to a string, as lua_tostring does.
  if (ttisnumber(o) && idx >= LUA_REGISTRYINTBASE && luaV_tostring(L, o))
    return tsvalue(o)->len;
  return 0;
}

lua_CFunction lua_tocfunction(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  return o && ttisfunction(o) && clvalue(o)->c.isC ? clvalue(o)->c.f : nullptr;
}

void* lua_touserdata(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  if (o == nullptr)
    return nullptr;
  if (ttislightuserdata(o))
    return o->p;
  if (ttisuserdata(o)) {
    Udata* u = uvalue(o);
    // An odd length is the mark set by lua_pushboxedpointer. The caller gets the original pointer,
    // not the address of the block holding it.
    if (u->len & 1) { // a boxed pointer: hand out the pointer it holds
      void* p;
      std::memcpy(&p, u->block(), sizeof p);
      return p;
    }
    return u->block();
  }
  return nullptr;
}

lua_State* lua_tothread(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  return o && ttisthread(o) ? thvalue(o) : nullptr;
}

const void* lua_topointer(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  if (o == nullptr)
    return nullptr;
  switch (o->tt) {
  case LUA_TTABLE:
  case LUA_TFUNCTION:
  case LUA_TTHREAD:
    return o->gc;
  // Both kinds of userdata share lua_touserdata, so a boxed pointer is identified by the pointer
  // inside it. Strings, numbers, booleans and nil have no identity here and give null.
  case LUA_TUSERDATA:
  case LUA_TLIGHTUSERDATA:
    return lua_touserdata(L, idx);
  default:
    return nullptr;
  }
}

// ---- pushing ----------------------------------------------------------------

void lua_pushnil(lua_State* L)
{
  luaD_checkstack(L, 1);
  setnilvalue(L->top++);
}

void lua_pushnumber(lua_State* L, lua_Number n)
{
  luaD_checkstack(L, 1);
  setnvalue(L->top++, n);
}

void lua_pushlstring(lua_State* L, const char* s, size_t len)
{
  // Collection is checked before the string is created; until it is pushed, nothing would keep it
  // alive.
  luaC_checkGC(L);
  LString* ts = luaS_newlstr(L, s, len);
  luaD_checkstack(L, 1);
  setsvalue(L->top++, ts);
}

void lua_pushstring(lua_State* L, const char* s)
{
  // A null pointer becomes nil, which lets callers push an optional string without testing it.
  if (s == nullptr)
    lua_pushnil(L);
  else
    lua_pushlstring(L, s, std::strlen(s));
}

void lua_pushlwstring(lua_State* L, const lua_WChar* s, size_t len)
{
  luaC_checkGC(L);
  LString* ts = luaS_newlwstr(L, s, len);
  luaD_checkstack(L, 1);
  setsvalue(L->top++, ts);
}

void lua_pushwstring(lua_State* L, const lua_WChar* s)
{
  if (s == nullptr) {
    lua_pushnil(L);
    return;
  }
  // Counts units up to the terminating zero; text with embedded zeros has to go through
  // lua_pushlwstring.
  size_t len = 0;
  while (s[len])
    len++;
  lua_pushlwstring(L, s, len);
}

const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list args)
{
  luaC_checkGC(L);
  return luaO_pushvfstring(L, fmt, args);
}

// The returned characters belong to the pushed string, so they are valid only while it stays
// reachable.
const char* lua_pushfstring(lua_State* L, const char* fmt, ...)
{
  luaC_checkGC(L);
  va_list args;
  va_start(args, fmt);
  const char* s = luaO_pushvfstring(L, fmt, args);
  va_end(args);
  return s;
}

void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n)
{
  luaC_checkGC(L);
  // A count the frame cannot supply is treated as 0: the closure gets no upvalues and nothing is
  // popped.
  if (n < 0 || n > L->top - L->base)
    n = 0;
  Closure* cl = luaF_newCclosure(L, n);
  cl->c.f = fn;
  // The captured values leave the stack only after the closure is allocated. They keep their
  // order: pushing x then y with n = 2 puts x in upvalue[0].
  L->top -= n;
  for (int i = 0; i < n; i++)
    cl->c.upvalue[i] = L->top[i];
  setclvalue(L->top, cl);
  api_incr_top(L);
}

void lua_pushboolean(lua_State* L, int b)
{
  luaD_checkstack(L, 1);
  setbvalue(L->top++, b != 0);
}

void lua_pushlightuserdata(lua_State* L, void* p)
{
  luaD_checkstack(L, 1);
  setpvalue(L->top++, p);
}

void lua_pushboxedpointer(lua_State* L, void* p)
{
  luaC_checkGC(L);
  // The block is allocated at full pointer size before `len` is turned into a mark.
  Udata* u = luaS_newudata(L, sizeof(void*));
  u->len = 1; // odd length marks the box
  std::memcpy(u->block(), &p, sizeof p);
  setuvalue(L->top, u);
  api_incr_top(L);
}

// ---- tables and metatables --------------------------------------------------

void lua_gettable(lua_State* L, int idx)
{
  Value* t = index2adr(L, idx);
  // The table value is copied because a metamethod may grow the stack and move the original slot.
  // An absent index acts as nil and so fails as indexing nil does.
  Value tv = t ? *t : luaO_nilobject;
  // The result replaces the key, so the stack height stays the same.
  luaV_gettable(L, &tv, L->top - 1, L->top - 1);
}

// Replaces the key with the stored value without consulting metamethods; anything but a table
// yields nil.
void lua_rawget(lua_State* L, int idx)
{
  Table* h = tableAt(L, idx);
  L->top[-1] = h ? *luaH_get(h, L->top - 1) : luaO_nilobject;
}

void lua_rawgeti(lua_State* L, int idx, int n)
{
  Table* h = tableAt(L, idx);
  push(L, h ? luaH_getnum(h, n) : &luaO_nilobject);
}

void lua_newtable(lua_State* L)
{
  luaC_checkGC(L);
  Table* t = luaH_new(L, 0, 0);
  sethvalue(L->top, t);
  api_incr_top(L);
}

int lua_getmetatable(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  Table* mt = o ? luaT_getmetatable(L, o) : nullptr;
  // Nothing is pushed when the result is 0, so callers must check it before popping.
  if (mt == nullptr)
    return 0;
  Value v;
  sethvalue(&v, mt);
  push(L, &v);
  return 1;
}

void lua_getfenv(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  // Only Lua functions carry their own environment; C functions and all other values report the
  // thread's globals.
  if (o && ttisfunction(o) && !clvalue(o)->c.isC)
    push(L, &clvalue(o)->l.g);
  else
    push(L, gt(L));
}

// Expects the key below the value and pops both. The table value is copied for the same reason as
// in lua_gettable.
void lua_settable(lua_State* L, int idx)
{
  Value* t = index2adr(L, idx);
  Value tv = t ? *t : luaO_nilobject;
  luaV_settable(L, &tv, L->top - 2, L->top - 1);
  L->top -= 2;
}

void lua_rawset(lua_State* L, int idx)
{
  Table* h = tableAt(L, idx);
  // For anything but a table the store is skipped, yet key and value are still popped, so the
  // stack effect does not depend on the type.
  if (h)
    *luaH_set(L, h, L->top - 2) = L->top[-1];
  L->top -= 2;
}

void lua_rawseti(lua_State* L, int idx, int n)
{
  Table* h = tableAt(L, idx);
  if (h) {
    Value* slot = luaH_setnum(L, h, n);
    *slot = L->top[-1];
    h->flags = 0;
  }
  L->top--;
}

int lua_setmetatable(lua_State* L, int idx)
{
  Value* obj = index2adr(L, idx);
  Value* mt = L->top - 1;
  int res = 0;
  if (obj && (ttistable(mt) || ttisnil(mt))) {
    // Nil selects the shared default metatable, so the object's pointer is not cleared.
    Table* m = ttisnil(mt) ? hvalue(&G(L)->defaultmeta) : hvalue(mt);
    if (ttistable(obj)) {
      hvalue(obj)->metatable = m;
      res = 1;
    } else if (ttisuserdata(obj)) {
      uvalue(obj)->metatable = m;
      res = 1;
    }
  }
  // The metatable is popped even when the result is 0.
  L->top--;
  return res;
}

int lua_setfenv(lua_State* L, int idx)
{
  Value* o = index2adr(L, idx);
  int res = 0;
  // Fails for C functions and for a top value that is not a table; the value is popped either way.
  if (o && ttisfunction(o) && !clvalue(o)->c.isC && ttistable(L->top - 1)) {
    clvalue(o)->l.g = L->top[-1];
    res = 1;
  }
  L->top--;
  return res;
}

void lua_gettypemetatable(lua_State* L, int type)
{
  push(L, type >= 0 && type < LUA_NUMTYPES ? &G(L)->typemeta[type] : &luaO_nilobject);
}

void lua_settypemetatable(lua_State* L, int type)
{
  // The nil slot stays empty: indexing nil must keep failing.
  if (type > 0 && type < LUA_NUMTYPES && ttistable(L->top - 1))
    G(L)->typemeta[type] = L->top[-1];
  L->top--;
}

// ---- calls and loading ------------------------------------------------------

void lua_call(lua_State* L, int nargs, int nresults)
{
  // The function lies below its arguments: with two arguments it is the third value from the top.
  // Errors are not caught here.
  Value* func = L->top - (nargs + 1);
  luaD_call(L, func, nresults);
  // An open result count can fill the stack past the frame's limit, so the limit is raised to
  // include the results.
  if (nresults == LUA_MULTRET && L->top >= L->ci->top)
    L->ci->top = L->top;
}

int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc)
{
  // The handler is kept as an offset because the stack may move during the call; 0 means no
  // handler. `errfunc` must therefore name a real stack slot.
  std::ptrdiff_t func = 0;
  if (errfunc != 0) {
    Value* o = index2adr(L, errfunc);
    if (o)
      func = savestack(L, o);
  }
  CallS c;
  c.func = L->top - (nargs + 1);
  c.nresults = nresults;
  // The function's offset tells luaD_pcall where to put the error value if the call fails.
  int status = luaD_pcall(L, f_call, &c, savestack(L, c.func), func);
  if (nresults == LUA_MULTRET && L->top >= L->ci->top)
    L->ci->top = L->top;
  return status;
}

int lua_load(lua_State* L, lua_Chunkreader reader, void* data, const char* chunkname)
{
  if (!chunkname)
    chunkname = "?";
  ZIO z;
  luaZ_init(&z, reader, data, chunkname);
  // Peeks at the first byte without consuming it, so the chosen parser still sees the whole chunk.
  bool binary = luaZ_lookahead(&z) == 27;
  return luaD_protectedparser(L, &z, binary);
}

int lua_dump(lua_State* L, lua_Chunkwriter writer, void* data)
{
  Value* o = L->top - 1;
  // Refuses C functions and functions with upvalues before the writer is called.
  if (L->top <= L->base || !ttisfunction(o) || clvalue(o)->c.isC || clvalue(o)->l.nupvalues > 0)
    return 0;
  luaU_dump(L, clvalue(o)->l.p, writer, data);
  return 1;
}

// ---- collector --------------------------------------------------------------

int lua_getgcthreshold(lua_State* L) { return static_cast<int>(G(L)->GCthreshold >> 10 > 0x7FFFFFFF ? 0x7FFFFFFF : G(L)->GCthreshold >> 10); }

int lua_getgccount(lua_State* L) { return static_cast<int>(G(L)->nblocks >> 10); }

void lua_setgcthreshold(lua_State* L, int newthreshold)
{
  if (newthreshold < 0)
    newthreshold = 0;
  // Thresholds are given in kilobytes. 4194304 of them is 2^32 bytes, more than a 32-bit size can
  // hold, so that value and larger ones switch the limit off.
  if (static_cast<unsigned>(newthreshold) >= 4194304u)
    G(L)->GCthreshold = ~std::size_t(0); // no limit
  else
    G(L)->GCthreshold = static_cast<std::size_t>(newthreshold) << 10;
  // Checked at once, so lowering the threshold below current use starts a collection here.
  luaC_checkGC(L);
}

// ---- miscellaneous ----------------------------------------------------------

int lua_error(lua_State* L) { luaG_errormsg(L); }

int lua_next(lua_State* L, int idx)
{
  Table* h = tableAt(L, idx);
  if (h == nullptr) {
    L->top--;
    return 0;
  }
  // The key on top is replaced by the next key, with its value written one slot above. A nil key
  // starts the traversal; at the end the key is popped and nothing is left.
  int more = luaH_next(L, h, L->top - 1);
  if (more)
    api_incr_top(L);
  else
    L->top--;
  return more;
}

void lua_concat(lua_State* L, int n)
{
  // The result lands in the lowest of the n slots, so three operands shrink to one by dropping
  // two. With n = 1 the value is already the answer.
  if (n >= 2) {
    luaC_checkGC(L);
    luaV_concat(L, n, static_cast<int>(L->top - L->base) - 1);
    L->top -= n - 1;
  } else if (n == 0) {
    luaC_checkGC(L);
    setsvalue(L->top, luaS_newlstr(L, "", 0));
    api_incr_top(L);
  }
}

int lua_pushupvalues(lua_State* L)
{
  Value* func = L->base - 1;
  if (!ttisfunction(func) || !clvalue(func)->c.isC)
    return 0;
  CClosure* cl = &clvalue(func)->c;
  int n = cl->nupvalues;
  // Growing may move the stack, but the closure is a separate heap object, so `cl` stays valid.
  luaD_checkstack(L, n);
  for (int i = 0; i < n; i++)
    *L->top++ = cl->upvalue[i];
  return n;
}

// The collector owns the block; the pointer is good only while the userdata is reachable.
void* lua_newuserdata(lua_State* L, size_t size)
{
  luaC_checkGC(L);
  Udata* u = luaS_newudata(L, size);
  setuvalue(L->top, u);
  api_incr_top(L);
  return u->block();
}
