// Hand-made chunks that the byte-code checker must refuse before a line
// runs: each would make the machine read or write outside its stack or its
// closure. Run under the sanitizer build, the refused cases crash without the
// checks.
#include <string>

#include "script/LibraryFixture.h"
#include "script/core/Opcodes.h"
#include "script/dump/ChunkFormat.h"

namespace {

using script::ChunkProto;
using script::CREATE_ABC;
using script::CREATE_ABx;
using script::OpCode;

using Checker = LibraryTest;

uint32_t Jump(int offset) {
  return CREATE_ABx(script::OP_JMP, 0, offset + script::MAXARG_sBx);
}

ChunkProto Function(std::vector<uint32_t> code, uint8_t upvalues = 0) {
  ChunkProto f;
  f.source = "=chunk";
  f.maxStack = 3;
  f.upvalueCount = upvalues;
  f.code = std::move(code);
  return f;
}

std::string Write(const ChunkProto& main) {
  std::string out;
  script::WriteChunk(main, [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); });
  return out;
}

std::string LoadAndRun(lua_State* L, const std::string& chunk) {
  int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), "=chunk");
  if (status == 0) status = lua_pcall(L, 0, 1, 0);
  std::string out = status ? std::string("ERR:") + lua_tostring(L, -1) : "ok";
  lua_settop(L, 0);
  return out;
}

// A main function whose code is `before`, then a CLOSURE of a function with
// one upvalue taken from register 0, written as `MOVE 255 0` (the A operand
// of an upvalue line means nothing), then a return.
ChunkProto WithClosure(std::vector<uint32_t> before) {
  std::vector<uint32_t> code = std::move(before);
  code.push_back(CREATE_ABx(script::OP_CLOSURE, 0, 0));
  code.push_back(CREATE_ABC(script::OP_MOVE, 255, 0, 0));
  code.push_back(CREATE_ABC(script::OP_RETURN, 0, 1, 0));
  ChunkProto main = Function(code);
  main.protos.push_back(Function({CREATE_ABC(script::OP_RETURN, 0, 1, 0)}, 1));
  return main;
}

TEST_F(Checker, NoJumpOrSkipLandsOnAnUpvalueLine) {
  // As written, each runs the upvalue line as a MOVE into register 255.
  EXPECT_EQ(LoadAndRun(L, Write(WithClosure({Jump(1)}))), "ERR:bad code in chunk");
  EXPECT_EQ(LoadAndRun(L, Write(WithClosure({CREATE_ABC(script::OP_LOADBOOL, 0, 1, 1)}))),
            "ERR:bad code in chunk");
  // A loop back onto the line: FORLOOP and TFORPREP jump too.
  ChunkProto loop = WithClosure({});
  loop.code.insert(loop.code.end() - 1, CREATE_ABx(script::OP_FORLOOP, 0, -2 + script::MAXARG_sBx));
  EXPECT_EQ(LoadAndRun(L, Write(loop)), "ERR:bad code in chunk");
  // The same closure reached in order, and jumps onto the CLOSURE itself, are fine.
  EXPECT_EQ(LoadAndRun(L, Write(WithClosure({}))), "ok");
  EXPECT_EQ(LoadAndRun(L, Write(WithClosure({Jump(0)}))), "ok");
  EXPECT_EQ(LoadAndRun(L, Write(WithClosure({CREATE_ABC(script::OP_LOADBOOL, 0, 1, 1), Jump(0)}))), "ok");
}

TEST_F(Checker, MainFunctionHasNoUpvalues) {
  // The main closure is made with none: reading or writing one would go past it.
  const uint32_t ret = CREATE_ABC(script::OP_RETURN, 0, 2, 0);
  EXPECT_EQ(LoadAndRun(L, Write(Function({CREATE_ABC(script::OP_GETUPVAL, 0, 0, 0), ret}, 1))),
            "ERR:bad code in chunk");
  EXPECT_EQ(LoadAndRun(L, Write(Function({CREATE_ABC(script::OP_SETUPVAL, 0, 0, 0), ret}, 1))),
            "ERR:bad code in chunk");
  EXPECT_EQ(LoadAndRun(L, Write(Function({ret}, 1))), "ERR:bad code in chunk");
  EXPECT_EQ(LoadAndRun(L, Write(Function({ret}))), "ok");
}

TEST_F(Checker, LargestTableHintsRunWithoutReservingEverything) {
  // B encodes 2^24 array slots and C 2^24 nodes: the largest a table may
  // have. The table starts small and grows as it is filled.
  ChunkProto main = Function({CREATE_ABC(script::OP_NEWTABLE, 0, 180, 24),
                              CREATE_ABC(script::OP_RETURN, 0, 2, 0)});
  EXPECT_EQ(LoadAndRun(L, Write(main)), "ok");
  EXPECT_LT(lua_getgccount(L), 64 * 1024);  // KB in use
  main.code[0] = CREATE_ABC(script::OP_NEWTABLE, 0, 181, 0);
  EXPECT_EQ(LoadAndRun(L, Write(main)), "ERR:chunk:-1: table overflow");
}

}  // namespace
