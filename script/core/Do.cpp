// The stack, calls, errors, protected execution, coroutines and loading.
#include "script/core/Do.h"

#include "script/core/Chunk.h"
#include "script/core/Debug.h"
#include "script/core/Func.h"
#include "script/core/Gc.h"
#include "script/core/Mem.h"
#include "script/core/Parser.h"
#include "script/core/Strings.h"
#include "script/core/Table.h"
#include "script/core/TagMethods.h"
#include "script/core/Vm.h"

#include <cstdlib>
#include <new>

namespace script {

// Runs functions on one value stack and a parallel array of CallInfo frames. luaD_precall opens a
// frame, luaV_execute runs it if it is a Lua one, and luaD_poscall closes it and moves the results
// down. Errors travel as LuaThrow to luaD_rawrunprotected, which reports only a status; luaD_pcall
// and lua_resume then put the frames, the base and the error value in order. Either array may move
// when it grows, so a pointer needed after a growth is kept as an offset or reloaded.
struct LongJmp {
  LongJmp* previous;
};

// ---- errors -----------------------------------------------------------------

void luaD_seterrorobj(lua_State* L, int errcode, Value* oldtop)
{
  switch (errcode) {
  case LUA_ERRMEM:
    setsvalue(oldtop, G(L)->memerrmsg);
    break;
  case LUA_ERRERR:
    setsvalue(oldtop, luaS_new(L, "error in error handling"));
    break;
  default: // the error object is on the top
    *oldtop = L->top[-1];
    break;
  }
  // Top moves only now because the default case reads the error object relative to the old top.
  L->top = oldtop + 1;
}

void luaD_throw(lua_State* L, int errcode)
{
  if (L->errorJmp)
    throw LuaThrow{errcode};
  // With no recovery point nothing can catch a throw. The panic function gets the state first, and
  // if it returns the process ends.
  if (G(L)->panic)
    G(L)->panic(L);
  std::exit(EXIT_FAILURE);
}

int luaD_rawrunprotected(lua_State* L, Pfunc f, void* ud)
{
  // Recovery points nest as a linked list on the machine stack, and a non-null errorJmp is what
  // tells luaD_throw that a catch is waiting. Frames, top and call counters stay as the error left
  // them.
  LongJmp lj{L->errorJmp};
  L->errorJmp = &lj;
  int status = 0;
  try {
    f(L, ud);
  } catch (const LuaThrow& e) {
    status = e.status;
  } catch (const std::bad_alloc&) {
    status = LUA_ERRMEM;
  }
  L->errorJmp = lj.previous;
  return status;
}

// ---- stack ------------------------------------------------------------------

static void correctstack(lua_State* L, Value* oldstack)
{
  // L->stack is already the new block here, so a pointer to old slot 12 becomes one to new slot
  // 12.
  auto fix = [&](Value* p) { return (p - oldstack) + L->stack; };
  L->top = fix(L->top);
  for (GCObject* up = L->openupval; up; up = up->next) {
    UpVal* uv = reinterpret_cast<UpVal*>(up);
    uv->v = fix(uv->v);
  }
  for (CallInfo* ci = L->base_ci; ci <= L->ci; ci++) {
    ci->top = fix(ci->top);
    ci->base = fix(ci->base);
  }
  L->base = fix(L->base);
}

void luaD_reallocstack(lua_State* L, int newSize)
{
  Value* oldstack = L->stack;
  int realSize = newSize + 1 + kExtraStack;
  luaM_reallocvector(L, L->stack, L->stacksize, realSize);
  for (int i = L->stacksize; i < realSize; i++)
    setnilvalue(&L->stack[i]);
  L->stacksize = realSize;
  L->stack_last = L->stack + newSize;
  correctstack(L, oldstack);
}

void luaD_reallocCI(lua_State* L, int newSize)
{
  CallInfo* oldci = L->base_ci;
  luaM_reallocvector(L, L->base_ci, L->size_ci, newSize);
  L->size_ci = static_cast<unsigned short>(newSize);
  L->ci = (L->ci - oldci) + L->base_ci;
  L->end_ci = L->base_ci + L->size_ci;
}

void luaD_growstack(lua_State* L, int n)
{
  // With 100 slots, a request for 20 asks for 200 and a request for 150 asks for 250 plus
  // kExtraStack; luaD_reallocstack adds its reserve on top.
  if (n <= L->stacksize)
    luaD_reallocstack(L, 2 * L->stacksize);
  else
    luaD_reallocstack(L, L->stacksize + n + kExtraStack);
}

static void growCI(lua_State* L)
{
  if (L->size_ci > kMaxCalls) // overflow while handling the overflow
    luaD_throw(L, LUA_ERRERR);
  int newSize = 2 * L->size_ci;
  // Going two past the limit before raising leaves frames for the error handler. The oversized
  // array then marks that an overflow is being handled, until luaD_pcall or lua_resume shrinks it.
  if (newSize > kMaxCalls)
    newSize = kMaxCalls + 2; // room to raise the error
  luaD_reallocCI(L, newSize);
  if (L->size_ci > kMaxCalls)
    luaG_runerror(L, "stack overflow");
}

static CallInfo* nextCI(lua_State* L)
{
  if (L->ci + 1 == L->end_ci)
    growCI(L);
  return ++L->ci;
}

// ---- calls ------------------------------------------------------------------

// Gathers the extra arguments of a vararg function into the `arg` table.
static void adjust_varargs(lua_State* L, int nfixargs, Value* base)
{
  // With two fixed parameters and five arguments, the last three go into the table with n = 3, and
  // the table takes the slot after the parameters. With one argument, the second parameter becomes
  // nil and n is 0.
  int actual = static_cast<int>(L->top - base);
  if (actual < nfixargs) {
    for (; actual < nfixargs; actual++)
      setnilvalue(L->top++);
    actual = nfixargs;
  }
  int extra = actual - nfixargs;
  Table* htab = luaH_new(L, extra, 1);
  for (int i = 0; i < extra; i++)
    *luaH_setnum(L, htab, i + 1) = L->top[-extra + i];
  Value* n = luaH_setstr(L, htab, luaS_new(L, "n"));
  setnvalue(n, extra);
  L->top -= extra;
  sethvalue(L->top, htab);
  incr_top(L);
}

// A value that is not a function is called through its __call handler.
static Value* tryfuncTM(lua_State* L, Value* func)
{
  const Value* tm = luaT_gettmbyobj(L, func, TM_CALL);
  std::ptrdiff_t funcr = savestack(L, func);
  if (!ttisfunction(tm))
    luaG_typeerror(L, func, "call");
  Value tmv = *tm;
  luaD_checkstack(L, 1);
  func = restorestack(L, funcr);
  // Shifts from the top down so no slot is overwritten before it is read: t, a, b becomes handler,
  // t, a, b, and the handler gets the called value as its first argument.
  for (Value* p = L->top; p > func; p--)
    *p = p[-1];
  L->top++;
  *func = tmv;
  return func;
}

int luaD_precall(lua_State* L, Value* func, int nresults)
{
  if (!ttisfunction(func))
    func = tryfuncTM(L, func);
  Closure* cl = clvalue(func);
  if (!cl->c.isC) {
    Proto* p = cl->l.p;
    std::ptrdiff_t funcr = savestack(L, func);
    luaD_checkstack(L, p->maxstacksize);
    func = restorestack(L, funcr);
    Value* base = func + 1;
    if (p->is_vararg) {
      adjust_varargs(L, p->numparams, base);
    } else {
      Value* limit = base + p->numparams;
      for (Value* q = L->top; q < limit; q++)
        setnilvalue(q);
      if (L->top < limit)
        L->top = limit;
    }
    CallInfo* ci = nextCI(L);
    ci->state = CI_LUA;
    ci->base = base;
    ci->top = base + p->maxstacksize;
    ci->savedpc = p->code;
    ci->tailcalls = 0;
    ci->nresults = nresults;
    for (Value* q = L->top; q < ci->top; q++)
      setnilvalue(q);
    L->base = base;
    L->top = ci->top;
    return PCRLUA;
  }
  std::ptrdiff_t funcr = savestack(L, func);
  luaD_checkstack(L, LUA_MINSTACK);
  CallInfo* ci = nextCI(L);
  ci->state = CI_C;
  ci->base = restorestack(L, funcr) + 1;
  ci->top = L->top + LUA_MINSTACK;
  ci->savedpc = nullptr;
  ci->tailcalls = 0;
  ci->nresults = nresults;
  L->base = ci->base;
  int n = (*cl->c.f)(L);
  // lua_yield sets the flag and returns -1. The frame then stays current, because resume closes it
  // later with the resume arguments as its results.
  if (n < 0 && (L->ci->state & CI_YIELD))
    return PCRYIELD;
  if (n < 0)
    n = 0;
  luaD_poscall(L, L->top - n);
  return PCRC;
}

void luaD_poscall(lua_State* L, Value* firstResult)
{
  CallInfo* ci = L->ci;
  // Results start in the function's own slot. With the function in slot 10 and three results, a
  // count of 2 fills 10 and 11, and a count of 4 fills 10 to 12 and sets 13 to nil.
  Value* res = ci->base - 1;
  int wanted = ci->nresults;
  L->ci = ci - 1;
  L->base = L->ci->base;
  if (wanted == LUA_MULTRET) {
    while (firstResult < L->top)
      *res++ = *firstResult++;
  } else {
    for (; wanted > 0 && firstResult < L->top; wanted--)
      *res++ = *firstResult++;
    for (; wanted > 0; wanted--)
      setnilvalue(res++);
  }
  L->top = res;
}

void luaD_call(lua_State* L, Value* func, int nResults)
{
  if (++L->nCcalls >= kMaxCCalls) {
    // The error is raised at the exact limit, and the next eighth is left for its handler. With a
    // limit of 200, depths 201 to 224 run and 225 gives up with LUA_ERRERR.
    if (L->nCcalls == kMaxCCalls)
      luaG_runerror(L, "C stack overflow");
    else if (L->nCcalls >= kMaxCCalls + kMaxCCalls / 8)
      luaD_throw(L, LUA_ERRERR);
  }
  if (luaD_precall(L, func, nResults) == PCRLUA)
    luaV_execute(L, 1);
  L->nCcalls--;
  luaC_checkGC(L);
}

int luaD_pcall(lua_State* L, Pfunc f, void* u, std::ptrdiff_t oldtop, std::ptrdiff_t ef)
{
  unsigned short oldnCcalls = L->nCcalls;
  std::ptrdiff_t oldci = L->ci - L->base_ci;
  std::ptrdiff_t olderrfunc = L->errfunc;
  int oldResumes = G(L)->nestedResumes;
  L->errfunc = ef;
  int status = luaD_rawrunprotected(L, f, u);
  if (status != 0) {
    Value* oldtopp = restorestack(L, oldtop);
    // Upvalues must take their values before the error object overwrites the slot at oldtop.
    luaF_close(L, oldtopp);
    luaD_seterrorobj(L, status, oldtopp);
    L->nCcalls = oldnCcalls;
    L->ci = L->base_ci + oldci;
    L->base = L->ci->base;
    G(L)->nestedResumes = oldResumes;
    if (L->size_ci > kMaxCalls) {
      int inuse = static_cast<int>(L->ci - L->base_ci);
      // Shrinks only when the live frames fit, so that a later overflow raises a normal error
      // again.
      if (inuse + 1 < kMaxCalls)
        luaD_reallocCI(L, kMaxCalls);
    }
  }
  L->errfunc = olderrfunc;
  return status;
}

// ---- coroutines -------------------------------------------------------------

static void resume(lua_State* L, void* ud)
{
  int nargs = *static_cast<int*>(ud);
  CallInfo* ci = L->ci;
  if (ci == L->base_ci) {
    // First resume: call the function below the arguments.
    if (luaD_precall(L, L->top - (nargs + 1), LUA_MULTRET) != PCRLUA)
      return;
  } else {
    // Finish the C function that yielded; the arguments are its results.
    ci->state &= ~CI_YIELD;
    int wanted = ci->nresults;
    luaD_poscall(L, L->top - nargs);
    // A Lua caller with a fixed result count expects its whole register window below top; with
    // LUA_MULTRET top itself carries the count.
    if (wanted != LUA_MULTRET)
      L->top = L->ci->top;
  }
  luaV_execute(L, static_cast<int>(L->ci - L->base_ci));
}

static int resume_error(lua_State* L, const char* msg)
{
  setsvalue(L->top, luaS_new(L, msg));
  incr_top(L);
  return LUA_ERRRUN;
}

// ---- loading ----------------------------------------------------------------

struct SParser {
  ZIO* z;
  Mbuffer buff;
  bool bin;
};

static void f_parser(lua_State* L, void* ud)
{
  SParser* p = static_cast<SParser*>(ud);
  luaC_checkGC(L);
  Proto* tf;
  if (p->bin) {
    tf = luaU_undump(L, p->z, &p->buff);
  } else {
    // A source beginning with the byte-order mark FF FE is UTF-16LE.
    int first = zgetbyte(p->z);
    // Only peeks at the second byte, so a lone FF still reaches the parser with the byte after it
    // unread.
    if (first == 0xFF && luaZ_lookahead(p->z) == 0xFE) {
      zgetbyte(p->z);
      p->z->wide = true;
      first = zgetc(p->z);
    }
    tf = luaY_parser(L, p->z, &p->buff, first);
  }
  Closure* cl = luaF_newLclosure(L, 0, gt(L));
  cl->l.p = tf;
  setclvalue(L->top, cl);
  incr_top(L);
}

int luaD_protectedparser(lua_State* L, ZIO* z, bool binary)
{
  SParser p;
  p.z = z;
  p.bin = binary;
  luaZ_initbuffer(&p.buff);
  int status = luaD_pcall(L, f_parser, &p, savestack(L, L->top), L->errfunc);
  luaZ_freebuffer(L, &p.buff);
  return status;
}

} // namespace script

