// Opening and closing a state, and threads.
#include "script/core/State.h"

#include "script/core/Do.h"
#include "script/core/Func.h"
#include "script/core/Gc.h"
#include "script/core/Lexer.h"
#include "script/core/Mem.h"
#include "script/core/Strings.h"
#include "script/core/Table.h"
#include "script/core/TagMethods.h"

#include <cstdlib>

namespace script {

namespace {

// Builds and tears down interpreter states and the threads inside them. lua_open takes one block
// for the main thread and the global state, fills in plain values that cannot fail, then runs the
// allocating steps in f_luaopen under protection. Because the plain values come first, a failure
// halfway can go through the same close_state that lua_close uses after running finalisers.
// Further threads share their creator's GlobalState but own their stack and frames.
void* defaultAlloc(void*, void* block, std::size_t, std::size_t newSize, int, int)
{
  if (newSize == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, newSize);
}

int defaultPanic(lua_State*) { return 0; }

// The main thread and the global state live in one block.
struct MainBlock {
  // Must stay the first member: close_state casts the lua_State pointer back to MainBlock to free
  // both parts.
  lua_State l;
  GlobalState g;
};

void stack_init(lua_State* L1, lua_State* L)
{
  L1->base_ci = luaM_newvector<CallInfo>(L, kBasicCiSize);
  L1->ci = L1->base_ci;
  L1->ci->state = CI_C; // the base frame counts as C: nothing can yield into it
  L1->ci->savedpc = nullptr;
  L1->ci->tailcalls = 0;
  L1->ci->nresults = 0;
  L1->size_ci = kBasicCiSize;
  L1->end_ci = L1->base_ci + L1->size_ci;
  L1->stack = luaM_newvector<Value>(L, kBasicStackSize + kExtraStack);
  L1->stacksize = kBasicStackSize + kExtraStack;
  for (int i = 0; i < L1->stacksize; i++)
    setnilvalue(&L1->stack[i]);
  L1->top = L1->stack;
  // Of the 45 slots, indexes 0 to 39 are usable and the last 5 stay in reserve beyond this limit.
  L1->stack_last = L1->stack + (L1->stacksize - kExtraStack) - 1;
  setnilvalue(L1->top++); // the base frame's function slot
  L1->base = L1->ci->base = L1->top;
  L1->ci->top = L1->top + LUA_MINSTACK;
}

void freestack(lua_State* L, lua_State* L1)
{
  luaM_freearray(L, L1->base_ci, L1->size_ci);
  luaM_freearray(L, L1->stack, L1->stacksize);
}

// Leaves the GCHeader fields alone, so luaE_newthread can link the object before calling this.
// Null pointers with zero sizes let a thread be freed even when stack_init stopped partway.
void preinit_state(lua_State* L)
{
  L->stack = nullptr;
  L->stacksize = 0;
  L->errorJmp = nullptr;
  L->nCcalls = 0;
  L->allocTag = 0;
  L->base_ci = L->ci = nullptr;
  L->size_ci = 0;
  L->errfunc = 0;
  L->openupval = nullptr;
  L->gclist = nullptr;
  L->top = L->base = nullptr;
  setnilvalue(&L->gt);
}

// Everything of lua_open that may fail, run protected.
void f_luaopen(lua_State* L, void*)
{
  GlobalState* g = G(L);
  stack_init(L, L);
  for (int i = 0; i < LUA_NUMTYPES; i++)
    setnilvalue(&g->typemeta[i]);
  g->strt.size = 0;
  // The old size is 0, so this moves nothing and only creates buckets. It must precede the first
  // string, because lookups index the bucket array unchecked.
  luaS_resize(L, 32);
  Table* defmeta = luaH_new(L, 0, 0);
  defmeta->metatable = defmeta;
  sethvalue(&g->defaultmeta, defmeta);
  for (int i = 1; i < LUA_NUMTYPES; i++) {
    Table* t = luaH_new(L, 0, 0);
    t->metatable = defmeta;
    sethvalue(&g->typemeta[i], t);
  }
  // Created after the loop so that globals and registry pick up the table metatable. The last
  // argument is a base-2 logarithm: 4 makes 16 nodes.
  sethvalue(&L->gt, luaH_new(L, 0, 4));
  sethvalue(&g->registry, luaH_new(L, 4, 4));
  luaT_init(L);
  luaX_init(L);
  g->memerrmsg = luaS_new(L, "not enough memory");
  luaS_fix(g->memerrmsg);
  g->GCthreshold = 4 * g->nblocks;
}

void close_state(lua_State* L)
{
  GlobalState* g = G(L);
  luaF_close(L, L->stack);
  luaC_freeall(L);
  luaS_freeall(L);
  luaZ_freebuffer(L, &g->buff);
  freestack(L, L);
  // The block came from malloc rather than frealloc, and it holds the global state the earlier
  // steps use, so it goes last.
  std::free(reinterpret_cast<MainBlock*>(L));
}

} // namespace

lua_State* luaE_newthread(lua_State* L)
{
  lua_State* L1 = static_cast<lua_State*>(luaM_realloc(L, nullptr, 0, sizeof(lua_State)));
  luaC_link(L, L1, LUA_TTHREAD);
  preinit_state(L1);
  L1->l_G = L->l_G;
  stack_init(L1, L);
  L1->gt = L->gt;
  return L1;
}

void luaE_freethread(lua_State* L, lua_State* L1)
{
  luaF_close(L1, L1->stack);
  freestack(L, L1);
  luaM_realloc(L, L1, sizeof(lua_State), 0);
}

} // namespace script

