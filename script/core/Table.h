// Tables: a hash part of chained nodes and an array part for keys 1..n.
#pragma once

#include "script/core/State.h"

namespace script {

constexpr int kMaxBits = 24; // at most 2^24 array slots and nodes

inline Node* gnode(Table* t, int i) { return &t->node[i]; }
inline int sizenode(const Table* t) { return 1 << t->lsizenode; }
// A table without a node part points at the global dummy node.

// A new table with narray array slots and 2^lnhash nodes; lnhash 0 means no
// node part (the shared dummy node).
Table* luaH_new(lua_State* L, int narray, int lnhash);
// A table for a constructor's size hints: a hint beyond the limits raises
// "table overflow" as luaH_new does, but at most kMaxHintedArray slots and
// 2^kMaxHintedBits nodes are made up front (no list our compiler emits is
// longer); a larger table grows as it is filled.
constexpr int kMaxHintedArray = 1 << 18;
constexpr int kMaxHintedBits = 16;
Table* luaH_newhinted(lua_State* L, int narray, int lnhash);
void luaH_free(lua_State* L, Table* t);

// Raw reads; a missing key gives &luaO_nilobject.
const Value* luaH_get(Table* t, const Value* key);
const Value* luaH_getnum(Table* t, int key);
// String or wide string key: identity comparison along its chain.
inline const Value* luaH_getstr(Table* t, LString* key)
{
  Node* n = &t->node[key->hash & static_cast<std::uint32_t>(sizenode(t) - 1)];
  do {
    if (n->key.gc == reinterpret_cast<GCObject*>(key) && n->key.tt == key->tt)
      return &n->val;
    n = n->next;
  } while (n);
  return &luaO_nilobject;
}
// Raw writes: the value slot of key, created when absent.
Value* luaH_set(lua_State* L, Table* t, const Value* key);
Value* luaH_setnum(lua_State* L, Table* t, int key);
Value* luaH_setstr(lua_State* L, Table* t, LString* key);
// Traversal step: replaces key (at key[0]) by the next key and value (key[1]).
int luaH_next(lua_State* L, Table* t, Value* key);

} // namespace script