using namespace script;

int lua_resume(lua_State* L, int nargs)
{
  CallInfo* ci = L->ci;
  if (ci == L->base_ci) {
    if (nargs >= L->top - L->base)
      return resume_error(L, "cannot resume dead coroutine");
  } else if (!(ci->state & CI_YIELD)) {
    return resume_error(L, "cannot resume non-suspended coroutine");
  }
  // Each resume runs on the machine stack; bound the nesting like C calls.
  if (G(L)->nestedResumes >= kMaxCCalls)
    return resume_error(L, "C stack overflow");
  G(L)->nestedResumes++;
  unsigned short oldnCcalls = L->nCcalls;
  // lua_yield refuses to run while this counter is above zero, so the coroutine must start from
  // zero.
  L->nCcalls = 0;
  int status = luaD_rawrunprotected(L, resume, &nargs);
  G(L)->nestedResumes--;
  if (status != 0) {
    // The coroutine is dead: back to its base frame with the error object.
    L->ci = L->base_ci;
    L->base = L->ci->base;
    L->nCcalls = 0;
    luaF_close(L, L->base);
    luaD_seterrorobj(L, status, L->base);
    if (L->size_ci > kMaxCalls)
      luaD_reallocCI(L, kMaxCalls);
  } else {
    L->nCcalls = oldnCcalls;
  }
  return status;
}

int lua_yield(lua_State* L, int nresults)
{
  CallInfo* ci = L->ci;
  if (L->nCcalls > 0)
    luaG_runerror(L, "attempt to yield across metamethod/C-call boundary");
  if (ci->state & CI_C) {
    if ((ci - 1)->state & CI_C)
      luaG_runerror(L, "cannot yield a C function");
    // Move the results to the frame's base so the resumer finds them there.
    if (L->top - nresults > L->base) {
      // With five values in the frame and two results, the top two go to base[0] and base[1] and
      // top becomes base + 2.
      for (int i = 0; i < nresults; i++)
        L->base[i] = L->top[-nresults + i];
      L->top = L->base + nresults;
    }
  }
  ci->state |= CI_YIELD;
  return -1;
}
