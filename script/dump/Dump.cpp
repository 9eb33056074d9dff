// Writes a prototype tree as a compiled chunk through a chunk writer.
#include "script/core/Chunk.h"
#include "script/dump/ChunkFormat.h"

namespace script {

namespace {

// A null string becomes an empty one; the explicit length keeps embedded zero bytes.
std::string Text(const LString* s) {
  return s ? std::string(s->data(), s->len) : std::string();
}

// Copies the prototype and, by recursion, its nested ones, so the result shares no memory with the
// machine.
ChunkProto Describe(const Proto* f) {
  ChunkProto c;
  c.source = Text(f->source);
  c.lineDefined = f->lineDefined;
  c.upvalueCount = f->nups;
  c.paramCount = f->numparams;
  c.isVararg = f->is_vararg;
  c.maxStack = f->maxstacksize;
  c.lines.assign(f->lineinfo, f->lineinfo + f->sizelineinfo);
  for (int i = 0; i < f->sizelocvars; ++i)
    c.locals.push_back({Text(f->locvars[i].name), f->locvars[i].startpc, f->locvars[i].endpc});
  for (int i = 0; i < f->sizeupvalues; ++i) c.upvalueNames.push_back(Text(f->upvalues[i]));
  for (int i = 0; i < f->sizek; ++i) {
    const Value* v = &f->k[i];
    // Starts as nil, the type that stays when no branch below matches.
    ChunkConstant k;
    if (ttisnumber(v)) {
      k.type = kChunkConstNumber;
      k.number = nvalue(v);
    } else if (ttisstring(v)) {
      k.type = kChunkConstString;
      k.text = Text(tsvalue(v));
    } else if (ttiswstring(v)) {
      k.type = kChunkConstWide;
      // len counts 16-bit units here, not bytes.
      const LString* w = tsvalue(v);
      k.wide.assign(reinterpret_cast<const char16_t*>(w->wdata()), w->len);
    }
    c.constants.push_back(std::move(k));
  }
  for (int i = 0; i < f->sizep; ++i) c.protos.push_back(Describe(f->p[i]));
  c.code.assign(f->code, f->code + f->sizecode);
  return c;
}

}  // namespace

// The whole description is built before w receives its first byte, so each nested function is
// copied up front; output uses WriteChunk's default, little-endian order.
int luaU_dump(lua_State* L, const Proto* f, lua_Chunkwriter w, void* data) {
  const ChunkProto chunk = Describe(f);
  WriteChunk(chunk, [&](const void* p, size_t size) { w(L, p, size, data); });
  return 0;
}

}  // namespace script
