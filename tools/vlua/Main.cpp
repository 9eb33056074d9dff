// vlua: runs one script (source or compiled chunk) in a fresh state with the
// base, string, table and coroutine libraries. `vlua SCRIPT [ARGS...]`, or
// the script on standard input when no name (or "-") is given. The
// arguments reach the script in the global table `arg` (arg[0] is the script
// name); a main chunk of this dialect has no `...`. An error prints its message to standard error
// and exits with 1; a bad option exits with 2.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "script/aux/ScriptFiles.h"
#include "script/lauxlib.h"
#include "script/lualib.h"
#include "tools/common/ToolFile.h"

namespace {

const char kUsage[] =
    "usage: vlua [SCRIPT [ARGS...]]\n"
    "Runs SCRIPT (a source or a compiled chunk; standard input when it is missing or \"-\")\n"
    "with the base, string, table and coroutine libraries; ARGS reach it in the table arg\n"
    "(arg[1], arg[2], ...; arg[0] is SCRIPT).\n";

bool ReadAll(std::istream& in, std::string& out) {
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void SetArgTable(lua_State* L, int argc, char** argv) {
  lua_pushliteral(L, "arg");
  lua_newtable(L);
  for (int i = 1; i < argc; ++i) {
    lua_pushstring(L, argv[i]);
    lua_rawseti(L, -2, i - 1);
  }
  lua_rawset(L, LUA_GLOBALSINDEX);
}

int Fail(lua_State* L) {
  const char* msg = lua_tostring(L, -1);
  std::fprintf(stderr, "vlua: %s\n", msg ? msg : "(error object is not a string)");
  lua_close(L);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && tool::IsHelp(argv[1])) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
    std::fprintf(stderr, "vlua: unknown option %s\n%s", argv[1], kUsage);
    return 2;
  }
  const bool fromStdin = argc < 2 || std::string(argv[1]) == "-";
  std::string chunk;
  std::string chunkName;
  if (fromStdin) {
    ReadAll(std::cin, chunk);
    chunkName = "=stdin";
  } else {
    std::string error;
    if (!tool::ReadFile(argv[1], &chunk, &error)) {
      std::fprintf(stderr, "vlua: %s\n", error.c_str());
      return 1;
    }
    chunkName = std::string("@") + argv[1];
  }

  // Scripts find their files (dofile, loadfile, require) relative to the
  // current folder, as with a stock interpreter.
  SetScriptFileOpener(OpenDiskScriptFile);
  lua_State* L = lua_open();
  if (!L) {
    std::fprintf(stderr, "vlua: cannot create the script state\n");
    return 1;
  }
  luaopen_base(L);
  luaopen_string(L);
  luaopen_table(L);
  lua_settop(L, 0);
  SetArgTable(L, argc, argv);

  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), chunkName.c_str()) != 0) return Fail(L);
  int nargs = 0;
  for (int i = 2; i < argc; ++i, ++nargs) lua_pushstring(L, argv[i]);
  if (lua_pcall(L, nargs, 0, 0) != 0) return Fail(L);
  std::fflush(stdout);
  lua_close(L);
  return 0;
}
