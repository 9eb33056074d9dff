// chunkc -o OUT SOURCE: compiles a script source to a chunk with the script
// machine's core only. The chunk name is "@" followed by SOURCE as given, as
// with vluac, so both give the same bytes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "script/lua.h"
#include "tools/common/ToolFile.h"

namespace {

int Usage(std::FILE* out, int code) {
  std::fprintf(out, "usage: chunkc -o OUT SOURCE\n");
  return code;
}

// What ReadAll needs between calls: the text, borrowed from main, and whether it has been handed
// over.
struct Source {
  const std::string* text;
  bool done;
};

// Reader for lua_load, which calls it until it gets null. The first call gives the whole text as
// one piece and the second ends the input; an empty source ends it at once. The text is not
// copied, so it must outlive the load.
const char* ReadAll(lua_State*, void* ud, size_t* size) {
  auto* source = static_cast<Source*>(ud);
  if (source->done || source->text->empty()) return nullptr;
  source->done = true;
  *size = source->text->size();
  return source->text->data();
}

// Writer for lua_dump, which may deliver the chunk in many pieces; they are joined in the string
// behind `ud`.
int Append(lua_State*, const void* p, size_t size, void* ud) {
  static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && tool::IsHelp(argv[1])) return Usage(stdout, 0);
  if (argc != 4 || std::strcmp(argv[1], "-o") != 0) return Usage(stderr, 2);
  std::string text, error;
  if (!tool::ReadFile(argv[3], &text, &error)) {
    std::fprintf(stderr, "chunkc: %s\n", error.c_str());
    return 1;
  }
  lua_State* L = lua_open();
  if (!L) {
    std::fprintf(stderr, "chunkc: cannot create the script state\n");
    return 1;
  }
  Source source{&text, false};
  const std::string chunkName = std::string("@") + argv[3];
  std::string chunk;
  // The source is compiled but never run. On success the compiled function stays on top of the
  // stack, where lua_dump expects it.
  if (lua_load(L, ReadAll, &source, chunkName.c_str()) != 0) {
    // The message belongs to the script state, so it is printed before lua_close.
    const char* msg = lua_tostring(L, -1);
    std::fprintf(stderr, "chunkc: %s\n", msg ? msg : "cannot compile");
    lua_close(L);
    return 1;
  }
  const bool dumped = lua_dump(L, Append, &chunk) != 0;
  lua_close(L);
  // Writing beside the target and renaming keeps an existing OUT whole until the new chunk is
  // complete.
  const std::string tmpName = std::string(argv[2]) + ".tmp";
  std::ofstream out(tmpName, std::ios::binary | std::ios::trunc);
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  out.close();
  // The stream is tested after close, so errors from the last flush count too. A failed dump,
  // write or rename all end here, and the temporary file is removed.
  if (!dumped || !out || std::rename(tmpName.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "chunkc: cannot write %s\n", argv[2]);
    std::remove(tmpName.c_str());
    return 1;
  }
  return 0;
}
