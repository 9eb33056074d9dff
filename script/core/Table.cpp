// Tables: an array part for keys 1..n and a hash part of nodes.
//
// The node part uses chained scatter with Brent's variation: a key lives in
// its main position unless a colliding key got there first, in which case the
// newcomer takes a free node linked from the main position; a key found in
// someone else's main position is moved out of the way. Free nodes are taken
// from the top down; when none is left the table is rehashed.
#include "script/core/Table.h"

#include "script/core/Debug.h"
#include "script/core/Gc.h"
#include "script/core/Mem.h"

#include <cmath>

namespace script {

constexpr int kMaxArray = 1 << kMaxBits;

static Node* hashpow2(const Table* t, std::uint32_t h) { return &t->node[h & static_cast<std::uint32_t>(sizenode(t) - 1)]; }

static Node* hashmod(const Table* t, std::uint32_t h)
{
  return &t->node[h % static_cast<std::uint32_t>((sizenode(t) - 1) | 1)];
}

static Node* hashnum(const Table* t, lua_Number n)
{
  n += 1; // -0 and 0 must land together
  std::uint32_t halves[2];
  std::memcpy(halves, &n, sizeof(n));
  return hashmod(t, halves[0] + halves[1]);
}

static Node* mainposition(const Table* t, const Value* key)
{
  switch (key->tt) {
  case LUA_TNUMBER:
    return hashnum(t, key->n);
  case LUA_TSTRING:
  case LUA_TWSTRING:
    return hashpow2(t, tsvalue(key)->hash);
  case LUA_TBOOLEAN:
    return hashpow2(t, static_cast<std::uint32_t>(key->b));
  default:
    return hashmod(t, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key->p)));
  }
}

// Array index of a number key, or -1.
static int arrayindex(const Value* key)
{
  if (ttisnumber(key)) {
    lua_Number n = key->n;
    if (n >= 1 && n <= kMaxArray) {
      int k = static_cast<int>(n);
      if (static_cast<lua_Number>(k) == n)
        return k;
    }
  }
  return -1;
}

static void setnodevector(lua_State* L, Table* t, int lsize)
{
  if (lsize > kMaxBits)
    luaG_runerror(L, "table overflow");
  if (lsize == 0) {
    t->node = G(L)->dummynode;
    t->lsizenode = 0;
    t->firstfree = nullptr; // no free node: the first insertion rehashes
    return;
  }
  int size = 1 << lsize;
  t->node = luaM_newvector<Node>(L, size);
  for (int i = 0; i < size; i++) {
    t->node[i].next = nullptr;
    setnilvalue(&t->node[i].key);
    setnilvalue(&t->node[i].val);
  }
  t->lsizenode = static_cast<std::uint8_t>(lsize);
  t->firstfree = &t->node[size - 1];
}

static void setarrayvector(lua_State* L, Table* t, int size)
{
  luaM_reallocvector(L, t->array, t->sizearray, size);
  for (int i = t->sizearray; i < size; i++)
    setnilvalue(&t->array[i]);
  t->sizearray = size;
}

Table* luaH_new(lua_State* L, int narray, int lnhash)
{
  Table* t = static_cast<Table*>(luaM_realloc(L, nullptr, 0, sizeof(Table)));
  luaC_link(L, t, LUA_TTABLE);
  const Value* tm = &G(L)->typemeta[LUA_TTABLE];
  // While the state opens the per-type tables do not exist yet.
  t->metatable = ttistable(tm) ? hvalue(tm) : nullptr;
  t->flags = 0xFF;
  t->array = nullptr;
  t->sizearray = 0;
  t->lsizenode = 0;
  t->node = G(L)->dummynode;
  t->firstfree = nullptr;
  t->gclist = nullptr;
  if (narray > kMaxArray)
    luaG_runerror(L, "table overflow");
  setarrayvector(L, t, narray);
  setnodevector(L, t, lnhash);
  return t;
}

Table* luaH_newhinted(lua_State* L, int narray, int lnhash)
{
  if (narray > kMaxArray || lnhash > kMaxBits)
    luaG_runerror(L, "table overflow");
  return luaH_new(L, narray < kMaxHintedArray ? narray : kMaxHintedArray,
                  lnhash < kMaxHintedBits ? lnhash : kMaxHintedBits);
}

