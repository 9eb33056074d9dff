// String buffers: bytes (or 16-bit units in wide mode) gather in the inline
// area; a full area becomes a piece on the stack, and pieces are merged so
// that no more than a handful pile up and the longer ones stay at the bottom.
#include <cstring>

#include "script/lauxlib.h"

namespace {

constexpr int kPieceLimit = 9;

size_t Used(const luaL_Buffer* B) {
  return static_cast<size_t>(B->p - B->buffer);
}
size_t Free(const luaL_Buffer* B) {
  return LUAL_BUFFERSIZE - Used(B);
}

// Length in bytes of the piece at idx (units count two bytes in wide mode).
size_t PieceBytes(const luaL_Buffer* B, int idx) {
  return lua_strlen(B->L, idx) * (B->wide ? 2 : 1);
}

void PushPiece(luaL_Buffer* B, const char* bytes, size_t n) {
  if (B->wide)
    lua_pushlwstring(B->L, reinterpret_cast<const lua_WChar*>(bytes), n / 2);
  else
    lua_pushlstring(B->L, bytes, n);
}

// Pushes the inline area as a piece; false when it was empty.
bool EmptyBuffer(luaL_Buffer* B) {
  const size_t n = Used(B);
  if (n == 0) return false;
  PushPiece(B, B->buffer, n);
  B->p = B->buffer;
  B->lvl++;
  return true;
}

void AdjustStack(luaL_Buffer* B) {
  if (B->lvl <= 1) return;
  lua_State* L = B->L;
  int toget = 1;
  size_t toplen = PieceBytes(B, -1);
  do {
    const size_t l = PieceBytes(B, -(toget + 1));
    if (B->lvl - toget + 1 >= kPieceLimit || toplen > l) {
      toplen += l;
      toget++;
    } else {
      break;
    }
  } while (toget < B->lvl);
  lua_concat(L, toget);
  B->lvl = B->lvl - toget + 1;
}

void Init(lua_State* L, luaL_Buffer* B, int wide) {
  B->L = L;
  B->p = B->buffer;
  B->lvl = 0;
  B->wide = wide;
}

}  // namespace

void luaL_buffinit(lua_State* L, luaL_Buffer* B) {
  Init(L, B, 0);
}
void luaL_wbuffinit(lua_State* L, luaL_Buffer* B) {
  Init(L, B, 1);
}

char* luaL_prepbuffer(luaL_Buffer* B) {
  if (EmptyBuffer(B)) AdjustStack(B);
  return B->buffer;
}

void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l) {
  while (l > 0) {
    if (Free(B) == 0) luaL_prepbuffer(B);
    const size_t n = l < Free(B) ? l : Free(B);
    std::memcpy(B->p, s, n);
    B->p += n;
    s += n;
    l -= n;
  }
}

void luaL_addstring(luaL_Buffer* B, const char* s) {
  luaL_addlstring(B, s, std::strlen(s));
}

void luaL_addlwstring(luaL_Buffer* B, const lua_WChar* s, size_t l) {
  for (size_t i = 0; i < l; ++i) {
    if (Free(B) < sizeof(lua_WChar)) luaL_prepbuffer(B);
    std::memcpy(B->p, &s[i], sizeof(lua_WChar));
    B->p += sizeof(lua_WChar);
  }
}

void luaL_pushresult(luaL_Buffer* B) {
  EmptyBuffer(B);
  if (B->lvl == 0 && B->wide) {
    const lua_WChar none = 0;
    lua_pushlwstring(B->L, &none, 0);
  } else {
    lua_concat(B->L, B->lvl);
  }
  B->lvl = 1;
}

void luaL_addvalue(luaL_Buffer* B) {
  lua_State* L = B->L;
  const size_t vl = PieceBytes(B, -1);
  if (vl <= Free(B)) {
    const void* src = B->wide ? static_cast<const void*>(lua_towstring(L, -1)) : lua_tostring(L, -1);
    std::memcpy(B->p, src, vl);
    B->p += vl;
    lua_pop(L, 1);
  } else {
    if (EmptyBuffer(B)) lua_insert(L, -2);  // keep the value on top of the pieces
    B->lvl++;
    AdjustStack(B);
  }
}
