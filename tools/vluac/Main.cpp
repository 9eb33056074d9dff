// vluac: compiles a script source to a compiled chunk.
//   vluac -o OUT SOURCE
// The chunk name is "@" followed by SOURCE as given, so messages of the
// compiled script name the source file. The output depends only on the
// source text: compiling twice gives the same bytes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "script/lauxlib.h"
#include "script/lualib.h"
#include "tools/common/ToolFile.h"

namespace {

int Usage(std::FILE* to, int code) {
  std::fprintf(to, "usage: vluac -o OUT SOURCE\n");
  return code;
}

int AppendChunk(lua_State*, const void* p, size_t size, void* ud) {
  static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && tool::IsHelp(argv[1])) return Usage(stdout, 0);
  if (argc != 4 || std::strcmp(argv[1], "-o") != 0) return Usage(stderr, 2);
  const char* outName = argv[2];
  const char* sourceName = argv[3];

  std::string source, error;
  if (!tool::ReadFile(sourceName, &source, &error)) {
    std::fprintf(stderr, "vluac: %s\n", error.c_str());
    return 1;
  }

  lua_State* L = lua_open();
  if (!L) {
    std::fprintf(stderr, "vluac: cannot create the script state\n");
    return 1;
  }
  const std::string chunkName = std::string("@") + sourceName;
  if (luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) != 0) {
    const char* msg = lua_tostring(L, -1);
    std::fprintf(stderr, "vluac: %s\n", msg ? msg : "cannot compile");
    lua_close(L);
    return 1;
  }
  std::string chunk;
  const int dumped = lua_dump(L, AppendChunk, &chunk);
  lua_close(L);
  if (!dumped) {
    std::fprintf(stderr, "vluac: cannot dump %s\n", sourceName);
    return 1;
  }

  // Write beside the target and rename, so a failed build never leaves a
  // truncated chunk under the final name.
  const std::string tmpName = std::string(outName) + ".tmp";
  {
    std::ofstream out(tmpName, std::ios::binary | std::ios::trunc);
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "vluac: cannot write %s\n", outName);
      std::remove(tmpName.c_str());
      return 1;
    }
  }
  if (std::rename(tmpName.c_str(), outName) != 0) {
    std::fprintf(stderr, "vluac: cannot write %s\n", outName);
    std::remove(tmpName.c_str());
    return 1;
  }
  return 0;
}
