// Prototypes, closures and upvalues.
#include "script/core/Func.h"

#include "script/core/Gc.h"
#include "script/core/Mem.h"

namespace script {

// Allocates and frees prototypes and closures, and manages the upvalues that closures share. An
// upvalue starts open, pointing at a live stack slot, and closures that capture the same slot get
// the same one. luaF_close later copies the value into the upvalue and hands it to the collector,
// so closures keep working once the slot is gone.
Proto* luaF_newproto(lua_State* L)
{
  Proto* f = static_cast<Proto*>(luaM_realloc(L, nullptr, 0, sizeof(Proto)));
  luaC_link(L, f, LUA_TPROTO);
  f->k = nullptr;
  f->sizek = 0;
  f->p = nullptr;
  f->sizep = 0;
  f->code = nullptr;
  f->sizecode = 0;
  f->sizelineinfo = 0;
  f->sizeupvalues = 0;
  f->nups = 0;
  f->upvalues = nullptr;
  f->numparams = 0;
  f->is_vararg = 0;
  f->maxstacksize = 0;
  f->lineinfo = nullptr;
  f->sizelocvars = 0;
  f->locvars = nullptr;
  f->lineDefined = 0;
  f->source = nullptr;
  f->gclist = nullptr;
  return f;
}

void luaF_freeproto(lua_State* L, Proto* f)
{
  luaM_freearray(L, f->code, f->sizecode);
  luaM_freearray(L, f->p, f->sizep);
  luaM_freearray(L, f->k, f->sizek);
  luaM_freearray(L, f->lineinfo, f->sizelineinfo);
  luaM_freearray(L, f->locvars, f->sizelocvars);
  luaM_freearray(L, f->upvalues, f->sizeupvalues);
  luaM_realloc(L, f, sizeof(Proto), 0);
}

Closure* luaF_newCclosure(lua_State* L, int nelems)
{
  Closure* c = static_cast<Closure*>(luaM_realloc(L, nullptr, 0, sizeCclosure(nelems)));
  luaC_link(L, reinterpret_cast<GCObject*>(c), LUA_TFUNCTION);
  c->c.isC = 1;
  // nelems must stay within 0 to 255: it is stored in one byte, and luaF_freeclosure derives the
  // block size from it.
  c->c.nupvalues = static_cast<std::uint8_t>(nelems);
  c->c.gclist = nullptr;
  c->c.f = nullptr;
  return c;
}

Closure* luaF_newLclosure(lua_State* L, int nelems, const Value* env)
{
  Closure* c = static_cast<Closure*>(luaM_realloc(L, nullptr, 0, sizeLclosure(nelems)));
  luaC_link(L, reinterpret_cast<GCObject*>(c), LUA_TFUNCTION);
  c->l.isC = 0;
  c->l.g = *env;
  c->l.nupvalues = static_cast<std::uint8_t>(nelems);
  c->l.gclist = nullptr;
  c->l.p = nullptr;
  for (int i = 0; i < nelems; i++)
    c->l.upvals[i] = nullptr;
  return c;
}

void luaF_freeclosure(lua_State* L, Closure* c)
{
  std::size_t size = c->c.isC ? sizeCclosure(c->c.nupvalues) : sizeLclosure(c->l.nupvalues);
  luaM_realloc(L, c, size, 0);
}

UpVal* luaF_findupval(lua_State* L, Value* level)
{
  GCObject** pp = &L->openupval;
  UpVal* p;
  // The open list is ordered by stack slot, highest first.
  while ((p = reinterpret_cast<UpVal*>(*pp)) != nullptr && p->v >= level) {
    if (p->v == level)
      return p;
    pp = &p->next;
  }
  UpVal* v = static_cast<UpVal*>(luaM_realloc(L, nullptr, 0, sizeof(UpVal)));
  v->tt = LUA_TUPVAL;
  v->marked = 1; // open upvalues are reached through the stack, never swept here
  v->v = level;
  // Inserting where the search stopped keeps the order: with slots 9, 7 and 3 open, slot 5 goes
  // between 7 and 3.
  v->next = *pp;
  *pp = obj2gco(v);
  return v;
}

void luaF_close(lua_State* L, Value* level)
{
  UpVal* p;
  while ((p = reinterpret_cast<UpVal*>(L->openupval)) != nullptr && p->v >= level) {
    p->value = *p->v;
    p->v = &p->value;
    // The head must advance before luaC_link, which overwrites next with the collector's own list.
    L->openupval = p->next;
    luaC_link(L, p, LUA_TUPVAL);
  }
}

const char* luaF_getlocalname(const Proto* f, int localNumber, int pc)
{
  for (int i = 0; i < f->sizelocvars && f->locvars[i].startpc <= pc; i++) {
    if (pc < f->locvars[i].endpc) {
      // Counts only live variables. With ranges 2-10, 4-6 and 5-10 (end exclusive), the second
      // local at pc 7 is the third entry.
      localNumber--;
      if (localNumber == 0)
        return f->locvars[i].name->data();
    }
  }
  return nullptr;
}

} // namespace script