void luaH_free(lua_State* L, Table* t)
{
  if (t->node != G(L)->dummynode)
    luaM_freearray(L, t->node, sizenode(t));
  luaM_freearray(L, t->array, t->sizearray);
  luaM_realloc(L, t, sizeof(Table), 0);
}

// ---- reads ------------------------------------------------------------------

const Value* luaH_getnum(Table* t, int key)
{
  if (static_cast<unsigned>(key) - 1u < static_cast<unsigned>(t->sizearray))
    return &t->array[key - 1];
  lua_Number nk = key;
  for (Node* n = hashnum(t, nk); n; n = n->next) {
    if (ttisnumber(&n->key) && n->key.n == nk)
      return &n->val;
  }
  return &luaO_nilobject;
}

static const Value* getgeneric(Table* t, const Value* key)
{
  for (Node* n = mainposition(t, key); n; n = n->next) {
    if (luaO_rawequalObj(&n->key, key))
      return &n->val;
  }
  return &luaO_nilobject;
}

const Value* luaH_get(Table* t, const Value* key)
{
  switch (key->tt) {
  case LUA_TSTRING:
  case LUA_TWSTRING:
    return luaH_getstr(t, tsvalue(key));
  case LUA_TNUMBER: {
    int k = arrayindex(key);
    if (k > 0 && k <= t->sizearray)
      return &t->array[k - 1];
    for (Node* n = hashnum(t, key->n); n; n = n->next) {
      if (ttisnumber(&n->key) && n->key.n == key->n)
        return &n->val;
    }
    return &luaO_nilobject;
  }
  case LUA_TNIL:
    return &luaO_nilobject;
  default:
    return getgeneric(t, key);
  }
}

// ---- rehash -----------------------------------------------------------------

// nums[i] counts the integer keys k with 2^(i-1) < k <= 2^i (nums[0]: k = 1).
static void countint(const Value* key, int* nums, int* total)
{
  int k = arrayindex(key);
  if (k > 0) {
    nums[luaO_log2(static_cast<unsigned>(k - 1)) + 1]++;
    (*total)++;
  }
}

static int computesizes(const int nums[], int totalInts)
{
  int twotoi = 1; // 2^i
  int a = 0;      // integer keys up to 2^i
  int n = 0;      // chosen array size
  for (int i = 0; i <= kMaxBits && twotoi / 2 < totalInts; i++, twotoi *= 2) {
    a += nums[i];
    if (a > twotoi / 2)
      n = twotoi;
  }
  return n;
}

static void resize(lua_State* L, Table* t, int nasize, int lnh)
{
  int oldasize = t->sizearray;
  int oldlsize = t->lsizenode;
  Node* oldnode = t->node;
  bool oldDummy = oldnode == G(L)->dummynode;
  if (nasize > oldasize)
    setarrayvector(L, t, nasize);
  setnodevector(L, t, lnh);
  if (nasize < oldasize) {
    // Keys beyond the new array size move into the node part.
    t->sizearray = nasize;
    for (int i = nasize; i < oldasize; i++) {
      if (!ttisnil(&t->array[i]))
        *luaH_setnum(L, t, i + 1) = t->array[i];
    }
    luaM_reallocvector(L, t->array, oldasize, nasize);
  }
  for (int i = (1 << oldlsize) - 1; i >= 0; i--) {
    Node* old = &oldnode[i];
    if (!ttisnil(&old->val))
      *luaH_set(L, t, &old->key) = old->val;
  }
  if (!oldDummy)
    luaM_freearray(L, oldnode, 1 << oldlsize);
}

