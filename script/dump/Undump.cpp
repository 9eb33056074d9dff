// Reads a compiled chunk into prototypes of the machine.
//
// The bytes are gathered into the state's scratch buffer, parsed and bounds
// checked into a ChunkProto, and only then turned into collectable objects,
// so a malformed chunk never leaves half-built prototypes with garbage in
// them. The collector does not run during a load (the parser runs one check
// before it starts), so the new prototypes need no anchoring while they are
// built.
#include "script/core/Chunk.h"
#include "script/core/Debug.h"
#include "script/core/Func.h"
#include "script/core/Mem.h"
#include "script/core/Strings.h"
#include "script/dump/ChunkFormat.h"

namespace script {

namespace {

// Appends everything left in the stream to the scratch buffer; returns the
// byte count.
size_t GatherChunk(lua_State* L, ZIO* z, Mbuffer* buff) {
  size_t used = 0;
  while (luaZ_lookahead(z) != EOZ) {
    const size_t n = z->n;
    if (used + n > buff->size) {
      size_t want = buff->size ? buff->size : 512;
      while (want < used + n) want *= 2;
      luaZ_resizebuffer(L, buff, want);
    }
    std::memcpy(buff->buffer + used, z->p, n);
    used += n;
    z->p += n;
    z->n = 0;
  }
  return used;
}

LString* NewString(lua_State* L, const std::string& s) {
  return luaS_newlstr(L, s.data(), s.size());
}

void SetConstant(lua_State* L, Value* v, const ChunkConstant& k) {
  switch (k.type) {
    case kChunkConstNumber:
      setnvalue(v, k.number);
      break;
    case kChunkConstString:
      setsvalue(v, NewString(L, k.text));
      break;
    case kChunkConstWide:
      setsvalue(v, luaS_newlwstr(L, reinterpret_cast<const lua_WChar*>(k.wide.data()), k.wide.size()));
      break;
    default:
      setnilvalue(v);
      break;
  }
}

// Each array is filled before its size is published, so a memory error part
// way leaves a prototype the collector can still walk.
Proto* BuildProto(lua_State* L, const ChunkProto& c) {
  Proto* f = luaF_newproto(L);
  f->source = NewString(L, c.source);
  f->lineDefined = c.lineDefined;
  f->nups = c.upvalueCount;
  f->numparams = c.paramCount;
  f->is_vararg = c.isVararg;
  f->maxstacksize = c.maxStack;

  f->code = luaM_newvector<Instruction>(L, c.code.size());
  std::copy(c.code.begin(), c.code.end(), f->code);
  f->sizecode = static_cast<int>(c.code.size());

  f->lineinfo = luaM_newvector<int>(L, c.lines.size());
  std::copy(c.lines.begin(), c.lines.end(), f->lineinfo);
  f->sizelineinfo = static_cast<int>(c.lines.size());

  f->locvars = luaM_newvector<LocVar>(L, c.locals.size());
  for (size_t i = 0; i < c.locals.size(); ++i) {
    f->locvars[i].name = NewString(L, c.locals[i].name);
    f->locvars[i].startpc = c.locals[i].startPc;
    f->locvars[i].endpc = c.locals[i].endPc;
    f->sizelocvars = static_cast<int>(i + 1);
  }

  f->upvalues = luaM_newvector<LString*>(L, c.upvalueNames.size());
  for (size_t i = 0; i < c.upvalueNames.size(); ++i) {
    f->upvalues[i] = NewString(L, c.upvalueNames[i]);
    f->sizeupvalues = static_cast<int>(i + 1);
  }

  f->k = luaM_newvector<Value>(L, c.constants.size());
  for (size_t i = 0; i < c.constants.size(); ++i) {
    SetConstant(L, &f->k[i], c.constants[i]);
    f->sizek = static_cast<int>(i + 1);
  }

  f->p = luaM_newvector<Proto*>(L, c.protos.size());
  for (size_t i = 0; i < c.protos.size(); ++i) {
    f->p[i] = BuildProto(L, c.protos[i]);
    f->sizep = static_cast<int>(i + 1);
  }
  return f;
}

// Every prototype of the tree goes through the byte-code checker.
bool CheckTree(const Proto* f) {
  if (!luaG_checkcode(f)) return false;
  for (int i = 0; i < f->sizep; ++i)
    if (!CheckTree(f->p[i])) return false;
  return true;
}

}  // namespace

Proto* luaU_undump(lua_State* L, ZIO* z, Mbuffer* buff) {
  const std::string name = ChunkDisplayName(z->name ? z->name : "?");
  const size_t size = GatherChunk(L, z, buff);
  ChunkProto chunk;
  std::string error =
      ReadChunk(reinterpret_cast<const uint8_t*>(buff->buffer), size, name, z->name ? z->name : "=?", chunk);
  if (!error.empty()) luaG_runerror(L, "%s", error.c_str());
  Proto* f = BuildProto(L, chunk);
  // The main function is made into a closure without upvalues.
  if (f->nups != 0 || !CheckTree(f)) luaG_runerror(L, "bad code in %s", name.c_str());
  return f;
}

}  // namespace script
