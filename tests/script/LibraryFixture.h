// A fresh state with the base, string and table libraries, and helpers that
// run a chunk and render its results as text. With VANTOREL_SCRIPT_GC_STRESS
// set, every collector check runs a full cycle.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "script/core/Gc.h"

#include "script/lauxlib.h"
#include "script/lualib.h"

class LibraryTest : public ::testing::Test {
 public:
  void SetUp() override {
    L = lua_open();
    ASSERT_NE(L, nullptr);
    if (std::getenv("VANTOREL_SCRIPT_GC_STRESS")) script::luaC_setstress(L, true);
    luaopen_base(L);
    luaopen_string(L);
    luaopen_table(L);
    lua_settop(L, 0);
  }
  void TearDown() override { lua_close(L); }

  // Runs `code` (chunk name "=t") and joins its results with '|': strings as
  // their bytes, wide strings as "W(" + the low bytes + ")", other values as
  // tostring gives them. A failure gives "ERR:" and the message.
  std::string Eval(const std::string& code) {
    const int base = lua_gettop(L);
    int status = luaL_loadbuffer(L, code.data(), code.size(), "=t");
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    std::string out;
    if (status != 0) {
      const char* msg = lua_tostring(L, -1);
      out = std::string("ERR:") + (msg ? msg : "?");
    } else {
      for (int i = base + 1; i <= lua_gettop(L); ++i) {
        if (i > base + 1) out += "|";
        out += Render(i);
      }
    }
    lua_settop(L, base);
    return out;
  }

  std::string Render(int i) {
    switch (lua_type(L, i)) {
      case LUA_TSTRING:
        return std::string(lua_tostring(L, i), lua_strlen(L, i));
      case LUA_TWSTRING: {
        std::string s = "W(";
        const lua_WChar* w = lua_towstring(L, i);
        for (size_t k = 0; k < lua_strlen(L, i); ++k) s.push_back(static_cast<char>(w[k] & 0xFF));
        return s + ")";
      }
      case LUA_TNIL:
        return "nil";
      case LUA_TBOOLEAN:
        return lua_toboolean(L, i) ? "true" : "false";
      case LUA_TNUMBER: {
        lua_pushvalue(L, i);
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
      }
      default:
        return lua_typename(L, lua_type(L, i));
    }
  }

  lua_State* L = nullptr;
};

struct EvalCase {
  const char* code;
  std::string want;
};

// Bytes from a list of values, for binary results.
inline std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}