// Resizes both parts for the keys present plus `extra`, the key being inserted.
static void rehash(lua_State* L, Table* t, const Value* extra)
{
  int nums[kMaxBits + 1] = {};
  int totalInts = 0;
  for (int i = 0; i < t->sizearray; i++) {
    if (!ttisnil(&t->array[i])) {
      nums[luaO_log2(static_cast<unsigned>(i)) + 1]++;
      totalInts++;
    }
  }
  int totalKeys = totalInts;
  if (t->node != G(L)->dummynode) {
    for (int i = sizenode(t) - 1; i >= 0; i--) {
      Node* n = &t->node[i];
      if (!ttisnil(&n->val)) {
        countint(&n->key, nums, &totalInts);
        totalKeys++;
      }
    }
  }
  countint(extra, nums, &totalInts);
  totalKeys++;
  int na = computesizes(nums, totalInts);
  int inArray = 0;
  for (int i = 0, twotoi = 1; twotoi <= na && i <= kMaxBits; i++, twotoi *= 2)
    inArray += nums[i];
  int nh = totalKeys - inArray;
  resize(L, t, na, nh > 0 ? luaO_log2(static_cast<unsigned>(nh)) + 1 : 0);
}

// ---- writes -----------------------------------------------------------------

// Inserts a key known to be absent; may rehash and retry.
static Value* newkey(lua_State* L, Table* t, const Value* key)
{
  Node* mp = mainposition(t, key);
  if (!ttisnil(&mp->val) || mp == G(L)->dummynode) {
    // Find a free node from the top down.
    Node* n = nullptr;
    if (t->firstfree) {
      while (t->firstfree >= t->node) {
        if (ttisnil(&t->firstfree->key)) {
          n = t->firstfree;
          break;
        }
        t->firstfree--;
      }
    }
    if (n == nullptr) {
      rehash(L, t, key);
      return luaH_set(L, t, key);
    }
    Node* othern = mainposition(t, &mp->key);
    if (othern != mp) {
      // The colliding key is out of its main position: move it to the free node.
      while (othern->next != mp)
        othern = othern->next;
      othern->next = n;
      *n = *mp;
      mp->next = nullptr;
      setnilvalue(&mp->val);
    } else {
      n->next = mp->next;
      mp->next = n;
      mp = n;
    }
  }
  mp->key = *key;
  return &mp->val;
}

Value* luaH_set(lua_State* L, Table* t, const Value* key)
{
  const Value* p = luaH_get(t, key);
  t->flags = 0;
  if (p != &luaO_nilobject)
    return const_cast<Value*>(p);
  if (ttisnil(key))
    luaG_runerror(L, "table index is nil");
  if (ttisnumber(key) && std::isnan(key->n))
    luaG_runerror(L, "table index is NaN");
  return newkey(L, t, key);
}

Value* luaH_setnum(lua_State* L, Table* t, int key)
{
  const Value* p = luaH_getnum(t, key);
  if (p != &luaO_nilobject)
    return const_cast<Value*>(p);
  Value k;
  setnvalue(&k, key);
  return newkey(L, t, &k);
}

Value* luaH_setstr(lua_State* L, Table* t, LString* key)
{
  const Value* p = luaH_getstr(t, key);
  t->flags = 0;
  if (p != &luaO_nilobject)
    return const_cast<Value*>(p);
  Value k;
  setsvalue(&k, key);
  return newkey(L, t, &k);
}

// ---- traversal --------------------------------------------------------------

// Position of key in the traversal order: array slots first, then nodes.
static int findindex(lua_State* L, Table* t, const Value* key)
{
  if (ttisnil(key))
    return -1;
  int k = arrayindex(key);
  if (k > 0 && k <= t->sizearray)
    return k - 1;
  for (Node* n = mainposition(t, key); n; n = n->next) {
    if (luaO_rawequalObj(&n->key, key) && n != G(L)->dummynode)
      return static_cast<int>(n - t->node) + t->sizearray;
  }
  luaG_runerror(L, "invalid key for `next'");
}

int luaH_next(lua_State* L, Table* t, Value* key)
{
  int i = findindex(L, t, key) + 1;
  for (; i < t->sizearray; i++) {
    if (!ttisnil(&t->array[i])) {
      setnvalue(key, i + 1);
      key[1] = t->array[i];
      return 1;
    }
  }
  if (t->node == G(L)->dummynode)
    return 0;
  for (i -= t->sizearray; i < sizenode(t); i++) {
    if (!ttisnil(&t->node[i].val)) {
      key[0] = t->node[i].key;
      key[1] = t->node[i].val;
      return 1;
    }
  }
  return 0;
}

} // namespace script
