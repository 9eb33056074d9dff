// The chunk input stream: reads bytes, or 16-bit units in wide mode, from a
// reader callback.
#pragma once

#include "script/core/State.h"

namespace script {

struct ZIO {
  std::size_t n;      // bytes left in the current block
  const char* p;      // current position in the block
  lua_Chunkreader reader;
  void* data;         // reader's user data
  const char* name;   // chunk name
  bool wide;          // characters are UTF-16LE units
};

constexpr int EOZ = -1;

void luaZ_init(ZIO* z, lua_Chunkreader reader, void* data, const char* name);
// Refills from the reader and returns the next byte, or EOZ.
int luaZ_fill(ZIO* z);
inline int zgetbyte(ZIO* z)
{
  if (z->n > 0) {
    z->n--;
    return static_cast<unsigned char>(*z->p++);
  }
  return luaZ_fill(z);
}
// Next character: a byte, or a little-endian unit in wide mode (EOZ when
// fewer than 2 bytes remain).
inline int zgetc(ZIO* z)
{
  int lo = zgetbyte(z);
  if (!z->wide || lo == EOZ)
    return lo;
  int hi = zgetbyte(z);
  return hi == EOZ ? EOZ : lo | (hi << 8);
}
// Peeks at the next byte without consuming it (EOZ at the end).
int luaZ_lookahead(ZIO* z);
// Reads n bytes; returns the count still missing (0 on success).
std::size_t luaZ_read(ZIO* z, void* b, std::size_t n);

// Scratch-buffer helpers.
inline void luaZ_initbuffer(Mbuffer* b) { b->buffer = nullptr; b->size = 0; }
// Makes the buffer hold at least n bytes (at least 32), returns it.
char* luaZ_openspace(lua_State* L, Mbuffer* b, std::size_t n);
void luaZ_resizebuffer(lua_State* L, Mbuffer* b, std::size_t size);
inline void luaZ_freebuffer(lua_State* L, Mbuffer* b) { luaZ_resizebuffer(L, b, 0); }

} // namespace script
