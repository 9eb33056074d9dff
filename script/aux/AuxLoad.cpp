// Chunk loading by name, from memory, and the load-and-run helpers.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "script/aux/ScriptFiles.h"
#include "script/lauxlib.h"

namespace {

constexpr size_t kReadBlock = 512;

constexpr char kChunkSignature = 27;

// The first block is read ahead so the loader can see what kind of chunk
// the file holds before it starts.
struct FileReaderState {
  // Borrowed from LoadFile, which must point this at the new file when it opens the name a second
  // time.
  TScriptFile* file;
  size_t pending;  // bytes of `block` read ahead and not yet handed out
  char block[kReadBlock];
};

// Hands out the read-ahead block once, then refills the same buffer on each call, so a returned
// piece lasts only until the next call. With full reads a 700-byte file arrives as 512 bytes, then
// 188, then null for the end.
const char* ReadFileBlock(lua_State*, void* ud, size_t* size) {
  auto* state = static_cast<FileReaderState*>(ud);
  if (state->pending) {
    *size = state->pending;
    state->pending = 0;
  } else {
    *size = state->file->Read(state->block, sizeof state->block);
  }
  return *size ? state->block : nullptr;
}

struct BufferReaderState {
  const char* s;
  size_t size;
};

// Delivers the buffer in one piece and zeroes `size`, so the next call reports the end; an empty
// buffer ends at once. The bytes must stay alive until lua_load returns.
const char* ReadWholeBuffer(lua_State*, void* ud, size_t* size) {
  auto* state = static_cast<BufferReaderState*>(ud);
  if (state->size == 0) return nullptr;
  *size = state->size;
  state->size = 0;
  return state->s;
}

int CannotRead(lua_State* L, const char* name, const std::string& reason) {
  lua_pushfstring(L, "cannot read %s: %s", name, reason.c_str());
  return LUA_ERRFILE;
}

// Consumes the error value on failure and passes the status through; on success the stack is left
// alone, results included.
int ReportDoStatus(lua_State* L, int status) {
  if (status == 0) return 0;
  lua_pushliteral(L, "_ALERT");
  lua_gettable(L, LUA_GLOBALSINDEX);
  if (lua_isfunction(L, -1)) {
    // Turns [message, handler] into [handler, message], the order lua_call expects.
    lua_insert(L, -2);
    lua_call(L, 1, 0);
  } else {
    const char* msg = lua_tostring(L, -2);
    std::fprintf(stderr, "%s\n", msg ? msg : "(error object is not a string)");
    lua_pop(L, 2);
  }
  return status;
}

// Leaves one value on the stack: the compiled function when the status is 0, otherwise the error
// message.
int LoadFile(lua_State* L, const char* filename, bool fromScript) {
  std::string reason;
  // Sources are read as text; a file whose first byte is neither blank nor
  // printable (a compiled chunk) is opened again as raw bytes.
  std::unique_ptr<TScriptFile> file = OpenScriptFile(filename, true, reason);
  if (!file) return CannotRead(L, filename, reason);
  FileReaderState state{file.get(), 0, {}};
  state.pending = file->Read(state.block, sizeof state.block);
  const unsigned char first = state.pending ? static_cast<unsigned char>(state.block[0]) : 0;
  if (!state.pending || !(std::isspace(first) || std::isprint(first))) {
    // An empty first read also lands here, with `first` as 0. The reader state must follow the new
    // file, since the old one is destroyed by the assignment.
    file = OpenScriptFile(filename, false, reason);
    if (!file) return CannotRead(L, filename, reason);
    state.file = file.get();
    state.pending = file->Read(state.block, sizeof state.block);
  }
  if (fromScript && state.pending && state.block[0] == kChunkSignature && !file->FromPackage()) {
    lua_pushfstring(L, "cannot load %s: compiled chunks load only from the asset package", filename);
    return LUA_ERRSYNTAX;
  }
  // The name stays on the stack during the load so that its characters remain valid.
  lua_pushfstring(L, "@%s", filename);
  const int status = lua_load(L, ReadFileBlock, &state, lua_tostring(L, -1));
  // A read error looks like an early end to the parser, so its result is dropped along with the
  // name, even if it compiled.
  if (file->Failed()) {
    lua_pop(L, 2);
    return CannotRead(L, filename, std::strerror(EIO));
  }
  lua_remove(L, -2);  // the chunk name
  return status;
}

}  // namespace

int luaL_loadfile(lua_State* L, const char* filename) {
  return LoadFile(L, filename, false);
}

bool IsRefusedScriptName(const char* name) {
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name[0] == ':' && name[1] == ':') return true;
  if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
      (name[2] == '/' || name[2] == '\\'))
    return true;
  // A ".." step, anywhere between separators.
  for (const char* p = name; (p = std::strstr(p, "..")); p += 2) {
    // "a/../b" is refused, while "a..b" passes because its dots touch other characters. Advancing
    // by two cannot jump over a step, since a step starts the name or follows a separator.
    const bool startsStep = (p == name || p[-1] == '/' || p[-1] == '\\');
    const bool endsStep = (p[2] == 0 || p[2] == '/' || p[2] == '\\');
    if (startsStep && endsStep) return true;
  }
  return false;
}

int LoadScriptFile(lua_State* L, const char* name) {
  if (IsRefusedScriptName(name)) return CannotRead(L, name, "name outside the script files");
  return LoadFile(L, name, true);
}

int luaL_loadbuffer(lua_State* L, const char* buff, size_t size, const char* name) {
  BufferReaderState state{buff, size};
  return lua_load(L, ReadWholeBuffer, &state, name);
}

// Every result of the chunk stays on the stack. Load and run errors both end in ReportDoStatus.
int lua_dobuffer(lua_State* L, const char* buff, size_t size, const char* name) {
  int status = luaL_loadbuffer(L, buff, size, name);
  if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
  return ReportDoStatus(L, status);
}

int lua_dostring(lua_State* L, const char* str) {
  return lua_dobuffer(L, str, std::strlen(str), str);
}
