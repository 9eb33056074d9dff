// Small helpers shared by the library files.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

#include "script/lua.h"

// isspace for a char of any sign.
inline bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Encodes 16-bit units as UTF-8; paired surrogates join, lone ones become U+FFFD.
void AppendUtf8(std::string& out, const lua_WChar* s, size_t n);

// A position argument relative to a length: negative counts from the end.
inline long RelativePosition(long pos, size_t len) {
  return pos >= 0 ? pos : static_cast<long>(len) + pos + 1;
}

// `string.pack` and `string.unpack` (PackLib.cpp).
int str_pack(lua_State* L);
int str_unpack(lua_State* L);