using namespace script;

lua_State* lua_open()
{
  auto* block = static_cast<MainBlock*>(std::malloc(sizeof(MainBlock)));
  if (!block)
    return nullptr;
  lua_State* L = &block->l;
  GlobalState* g = &block->g;
  L->tt = LUA_TTHREAD;
  L->marked = kFixedBit;
  L->next = nullptr;
  preinit_state(L);
  L->l_G = g;
  g->mainthread = L;
  g->frealloc = defaultAlloc;
  g->ud = nullptr;
  g->strt.hash = nullptr;
  g->strt.nuse = 0;
  g->strt.size = 0;
  g->rootgc = nullptr;
  g->rootudata = nullptr;
  g->tmudata = nullptr;
  luaZ_initbuffer(&g->buff);
  g->GCthreshold = ~std::size_t(0); // no collection while opening
  g->nblocks = sizeof(MainBlock);
  g->panic = defaultPanic;
  setnilvalue(&g->registry);
  setnilvalue(&g->defaultmeta);
  // Tables without a hash part share this node, and lookups walk it like a real one; a nil key and
  // null link end the search at once.
  g->dummynode->next = nullptr;
  setnilvalue(&g->dummynode->key);
  setnilvalue(&g->dummynode->val);
  for (auto& name : g->tmname)
    name = nullptr;
  for (auto& m : g->typemeta)
    setnilvalue(&m);
  g->memerrmsg = nullptr;
  g->nestedResumes = 0;
  g->gcstress = false;
  g->budgeted = false;
  g->budget = 0;
  if (luaD_rawrunprotected(L, f_luaopen, nullptr) != 0) {
    close_state(L);
    return nullptr;
  }
  return L;
}

void lua_close(lua_State* L)
{
  L = G(L)->mainthread; // closing any thread closes the whole state
  luaF_close(L, L->stack);
  luaC_separateall(L);
  L->errfunc = 0;
  // Run every finaliser, restarting after each error until none is left.
  do {
    // An error can leave frames, values and a C-call count behind, so each attempt restarts from
    // the bare base frame.
    L->ci = L->base_ci;
    L->base = L->top = L->ci->base;
    L->nCcalls = 0;
  } while (luaD_rawrunprotected(L, [](lua_State* l, void*) { luaC_callallgcTM(l); }, nullptr) != 0);
  close_state(L);
}
