// Mark and sweep with weak tables and userdata finalisers.
//
// Gray objects (marked, children not yet traversed) are chained through their
// gclist field; only tables, closures, threads and prototypes have one, every
// other object is finished the moment it is marked.
#include "script/core/Gc.h"

#include "script/core/Do.h"
#include "script/core/Func.h"
#include "script/core/Mem.h"
#include "script/core/Strings.h"
#include "script/core/Table.h"
#include "script/core/TagMethods.h"

namespace script {

namespace {

// Runs a full collection in one go: marks from the roots, drains the gray list, then deals with
// finalisers, weak tables and the sweep. luaC_link puts new objects on rootgc, while userdata and
// strings are swept from lists of their own. Unreachable userdata with a pending __gc move to
// tmudata and are marked after all, so they outlive the sweep and callGCTM can run their handlers
// last. Collections start from luaC_checkGC once memory use reaches the threshold.
struct GCState {
  GCObject* gray = nullptr;
  GCObject* weak = nullptr; // weak tables, chained through gclist
  GlobalState* g;
};

// A fixed object survives even when unmarked. markvalue and marktable test only the mark bit, so a
// fixed object still gets its children marked.
bool ismarked(const GCObject* o) { return (o->marked & (kMarkBit | kFixedBit)) != 0; }

void setgray(GCState* st, GCObject* o, GCObject** gclist)
{
  *gclist = st->gray;
  st->gray = o;
}

void markobject(GCState* st, GCObject* o);

void markvalue(GCState* st, const Value* v)
{
  if (iscollectable(v) && !(v->gc->marked & kMarkBit))
    markobject(st, v->gc);
}

void marktable(GCState* st, Table* t)
{
  if (t && !(t->marked & kMarkBit))
    markobject(st, obj2gco(t));
}

void markobject(GCState* st, GCObject* o)
{
  // Set before any child is visited, so cycles end at an object already marked.
  o->marked |= kMarkBit;
  switch (o->tt) {
  case LUA_TSTRING:
  case LUA_TWSTRING:
    break;
  case LUA_TUSERDATA:
    marktable(st, reinterpret_cast<Udata*>(o)->metatable);
    break;
  case LUA_TUPVAL: {
    UpVal* uv = reinterpret_cast<UpVal*>(o);
    if (uv->v == &uv->value) // open ones are reached through their stack
      markvalue(st, &uv->value);
    break;
  }
  case LUA_TTABLE:
    setgray(st, o, &reinterpret_cast<Table*>(o)->gclist);
    break;
  case LUA_TFUNCTION:
    setgray(st, o, &reinterpret_cast<ClosureHeader*>(o)->gclist);
    break;
  case LUA_TTHREAD:
    setgray(st, o, &reinterpret_cast<lua_State*>(o)->gclist);
    break;
  case LUA_TPROTO:
    setgray(st, o, &reinterpret_cast<Proto*>(o)->gclist);
    break;
  default:
    break;
  }
}

// Strings are values, not objects with an identity: a weak table never loses
// them, so they are marked even where the table is weak.
bool isstringvalue(const Value* v) { return ttisstring(v) || ttiswstring(v); }

void traversetable(GCState* st, Table* h)
{
  marktable(st, h->metatable);
  bool weakkey = false, weakvalue = false;
  const Value* mode = h->metatable ? luaH_getstr(h->metatable, st->g->tmname[TM_MODE]) : &luaO_nilobject;
  // The mode is read afresh in each collection, so a changed __mode takes effect at the next one.
  h->marked &= static_cast<std::uint8_t>(~(kWeakKeyBit | kWeakValueBit));
  if (ttisstring(mode)) {
    const LString* m = tsvalue(mode);
    // A mode of "k" leaves only keys unmarked, "v" only values, and "kv" both.
    weakkey = std::memchr(m->data(), 'k', m->len) != nullptr;
    weakvalue = std::memchr(m->data(), 'v', m->len) != nullptr;
    if (weakkey || weakvalue) {
      h->marked |= static_cast<std::uint8_t>((weakkey ? kWeakKeyBit : 0) | (weakvalue ? kWeakValueBit : 0));
      // gclist is free for reuse because propagate took the table off the gray list before calling
      // here.
      h->gclist = st->weak;
      st->weak = obj2gco(h);
    }
  }
  for (int i = 0; i < h->sizearray; i++)
    if (!weakvalue || isstringvalue(&h->array[i]))
      markvalue(st, &h->array[i]);
  if (h->node == st->g->dummynode)
    return;
  for (int i = sizenode(h) - 1; i >= 0; i--) {
    Node* n = gnode(h, i);
    // The key of an empty entry is not marked here, so it may refer to an object already freed;
    // cleartables therefore tests the value first.
    if (!ttisnil(&n->val)) {
      if (!weakkey || isstringvalue(&n->key))
        markvalue(st, &n->key);
      if (!weakvalue || isstringvalue(&n->val))
        markvalue(st, &n->val);
    }
  }
}

void traverseproto(GCState* st, Proto* f)
{
  if (f->source)
    f->source->marked |= kMarkBit;
  for (int i = 0; i < f->sizek; i++)
    markvalue(st, &f->k[i]);
  for (int i = 0; i < f->sizeupvalues; i++)
    if (f->upvalues[i])
      f->upvalues[i]->marked |= kMarkBit;
  for (int i = 0; i < f->sizep; i++)
    if (f->p[i] && !(f->p[i]->marked & kMarkBit))
      markobject(st, obj2gco(f->p[i]));
  for (int i = 0; i < f->sizelocvars; i++)
    if (f->locvars[i].name)
      f->locvars[i].name->marked |= kMarkBit;
}

void traverseclosure(GCState* st, Closure* cl)
{
  if (cl->c.isC) {
    for (int i = 0; i < cl->c.nupvalues; i++)
      markvalue(st, &cl->c.upvalue[i]);
    return;
  }
  if (cl->l.p && !(cl->l.p->marked & kMarkBit))
    markobject(st, obj2gco(cl->l.p));
  markvalue(st, &cl->l.g);
  for (int i = 0; i < cl->l.nupvalues; i++) {
    UpVal* u = cl->l.upvals[i];
    // Slots start as null in luaF_newLclosure, so a closure still being filled can be traversed.
    if (u && !(u->marked & kMarkBit))
      markobject(st, obj2gco(u));
  }
}

void traversestack(GCState* st, lua_State* L1)
{
  markvalue(st, &L1->gt);
  // With top at slot 8 and frame tops at 12 and 20, slots 0 to 7 are marked and 8 to 20 are set to
  // nil, within the stack's size.
  Value* lim = L1->top;
  for (CallInfo* ci = L1->base_ci; ci <= L1->ci; ci++)
    if (lim < ci->top)
      lim = ci->top;
  Value* o = L1->stack;
  for (; o < L1->top; o++)
    markvalue(st, o);
  // Slots above the top are dead: clear them so stale values do not linger.
  for (; o <= lim && o < L1->stack + L1->stacksize; o++)
    setnilvalue(o);
}

void propagate(GCState* st)
{
  while (GCObject* o = st->gray) {
    switch (o->tt) {
    case LUA_TTABLE: {
      Table* h = reinterpret_cast<Table*>(o);
      // Unlinked before the traversal, which may push new gray objects and may reuse gclist for
      // the weak list.
      st->gray = h->gclist;
      traversetable(st, h);
      break;
    }
    case LUA_TFUNCTION: {
      ClosureHeader* c = reinterpret_cast<ClosureHeader*>(o);
      st->gray = c->gclist;
      traverseclosure(st, reinterpret_cast<Closure*>(o));
      break;
    }
    case LUA_TTHREAD: {
      lua_State* th = reinterpret_cast<lua_State*>(o);
      st->gray = th->gclist;
      traversestack(st, th);
      break;
    }
    case LUA_TPROTO: {
      Proto* p = reinterpret_cast<Proto*>(o);
      st->gray = p->gclist;
      traverseproto(st, p);
      break;
    }
    default:
      st->gray = nullptr;
      break;
    }
  }
}

// Strings never count as dead in weak tables.
bool iscleared(const Value* o)
{
  if (!iscollectable(o) || ttisstring(o) || ttiswstring(o))
    return false;
  return !ismarked(o->gc);
}

void cleartables(GCObject* l)
{
  while (l) {
    Table* h = reinterpret_cast<Table*>(l);
    for (int i = 0; i < h->sizearray; i++)
      if (iscleared(&h->array[i]))
        setnilvalue(&h->array[i]);
    if (h->node != nullptr) {
      for (int i = sizenode(h) - 1; i >= 0; i--) {
        Node* n = gnode(h, i);
        // One dead half removes the whole entry. Only the value is set to nil; the node stays in
        // place.
        if (!ttisnil(&n->val) && (iscleared(&n->key) || iscleared(&n->val)))
          setnilvalue(&n->val);
      }
    }
    l = h->gclist;
  }
}

std::size_t sizeOfObject(GCObject* o)
{
  switch (o->tt) {
  case LUA_TUSERDATA: {
    std::size_t len = reinterpret_cast<Udata*>(o)->len;
    return sizeof(Udata) + ((len & 1) ? sizeof(void*) : len); // odd: a boxed pointer
  }
  default:
    return 0;
  }
}

void freeobj(lua_State* L, GCObject* o)
{
  switch (o->tt) {
  case LUA_TPROTO:
    luaF_freeproto(L, reinterpret_cast<Proto*>(o));
    break;
  case LUA_TFUNCTION:
    luaF_freeclosure(L, reinterpret_cast<Closure*>(o));
    break;
  case LUA_TUPVAL:
    luaM_realloc(L, o, sizeof(UpVal), 0);
    break;
  case LUA_TTABLE:
    luaH_free(L, reinterpret_cast<Table*>(o));
    break;
  case LUA_TTHREAD:
    luaE_freethread(L, reinterpret_cast<lua_State*>(o));
    break;
  case LUA_TUSERDATA:
    luaM_realloc(L, o, sizeOfObject(o), 0);
    break;
  default:
    break;
  }
}

// Frees the unmarked objects of a list (all of them when `all`), clearing
// the marks of the survivors.
void sweeplist(lua_State* L, GCObject** p, bool all)
{
  GCObject* curr;
  while ((curr = *p) != nullptr) {
    if (!all && ismarked(curr)) {
      curr->marked &= static_cast<std::uint8_t>(~kMarkBit);
      p = &curr->next;
    } else {
      *p = curr->next;
      freeobj(L, curr);
    }
  }
}

void sweepstrings(lua_State* L, bool all)
{
  StringTable* tb = &G(L)->strt;
  for (int i = 0; i < tb->size; i++) {
    GCObject** p = &tb->hash[i];
    GCObject* curr;
    while ((curr = *p) != nullptr) {
      if (!all && ismarked(curr)) {
        curr->marked &= static_cast<std::uint8_t>(~kMarkBit);
        p = &curr->next;
      } else {
        *p = curr->next;
        LString* ts = reinterpret_cast<LString*>(curr);
        // The text is followed by a terminator of one unit: five units take 6 bytes, or 12 when
        // wide, plus the header.
        std::size_t bytes = sizeof(LString) + (ts->tt == LUA_TWSTRING ? (ts->len + 1) * 2 : ts->len + 1);
        tb->nuse--;
        luaM_realloc(L, ts, bytes, 0);
      }
    }
  }
}

// Moves unreachable userdata with a pending __gc to tmudata; returns their size.
std::size_t separateudata(lua_State* L, bool all)
{
  GlobalState* g = G(L);
  std::size_t deadmem = 0;
  GCObject** p = &g->rootudata;
  GCObject** lastcollected = &g->tmudata;
  // New entries go to the tail, so userdata already waiting keep their place ahead of them.
  while (*lastcollected)
    lastcollected = &(*lastcollected)->next;
  GCObject* curr;
  while ((curr = *p) != nullptr) {
    Udata* u = reinterpret_cast<Udata*>(curr);
    bool keep = !all && ismarked(curr);
    // Userdata with no pending finaliser stay in rootudata, where the sweep frees them directly if
    // they are unmarked.
    if (keep || !(curr->marked & kFinalisePendingBit) || fasttm(L, u->metatable, TM_GC) == nullptr) {
      p = &curr->next;
      continue;
    }
    deadmem += sizeOfObject(curr);
    *p = curr->next;
    curr->next = nullptr;
    *lastcollected = curr;
    lastcollected = &curr->next;
  }
  return deadmem;
}

void markroot(GCState* st, lua_State* L)
{
  GlobalState* g = st->g;
  markvalue(st, &g->defaultmeta);
  for (auto& m : g->typemeta)
    markvalue(st, &m);
  markvalue(st, &g->registry);
  markobject(st, obj2gco(g->mainthread));
  // A running coroutine may have no other reference the collector can see, so it is a root of its
  // own.
  if (L != g->mainthread)
    markobject(st, obj2gco(L));
  // Userdata waiting for their finaliser stay alive until it has run.
  for (GCObject* u = g->tmudata; u; u = u->next)
    if (!(u->marked & kMarkBit))
      markobject(st, u);
}

void callGCTM(lua_State* L)
{
  GlobalState* g = G(L);
  while (g->tmudata) {
    GCObject* o = g->tmudata;
    Udata* u = reinterpret_cast<Udata*>(o);
    // Taken off the queue before the call, because the handler can start another collection
    // through luaD_call and reach this loop again.
    g->tmudata = u->next;
    u->next = g->rootudata;
    g->rootudata = o;
    // With the bit clear, the next separateudata passes it over and the sweep frees it if it is
    // unreachable by then.
    u->marked &= static_cast<std::uint8_t>(~kFinalisePendingBit);
    const Value* tm = fasttm(L, u->metatable, TM_GC);
    if (tm && ttisfunction(tm)) {
      luaD_checkstack(L, 2);
      L->top[0] = *tm;
      setuvalue(L->top + 1, u);
      L->top += 2;
      luaD_call(L, L->top - 2, 0);
    }
  }
}

} // namespace

void luaC_link(lua_State* L, GCHeader* o, std::uint8_t tt)
{
  GlobalState* g = G(L);
  o->next = g->rootgc;
  g->rootgc = static_cast<GCObject*>(o);
  // Starts unmarked, so the object must be reachable from a root before the next collection.
  o->marked = 0;
  o->tt = tt;
}

void luaC_collectgarbage(lua_State* L)
{
  GlobalState* g = G(L);
  GCState st;
  st.g = g;
  markroot(&st, L);
  propagate(&st);
  std::size_t deadmem = separateudata(L, false);
  // A finaliser may use anything its userdata refers to, so these are marked and propagated before
  // weak tables are cleared and lists swept.
  for (GCObject* u = g->tmudata; u; u = u->next)
    if (!(u->marked & kMarkBit))
      markobject(&st, u);
  propagate(&st);
  // Must follow the second propagate: what that marked counts as alive, and it may have added weak
  // tables.
  cleartables(st.weak);
  // Weak tables reached only through finalised userdata were linked later; all
  // are on st.weak.
  sweeplist(L, &g->rootgc, false);
  sweeplist(L, &g->rootudata, false);
  // Userdata waiting on tmudata were marked; clear those marks too.
  for (GCObject* u = g->tmudata; u; u = u->next)
    u->marked &= static_cast<std::uint8_t>(~kMarkBit);
  sweepstrings(L, false);
  g->mainthread->marked |= kFixedBit;
  // A table of 256 buckets shrinks to 128 once it holds fewer than 64 strings; one of 64 buckets
  // or fewer is left alone.
  if (g->strt.nuse < static_cast<std::uint32_t>(g->strt.size / 4) && g->strt.size > 64)
    luaS_resize(L, g->strt.size / 2);
  if (g->buff.size > 64)
    luaZ_resizebuffer(L, &g->buff, g->buff.size / 2);
  std::size_t inuse = g->nblocks;
  // With 1000 in use and 300 awaiting finalisers the limit is 1700, so the next run comes sooner.
  // If the waiting part reaches twice the use, the limit falls back to the current use.
  g->GCthreshold = 2 * inuse > deadmem ? 2 * inuse - deadmem : inuse;
  // Comes last, with the sweep done and the threshold set, so a collection started by a handler
  // does not meet a half-finished one.
  callGCTM(L);
}

void luaC_checkGC(lua_State* L)
{
  GlobalState* g = G(L);
  if (g->nblocks >= g->GCthreshold || g->gcstress)
    luaC_collectgarbage(L);
}

// Takes reachable userdata too, and must come before luaC_callallgcTM, which runs only what is
// already on tmudata.
void luaC_separateall(lua_State* L) { separateudata(L, true); }

void luaC_callallgcTM(lua_State* L) { callGCTM(L); }

void luaC_freeall(lua_State* L)
{
  GlobalState* g = G(L);
  // Threads close their upvalues onto rootgc while being freed, so pop from
  // the head until the list is empty.
  while (GCObject* o = g->rootgc) {
    g->rootgc = o->next;
    freeobj(L, o);
  }
  // No finaliser runs from here on; those still wanted must have been called before.
  sweeplist(L, &g->rootudata, true);
  sweeplist(L, &g->tmudata, true);
}

void luaC_setstress(lua_State* L, bool on) { G(L)->gcstress = on; }

} // namespace script
