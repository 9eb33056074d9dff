// The string table: one chained hash table interning strings and wide strings.
#include "script/core/Strings.h"

#include "script/core/Gc.h"
#include "script/core/Mem.h"

namespace script {

// Keeps one copy of each distinct string, so equal strings of one kind share an object.
// luaS_newlstr and luaS_newlwstr hash the input, search one bucket chain and call newString only
// on a miss; it links the object in and doubles the table when it gets crowded. Both kinds share
// the chains, told apart by type tag. Userdata are not interned and go on a list of their own.
static std::size_t stringSize(int tt, std::size_t len)
{
  return sizeof(LString) + (tt == LUA_TWSTRING ? (len + 1) * sizeof(lua_WChar) : len + 1);
}

void luaS_resize(lua_State* L, int newSize)
{
  GlobalState* g = G(L);
  GCObject** newHash = luaM_newvector<GCObject*>(L, newSize);
  for (int i = 0; i < newSize; i++)
    newHash[i] = nullptr;
  StringTable* tb = &g->strt;
  for (int i = 0; i < tb->size; i++) {
    GCObject* p = tb->hash[i];
    while (p) {
      GCObject* next = p->next;
      std::uint32_t h = static_cast<LString*>(static_cast<GCHeader*>(p))->hash;
      // The mask needs newSize to be a power of two. Hash 37 sits in slot 5 of 32 buckets and
      // moves to slot 37 of 64.
      int slot = static_cast<int>(h & static_cast<std::uint32_t>(newSize - 1));
      p->next = newHash[slot];
      newHash[slot] = p;
      p = next;
    }
  }
  luaM_freearray(L, tb->hash, tb->size);
  tb->size = newSize;
  tb->hash = newHash;
}

static LString* newString(lua_State* L, int tt, const void* data, std::size_t len, std::uint32_t h)
{
  std::size_t bytes = stringSize(tt, len);
  LString* ts = static_cast<LString*>(luaM_realloc(L, nullptr, 0, bytes));
  ts->tt = static_cast<std::uint8_t>(tt);
  ts->marked = 0;
  ts->reserved = 0;
  ts->hash = h;
  ts->len = static_cast<std::uint32_t>(len);
  // Includes the terminator: three wide units give 8 bytes, of which 6 are copied and 2 zeroed.
  std::size_t dataBytes = bytes - sizeof(LString);
  std::memcpy(ts->data(), data, dataBytes - (tt == LUA_TWSTRING ? 2 : 1));
  std::memset(ts->data() + dataBytes - (tt == LUA_TWSTRING ? 2 : 1), 0, tt == LUA_TWSTRING ? 2 : 1);
  StringTable* tb = &G(L)->strt;
  int slot = static_cast<int>(h & static_cast<std::uint32_t>(tb->size - 1));
  ts->next = tb->hash[slot];
  tb->hash[slot] = reinterpret_cast<GCObject*>(ts);
  tb->nuse++;
  // Growth comes after linking, so the new string is rehashed with the rest: the 33rd entry in 32
  // buckets brings 64.
  if (tb->nuse > static_cast<std::uint32_t>(tb->size) && tb->size < (1 << 30))
    luaS_resize(L, tb->size * 2);
  return ts;
}

LString* luaS_newlstr(lua_State* L, const char* str, std::size_t len)
{
  std::uint32_t h = luaS_hash(reinterpret_cast<const unsigned char*>(str), len);
  StringTable* tb = &G(L)->strt;
  for (GCObject* o = tb->hash[h & static_cast<std::uint32_t>(tb->size - 1)]; o; o = o->next) {
    LString* ts = reinterpret_cast<LString*>(o);
    // The hash only samples long strings, so different contents can share it and the bytes must be
    // compared.
    if (ts->tt == LUA_TSTRING && ts->len == len && std::memcmp(str, ts->data(), len) == 0)
      return ts;
  }
  return newString(L, LUA_TSTRING, str, len, h);
}

LString* luaS_newlwstr(lua_State* L, const lua_WChar* str, std::size_t len)
{
  std::uint32_t h = luaS_hash(str, len);
  StringTable* tb = &G(L)->strt;
  for (GCObject* o = tb->hash[h & static_cast<std::uint32_t>(tb->size - 1)]; o; o = o->next) {
    LString* ts = reinterpret_cast<LString*>(o);
    if (ts->tt == LUA_TWSTRING && ts->len == len && std::memcmp(str, ts->wdata(), len * sizeof(lua_WChar)) == 0)
      return ts;
  }
  return newString(L, LUA_TWSTRING, str, len, h);
}

void luaS_freeall(lua_State* L)
{
  StringTable* tb = &G(L)->strt;
  for (int i = 0; i < tb->size; i++) {
    GCObject* p = tb->hash[i];
    while (p) {
      GCObject* next = p->next;
      LString* ts = reinterpret_cast<LString*>(p);
      // No mark is checked, so fixed strings go too; the size is recomputed from tag and length to
      // match the allocation.
      luaM_realloc(L, ts, stringSize(ts->tt, ts->len), 0);
      p = next;
    }
  }
  luaM_freearray(L, tb->hash, tb->size);
  tb->hash = nullptr;
  tb->size = 0;
  tb->nuse = 0;
}

Udata* luaS_newudata(lua_State* L, std::size_t size)
{
  size = (size + 1) & ~std::size_t(1);
  Udata* u = static_cast<Udata*>(luaM_realloc(L, nullptr, 0, sizeof(Udata) + size));
  u->tt = LUA_TUSERDATA;
  u->marked = kFinalisePendingBit;
  u->len = static_cast<std::uint32_t>(size);
  // Read without a type check, so the per-type tables must exist before the first userdata is
  // created.
  u->metatable = hvalue(&G(L)->typemeta[LUA_TUSERDATA]);
  GlobalState* g = G(L);
  u->next = g->rootudata;
  g->rootudata = reinterpret_cast<GCObject*>(u);
  return u;
}

} // namespace script
