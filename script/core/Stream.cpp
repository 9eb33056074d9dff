// The chunk input stream and the scratch buffer.
#include "script/core/Stream.h"

#include "script/core/Mem.h"

namespace script {

// Hands out chunk bytes from blocks supplied by a reader callback, and sizes the scratch buffer.
// luaZ_init leaves the block empty, so the first read calls the reader; a null or empty block
// means the end of input. luaZ_read copies across block boundaries by refilling through
// luaZ_lookahead.
void luaZ_init(ZIO* z, lua_Chunkreader reader, void* data, const char* name)
{
  z->reader = reader;
  z->data = data;
  z->name = name;
  z->n = 0;
  z->p = nullptr;
  z->wide = false;
}

int luaZ_fill(ZIO* z)
{
  std::size_t size = 0;
  const char* buff = z->reader(nullptr, z->data, &size);
  if (buff == nullptr || size == 0)
    return EOZ;
  z->n = size - 1;
  z->p = buff;
  return static_cast<unsigned char>(*z->p++);
}

int luaZ_lookahead(ZIO* z)
{
  if (z->n == 0) {
    int c = luaZ_fill(z);
    if (c == EOZ)
      return EOZ;
    // luaZ_fill already consumed the byte it returned, so step back over it: for a 5-byte block, n
    // goes from 4 to 5.
    z->n++;
    z->p--;
  }
  return static_cast<unsigned char>(*z->p);
}

std::size_t luaZ_read(ZIO* z, void* b, std::size_t n)
{
  char* out = static_cast<char*>(b);
  while (n) {
    if (luaZ_lookahead(z) == EOZ)
      return n;
    std::size_t m = n <= z->n ? n : z->n;
    std::memcpy(out, z->p, m);
    z->n -= m;
    z->p += m;
    out += m;
    n -= m;
  }
  return 0;
}

char* luaZ_openspace(lua_State* L, Mbuffer* b, std::size_t n)
{
  if (n > b->size) {
    if (n < 32)
      n = 32;
    luaZ_resizebuffer(L, b, n);
  }
  return b->buffer;
}

void luaZ_resizebuffer(lua_State* L, Mbuffer* b, std::size_t size)
{
  // Tag 1 tells the allocation hook this is scratch memory.
  int oldTag = L->allocTag;
  L->allocTag = 1;
  try {
    b->buffer = static_cast<char*>(luaM_realloc(L, b->buffer, b->size, size));
  } catch (...) {
    L->allocTag = oldTag;
    throw;
  }
  L->allocTag = oldTag;
  // Updated only after success, so a throw leaves the size matching the old block.
  b->size = size;
}

} // namespace script
